// The instrument's audio-thread calls allocate nothing: counted by replacing the
// global allocation functions for this test program.
#include "core/instrument/instrument.h"

#include "core/instrument/song.h"
#include "core/instrument/test_instruments.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
} // namespace

void* operator new(std::size_t size) {
    if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, std::align_val_t align) {
    if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1);
    const auto a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return operator new(size, align);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1);
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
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

namespace kymata {
namespace {

// The whole song, with every kind of event, two voices so that chords steal,
// and a second model installed half way: not one allocation.
TEST(Realtime, ProcessAndEventsAllocateNothingOverAWholeSong) {
    constexpr double kFs = 48000;
    Model model, other;
    SettingsBlock settings, otherSettings;
    testing::PluckedString(24, model, settings);
    testing::PluckedString(10, other, otherSettings);
    auto first = testing::PrepareOrFail(model, settings, kFs);
    auto second = testing::PrepareOrFail(other, otherSettings, kFs);
    ASSERT_TRUE(first && second);
    const MidiFile song = testing::Song(first->rootNote());
    InstrumentOptions options;
    options.voices = 2;
    Instrument instrument(kFs, options);
    std::vector<float> left(4096), right(4096);
    const std::uint8_t extra[][3] = {{0xB0, 1, 127},  {0xB0, 11, 20}, {0xB0, 64, 127},
                                     {0xE0, 0, 0x60}, {0xB0, 64, 0},  {0xB0, 123, 0},
                                     {0xB0, 120, 0},  {0xB0, 121, 0}};

    gCounting = true;
    instrument.setModel(first.get());
    std::int64_t frame = 0;
    std::size_t k = 0;
    for (const MidiEvent& e : song.events()) {
        const std::int64_t at = MidiFrame(e.seconds, kFs);
        while (frame < at) {
            const int n = static_cast<int>(std::min<std::int64_t>(4096, at - frame));
            instrument.process(left.data(), right.data(), n);
            frame += n;
        }
        instrument.handleMidi(e.bytes, e.size);
        instrument.handleMidi(extra[k % 8], 3);
        ++k;
        if (k == song.events().size() / 2) instrument.setModel(second.get());
    }
    for (int i = 0; i < 40; ++i)
        instrument.process(left.data(), right.data(), 4096);
    const InstrumentModel* retired = instrument.takeRetiredModel();
    gCounting = false;

    EXPECT_EQ(gAllocations.load(), 0);
    EXPECT_EQ(retired, first.get());
    EXPECT_EQ(instrument.takeRetiredModel(), nullptr);
}

} // namespace
} // namespace kymata
