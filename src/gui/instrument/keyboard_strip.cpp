// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/instrument/keyboard_strip.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kymata {

namespace {

// An octave has seven white keys. They share the width evenly, and the black ones are placed
// relative to them.
constexpr int kWhiteKeys = 7 * KeyboardStrip::kOctaves;
// Position of each semitone among the white keys of its octave; black keys sit
// on the line after their white key.
constexpr int kWhiteOf[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
constexpr bool kBlack[12] = {false, true,  false, true,  false, false,
                             true,  false, true,  false, true,  false};
constexpr double kBlackWidth = 0.6;  // of a white key
constexpr double kBlackHeight = 0.6; // of the strip

const QColor kPressed(120, 170, 230);
const QColor kUnplayable(200, 200, 200);
const QColor kRoot(230, 120, 20);

// The computer's keys: the home row white, the row above black, from C.
struct TypedKey {
    int key;
    int offset;
};
// Offsets are semitones above the strip's first note, so the same keys reach other notes once the
// octave is shifted.
constexpr TypedKey kTypedKeys[] = {
    {Qt::Key_A, 0},          {Qt::Key_W, 1},           {Qt::Key_S, 2},  {Qt::Key_E, 3},
    {Qt::Key_D, 4},          {Qt::Key_F, 5},           {Qt::Key_T, 6},  {Qt::Key_G, 7},
    {Qt::Key_Y, 8},          {Qt::Key_H, 9},           {Qt::Key_U, 10}, {Qt::Key_J, 11},
    {Qt::Key_K, 12},         {Qt::Key_O, 13},          {Qt::Key_L, 14}, {Qt::Key_P, 15},
    {Qt::Key_Semicolon, 16}, {Qt::Key_Apostrophe, 17},
};
constexpr int kVelocityStep = 16;

} // namespace

// Gives -1 for a key that plays nothing; callers test for a negative result, as 0 is the first
// key.
int KeyboardStrip::TypedOffset(int key) {
    for (const TypedKey& k : kTypedKeys)
        if (k.key == key) return k.offset;
    return -1;
}

KeyboardStrip::KeyboardStrip(QWidget* parent) : QWidget(parent) {
    // Without a focus policy the strip would get no key events. This one accepts the focus by
    // click and by Tab.
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(60);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(90);
}

void KeyboardStrip::setFirstNote(int firstNote) {
    // The upper limit keeps the last key at or below note 127. Rounding down to a multiple of 12
    // then makes the first key a C, which the tables indexed by n % 12 rely on: 61 becomes 60, and
    // -12 becomes 0.
    first_ = std::clamp(firstNote, 0, 127 - kKeys + 1);
    first_ -= first_ % 12;
    update();
}

void KeyboardStrip::setMarks(int rootNote, int highestNote) {
    root_ = rootNote;
    highest_ = highestNote;
    update();
}

void KeyboardStrip::setHeld(const std::bitset<128>& held) {
    // The window calls this on every refresh; returning early spares a repaint when nothing
    // changed.
    if (held == held_) return;
    held_ = held;
    update();
}

QRectF KeyboardStrip::whiteKeyRect(int whiteIndex) const {
    // The width is divided as a fraction, so the keys fill the strip without a gap at the right
    // end.
    const double w = double(width()) / kWhiteKeys;
    return QRectF(whiteIndex * w, 0, w, height() - 1);
}

QRectF KeyboardStrip::blackKeyRect(int note) const {
    const int n = note - first_;
    const double w = double(width()) / kWhiteKeys;
    // The black key is centred on the right edge of the white key before it. For n = 13 that edge
    // is at (7 + 0 + 1) = 8 white widths, so the key runs from 7.7 to 8.3.
    const double right = (7 * (n / 12) + kWhiteOf[n % 12] + 1) * w;
    return QRectF(right - w * kBlackWidth / 2, 0, w * kBlackWidth, height() * kBlackHeight);
}

// Returns -1 outside the strip, which play() takes as no note.
int KeyboardStrip::noteAt(QPointF p) const {
    if (p.x() < 0 || p.x() >= width() || p.y() < 0 || p.y() >= height()) return -1;
    // Black keys lie on top of the white ones.
    for (int n = 0; n < kKeys; ++n)
        if (kBlack[n % 12] && blackKeyRect(first_ + n).contains(p)) return first_ + n;
    // The min guards the last pixels, where rounding in the division could give an index one past
    // the end.
    const int white = std::min(kWhiteKeys - 1, int(p.x() / (double(width()) / kWhiteKeys)));
    const int octave = white / 7;
    // Finds the white semitone at that place in the octave. White key 9 is octave 1, place 2,
    // which is semitone 4, so the note is first_ + 16.
    for (int s = 0; s < 12; ++s)
        if (!kBlack[s] && kWhiteOf[s] == white % 7) return first_ + 12 * octave + s;
    return -1;
}

int KeyboardStrip::velocityAt(double y) const {
    // From 40 at the top of a key to 127 at its front edge.
    const double t = std::clamp(y / std::max(1, height()), 0.0, 1.0);
    // Measured over the whole strip, for black keys too: halfway down gives 84, and the lower end
    // of a black key, at 0.6, gives 92.
    return std::clamp(int(std::lround(40 + 87 * t)), 1, 127);
}

QPointF KeyboardStrip::keyCentre(int note) const {
    const int n = note - first_;
    // A note off the strip has no centre; the point returned lies outside the widget, so noteAt()
    // finds no key there.
    if (n < 0 || n >= kKeys) return {-1, -1};
    if (kBlack[n % 12]) return blackKeyRect(note).center();
    const QRectF white = whiteKeyRect(7 * (n / 12) + kWhiteOf[n % 12]);
    // Below the black keys, so that the point is on this key alone.
    return {white.center().x(), height() * (1 + kBlackHeight) / 2};
}

void KeyboardStrip::play(int note, double y) {
    // Moving the mouse within one key must not strike it again.
    if (note == mouseNote_) return;
    // The old note ends before the new one starts, so the mouse holds one note at a time. A note
    // of -1 only ends the old one.
    if (mouseNote_ >= 0) emit noteOff(mouseNote_);
    mouseNote_ = note;
    if (note >= 0) emit noteOn(note, velocityAt(y));
    update();
}

std::bitset<128> KeyboardStrip::typed() const {
    std::bitset<128> notes;
    for (const auto& [key, note] : typed_)
        notes.set(static_cast<std::size_t>(note));
    return notes;
}

// Ends notes from all three sources: latched by click, typed, and under the mouse.
void KeyboardStrip::releaseAll() {
    for (int n = 0; n < 128; ++n)
        if (latched_[static_cast<std::size_t>(n)]) emit noteOff(n);
    latched_.reset();
    for (const auto& [key, note] : typed_)
        emit noteOff(note);
    typed_.clear();
    // Returns early when the mouse holds nothing, which is why update() is called separately.
    play(-1, 0);
    update();
}

void KeyboardStrip::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    // A right click or Ctrl with the left button latches a note. It is kept in latched_ and not in
    // mouseNote_, so releasing the button leaves it sounding.
    const bool latch =
        event->button() == Qt::RightButton ||
        (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier));
    if (latch) {
        // A held key is let go by the next such click on it.
        const int note = noteAt(event->position());
        if (note < 0) return;
        const auto bit = static_cast<std::size_t>(note);
        if (latched_[bit]) {
            latched_.reset(bit);
            emit noteOff(note);
        } else {
            latched_.set(bit);
            emit noteOn(note, velocityAt(event->position().y()));
        }
        update();
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    play(noteAt(event->position()), event->position().y());
}

