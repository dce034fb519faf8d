// kymata-cli play FILE.wav: plays a WAV file on the default sound output.
#include "core/audio/wave_player.h"
#include "cli/cli_command.h"

#include <chrono>
#include <iostream>
#include <memory>
#include <thread>

#ifdef KYMATA_HAVE_QT_AUDIO
#include "audio_qt/qt_wave_device.h"
#endif

namespace kymata::cli {

namespace {

#ifndef KYMATA_HAVE_QT_AUDIO
// Without the Qt layer there is no sound output: the file is still checked, and
// the device check then reports that nothing can play it.
class NoWaveDevice final : public WaveDevice {
public:
    unsigned deviceCount() override { return 0; }
    std::uint32_t formatFlags(unsigned) override { return 0; }
    bool open(const PcmFormat&) override { return false; }
    void setVolume(std::uint16_t, std::uint16_t) override {}
    void prepare(WaveBuffer&) override {}
    void write(WaveBuffer&) override {}
    bool done(const WaveBuffer&) override { return true; }
    void unprepare(WaveBuffer&) override {}
    void reset() override {}
    void close() override {}
};
#endif

int RunPlay(const std::string& path) {
#ifdef KYMATA_HAVE_QT_AUDIO
    QtWaveDevice device;
#else
    NoWaveDevice device;
#endif
    // Nothing else to keep alive here: just wait without spinning.
    const int code = PlayWaveFile(
        path, device, [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
    if (code != kPlayOk) std::cerr << PlayResultMessage(code) << "\n";
    return code;
}

CommandRun DefinePlay(CLI::App& sub) {
    auto path = std::make_shared<std::string>();
    sub.add_option("FILE", *path, "the WAV file")->required();
    return [path] { return RunPlay(*path); };
}

} // namespace

KYMATA_CLI_COMMAND({"play",
                    "play a PCM WAV file on the default sound output; exit status is the "
                    "player's result code (0 played, 2 output in use, 3 not found, 4 format "
                    "not supported, 5 not a PCM WAV file)",
                    DefinePlay});

} // namespace kymata::cli
