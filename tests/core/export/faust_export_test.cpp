// SPDX-License-Identifier: GPL-3.0-or-later
// The exported Faust program is the model: compiled with Debian's faust -double
// and an offline architecture of our own, it renders what kymata-cli render
// renders (within one step of the 16-bit output, per channel), for the gallery
// and for models of every link type; its instrument plays in tune; Faust's
// WebAssembly backend takes it; and what cannot be exported is refused
// without touching the target.
#include "core/audio/wav_header.h"
#include "core/engine/engine_arrays.h"
#include "core/export/faust_export.h"
#include "core/model/model_file.h"
#include "tests/support/test_models.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace kymata {
namespace {

using testing::MakeLink;
using testing::MakeMass;

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

int Shell(const std::string& command) {
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

bool HaveFaust() {
    return Shell("command -v faust >/dev/null 2>&1") == 0;
}

std::string Cli(const std::string& args) {
    return Quote(KYMATA_CLI_PATH) + " " + args;
}

fs::path Architecture() {
    return fs::path(KYMATA_SOURCE_DIR) / "tests/core/export/render_architecture.arch";
}

// Exports (with the given export options) and compiles every named model in
// folder, several at once: name.kym becomes the program name.
void ExportAndCompile(const fs::path& folder, const std::vector<std::string>& names,
                      const std::string& exportOptions = "") {
    std::ofstream list(folder / "programs");
    for (const std::string& name : names) {
        ASSERT_EQ(Shell(Cli("export " + exportOptions + " " + Quote((folder / (name + ".kym"))) +
                            " " + Quote(folder / (name + ".dsp")))),
                  0)
            << name;
        list << name << "\n";
    }
    list.close();
    const std::string build = "faust -double -a " + Quote(Architecture()) +
                              " \"$0.dsp\" -o \"$0.cpp\" && " + Quote(KYMATA_TEST_CXX) +
                              " -O1 -ffp-contract=off -w -o \"$0\" \"$0.cpp\"";
    ASSERT_EQ(
        Shell("cd " + Quote(folder) + " && xargs -P 4 -n 1 sh -c " + Quote(build) + " <programs"),
        0);
}

std::vector<double> RenderProgram(const fs::path& program, int rate, long frames,
                                  const std::string& input, const std::string& controls = "") {
    const fs::path out = program.string() + ".raw";
    EXPECT_EQ(Shell(Quote(program) + " " + std::to_string(rate) + " " + std::to_string(frames) +
                    " " + (input.empty() ? "-" : Quote(input)) + " " + Quote(out) + " " + controls),
              0);
    std::ifstream in(out, std::ios::binary);
    std::vector<double> samples(static_cast<std::size_t>(2 * frames));
    in.read(reinterpret_cast<char*>(samples.data()),
            static_cast<std::streamsize>(samples.size() * sizeof(double)));
    EXPECT_TRUE(in) << program;
    return samples;
}

// The interleaved 16-bit samples of a WAV file's data chunk and its rate.
std::vector<std::int16_t> WavSamples(const fs::path& path, int* rate = nullptr) {
    std::ifstream in(path, std::ios::binary);
    WaveHeader header;
    std::uint32_t bytes = 0;
    EXPECT_EQ(ReadStreamWaveHeader(in, header, bytes), kPlayOk) << path;
    if (rate) *rate = static_cast<int>(header.samplesPerSec());
    std::vector<std::int16_t> samples(bytes / 2);
    in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(bytes / 2 * 2));
    return samples;
}

void WriteWav(const fs::path& path, const std::vector<std::int16_t>& samples, int rate) {
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const auto bytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    u32(bytes + 36);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(2);
    u32(static_cast<std::uint32_t>(rate));
    u32(static_cast<std::uint32_t>(rate) * 4);
    u16(4);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    out.write(reinterpret_cast<const char*>(samples.data()), bytes);
}

// The largest difference, per channel, between the program's output scaled to
// full scale by its own peak (as a render normalises) and the render's samples.
std::array<int, 2> WorstStep(const std::vector<double>& program,
                             const std::vector<std::int16_t>& render) {
    std::array<int, 2> worst{};
    for (std::size_t c = 0; c < 2; ++c) {
        double peak = 0.0;
        for (std::size_t k = c; k < program.size(); k += 2)
            peak = std::max(peak, std::abs(program[k]));
        const double scale = peak > 0.0 ? 32767.0 / peak : 1.0;
        for (std::size_t k = c; k < program.size() && k < render.size(); k += 2) {
            const int v = static_cast<int>(std::nearbyint(program[k] * scale));
            worst[c] = std::max(worst[c], std::abs(v - render[k]));
        }
    }
    return worst;
}

class FaustExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveFaust()) GTEST_SKIP() << "faust is not installed (scripts/setup installs it)";
        work_ = fs::temp_directory_path() /
                ("kymata-faust-" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                 "-" + std::to_string(::getpid()));
        fs::remove_all(work_);
        fs::create_directories(work_);
    }
    void TearDown() override {
        if (!work_.empty()) fs::remove_all(work_);
    }
    void Save(const std::string& name, const Model& model, const SettingsBlock& settings) {
        std::string error;
        ASSERT_TRUE(SaveModelFile((work_ / (name + ".kym")).string(), model, settings, &error))
            << error;
    }
    fs::path work_;
};

