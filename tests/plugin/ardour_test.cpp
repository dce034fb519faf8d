// SPDX-License-Identifier: GPL-3.0-or-later
// The plugin in a real DAW: Ardour's headless Lua session tool makes a session
// with a MIDI track, the plugin and its "Plucked string" preset, and exports
// it; the export is the command line's render of the same notes. The session
// is opened again where the preset's model file is gone, and plays the copy
// the session saved. Skips, saying why, where Ardour is not installed, where
// no private sound server runs for its engine, or in a sanitizer build (whose
// plugin Ardour cannot load).
#include "tests/plugin/plugin_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/wait.h>

namespace kymata {
namespace {

using namespace testing;

namespace fs = std::filesystem;

// The first ardourN-lua on PATH, newest first; "" when there is none.
std::string FindArdourLua() {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return "";
    for (int version = 9; version >= 6; --version) {
        const std::string name = "ardour" + std::to_string(version) + "-lua";
        std::stringstream folders(path);
        for (std::string folder; std::getline(folders, folder, ':');) {
            const fs::path candidate = fs::path(folder) / name;
            std::error_code ec;
            if (!folder.empty() && fs::is_regular_file(candidate, ec)) return candidate.string();
        }
    }
    return "";
}

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The notes of the test: on and off at frames of the 48 kHz timeline.
const std::vector<TimedMidi> kNotes = {
    {0, {0x90, 60, 100}},     {24000, {0x90, 64, 90}}, {48000, {0x80, 60, 0}},
    {48000, {0x90, 67, 110}}, {72000, {0x80, 64, 0}},  {72000, {0x80, 67, 0}},
};

// A Lua DSP of Ardour's that plays kNotes while the transport rolls: Ardour 7's
// Lua cannot write a MIDI region, but a processor before the plugin can.
std::string NotePlayer() {
    std::string events;
    for (const TimedMidi& e : kNotes) {
        events += "{" + std::to_string(e.frame);
        for (std::uint8_t b : e.bytes)
            events += ", " + std::to_string(b);
        events += "}, ";
    }
    return R"(ardour { ["type"] = "dsp", name = "Kymata Test Notes", category = "Utility",
  license = "GPL-3.0-or-later", author = "Kymata", description = [[Fixed notes.]] }
local events = { )" +
           events + R"( }
function dsp_ioconfig() return { { midi_in = 1, midi_out = 1, audio_in = 0, audio_out = 0 } } end
function dsp_run(_, _, n_samples)
  if not Session:transport_rolling() then return end
  local now, cnt = Session:transport_sample(), 1
  for _, e in ipairs(events) do
    if e[1] >= now and e[1] < now + n_samples then
      midiout[cnt] = { time = e[1] - now + 1, data = { e[2], e[3], e[4] } }
      cnt = cnt + 1
    end
  end
end
)";
}

constexpr const char* kExportPreset = R"(<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="6b1f3c0e-5a3d-4f1e-9c2b-4b796d617461" name="Kymata float WAV">
  <ExportFormat id="20b4ab09-6452-4cb3-bd66-b921cdbd2942"/>
  <ExportFilename>
    <Folder relative="1" path="export"/>
    <Field name="label" enabled="1"/>
  </ExportFilename>
</ExportPreset>
)";

// arg: session folder, export folder, preset label ("" opens the session
// that is there instead of making one).
constexpr const char* kSessionScript = R"(
local dir, out, preset = arg[1], arg[2], arg[3]
assert(AudioEngine:set_backend("PulseAudio", "", ""), "no PulseAudio backend")
ARDOUR.config():set_output_auto_connect(0)
local s
if preset ~= "" then
  s = create_session(dir, "kymata", 48000)
  assert(s, "create_session failed")
  local info = ARDOUR.LuaAPI.new_plugin_info("urn:kymata:instrument", ARDOUR.PluginType.LV2)
  assert(not info:isnil(), "Kymata not found")
  local tl = s:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
    ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), false, info, nil, nil, 1,
    "Kymata", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
  assert(tl:size() == 1, "no MIDI track")
  local tr = tl:front():to_track()
  local plugin = tr:nth_plugin(0):to_insert():plugin(0)
  local pr = plugin:preset_by_label(preset)
  assert(pr, "no preset " .. preset)
  assert(plugin:load_preset(pr), "preset not loaded")
  local notes = ARDOUR.LuaAPI.new_luaproc(s, "Kymata Test Notes")
  assert(not notes:isnil(), "no note player")
  assert(tr:add_processor_by_index(notes, 0, nil, true) == 0, "note player not added")
  tr:output():disconnect_all(nil)
  local master = s:master_out()
  for c = 0, 1 do tr:output():audio(c):connect(master:input():audio(c):name()) end
  s:save_state("", false, false, false, false, false)
  notes = nil; plugin = nil; tr = nil; tl = nil
else
  s = load_session(dir, "kymata")
  assert(s, "load_session failed")
end
ARDOUR.LuaAPI.usleep(500000)
local e = s:simple_export()
e:set_folder(out)
e:set_name("kymata")
e:set_range(0, 48000 * 4)
assert(e:set_preset("6b1f3c0e-5a3d-4f1e-9c2b-4b796d617461"), "export preset not found")
assert(e:run_export(), "export failed")
e = nil
collectgarbage()
close_session()
print("KYMATA-ARDOUR-OK")
)";

