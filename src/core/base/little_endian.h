// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Little-endian fields, the byte order of every file the program reads and
// writes (*.KYM, WAV): the one place that packs and unpacks them.
#include <cstddef>
#include <cstdint>

namespace kymata {

// Bytes' unsigned value, least significant first.
template <std::size_t N> constexpr std::uint64_t LittleEndian(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (std::size_t i = N; i-- > 0;)
        v = (v << 8) | p[i];
    return v;
}

// The N low bytes of v, least significant first.
template <std::size_t N> constexpr void PutLittleEndian(std::uint8_t* p, std::uint64_t v) {
    for (std::size_t i = 0; i < N; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

constexpr std::uint16_t Le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(LittleEndian<2>(p));
}
constexpr std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(LittleEndian<4>(p));
}
constexpr std::uint64_t Le64(const std::uint8_t* p) {
    return LittleEndian<8>(p);
}

constexpr void PutLe16(std::uint8_t* p, std::uint16_t v) {
    PutLittleEndian<2>(p, v);
}
constexpr void PutLe32(std::uint8_t* p, std::uint32_t v) {
    PutLittleEndian<4>(p, v);
}
constexpr void PutLe64(std::uint8_t* p, std::uint64_t v) {
    PutLittleEndian<8>(p, v);
}

} // namespace kymata
