// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The 3D view in the shell: Render 3D-View (810) of an editor window opens a
// view of its document as an MDI child of the frame.
namespace kymata {

class EditorWindow;
class MainWindow;
class View3dWindow;

// Opens and starts a 3D view of doc's model in frame. Returns null, having
// shown nothing, when the view's engine tables cannot be allocated.
View3dWindow* OpenView3d(EditorWindow& doc, MainWindow& frame);

} // namespace kymata
