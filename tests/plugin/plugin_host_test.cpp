// SPDX-License-Identifier: GPL-3.0-or-later
// The plugin in a host built on lilv: found through LV2_PATH, played from a
// MIDI song in blocks of changing sizes, and held to the command line's
// render of the same model and song sample for sample.
#include "core/instrument/instrument_model.h"
#include "core/instrument/instrument_parameters.h"
#include "plugin/ports.h"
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
    EXPECT_EQ(lilv_plugin_get_num_ports(plugin), 4u + InstrumentParameters().size());
}

// The .ttl is written from the parameter table: a host reads each control
// port with the table's symbol, name, range and default, at the port the
// plugin reads it from.
TEST_F(PluginFixture, EveryParameterIsAControlPortAsTheTableSays) {
    const LilvPlugin* plugin = Plugin();
    ASSERT_NE(plugin, nullptr);
    const auto ports = lilv_plugin_get_num_ports(plugin);
    std::vector<float> minimum(ports), maximum(ports), defaults(ports);
    lilv_plugin_get_port_ranges_float(plugin, minimum.data(), maximum.data(), defaults.data());
    LilvNode* integer = lilv_new_uri(host_->world(), LV2_CORE__integer);
    LilvNode* toggled = lilv_new_uri(host_->world(), LV2_CORE__toggled);
    for (const ParameterInfo& info : InstrumentParameters()) {
        const std::uint32_t index = plugin::PortOf(info.id);
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, index);
        ASSERT_NE(port, nullptr) << info.symbol;
        EXPECT_EQ(lilv_node_as_string(lilv_port_get_symbol(plugin, port)), info.symbol);
        LilvNode* name = lilv_port_get_name(plugin, port);
        EXPECT_EQ(lilv_node_as_string(name), info.name);
        lilv_node_free(name);
        EXPECT_EQ(minimum[index], static_cast<float>(info.minimum)) << info.symbol;
        EXPECT_EQ(maximum[index], static_cast<float>(info.maximum)) << info.symbol;
        EXPECT_EQ(defaults[index], static_cast<float>(info.defaultValue)) << info.symbol;
        const bool whole = lilv_port_has_property(plugin, port, integer) ||
                           lilv_port_has_property(plugin, port, toggled);
        EXPECT_EQ(whole, info.integer) << info.symbol;
    }
    lilv_node_free(integer);
    lilv_node_free(toggled);
}

// Sixteen notes held at once: more than the default polyphony.
std::vector<TimedMidi> SixteenNotes() {
    std::vector<TimedMidi> song;
    for (std::uint8_t n = 0; n < 16; ++n)
        song.push_back({100u * n, {0x90, static_cast<std::uint8_t>(48 + 2 * n), 90}});
    for (std::uint8_t n = 0; n < 16; ++n)
        song.push_back({48000u + 100u * n, {0x80, static_cast<std::uint8_t>(48 + 2 * n), 0}});
    return song;
}

// Two notes on MPE member channels, each bent, pressed and brightened alone,
// and soft and hard notes for the velocity curves.
std::vector<TimedMidi> MpeNotes() {
    return {
        {0, {0x91, 60, 100}},   {2400, {0x92, 64, 40}},   {9600, {0xE1, 0x00, 0x48}},
        {12000, {0xD2, 90}},    {14400, {0xB1, 74, 100}}, {24000, {0x81, 60, 0}},
        {26400, {0x82, 64, 0}}, {30000, {0x93, 67, 127}}, {40000, {0x83, 67, 0}},
    };
}

// The same notes through the plugin and through kymata-cli render --midi,
// with the plugin's controls matching the command line's options.
struct CliCase {
    const char* name;
    std::vector<TimedMidi> (*song)();
    std::vector<std::pair<const char*, float>> controls;
    InstrumentOptions options; // what the core's own render is given
    std::vector<std::string> cliArgs;
    friend void PrintTo(const CliCase& c, std::ostream* os) { *os << c.name; }
};

