// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/plugin/plugin_fixture.h"

#include "core/instrument/instrument_model.h"
#include "core/instrument/midi_file.h"
#include "core/instrument/midi_render.h"

#include <sndfile.h>

#include <cstdlib>
#include <random>
#include <sys/wait.h>

namespace kymata::testing {
namespace {

namespace fs = std::filesystem;

// Sets up a temporary folder, a model copy and an LV2 host for each test, then offers several
// routes from one list of MIDI events to stereo samples. Events go straight into a hosted plugin
// block by block, or are written to a MIDI file that the command line or the core renders. Reading
// that file back gives the plugin the same event times the other routes see. The resulting buffers
// are compared frame by frame. SetUp has to run first, because the paths and the host come from
// it.
constexpr const char* kPluginUri = "urn:kymata:instrument";

// Makes s one literal shell word. A quote inside closes the string, adds an escaped quote and
// reopens it: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

} // namespace

void PluginFixture::SetUp() {
    std::random_device random;
    // The random suffix keeps tests running at the same time out of each other's folders.
    dir_ = fs::temp_directory_path() / ("kymata-plugin-" + std::to_string(random()));
    fs::create_directories(dir_);
    const fs::path model = dir_ / "plucked-string.kym";
    fs::copy_file(fs::path(KYMATA_SOURCE_DIR) / "examples" / "plucked-string.kym", model);
    model_ = model.string();
    // The built bundle first; the system's folder for the LV2 vocabulary.
    host_ = std::make_unique<LilvHost>(std::string(KYMATA_LV2_DIR) + ":/usr/lib/lv2");
}

void PluginFixture::TearDown() {
    host_.reset();
    std::error_code ignored;
    // Setting the variable to any value, even an empty one, keeps the folder for inspection. The
    // error code overload reports a failed removal without throwing.
    if (!std::getenv("KYMATA_KEEP_TEST_DIR")) fs::remove_all(dir_, ignored);
}

const LilvPlugin* PluginFixture::Plugin() const {
    return host_->Find(kPluginUri);
}

std::string PluginFixture::CopyExample(const std::string& name, const fs::path& folder) {
    const fs::path into = folder.empty() ? dir_ : folder;
    fs::create_directories(into);
    const fs::path to = into / name;
    fs::copy_file(fs::path(KYMATA_SOURCE_DIR) / "examples" / name, to,
                  fs::copy_options::overwrite_existing);
    return to.string();
}

// Checks done() before each block and once more after the last, so a condition met by the final
// block still counts. Blocks are not shortened to fit: limit 1000 with frames 480 runs three, 1440
// samples. frames must not be zero, or run never advances.
bool PluginFixture::RunUntil(HostedPlugin& plugin, std::size_t limit, std::uint32_t frames,
                             const std::function<bool()>& done) {
    std::vector<float> left, right;
    for (std::size_t run = 0; run < limit; run += frames) {
        if (done()) return true;
        plugin.Run(frames, left, right);
        if (!plugin.Settle()) return false;
    }
    return done();
}

bool PluginFixture::LoadModel(HostedPlugin& plugin, const std::string& path) {
    if (!plugin.ok()) return false;
    plugin.QueueSetModel(0, path);
    std::vector<float> left, right;
    // A run of zero frames delivers the queued message without using up any audio time, so a
    // following Play still starts at its own frame 0.
    plugin.Run(0, left, right);
    return plugin.Settle() && !plugin.reportedPaths().empty() &&
           plugin.reportedPaths().back() == path;
}

// events must be sorted by frame, since next only moves forward; those at or past frames are not
// sent. blockSizes must not be empty. With sizes 1, 64, 1000 the third block starts at frame 65,
// so an event at frame 100 is queued at offset 35.
Stereo PluginFixture::Play(HostedPlugin& plugin, const std::vector<TimedMidi>& events,
                           std::size_t frames, const std::vector<std::uint32_t>& blockSizes) {
    Stereo out;
    std::size_t next = 0;
    std::size_t done = 0;
    for (std::size_t block = 0; done < frames; ++block) {
        // The last block is cut short so that exactly the requested number of frames is run.
        const std::size_t n =
            std::min<std::size_t>(blockSizes[block % blockSizes.size()], frames - done);
        for (; next < events.size() && events[next].frame < done + n; ++next) {
            plugin.QueueMidi(static_cast<std::uint32_t>(events[next].frame - done),
                             events[next].bytes);
        }
        plugin.Run(static_cast<std::uint32_t>(n), out.left, out.right);
        done += n;
    }
    return out;
}

Stereo PluginFixture::RenderWithCli(const std::string& model, const std::string& song,
                                    const std::vector<std::string>& extra) {
    const fs::path wav = dir_ / "cli.wav";
    // Its working folder stays inside the test's folder too.
    const fs::path runtime = dir_ / "runtime";
    fs::create_directories(runtime);
    std::string command = "env XDG_RUNTIME_DIR=" + ShellQuote(runtime.string()) + " " +
                          ShellQuote(KYMATA_CLI_PATH) + " render " + ShellQuote(model) + " " +
                          ShellQuote(wav.string()) + " --midi " + ShellQuote(song) +
                          " --rate 48000 --bits 32f";
    // Each element becomes its own argument, so an option and its value are passed as two strings.
    for (const std::string& a : extra)
        command += " " + ShellQuote(a);
    command += " >" + ShellQuote((dir_ / "cli.out").string()) + " 2>&1";
    const int status = std::system(command.c_str());
    // system() returns a wait status, and the exit code in it means something only after a normal
    // exit. EXPECT is used because ASSERT cannot return from a function with a result.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;

    return ReadWav(wav.string());
}

Stereo PluginFixture::ReadWav(const std::string& path) {
    Stereo out;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        ADD_FAILURE() << "cannot read " << path << ": " << sf_strerror(nullptr);
        return out;
    }
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.samplerate, 48000);
    EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, SF_FORMAT_FLOAT);
    // info.frames counts one sample per channel, so stereo needs twice as many floats.
    std::vector<float> frames(static_cast<std::size_t>(info.frames) * 2);
    const sf_count_t read = sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    EXPECT_EQ(read, info.frames);
    // Samples are interleaved: indexes 0 and 1 are left and right of frame 0, 2 and 3 of frame 1.
    for (std::size_t i = 0; i + 1 < frames.size(); i += 2) {
        out.left.push_back(frames[i]);
        out.right.push_back(frames[i + 1]);
    }
    return out;
}

