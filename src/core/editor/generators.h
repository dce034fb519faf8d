// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The structure generators of the Tools menu. They work on the working set:
// the selected masses in collection order, or, when no mass is selected, all
// masses (which then become selected, while links and text elements become
// unselected). They never create masses. These change the model only; the
// document wraps them in its undo snapshot and flags (Document::makeCube, ...).
#include "core/editor/mass_random.h"
#include "core/model/model.h"

#include <vector>

namespace kymata {

inline constexpr int kGeneratorSpacing = 48; // pixels between placed masses

// Positions of the working set, after selecting everything when nothing was.
std::vector<int> TakeWorkingSet(Model& model);

// round(sqrt(n)): the row length of Plate and Make Rectangle.
int GridWidth(int n);

// Cube: every mass of the working set with every later one.
void MakeCube(Model& model, const Curve& curve);
// Make Rectangle: rows of GridWidth(n) masses 48 pixels apart from (min x, min y).
void MakeRectangle(Model& model);
// String: each mass of the working set with the next one.
void MakeString(Model& model, const Curve& curve);
// Make Line: the k-th mass at (min x + 48 k, min y).
void MakeLine(Model& model);
// Plate: the grid of GridWidth(n) columns, each mass linked to its right and
// lower neighbours.
void MakePlate(Model& model, const Curve& curve);
// Random Mass: amount limited to 0..999999; each m of the working set moves
// by r - amount with r drawn from 0..2 amount - 1, then is limited to
// [0.01, 999999] (a value that is not a number becomes 0.01).
void RandomizeMasses(Model& model, int amount, MassRandom& random);

} // namespace kymata
