// SPDX-License-Identifier: GPL-3.0-or-later
// kymata-cli play FILE.wav: plays a WAV file on the default sound output.
#include "cli/cli_command.h"
#include "core/audio/wave_player.h"

#include <chrono>
#include <iostream>
#include <memory>
#include <thread>

#ifdef KYMATA_HAVE_QT_AUDIO
#include "audio_qt/cli_sound_module.h"
#include "platform/loaded_module.h"
#endif

namespace kymata::cli {

namespace {

// Without a sound output the file is still checked, and the device check then
// reports that nothing can play it.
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

#ifdef KYMATA_HAVE_QT_AUDIO
// The Qt sound output from kymata-cli-sound.so: beside the program in the build
// tree, in its library folder once installed. Stays loaded to the end.
std::unique_ptr<WaveDevice, CliSoundDeleteDevice> LoadQtWaveDevice(std::string* error) {
    static platform::LoadedModule module;
    const std::string folder = platform::ExecutableFolder();
    const std::string beside = folder + "/" + kCliSoundModuleFile;
    const std::string installed =
        folder + "/" KYMATA_CLI_SOUND_FOLDER "/" + std::string(kCliSoundModuleFile);
    std::unique_ptr<WaveDevice, CliSoundDeleteDevice> none(nullptr, nullptr);
    if (!module.Open(beside, error) && !module.Open(installed, error)) return none;
    auto make = reinterpret_cast<CliSoundNewDevice>(module.Symbol(kCliSoundNewDevice, error));
    auto end = reinterpret_cast<CliSoundDeleteDevice>(module.Symbol(kCliSoundDeleteDevice, error));
    if (make == nullptr || end == nullptr) return none;
    return {make(), end};
}
#endif

int RunPlay(const std::string& path) {
    NoWaveDevice noDevice;
    WaveDevice* device = &noDevice;
#ifdef KYMATA_HAVE_QT_AUDIO
    std::string why;
    const auto qtDevice = LoadQtWaveDevice(&why);
    if (qtDevice)
        device = qtDevice.get();
    else
        std::cerr << "kymata-cli: no sound output: " << why << "\n";
#endif
    // Nothing else to keep alive here: just wait without spinning.
    const PlayResult code = PlayWaveFile(
        path, *device, [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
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
