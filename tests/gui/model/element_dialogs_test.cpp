// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/dialogs/curve_dialog.h"
#include "gui/model/dialog_fields.h"
#include "gui/model/link_dialog.h"
#include "gui/model/mass_dialog.h"
#include "gui/model/text_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace kymata {
namespace {

// EXPECT_NE rather than ASSERT_NE, because gtest's fatal assertions work only in functions
// returning void. A missing id is therefore reported and the null pointer still goes back to the
// caller.
QLineEdit* Edit(const QDialog& dialog, int id) {
    QLineEdit* edit = FindControl<QLineEdit>(&dialog, id);
    EXPECT_NE(edit, nullptr) << id;
    return edit;
}

// Being a void function, this can use ASSERT_NE, which leaves Press alone and not the test that
// called it. The tests below pass 1 for OK, which ends a dialog as Accepted, and 2 for Cancel,
// which ends it as Rejected.
void Press(const QDialog& dialog, int id) {
    QPushButton* button = FindControl<QPushButton>(&dialog, id);
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

// --- number fields ------------------------------------------------------------

TEST(DialogFields, FormatsFixedPointCutToTheField) {
    EXPECT_EQ(FormatField(30.0, 2, 8), "30.00");
    EXPECT_EQ(FormatField(0.0, 2, 8), "0.00");
    // The arguments are value, decimals and field width. Two decimals would give "999999.00", nine
    // characters, so the last one is cut to fit eight. The negative number below loses both
    // decimals and keeps its point.
    EXPECT_EQ(FormatField(999999.0, 2, 8), "999999.0");
    EXPECT_EQ(FormatField(-999999.0, 2, 8), "-999999.");
    EXPECT_EQ(FormatField(0.3, 6, 9), "0.300000");
    EXPECT_EQ(FormatField(999999.0, 6, 9), "999999.00");
    // Rounding comes before the cut: 30.126 becomes 30.13, not 30.12.
    EXPECT_EQ(FormatField(30.126, 2, 8), "30.13");
}

// "Whole" means that the entire text has to be one number, not that it is an integer: "-1.5" and
// ".5" are read, while "12abc" and "1,5" are refused.
TEST(DialogFields, ReadsOnlyWholeNumbers) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* text;
        // An empty optional marks text that must be refused. A number too large for a double is
        // still a number and reads as infinity, so a dialog can clamp it to its limit, and one too
        // small reads as 0. The words "inf" and "nan" are refused.
        std::optional<double> value;
    } cases[] = {{"12", 12},     {" -1.5 ", -1.5}, {"+2e3", 2000},   {".5", 0.5}, {"7.", 7},
                 {"1E-2", 0.01}, {"1e999", inf},   {"-1e999", -inf}, {"abc", {}}, {"", {}},
                 {"1,5", {}},    {"12abc", {}},    {"inf", {}},      {"nan", {}}, {"--1", {}},
                 {"1e", {}},     {"0x10", {}},     {"1e-999", 0.0}};
    for (const auto& c : cases) {
        const std::optional<double> got = ParseNumber(QString::fromLatin1(c.text));
        EXPECT_EQ(got.has_value(), c.value.has_value()) << c.text;
        // Compares values only if both sides have one; a difference in presence has already been
        // reported by the line above.
        if (got && c.value) {
            EXPECT_EQ(*got, *c.value) << c.text;
        }
    }
}

// --- mass dialog --------------------------------------------------------------

struct MassCase {
    const char* name;
    Mass start;
    // Control id and the text to put there, in the order of entry; fields not listed keep what the
    // dialog showed on opening.
    std::vector<std::pair<int, const char*>> typed;
    // Expected changes(): 1 for m, 2 for z0, 4 for v0, added up. An OK that altered nothing gives
    // 7, the same as altering all three, while Cancel gives 0.
    int mask;
    double m, z0, v0;
};

// Sets the fields directly, past the dialog's limits and rounding, so that a test can start from a
// value such as 30.126 that the edit cannot show in full.
Mass MassWith(double m, double z0 = 0, double v0 = 0) {
    Mass mass = NewMass(10, 10, false);
    mass.m = m;
    mass.z0 = z0;
    mass.v0 = v0;
    return mass;
}

