// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Handing a document to the DSP program: the model's coefficients for the
// converter rate (host command 27) and the default curve as a 5000-entry
// table (host command 28). Every word goes with the handshake.
#include "core/dsp/dsp_host.h"
#include "core/model/curve.h"
#include "core/model/model.h"
#include "core/model/settings_block.h"

#include <cstdint>
#include <vector>

namespace kymata {

inline constexpr int kCurveTableSize = 5000;

// The type mask the DSP program reads for a link type: Norm 1, Hammer 2, Bow 4,
// Energy 8, Gum 16; other values send 0.
std::uint32_t LinkTypeMask(int linkType);

// The words of command 27 for fs: 9 + 4 per mass + 5 per link, ending in 0.
std::vector<std::uint32_t> ModelStream(const Model& model, const SettingsBlock& settings,
                                       double fs);
// The 5000 words of command 28 for curve.
std::vector<std::uint32_t> CurveTableStream(const Curve& curve);

// What the board's 24-bit fractions cannot hold at the converter rate of the
// settings: a moving mass whose dt^2/m passes 1 (a light mass) or a link
// whose stiffness or damping words pass 1. The download clamps those to
// full scale, as the board itself would, so the board plays such a model
// lower (and damped otherwise) than a render does.
struct DspRangeClamps {
    bool lightMasses = false;
    bool stiffLinks = false;
    bool any() const { return lightMasses || stiffLinks; }
};
DspRangeClamps RangeClampsOnDsp(const Model& model, const SettingsBlock& settings);

// Sends command 27 and the stream at the converter rate of the settings;
// nothing while the DSP-present flag is clear or when the model has fewer
// than two masses or no link.
void DownloadModel(DspHost& host, const Model& model, const SettingsBlock& settings);
// Sends command 28 and the table; nothing while the DSP-present flag is clear.
void DownloadCurveTable(DspHost& host, const Curve& curve);

} // namespace kymata