class PluginMatchesCli : public PluginFixture, public ::testing::WithParamInterface<CliCase> {
protected:
    // Plays the song through the plugin with this case's controls, in blocks
    // of the given sizes in turn, and holds it to expected sample for sample.
    void ExpectPluginPlays(const std::vector<TimedMidi>& song, const Stereo& expected,
                           const std::vector<std::uint32_t>& blocks) {
        ASSERT_FALSE(song.empty());
        ASSERT_GT(expected.left.size(), song.back().frame);
        HostedPlugin plugin(*host_, Plugin(), kSongRate, HostedPlugin::Worker::kThread);
        ASSERT_TRUE(plugin.ok());
        for (const auto& [symbol, value] : GetParam().controls)
            plugin.SetControl(symbol, value);
        ASSERT_TRUE(LoadModel(plugin, model_));
        ExpectSameSamples(Play(plugin, song, expected.left.size(), blocks), expected);
    }
};

TEST_P(PluginMatchesCli, SampleForSampleInBlocksOfChangingSize) {
    const std::string songFile = WriteSong(GetParam().song());
    const Stereo expected = RenderWithCli(model_, songFile, GetParam().cliArgs);
    ExpectPluginPlays(ReadSong(songFile), expected, {1, 64, 1000});
}

// The same against the core's own render of the file: a difference here and
// not there lies in the plugin, not in the command line.
TEST_P(PluginMatchesCli, SampleForSampleWithTheCoresRender) {
    const std::string songFile = WriteSong(GetParam().song());
    const Stereo expected = RenderWithInstrument(model_, songFile, GetParam().options);
    ExpectPluginPlays(ReadSong(songFile), expected, {1000, 1, 64});
}

