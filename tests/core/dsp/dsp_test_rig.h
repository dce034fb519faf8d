// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An emulated board with our program started, and a host that talks to it
// without waiting.
#include "core/dsp/converter.h"
#include "core/dsp/dsp_download.h"
#include "core/dsp/dsp_host.h"
#include "core/dsp/dsp_loader.h"
#include "core/dsp/dsp_program_image.h"
#include "core/dsp/emulated_board.h"

#include <vector>

namespace kymata::testing {

struct DspRig {
    EmulatedBoard board;
    DspHost host{board};

    // Without levelling unless told: 1 m is full scale, so levels are exact.
    explicit DspRig(double crossfadeSeconds = 0.0, bool autoLevel = false)
        : board(dspport::kFirstBase, crossfadeSeconds) {
        board.dsp().realtime().setAutoLevel(autoLevel);
        host.setWait(nullptr);
        host.findBoard();
        host.setPresent(LoadDspWords(host, KymataProgramImage()));
    }
    DspRealtime& dsp() { return board.dsp().realtime(); }
    // Converter settings, model and curve table, as after opening a file.
    void download(const Model& model, const SettingsBlock& settings) {
        ApplyConverterSettings(host, settings.converterSettings, nullptr);
        DownloadModel(host, model, settings);
        DownloadCurveTable(host, settings.defaultCurve);
    }
    // n stereo frames at the converter rate.
    std::vector<float> run(int frames, const std::vector<float>* input = nullptr) {
        std::vector<float> out(static_cast<std::size_t>(2 * frames));
        dsp().process(input ? input->data() : nullptr, out.data(), frames);
        return out;
    }
};

// A fixed mass and a free one (m 30) on a Norm link of stiffness 0.3, the free
// mass started at z0 mm and heard on both outputs.
inline void Oscillator(double z0, Model* model, SettingsBlock* settings) {
    model->masses.insert(NewMass(0, 0, true));
    Mass m = NewMass(20, 0, false);
    m.z0 = z0;
    model->masses.insert(m);
    Link l = NewLink(0, 1, DefaultCurve());
    l.damping = 0.0;
    model->links.insert(l);
    settings->outputLeft = 1;
    settings->outputRight = 1;
    settings->inputLeft = 0;
    settings->inputRight = 0;
    settings->faderLeft = 1;
    settings->faderRight = 1;
}

} // namespace kymata::testing
