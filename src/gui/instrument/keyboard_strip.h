// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Two octaves of piano keys that play with the mouse and the computer's
// keyboard. The mouse: press a key for its note (the lower on the key, the
// louder), drag across keys to move the note, release to end it; Ctrl+click
// (or a right click) holds a key until it is clicked again, so chords build up
// under the mouse, and Escape lets every held key go. The computer keyboard
// plays as in other synthesizers: the home row A S D F G H J K L ; the white
// keys from C, the row above (W E, T Y U, O P) the black ones, several keys at
// once; Z and X shift the octave, C and V the velocity. Keys held from
// anywhere (MIDI too) are shown pressed; the root note and the notes above the
// highest playable one are marked.
#include <QWidget>

#include <bitset>
#include <map>

namespace kymata {

class KeyboardStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kOctaves = 2;
    static constexpr int kKeys = 12 * kOctaves;

    explicit KeyboardStrip(QWidget* parent = nullptr);

    // The lowest key is a C: firstNote is rounded down to one (0..127 - 23).
    void setFirstNote(int firstNote);
    int firstNote() const { return first_; }
    // The root note gets a dot; notes above highest are greyed (-1: none marked).
    void setMarks(int rootNote, int highestNote);
    // Notes shown pressed besides the mouse's.
    void setHeld(const std::bitset<128>& held);

    // The note under a point, or -1; velocity of a press at y (1..127).
    int noteAt(QPointF point) const;
    int velocityAt(double y) const;
    // The centre of a key's playable part (for tests and for drawing).
    QPointF keyCentre(int note) const;
    int mouseNote() const { return mouseNote_; }
    // Notes held by Ctrl+click and by the computer's keys.
    const std::bitset<128>& latched() const { return latched_; }
    std::bitset<128> typed() const;
    // The velocity of the computer's keys (C and V change it by 16).
    int typingVelocity() const { return typingVelocity_; }
    // The note a computer key plays in the lowest octave shown (-1: none).
    static int TypedOffset(int key);
    // Lets every held and typed note go.
    void releaseAll();

    QSize sizeHint() const override { return {14 * 26, 90}; }
    QSize minimumSizeHint() const override { return {14 * 14, 60}; }

signals:
    void noteOn(int note, int velocity);
    void noteOff(int note);
    // The octave or velocity of the computer's keys changed.
    void typingChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QRectF whiteKeyRect(int whiteIndex) const;
    QRectF blackKeyRect(int note) const;
    void play(int note, double y);

    int first_ = 48;
    int root_ = -1;
    int highest_ = -1;
    int mouseNote_ = -1;
    std::bitset<128> held_;
    std::bitset<128> latched_;
    std::map<int, int> typed_; // computer key -> the note it started
    int typingVelocity_ = 100;
};

} // namespace kymata