// OK reads the numbers back from the edits. Mass is held to 0.01..999999 and z0 to
// -999999..999999; text that is no number leaves the old value. A value can change without typing:
// 30.126 is shown as "30.13", so OK stores 30.13 and reports 1. Typing the number already there
// reports nothing for that field.
TEST(MassDialog, OkStoresClampedValuesAndReportsChanges) {
    const MassCase cases[] = {
        {"unchanged", MassWith(30), {}, 7, 30, 0, 0},
        {"zero mass", MassWith(30), {{1000, "0"}}, 1, 0.01, 0, 0},
        {"not a number", MassWith(30), {{1000, "abc"}}, 7, 30, 0, 0},
        {"seven-digit z0", MassWith(30), {{1001, "1234567"}}, 2, 30, 999999, 0},
        {"negative z0 limit", MassWith(30), {{1001, "-9e9"}}, 2, 30, -999999, 0},
        {"velocity", MassWith(30), {{1002, "-5.5"}}, 4, 30, 0, -5.5},
        {"same value typed", MassWith(30), {{1000, "30"}, {1002, "1"}}, 4, 30, 0, 1},
        {"shown rounded", MassWith(30.126), {}, 1, 30.13, 0, 0},
        {"all three", MassWith(30), {{1000, "2"}, {1001, "3"}, {1002, "4"}}, 7, 2, 3, 4},
        {"huge mass", MassWith(30), {{1000, "1e300"}}, 1, 999999, 0, 0},
    };
    for (const MassCase& c : cases) {
        // A copy, because the dialog writes its result into the mass it was given; it is declared
        // first so that it outlives the dialog.
        Mass mass = c.start;
        MassDialog dialog(mass);
        for (const auto& [id, text] : c.typed)
            Edit(dialog, id)->setText(QString::fromLatin1(text));
        Press(dialog, 1);
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.name;
        EXPECT_EQ(dialog.changes(), c.mask) << c.name;
        EXPECT_DOUBLE_EQ(mass.m, c.m) << c.name;
        EXPECT_DOUBLE_EQ(mass.z0, c.z0) << c.name;
        EXPECT_DOUBLE_EQ(mass.v0, c.v0) << c.name;
    }
}

TEST(MassDialog, ShowsTheTemplateAndCancelChangesNothing) {
    // Both limits are longer than the eight characters of a field when written with two decimals,
    // so this also covers how the dialog shows cut numbers.
    Mass mass = MassWith(999999, -999999, 2.5);
    const Mass before = mass;
    MassDialog dialog(mass);
    EXPECT_EQ(dialog.windowTitle(), "Set Mass Attributes");
    EXPECT_EQ(Edit(dialog, 1000)->text(), "999999.0");
    EXPECT_EQ(Edit(dialog, 1001)->text(), "-999999.");
    EXPECT_EQ(Edit(dialog, 1002)->text(), "2.50");
    for (int id : {1000, 1001, 1002}) {
        EXPECT_EQ(Edit(dialog, id)->maxLength(), 8);
        EXPECT_EQ(Edit(dialog, id)->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    }
    // A valid new value has to be waiting in the edit, or Cancel would have nothing to discard.
    Edit(dialog, 1000)->setText("5");
    Press(dialog, 2);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.changes(), 0);
    EXPECT_EQ(mass, before);
}

TEST(MassDialog, FixedMassOpensNoDialog) {
    Mass ground = NewMass(0, 0, true);
    bool opened = false;
    // Should a dialog open after all, close it so the test cannot hang.
    QTimer::singleShot(0, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened = true;
            modal->close();
        }
    });
    // EditMass would run a dialog in an event loop of its own, and the timer above would fire
    // inside that loop. Returning 0 at once leaves the timer pending.
    EXPECT_EQ(MassDialog::EditMass(ground), 0);
    // Lets the pending timer fire now. Its lambda refers to the local variable opened, so it must
    // not run after this test has returned.
    QApplication::processEvents();
    EXPECT_FALSE(opened);
    // Far above the 999999 that the dialog stores at most, so a pass through OK would show here.
    EXPECT_EQ(ground.m, 1.0e300);
}