InstrumentOptions Options(void (*change)(InstrumentOptions&)) {
    InstrumentOptions options;
    change(options);
    return options;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PluginMatchesCli,
    ::testing::Values(CliCase{"defaults", TestSong, {}, {}, {}},
                      CliCase{"tuning_442",
                              TestSong,
                              {{"tuning", 442.0f}},
                              Options([](InstrumentOptions& o) { o.tuningA4 = 442.0; }),
                              {"--tuning", "442"}},
                      CliCase{"gain_minus_6",
                              TestSong,
                              {{"gain", -6.0f}},
                              Options([](InstrumentOptions& o) { o.gainDb = -6.0; }),
                              {"--gain", "-6"}},
                      CliCase{"one_voice",
                              TestSong,
                              {{"polyphony", 1.0f}},
                              Options([](InstrumentOptions& o) { o.voices = 1; }),
                              {"--voices", "1"}},
                      CliCase{"sixteen_voices",
                              SixteenNotes,
                              {{"polyphony", 16.0f}},
                              Options([](InstrumentOptions& o) { o.voices = 16; }),
                              {"--voices", "16"}},
                      CliCase{"mpe",
                              MpeNotes,
                              {{"mpe", 1.0f}},
                              Options([](InstrumentOptions& o) { o.mpe = true; }),
                              {"--mpe"}},
                      CliCase{"hard_velocity",
                              MpeNotes,
                              {{"velocity_curve", 2.0f}},
                              Options([](InstrumentOptions& o) { o.velocityCurve = 2; }),
                              {"--velocity-curve", "hard"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Polyphony set while notes sound takes effect at once, without a new
// instance: sixteen notes with the port at 16 are not the notes at 8.
TEST_F(PluginFixture, PolyphonyChangesWithoutANewInstance) {
    const auto song = SixteenNotes();
    HostedPlugin plugin(*host_, Plugin(), kSongRate, HostedPlugin::Worker::kThread);
    ASSERT_TRUE(LoadModel(plugin, model_));
    const Stereo eight = Play(plugin, song, 60000, {512});
    Play(plugin, {}, 96000, {512}); // every note faded out
    plugin.SetControl("polyphony", 16.0f);
    const Stereo sixteen = Play(plugin, song, 60000, {512});
    const std::string songFile = WriteSong(song);
    const Stereo expected = RenderWithCli(model_, songFile, {"--voices", "16"});
    Stereo head{std::vector<float>(expected.left.begin(), expected.left.begin() + 60000),
                std::vector<float>(expected.right.begin(), expected.right.begin() + 60000)};
    ExpectSameSamples(sixteen, head);
    EXPECT_NE(eight.left, sixteen.left);
}

// A MIDI file stores times as ticks, which the reader turns into seconds and MidiFrame into
// frames. No event may slip by even one frame on that way, and its bytes must survive too.
TEST_F(PluginFixture, TheSongsEventsFallOnTheFramesItWasWrittenFor) {
    const auto written = TestSong();
    const auto read = ReadSong(WriteSong(written));
    ASSERT_EQ(read.size(), written.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].frame, written[i].frame) << i;
        EXPECT_EQ(read[i].bytes, written[i].bytes) << i;
    }
}

TEST_F(PluginFixture, AWorkerRunAtOnceSwapsTheModelAtTheEventsFrame) {
    // A free-wheeling host runs the worker inside run(): the model then plays
    // from the very frame its patch:Set came at.
    const std::vector<TimedMidi> note = {{300, {0x90, 62, 120}}, {20000, {0x80, 62, 0}}};
    const std::string bar = CopyExample("struck-bar.kym");
    HostedPlugin preloaded(*host_, Plugin(), kSongRate, HostedPlugin::Worker::kThread);
    ASSERT_TRUE(LoadModel(preloaded, bar));
    const Stereo expected = Play(preloaded, note, 30000, {1000});

    HostedPlugin atOnce(*host_, Plugin(), kSongRate, HostedPlugin::Worker::kImmediate);
    ASSERT_TRUE(atOnce.ok());
    atOnce.QueueSetModel(300, bar);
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
        // Instantiation has to succeed even at these rates; the error is expected only once a
        // model is to be loaded.
        ASSERT_TRUE(plugin.ok()) << rate;
        plugin.QueueSetModel(0, model_);
        std::vector<float> l, r;
        plugin.Run(0, l, r);
        ASSERT_TRUE(plugin.Settle());
        // A note at full velocity from frame 0 would be heard within 4000 frames if the model
        // played at all.
        const Stereo out = Play(plugin, {{0, {0x90, 60, 127}}}, 4000, {100});
        EXPECT_TRUE(std::all_of(out.left.begin(), out.left.end(), [](float s) { return s == 0; }))
            << rate;
        const auto lines = host_->LogLines();
        ASSERT_FALSE(lines.empty()) << rate;
        // Only the last line is examined, since the number of messages is left open here.
        EXPECT_NE(lines.back().find(LV2_LOG__Error), std::string::npos) << lines.back();
        EXPECT_NE(lines.back().find(model_), std::string::npos) << lines.back();
    }
}

// lv2file passes a feature without a URI: the plugin says so and refuses,
// where LV2's own look-up would compare a null pointer.
TEST_F(PluginFixture, AFeatureWithoutAUriIsRefusedNotACrash) {
    const LV2_Feature nameless = {nullptr, nullptr};
    host_->ClearLog();
    HostedPlugin plugin(*host_, Plugin(), kSongRate, HostedPlugin::Worker::kThread, &nameless);
    EXPECT_FALSE(plugin.ok());
    const auto lines = host_->LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("a feature without a URI"), std::string::npos) << lines[0];
}

TEST_F(PluginFixture, PatchSetOfAnythingButAPathIsRefused) {
    HostedPlugin plugin(*host_, Plugin(), kSongRate, HostedPlugin::Worker::kThread);
    ASSERT_TRUE(LoadModel(plugin, model_));
    host_->ClearLog();
    // The text looks like a usable path; the String type alone has to lead to the refusal.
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
    // LoadModel has already put a path in the list, so back() is valid, and the answer to the
    // patch:Get must still name the first model.
    EXPECT_EQ(plugin.reportedPaths().back(), model_);
}

} // namespace
} // namespace kymata