// Links of every type between free masses, some reversed, a mass of weight 0
// (or 20) tied to others, an input mass fed from a file (or none).
void EveryLinkType(Model& model, SettingsBlock& settings, const std::string& inputFile,
                   double weight) {
    model.masses.insert(MakeMass(30.0, 0.0, 0.0, true));
    model.masses.insert(MakeMass(30.0, 2.0, 0.0));   // 1
    model.masses.insert(MakeMass(40.0, -1.0, 0.5));  // 2
    model.masses.insert(MakeMass(weight, 0.5, 0.1)); // 3: of weight 0, it drifts
    model.masses.insert(MakeMass(25.0, 0.0, 0.0));   // 4: the input mass
    model.masses.insert(MakeMass(35.0, 1.0, -0.2));  // 5
    model.masses.insert(MakeMass(30.0, 0.0, 0.0, true));
    Curve bow;
    const std::array<CurvePoint, 7> bowPoints = {
        {{-60, 0}, {-20, 30}, {-5, 80}, {0, 0}, {5, -80}, {20, -30}, {60, 0}}};
    bow.points = bowPoints;
    Curve gum;
    const std::array<CurvePoint, 7> gumPoints = {
        {{-80, 90}, {-40, 40}, {-10, 10}, {0, 6}, {10, 10}, {40, 50}, {80, 100}}};
    gum.points = gumPoints;
    model.links.insert(MakeLink(0, 1, kLinkNorm, 1.5, 40.0));
    model.links.insert(MakeLink(1, 2, kLinkHammer, 3.0, 20.0, true));
    model.links.insert(MakeLink(2, 5, kLinkBow, 0.0, 0.0, false, bow));
    model.links.insert(MakeLink(1, 5, kLinkGum, 0.0, 15.0, true, gum));
    model.links.insert(MakeLink(5, 6, kLinkEnergy, 0.02, 5.0));
    model.links.insert(MakeLink(2, 3, kLinkNorm, 0.5, 10.0));
    model.links.insert(MakeLink(4, 2, kLinkNorm, 0.8, 30.0, true));
    model.links.insert(MakeLink(5, 6, kLinkNorm, 1.2, 60.0));
    model.links.insert(MakeLink(3, 6, 7, 1.0, 10.0)); // an unknown type acts as Hammer
    settings.setMarkerIndices({4, 4, 2, 5, 1, 5});
    settings.renderOptions.renderLength = 0.5;
    if (!inputFile.empty()) {
        ASSERT_TRUE(settings.renderOptions.setInputFile(inputFile));
    }
}

