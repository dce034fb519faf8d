/*
 * Holds two faders in a floating panel and passes their movements on. SendToChild picks the route
 * by window type: a model window has the value written into its document, a 3D view is told only
 * which fader moved, and other widgets are ignored.
 */
#include "gui/editor/acc_win.h"

#include "gui/editor/fader_win.h"
#include "gui/editor/pmdiwin.h"
#include "gui/view3d/pviewwin.h"

namespace kymata {

AccWin::AccWin(QWidget* parent) : FloatingPanel(parent, kHome, QSize(kWidth, kClientHeight)) {
    setObjectName(QStringLiteral("AccWin"));
    faders_[0] = new FaderWin(this, 1, kFader1Parameter);
    faders_[1] = new FaderWin(this, 2, kFader2Parameter);
    faders_[0]->move(4, 5 + kCaptionHeight);
    faders_[1]->move(44, 5 + kCaptionHeight);
    for (FaderWin* fader : faders_)
        connect(fader, &FaderWin::changed, this, &AccWin::upDateAcc);
}

FaderWin* AccWin::fader(int number) const {
    // Faders are numbered from 1; other numbers give null, which faderValue turns into 0.0.
    return number == 1 || number == 2 ? faders_[number - 1] : nullptr;
}

double AccWin::faderValue(int number) const {
    const FaderWin* f = fader(number);
    return f ? f->value() : 0.0;
}

void AccWin::ApplyToDocument(PMDIWin& document, int number, double value) {
    Model& model = document.model();
    if (model.masses.empty()) return;
    document.document().setModified(true);
    document.setNeedsRender(true);
    const SettingsBlock& settings = document.settings();
    const int index = number == 1 ? settings.faderLeft : settings.faderRight;
    // A fader may have no valid mass assigned, and masses that serve as an input are left alone.
    if (index >= 0 && index < model.masses.count() && index != settings.inputLeft &&
        index != settings.inputRight) {
        Mass& mass = model.masses[index];
        // A value of 0.5 sets z0 to 500; fixed masses keep theirs.
        if (!mass.fixed) mass.z0 = value / 0.001;
    }
    document.viewport()->update();
}

void AccWin::SendToChild(QWidget* child, int number, double value) {
    if (!child) return;
    if (auto* document = qobject_cast<PMDIWin*>(child)) {
        ApplyToDocument(*document, number, value);
        return;
    }
    if (auto* view = qobject_cast<PViewWin*>(child)) view->faderMessage(number);
}

} // namespace kymata
