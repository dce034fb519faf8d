// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A standard allocator that places its blocks on 64-byte cache lines.
#include <cstddef>
#include <new>
#include <vector>

namespace kymata {

// Allocates on 64-byte lines, so that the step's 32-byte loads of the mass
// tables never straddle two of them.
template <class T> struct LineAllocator {
    using value_type = T;
    static constexpr std::align_val_t kLine{64};
    LineAllocator() = default;
    template <class U> LineAllocator(const LineAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), kLine)); }
    void deallocate(T* p, std::size_t) { ::operator delete(p, kLine); }
    friend bool operator==(const LineAllocator&, const LineAllocator&) { return true; }
};
template <class T> using LineVector = std::vector<T, LineAllocator<T>>;

} // namespace kymata