// --- link dialog --------------------------------------------------------------

Link DefaultLink() {
    // The link tests count on the values this gives: stiffness 0.3, damping 100, type Norm,
    // reverse off and the default curve.
    return NewLink(0, 1, DefaultCurve());
}

TEST(LinkDialog, ShowsTheTemplate) {
    Link link = DefaultLink();
    // With six decimals this is longer than the nine characters of the field, so the edit has to
    // show it cut to "999999.00".
    link.damping = 999999;
    LinkDialog dialog(link);
    EXPECT_EQ(dialog.windowTitle(), "Set Link Attributes");
    EXPECT_EQ(Edit(dialog, 1000)->text(), "0.300000");
    EXPECT_EQ(Edit(dialog, 1001)->text(), "999999.00");
    EXPECT_EQ(Edit(dialog, 1000)->maxLength(), 9);
    EXPECT_EQ(Edit(dialog, 1001)->maxLength(), 9);
    EXPECT_TRUE(FindControl<QRadioButton>(&dialog, 1100)->isChecked());
    // Gum (1104) stands above Energy (1103).
    EXPECT_LT(FindControl<QRadioButton>(&dialog, 1104)->y(),
              FindControl<QRadioButton>(&dialog, 1103)->y());
    EXPECT_EQ(FindControl<QRadioButton>(&dialog, 1104)->text(), "Gum");
    EXPECT_EQ(FindControl<QCheckBox>(&dialog, 1200)->text(), "Reverse");
    EXPECT_EQ(FindControl<QPushButton>(&dialog, 101)->text(), "Edit graph");
}

// Norm has no use for Reverse, Bow takes neither number, and Gum takes its damping but a graph in
// place of the stiffness. The graph button is enabled for Bow and Gum.
TEST(LinkDialog, EnablingFollowsTheCheckedType) {
    const struct {
        int type;
        bool stiffness, damping, graph, reverse;
    } cases[] = {{kLinkNorm, true, true, false, false},
                 {kLinkHammer, true, true, false, true},
                 {kLinkBow, false, false, true, true},
                 {kLinkEnergy, true, true, false, true},
                 {kLinkGum, false, true, true, true}};
    // Checks two ways to reach a type: the link already has it when the dialog opens, or the link
    // is Norm and the user clicks the type's button. Both must enable the same controls.
    for (bool clicked : {false, true}) {
        for (const auto& c : cases) {
            Link link = DefaultLink();
            link.linkType = static_cast<std::uint8_t>(clicked ? kLinkNorm : c.type);
            LinkDialog dialog(link);
            // Without an editor the graph button would be disabled whatever the type; this one
            // does nothing, so that the type alone decides.
            dialog.setGraphEditor([](QWidget*, Curve&, int) { return false; });
            // The radio buttons' ids are 1100 plus the link type.
            if (clicked) FindControl<QRadioButton>(&dialog, 1100 + c.type)->click();
            EXPECT_EQ(Edit(dialog, 1000)->isEnabled(), c.stiffness) << c.type;
            EXPECT_EQ(Edit(dialog, 1001)->isEnabled(), c.damping) << c.type;
            EXPECT_EQ(FindControl<QPushButton>(&dialog, 101)->isEnabled(), c.graph) << c.type;
            EXPECT_EQ(FindControl<QCheckBox>(&dialog, 1200)->isEnabled(), c.reverse) << c.type;
        }
    }
}

TEST(LinkDialog, EditGraphNeedsAGraphEditor) {
    Link link = DefaultLink();
    link.linkType = kLinkBow;
    LinkDialog dialog(link);
    EXPECT_TRUE(FindControl<QPushButton>(&dialog, 101)->isEnabled()); // BOWDLG
    // Takes effect at once on an open dialog, even though the type is still Bow.
    dialog.setGraphEditor(nullptr);
    EXPECT_FALSE(FindControl<QPushButton>(&dialog, 101)->isEnabled());
}

