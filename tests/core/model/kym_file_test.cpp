// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/model/kym_file.h"
#include "core/model/real6.h"
#include "tests/core/model/sample_model.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kymata {
namespace {

using testing::MakeRichDocument;
using testing::RichKymBytes;

// Checks the binary .kym format from both sides: the exact bytes WriteKym produces, and what
// ReadKym accepts, restores or refuses. The usual path is to write a document, compare or alter
// its bytes at known offsets, and read it back. The damage cases rely on offsets worked out from
// the shape of the rich document, and on a Sentinel whose contents must be untouched after a
// refusal. Numbers are stored low byte first, so the expected bytes appear in that order.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<std::uint8_t> out;
    for (int v : values)
        out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

// Copies n bytes starting at the given offset. Nothing is checked here, so at + n must not exceed
// the size; callers test the size of the whole buffer first. The casts are there because iterator
// offsets are signed.
std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t n) {
    return {b.begin() + static_cast<std::ptrdiff_t>(at),
            b.begin() + static_cast<std::ptrdiff_t>(at + n)};
}

// The size is the sum of a 52-byte header, three empty collections of 10 bytes and 459 bytes of
// settings: 52 + 30 + 459 = 541.
TEST(KymFile, EmptyDocumentIs541Bytes) {
    const auto bytes = WriteKym(Model{}, SettingsBlock{});
    ASSERT_EQ(bytes.size(), 541u);
    // The header starts with the length of its text as a 16-bit number; the 50 characters follow
    // without a terminating NUL, hence the fixed length in the comparison below.
    EXPECT_EQ(Slice(bytes, 0, 2), Bytes({50, 0}));
    const char* text = "File was generated from: Kymata V2.0 \xA9 Q. Marvolet";
    EXPECT_EQ(std::memcmp(bytes.data() + 2, text, 50), 0);
    // type 300, count 0, limit, delta, maxCount for masses, links, texts
    EXPECT_EQ(Slice(bytes, 52, 10), Bytes({0x2C, 1, 0, 0, 20, 0, 20, 0, 0x10, 0x05}));
    EXPECT_EQ(Slice(bytes, 62, 10), Bytes({0x2C, 1, 0, 0, 20, 0, 20, 0, 0x00, 0x04}));
    EXPECT_EQ(Slice(bytes, 72, 10), Bytes({0x2C, 1, 0, 0, 80, 0, 80, 0, 0x00, 0x04}));

    const std::size_t s = 82; // the settings block
    EXPECT_EQ(Slice(bytes, s, 2), Bytes({1, 0}));
    // Six 32-bit mass numbers, the markers. Zero is their default, even in a document without
    // masses.
    EXPECT_EQ(Slice(bytes, s + 2, 24), std::vector<std::uint8_t>(24, 0));
    // -75 in 16 bits is 0xFFB5.
    EXPECT_EQ(Slice(bytes, s + 26, 4), Bytes({0xB5, 0xFF, 0, 0})); // (-75, 0)
    EXPECT_EQ(Slice(bytes, s + 56 + 10, 2), Bytes({1, 0}));        // rate24000
    EXPECT_EQ(Slice(bytes, s + 56 + 28, 4), Bytes({60, 0, 0, 0})); // balance
    const std::size_t r = s + 88;                                  // render options
    // This and the two later six-byte fields are Real6 numbers: 2.0, 100.0 and 10.0, the same
    // patterns as in the Real6 test below.
    EXPECT_EQ(Slice(bytes, r + 92, 6), Bytes({0x82, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Slice(bytes, r + 100, 2), Bytes({0x22, 0x56})); // 22050
    EXPECT_EQ(Slice(bytes, r + 102, 6), Bytes({0x87, 0, 0, 0, 0, 0x48}));
    EXPECT_EQ(Slice(bytes, r + 108, 6), Bytes({0x84, 0, 0, 0, 0, 0x20}));
    // 208 + 251 = 459, so this run of zeros reaches the end of the file.
    EXPECT_EQ(Slice(bytes, s + 208, 251), std::vector<std::uint8_t>(251, 0));
}

// A mass takes 31 bytes: 6 for the type 200, x and y, then 16 zeros, then the 9 bytes added in the
// loop. It lies at 52 + 8, after the collection's type, count, limit and delta.
TEST(KymFile, DefaultMassRecord) {
    Model model;
    model.masses.insert(NewMass(12, 12, false));
    const auto bytes = WriteKym(model, SettingsBlock{});
    EXPECT_EQ(bytes.size(), 541u + 31u);
    std::vector<std::uint8_t> expected = Bytes({200, 0, 0x0C, 0, 0x0C, 0});
    expected.insert(expected.end(), 16, 0);
    for (int b : {0, 0, 0, 0, 0, 0, 0x3E, 0x40, 0})
        expected.push_back(static_cast<std::uint8_t>(b));
    EXPECT_EQ(Slice(bytes, 52 + 8, 31), expected);
    // The maximum count follows the elements instead of standing with the other parameters, so its
    // offset moves with the number of elements.
    EXPECT_EQ(Slice(bytes, 52 + 8 + 31, 2), Bytes({0x10, 0x05})); // then maxCount
}

// The first byte is the exponent plus 129, with 0 meaning the value zero; the top bit of the last
// byte is the sign, and the leading 1 of the fraction is implied. For 100.0, 0x87 gives 2^6 = 64
// and 0x48 / 0x80 adds 0.5625, so 64 * 1.5625 = 100. These values are exact in both forms, which
// is why plain equality works.
TEST(Real6, ExamplesBothWays) {
    struct Case {
        double value;
        Real6Bytes bytes;
    } cases[] = {{2.0, {0x82, 0, 0, 0, 0, 0}},     {100.0, {0x87, 0, 0, 0, 0, 0x48}},
                 {10.0, {0x84, 0, 0, 0, 0, 0x20}}, {0.0, {0, 0, 0, 0, 0, 0}},
                 {-2.0, {0x82, 0, 0, 0, 0, 0x80}}, {0.5, {0x80, 0, 0, 0, 0, 0}}};
    for (const Case& c : cases) {
        EXPECT_EQ(DoubleToReal6(c.value), c.bytes) << c.value;
        EXPECT_EQ(Real6ToDouble(c.bytes), c.value) << c.value;
    }
}

TEST(KymFile, RichDocumentReadsBackAndResavesIdentically) {
    const auto bytes = RichKymBytes();
    Model model;
    SettingsBlock settings;
    ASSERT_EQ(ReadKym(bytes, model, settings).message, "");
    EXPECT_EQ(model.masses.count(), 4);
    EXPECT_EQ(model.links.count(), 3);
    EXPECT_EQ(model.texts.count(), 4);
    // Texts stay in memory as single Windows-1252 bytes, not as UTF-8.
    EXPECT_EQ(model.texts[1].textString(), "Caf\xE9 \x80 \x81 \x9F \xFF \"quoted\" \\ tab\t");
    EXPECT_EQ(settings.renderOptions.renderLength, 1.25);
    EXPECT_EQ(settings.outputLeft, 3);
    EXPECT_EQ(WriteKym(model, settings), bytes);
}

// The flags are set before writing, so the test holds whether the writer or the reader drops them.
TEST(KymFile, LoadedElementsAreNotSelected) {
    Model model;
    SettingsBlock settings;
    MakeRichDocument(&model, &settings);
    for (auto& m : model.masses)
        m.selected = 1;
    for (auto& l : model.links)
        l.selected = 1;
    for (auto& t : model.texts)
        t.selected = 1;
    Model loaded;
    ASSERT_TRUE(ReadKym(WriteKym(model, settings), loaded, settings));
    for (const auto& m : loaded.masses)
        EXPECT_EQ(m.selected, 0);
    for (const auto& l : loaded.links)
        EXPECT_EQ(l.selected, 0);
    for (const auto& t : loaded.texts)
        EXPECT_EQ(t.selected, 0);
}

// Capacity, growth step and maximum must come back as stored, not as the defaults or as a
// recomputed size. The links have a capacity of 100 above their maximum of 50, and the texts have
// zero throughout; both must be accepted and written again unchanged.
TEST(KymFile, CollectionParametersComeFromTheFile) {
    Model model;
    for (int i = 0; i < 25; ++i)
        model.masses.insert(NewMass(i, i, false)); // grows to 40
    model.links.setParameters(100, 7, 50);
    model.texts.setParameters(0, 0, 0);
    const auto bytes = WriteKym(model, SettingsBlock{});
    Model loaded;
    SettingsBlock settings;
    ASSERT_TRUE(ReadKym(bytes, loaded, settings));
    EXPECT_EQ(loaded.masses.limit(), 40);
    EXPECT_EQ(loaded.masses.delta(), 20);
    EXPECT_EQ(loaded.masses.maxCount(), 1296);
    EXPECT_EQ(loaded.links.limit(), 100);
    EXPECT_EQ(loaded.links.delta(), 7);
    EXPECT_EQ(loaded.links.maxCount(), 50);
    EXPECT_EQ(loaded.texts.maxCount(), 0);
    EXPECT_EQ(WriteKym(loaded, settings), bytes);
}

// A document whose model and settings differ from anything a reader would
// produce, so that any write into it shows.
struct Sentinel {
    Model model;
    SettingsBlock settings;
    // The one mass reveals a reader that clears the model before it has checked the input.
    Sentinel() {
        model.masses.insert(NewMass(500, 500, false));
        settings.renderOptions.sampleRate = 11025;
        settings.faderRight = 0;
        settings.showF0 = 1;
    }
};

TEST(KymFile, EverySingleChangedHeaderByteIsForeign) {
    const auto good = WriteKym(Model{}, SettingsBlock{});
    for (std::size_t i = 0; i < 52; ++i) {
        auto bytes = good;
        // Flipping the lowest bit is certain to change the byte. The loop covers the 2 length
        // bytes as well as the 50 characters.
        bytes[i] ^= 0x01;
        Sentinel doc;
        const Sentinel before;
        const FileResult read = ReadKym(bytes, doc.model, doc.settings);
        EXPECT_EQ(read.code, FileError::kForeign) << i;
        EXPECT_EQ(read.message, "File was not generated from: Kymata V2.0") << i;
        EXPECT_EQ(doc.model, before.model);
        EXPECT_EQ(doc.settings, before.settings);
    }
    // An empty file has no header either.
    Sentinel doc;
    const FileResult empty = ReadKym({}, doc.model, doc.settings);
    EXPECT_EQ(empty.code, FileError::kForeign);
    EXPECT_EQ(empty.message, "File was not generated from: Kymata V2.0");
}

// Offsets into RichKymBytes(): 4 masses, 3 links, 4 texts.
constexpr std::size_t kMasses = 52;
// A collection takes 8 bytes of type, count, limit and delta, then its elements, then 2 bytes of
// maximum count. The links thus start at 52 + 8 + 124 + 2 = 186, the texts at 358 and the settings
// at 716. An offset such as kLinks - 2 is the maximum count of the masses.
constexpr std::size_t kLinks = kMasses + 8 + 4 * 31 + 2;
constexpr std::size_t kTexts = kLinks + 8 + 3 * 54 + 2;
constexpr std::size_t kSettings = kTexts + 8 + 4 * 87 + 2;

// One way to spoil a good file: apply changes the bytes in place, and the name serves as the
// test's name.
struct Damage {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> apply;
    const char* reason; // a piece of the message
};

// Stores the low byte first. Masking keeps the two's complement pattern of a negative number, so
// -1 becomes FF FF.
void Put16(std::vector<std::uint8_t>& b, std::size_t at, int v) {
    b[at] = static_cast<std::uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}
void Put32(std::vector<std::uint8_t>& b, std::size_t at, int v) {
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
// The lambda holds n by value because it runs long after this call has returned.
auto Truncate(std::size_t n) {
    return [n](std::vector<std::uint8_t>& b) { b.resize(n); };
}

void PrintTo(const Damage& d, std::ostream* os) {
    *os << d.name;
}

class DamagedFile : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedFile, IsRefusedAndChangesNothing) {
    // The offsets above hold for this exact document. If its counts change, this stops the test
    // before a case writes into the wrong field.
    ASSERT_EQ(RichKymBytes().size(), kSettings + 459);
    auto bytes = RichKymBytes();
    GetParam().apply(bytes);
    Sentinel doc;
    const Sentinel before;
    const FileResult read = ReadKym(bytes, doc.model, doc.settings);
    EXPECT_EQ(read.code, FileError::kDamaged);
    EXPECT_NE(read.message.find(GetParam().reason), std::string::npos) << read.message;
    EXPECT_EQ(doc.model, before.model);
    EXPECT_EQ(doc.settings, before.settings);
}

// The numbers sit just past a limit where there is one. With 4 masses, index 4 is the first that
// does not exist; 1297, 1025 and 16381 are each one too many. EndsInsideAMass cuts 40 bytes into
// the elements, which is 9 bytes into the second mass, and EndsInSettings lacks a single byte.
const Damage kDamages[] = {
    {"EndsAfterHeader", Truncate(52), "ends early, in the masses"},
    {"EndsInsideAMass", Truncate(kMasses + 8 + 40), "ends early, in the masses"},
    {"EndsBeforeLinks", Truncate(kLinks), "ends early, in the links"},
    {"EndsBeforeTexts", Truncate(kTexts + 3), "ends early, in the texts"},
    {"EndsInSettings", Truncate(kSettings + 458), "ends early, in the settings"},
    {"AbsentMasses", [](auto& b) { Put16(b, kMasses, 0); }, "masses collection is absent"},
    {"AbsentLinks", [](auto& b) { Put16(b, kLinks, 0); }, "links collection is absent"},
    {"AbsentTexts", [](auto& b) { Put16(b, kTexts, 0); }, "texts collection is absent"},
    {"OtherCollectionType", [](auto& b) { Put16(b, kLinks, 301); }, "type 301"},
    {"AbsentMass", [](auto& b) { Put16(b, kMasses + 8 + 31, 0); },
     "element 1 of the masses collection is absent"},
    {"AbsentText", [](auto& b) { Put16(b, kTexts + 8, 0); },
     "element 0 of the texts collection is absent"},
    {"LinkAmongMasses", [](auto& b) { Put16(b, kMasses + 8, 201); }, "type 201 instead of 200"},
    {"MassAmongLinks", [](auto& b) { Put16(b, kLinks + 8, 200); }, "type 200 instead of 201"},
    {"NegativeCount", [](auto& b) { Put16(b, kMasses + 2, -1); }, "negative count"},
    {"HugeCount", [](auto& b) { Put16(b, kMasses + 2, 32767); }, "more than the 1296 allowed"},
    {"TooManyLinksDeclared", [](auto& b) { Put16(b, kLinks + 2, 1025); },
     "more than the 1024 allowed"},
    {"CountAboveMaxCount", [](auto& b) { Put16(b, kLinks - 2, 3); },
     "more than its maximum count 3"},
    {"MaxCountAboveKindLimit", [](auto& b) { Put16(b, kLinks - 2, 1297); }, "maximum count 1297"},
    {"CapacityBelowCount", [](auto& b) { Put16(b, kMasses + 4, 3); }, "capacity 3"},
    {"CapacityAbove16380", [](auto& b) { Put16(b, kMasses + 4, 16381); }, "capacity 16381"},
    {"NegativeGrowthStep", [](auto& b) { Put16(b, kTexts + 6, -80); }, "growth step -80"},
    {"LinkToMissingMass", [](auto& b) { Put16(b, kLinks + 8 + 2 + 2, 4); }, "link 0 names mass 4"},
    {"LinkToNegativeMass", [](auto& b) { Put16(b, kLinks + 8 + 54 + 2, -1); },
     "link 1 names mass -1"},
    {"MarkerOnMissingMass", [](auto& b) { Put32(b, kSettings + 2 + 4 * 5, 4); },
     "faderRight names mass 4"},
    {"NegativeMarker", [](auto& b) { Put32(b, kSettings + 2, -1); }, "inputLeft names mass -1"},
};

INSTANTIATE_TEST_SUITE_P(KymFile, DamagedFile, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

// Zero has to pass because it is the default of the markers in an empty document; any rule that
// asked for an existing mass would make a new file unreadable. The index 1 has no such excuse and
// is refused.
TEST(KymFile, MarkerZeroIsValidWithoutMasses) {
    Model model;
    SettingsBlock settings;
    auto bytes = WriteKym(model, settings);
    EXPECT_TRUE(ReadKym(bytes, model, settings));
    settings.outputLeft = 1;
    bytes = WriteKym(model, settings);
    EXPECT_FALSE(ReadKym(bytes, model, settings));
}

// Fills both collections to their maximum, so the limits are shown to be inclusive. The links join
// i to i + 1 and reach mass 1024 at most, well within the 1296 masses, and the marker names the
// last mass, 1295.
TEST(KymFile, LargestModelIsAccepted) {
    Model model;
    for (int i = 0; i < kMaxMasses; ++i)
        model.masses.insert(NewMass(i % 100, i / 100, false));
    for (int i = 0; i < kMaxLinks; ++i)
        model.links.insert(NewLink(i, i + 1, DefaultCurve()));
    SettingsBlock settings;
    settings.faderRight = kMaxMasses - 1;
    const auto bytes = WriteKym(model, settings);
    Model loaded;
    // The settings are overwritten by the reader, so the final comparison checks their round trip
    // too.
    ASSERT_TRUE(ReadKym(bytes, loaded, settings));
    EXPECT_EQ(loaded.masses.count(), kMaxMasses);
    EXPECT_EQ(loaded.links.count(), kMaxLinks);
    EXPECT_EQ(WriteKym(loaded, settings), bytes);
}

} // namespace
} // namespace kymata
