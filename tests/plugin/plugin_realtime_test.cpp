// run() and the worker's answers, on the host's audio thread, allocate
// nothing: every operator new of this test program is counted while the
// plugin works there, over a whole song with a model change while notes ring.
#include "plugin/plugin_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

thread_local bool tOnAudioThread = false;
std::atomic<long> gAudioAllocations{0};

void* Allocate(std::size_t size, std::size_t alignment) {
    if (tOnAudioThread) gAudioAllocations.fetch_add(1, std::memory_order_relaxed);
    if (size == 0) size = 1;
    void* p = nullptr;
    if (alignment <= alignof(std::max_align_t)) {
        p = std::malloc(size);
    } else if (posix_memalign(&p, alignment, size) != 0) {
        p = nullptr;
    }
    return p;
}

} // namespace

void* operator new(std::size_t size) {
    if (void* p = Allocate(size, 0)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = Allocate(size, 0)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t a) {
    if (void* p = Allocate(size, static_cast<std::size_t>(a))) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t a) {
    if (void* p = Allocate(size, static_cast<std::size_t>(a))) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size, 0);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size, 0);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

namespace kymata::testing {
namespace {

TEST_F(PluginFixture, RunAndWorkerAnswersAllocateNothing) {
    const std::string other = (dir_ / "struck-bar.kym").string();
    std::filesystem::copy_file(
        std::filesystem::path(KYMATA_SOURCE_DIR) / "examples" / "struck-bar.kym", other);
    HostedPlugin plugin(*host_, Plugin(), kSongRate, HostedPlugin::Worker::kThread);
    ASSERT_TRUE(LoadModel(plugin, model_));
    // The count sees the plugin's allocations (its calls reach this program's
    // operator new).
    tOnAudioThread = true;
    static void* volatile probe = nullptr;
    probe = ::operator new(16);
    ::operator delete(probe);
    tOnAudioThread = false;
    ASSERT_EQ(gAudioAllocations.exchange(0), 1);

    plugin.OnAudioThread([](bool inside) { tOnAudioThread = inside; });

    const auto song = TestSong();
    Stereo out = Play(plugin, song, song[8].frame + 100, {1, 64, 1000});
    // Another model while the chord rings, every control moved, then the rest.
    plugin.QueueSetModel(0, other);
    for (const char* control : {"gain", "release", "bend_range", "tuning", "fader_left"})
        plugin.SetControl(control, plugin.Control(control) * 0.5f + 0.25f);
    std::vector<TimedMidi> rest;
    for (const TimedMidi& e : song) {
        if (e.frame > song[8].frame + 100) rest.push_back({e.frame - song[8].frame - 100, e.bytes});
    }
    const Stereo tail = Play(plugin, rest, rest.back().frame + 48000, {1000, 64, 1});
    ASSERT_TRUE(plugin.Settle());
    plugin.OnAudioThread({});
    tOnAudioThread = false;

    EXPECT_EQ(gAudioAllocations.load(), 0);
    ASSERT_FALSE(plugin.reportedPaths().empty());
    EXPECT_EQ(plugin.reportedPaths().back(), other);
    EXPECT_FALSE(std::all_of(tail.left.begin(), tail.left.end(), [](float s) { return s == 0; }));
}

} // namespace
} // namespace kymata::testing
