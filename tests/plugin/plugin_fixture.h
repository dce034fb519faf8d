// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every plugin test starts from: its own temporary folder with a copy of
// a gallery model, a lilv host that sees the built bundle, and the helpers
// that play a song through a plugin or through kymata-cli.
#include "core/instrument/instrument_options.h"
#include "tests/plugin/hosted_plugin.h"
#include "tests/plugin/lilv_host.h"
#include "tests/plugin/test_song.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kymata::testing {

struct Stereo {
    std::vector<float> left;
    std::vector<float> right;
};

class PluginFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    const LilvPlugin* Plugin() const;
    // Copies a gallery model (or another file of examples/) into the test's
    // folder, or into folder when given, and returns its path there.
    std::string CopyExample(const std::string& name, const std::filesystem::path& folder = {});
    // Runs empty blocks of frames samples, letting the worker answer after
    // each, until done() says so; false after limit samples.
    static bool RunUntil(HostedPlugin& plugin, std::size_t limit, std::uint32_t frames,
                         const std::function<bool()>& done);
    // Sets the model through a patch:Set and waits until the plugin reports
    // it on its notify port; false when it does not.
    static bool LoadModel(HostedPlugin& plugin, const std::string& path);
    // Plays events for frames samples in blocks whose sizes cycle through
    // blockSizes; every event lands in the block that holds its frame.
    static Stereo Play(HostedPlugin& plugin, const std::vector<TimedMidi>& events,
                       std::size_t frames, const std::vector<std::uint32_t>& blockSizes);
    // Writes song as a MIDI file in the test's folder and returns its path.
    std::string WriteSong(const std::vector<TimedMidi>& song);
    // Reads a MIDI file the way every Kymata host does: the core's reader,
    // each event at MidiFrame of its time at kSongRate.
    static std::vector<TimedMidi> ReadSong(const std::string& path);
    // kymata-cli render MODEL OUT.wav --midi SONG --rate 48000 --bits 32f
    // plus extra, read back; fails the test when the command fails.
    Stereo RenderWithCli(const std::string& model, const std::string& song,
                         const std::vector<std::string>& extra);
    // A 48 kHz stereo WAV of 32-bit floats, read back; fails the test when
    // it is anything else.
    static Stereo ReadWav(const std::string& path);
    // The core's own render of the song file through a fresh instrument (what
    // the command line writes); fails the test when the model cannot be played.
    static Stereo RenderWithInstrument(const std::string& model, const std::string& song,
                                       const InstrumentOptions& options);
    static void ExpectSameSamples(const Stereo& got, const Stereo& expected);

    std::filesystem::path dir_;
    std::string model_; // a copy of a gallery model in dir_
    std::unique_ptr<LilvHost> host_;
};

} // namespace kymata::testing
