// SPDX-License-Identifier: GPL-3.0-or-later
// The Input dialog and the integer question built on it.
#include "gui/audio/input_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

namespace kymata {
namespace {

// Drives the modal input dialog from inside its own event loop. Each test queues a zero-delay
// timer and then calls AskInteger or AskText, which blocks until the timer's callback has found
// the active modal window, set its text and accepted or rejected it. The return value is 1 for OK
// and 2 for Cancel, and the caller's variable shows whether the answer was taken.
struct IntegerCase {
    const char* typed; // nullptr: Cancel
    int result;
    int value;
};

class AskIntegerTest : public ::testing::TestWithParam<IntegerCase> {};

// The variable starts at 10, so a row with result 1 and value 10 means OK was pressed but the text
// was refused. 2147483647 is taken as the largest int; 2147483648 is one too many and leaves 10.
TEST_P(AskIntegerTest, ValueChangesOnlyOnOkWithAWholeInteger) {
    const IntegerCase c = GetParam();
    QString shown;
    QString prompt;
    // Has to be queued before the question is asked, because AskInteger does not return while the
    // dialog is open.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<InputDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        shown = d->edit()->text();
        prompt = d->prompt()->text();
        EXPECT_EQ(d->windowTitle(), "Input");
        EXPECT_EQ(d->edit()->maxLength(), 16);
        if (!c.typed) {
            d->reject();
            return;
        }
        d->edit()->setText(c.typed);
        d->accept();
    });
    int value = 10;
    EXPECT_EQ(AskInteger(nullptr, "+/- kg*1e-9:", value), c.result);
    EXPECT_EQ(shown, "10");
    EXPECT_EQ(prompt, "+/- kg*1e-9:");
    EXPECT_EQ(value, c.value);
}

INSTANTIATE_TEST_SUITE_P(Cases, AskIntegerTest,
                         ::testing::Values(IntegerCase{"250", 1, 250}, IntegerCase{nullptr, 2, 10},
                                           IntegerCase{"12x", 1, 10}, IntegerCase{"", 1, 10},
                                           IntegerCase{"-7", 1, -7},
                                           IntegerCase{" 1000000 ", 1, 1000000},
                                           IntegerCase{"2147483647", 1, 2147483647},
                                           IntegerCase{"2147483648", 1, 10},
                                           IntegerCase{"1.5", 1, 10}));

TEST(AskTextTest, CancelLeavesTheTextAndOkIsCut) {
    QString text = "keep";
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<InputDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->edit()->setText("changed");
        d->reject();
    });
    EXPECT_EQ(AskText(nullptr, "Name:", text, 6), 2);
    EXPECT_EQ(text, "keep");

    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<InputDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->edit()->setText("abcdefgh");
        d->accept();
    });
    // A limit of 6 lets five characters through, so abcdefgh comes back as abcde.
    EXPECT_EQ(AskText(nullptr, "Name:", text, 6), 1);
    EXPECT_EQ(text, "abcde");
}

} // namespace
} // namespace kymata
