// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The per-document settings block: kept in memory by the editor window, handed
// to the engine, the 3D view, the dialogs and the DSP download, and stored as
// the last 459 bytes of a model file.
#include "core/model/curve.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kymata {

struct ConverterSettings {
    static constexpr int kStoredSize = 32;
    std::uint16_t rate44100 = 0;
    std::uint16_t rate22050 = 0;
    std::uint16_t rate11025 = 0;
    std::uint16_t rate5512 = 0;
    std::uint16_t rate48000 = 0;
    std::uint16_t rate24000 = 1;
    std::uint16_t rate12000 = 0;
    std::uint16_t rate6000 = 0;
    std::uint16_t gainLeft = 0; // 1 = left converter input +40 dB
    std::uint16_t gainRight = 0;
    std::uint16_t spareSwitch = 0;
    std::uint16_t digitalInput = 0; // 1 = AES/EBU
    std::int32_t volume = 0;        // dB, +6 down to -70
    std::int32_t balance = 60;      // 0..120, 60 = centre
    friend bool operator==(const ConverterSettings&, const ConverterSettings&) = default;
};

struct RenderOptions {
    static constexpr int kStoredSize = 120;
    static constexpr int kInputFileBytes = 92;

    // NUL-terminated path of the input WAV (Windows-1252 bytes); empty = none.
    // Kept as the stored field so a file re-saves byte for byte.
    std::array<char, kInputFileBytes> inputFile{};
    double renderLength = 2.0; // seconds (stored as Real6)
    std::uint16_t renderOnClick = 0;
    std::uint16_t sampleRate = 22050;
    double zZoom = 100.0;   // 3D view (Real6)
    double viewRate = 10.0; // 3D view frames per second (Real6)
    double viewStart = 0.0; // 3D view start time, seconds (Real6)

    std::string inputFileString() const;
    // False, and nothing changes, when the path does not fit the 92-byte field.
    bool setInputFile(std::string_view path);

    friend bool operator==(const RenderOptions&, const RenderOptions&) = default;
};

struct SettingsBlock {
    static constexpr int kStoredSize = 459;
    static constexpr int kReservedOffset = 208;

    std::uint8_t snapToGrid = 1;
    std::uint8_t showF0 = 0;
    std::int32_t inputLeft = 0;
    std::int32_t inputRight = 0;
    std::int32_t outputLeft = 0;
    std::int32_t outputRight = 0;
    std::int32_t faderLeft = 0;
    std::int32_t faderRight = 0;
    Curve defaultCurve = DefaultCurve();
    ConverterSettings converterSettings{};
    RenderOptions renderOptions{};

    // The six marker indices in file order: inputLeft, inputRight, outputLeft,
    // outputRight, faderLeft, faderRight.
    std::array<std::int32_t, 6> markerIndices() const;
    void setMarkerIndices(const std::array<std::int32_t, 6>& indices);

    friend bool operator==(const SettingsBlock&, const SettingsBlock&) = default;
};

} // namespace kymata
