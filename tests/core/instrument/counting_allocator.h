// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Counts the allocations a thread makes while it is marked: the proof that an
// audio thread's calls allocate nothing. Replaces the program's global
// allocation functions, so exactly one source file of a test program includes
// this header.
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace kymata::testing {

// True on a thread whose allocations are counted.
inline thread_local bool tCountAllocations = false;
// Allocations counted so far, on every marked thread.
inline std::atomic<long> gCountedAllocations{0};

namespace counting_allocator {

inline void* Allocate(std::size_t size, std::size_t alignment) {
    if (tCountAllocations) gCountedAllocations.fetch_add(1, std::memory_order_relaxed);
    if (size == 0) size = 1;
    if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
    void* p = nullptr;
    return posix_memalign(&p, alignment, size) == 0 ? p : nullptr;
}

inline void* AllocateOrThrow(std::size_t size, std::size_t alignment) {
    if (void* p = Allocate(size, alignment)) return p;
    throw std::bad_alloc();
}

} // namespace counting_allocator
} // namespace kymata::testing

void* operator new(std::size_t size) {
    return kymata::testing::counting_allocator::AllocateOrThrow(size, 0);
}
void* operator new[](std::size_t size) {
    return kymata::testing::counting_allocator::AllocateOrThrow(size, 0);
}
void* operator new(std::size_t size, std::align_val_t a) {
    return kymata::testing::counting_allocator::AllocateOrThrow(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a) {
    return kymata::testing::counting_allocator::AllocateOrThrow(size, static_cast<std::size_t>(a));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return kymata::testing::counting_allocator::Allocate(size, 0);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return kymata::testing::counting_allocator::Allocate(size, 0);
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
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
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
