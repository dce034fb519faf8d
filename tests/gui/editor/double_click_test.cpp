// SPDX-License-Identifier: GPL-3.0-or-later
// Double clicks open the element dialogs; the fields they report changed go
// to every selected element of the same kind.
#include "gui/model/dialog_fields.h"
#include "tests/gui/editor/editing_fixture.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

namespace kymata {
namespace {

using namespace testing;

using DoubleClickTest = EditingTest;

// Double-clicks masses, links and texts on the canvas and checks which fields of which elements
// the dialog's answer changes. The callback that fills in and closes the dialog has to be set
// before the double click, because the dialog runs inside that event. The clicked element need not
// be the only one to change: the selected elements of its kind take over the result. Click
// positions follow from where the elements were placed, such as the midpoint between two masses
// for their link.
void Accept(QWidget* dialog) {
    static_cast<QDialog*>(dialog)->accept();
}

TEST_F(DoubleClickTest, MassDialogCopiesOnlyTheChangedFieldToTheSelectedFreeMasses) {
    for (int i = 0; i < 4; ++i) {
        const int k = addMass(100 + 60 * i, 100, true);
        // Each mass gets its own m and v0, 30 to 33 and 0 to 1.5, so copying a field that was not
        // edited would show.
        model().masses[k].m = 30.0 + i;
        model().masses[k].v0 = 0.5 * i;
    }
    // Selected like the others but fixed, so it has to be left out of the copying.
    addMass(100, 200, true, true);
    const Mass fixedBefore = model().masses[4];
    window->document().setNeedsRender(false);
    bool opened = false;
    answer.OnDialog([&opened](QWidget* dialog) {
        opened = dialog->objectName() == QLatin1String("MASSDLG");
        FindControl<QLineEdit>(dialog, 1001)->setText(QStringLiteral("12.5"));
        Accept(dialog);
    });
    // Mass 1 lies at 100 + 60 * 1 = 160.
    doubleClick({160, 100}); // mass 1
    EXPECT_TRUE(opened);
    for (int i = 0; i < 4; ++i) {
        const Mass& m = model().masses[i];
        EXPECT_EQ(m.z0, 12.5) << i;
        EXPECT_EQ(m.m, 30.0 + i) << i;
        EXPECT_EQ(m.v0, 0.5 * i) << i;
        EXPECT_TRUE(m.selected) << i;
    }
    EXPECT_EQ(model().masses[4], fixedBefore);
    EXPECT_TRUE(window->isModified());
    EXPECT_TRUE(window->needsRender());
    // The change to all four masses is one undo step.
    window->handleCommand(cmd::kUndo);
    EXPECT_EQ(model().masses[0].z0, 0.0);
}

TEST_F(DoubleClickTest, OkWithoutAChangeCopiesEveryField) {
    addMass(100, 100, true);
    model().masses[0].m = 44.0;
    model().masses[0].z0 = 3.0;
    addMass(200, 100, true);
    // The dialog is accepted untouched. With no field reported as changed, all of them are copied,
    // so mass 1 takes over 44 and 3 from mass 0.
    answer.OnDialog(Accept);
    doubleClick({100, 100});
    EXPECT_EQ(model().masses[1].m, 44.0);
    EXPECT_EQ(model().masses[1].z0, 3.0);
}

// Looking at an element and cancelling is no change: undo and redo stay as
// they were, for each of the three element dialogs.
TEST_F(DoubleClickTest, CancelLeavesUndoAndRedoAsTheyWere) {
    addMass(100, 100, true);
    addMass(200, 100, true);
    addLink(0, 1);
    addText(40, 240, "text");
    useTool(kToolMass);
    click({300, 300});                 // an undoable change...
    window->handleCommand(cmd::kUndo); // ...undone, so Redo is offered
    ASSERT_TRUE(window->redoAvailable());
    ASSERT_FALSE(window->undoAvailable());
    // The double click selects what it opens (and a drawing measures the
    // text); nothing else may change.
    auto unselected = [](Model m) {
        for (Mass& e : m.masses)
            e.selected = 0;
        for (Link& e : m.links)
            e.selected = 0;
        for (TextElement& e : m.texts)
            e.selected = 0, e.width = 0, e.height = 0;
        return m;
    };
    const Model before = unselected(model());
    const struct {
        const char* element;
        QPoint at;
    } cases[] = {{"mass", {200, 100}}, {"link", {150, 100}}, {"text", {42, 242}}};
    for (const auto& c : cases) {
        useTool(kToolSelect);
        bool opened = false;
        answer.OnDialog([&opened](QWidget* dialog) {
            opened = true;
            static_cast<QDialog*>(dialog)->reject();
        });
        doubleClick(c.at);
        EXPECT_TRUE(opened) << c.element;
        EXPECT_TRUE(unselected(model()) == before) << c.element;
        EXPECT_FALSE(window->undoAvailable()) << c.element;
        EXPECT_TRUE(window->redoAvailable()) << c.element;
    }
    EXPECT_EQ(answer.Messages().size(), 0u);
    // The redo state from before the three dialogs is still intact: it brings back the mass that
    // was drawn and undone, the third one.
    window->handleCommand(cmd::kRedo);
    EXPECT_EQ(model().masses.count(), 3);
}

TEST_F(DoubleClickTest, FixedMassOpensNoDialogAndDoubleClickSelectsTool1) {
    addMass(100, 100, false, true);
    addMass(200, 100, true);
    useTool(kToolInputLeft);
    bool opened = false;
    answer.OnDialog([&opened](QWidget* dialog) {
        opened = true;
        Accept(dialog);
    });
    doubleClick({300, 300}); // empty canvas: no dialog, tool 1
    EXPECT_EQ(window->selectedTool(), kToolSelect);
    // The fixed mass is hit directly, yet the callback must not run and the document must stay
    // unmodified.
    doubleClick({100, 100});
    settle();
    EXPECT_FALSE(opened);
    EXPECT_FALSE(window->isModified());
}

TEST_F(DoubleClickTest, LinkDialogCopiesTheChangedTypeToTheSelectedLinks) {
    addMass(100, 100);
    addMass(200, 100);
    addMass(200, 200);
    addLink(0, 1, true);
    addLink(1, 2, true);
    addLink(0, 2);
    // Differs from link 0, so copying the whole link instead of the changed type would be noticed.
    model().links[1].stiffness = 9.0;
    answer.OnDialog([](QWidget* dialog) {
        // The radio buttons are numbered from 1100 by link type.
        FindControl<QRadioButton>(dialog, 1100 + kLinkBow)->click();
        Accept(dialog);
    });
    doubleClick({150, 100}); // link 0
    EXPECT_EQ(model().links[0].linkType, kLinkBow);
    EXPECT_EQ(model().links[1].linkType, kLinkBow);
    EXPECT_EQ(model().links[2].linkType, kLinkNorm) << "not selected";
    EXPECT_EQ(model().links[1].stiffness, 9.0) << "only the type was changed";
    EXPECT_EQ(model().links[0].stiffness, kLinkTemplate.stiffness);
}

TEST_F(DoubleClickTest, TextDialogCopiesTheTextToTheSelectedTexts) {
    addText(40, 40, "one", true);
    addText(40, 140, "two", true);
    addText(40, 240, "three");
    window->document().setNeedsRender(false);
    answer.OnDialog([](QWidget* dialog) {
        dialog->findChild<QPlainTextEdit*>()->setPlainText(QStringLiteral("hello"));
        Accept(dialog);
    });
    doubleClick({42, 42});
    EXPECT_EQ(model().texts[0].textString(), "hello");
    EXPECT_EQ(model().texts[1].textString(), "hello");
    EXPECT_EQ(model().texts[2].textString(), "three");
    EXPECT_TRUE(window->isModified());
    // A text has no part in the sound, so changing it modifies the document without asking for a
    // new render.
    EXPECT_FALSE(window->needsRender());
}

} // namespace
} // namespace kymata
