// SPDX-License-Identifier: GPL-3.0-or-later
// The gallery models as presets: listed by name in a lilv host, each playing
// its model exactly as kymata-cli render --midi does; MIDI Program Change
// chooses them by number, and a new track plays the first.
#include "plugin/presets.h"
#include "tests/plugin/plugin_fixture.h"

#include <gtest/gtest.h>
#include <lv2/log/log.h>
#include <lv2/presets/presets.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>
#include <thread>

namespace kymata {
namespace {

using namespace testing;

namespace fs = std::filesystem;

std::set<std::string> PresetLabels(LilvHost& host, const LilvPlugin* plugin) {
    std::set<std::string> labels;
    LilvNode* presetClass = lilv_new_uri(host.world(), LV2_PRESETS__Preset);
    LilvNode* label = lilv_new_uri(host.world(), LILV_NS_RDFS "label");
    LilvNodes* presets = lilv_plugin_get_related(plugin, presetClass);
    LILV_FOREACH(nodes, i, presets) {
        const LilvNode* preset = lilv_nodes_get(presets, i);
        lilv_world_load_resource(host.world(), preset);
        LilvNodes* found = lilv_world_find_nodes(host.world(), preset, label, nullptr);
        if (found != nullptr && lilv_nodes_size(found) > 0)
            labels.insert(lilv_node_as_string(lilv_nodes_get_first(found)));
        lilv_nodes_free(found);
    }
    lilv_nodes_free(presets);
    lilv_node_free(label);
    lilv_node_free(presetClass);
    return labels;
}

TEST_F(PluginFixture, TheHostListsEveryGalleryModelAsAPresetByName) {
    const auto labels = PresetLabels(*host_, Plugin());
    EXPECT_GE(labels.size(), 10u);
    for (const char* name :
         {"Plucked string", "Struck bar", "Bowed string", "Rubber band", "Energy oscillator",
          "Plate", "Cube", "Input driven", "Stereo", "Faders"})
        EXPECT_EQ(labels.count(name), 1u) << name;
    // Every model of the gallery is a preset, and each preset's file is in the
    // bundle.
    std::set<std::string> files;
    for (const plugin::Preset& p : plugin::Presets()) {
        files.insert(std::string(p.file));
        EXPECT_TRUE(fs::is_regular_file(plugin::PresetPath(KYMATA_LV2_BUNDLE, p))) << p.file;
    }
    for (const auto& entry : fs::directory_iterator(fs::path(KYMATA_SOURCE_DIR) / "examples")) {
        if (entry.path().extension() == ".kym")
            EXPECT_EQ(files.count(entry.path().filename().string()), 1u) << entry.path();
    }
}

// Each preset chosen from the host's menu, and by Program Change, plays its
// model as the command line renders the gallery's file.
TEST_F(PluginFixture, EveryPresetPlaysItsModelAsTheCommandLineDoes) {
    const std::string songFile = WriteSong(TestSong());
    const auto song = ReadSong(songFile);
    const auto presets = plugin::Presets();
    for (std::size_t n = 0; n < presets.size(); ++n) {
        const plugin::Preset& preset = presets[n];
        SCOPED_TRACE(std::string(preset.name));
        const std::string model =
            (fs::path(KYMATA_SOURCE_DIR) / "examples" / std::string(preset.file)).string();
        const Stereo expected = RenderWithCli(model, songFile, {});

        HostedPlugin chosen(*host_, Plugin(), kSongRate, HostedPlugin::Worker::kThread);
        ASSERT_TRUE(chosen.ok());
        chosen.SetControl("gain", -10.0f); // the preset sets every control
        host_->ClearLog();
        ASSERT_TRUE(chosen.ApplyPreset(std::string(preset.name)));
        EXPECT_TRUE(host_->LogLines().empty());
        EXPECT_EQ(chosen.Control("gain"), 0.0f);
        ExpectSameSamples(Play(chosen, song, expected.left.size(), {1000, 64}), expected);

        // Program Change n, in the same block as the song's first note.
        HostedPlugin changed(*host_, Plugin(), kSongRate, HostedPlugin::Worker::kImmediate);
        ASSERT_TRUE(changed.ok());
        std::vector<TimedMidi> withProgram = song;
        withProgram.insert(withProgram.begin(), {0, {0xC0, static_cast<std::uint8_t>(n)}});
        ExpectSameSamples(Play(changed, withProgram, expected.left.size(), {1000}), expected);
        ASSERT_FALSE(changed.reportedPaths().empty());
        EXPECT_EQ(changed.reportedPaths().back(), plugin::PresetPath(KYMATA_LV2_BUNDLE, preset));
    }
}

// Hosts restore a preset from their own thread while run() goes on (Ardour
// does): the preset reaches the next run(), nothing is freed under it.
TEST_F(PluginFixture, PresetsChosenWhileItPlaysReachTheNextRun) {
    HostedPlugin plugin(*host_, Plugin(), kSongRate, HostedPlugin::Worker::kThread);
    ASSERT_TRUE(plugin.ok());
    const auto presets = plugin::Presets();
    std::atomic<bool> done{false};
    std::thread chooser([&] {
        for (int round = 0; round < 3; ++round)
            for (const plugin::Preset& p : presets)
                EXPECT_TRUE(plugin.ApplyPreset(std::string(p.name)));
        done = true;
    });
    std::vector<float> l, r;
    for (int block = 0; !done || block < 10; ++block) {
        if (block % 20 == 0) plugin.QueueMidi(0, {0x90, 60, 100});
        plugin.Run(256, l, r);
    }
    chooser.join();
    ASSERT_TRUE(plugin.Settle());
    plugin.QueueGetModel(0);
    plugin.Run(16, l, r);
    ASSERT_FALSE(plugin.reportedPaths().empty());
    EXPECT_EQ(plugin.reportedPaths().back(), plugin::PresetPath(KYMATA_LV2_BUNDLE, presets.back()));
}

TEST_F(PluginFixture, AProgramChangePastThePresetsSaysSoAndKeepsTheModel) {
    HostedPlugin plugin(*host_, Plugin(), kSongRate, HostedPlugin::Worker::kThread);
    ASSERT_TRUE(LoadModel(plugin, model_));
    host_->ClearLog();
    plugin.QueueMidi(0, {0xC0, 100});
    std::vector<float> l, r;
    plugin.Run(16, l, r);
    plugin.Run(16, l, r);
    ASSERT_TRUE(plugin.Settle());
    const auto lines = host_->LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("program change to 100, but the presets are 0 to 9"), std::string::npos)
        << lines[0];
    plugin.QueueGetModel(0);
    plugin.Run(16, l, r);
    EXPECT_EQ(plugin.reportedPaths().back(), model_);
}

TEST_F(PluginFixture, ANewTrackPlaysThePluckedStringAndSaysSo) {
    const std::string songFile = WriteSong(TestSong());
    const Stereo expected = RenderWithCli(
        (fs::path(KYMATA_SOURCE_DIR) / "examples" / "plucked-string.kym").string(), songFile, {});
    host_->ClearLog();
    HostedPlugin plugin(*host_, Plugin(), kSongRate, HostedPlugin::Worker::kThread);
    ASSERT_TRUE(plugin.ok());
    ExpectSameSamples(Play(plugin, ReadSong(songFile), expected.left.size(), {512}), expected);
    ASSERT_TRUE(plugin.Settle());
    const auto lines = host_->LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(LV2_LOG__Note), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("no model chosen; playing the plucked string"), std::string::npos)
        << lines[0];
    // No model was chosen: the host shows none, and a project saves none.
    plugin.QueueGetModel(0);
    std::vector<float> l, r;
    plugin.Run(16, l, r);
    ASSERT_FALSE(plugin.reportedPaths().empty());
    EXPECT_EQ(plugin.reportedPaths().back(), "");
}

} // namespace
} // namespace kymata
