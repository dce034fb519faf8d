// SPDX-License-Identifier: GPL-3.0-or-later
// The model travels with the project: a saved state keeps the model's path and
// its contents (and its input file's), so that a project opened where the
// files are gone plays the same samples, and says so in the host's log.
#include "core/model/file_io.h"
#include "tests/plugin/plugin_fixture.h"

#include <gtest/gtest.h>
#include <lv2/log/log.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

namespace kymata {
namespace {

using namespace testing;

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

class PluginStateTest : public PluginFixture {
protected:
    // Plays the song through a plugin with model, saves its state into
    // project and returns what it played.
    Stereo PlayAndSave(const std::string& model, const fs::path& project) {
        HostedPlugin plugin(*host_, Plugin(), kSongRate, HostedPlugin::Worker::kThread);
        EXPECT_TRUE(plugin.ok());
        plugin.SetControl("gain", -3.0f);
        EXPECT_TRUE(LoadModel(plugin, model));
        Stereo played = Play(plugin, song_, frames_, {64});
        fs::create_directories(project);
        LilvState* state = plugin.SaveState(project.string());
        EXPECT_NE(state, nullptr);
        lilv_state_free(state);
        return played;
    }
    // A new plugin with the state saved in project.
    std::unique_ptr<HostedPlugin> Restore(const fs::path& project) {
        LilvState* state = lilv_state_new_from_file(host_->world(), host_->map(), nullptr,
                                                    (project / "state.ttl").c_str());
        EXPECT_NE(state, nullptr);
        auto plugin = std::make_unique<HostedPlugin>(*host_, Plugin(), kSongRate,
                                                     HostedPlugin::Worker::kThread);
        EXPECT_TRUE(plugin->ok());
        host_->ClearLog();
        if (state != nullptr) plugin->RestoreState(state);
        lilv_state_free(state);
        return plugin;
    }
    std::string ReportedPath(HostedPlugin& plugin) {
        plugin.QueueGetModel(0);
        std::vector<float> l, r;
        plugin.Run(0, l, r);
        return plugin.reportedPaths().empty() ? "" : plugin.reportedPaths().back();
    }

    const std::vector<TimedMidi> song_ = TestSong();
    const std::size_t frames_ = song_.back().frame + 48000;
};

TEST_F(PluginStateTest, AProjectMovedElsewherePlaysTheModelBesideIt) {
    const fs::path project = dir_ / "project";
    const std::string model = CopyExample("plucked-string.kym", project);
    const Stereo first = PlayAndSave(model, project);
    // The state names the model relative to the project, not by where it was.
    const std::string text = ReadText(project / "state.ttl");
    EXPECT_NE(text.find("plucked-string.kym"), std::string::npos) << text;
    EXPECT_EQ(text.find(project.string()), std::string::npos) << text;
    const fs::path moved = dir_ / "moved elsewhere";
    fs::rename(project, moved);

    auto second = Restore(moved);
    EXPECT_EQ(second->Control("gain"), -3.0f);
    EXPECT_EQ(fs::path(ReportedPath(*second)), moved / "plucked-string.kym");
    ExpectSameSamples(Play(*second, song_, frames_, {1000}), first);
    EXPECT_TRUE(host_->LogLines().empty());
}

TEST_F(PluginStateTest, AModelDeletedSinceTheSavePlaysFromTheCopyAndSaysSo) {
    // The model lies outside the project: the host links it from its state.
    const fs::path models = dir_ / "my models";
    const std::string model = CopyExample("plucked-string.kym", models);
    const fs::path project = dir_ / "project";
    const Stereo first = PlayAndSave(model, project);
    fs::remove(model);

    auto restored = Restore(project);
    ExpectSameSamples(Play(*restored, song_, frames_, {1000}), first);
    const auto lines = host_->LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(LV2_LOG__Warning), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(model + ": there is no file there; playing the copy saved with "
                                    "the project"),
              std::string::npos)
        << lines[0];