// The mask adds 1 for damping, 2 for stiffness, 4 for type, 8 for reverse and 32 for the curve;
// the first two run opposite to the order of the edits' ids. An OK that changed nothing reports
// 47, the sum of these five, so 16 is not in it. As with masses, a stiffness of 0.12345678 is
// shown as 0.123457 and stored so without typing.
TEST(LinkDialog, OkReportsWhatChanged) {
    const struct {
        const char* name;
        double stiffness;
        std::vector<std::pair<int, const char*>> typed;
        int clickType; // -1 none
        bool flipReverse;
        int mask;
        double wantStiffness, wantDamping;
        int wantType;
    } cases[] = {
        {"unchanged", 0.3, {}, -1, false, 47, 0.3, 100, kLinkNorm},
        {"Norm to Bow", 0.3, {}, kLinkBow, false, 4, 0.3, 100, kLinkBow},
        {"seven decimals", 0.12345678, {}, -1, false, 2, 0.123457, 100, kLinkNorm},
        {"negative damping", 0.3, {{1001, "-5"}}, -1, false, 1, 0.3, 0, kLinkNorm},
        {"huge stiffness", 0.3, {{1000, "12345678"}}, -1, false, 2, 999999, 100, kLinkNorm},
        {"not a number", 0.3, {{1000, "x"}, {1001, ""}}, -1, false, 47, 0.3, 100, kLinkNorm},
        {"reverse", 0.3, {}, kLinkHammer, true, 12, 0.3, 100, kLinkHammer},
        {"Gum and damping", 0.3, {{1001, "7"}}, kLinkGum, false, 5, 0.3, 7, kLinkGum},
    };
    for (const auto& c : cases) {
        Link link = DefaultLink();
        link.stiffness = c.stiffness;
        LinkDialog dialog(link);
        for (const auto& [id, text] : c.typed)
            Edit(dialog, id)->setText(QString::fromLatin1(text));
        if (c.clickType >= 0) FindControl<QRadioButton>(&dialog, 1100 + c.clickType)->click();
        // Must come after the click on the type: Reverse is disabled for Norm, and clicking a
        // disabled button does nothing. The "reverse" case thus goes through Hammer and reports 4
        // + 8 = 12.
        if (c.flipReverse) FindControl<QCheckBox>(&dialog, 1200)->click();
        Press(dialog, 1);
        EXPECT_EQ(dialog.changes(), c.mask) << c.name;
        EXPECT_DOUBLE_EQ(link.stiffness, c.wantStiffness) << c.name;
        EXPECT_DOUBLE_EQ(link.damping, c.wantDamping) << c.name;
        EXPECT_EQ(link.linkType, c.wantType) << c.name;
        EXPECT_EQ(link.reverse, c.flipReverse ? 1 : 0) << c.name;
        // Switching to Bow or Gum alone must not touch the curve.
        EXPECT_EQ(link.curve, DefaultCurve()) << c.name;
    }
}

TEST(LinkDialog, GraphEditsReachTheLinkOnlyOnOk) {
    Curve edited = DefaultCurve();
    // One moved point is enough to tell the edited curve from the default one.
    edited.points[2].y = 99;
    for (int type : {kLinkBow, kLinkGum}) {
        for (bool graphOk : {true, false}) {
            for (bool dialogOk : {true, false}) {
                Link link = DefaultLink();
                link.linkType = static_cast<std::uint8_t>(type);
                int kindSeen = -1;
                LinkDialog dialog(link);
                dialog.setGraphEditor([&](QWidget* parent, Curve& curve, int kind) {
                    EXPECT_EQ(parent, &dialog);
                    kindSeen = kind;
                    curve = edited; // the graph editor works on the dialog's copy
                    // On false the dialog has to drop the curve although the editor has already
                    // written to it, as a cancelled graph editor may.
                    return graphOk;
                });
                Press(dialog, 101);
                // The kind tells the editor which graph it is opened for: 1 for Bow, 2 for Gum.
                EXPECT_EQ(kindSeen, type == kLinkBow ? 1 : 2);
                EXPECT_EQ(link.curve, DefaultCurve()); // nothing reaches the link yet
                Press(dialog, dialogOk ? 1 : 2);
                const bool stored = graphOk && dialogOk;
                EXPECT_EQ(link.curve, stored ? edited : DefaultCurve());
                // Cancel reports 0 even after an accepted graph. With OK, an accepted graph gives
                // 32, and a cancelled one counts as nothing changed, hence 47.
                EXPECT_EQ(dialog.changes(), !dialogOk ? 0 : stored ? 32 : 47);
            }
        }
    }
}

