// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/model/model_file.h"
#include "tests/core/model/sample_model.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace kymata {
namespace {

using testing::ReadBytes;
using testing::ScratchDir;

// Covers saving and loading on a real file system: the choice of format from the path, the error
// codes, and what is left on disk after success or failure. The last extension decides, in any
// letter case, and whatever is not .json counts as the binary form, even a bare "json". The file
// tests work in a ScratchDir of their own and compare the bytes on disk with what WriteKym
// returns.
TEST(ModelFile, FormatFollowsTheExtensionInAnyCase) {
    EXPECT_EQ(FormatForPath("a.json"), ModelFormat::Json);
    EXPECT_EQ(FormatForPath("/x/A.JSON"), ModelFormat::Json);
    EXPECT_EQ(FormatForPath("a.Json"), ModelFormat::Json);
    EXPECT_EQ(FormatForPath("a.KYM"), ModelFormat::Kym);
    EXPECT_EQ(FormatForPath("a.kym"), ModelFormat::Kym);
    EXPECT_EQ(FormatForPath("json"), ModelFormat::Kym);
    EXPECT_EQ(FormatForPath("a.json.kym"), ModelFormat::Kym);
}

TEST(ModelFile, SavesAndLoadsBothForms) {
    ScratchDir dir;
    Model model;
    SettingsBlock settings;
    testing::MakeRichDocument(&model, &settings);
    const auto bytes = WriteKym(model, settings);
    for (const char* name : {"a.KYM", "b.Json", "no-extension"}) {
        std::string error;
        ASSERT_TRUE(SaveModelFile(dir / name, model, settings, &error)) << error;
        Model loaded;
        SettingsBlock loadedSettings;
        ASSERT_EQ(LoadModelFile(dir / name, loaded, loadedSettings).message, "");
        // Both forms are compared through WriteKym, so the file that went through JSON has to
        // yield the same binary document.
        EXPECT_EQ(WriteKym(loaded, loadedSettings), bytes) << name;
    }
    // The saved .kym file is the output of WriteKym with nothing added, while the JSON file shows
    // its format by its first character.
    EXPECT_EQ(ReadBytes(dir / "a.KYM"), bytes);
    EXPECT_EQ(ReadBytes(dir / "b.Json").at(0), '{');
    // Nothing is left beside the saved files.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              3);
}

// For a path of the binary kind, a file that cannot be read gets the same code and message as one
// with a wrong header. A .json path reports the failed opening instead, so callers must expect
// both codes.
TEST(ModelFile, UnreadableFileIsForeign) {
    ScratchDir dir;
    Model model;
    SettingsBlock settings;
    for (const std::string& path : {(dir / "missing.kym"), dir.path().string()}) {
        const FileResult loaded = LoadModelFile(path, model, settings);
        EXPECT_EQ(loaded.code, FileError::kForeign) << path;
        EXPECT_EQ(loaded.message, "File was not generated from: Kymata V2.0") << path;
    }
    const FileResult json = LoadModelFile(dir / "missing.json", model, settings);
    EXPECT_EQ(json.code, FileError::kCannotOpen);
    EXPECT_NE(json.message.find("Cannot open"), std::string::npos) << json.message;
}

TEST(ModelFile, FailedSaveIsReportedAndKeepsTheOldFile) {
    ScratchDir dir;
    Model model;
    model.masses.insert(NewMass(12, 12, false));
    SettingsBlock settings;
    const std::string old = dir / "old.kym";
    // A null error pointer is allowed when the caller does not want the message.
    ASSERT_TRUE(SaveModelFile(old, Model{}, settings, nullptr));
    const auto oldBytes = ReadBytes(old);
    testing::WriteBytes(dir / "plain-file", {1, 2, 3});

    const std::string targets[] = {
        dir / "missing-dir/a.kym", // no such directory
        dir / "plain-file/a.kym",  // a file where a directory should be
        dir.path().string(),       // the target is a directory
        dir / "missing-dir/a.json",
    };
    for (const std::string& target : targets) {
        std::string error;
        EXPECT_FALSE(SaveModelFile(target, model, settings, &error)) << target;
        EXPECT_NE(error.find("Cannot save"), std::string::npos) << error;
    }
    EXPECT_EQ(ReadBytes(old), oldBytes);
    EXPECT_EQ(ReadBytes(dir / "plain-file"), (std::vector<std::uint8_t>{1, 2, 3}));

    // A directory the user may not write to (root may write anywhere).
    if (::geteuid() != 0) {
        ::chmod(dir.path().c_str(), 0555);
        std::string error;
        // The old file itself could still be written, yet the save must fail, which shows that
        // saving needs write access to the directory. These are EXPECTs rather than ASSERTs so
        // that a failure still reaches the chmod that restores the directory; entries of a 0555
        // directory could not be removed afterwards.
        EXPECT_FALSE(SaveModelFile(old, model, settings, &error));
        EXPECT_NE(error.find("Cannot save"), std::string::npos) << error;
        ::chmod(dir.path().c_str(), 0755);
        EXPECT_EQ(ReadBytes(old), oldBytes);
    }
}

// Saving through a symbolic link must update the file it points to. Renaming a new file onto the
// link's own path would replace the link and leave doc.kym old, and a newly created file would
// lose the 0640 mode unless it is copied over.
TEST(ModelFile, SaveReplacesKeepingPermissionsAndFollowsLinks) {
    ScratchDir dir;
    const std::string path = dir / "doc.kym";
    ASSERT_TRUE(SaveModelFile(path, Model{}, SettingsBlock{}, nullptr));
    ::chmod(path.c_str(), 0640);
    // The target is relative, so it is resolved from the directory that holds the link, not from
    // the working directory.
    std::filesystem::create_symlink("doc.kym", dir.path() / "link.kym");
    Model model;
    model.masses.insert(NewMass(12, 12, false));
    std::string error;
    ASSERT_TRUE(SaveModelFile(dir / "link.kym", model, SettingsBlock{}, &error)) << error;
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "link.kym"));
    // The size of an empty document plus one 31-byte mass proves that the new model arrived in the
    // link's target.
    EXPECT_EQ(ReadBytes(path).size(), 541u + 31u);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // st_mode also holds the file type; the mask leaves the permission bits.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

} // namespace
} // namespace kymata