    // Saved again, the project keeps the path and the copy: it plays again.
    const fs::path again = dir_ / "again";
    fs::create_directories(again);
    lilv_state_free(restored->SaveState(again.string()));
    const std::string text = ReadText(again / "state.ttl");
    EXPECT_NE(text.find("plucked-string.kym"), std::string::npos) << text;
    EXPECT_NE(text.find("modelContents"), std::string::npos) << text;
    auto third = Restore(again);
    ExpectSameSamples(Play(*third, song_, frames_, {1000}), first);
}

TEST_F(PluginStateTest, AModelEditedSinceTheSavePlaysAsItIsNow) {
    const fs::path models = dir_ / "models";
    const std::string model = CopyExample("plucked-string.kym", models);
    const fs::path project = dir_ / "project";
    PlayAndSave(model, project);
    // Edited: the file now holds the struck bar.
    std::vector<std::uint8_t> bar;
    std::string error;
    ASSERT_TRUE(ReadWholeFile(CopyExample("struck-bar.kym"), &bar, &error)) << error;
    ASSERT_TRUE(ReplaceFile(model, bar, &error)) << error;

    HostedPlugin expected(*host_, Plugin(), kSongRate, HostedPlugin::Worker::kThread);
    expected.SetControl("gain", -3.0f);
    ASSERT_TRUE(LoadModel(expected, model));
    auto restored = Restore(project);
    ExpectSameSamples(Play(*restored, song_, frames_, {1000}),
                      Play(expected, song_, frames_, {64}));
    EXPECT_TRUE(host_->LogLines().empty());
}

// A project saved before states kept the model's contents names only its
// path: with the file gone it says so, plays what a new track plays, and keeps
// the path for the next save.
TEST_F(PluginStateTest, AStateWithOnlyThePathOfAModelGoneKeepsThePath) {
    const fs::path models = dir_ / "models";
    const std::string model = CopyExample("plucked-string.kym", models);
    const fs::path project = dir_ / "project";
    PlayAndSave(model, project);
    const std::string text = ReadText(project / "state.ttl");
    const std::regex contents(
        R"(<urn:kymata:instrument#modelContents>\s*"""[^"]*"""\^\^xsd:base64Binary\s*;?)");
    ASSERT_TRUE(std::regex_search(text, contents)) << text;
    std::ofstream(project / "state.ttl") << std::regex_replace(text, contents, "");
    fs::remove_all(models);

    auto restored = Restore(project);
    const auto lines = host_->LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(LV2_LOG__Error), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("cannot play the model " + model + ": there is no file there"),
              std::string::npos)
        << lines[0];
    EXPECT_EQ(ReportedPath(*restored), "");
    const fs::path again = dir_ / "again";
    fs::create_directories(again);
    lilv_state_free(restored->SaveState(again.string()));
    EXPECT_NE(ReadText(again / "state.ttl").find("plucked-string.kym"), std::string::npos);
}

// The input file is looked for beside the model's real file, not beside the
// host's link to it, and travels in the state as the model does.
TEST_F(PluginStateTest, AModelsInputFileIsFoundBesideTheModelAndTravelsToo) {
    const fs::path models = dir_ / "models";
    const std::string model = CopyExample("input-driven.kym", models);
    CopyExample("excitation.wav", models);
    const fs::path project = dir_ / "project";
    const Stereo first = PlayAndSave(model, project);
    ASSERT_TRUE(fs::is_symlink(project / "input-driven.kym"));
    EXPECT_FALSE(fs::exists(project / "excitation.wav"));

    {
        auto restored = Restore(project);
        ExpectSameSamples(Play(*restored, song_, frames_, {1000}), first);
        EXPECT_TRUE(host_->LogLines().empty());
    }
    fs::remove_all(models);
    auto restored = Restore(project);
    ExpectSameSamples(Play(*restored, song_, frames_, {1000}), first);
    const auto lines = host_->LogLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(model + ": there is no file there"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("the input file " + (models / "excitation.wav").string()),
              std::string::npos)
        << lines[1];
}

} // namespace
} // namespace kymata
