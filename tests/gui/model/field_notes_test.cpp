// SPDX-License-Identifier: GPL-3.0-or-later
// A number the dialogs do not take as typed is never changed silently: a
// clamped value is shown as taken, a text that is no number is said to be
// dropped, in one box over the dialog before it closes.
#include "gui/app/message_box.h"
#include "gui/dialogs/render_options_dialog.h"
#include "gui/model/dialog_fields.h"
#include "gui/model/link_dialog.h"
#include "gui/model/mass_dialog.h"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace kymata {
namespace {

// Drives the element dialogs and the render options dialog the way a user would, typing into a
// field and clicking OK, and checks the one box that tells what became of the number. The fixture
// replaces the process-wide message box handler with one that records each box and answers OK at
// once, so no modal box stops the run. The tests then compare that record with the exact wording,
// and check that the dialog was accepted even though it did not take the input as typed.
struct Seen {
    QString text, caption;
    bool ownerVisible = false;
};

class FieldNotes : public ::testing::Test {
protected:
    void SetUp() override {
        // SetMessageBoxHandler returns the handler it replaces. TearDown puts that one back,
        // because the lambda holds a pointer to this fixture and must not be called once the test
        // is over.
        previous_ =
            SetMessageBoxHandler([this](QWidget* owner, const QString& text, const QString& caption,
                                        QMessageBox::Icon, QMessageBox::StandardButtons) {
                // A box without an owner is recorded as not visible instead of dereferencing null.
                seen.push_back({text, caption, owner && owner->isVisible()});
                return QMessageBox::Ok;
            });
    }
    void TearDown() override { SetMessageBoxHandler(previous_); }
    std::vector<Seen> seen;
    MessageBoxHandler previous_;
};

struct NoteCase {
    const char* what;
    int dialog; // 0 mass, 1 link
    int field;
    const char* typed;
    const char* note; // null: no box
};

TEST_F(FieldNotes, ElementDialogsSayWhatTheyTookOrKept) {
    const NoteCase cases[] = {
        {"mass 0 is clamped", 0, 1000, "0",
         "Mass in kg*10\u207B\u2079: 0 is out of range: 0.01 is taken."},
        {"mass abc is kept", 0, 1000, "abc",
         "Mass in kg*10\u207B\u2079: \"abc\" is not a number: 30.00 stays."},
        {"z0 seven digits", 0, 1001, "1234567",
         "z0 in mm: 1234567 is out of range: 999999.0 is taken."},
        {"v0 in range", 0, 1002, "-5.5", nullptr},
        {"K -5 is clamped", 1, 1000, "-5", "K in N/m: -5 is out of range: 0.000000 is taken."},
        {"Z empty is kept", 1, 1001, "",
         "Z in Ns/m*10\u207B\u2079: \"\" is not a number: 100.00 stays."},
        {"K in range", 1, 1000, "12", nullptr},
    };
    for (const NoteCase& c : cases) {
        // The record outlives one pass, so without this the size check below would count boxes of
        // earlier cases.
        seen.clear();
        // Both elements are declared before the dialog, so they outlive it. The mass and the
        // damping are the source of the "30.00 stays" and "100.00 stays" texts.
        Mass mass = NewMass(10, 10, false);
        Link link;
        link.stiffness = 0.3;
        link.damping = 100;
        std::unique_ptr<QDialog> dialog;
        if (c.dialog == 0)
            dialog = std::make_unique<MassDialog>(mass);
        else
            dialog = std::make_unique<LinkDialog>(link);
        // show() returns at once, unlike exec(), so the test can go on to type and click. It also
        // makes the owner visible, which the handler records.
        dialog->show();
        FindControl<QLineEdit>(dialog.get(), c.field)->setText(QString::fromUtf8(c.typed));
        // click() runs the connected slots before it returns, so the box is already recorded and
        // the result set on the next line.
        FindControl<QPushButton>(dialog.get(), 1)->click();
        EXPECT_EQ(dialog->result(), QDialog::Accepted) << c.what;
        if (!c.note) {
            EXPECT_TRUE(seen.empty()) << c.what;
            continue;
        }
        // Must stop the test on failure, since seen[0] is read next.
        ASSERT_EQ(seen.size(), 1u) << c.what;
        EXPECT_EQ(seen[0].text, QString::fromUtf8(c.note)) << c.what;
        EXPECT_EQ(seen[0].caption, dialog->windowTitle()) << c.what;
        EXPECT_TRUE(seen[0].ownerVisible) << c.what << ": the box stands over the open dialog";
    }
    // The clamp itself is as it always was.
    Link link;
    link.stiffness = 0.3;
    LinkDialog dialog(link);
    FindControl<QLineEdit>(&dialog, 1000)->setText("-5");
    FindControl<QPushButton>(&dialog, 1)->click();
    // The caller's link itself has changed from 0.3 to 0.0, so accepting the dialog writes the
    // clamped value back.
    EXPECT_EQ(link.stiffness, 0.0);
}

TEST_F(FieldNotes, RenderOptionsSayWhichValuesTheyDrop) {
    RenderOptions options;
    // This is the value the message quotes as "2.000 stays".
    options.renderLength = 2.0;
    RenderOptionsDialog dialog(nullptr, options, false);
    dialog.show();
    auto* length = qobject_cast<QLineEdit*>(dialog.Control(RenderOptionsDialog::kIdLength));
    auto* rate = qobject_cast<QLineEdit*>(dialog.Control(RenderOptionsDialog::kIdViewRate));
    ASSERT_NE(length, nullptr);
    ASSERT_NE(rate, nullptr);
    length->setText("abc");
    rate->setText("0.5");
    qobject_cast<QPushButton*>(dialog.Control(RenderOptionsDialog::kIdOk))->click();
    // Two fields are wrong but one box comes up, with a line for each field in it.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "Length (s): \"abc\" is not a number: 2.000 stays.\n"
                            "3D-View F (Hz): 0.5 must be at least 1: 10 stays.");
    EXPECT_EQ(seen[0].caption, "Render Options");
    EXPECT_TRUE(seen[0].ownerVisible);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

} // namespace
} // namespace kymata
