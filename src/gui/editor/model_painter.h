#pragma once
// Draws a model (texts, links, masses, markers) into any QPainter: the editor
// canvas and the printer use the same routine.
#include "model/model.h"
#include "model/settings_block.h"

#include <QPainter>
#include <QPoint>

namespace kymata {

// origin is the scroll origin in canvas pixels (subtracted from every position).
// Text elements get their measured width and height written back.
void PaintModel(QPainter& painter, Model& model, const SettingsBlock& settings,
                QPoint origin);

} // namespace kymata