void KeyboardStrip::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (event->isAutoRepeat()) {
        // The repeats of a playing key are swallowed so that the note is not struck again; repeats
        // of other keys are passed on.
        if (TypedOffset(key) >= 0) return;
        QWidget::keyPressEvent(event);
        return;
    }
    // Combinations with these modifiers are left to the application's shortcuts. Shift is not
    // among them, so a shifted key still plays.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (key) {
    case Qt::Key_Z:
        // Typed notes that are down keep sounding, as typed_ remembers the note of each key and
        // not its offset.
        setFirstNote(first_ - 12);
        emit typingChanged();
        return;
    case Qt::Key_X:
        setFirstNote(first_ + 12);
        emit typingChanged();
        return;
    case Qt::Key_C:
        // Steps stop at 1, since a MIDI note-on with velocity 0 means note-off.
        typingVelocity_ = std::max(1, typingVelocity_ - kVelocityStep);
        emit typingChanged();
        return;
    case Qt::Key_V:
        typingVelocity_ = std::min(127, typingVelocity_ + kVelocityStep);
        emit typingChanged();
        return;
    case Qt::Key_Escape:
        // Escape is taken only when there is something to let go; otherwise it goes on to the
        // parent, which may have its own use for it.
        if (latched_.any() || !typed_.empty() || mouseNote_ >= 0) {
            releaseAll();
            return;
        }
        break;
    default:
        break;
    }
    const int offset = TypedOffset(key);
    // A key already in typed_ is not started twice, or its first note would be lost from the map.
    if (offset < 0 || typed_.count(key)) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int note = first_ + offset;
    // With the strip at the top of the range, the highest typing keys can reach past the last MIDI
    // note.
    if (note > 127) return;
    typed_[key] = note;
    emit noteOn(note, typingVelocity_);
    update();
}

