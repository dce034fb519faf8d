// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/editor/document.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace kymata {
namespace {

// Masses at (12 + 24 i, 12) joined in a chain.
void AddChain(Document& doc, int n) {
    for (int i = 0; i < n; ++i)
        doc.model().masses.insert(NewMass(12 + 24 * i, 12, false));
    // The condition i + 1 < n gives n - 1 links, and none for a chain of 0 or 1 masses.
    for (int i = 0; i + 1 < n; ++i)
        doc.model().links.insert(NewLink(i, i + 1, DefaultCurve()));
}

TEST(Document, StartsEmptyAndInNeedOfRendering) {
    Document doc;
    EXPECT_EQ(doc.model(), Model{});
    EXPECT_EQ(doc.settings(), SettingsBlock{});
    // A fresh document needs a render although it is not modified; the two flags are independent.
    EXPECT_TRUE(doc.needsRender());
    EXPECT_FALSE(doc.modified());
    EXPECT_FALSE(doc.undoAvailable());
    EXPECT_FALSE(doc.redoAvailable());
    EXPECT_EQ(doc.pasteCount(), 1);
}

TEST(Document, UndoRedoAlternateBetweenTwoStates) {
    Document doc;
    AddChain(doc, 3);
    doc.model().masses[0].selected = 1;
    const Model before = doc.model();
    // clear() removes what is selected, here mass 0 and with it link 0-1, so two of the three
    // masses remain.
    doc.clear();
    const Model after = doc.model();
    ASSERT_EQ(after.masses.count(), 2);
    ASSERT_TRUE(doc.undoAvailable());

    // Both flags are lowered so that the checks after undo() show that undo raises them itself.
    doc.setModified(false);
    doc.setNeedsRender(false);
    ASSERT_TRUE(doc.undo());
    EXPECT_TRUE(doc.modified());
    EXPECT_TRUE(doc.needsRender());
    EXPECT_EQ(doc.model().masses.count(), before.masses.count());
    EXPECT_EQ(doc.model().links.items(), before.links.items());
    EXPECT_FALSE(doc.undoAvailable());
    EXPECT_TRUE(doc.redoAvailable());
    const Model undone = doc.model();
    // There is a single level of history: after one Undo only Redo is on offer, and a refused Undo
    // must leave the model as it was.
    EXPECT_FALSE(doc.undo()); // a second Undo changes nothing
    EXPECT_EQ(doc.model(), undone);

    // Several rounds are needed because each step exchanges the current and the stored state.
    // Anything lost in such an exchange would show up when that state comes back.
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(doc.redo());
        EXPECT_EQ(doc.model().masses.items(), after.masses.items());
        EXPECT_TRUE(doc.undoAvailable());
        EXPECT_FALSE(doc.redoAvailable());
        EXPECT_FALSE(doc.redo());
        ASSERT_TRUE(doc.undo());
        EXPECT_EQ(doc.model().masses.items(), before.masses.items());
    }
}

TEST(Document, UndoRestoresTheSettingsToo) {
    Document doc;
    // Snapping is on in a new document, so the first toggle turns it off. The toggle takes its own
    // snapshot, which is what makes the undo below possible.
    doc.toggleSnapToGrid();
    EXPECT_EQ(doc.settings().snapToGrid, 0);
    EXPECT_TRUE(doc.modified());
    EXPECT_TRUE(doc.undo());
    EXPECT_EQ(doc.settings().snapToGrid, 1);
    EXPECT_TRUE(doc.redo());
    EXPECT_EQ(doc.settings().snapToGrid, 0);
}

TEST(Document, TogglesDoNotAskForARender) {
    Document doc;
    doc.setNeedsRender(false);
    doc.toggleShowF0();
    EXPECT_EQ(doc.settings().showF0, 1);
    EXPECT_TRUE(doc.modified());
    EXPECT_FALSE(doc.needsRender());
}

TEST(Document, ASnapshotClearsRedo) {
    Document doc;
    AddChain(doc, 2);
    // The toggle and its undo are there to make a Redo available, which the snapshot then has to
    // discard.
    doc.toggleShowF0();
    doc.undo();
    ASSERT_TRUE(doc.redoAvailable());
    // The snapshot alone drops the Redo, even if no edit follows it.
    doc.takeUndoSnapshot(); // e.g. a dialog that is then cancelled
    EXPECT_FALSE(doc.redoAvailable());
    EXPECT_TRUE(doc.undoAvailable());
}

