// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/dsp/dsp_loader.h"
#include "core/dsp/dsp_program_image.h"
#include "core/dsp/emulated_board.h"
#include "core/dsp/null_board.h"
#include "core/dsp/recording_port.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace kymata {
namespace {

// Feeds program texts to the DSP loader and checks its result, the words sent and the events at
// the port. Load runs a text against a recorder, and the case table covers the record syntax line
// by line. Later tests cover the line length limit, the board's memory limit, files that cannot be
// used and a failed reset. The last two load the real program image into an EmulatedBoard, which
// runs only the program it knows. A load is a reset, the program words and a start, in that order.
struct LoadCase {
    const char* name;
    std::string text;
    bool ok;
    std::vector<std::uint32_t> words;
};

// Runs text through the loader against an always-ready recorder.
struct Loaded {
    bool ok;
    std::vector<PortEvent> events;
    std::vector<std::uint32_t> words;
};
// The host is not given a found board first, since the loader's own reset does the probing. The
// null wait keeps the reset polls from taking real time.
Loaded Load(const std::string& text) {
    RecordingPort rec;
    DspHost host(rec);
    host.setWait(nullptr);
    bool ok = LoadDspProgramText(host, text);
    return {ok, rec.events(), rec.words()};
}

class LoaderCases : public ::testing::TestWithParam<LoadCase> {};

// A failed load still reports the words sent before the bad record, so the word list is compared
// in both outcomes.
TEST_P(LoaderCases, SendsTheProgramWordsAndStarts) {
    const LoadCase& c = GetParam();
    Loaded r = Load(c.text);
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(r.words, c.words);
    // Reset first, start last, whatever happened in between.
    ASSERT_GE(r.events.size(), 2u);
    EXPECT_EQ(r.events.front().kind, PortEvent::Reset);
    EXPECT_EQ(r.events.back(), (PortEvent{PortEvent::Start, 8}));
}

// A data word takes six columns and a seventh as separator, whatever character stands there. So
// "1|abcdef" is cut as "1|abcd", which is not hex, and ends the line's words. Only a capital X
// marks a foreign space, while a small x is loaded as program. A bad address or count fails the
// load and stops the reading, but text that is not hex in a data line does not.
INSTANTIATE_TEST_SUITE_P(
    Records, LoaderCases,
    ::testing::Values(
        LoadCase{"NoRecords", "just text\nmore text\n", true, {}}, LoadCase{"Empty", "", true, {}},
        LoadCase{
            "FillThree", "_BLOCKDATA P 0000 0003 123ABC\n", true, {0x123ABC, 0x123ABC, 0x123ABC}},
        LoadCase{"FillZero", "_BLOCKDATA P 0000 0000 123ABC\n", true, {}},
        LoadCase{"FillOtherSpace", "_BLOCKDATA X 0000 0002 000001\n", true, {}},
        LoadCase{"FillBadCount", "_BLOCKDATA P 0000 00G3 000001\n", false, {}},
        LoadCase{"FillShortValueLineEnds", "_BLOCKDATA P 0000 0002 1F\n", true, {0x1F, 0x1F}},
        LoadCase{"FillMissingValue", "_BLOCKDATA P 0000 0002\n", false, {}},
        LoadCase{
            "TwoWordsThenLetters", "_DATA P 0000\n0A0B0C 123456 XY\n", true, {0x0A0B0C, 0x123456}},
        LoadCase{"ShortWordRunsIntoItsNeighbour", "_DATA P 0000\n1|abcdef\n", true, {}},
        LoadCase{"SeparatorColumnIgnored", "_DATA P 0000\n000001|abcdef\n", true, {1, 0xABCDEF}},
        LoadCase{"SignIsInvalid", "_DATA P 0000\n-00001 000002\n", true, {}},
        LoadCase{"XThenP", "_DATA X 0000\n000001 000002\n_DATA P 0010\n000003\n", true, {3}},
        LoadCase{"LowerCaseSpaceIsProgram", "_DATA x 0000\n000007\n", true, {7}},
        LoadCase{"EndWithoutAddressFails", "_DATA P 0000\n000001\n_END\n", false, {1}},
        LoadCase{"EndThenMoreRecords", "_END 0000\n_DATA P 0000\n000009\n", true, {9}},
        LoadCase{"BadDataAddressKeepsEarlierWords",
                 "_DATA P 0000\n000001\n_DATA P 00Z0\n000002\n_DATA P 0000\n000003\n",
                 false,
                 {1}},
        LoadCase{"DataLinesEndAtUnderscore", "_DATA P 0000\n000001\n_COMMENT\n000002\n", true, {1}},
        LoadCase{"CrLf", "_DATA P 0000\r\n000001 000002\r\n_END 0000\r\n", true, {1, 2}},
        LoadCase{"CrOnly", "_DATA P 0000\r000001 000002\r_END 0000\r", true, {1, 2}},
        LoadCase{"NoFinalLineEnd", "_DATA P 0000\n000005", true, {5}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoadDspProgram, LooksOnlyAtTheFirst255CharactersOfALine) {
    // 36 words fill 252 columns; the 37th starts at column 253 and is cut to
    // three digits; the 38th lies beyond the limit.
    std::string line;
    for (int i = 0; i < 38; ++i)
        line += (i ? " " : "") + std::string("00000") + "1";
    Loaded r = Load("_DATA P 0000\n" + line + "\n");
    ASSERT_EQ(r.words.size(), 37u);
    // The last digit of the 37th word is its only 1, so the value 0 shows that the digits past the
    // limit were not read.
    EXPECT_EQ(r.words.back(), 0x000u);
}

// The board's memory holds 65536 program words: a record that would send more
// is refused with the loader's failure, and nothing after it is read, however
// many records a damaged file holds.
TEST(LoadDspProgram, RecordsPastTheBoardsMemoryAreRefused) {
    // FFFF is 65535, one short of the full memory, so exactly one more word fits after it.
    const std::string fill = "_BLOCKDATA P 0000 FFFF 00000A\n"; // 65535 words
    // The two record kinds differ at the limit. A fill that does not fit sends none of its words,
    // while data words are sent one by one until the memory is full, which gives 65536 words and
    // then the failure.
    const struct {
        const char* name;
        std::string text;
        bool ok;
        std::size_t words;
    } cases[] = {
        {"OneFillFits", fill, true, 65535},
        {"FillToTheLastWord", fill + "_DATA P 0000\n000001\n", true, 65536},
        {"DataWordPastTheEnd", fill + "_DATA P 0000\n000001 000002 000003\n", false, 65536},
        {"SecondFillRefusedWhole", fill + fill, false, 65535},
        {"ThousandFillsStopAtTheFirstThatDoesNotFit",
         [&] {
             std::string many;
             for (int i = 0; i < 1000; ++i)
                 many += fill;
             return many;
         }(),
         false, 65535},
        {"OtherSpacesTakeNoProgramMemory", fill + "_BLOCKDATA X 0000 FFFF 000001\n", true, 65535},
    };
    for (const auto& c : cases) {
        Loaded r = Load(c.text);
        EXPECT_EQ(r.ok, c.ok) << c.name;
        EXPECT_EQ(r.words.size(), c.words) << c.name;
        EXPECT_EQ(r.events.back(), (PortEvent{PortEvent::Start, 8})) << c.name;
    }
}

TEST(LoadDspProgram, UnopenableFileLeavesTheBoardAlone) {
    RecordingPort rec;
    DspHost host(rec);
    host.setWait(nullptr);
    EXPECT_FALSE(LoadDspProgram(host, "/nonexistent/KYMATA.LOD"));
    EXPECT_FALSE(LoadDspProgram(host, std::filesystem::temp_directory_path().string()));
    // A FIFO is no program file either, and is refused without opening it
    // (which would wait for a writer for ever).
    std::string fifo = (std::filesystem::temp_directory_path() / "kymata-lod-XXXXXX").string();
    // mkdtemp replaces the six X in place, so the string holds the real directory name afterwards.
    ASSERT_NE(mkdtemp(fifo.data()), nullptr);
    // The directory name is kept apart because the path is extended next and the cleanup needs the
    // directory.
    const std::string dir = fifo;
    fifo += "/KYMATA.LOD";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    EXPECT_FALSE(LoadDspProgram(host, fifo));
    std::filesystem::remove_all(dir);
    // Covers the missing file, the directory and the FIFO together: not even a reset or a start
    // was sent.
    EXPECT_TRUE(rec.events().empty());
}

// The probe finds no board, so no reset is logged and the text is not read, yet the start command
// is still sent and is the only event.
TEST(LoadDspProgram, FailedResetReadsNothingButStillStarts) {
    NullBoard none;
    RecordingPort rec(&none);
    DspHost host(rec);
    host.setWait(nullptr);
    EXPECT_FALSE(LoadDspProgramText(host, "_DATA P 0000\n000001\n"));
    ASSERT_EQ(rec.events().size(), 1u);
    EXPECT_EQ(rec.events()[0], (PortEvent{PortEvent::Start, 8}));
}

// Ties the program file in the resources to the image in the code. If one is changed without the
// other, the word comparison fails.
TEST(ShippedProgram, IsOurImageAndStartsTheEmulatedBoard) {
    const std::string path = std::string(KYMATA_SOURCE_DIR) + "/src/app/resources/KYMATA.LOD";
    EmulatedBoard board;
    RecordingPort rec(&board);
    DspHost host(rec);
    host.setWait(nullptr);
    // Needed only for the check of present below, since the other tests here load without it.
    host.findBoard();
    ASSERT_TRUE(host.present());
    ASSERT_TRUE(LoadDspProgram(host, path));
    EXPECT_EQ(rec.words(), KymataProgramImage());
    EXPECT_EQ(board.state(), EmulatedBoard::State::Running);
}

// Flips one bit in one word at a time and goes through all the words, so a word that the emulated
// board failed to compare would show up by its index.
TEST(EmulatedBoard, HaltsOnAProgramThatIsNotOurs) {
    std::vector<std::uint32_t> image = KymataProgramImage();
    for (std::size_t i = 0; i < image.size(); ++i) {
        std::vector<std::uint32_t> damaged = image;
        damaged[i] ^= 0x10;
        EmulatedBoard board;
        DspHost host(board);
        host.setWait(nullptr);
        EXPECT_TRUE(LoadDspWords(host, damaged)); // the loader cannot tell
        EXPECT_EQ(board.state(), EmulatedBoard::State::Halted) << i;
        // A halted program never takes a word.
        EXPECT_TRUE(host.sendWord(0, 10));
    }
}

} // namespace
} // namespace kymata
