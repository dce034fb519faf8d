#pragma once
// Creates the frame's floating panels (tool palette and fader panel) as
// children of its MDI area and wires them: palette buttons dispatch commands
// like the menu, fader moves reach the active child, editor windows switch the
// palette to its editor mode and show their render state on it.
namespace kymata {

class MainWindow;

// Called once by the frame after its MDI area exists; the frame owns both.
void CreateFloatingPanels(MainWindow& frame);

} // namespace kymata