std::string PluginFixture::WriteSong(const std::vector<TimedMidi>& song) {
    const fs::path path = dir_ / "song.mid";
    EXPECT_TRUE(WriteSmf(path, song));
    return path.string();
}

std::vector<TimedMidi> PluginFixture::ReadSong(const std::string& path) {
    MidiFile file;
    std::string error;
    EXPECT_TRUE(file.load(path, error)) << error;
    std::vector<TimedMidi> events;
    for (const MidiEvent& e : file.events()) {
        events.push_back({static_cast<std::uint32_t>(MidiFrame(e.seconds, kSongRate)),
                          std::vector<std::uint8_t>(e.bytes, e.bytes + e.size)});
    }
    return events;
}

Stereo PluginFixture::RenderWithInstrument(const std::string& model, const std::string& song,
                                           const InstrumentOptions& options) {
    Stereo out;
    std::string error;
    const auto prepared = LoadInstrumentModel(model, kSongRate, options, error);
    MidiFile file;
    // A model that fails to load short-circuits the test, so error still holds its reason and not
    // one from the MIDI file.
    if (!prepared || !file.load(song, error)) {
        ADD_FAILURE() << error;
        return out;
    }
    RenderMidi(*prepared, file, options, [&out](const float* l, const float* r, int frames) {
        out.left.insert(out.left.end(), l, l + frames);
        out.right.insert(out.right.end(), r, r + frames);
        return true;
    });
    return out;
}

// Compares exactly, with no tolerance, and stops at the first difference. A failed ASSERT leaves
// only this helper; the calling test carries on.
void PluginFixture::ExpectSameSamples(const Stereo& got, const Stereo& expected) {
    ASSERT_EQ(got.left.size(), expected.left.size());
    ASSERT_EQ(got.right.size(), expected.right.size());
    bool sounded = false;
    for (std::size_t i = 0; i < expected.left.size(); ++i) {
        ASSERT_EQ(got.left[i], expected.left[i]) << "left, frame " << i;
        ASSERT_EQ(got.right[i], expected.right[i]) << "right, frame " << i;
        sounded = sounded || expected.left[i] != 0.0f || expected.right[i] != 0.0f;
    }
    EXPECT_TRUE(sounded) << "both are silent: nothing was compared";
}

} // namespace kymata::testing
