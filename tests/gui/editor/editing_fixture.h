// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A shown frame (made by the shared fixture) with one editor window, driven by
// real mouse and key events on the window's canvas. Beeps are counted,
// message boxes recorded, dialogs answered by the test.
#include "core/model/model.h"
#include "gui/app/command_ids.h"
#include "gui/editor/editor_window.h"
#include "gui/editor/tool_palette.h"
#include "gui/editor/tools/tool_support.h"
#include "tests/support/frame_test.h"
#include "tests/support/modal_answer.h"

#include <QScrollBar>
#include <QTest>

namespace kymata::testing {

class EditingTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        previousBeep_ = SetBeepFunction([this] { ++beeps; });
        makeFrame().resize(1000, 800);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        window = frame->newDocument();
        ASSERT_NE(window, nullptr);
        palette = qobject_cast<ToolPalette*>(frame->toolPalette());
        ASSERT_NE(palette, nullptr);
        settle();
    }

    void TearDown() override {
        FrameTest::TearDown();
        SetBeepFunction(previousBeep_);
    }

    void settle() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    Model& model() { return window->model(); }
    SettingsBlock& settings() { return window->settings(); }
    QWidget* canvas() const { return window->viewport(); }

    int addMass(int x, int y, bool selected = false, bool fixed = false) {
        Mass mass = NewMass(x, y, fixed);
        mass.selected = selected;
        model().masses.insert(mass);
        return model().masses.count() - 1;
    }
    int addLink(int a, int b, bool selected = false) {
        Link link = NewLink(a, b, settings().defaultCurve);
        link.selected = selected;
        model().links.insert(link);
        return model().links.count() - 1;
    }
    int addText(int x, int y, const char* text, bool selected = false) {
        TextElement element = NewTextElement(x, y);
        element.setText(text);
        element.selected = selected;
        model().texts.insert(element);
        // Texts are hit inside the extent of their last drawing.
        canvas()->repaint();
        return model().texts.count() - 1;
    }

    void useTool(int tool) { palette->selectTool(tool); }

    // The mouse, in viewport pixels.
    void press(QPoint at, Qt::KeyboardModifiers keys = {}) {
        QTest::mousePress(canvas(), Qt::LeftButton, keys, at);
    }
    void moveTo(QPoint at, Qt::KeyboardModifiers keys = {}) {
        QMouseEvent move(QEvent::MouseMove, at, canvas()->mapToGlobal(at), Qt::NoButton,
                         Qt::LeftButton, keys);
        QCoreApplication::sendEvent(canvas(), &move);
    }
    void release(QPoint at, Qt::KeyboardModifiers keys = {}) {
        QTest::mouseRelease(canvas(), Qt::LeftButton, keys, at);
    }
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers keys = {}) {
        press(from, keys);
        moveTo(to, keys);
        release(to, keys);
    }
    void click(QPoint at) { drag(at, at); }
    // What a double click delivers to a widget: a click, then the double click
    // and its release.
    void doubleClick(QPoint at) {
        click(at);
        QTest::mouseDClick(canvas(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(canvas(), Qt::LeftButton, {}, at);
    }

    bool enabled(int command) const { return frame->action(command)->isEnabled(); }

    EditorWindow* window = nullptr;
    ToolPalette* palette = nullptr;
    int beeps = 0;
    ModalAnswer answer;

private:
    BeepFunction previousBeep_;
};

} // namespace kymata::testing