TEST(LinkDialog, DefaultGraphEditorIsUsedByNewDialogs) {
    int calls = 0;
    // This editor accepts without altering the curve, and the dialog still reports 32 below: the
    // curve's bit follows the editor's answer, not a comparison of curves.
    LinkDialog::SetDefaultGraphEditor([&](QWidget*, Curve&, int) {
        ++calls;
        return true;
    });
    Link link = DefaultLink();
    link.linkType = kLinkGum;
    {
        LinkDialog dialog(link);
        ASSERT_TRUE(FindControl<QPushButton>(&dialog, 101)->isEnabled());
        Press(dialog, 101);
        Press(dialog, 1);
        EXPECT_EQ(dialog.changes(), 32);
    }
    // The default outlives this test and its lambda refers to the local variable calls, so it has
    // to be removed before the function returns.
    LinkDialog::SetDefaultGraphEditor(nullptr);
    EXPECT_EQ(calls, 1);
    {
        LinkDialog later(link);
        EXPECT_FALSE(FindControl<QPushButton>(&later, 101)->isEnabled());
    }
    // The default is shared by the dialogs of the whole test program. EditGraphNeedsAGraphEditor
    // expects a new dialog to have an editor, so it would fail if run after this test without this
    // line.
    LinkDialog::SetDefaultGraphEditor(EditCurve);
}

// A type outside the known ones checks no radio button. OK must then keep the stored number
// instead of putting a known type in its place, and reports 47 as for an unchanged link.
TEST(LinkDialog, UnknownTypeStaysWhenNoButtonIsChecked) {
    Link link = DefaultLink();
    link.linkType = 9; // from a damaged file
    LinkDialog dialog(link);
    Press(dialog, 1);
    EXPECT_EQ(link.linkType, 9);
    EXPECT_EQ(dialog.changes(), 47);
}

// --- text dialog --------------------------------------------------------------

QPlainTextEdit* TextEdit(const QDialog& dialog) {
    // Id 1000 is a multi-line edit in this dialog, so Edit(), which looks for a QLineEdit, would
    // not find it.
    return FindControl<QPlainTextEdit>(&dialog, 1000);
}

TEST(TextDialog, OkCopiesTheTextCancelKeepsIt) {
    for (bool ok : {true, false}) {
        TextElement text = NewTextElement(5, 5);
        TextDialog dialog(text);
        EXPECT_EQ(dialog.windowTitle(), "Text");
        EXPECT_EQ(TextEdit(dialog)->toPlainText(), "Text");
        TextEdit(dialog)->setPlainText(QString::fromUtf8("Saite\nf\xC3\xBCr Bass"));
        Press(dialog, ok ? 1 : 2);
        // The model holds Windows-1252 with CR LF line ends: the edit's single line feed becomes
        // two bytes, and the two UTF-8 bytes of the u umlaut become the one byte FC.
        EXPECT_EQ(text.textString(),
                  ok ? std::string("Saite\r\nf\xFCr Bass") : std::string("Text"));
    }
}

