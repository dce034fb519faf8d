// SPDX-License-Identifier: GPL-3.0-or-later
// The plugin in a host built on lilv: found through LV2_PATH, played from a
// MIDI song in blocks of changing sizes, and held to the command line's
// render of the same model and song sample for sample.
#include "core/instrument/instrument_model.h"
#include "tests/plugin/hosted_plugin.h"
#include "tests/plugin/lilv_host.h"
#include "tests/plugin/plugin_fixture.h"
#include "tests/plugin/test_song.h"

#include <gtest/gtest.h>
#include <lv2/atom/atom.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace kymata {
namespace {

using namespace testing;

namespace fs = std::filesystem;

TEST_F(PluginFixture, HostFindsTheBundleThroughLv2Path) {
    const LilvPlugin* plugin = Plugin();
    ASSERT_NE(plugin, nullptr);
    LilvNode* name = lilv_plugin_get_name(plugin);
    EXPECT_STREQ(lilv_node_as_string(name), "Kymata");
    lilv_node_free(name);
    const LilvNode* cls = lilv_plugin_class_get_uri(lilv_plugin_get_class(plugin));
    EXPECT_STREQ(lilv_node_as_uri(cls), LV2_CORE__InstrumentPlugin);
    char* bundle =
        lilv_file_uri_parse(lilv_node_as_uri(lilv_plugin_get_bundle_uri(plugin)), nullptr);
    EXPECT_EQ(fs::canonical(bundle), fs::canonical(KYMATA_LV2_BUNDLE));
    lilv_free(bundle);
    EXPECT_EQ(lilv_plugin_get_num_ports(plugin), 10u);
}

// The same notes through the plugin and through kymata-cli render --midi,
// with the plugin's options matching the command line's.
struct CliCase {
    const char* name;
    std::optional<int> voices;   // the plugin's voices option
    std::optional<float> tuning; // its tuning control
    std::vector<std::string> cliArgs;
    friend void PrintTo(const CliCase& c, std::ostream* os) { *os << c.name; }
};

class PluginMatchesCli : public PluginFixture, public ::testing::WithParamInterface<CliCase> {
protected:
    // Plays the song through the plugin with this case's options, in blocks of
    // the given sizes in turn, and holds it to expected sample for sample.
    void ExpectPluginPlays(const std::vector<TimedMidi>& song, const Stereo& expected,
                           const std::vector<std::uint32_t>& blocks) {
        const CliCase& c = GetParam();
        ASSERT_FALSE(song.empty());
        ASSERT_GT(expected.left.size(), song.back().frame);
        HostedPlugin plugin(*host_, Plugin(), kSongRate, HostedPlugin::Worker::kThread, c.voices);
        ASSERT_TRUE(plugin.ok());
        if (c.tuning) plugin.SetControl("tuning", *c.tuning);
        ASSERT_TRUE(LoadModel(plugin, model_));
        ExpectSameSamples(Play(plugin, song, expected.left.size(), blocks), expected);
    }
};

TEST_P(PluginMatchesCli, SampleForSampleInBlocksOfChangingSize) {
    const CliCase& c = GetParam();
    const std::string songFile = WriteSong(TestSong());
    const Stereo expected = RenderWithCli(model_, songFile, c.cliArgs);
    ExpectPluginPlays(ReadSong(songFile), expected, {1, 64, 1000});
}

// The same against the core's own render of the file: a difference here and
// not there lies in the plugin, not in the command line.
TEST_P(PluginMatchesCli, SampleForSampleWithTheCoresRender) {
    const CliCase& c = GetParam();
    const std::string songFile = WriteSong(TestSong());
    InstrumentOptions options;
    if (c.voices) options.voices = *c.voices;
    if (c.tuning) options.tuningA4 = *c.tuning;
    const Stereo expected = RenderWithInstrument(model_, songFile, options);
    ExpectPluginPlays(ReadSong(songFile), expected, {1000, 1, 64});
}

INSTANTIATE_TEST_SUITE_P(Cases, PluginMatchesCli,
                         ::testing::Values(CliCase{"defaults", {}, {}, {}},
                                           CliCase{"one_voice", 1, {}, {"--voices", "1"}},
                                           CliCase{"tuning_442", {}, 442.0f, {"--tuning", "442"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PluginFixture, TheSongsEventsFallOnTheFramesItWasWrittenFor) {
    const auto written = TestSong();
    const auto read = ReadSong(WriteSong(written));
    ASSERT_EQ(read.size(), written.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].frame, written[i].frame) << i;
        EXPECT_EQ(read[i].bytes, written[i].bytes) << i;
    }
}

TEST_F(PluginFixture, StateMovesWithTheProjectAndRestoresTheSameSound) {
    const fs::path project = dir_ / "project";
    fs::create_directories(project);
    fs::copy_file(model_, project / "model.kym");
    const auto song = TestSong();
    const std::size_t frames = song.back().frame + 48000;

    Stereo first;
    {
        HostedPlugin plugin(*host_, Plugin(), kSongRate, HostedPlugin::Worker::kThread);
        ASSERT_TRUE(plugin.ok());
        plugin.SetControl("gain", -3.0f);
        ASSERT_TRUE(LoadModel(plugin, (project / "model.kym").string()));
        first = Play(plugin, song, frames, {64});
        LilvState* state = plugin.SaveState(project.string());
        ASSERT_NE(state, nullptr);
        lilv_state_free(state);
    }
    // The state names the model relative to the project, not by where it was.
    std::ifstream saved(project / "state.ttl");
    const std::string text((std::istreambuf_iterator<char>(saved)), {});
    EXPECT_NE(text.find("model.kym"), std::string::npos) << text;
    EXPECT_EQ(text.find(project.string()), std::string::npos) << text;
    // The saved project goes to another folder; the old one is gone.
    const fs::path moved = dir_ / "moved elsewhere";
    fs::rename(project, moved);

    LilvState* state = lilv_state_new_from_file(host_->world(), host_->map(), nullptr,
                                                (moved / "state.ttl").c_str());
    ASSERT_NE(state, nullptr);
    HostedPlugin second(*host_, Plugin(), kSongRate, HostedPlugin::Worker::kThread);
    ASSERT_TRUE(second.ok());
    second.RestoreState(state);
    lilv_state_free(state);
    EXPECT_EQ(second.Control("gain"), -3.0f);
    second.QueueGetModel(0);
    std::vector<float> l, r;
    second.Run(0, l, r);
    ASSERT_FALSE(second.reportedPaths().empty());
    EXPECT_EQ(fs::path(second.reportedPaths().back()), moved / "model.kym");
    const Stereo again = Play(second, song, frames, {1000});
    ExpectSameSamples(again, first);
    EXPECT_TRUE(host_->LogLines().empty());
}

TEST_F(PluginFixture, AStateWhoseModelIsGoneSaysSoAndKeepsThePath) {
    const fs::path project = dir_ / "project";
    fs::create_directories(project);
    const fs::path model = project / "model.kym";
    fs::copy_file(model_, model);
    {
        HostedPlugin plugin(*host_, Plugin(), kSongRate, HostedPlugin::Worker::kThread);
        ASSERT_TRUE(LoadModel(plugin, model.string()));
        lilv_state_free(plugin.SaveState(project.string()));
    }
    fs::remove(model);

    LilvState* state = lilv_state_new_from_file(host_->world(), host_->map(), nullptr,
                                                (project / "state.ttl").c_str());
    ASSERT_NE(state, nullptr);
    HostedPlugin plugin(*host_, Plugin(), kSongRate, HostedPlugin::Worker::kThread);
    ASSERT_TRUE(plugin.ok());
    host_->ClearLog();
    plugin.RestoreState(state);
    lilv_state_free(state);
    const auto lines = host_->LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(model.string()), std::string::npos) << lines[0];
    const Stereo out = Play(plugin, TestSong(), 30000, {1000});
    EXPECT_TRUE(std::all_of(out.left.begin(), out.left.end(), [](float s) { return s == 0; }));

    // Saved again, the project still names it.
    const fs::path again = dir_ / "again";
    fs::create_directories(again);
    LilvState* resaved = plugin.SaveState(again.string());
    ASSERT_NE(resaved, nullptr);
    lilv_state_free(resaved);
    std::ifstream saved(again / "state.ttl");
    const std::string text((std::istreambuf_iterator<char>(saved)), {});
    EXPECT_NE(text.find("model.kym"), std::string::npos) << text;
}

TEST_F(PluginFixture, SilentUntilAModelIsLoaded) {
    HostedPlugin plugin(*host_, Plugin(), kSongRate, HostedPlugin::Worker::kThread);
    ASSERT_TRUE(plugin.ok());
    const Stereo out = Play(plugin, TestSong(), 60000, {512});
    EXPECT_TRUE(std::all_of(out.left.begin(), out.left.end(), [](float s) { return s == 0.0f; }));
    EXPECT_TRUE(std::all_of(out.right.begin(), out.right.end(), [](float s) { return s == 0.0f; }));
    plugin.QueueGetModel(0);
    std::vector<float> l, r;
    plugin.Run(16, l, r);
    ASSERT_FALSE(plugin.reportedPaths().empty());
    EXPECT_EQ(plugin.reportedPaths().back(), "");
}

TEST_F(PluginFixture, AFileThatCannotBePlayedLeavesTheModelAndLogsTheLoadersText) {
    const fs::path damaged = dir_ / "damaged.kym";
    std::ofstream(damaged, std::ios::binary) << "this is no model";
    const fs::path missing = dir_ / "missing.kym";
    const auto song = TestSong();
    const std::size_t frames = song.back().frame + 24000;

    HostedPlugin reference(*host_, Plugin(), kSongRate, HostedPlugin::Worker::kThread);
    ASSERT_TRUE(LoadModel(reference, model_));
    const Stereo expected = Play(reference, song, frames, {256});

    HostedPlugin plugin(*host_, Plugin(), kSongRate, HostedPlugin::Worker::kThread);
    ASSERT_TRUE(LoadModel(plugin, model_));
    for (const fs::path& bad : {damaged, missing}) {
        host_->ClearLog();
        std::string reason;
        ASSERT_EQ(LoadInstrumentModel(bad.string(), kSongRate, InstrumentOptions{}, reason),
                  nullptr);
        ASSERT_FALSE(reason.empty());
        plugin.QueueSetModel(0, bad.string());
        std::vector<float> l, r;
        plugin.Run(0, l, r);
        ASSERT_TRUE(plugin.Settle());
        const auto lines = host_->LogLines();
        ASSERT_EQ(lines.size(), 1u) << bad;
        EXPECT_NE(lines[0].find(LV2_LOG__Error), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(bad.string()), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(reason), std::string::npos) << lines[0];
        // The host is told the model that still plays.
        ASSERT_FALSE(plugin.reportedPaths().empty());
        EXPECT_EQ(plugin.reportedPaths().back(), model_);
    }
    ExpectSameSamples(Play(plugin, song, frames, {256}), expected);
}

TEST_F(PluginFixture, AWorkerRunAtOnceSwapsTheModelAtTheEventsFrame) {
    // A free-wheeling host runs the worker inside run(): the model then plays
    // from the very frame its patch:Set came at.
    const std::vector<TimedMidi> note = {{300, {0x90, 62, 120}}, {20000, {0x80, 62, 0}}};
    HostedPlugin preloaded(*host_, Plugin(), kSongRate, HostedPlugin::Worker::kThread);
    ASSERT_TRUE(LoadModel(preloaded, model_));
    const Stereo expected = Play(preloaded, note, 30000, {1000});

    HostedPlugin atOnce(*host_, Plugin(), kSongRate, HostedPlugin::Worker::kImmediate);
    ASSERT_TRUE(atOnce.ok());
    atOnce.QueueSetModel(300, model_);
    const Stereo got = Play(atOnce, note, 30000, {1000});
    ExpectSameSamples(got, expected);
    EXPECT_TRUE(
        std::any_of(got.left.begin() + 300, got.left.end(), [](float s) { return s != 0.0f; }));
}

// Rates the engine cannot play the model at: the plugin says why and is silent.
TEST_F(PluginFixture, AnUnusableSampleRateIsReportedAndSilent) {
    for (double rate : {0.0, 20.0}) {
        host_->ClearLog();
        HostedPlugin plugin(*host_, Plugin(), rate, HostedPlugin::Worker::kThread);
        ASSERT_TRUE(plugin.ok()) << rate;
        plugin.QueueSetModel(0, model_);
        std::vector<float> l, r;
        plugin.Run(0, l, r);
        ASSERT_TRUE(plugin.Settle());
        const Stereo out = Play(plugin, {{0, {0x90, 60, 127}}}, 4000, {100});
        EXPECT_TRUE(std::all_of(out.left.begin(), out.left.end(), [](float s) { return s == 0; }))
            << rate;
        const auto lines = host_->LogLines();
        ASSERT_FALSE(lines.empty()) << rate;
        EXPECT_NE(lines.back().find(LV2_LOG__Error), std::string::npos) << lines.back();
        EXPECT_NE(lines.back().find(model_), std::string::npos) << lines.back();
    }
}

TEST_F(PluginFixture, AVoicesOptionOutsideOneToSixtyFourIsClampedAndSaid) {
    const struct {
        int asked;
        const char* said; // nullptr: nothing to say
    } cases[] = {{0, "playing with 1."}, {65, "playing with 64."}, {4, nullptr}};
    for (const auto& c : cases) {
        host_->ClearLog();
        HostedPlugin plugin(*host_, Plugin(), kSongRate, HostedPlugin::Worker::kThread, c.asked);
        ASSERT_TRUE(plugin.ok()) << c.asked;
        const auto lines = host_->LogLines();
        if (c.said == nullptr) {
            EXPECT_TRUE(lines.empty()) << c.asked;
            continue;
        }
        ASSERT_EQ(lines.size(), 1u) << c.asked;
        EXPECT_NE(lines[0].find(LV2_LOG__Warning), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.said), std::string::npos) << lines[0];
    }
}

TEST_F(PluginFixture, PatchSetOfAnythingButAPathIsRefused) {
    HostedPlugin plugin(*host_, Plugin(), kSongRate, HostedPlugin::Worker::kThread);
    ASSERT_TRUE(LoadModel(plugin, model_));
    host_->ClearLog();
    plugin.QueueSetModelAs(0, host_->Map(LV2_ATOM__String), "/some/where.kym");
    std::vector<float> l, r;
    plugin.Run(16, l, r);
    plugin.Run(16, l, r); // the refusal is logged through the worker
    ASSERT_TRUE(plugin.Settle());
    const auto lines = host_->LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("file path"), std::string::npos) << lines[0];
    plugin.QueueGetModel(0);
    plugin.Run(16, l, r);
    EXPECT_EQ(plugin.reportedPaths().back(), model_);
}

} // namespace
} // namespace kymata
