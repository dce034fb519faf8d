// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's one DSP board connection: the chosen port backend, the host
// protocol over it, and, for the emulated board, the audio thread that plays
// its DSP program. Lives from start-up to exit; used on the interface thread
// only (the audio thread reaches the emulated program's real-time half alone).
#include "core/dsp/dsp_host.h"
#include "core/dsp/port_backend.h"
#include "gui/app/app_state.h"

#include <QString>

#include <memory>

namespace kymata {

class DspAudioOutput;
class EmulatedBoard;

class DspSystem {
public:
    // Opens the backend and scans for the board (FindBoard), which sets the
    // DSP-present flag. A real-port backend that cannot get the ports falls
    // back to no board and keeps the reason in openError().
    // withAudio false leaves the emulated board silent (tests).
    static void Start(PortBackend backend, bool withAudio = true);
    // Stops the audio thread and closes the ports.
    static void Shutdown();
    // Start(Emulated) on first use when nobody chose.
    static DspSystem& Instance();

    PortBackend backend() const { return backend_; }
    const QString& openError() const { return openError_; }
    // The host with its DSP-present flag in step with the application's flag.
    DspHost& host();
    EmulatedBoard* emulatedBoard() const { return emulated_; }
    DspAudioOutput* audio() const { return audio_.get(); }
    ~DspSystem();

private:
    DspSystem(PortBackend backend, bool withAudio);

    PortBackend backend_;
    QString openError_;
    std::unique_ptr<PortIo> ports_;
    EmulatedBoard* emulated_ = nullptr;
    std::unique_ptr<DspHost> host_;
    std::unique_ptr<DspAudioOutput> audio_;
};

} // namespace kymata