TEST_F(FaustExportTest, RendersAsKymataRendersEveryGalleryModelAndEveryLinkType) {
    std::vector<std::string> names;
    const fs::path examples = fs::path(KYMATA_SOURCE_DIR) / "examples";
    for (const auto& entry : fs::directory_iterator(examples)) {
        if (!entry.is_regular_file()) continue;
        fs::copy_file(entry.path(), work_ / entry.path().filename());
        if (entry.path().extension() == ".kym") names.push_back(entry.path().stem().string());
    }
    // A short input signal: a decaying chirp on the left, noise on the right.
    std::vector<std::int16_t> input;
    for (int k = 0; k < 3000; ++k) {
        input.push_back(static_cast<std::int16_t>(
            std::lround(9000.0 * std::exp(-k / 800.0) * std::sin(0.0005 * k * k))));
        input.push_back(static_cast<std::int16_t>((k * 7919) % 2001 - 1000));
    }
    WriteWav(work_ / "drive.wav", input, 22050);
    {
        Model model;
        SettingsBlock settings;
        EveryLinkType(model, settings, "drive.wav", 20.0);
        Save("every-link-type", model, settings);
        names.push_back("every-link-type");
    }
    for (unsigned seed : {3u, 8u}) {
        Model model;
        SettingsBlock settings;
        testing::RandomModel(seed, 12, 24, model, settings);
        settings.renderOptions.renderLength = 0.25;
        const std::string name = "random-" + std::to_string(seed);
        Save(name, model, settings);
        names.push_back(name);
    }
    ExportAndCompile(work_, names);
    const fs::path old = fs::current_path();
    fs::current_path(work_); // the renders find their input files here
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        ASSERT_EQ(Shell(Cli("render " + Quote(name + ".kym") + " " + Quote(name + ".wav") +
                            " >/dev/null 2>&1")),
                  0);
        int rate = 0;
        const std::vector<std::int16_t> render = WavSamples(work_ / (name + ".wav"), &rate);
        Model model;
        SettingsBlock settings;
        ASSERT_TRUE(LoadModelFile((work_ / (name + ".kym")).string(), model, settings));
        std::string input;
        if (!settings.renderOptions.inputFileString().empty()) {
            const std::vector<std::int16_t> data =
                WavSamples(work_ / settings.renderOptions.inputFileString());
            input = (work_ / (name + ".in")).string();
            std::ofstream(input, std::ios::binary)
                .write(reinterpret_cast<const char*>(data.data()),
                       static_cast<std::streamsize>(data.size() * 2));
        }
        const std::vector<double> program =
            RenderProgram(work_ / name, rate, static_cast<long>(render.size() / 2), input);
        const std::array<int, 2> worst = WorstStep(program, render);
        EXPECT_LE(worst[0], 1) << "left";
        EXPECT_LE(worst[1], 1) << "right";
    }
    fs::current_path(old);
}

// The program is the engine's network to the bit, also where a render cannot
// show it: a mass of weight 0, and a fader that moves (its mass is put there
// at rest, as the DSP board and the 3D view do: "Fader left" at 0.25 from the
// first sample is the engine with that mass set to 0.25 before the first step).
TEST_F(FaustExportTest, MatchesTheEngineWithAMassOfWeightZeroAndAMovedFader) {
    Model model;
    SettingsBlock settings;
    EveryLinkType(model, settings, "", 0.0);
    settings.faderLeft = 1;
    settings.faderRight = 4; // the input mass: no slider moves it
    Save("network", model, settings);
    ExportAndCompile(work_, {"network"});
    std::stringstream text;
    text << std::ifstream(work_ / "network.dsp").rdbuf();
    EXPECT_NE(text.str().find("hslider(\"Fader left"), std::string::npos);
    EXPECT_NE(text.str().find("\"Fader right\": none"), std::string::npos);
    EXPECT_NE(text.str().find("m 0 (weight 0: moves as it started)"), std::string::npos);

    const long frames = 6000;
    const std::vector<double> program =
        RenderProgram(work_ / "network", 22050, frames, "", "'Fader left=0.25'");
    auto arrays = EngineArrays::allocate();
    ASSERT_EQ(arrays->loadModel(22050, model, settings), LoadResult::kOk);
    arrays->setPosition(1, 0.25, 0.25);
    for (long k = 0; k < frames; ++k) {
        double left = 0.0, right = 0.0;
        arrays->advance(0.0, 0.0, left, right);
        ASSERT_EQ(program[static_cast<std::size_t>(2 * k)], left) << k;
        ASSERT_EQ(program[static_cast<std::size_t>(2 * k + 1)], right) << k;
    }
}

// The strongest frequency of x between lo and hi Hz (a Hann-windowed DFT,
// searched on a grid and refined by golden section).
double PeakFrequency(const std::vector<double>& x, double rate, double lo, double hi) {
    std::vector<double> w(x.size());
    for (std::size_t n = 0; n < x.size(); ++n)
        w[n] = x[n] * (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(n) /
                                            static_cast<double>(x.size())));
    auto magnitude = [&](double f) {
        std::complex<double> s = 0.0;
        const std::complex<double> turn = std::polar(1.0, -2.0 * std::numbers::pi * f / rate);
        std::complex<double> p = 1.0;
        for (double v : w) {
            s += v * p;
            p *= turn;
        }
        return std::abs(s);
    };
    double best = lo, bestMagnitude = -1.0;
    for (double f = lo; f <= hi; f += 1.0)
        if (const double m = magnitude(f); m > bestMagnitude) {
            bestMagnitude = m;
            best = f;
        }
    double a = best - 1.0, b = best + 1.0;
    for (int i = 0; i < 40; ++i) {
        const double m1 = a + (b - a) * 0.382, m2 = a + (b - a) * 0.618;
        if (magnitude(m1) < magnitude(m2))
            a = m1;
        else
            b = m2;
    }
    return (a + b) / 2.0;
}