TEST(TextDialog, HoldsAtMost79Characters) {
    TextElement text = NewTextElement(5, 5);
    TextDialog dialog(text);
    const QString fits(79, QLatin1Char('a'));
    TextEdit(dialog)->setPlainText(fits);
    EXPECT_EQ(TextEdit(dialog)->toPlainText(), fits);
    // Cutting this text to 79 characters would give the same result as refusing it; the text of
    // c's below tells the two apart.
    TextEdit(dialog)->setPlainText(fits + QLatin1Char('b'));
    EXPECT_EQ(TextEdit(dialog)->toPlainText(), fits);
    // A line break takes two bytes in the model.
    TextEdit(dialog)->setPlainText(QString(78, QLatin1Char('c')) + QLatin1Char('\n'));
    // 78 letters and a line break are 79 characters in the edit but 80 bytes in the model. The a's
    // are back, so a text too long is refused whole and the previous one restored.
    EXPECT_EQ(TextEdit(dialog)->toPlainText(), fits);
    Press(dialog, 1);
    EXPECT_EQ(text.textString(), std::string(79, 'a'));
}

// Texts go through Windows-1252 both ways without loss: every byte a file holds
// comes back from the dialog as it was, and a character the code page has no
// byte for is refused like a character too many instead of being replaced.
TEST(TextDialog, KeepsEveryStoredByteAndRefusesWhatItCannotStore) {
    const struct {
        const char* name;
        // The undefined bytes are the five that Windows-1252 assigns no character. Their literal
        // is split before the B because a hex escape would otherwise take that letter as another
        // digit.
        std::string stored; // the element's text before the dialog
        QString typed;      // null: leave the edit as the dialog opened it
        // A refused text leaves no part behind: with "Text " and a Chinese character typed, even
        // the new space is gone.
        std::string after;  // the element's text after OK
    } cases[] = {
        {"undefined bytes survive",
         "A\x81\x8D\x8F\x90\x9D"
         "B",
         QString(),
         "A\x81\x8D\x8F\x90\x9D"
         "B"},
        {"euro and umlaut", "Text", QString::fromUtf8("\xE2\x82\xAC \xC3\xBC"), "\x80 \xFC"},
        {"no byte for it", "Text", QString::fromUtf8("Text \xE4\xB8\xAD"), "Text"},
        {"emoji", "Text", QString::fromUtf8("\xF0\x9F\x8E\xB5"), "Text"},
    };
    for (const auto& c : cases) {
        TextElement text = NewTextElement(5, 5);
        ASSERT_TRUE(text.setText(c.stored)) << c.name;
        TextDialog dialog(text);
        // Null, unlike an empty string, means no typing, so the stored bytes make the trip into
        // the edit and back by themselves.
        if (!c.typed.isNull()) TextEdit(dialog)->setPlainText(c.typed);
        Press(dialog, 1);
        EXPECT_EQ(text.textString(), c.after) << c.name;
    }
}

// Ctrl+V with an empty clipboard (the desktop's is empty until someone copies) must
// leave the text alone, as must a paste that would not fit.
TEST(TextDialog, PasteTakesOnlyWhatFits) {
    struct Case {
        const char* name;
        QString clipboard; // null: the clipboard holds no data at all
        QString expected;
    };
    const QString fits(79, QLatin1Char('a'));
    const std::vector<Case> cases = {
        {"empty clipboard", QString(), QStringLiteral("Text")},
        {"short text", QStringLiteral("xyz"), QStringLiteral("Textxyz")},
        {"too long", QString(80, QLatin1Char('p')), QStringLiteral("Text")},
    };
    for (const Case& c : cases) {
        TextElement text = NewTextElement(5, 5);
        TextDialog dialog(text);
        QPlainTextEdit* edit = TextEdit(dialog);
        // Puts the cursor behind the text, so that a paste appends: "Text" and "xyz" give
        // "Textxyz".
        edit->moveCursor(QTextCursor::End);
        auto* data = new QMimeData;
        // With a null string the data object stays without any format, which differs from a
        // clipboard holding empty text.
        if (!c.clipboard.isNull()) data->setText(c.clipboard);
        // The clipboard takes ownership of the data, so it is not deleted here.
        QApplication::clipboard()->setMimeData(data);
        // Sends the key itself instead of calling paste(), so the shortcut's handling is tested
        // too.
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit->toPlainText(), c.expected) << c.name;
    }
}

} // namespace
} // namespace kymata
