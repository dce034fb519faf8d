// SPDX-License-Identifier: GPL-3.0-or-later
// Handing objects to an audio thread and back: nothing is lost or reordered,
// a slow owner fills the backlog before anything is refused, and two real
// threads pass every object through in order.
#include "core/realtime/audio_handoff.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace kymata {
namespace {

TEST(AudioHandoff, KeepsTheOrderBothWaysAndRefusesOnlyWhenFull) {
    AudioHandoff<int, 4> handoff;
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(handoff.send(i));
    EXPECT_FALSE(handoff.send(99)); // four on their way
    int item = -1;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(handoff.receive(item));
        EXPECT_EQ(item, i);
    }
    EXPECT_FALSE(handoff.receive(item));

    // The owner takes nothing back for a while: the return queue, then the
    // backlog fill, and room() says how much is certain to be taken.
    EXPECT_EQ(handoff.room(), 4u);
    int given = 0;
    while (handoff.giveBack(given))
        ++given;
    EXPECT_EQ(given, 8); // four in the queue, four in the backlog
    EXPECT_EQ(handoff.room(), 0u);
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(handoff.takeBack(item));
        EXPECT_EQ(item, i);
        handoff.flush(); // the audio thread sends the backlog on as room appears
    }
    EXPECT_FALSE(handoff.takeBack(item));
    EXPECT_EQ(handoff.room(), 4u);
}

TEST(AudioHandoff, TwoThreadsPassEveryObjectThroughInOrder) {
    constexpr int kObjects = 20000;
    AudioHandoff<int*, 8> handoff;
    std::vector<int> objects(kObjects);
    for (int i = 0; i < kObjects; ++i)
        objects[static_cast<std::size_t>(i)] = i;
    std::atomic<bool> done{false};
    std::thread audio([&] {
        int* held = nullptr;
        int* item = nullptr;
        while (!done.load()) {
            // Keeps the newest, gives back the one it replaces, as a player
            // does with models.
            while (handoff.room() > 0 && handoff.receive(item)) {
                if (held) handoff.giveBack(held);
                held = item;
            }
            handoff.flush();
        }
        if (held)
            while (!handoff.giveBack(held))
                handoff.flush();
    });
    int next = 0;
    int expected = 0;
    int* back = nullptr;
    while (expected < kObjects) {
        if (next < kObjects && handoff.send(&objects[static_cast<std::size_t>(next)])) ++next;
        while (handoff.takeBack(back)) {
            EXPECT_EQ(*back, expected);
            ++expected;
        }
        if (next == kObjects && expected == kObjects - 1) done.store(true);
    }
    done.store(true);
    audio.join();
    EXPECT_EQ(expected, kObjects);
}

} // namespace
} // namespace kymata