TEST_F(FaustExportTest, InstrumentPlaysItsNoteInTune) {
    fs::copy_file(fs::path(KYMATA_SOURCE_DIR) / "examples/plucked-string.kym",
                  work_ / "string.kym");
    ExportAndCompile(work_, {"string"}, "--instrument");
    for (double hz : {440.0, 261.6255653005986, 1046.5022612023945}) {
        SCOPED_TRACE(hz);
        const int rate = 48000;
        const std::vector<double> out = RenderProgram(
            work_ / "string", rate, 24000, "", "freq=" + std::to_string(hz) + " gain=1 gate=1");
        std::vector<double> left;
        for (std::size_t k = 2 * 2400; k < out.size(); k += 2)
            left.push_back(out[k]);
        const double peak = *std::max_element(left.begin(), left.end());
        EXPECT_GT(peak, 0.05);
        EXPECT_LT(peak, 1.0);
        const double f = PeakFrequency(left, rate, hz * 0.9, hz * 1.1);
        EXPECT_NEAR(1200.0 * std::log2(f / hz), 0.0, 3.0) << f << " Hz";
    }
}

TEST_F(FaustExportTest, WebAssemblyBackendTakesTheProgramAndTheInstrument) {
    for (const char* options : {"", "--instrument"}) {
        SCOPED_TRACE(options);
        const fs::path dsp = work_ / "bowed.dsp";
        ASSERT_EQ(Shell(Cli(std::string("export ") + options + " " +
                            Quote((fs::path(KYMATA_SOURCE_DIR) / "examples/bowed-string.kym")) +
                            " " + Quote(dsp))),
                  0);
        EXPECT_EQ(Shell("faust -lang wasm " + Quote(dsp) + " -o " + Quote(work_ / "bowed.wasm") +
                        " >/dev/null 2>&1"),
                  0);
        EXPECT_GT(fs::file_size(work_ / "bowed.wasm"), 1000u);
    }
}

// What cannot be exported is refused with its reason, and an existing target
// keeps what it held.
TEST_F(FaustExportTest, RefusesWhatItCannotExportAndLeavesTheTarget) {
    Model empty;
    SettingsBlock settings;
    Save("empty", empty, settings);
    Model bad;
    bad.masses.insert(MakeMass(30.0, 1.0, 0.0));
    bad.masses.insert(MakeMass(30.0, 0.0, 0.0));
    bad.links.insert(MakeLink(0, 1, kLinkNorm, 1.0, 1.0));
    Save("bad", bad, settings);
    bad.masses[0].m = std::nan("");
    FaustExportResult direct = ExportFaustProgram(bad, settings, {});
    EXPECT_EQ(direct.error, FaustExportError::kBadNumber);
    EXPECT_TRUE(direct.program.empty());

    std::ofstream(work_ / "keep.dsp") << "old";
    const std::string err = (work_ / "err").string();
    EXPECT_EQ(Shell(Cli("export " + Quote(work_ / "empty.kym") + " " + Quote(work_ / "keep.dsp") +
                        " 2>" + Quote(err))),
              2);
    std::stringstream message;
    message << std::ifstream(err).rdbuf();
    EXPECT_NE(message.str().find("cannot be exported: the model has no masses"), std::string::npos)
        << message.str();
    std::stringstream kept;
    kept << std::ifstream(work_ / "keep.dsp").rdbuf();
    EXPECT_EQ(kept.str(), "old");

    // A folder where the program should go: nothing written, exit 5.
    fs::create_directories(work_ / "folder.dsp");
    EXPECT_EQ(Shell(Cli("export " + Quote(work_ / "bad.kym") + " " + Quote(work_ / "folder.dsp") +
                        " 2>/dev/null")),
              5);
    EXPECT_TRUE(fs::is_empty(work_ / "folder.dsp"));
}

} // namespace
} // namespace kymata
