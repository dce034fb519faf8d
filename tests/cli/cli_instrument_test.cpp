// SPDX-License-Identifier: GPL-3.0-or-later
// kymata-cli modes, the modes in info, and render --midi, run as a program.
#include "core/instrument/midi_file.h"
#include "core/instrument/midi_render.h"
#include "tests/cli/cli_render_fixture.h"
#include "tests/core/instrument/song.h"
#include "tests/core/instrument/test_instruments.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <thread>

#include <sys/stat.h>

namespace kymata {
namespace {

using testing::MakeLink;
using testing::MakeMass;

namespace fs = std::filesystem;

// Runs in a folder of its own, with the working folders inside it.
class CliInstrumentTest : public testing::CliRenderTest {
protected:
    // The single spring: a free mass of 30 on a post, 503.7 Hz at 22050 Hz.
    void SaveSpring(const std::string& path, double stiffness = 0.3) {
        // Mass 0 is the fixed post and mass 1 the free mass; link 0 joins them without damping.
        // The figures expected below fit w * w = 1e9 * k / m: 0.3 / 30 gives w = 3162 rad/s, or
        // 503.29 Hz. Stepping at 22050 Hz raises that to 22050 / pi * asin(w / 44100) = 503.72 Hz.
        Model model;
        SettingsBlock settings;
        model.masses.insert(MakeMass(1e300, 0.0, 0.0, true));
        model.masses.insert(MakeMass(30.0, 1.0, 0.0));
        model.links.insert(MakeLink(0, 1, kLinkNorm, stiffness, 0.0));
        Save(path, model, settings);
    }
    testing::CliRun Run(const std::vector<std::string>& args) {
        return testing::RunCli(args, ".", Env());
    }
};

TEST_F(CliInstrumentTest, ModesPrintsNumbersOnlyAndWarnsOnStderr) {
    Model model;
    SettingsBlock settings;
    testing::PluckedString(12, model, settings, 0.0);
    Save("string.kym", model, settings);
    // The rate on the command line has to match the one given to AnalyseModes below, because
    // stepping in time shifts each frequency a little with the rate.
    testing::CliRun r = Run({"modes", "string.kym", "--count", "3", "--rate", "48000"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto lines = r.lines();
    ASSERT_EQ(lines.size(), 3u);
    const ModeAnalysis expected = AnalyseModes(model, settings, 48000);
    // The program prints four decimals, so rounding alone can put a line up to 0.00005 Hz off the
    // computed value.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(std::stod(lines[i]), expected.frequenciesHz[i], 1e-4) << lines[i];
    EXPECT_EQ(Run({"modes", "string.kym"}).lines().size(), 12u); // fewer modes than 20

    SaveSpring("spring.kym");
    r = Run({"modes", "spring.kym"});
    // Comparing the whole output also pins the format: one mode, one line, four decimals and no
    // unit, so that other programs can read it.
    EXPECT_EQ(r.out, "503.7244\n");

    // With k = 5000 and m = 30, w = sqrt(1e9 * 5000 / 30) = 408248 rad/s. A step is stable while w
    // / rate stays below 2, which asks for a rate above 204124 Hz, the figure in the warning.
    SaveSpring("stiff.kym", 5000.0);
    r = Run({"modes", "stiff.kym"});
    EXPECT_EQ(r.status, 0);
    // A mode too fast for the rate is printed as half the rate, 22050 / 2, and the run still
    // succeeds; only stderr tells that the number is a limit.
    EXPECT_EQ(r.out, "11025.0000\n");
    EXPECT_NE(r.err.find("warning: unstable at 22050 Hz: it needs more than 204124 Hz"),
              std::string::npos)
        << r.err;

    // A lone fixed mass has no modes, so stdout stays empty and the reason goes to stderr.
    Model still;
    still.masses.insert(MakeMass(30.0, 0.0, 0.0, true));
    Save("still.kym", still, SettingsBlock{});
    r = Run({"modes", "still.kym"});
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("warning: no mass of the model moves"), std::string::npos) << r.err;

    EXPECT_EQ(Run({"modes", "string.kym", "--count", "0"}).status, 1);

    // The string model is changed only after the checks that need it whole. A mass the model
    // cannot play with is a warning for this command, not a failure, so the status stays 0.
    model.masses[3].m = -30.0;
    Save("negative.kym", model, settings);
    r = Run({"modes", "negative.kym"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(
        r.err.find("warning: Mass 3: m must be 0 or a positive number, so the model cannot play"),
        std::string::npos)
        << r.err;
    // The bad mass must be the reason given; a remark about missing springs would send the user to
    // the wrong place.
    EXPECT_EQ(r.err.find("no link acts as a spring"), std::string::npos) << r.err;
}

TEST_F(CliInstrumentTest, InfoNamesTheFundamentalAndTheStability) {
    SaveSpring("spring.kym");
    testing::CliRun r = Run({"info", "spring.kym"});
    // B4 is 493.88 Hz, and 1200 * log2(503.72 / 493.88) is 34 cents.
    EXPECT_NE(r.out.find("Fundamental:   503.72 Hz, B4 +34 cents\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Stability:     stable at 22050 Hz\n"), std::string::npos) << r.out;
    SaveSpring("stiff.kym", 5000.0);
    r = Run({"info", "stiff.kym"});
    EXPECT_NE(r.out.find("Stability:     unstable at 22050 Hz: it needs more than 204124 Hz "
                         "(stiffest: link 0, mass 1)\n"),
              std::string::npos)
        << r.out;
    // Built by hand because SaveSpring always gives the free mass a weight of 30. Only the sign of
    // that mass differs from the default spring.
    Model negative;
    negative.masses.insert(MakeMass(1e300, 0.0, 0.0, true));
    negative.masses.insert(MakeMass(-30.0, 1.0, 0.0));
    negative.links.insert(MakeLink(0, 1, kLinkNorm, 0.3, 0.0));
    Save("negative.kym", negative, SettingsBlock{});
    r = Run({"info", "negative.kym"});
    EXPECT_NE(r.out.find("Fundamental:   none (Mass 1: m must be 0 or a positive number)\n"),
              std::string::npos)
        << r.out;
    // Without a valid mass there is no frequency to judge, so the stability line is left out
    // rather than filled with a guess.
    EXPECT_EQ(r.out.find("Stability:"), std::string::npos) << r.out;
    // As an instrument every key plays; the top ones cost more.
    r = Run({"info", std::string(KYMATA_SOURCE_DIR) + "/examples/plucked-string.kym"});
    // Only the words around the figures are compared, which leaves the key and the amount of work
    // free to change with the example or the engine.
    EXPECT_NE(r.out.find("Instrument:    every key plays; up to "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("x the work above "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" (at 48000 Hz)\n"), std::string::npos) << r.out;
}

// The file holds exactly what the instrument plays for the song's events at
// their frames: the samples the plugin and the desktop program give too.
TEST_F(CliInstrumentTest, RenderMidiWritesWhatTheInstrumentPlays) {
    Model model;
    SettingsBlock settings;
    testing::PluckedString(16, model, settings);
    // The rate is stored in the model and no --rate is given below, so the program has to take
    // 32000 from the file. The reference is prepared at the same rate.
    settings.renderOptions.sampleRate = 32000;
    Save("string.kym", model, settings);
    auto prepared = testing::PrepareOrFail(model, settings, 32000);
    ASSERT_TRUE(prepared);
    // The file's bytes and the song given to RenderMidi are both built from the instrument's root
    // note, so the two renders get the same notes.
    WriteAll("song.mid", testing::SongBytes(prepared->rootNote()));
    std::vector<float> expected;
    const MidiRenderReport report = RenderMidi(*prepared, testing::Song(prepared->rootNote()), {},
                                               [&](const float* l, const float* r, int n) {
                                                   for (int i = 0; i < n; ++i) {
                                                       // Left and right are interleaved here because a
                                                       // stereo WAV file stores its samples in that order.
                                                       expected.push_back(l[i]);
                                                       expected.push_back(r[i]);
                                                   }
                                                   return true;
                                               });

    // 32-bit float output keeps the samples as the core computes them. At 16 or 24 bits rounding
    // would rule out the exact comparison below.
    testing::CliRun r =
        Run({"render", "string.kym", "out.wav", "--midi", "song.mid", "--bits", "32f"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("limited"), std::string::npos) << r.err;
    const auto bytes = ReadAll("out.wav");
    ASSERT_GT(bytes.size(), 44u);
    // Byte 24 of a WAV file with its fmt chunk first holds the sample rate; byte 34, read further
    // down, holds the bits per sample.
    EXPECT_EQ(Le32(bytes, 24), 32000u);
    // The samples are the data chunk's.
    std::size_t at = 12;
    // Chunks start after the 12 bytes of RIFF, size and WAVE. Each has a 4-byte name and a 4-byte
    // size, so the next one lies 8 + size bytes on. A float file may carry other chunks before its
    // data, so offset 44 cannot be taken for granted.
    while (at + 8 <= bytes.size() && std::memcmp(&bytes[at], "data", 4) != 0)
        at += 8 + Le32(bytes, at + 4);
    // If the walk ends without finding a data chunk, at + 8 is past the end and the test stops
    // here, before the reads below.
    ASSERT_LE(at + 8, bytes.size());
    // A frame takes 8 bytes: two channels of 4-byte floats.
    ASSERT_EQ(Le32(bytes, at + 4), 8 * report.frames);
    std::vector<float> written(static_cast<std::size_t>(2 * report.frames));
    std::memcpy(written.data(), &bytes[at + 8], 4 * written.size());
    EXPECT_EQ(written, expected);

    // These depths are checked by their header only, as their samples are rounded. Each run
    // replaces the out.wav of the one before.
    for (const char* bits : {"16", "24"}) {
        r = Run({"render", "string.kym", "out.wav", "--midi", "song.mid", "--bits", bits});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Le16(ReadAll("out.wav"), 34), std::stoi(bits));
    }
}

TEST_F(CliInstrumentTest, RenderMidiRefusesWithTheReasonAndWritesNothing) {
    SaveSpring("spring.kym"); // its outputs are on its post
    Model model;
    SettingsBlock settings;
    testing::PluckedString(8, model, settings);
    Save("string.kym", model, settings);
    std::vector<std::uint8_t> song = testing::SongBytes(60);
    WriteAll("song.mid", song);
    // The last chunk keeps its declared length but loses its final 10 bytes, so the parser finds
    // it running past the end of the file.
    song.resize(song.size() - 10);
    WriteAll("cut.mid", song);
    // One note after 0x0FFFFFFF quarters of 16.7 s: far beyond what a WAV file holds.
    testing::Track endless;
    // The file has one tick to the quarter, and 0x0FFFFFFF is the largest delta time MIDI files
    // allow. 268435455 quarters of 16.777215 s make the 4503599342 s in the message. The limit
    // named beside it is 2^32 bytes / (22050 * 4 bytes a second) = 48696 s.
    endless.Tempo(0, 0xFFFFFF).Event(0x0FFFFFFF, {0x90, 60, 100});
    WriteAll("endless.mid", testing::SmfFile(0, 1, {endless.Chunk()}));
    struct Case {
        // Added after "render string.kym out.wav". In this table status 1 goes with options that
        // are wrong or do not fit together, and status 2 with a song or model that cannot be used.
        std::vector<std::string> args;
        int status;
        const char* reason;
    } const cases[] = {
        {{"--midi", "cut.mid"}, 2, "cut.mid: Damaged MIDI file: chunk 7 runs past the end"},
        {{"--midi", "none.mid"}, 2, "none.mid: Cannot open none.mid: No such file or directory."},
        {{"--midi", "."}, 2, "Cannot open .: it is a directory."},
        {{"--midi", "endless.mid"},
         2,
         "endless.mid: the song lasts 4503599342 s, longer than a WAV file of 16-bit samples at "
         "22050 Hz can hold (48696 s)"},
        {{"--midi", "song.mid", "--model", "spring.kym"},
         2,
         "spring.kym: The outputs are on fixed masses"},
        {{"--midi", "song.mid", "--voices", "65"}, 1, "from 1 to 64"},
        {{"--midi", "song.mid", "--root", "H2"}, 1, "a note name"},
        {{"--midi", "song.mid", "--bits", "8"}, 1, "wants 16, 24 or 32f"},
        {{"--midi", "song.mid", "--length", "2"}, 1, "excludes"},
        {{"--voices", "4"}, 1, "--midi"},
        {{"--midi", "song.mid", "--rate", "200000"}, 1, "from 22050 to 192000 Hz with --midi"},
        {{"--midi", "song.mid", "--rate", "8000"}, 1, "from 22050 to 192000 Hz with --midi"},
        {{"--rate", "96000"}, 1, "from 1 to 65535 Hz"},
        {{"--midi", "song.mid", "--gain", "13"}, 1, "--gain: wants a level in dB, from -60 to 12"},
        {{"--midi", "song.mid", "--tuning", "500"}, 1, "from 392 to 494"},
        {{"--midi", "song.mid", "--velocity-curve", "medium"}, 1, "soft, linear or hard"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"render", "string.kym", "out.wav"};
        for (std::size_t i = 0; i < c.args.size(); ++i) {
            // "--model" is a mark of this table and is not passed on: the value after it replaces
            // string.kym, and ++i steps over that value.
            if (c.args[i] == "--model")
                args[1] = c.args[++i];
            else
                args.push_back(c.args[i]);
        }
        const testing::CliRun r = Run(args);
        EXPECT_EQ(r.status, c.status) << c.reason;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        // The cases share one folder and one output name, so a file left by an early case would
        // also fail those after it.
        EXPECT_FALSE(fs::exists("out.wav")) << c.reason;
        EXPECT_TRUE(WorkFolders().empty()) << c.reason;
    }
}

// One track of events (delta ticks, bytes) at 960 ticks a second.
testing::Bytes
OneTrackSong(const std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>>& events) {
    testing::Track t;
    for (const auto& [delta, bytes] : events) {
        // The delta is written as a variable-length number and the event bytes follow unchanged,
        // so each event has to bring its own status byte.
        testing::PutVlq(t.data, delta);
        t.data.insert(t.data.end(), bytes.begin(), bytes.end());
    }
    // There are 480 ticks to the quarter and no tempo event. MIDI files then play at 120 quarters
    // a minute, two a second, which gives the 960 ticks a second.
    return testing::SmfFile(0, 480, {t.Chunk()});
}

// Controllers at rest leave faders.kym as drawn; a loud chord is reported
// with the gain to try; --gain, --mpe and a host's rate of 96 kHz play.
TEST_F(CliInstrumentTest, RenderMidiFadersAtRestGainAndTheLimitReport) {
    const std::string faders = std::string(KYMATA_SOURCE_DIR) + "/examples/faders.kym";
    WriteAll("plain.mid", OneTrackSong({{0, {0x90, 61, 100}}, {960, {0x80, 61, 0}}}));
    // The same note as in plain.mid, preceded by modulation (1) and expression (11) at 0. An
    // instrument that took expression 0 as silence would differ from the plain render.
    WriteAll(
        "rest.mid",
        OneTrackSong(
            {{0, {0xB0, 1, 0}}, {0, {0xB0, 11, 0}}, {0, {0x90, 61, 100}}, {960, {0x80, 61, 0}}}));
    ASSERT_EQ(Run({"render", faders, "plain.wav", "--midi", "plain.mid"}).status, 0);
    ASSERT_EQ(Run({"render", faders, "rest.wav", "--midi", "rest.mid"}).status, 0);
    EXPECT_EQ(ReadAll("plain.wav"), ReadAll("rest.wav"));

    // Four notes at full velocity start together, and All Notes Off (123) ends them a second
    // later.
    WriteAll("chord.mid", OneTrackSong({{0, {0x90, 61, 127}},
                                        {0, {0x90, 65, 127}},
                                        {0, {0x90, 68, 127}},
                                        {0, {0x90, 73, 127}},
                                        {960, {0xB0, 123, 0}}}));
    testing::CliRun r = Run({"render", faders, "loud.wav", "--midi", "chord.mid", "--gain", "12"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("% of samples limited; try --gain "), std::string::npos) << r.err;
    // The same chord 18 dB lower must pass without the limiter report, which shows that the report
    // follows the level and not the song.
    r = Run({"render", faders, "soft.wav", "--midi", "chord.mid", "--gain", "-6", "--rate", "96000",
             "--mpe", "--velocity-curve", "hard"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("limited"), std::string::npos) << r.err;
    const auto bytes = ReadAll("soft.wav");
    ASSERT_GT(bytes.size(), 44u);
    EXPECT_EQ(Le32(bytes, 24), 96000u);
}

// An MPE song (a note on each of two member channels, one bent, the other
// under a pressure sweep) renders with --mpe exactly as the core plays it,
// and the sweep adds no jump.
TEST_F(CliInstrumentTest, RenderMidiPlaysMpeAsTheCoreDoes) {
    Model model;
    SettingsBlock settings;
    testing::PluckedString(16, model, settings);
    settings.renderOptions.sampleRate = 44100;
    Save("string.kym", model, settings);
    auto prepared = testing::PrepareOrFail(model, settings, 44100);
    ASSERT_TRUE(prepared);
    const auto root = static_cast<std::uint8_t>(prepared->rootNote());
    // Status bytes 0x91 and 0x92 are channels 2 and 3, leaving channel 1 as the manager of an MPE
    // zone. The bend 0x48 << 7 = 9216 is 1024 above the centre of 8192, an eighth of the way up,
    // and comes at 480 ticks, or 0.5 s.
    std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> events = {
        {0, {0x91, root, 100}},
        {0, {0x92, static_cast<std::uint8_t>(root + 4), 100}},
        {480, {0xE1, 0x00, 0x48}}};
    // Sixteen pressure steps from 0 to 120, 24 ticks or 25 ms apart, run from 0.525 s to 0.9 s on
    // the second note's channel.
    for (int k = 0; k <= 127; k += 8)
        events.push_back({24, {0xD2, static_cast<std::uint8_t>(k)}});
    events.push_back({960, {0xB0, 123, 0}});
    const testing::Bytes song = OneTrackSong(events);
    WriteAll("mpe.mid", song);
    MidiFile parsed;
    std::string error;
    // The reference is parsed from the very bytes written to mpe.mid, so a difference in the
    // result cannot come from the song.
    ASSERT_TRUE(parsed.parse(song.data(), song.size(), error)) << error;
    InstrumentOptions options;
    options.mpe = true;
    std::vector<float> expected, left;
    const MidiRenderReport report =
        RenderMidi(*prepared, parsed, options, [&](const float* l, const float* r, int n) {
            for (int i = 0; i < n; ++i) {
                expected.push_back(l[i]);
                expected.push_back(r[i]);
                left.push_back(l[i]);
            }
            return true;
        });
    testing::CliRun r =
        Run({"render", "string.kym", "out.wav", "--midi", "mpe.mid", "--mpe", "--bits", "32f"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto bytes = ReadAll("out.wav");
    std::size_t at = 12;
    while (at + 8 <= bytes.size() && std::memcmp(&bytes[at], "data", 4) != 0)
        at += 8 + Le32(bytes, at + 4);
    ASSERT_LE(at + 8, bytes.size());
    ASSERT_EQ(Le32(bytes, at + 4), 8 * report.frames);
    std::vector<float> written(static_cast<std::size_t>(2 * report.frames));
    std::memcpy(written.data(), &bytes[at + 8], 4 * written.size());
    EXPECT_EQ(written, expected);
    auto largestStep = [&](double from, double to) {
        double step = 0.0;
        // Starting one sample after the window's first keeps left[i - 1] valid even when from is
        // 0; the size check covers a render shorter than the window.
        for (auto i = static_cast<std::size_t>(from * 44100) + 1;
             i < static_cast<std::size_t>(to * 44100) && i < left.size(); ++i)
            step = std::max(step, static_cast<double>(std::abs(left[i] - left[i - 1])));
        return step;
    };
    // The first window ends before the bend and gives the string's own largest step, attack
    // included. The second covers the sweep from 0.55 s on and stops before the notes end at 1.9
    // s. A click at a pressure change would show as a larger step.
    EXPECT_LE(largestStep(0.55, 1.5), 2.0 * largestStep(0.0, 0.45));
}

// The sound never replaces the model, the song or the input file it is made
// from; a link is written through; a folder or FIFO is refused before the
// render and left as it is.
TEST_F(CliInstrumentTest, RenderMidiKeepsItsSourcesAndWritesOnlyPlainFiles) {
    Model model;
    SettingsBlock settings;
    testing::PluckedString(8, model, settings);
    settings.renderOptions.setInputFile("input.wav");
    Save("string.kym", model, settings);
    WriteAll("input.wav", StereoWave({{100, -100}, {200, -200}}));
    WriteAll("song.mid", testing::SongBytes(60));
    // Kept to prove that a refused run leaves its sources unchanged byte for byte, beyond
    // returning the right status.
    const auto modelBytes = ReadAll("string.kym");
    const auto songBytes = ReadAll("song.mid");
    const auto inputBytes = ReadAll("input.wav");
    // The link has another name but leads to the song, so comparing the paths as text would miss
    // it.
    fs::create_symlink("song.mid", "song-link.mid");
    for (const char* out : {"string.kym", "song.mid", "song-link.mid", "input.wav"}) {
        const testing::CliRun r = Run({"render", "string.kym", out, "--midi", "song.mid"});
        EXPECT_EQ(r.status, 1) << out;
        EXPECT_NE(r.err.find("is the model, the song or the input file"), std::string::npos)
            << r.err;
    }
    EXPECT_EQ(ReadAll("string.kym"), modelBytes);
    EXPECT_EQ(ReadAll("song.mid"), songBytes);
    EXPECT_EQ(ReadAll("input.wav"), inputBytes);

    fs::create_directory("sounds");
    // The link's target does not exist yet, so the render has to create it in the other folder and
    // leave the link in place.
    fs::create_symlink("sounds/take.wav", "take.wav");
    testing::CliRun r = Run({"render", "string.kym", "take.wav", "--midi", "song.mid"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink("take.wav"));
    const auto written = ReadAll("sounds/take.wav");
    ASSERT_GT(written.size(), 44u);
    EXPECT_EQ(std::string(written.begin(), written.begin() + 4), "RIFF");

    // Opening a FIFO for writing blocks until something reads it. Nothing does here, so a program
    // that simply opened its target would hang.
    ASSERT_EQ(mkfifo("fifo.wav", 0600), 0);
    for (const char* out : {"sounds", "fifo.wav"}) {
        r = Run({"render", "string.kym", out, "--midi", "song.mid"});
        EXPECT_EQ(r.status, 5) << out;
        EXPECT_NE(r.err.find(std::string("Cannot save ") + out), std::string::npos) << r.err;
    }
    EXPECT_EQ(fs::status("fifo.wav").type(), fs::file_type::fifo);
    EXPECT_TRUE(WorkFolders().empty());
}

TEST_F(CliInstrumentTest, RenderMidiOfASongWithoutNotesSaysTheFileIsSilent) {
    Model model;
    SettingsBlock settings;
    testing::PluckedString(8, model, settings);
    Save("string.kym", model, settings);
    testing::Track quiet;
    // A note-on with velocity 0 counts as a note-off in MIDI, so this track has events, and even a
    // sustain pedal, but starts no note.
    quiet.Event(0, {0x90, 60, 0}).Event(480, {0x80, 60, 0}).Event(0, {0xB0, 64, 127});
    WriteAll("quiet.mid", testing::SmfFile(0, 480, {quiet.Chunk()}));
    const testing::CliRun r = Run({"render", "string.kym", "out.wav", "--midi", "quiet.mid"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("warning: quiet.mid holds no notes; out.wav is silent"), std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::exists("out.wav"));
}

TEST_F(CliInstrumentTest, CtrlCStopsAMidiRenderAndLeavesNothing) {
    Model model;
    SettingsBlock settings;
    testing::PluckedString(16, model, settings, 0.0);
    Save("string.kym", model, settings);
    // One note held for an hour.
    testing::Track held;
    // 3600 * 960 ticks at 960 a second are 3600 s, meant to keep the render busy while the signal
    // arrives.
    held.Event(0, {0x90, 60, 100}).Event(3600 * 960, {0x80, 60, 0});
    WriteAll("hour.mid", testing::SmfFile(0, 480, {held.Chunk()}));
    // Spawn gives back the process id while the program runs, which the signal and waitpid below
    // need.
    const pid_t pid = Spawn({"render", "string.kym", "out.wav", "--midi", "hour.mid"}, "err.txt");
    bool started = false;
    for (int i = 0; i < 400 && !started; ++i) {
        for (const fs::path& folder : WorkFolders()) {
            std::error_code ec;
            started = started || fs::file_size(folder / "midi-render.wav", ec) > 44;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_TRUE(started) << Text("err.txt");
    kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The program has to end by its own exit, not be killed by the signal, to have had the chance
    // to clean up. Its status 130 is 128 + SIGINT (2), as shells report it.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_NE(Text("err.txt").find("render stopped"), std::string::npos) << Text("err.txt");
    EXPECT_FALSE(fs::exists("out.wav"));
    EXPECT_TRUE(WorkFolders().empty());
}

} // namespace
} // namespace kymata
