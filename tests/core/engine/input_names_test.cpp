// SPDX-License-Identifier: GPL-3.0-or-later
// An input file named with letters beyond ASCII: the model file keeps the name
// as Windows-1252 (the JSON form writes it so); the file on this system has
// the letters' UTF-8 bytes, and is found.
#include "core/engine/simulation.h"
#include "core/model/json_file.h"
#include "tests/core/engine/work_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kymata {
namespace {

class InputNames : public testing::WorkDirTest {};

TEST_F(InputNames, AHandWrittenJsonNameOpensTheFileItShows) {
    const std::string shown = "Gl\xC3\xB6"
                              "ckchen.wav"; // "Glöckchen.wav" in UTF-8
    const std::string json = R"({"format": "Kymata model", "version": 1,
        "masses": {"items": [{"x": 1, "y": 1}]},
        "settings": {"renderOptions": {"inputFile": ")" +
                             shown + R"("}}})";
    Model model;
    SettingsBlock settings;
    ASSERT_EQ(ReadJson(json, model, settings).message, "");
    const std::string stored = settings.renderOptions.inputFileString();
    EXPECT_EQ(stored, "Gl\xF6"
                      "ckchen.wav"); // the field as a model file holds it

    std::filesystem::create_directory("songs");
    const std::vector<std::uint8_t> wave = StereoWave({{100, -100}, {200, -200}});
    WriteAll("songs/" + shown, wave);
    const struct {
        std::string field, model, expected;
    } cases[] = {
        {"songs/" + stored, "", "songs/" + shown},
        {stored, "songs/bell.kym", "songs/" + shown}, // beside the model
        {"C:\\KLANG\\" + stored, "songs/bell.kym", "songs/" + shown},
        {"songs/" + shown, "", "songs/" + shown}, // UTF-8 bytes, as the desktop stores them
        {"songs/none-\xF6.wav", "", "songs/none-\xF6.wav"}, // nothing: as stored
    };
    for (const auto& c : cases)
        EXPECT_EQ(InputPathBesideModel(c.field, c.model), c.expected) << c.field;
}

} // namespace
} // namespace kymata