class ArdourTest : public PluginFixture {
protected:
    void SetUp() override {
#ifdef KYMATA_PLUGIN_SANITIZED
        GTEST_SKIP() << "this build's plugin has AddressSanitizer in it, which Ardour cannot "
                        "load; run this test from a build without KYMATA_SANITIZE";
#endif
        lua_ = FindArdourLua();
        if (lua_.empty())
            GTEST_SKIP() << "Ardour is not installed (no ardour6-lua ... ardour9-lua on PATH)";
        const char* sound = std::getenv("KYMATA_SOUND_SERVER");
        if (sound == nullptr || std::string(sound) != "1")
            GTEST_SKIP() << "no private sound server for Ardour's engine (scripts/test starts one)";
        PluginFixture::SetUp();
        // Ardour reads its scripts and export presets from its own folder of
        // the configuration: a private one here.
        const std::string name = fs::path(lua_).filename().string();
        const fs::path config = dir_ / "config" / name.substr(0, name.size() - 4);
        fs::create_directories(config / "scripts");
        fs::create_directories(config / "export");
        std::ofstream(config / "scripts" / "kymata_notes.lua") << NotePlayer();
        std::ofstream(config / "export" / "kymata-float.preset") << kExportPreset;
        std::ofstream(dir_ / "session.lua") << kSessionScript;
        // A copy of the bundle, whose preset files the test may take away.
        fs::create_directories(dir_ / "lv2");
        fs::copy(fs::path(KYMATA_LV2_BUNDLE), dir_ / "lv2" / "kymata.lv2",
                 fs::copy_options::recursive);
    }

    // Runs the session script; what Ardour printed goes to output. Ardour
    // 7.3's session tool now and then aborts on a double free of its own (with
    // its own synth in place of this plugin too): such a run is tried again.
    bool RunArdour(const std::string& preset, const fs::path& out, std::string& output) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            std::error_code ignored;
            if (!preset.empty()) fs::remove_all(dir_ / "session", ignored);
            fs::remove_all(out, ignored);
            fs::create_directories(out);
            const fs::path log = dir_ / "ardour.log";
            const std::string command =
                "env XDG_CONFIG_HOME=" + Quote((dir_ / "config").string()) +
                " LV2_PATH=" + Quote((dir_ / "lv2").string() + ":/usr/lib/lv2") + " timeout 300 " +
                Quote(lua_) + " " + Quote((dir_ / "session.lua").string()) + " " +
                Quote((dir_ / "session").string()) + " " + Quote(out.string()) + " " +
                Quote(preset) + " >" + Quote(log.string()) + " 2>&1 </dev/null";
            const int status = std::system(command.c_str());
            std::ifstream in(log);
            output.assign(std::istreambuf_iterator<char>(in), {});
            const bool aborted = WIFEXITED(status) && WEXITSTATUS(status) == 134;
            if (!aborted) {
                return WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                       output.find("KYMATA-ARDOUR-OK") != std::string::npos;
            }
        }
        return false;
    }

    std::string lua_;
};

// Ardour's export is longer than the render (it ends at four seconds; the
// render ends once every voice stays below -90 dBFS): the render's samples
// first, then no more than that fading tail.
void ExpectExportIsRender(const Stereo& exported, const Stereo& rendered) {
    ASSERT_GE(exported.left.size(), rendered.left.size());
    Stereo head{std::vector<float>(exported.left.begin(),
                                   exported.left.begin() +
                                       static_cast<std::ptrdiff_t>(rendered.left.size())),
                std::vector<float>(exported.right.begin(),
                                   exported.right.begin() +
                                       static_cast<std::ptrdiff_t>(rendered.right.size()))};
    for (std::size_t i = 0; i < head.left.size(); ++i) {
        ASSERT_NEAR(head.left[i], rendered.left[i], 1e-6) << "left, frame " << i;
        ASSERT_NEAR(head.right[i], rendered.right[i], 1e-6) << "right, frame " << i;
    }
    const float quiet = std::pow(10.0f, -90.0f / 20.0f);
    for (std::size_t i = rendered.left.size(); i < exported.left.size(); ++i) {
        ASSERT_LT(std::abs(exported.left[i]), quiet) << "left, frame " << i;
        ASSERT_LT(std::abs(exported.right[i]), quiet) << "right, frame " << i;
    }
}

TEST_F(ArdourTest, APresetOnAMidiTrackExportsTheCommandLinesRenderAndTravels) {
    const std::string songFile = WriteSong(kNotes);
    const Stereo rendered = RenderWithCli(
        (fs::path(KYMATA_SOURCE_DIR) / "examples" / "plucked-string.kym").string(), songFile, {});

    std::string output;
    ASSERT_TRUE(RunArdour("Plucked string", dir_ / "first", output)) << output;
    const Stereo first = ReadWav((dir_ / "first" / "export.wav").string());
    ExpectExportIsRender(first, rendered);

    // The session opened where the preset's model is gone: the copy it saved.
    fs::remove(dir_ / "lv2" / "kymata.lv2" / "presets" / "plucked-string.kym");
    ASSERT_TRUE(RunArdour("", dir_ / "again", output)) << output;
    EXPECT_NE(output.find("plucked-string.kym: there is no file there; playing the copy saved "
                          "with the project"),
              std::string::npos)
        << output;
    ExpectSameSamples(ReadWav((dir_ / "again" / "export.wav").string()), first);
}

} // namespace
} // namespace kymata
