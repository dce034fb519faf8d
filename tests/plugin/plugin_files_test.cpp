// SPDX-License-Identifier: GPL-3.0-or-later
// A model the plugin cannot read: the host's log names the user's own path and
// says what is wrong with it, and the model that played plays on; an input
// file named in Windows-1252 letters is found under their UTF-8 bytes.
#include "core/model/model_file.h"
#include "tests/plugin/plugin_fixture.h"

#include <gtest/gtest.h>
#include <lv2/log/log.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace kymata {
namespace {

using namespace testing;

namespace fs = std::filesystem;

TEST_F(PluginFixture, AModelThatCannotBeReadIsNamedWithWhatIsWrong) {
    const fs::path damaged = dir_ / "damaged.kym";
    std::ofstream(damaged, std::ios::binary) << "this is no model";
    const fs::path fifo = dir_ / "pipe.kym";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path folder = dir_ / "folder.kym";
    fs::create_directories(folder);
    const fs::path large = dir_ / "large.kym";
    std::ofstream(large, std::ios::binary).put('x');
    fs::resize_file(large, 70u * 1000u * 1000u); // sparse: nothing is written
    // A host's link in its state folder to a file that is gone: the message
    // names the file the user chose, not the link.
    const fs::path gone = dir_ / "models" / "gone.kym";
    const fs::path link = dir_ / "state" / "gone.kym";
    fs::create_directories(link.parent_path());
    fs::create_symlink(gone, link);
    const fs::path device = dir_ / "zero.kym";
    fs::create_symlink("/dev/zero", device);

    const struct {
        fs::path given;
        std::string named; // the path the log line names
        const char* says;
    } cases[] = {
        {dir_ / "missing.kym", (dir_ / "missing.kym").string(), "there is no file there"},
        {damaged, damaged.string(), "it is not a Kymata model (File was not generated from"},
        {fifo, fifo.string(), "it is a FIFO"},
        {folder, folder.string(), "it is a folder, not a file"},
        {large, large.string(), "it is too large (70 MB"},
        {link, gone.string(), "there is no file there"},
        {device, "/dev/zero", "it is a device, not a file"},
    };

    const auto song = TestSong();
    const std::size_t frames = song.back().frame + 24000;
    HostedPlugin reference(*host_, Plugin(), kSongRate, HostedPlugin::Worker::kThread);
    ASSERT_TRUE(LoadModel(reference, model_));
    const Stereo expected = Play(reference, song, frames, {256});

    HostedPlugin plugin(*host_, Plugin(), kSongRate, HostedPlugin::Worker::kThread);
    ASSERT_TRUE(LoadModel(plugin, model_));
    for (const auto& c : cases) {
        host_->ClearLog();
        plugin.QueueSetModel(0, c.given.string());
        std::vector<float> l, r;
        plugin.Run(0, l, r);
        ASSERT_TRUE(plugin.Settle());
        const auto lines = host_->LogLines();
        ASSERT_EQ(lines.size(), 1u) << c.given;
        EXPECT_NE(lines[0].find(LV2_LOG__Error), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("cannot play the model " + c.named + ": " + c.says),
                  std::string::npos)
            << lines[0];
        // The host is told the model that still plays.
        ASSERT_FALSE(plugin.reportedPaths().empty());
        EXPECT_EQ(plugin.reportedPaths().back(), model_);
    }
    ExpectSameSamples(Play(plugin, song, frames, {256}), expected);
}

// A model file keeps its input file's name as Windows-1252 (the JSON form
// writes it so); the file on this system has the letters' UTF-8 bytes.
TEST_F(PluginFixture, AnInputFileNamedInWindows1252IsFoundInUtf8) {
    const fs::path models = dir_ / "models";
    const std::string model = CopyExample("input-driven.kym", models);
    CopyExample("excitation.wav", models);
    const auto song = TestSong();
    const std::size_t frames = song.back().frame + 24000;
    HostedPlugin reference(*host_, Plugin(), kSongRate, HostedPlugin::Worker::kThread);
    ASSERT_TRUE(LoadModel(reference, model));
    const Stereo expected = Play(reference, song, frames, {256});

    fs::rename(models / "excitation.wav", models / "Gl\xC3\xB6"
                                                   "ckchen.wav");
    Model contents;
    SettingsBlock settings;
    std::string error;
    ASSERT_EQ(LoadModelFile(model, contents, settings).message, "");
    ASSERT_TRUE(settings.renderOptions.setInputFile("Gl\xF6"
                                                    "ckchen.wav"));
    const std::string renamed = (models / "bell.kym").string();
    ASSERT_TRUE(SaveModelFile(renamed, contents, settings, &error)) << error;

    host_->ClearLog();
    HostedPlugin plugin(*host_, Plugin(), kSongRate, HostedPlugin::Worker::kThread);
    ASSERT_TRUE(LoadModel(plugin, renamed));
    for (const std::string& line : host_->LogLines())
        EXPECT_EQ(line.find(LV2_LOG__Error), std::string::npos) << line;
    ExpectSameSamples(Play(plugin, song, frames, {256}), expected);
}

} // namespace
} // namespace kymata
