// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The small face of the labels drawn into pictures: the graph editor's point
// values and the 3D view's data and mass labels.
#include <QFont>

namespace kymata {

// "Small Fonts" where it is installed, as the labels were made for it.
// Otherwise a condensed sans serif of the same pixel height: about as narrow
// as the labels' room allows and readable on any screen, where a fixed-pitch
// face squeezed to four pixels a character was not.
QFont LabelFont(int pixelSize = 10);

} // namespace kymata
