// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The most heap memory live at once while a piece of code runs, from the
// address sanitizer's allocation hooks (the tests' own build). Without the
// sanitizer there is nothing to measure: available() is false.
#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define KYMATA_PEAK_ALLOCATION 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KYMATA_PEAK_ALLOCATION 1
#endif
#endif

#ifdef KYMATA_PEAK_ALLOCATION
// The sanitizer's runtime interface (GCC ships the library without its header).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*,
                                                                            std::size_t),
                                                         void (*freeHook)(const volatile void*));
extern "C" std::size_t __sanitizer_get_allocated_size(const volatile void* p);
#endif

namespace kymata::testing {

class PeakAllocation {
public:
    static bool available() {
#ifdef KYMATA_PEAK_ALLOCATION
        return Installed();
#else
        return false;
#endif
    }
    // Bytes allocated and not yet freed beyond what was live at construction.
    PeakAllocation() {
        Live() = 0;
        Peak() = 0;
        Counting() = true;
    }
    ~PeakAllocation() {
        Counting() = false;
    }
    std::size_t peak() const {
        return static_cast<std::size_t>(Peak().load());
    }

private:
    static std::atomic<long long>& Live() {
        static std::atomic<long long> live{0};
        return live;
    }
    static std::atomic<long long>& Peak() {
        static std::atomic<long long> peak{0};
        return peak;
    }
    static std::atomic<bool>& Counting() {
        static std::atomic<bool> counting{false};
        return counting;
    }
#ifdef KYMATA_PEAK_ALLOCATION
    static void OnMalloc(const volatile void*, std::size_t size) {
        if (!Counting()) return;
        const long long now = Live() += static_cast<long long>(size);
        long long peak = Peak();
        while (now > peak && !Peak().compare_exchange_weak(peak, now)) {
        }
    }
    static void OnFree(const volatile void* p) {
        if (!Counting() || p == nullptr) return;
        Live() -= static_cast<long long>(__sanitizer_get_allocated_size(p));
    }
    static bool Installed() {
        static const bool installed =
            __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
        return installed;
    }
#endif
};

} // namespace kymata::testing
