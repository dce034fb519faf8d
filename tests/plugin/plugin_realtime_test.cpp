// SPDX-License-Identifier: GPL-3.0-or-later
// run() and the worker's answers, on the host's audio thread, allocate
// nothing: every operator new of this test program is counted while the
// plugin works there, over a whole song with a model change while notes ring.
#include "core/instrument/instrument_parameters.h"
#include "tests/core/instrument/counting_allocator.h"
#include "tests/plugin/plugin_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace kymata {
namespace {

using namespace testing;

TEST_F(PluginFixture, RunAndWorkerAnswersAllocateNothing) {
    const std::string other = (dir_ / "struck-bar.kym").string();
    std::filesystem::copy_file(
        std::filesystem::path(KYMATA_SOURCE_DIR) / "examples" / "struck-bar.kym", other);
    HostedPlugin plugin(*host_, Plugin(), kSongRate, HostedPlugin::Worker::kThread);
    ASSERT_TRUE(LoadModel(plugin, model_));
    // The count sees the plugin's allocations (its calls reach this program's
    // operator new).
    tCountAllocations = true;
    static void* volatile probe = nullptr;
    probe = ::operator new(16);
    ::operator delete(probe);
    tCountAllocations = false;
    ASSERT_EQ(gCountedAllocations.exchange(0), 1);

    plugin.OnAudioThread([](bool inside) { tCountAllocations = inside; });

    const auto song = TestSong();
    Stereo out = Play(plugin, song, song[8].frame + 100, {1, 64, 1000});
    // Another model while the chord rings, every control moved, then the rest.
    plugin.QueueSetModel(0, other);
    for (const ParameterInfo& p : InstrumentParameters()) {
        const std::string symbol(p.symbol);
        plugin.SetControl(symbol.c_str(), static_cast<float>((p.minimum + p.maximum) / 2));
    }
    std::vector<TimedMidi> rest;
    for (const TimedMidi& e : song) {
        if (e.frame > song[8].frame + 100) rest.push_back({e.frame - song[8].frame - 100, e.bytes});
    }
    const Stereo tail = Play(plugin, rest, rest.back().frame + 48000, {1000, 64, 1});
    ASSERT_TRUE(plugin.Settle());
    // The file saved over: the check, the reload and its answer.
    const std::size_t before = plugin.reportedPaths().size();
    std::filesystem::copy_file(model_, other, std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(
        RunUntil(plugin, 96000, 512, [&] { return plugin.reportedPaths().size() > before; }));
    plugin.OnAudioThread({});
    tCountAllocations = false;

    EXPECT_EQ(gCountedAllocations.load(), 0);
    ASSERT_FALSE(plugin.reportedPaths().empty());
    EXPECT_EQ(plugin.reportedPaths().back(), other);
    EXPECT_FALSE(std::all_of(tail.left.begin(), tail.left.end(), [](float s) { return s == 0; }));
}

} // namespace
} // namespace kymata
