// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Two octaves of piano keys that play with the mouse: press a key for its note
// (the lower on the key, the louder), drag across keys to move the note, release
// to end it. Keys held from anywhere (MIDI too) are shown pressed; the root note
// and the notes above the highest playable one are marked.
#include <QWidget>

#include <bitset>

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

    QSize sizeHint() const override { return {14 * 26, 90}; }
    QSize minimumSizeHint() const override { return {14 * 14, 60}; }

signals:
    void noteOn(int note, int velocity);
    void noteOff(int note);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRectF whiteKeyRect(int whiteIndex) const;
    QRectF blackKeyRect(int note) const;
    void play(int note, double y);

    int first_ = 48;
    int root_ = -1;
    int highest_ = -1;
    int mouseNote_ = -1;
    std::bitset<128> held_;
};

} // namespace kymata
