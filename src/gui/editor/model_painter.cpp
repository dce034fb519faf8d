#include "gui/editor/model_painter.h"

namespace kymata {

// Placeholder until the element drawing lands: plain circles and lines.
void PaintModel(QPainter& painter, Model& model, const SettingsBlock&, QPoint origin) {
    for (const Link& link : model.links) {
        const Mass& a = model.masses[link.massA];
        const Mass& b = model.masses[link.massB];
        painter.drawLine(QPoint(a.x, a.y) - origin, QPoint(b.x, b.y) - origin);
    }
    for (const Mass& mass : model.masses)
        painter.drawEllipse(QPoint(mass.x, mass.y) - origin, 8, 8);
}

} // namespace kymata
