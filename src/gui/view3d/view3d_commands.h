#pragma once
// Wires the 3D view into the program: command 810 of an editor window opens a
// view of its document as an MDI child of the frame.
namespace kymata {

class EditorWindow;
class View3dWindow;

// Opens and starts a 3D view of doc's model. Returns null, having shown
// nothing, when the view's engine tables cannot be allocated.
View3dWindow* OpenView3d(EditorWindow& doc);

// Registers command 810 with the editor windows. Calling it again changes
// nothing.
void InstallView3dCommands();

} // namespace kymata
