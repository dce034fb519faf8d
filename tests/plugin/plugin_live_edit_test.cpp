// SPDX-License-Identifier: GPL-3.0-or-later
// Edits reach the song: a model file replaced on disk while the plugin runs
// (as the desktop program's Save does) is what the next notes play, within a
// second of the host's audio; a note that sounds through the change rings on
// with the model it started with.
#include "core/model/file_io.h"
#include "tests/plugin/plugin_fixture.h"

#include <gtest/gtest.h>
#include <lv2/log/log.h>

#include <algorithm>
#include <filesystem>

namespace kymata {
namespace {

using namespace testing;

namespace fs = std::filesystem;

class PluginLiveEditTest : public PluginFixture {
protected:
    // Replaces the file at path with the gallery model name, as a save does.
    void Replace(const std::string& path, const std::string& name) {
        std::vector<std::uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(ReadWholeFile(CopyExample(name, dir_ / "originals"), &bytes, &error)) << error;
        ASSERT_TRUE(ReplaceFile(path, bytes, &error)) << error;
    }
    // Runs blocks of 480 frames until the plugin reports its model once more
    // than before; the samples it took, or 0 after two seconds.
    std::size_t RunUntilReloaded(HostedPlugin& plugin) {
        const std::size_t before = plugin.reportedPaths().size();
        std::size_t frames = 0;
        const bool reloaded = RunUntil(plugin, 96000, 480, [&] {
            if (plugin.reportedPaths().size() > before) return true;
            frames += 480;
            return false;
        });
        return reloaded ? frames : 0;
    }
};

TEST_F(PluginLiveEditTest, AModelSavedOverIsWhatTheNextNotePlays) {
    const std::string songFile = WriteSong(TestSong());
    const std::string bar = CopyExample("struck-bar.kym");
    const Stereo expected = RenderWithCli(bar, songFile, {});

    HostedPlugin plugin(*host_, Plugin(), kSongRate, HostedPlugin::Worker::kThread);
    ASSERT_TRUE(LoadModel(plugin, model_));
    // A note, long gone before the edit.
    Play(plugin, {{0, {0x90, 60, 100}}, {4800, {0x80, 60, 0}}}, 96000, {256});
    host_->ClearLog();
    Replace(model_, "struck-bar.kym");
    const std::size_t took = RunUntilReloaded(plugin);
    EXPECT_GT(took, 0u) << "the edit never reached the plugin";
    EXPECT_LE(took, 48000u);
    EXPECT_EQ(plugin.reportedPaths().back(), model_);
    EXPECT_TRUE(host_->LogLines().empty());
    ExpectSameSamples(Play(plugin, ReadSong(songFile), expected.left.size(), {1000, 64}), expected);
}

TEST_F(PluginLiveEditTest, ANoteSoundingThroughTheEditRingsOnWithItsModel) {
    const fs::path edited = dir_ / "edited.kym";
    fs::copy_file(model_, edited);
    // A note held for two seconds, the file saved over after a tenth; the
    // worker answers after every block, as a host's does within a period.
    auto play = [&](bool edit) {
        HostedPlugin plugin(*host_, Plugin(), kSongRate, HostedPlugin::Worker::kThread);
        EXPECT_TRUE(LoadModel(plugin, edited.string()));
        const std::size_t before = plugin.reportedPaths().size();
        Stereo out;
        plugin.QueueMidi(0, {0x90, 60, 100});
        for (std::size_t frame = 0; frame < 96000; frame += 480) {
            if (edit && frame == 4800) Replace(edited.string(), "struck-bar.kym");
            plugin.Run(480, out.left, out.right);
            EXPECT_TRUE(plugin.Settle());
        }
        EXPECT_EQ(plugin.reportedPaths().size() > before, edit);
        return out;
    };
    const Stereo expected = play(false);
    ExpectSameSamples(play(true), expected);
}

TEST_F(PluginLiveEditTest, AnEditThatCannotBePlayedIsSaidOnceAndTheModelPlaysOn) {
    const fs::path edited = dir_ / "edited.kym";
    fs::copy_file(model_, edited);
    HostedPlugin plugin(*host_, Plugin(), kSongRate, HostedPlugin::Worker::kThread);
    ASSERT_TRUE(LoadModel(plugin, edited.string()));
    host_->ClearLog();
    std::string error;
    const std::string junk = "half a model";
    ASSERT_TRUE(ReplaceFile(
        edited.string(), std::span(reinterpret_cast<const std::uint8_t*>(junk.data()), junk.size()),
        &error));
    const std::size_t before = plugin.reportedPaths().size();
    RunUntil(plugin, 96000, 480, [] { return false; });
    EXPECT_EQ(plugin.reportedPaths().size(), before);
    const auto lines = host_->LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(edited.string() + ": it is not a Kymata model"), std::string::npos)
        << lines[0];
    EXPECT_NE(lines[0].find("the notes play it as it was"), std::string::npos) << lines[0];
}

} // namespace
} // namespace kymata
