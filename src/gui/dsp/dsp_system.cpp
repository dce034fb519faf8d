// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/dsp/dsp_system.h"

#include "core/dsp/emulated_board.h"
#include "core/dsp/null_board.h"
#include "gui/app/app_state.h"
#include "gui/dsp/dsp_audio_output.h"

#include <QApplication>

#include <cstdio>

namespace kymata {
namespace {
std::unique_ptr<DspSystem>& Slot() {
    static std::unique_ptr<DspSystem> system;
    return system;
}
} // namespace

DspSystem::DspSystem(PortBackend backend, bool withAudio) : backend_(backend) {
    OpenedBoard opened = OpenBoard(backend);
    // With NullBoard in place ports_ is never null, so the host below can be built and callers
    // need no check for a failed open.
    if (!opened.io) {
        openError_ = QString::fromStdString(opened.error);
        std::fprintf(stderr, "kymata: %s; running without a DSP board\n", opened.error.c_str());
        opened.io = std::make_unique<NullBoard>();
    }
    ports_ = std::move(opened.io);
    emulated_ = opened.emulated;
    host_ = std::make_unique<DspHost>(*ports_);
    host_->setBeep([] { QApplication::beep(); });
    if (emulated_) {
        // The emulated board is ready at once; there is nothing to wait for.
        host_->setWait(nullptr);
        if (withAudio) audio_ = std::make_unique<DspAudioOutput>(emulated_->dsp().realtime());
    }
}

DspSystem::~DspSystem() {
    // The audio thread reads the board's program: it stops first.
    audio_.reset();
    // The host was built on *ports_, so it goes before the ports.
    host_.reset();
    ports_.reset();
}

void DspSystem::Start(PortBackend backend, bool withAudio) {
    // The old system is destroyed before the new one is constructed; the next line alone would
    // build the new one first and have both backends open at once.
    Slot().reset();
    Slot().reset(new DspSystem(backend, withAudio));
    DspHost& host = *Slot()->host_;
    host.findBoard();
    SetDspPresent(host.present());
}

void DspSystem::Shutdown() {
    Slot().reset();
}

DspSystem& DspSystem::Instance() {
    // After Shutdown the slot is empty again, so a late call here starts a fresh emulated system,
    // with audio.
    if (!Slot()) Start(PortBackend::Emulated);
    return *Slot();
}

DspHost& DspSystem::host() {
    // The flag is copied on each call only: a reference kept while the application's flag changes
    // still has the earlier value, so fetch the host anew for each operation.
    host_->setPresent(DspPresent());
    return *host_;
}

} // namespace kymata