TEST(Document, ClearRenumbersMarkers) {
    Document doc;
    AddChain(doc, 5);
    doc.settings().outputLeft = 2;
    doc.settings().outputRight = 4;
    doc.model().masses[2].selected = 1;
    // Mass 2 is deleted. The left output sat on it and falls back to mass 1; the right output was
    // on mass 4, which becomes mass 3, and follows it.
    doc.clear();
    EXPECT_EQ(doc.settings().outputLeft, 1);
    EXPECT_EQ(doc.settings().outputRight, 3);
    doc.undo();
    EXPECT_EQ(doc.settings().outputLeft, 2);
}

TEST(Document, SelectionCommandsAreNoChange) {
    Document doc;
    AddChain(doc, 2);
    doc.model().texts.insert(NewTextElement(0, 0));
    // Selecting by kind covers links alone here; the masses they join stay unselected.
    doc.selectAllLinks();
    EXPECT_EQ(doc.model().links[0].selected, 1);
    EXPECT_EQ(doc.model().masses[0].selected, 0);
    doc.selectAll();
    EXPECT_EQ(doc.model().texts[0].selected, 1);
    doc.deselectAll();
    EXPECT_EQ(doc.model().masses[1].selected, 0);
    // Selections are neither marked as a modification nor given a snapshot, so they use up no
    // Undo.
    EXPECT_FALSE(doc.modified());
    EXPECT_FALSE(doc.undoAvailable());
}

class DocumentFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps test programs running at the same time out of each
        // other's files. Within one process the tests run in turn, and each creates and removes
        // the directory anew.
        dir_ = std::filesystem::temp_directory_path() /
               ("kymata-document-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    std::filesystem::path dir_;
};

TEST_F(DocumentFiles, SaveAndLoadSetTheFlags) {
    Document doc;
    AddChain(doc, 3);
    doc.settings().faderLeft = 2;
    // The toggle makes the document modified, so that the check after save() can show the flag
    // being lowered.
    doc.toggleShowF0();
    std::string error;
    ASSERT_TRUE(doc.save(path("a.kym"), &error)) << error;
    EXPECT_FALSE(doc.modified());

    Document other;
    // The receiving document gets an Undo and the modified flag, and loses its render flag below,
    // so load() has to turn all three around.
    other.toggleShowF0();
    other.setNeedsRender(false);
    // An empty message stands for success.
    ASSERT_EQ(other.load(path("a.kym")).message, "");
    EXPECT_EQ(other.model().masses.count(), 3);
    EXPECT_EQ(other.settings().faderLeft, 2);
    EXPECT_FALSE(other.undoAvailable());
    EXPECT_FALSE(other.modified());
    EXPECT_TRUE(other.needsRender());
}

TEST_F(DocumentFiles, FailedSaveKeepsTheDocumentModified) {
    Document doc;
    doc.toggleShowF0();
    std::string error;
    // The directory "missing" is not created, so the file cannot be opened. The document must stay
    // modified, as its changes have not been saved.
    EXPECT_FALSE(doc.save(path("missing/a.kym"), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(doc.modified());
}

TEST_F(DocumentFiles, RefusedLoadKeepsTheDocument) {
    Document doc;
    AddChain(doc, 2);
    // A sample rate and a toggle set by hand give the settings something to lose if a failed load
    // were to reset them.
    doc.settings().renderOptions.sampleRate = 11025;
    doc.toggleShowF0();
    const Model model = doc.model();
    const SettingsBlock settings = doc.settings();
    const FileResult loaded = doc.load(path("missing.kym"));
    // A file that does not exist is reported with the same code and message as one of foreign
    // origin.
    EXPECT_EQ(loaded.code, FileError::kForeign);
    EXPECT_EQ(loaded.message, "File was not generated from: Kymata V2.0");
    EXPECT_EQ(doc.model(), model);
    EXPECT_EQ(doc.settings(), settings);
    // A refused load keeps the model and the settings, but the toggle's Undo and the modified flag
    // are gone afterwards.
    EXPECT_FALSE(doc.undoAvailable());
    EXPECT_FALSE(doc.modified());
}

} // namespace
} // namespace kymata