void KeyboardStrip::keyReleaseEvent(QKeyEvent* event) {
    // Some systems send a release with each repeat while the key is still down; acting on it would
    // cut the note short.
    if (event->isAutoRepeat()) return;
    auto it = typed_.find(event->key());
    if (it == typed_.end()) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    // The note it started, whatever the octave is now.
    emit noteOff(it->second);
    typed_.erase(it);
    update();
}

void KeyboardStrip::focusOutEvent(QFocusEvent* event) {
    // Keys released elsewhere never come back here: no note may hang.
    for (const auto& [key, note] : typed_)
        emit noteOff(note);
    typed_.clear();
    update();
    QWidget::focusOutEvent(event);
}

void KeyboardStrip::mouseMoveEvent(QMouseEvent* event) {
    // Dragging with the left button slides from key to key, and leaving the strip gives -1, which
    // ends the note.
    if (!(event->buttons() & Qt::LeftButton)) return;
    play(noteAt(event->position()), event->position().y());
}

void KeyboardStrip::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    play(-1, 0);
}

// Paints in layers: white keys, then the black ones that overlap them, then the root mark and the
// focus frame.
void KeyboardStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const std::bitset<128> typedNotes = typed();
    // Joins the notes reported by setHeld() with the strip's own, so a key pressed here shows at
    // once without waiting for the next refresh.
    auto pressed = [&](int note) {
        return note == mouseNote_ ||
               (note >= 0 && (held_[note] || latched_[note] || typedNotes[note]));
    };
    auto fill = [&](int note, QColor normal) {
        if (pressed(note)) return kPressed;
        // A negative highest_ means no limit is known, so no key is greyed.
        if (highest_ >= 0 && note > highest_)
            return normal == Qt::white ? kUnplayable : QColor(90, 90, 90);
        return normal;
    };
    for (int n = 0; n < kKeys; ++n) {
        if (kBlack[n % 12]) continue;
        const QRectF r = whiteKeyRect(7 * (n / 12) + kWhiteOf[n % 12]);
        painter.fillRect(r, fill(first_ + n, Qt::white));
        painter.setPen(Qt::black);
        painter.drawRect(r);
        // The first key is a C, so every twelfth one is too. Note 60 is labelled C4.
        if (n % 12 == 0) {
            painter.setPen(Qt::darkGray);
            painter.drawText(r.adjusted(0, 0, 0, -3), Qt::AlignHCenter | Qt::AlignBottom,
                             QStringLiteral("C%1").arg((first_ + n) / 12 - 1));
        }
    }
    for (int n = 0; n < kKeys; ++n) {
        if (!kBlack[n % 12]) continue;
        const QRectF r = blackKeyRect(first_ + n);
        painter.fillRect(r, fill(first_ + n, Qt::black));
        painter.setPen(Qt::black);
        painter.drawRect(r);
    }
    // A root of -1 never passes, because first_ is at least 0.
    if (root_ >= first_ && root_ < first_ + kKeys) {
        const QPointF c = keyCentre(root_);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setBrush(kRoot);
        painter.setPen(Qt::NoPen);
        const double y =
            kBlack[(root_ - first_) % 12] ? c.y() + height() * 0.15 : height() * 0.9 - 12;
        painter.drawEllipse(QPointF(c.x(), y), 4, 4);
    }
    // The frame shows whether the computer's keys will play, as they do so only with the focus
    // here.
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(palette().highlight().color(), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(1, 1, -1, -1));
    }
}

} // namespace kymata
