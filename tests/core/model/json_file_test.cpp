// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/model/cp1252.h"
#include "core/model/json_file.h"
#include "tests/core/model/sample_model.h"

#include <gtest/gtest.h>

namespace kymata {
namespace {

using testing::RichKymBytes;

// Checks the JSON form of a document against the binary one, and the code page conversion that its
// texts go through. A document is judged by the bytes WriteKym makes of it, so a round trip
// through WriteJson and ReadJson must lose nothing that the binary form stores. The larger part is
// a table of malformed texts, which ReadJson must refuse with a telling message while leaving the
// caller's model and settings as they were.
TEST(JsonFile, KymToJsonToKymIsByteIdentical) {
    const auto bytes = RichKymBytes();
    Model model;
    SettingsBlock settings;
    ASSERT_TRUE(ReadKym(bytes, model, settings));
    const std::string json = WriteJson(model, settings);
    Model back;
    SettingsBlock backSettings;
    ASSERT_EQ(ReadJson(json, back, backSettings).message, "") << "\n" << json;
    EXPECT_EQ(WriteKym(back, backSettings), bytes);
    // Texts appear as Unicode, not as escaped bytes.
    EXPECT_NE(json.find("Caf\xC3\xA9 \xE2\x82\xAC \xC2\x81"), std::string::npos) << json;
    // Bytes of a text field that lie beyond the text itself are carried separately as hex digits,
    // or the binary form could not be rebuilt exactly.
    EXPECT_NE(json.find("\"textRest\": \"776f726c64\""), std::string::npos) << json;
    // JSON has no literal for infinity, so it travels as a string.
    EXPECT_NE(json.find("\"v0\": \"Infinity\""), std::string::npos);
    // The sign of a negative zero must survive, since it is a different bit pattern in the binary
    // form.
    EXPECT_NE(json.find("\"z0\": -0,"), std::string::npos);
}

// Reading has to start from the defaults and overwrite just what the text names. A bare format
// line therefore equals a new document, and an object given in part keeps the defaults for the
// rest.
TEST(JsonFile, EmptyDocumentAndMissingFieldsTakeDefaults) {
    Model model;
    SettingsBlock settings;
    ASSERT_EQ(ReadJson(R"({"format": "Kymata model"})", model, settings).message, "");
    EXPECT_EQ(WriteKym(model, settings), WriteKym(Model{}, SettingsBlock{}));

    const char* hand = R"({"format": "Kymata model",
        "masses": {"items": [{"x": 12, "y": 12}, {"x": 60, "y": 12, "fixed": 1, "m": 1e300}]},
        "links": {"items": [{"massA": 0, "massB": 1}]},
        "texts": {"items": [{}]},
        "settings": {"outputLeft": 1, "renderOptions": {"sampleRate": 44100}}})";
    ASSERT_EQ(ReadJson(hand, model, settings).message, "");
    EXPECT_EQ(model.masses[0], NewMass(12, 12, false));
    // The hand-written mass spells out m as 1e300 because that is what NewMass gives a fixed mass.
    EXPECT_EQ(model.masses[1], NewMass(60, 12, true));
    EXPECT_EQ(model.links[0], NewLink(0, 1, DefaultCurve()));
    EXPECT_EQ(model.texts[0].textString(), "Text");
    EXPECT_EQ(settings.outputLeft, 1);
    EXPECT_EQ(settings.renderOptions.sampleRate, 44100);
    // renderOptions was present but named sampleRate alone, so the render length keeps its
    // default.
    EXPECT_EQ(settings.renderOptions.renderLength, 2.0);
}

// Without a "limit" in the text, the capacity is the one that inserting the items leads to: 45
// masses pass 20 and 40 and end at 60.
TEST(JsonFile, MissingCapacityIsTheOneTheCollectionGrewTo) {
    std::string json = R"({"format": "Kymata model", "masses": {"items": [)";
    for (int i = 0; i < 45; ++i)
        json += std::string(i ? "," : "") + "{}";
    json += "]}}";
    Model model;
    SettingsBlock settings;
    ASSERT_EQ(ReadJson(json, model, settings).message, "");
    EXPECT_EQ(model.masses.limit(), 60);
}

// One refused text. The name becomes part of the test's name, so it must be unique and made of
// letters, digits or underscores; the reason is a piece of the message, not the whole of it.
struct BadJson {
    const char* name;
    std::string text;
    const char* reason;
};

// Builds a valid document of n default masses. With n = 1297 the one thing wrong is the count, a
// single mass above the maximum.
std::string WithMasses(int n) {
    std::string s = R"({"format": "Kymata model", "masses": {"items": [)";
    for (int i = 0; i < n; ++i)
        s += std::string(i ? "," : "") + "{}";
    return s + "]}}";
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of BadJson.
// Without it a failure would print the struct as raw bytes.
void PrintTo(const BadJson& b, std::ostream* os) {
    *os << b.name;
}

class BadJsonModel : public ::testing::TestWithParam<BadJson> {};

// The target is filled with the rich document first, so that a reader which stores some fields
// before it meets the error is caught by the comparison of the bytes.
TEST_P(BadJsonModel, IsRefusedAndChangesNothing) {
    Model model;
    SettingsBlock settings;
    testing::MakeRichDocument(&model, &settings);
    const auto before = WriteKym(model, settings);
    const FileResult read = ReadJson(GetParam().text, model, settings);
    // The JSON reader reports a text of another format as damaged too; the .kym reader has the
    // separate code kForeign for that.
    EXPECT_EQ(read.code, FileError::kDamaged);
    EXPECT_NE(read.message.find(GetParam().reason), std::string::npos) << read.message;
    EXPECT_EQ(WriteKym(model, settings), before);
}

// Most entries break one rule and keep the rest valid, so that the expected reason is the one
// reached. PointNotAPair, for instance, has the full 7 points, or the count would be refused
// instead. In NestedPlace the first bracket is at column 7, so column 38 is the 32nd bracket; with
// the outer object that is level 33, which makes 32 the deepest level accepted. In SyntaxPlace
// "tru" takes columns 14 to 16, and the brace at 17 is the first wrong character.
const BadJson kBadJson[] = {
    {"NotJson", "hello", "not valid JSON: line 1, column 1"},
    {"Truncated", R"({"format": "Kymata model", "masses": {)", "not valid JSON"},
    {"TrailingText", R"({"format": "Kymata model"} x)", "after the end"},
    {"DuplicateKey", R"({"format": "Kymata model", "format": "Kymata model"})", "given twice"},
    {"NoFormat", R"({"masses": {}})", "not a Kymata model"},
    {"OtherFormat", R"({"format": "Other"})", "not a Kymata model"},
    {"NewerVersion", R"({"format": "Kymata model", "version": 2})", "version"},
    {"Nested", std::string(100, '[') + std::string(100, ']'), "too deeply nested"},
    // Refusals of the parser's own name the place: the repeated member's
    // opening quote, the bracket one level too deep, the first bad character.
    {"DuplicateKeyPlace", "{\"format\": \"Kymata model\",\n  \"ma\\\"s\": 1,\n  \"ma\\\"s\": 2}",
     "line 3, column 3: the member \"ma\"s\" is given twice"},
    {"NestedPlace", "{\"format\": \"Kymata model\",\n \"x\": " + std::string(40, '[') + "}",
     "line 2, column 38: too deeply nested"},
    {"SyntaxPlace", "{\"format\": \"Kymata model\",\n\n   \"masses\": tru}", "line 3, column 17:"},
    // Syntax comes before content: a repeat inside a member nobody reads.
    {"DuplicateInsideUnknown",
     R"({"format": "Kymata model", "extra": {"a": 1, "b": [{"c": 1, "c": 2}]}})", "given twice"},
    {"DuplicateAmongMany",
     [] {
         std::string s = R"({"format": "Kymata model", "extra": {)";
         // Writes k0 to k39, each followed by a comma, so that the k7 added after the loop closes
         // the object and is its sole repeat.
         for (int i = 0; i < 40; ++i)
             s += "\"k" + std::to_string(i) + "\": 0, ";
         return s + R"("k7": 1}})";
     }(),
     "the member \"k7\" is given twice"},
    {"Underflow", R"({"format": "Kymata model", "masses": {"items": [{"v0": 1e-400}]}})",
     "\"masses\" item 0: \"v0\" must be a number"},
    {"PointNotAPair",
     R"({"format": "Kymata model", "links": {"items": [{"curve": {"points": )"
     R"([[0, 0], [1], [2, 2], [3, 3], [4, 4], [5, 5], [6, 6]]}}]}})",
     "\"links\" item 0, \"curve\": point 1 must be [x, y]"},
    {"ItemNotAnObject", R"({"format": "Kymata model", "texts": {"items": [{}, 5]}})",
     "\"texts\" item 1: must be an object"},
    {"SettingsNotAnObject", R"({"format": "Kymata model", "settings": {"renderOptions": []}})",
     "\"settings\", \"renderOptions\": must be an object"},
    {"UnknownField", R"({"format": "Kymata model", "masses": {"items": [{"z": 1}]}})",
     "unknown field \"z\""},
    {"UnknownTopLevel", R"({"format": "Kymata model", "mass": {}})", "unknown field \"mass\""},
    {"XOutOfRange", R"({"format": "Kymata model", "masses": {"items": [{"x": 40000}]}})",
     "\"x\" must be a whole number"},
    {"FractionalCount", R"({"format": "Kymata model", "masses": {"limit": 20.5}})",
     "\"limit\" must be a whole number"},
    {"StringForNumber", R"({"format": "Kymata model", "masses": {"items": [{"m": "heavy"}]}})",
     "\"m\" must be a number"},
    {"HugeNumber", R"({"format": "Kymata model", "masses": {"items": [{"m": 1e999}]}})",
     "\"m\" must be a number"},
    {"ItemsNotAList", R"({"format": "Kymata model", "links": {"items": 3}})", "must be a list"},
    {"TooManyMasses", WithMasses(1297), "more than the 1296 allowed"},
    {"CountAboveMaxCount", R"({"format": "Kymata model", "texts": {"maxCount": 0, "items": [{}]}})",
     "maximum count 0"},
    {"LinkToMissingMass",
     R"({"format": "Kymata model", "links": {"items": [{"massA": 0, "massB": 0}]}})",
     "link 0 names mass 0"},
    {"MarkerWithoutMasses", R"({"format": "Kymata model", "settings": {"faderLeft": 1}})",
     "faderLeft names mass 1"},
    {"CurveTooShort",
     R"({"format": "Kymata model", "settings": {"defaultCurve": {"points": [[0, 0]]}}})",
     "7 points"},
    {"TextTooLong",
     R"({"format": "Kymata model", "texts": {"items": [{"text": ")" + std::string(82, 'a') +
         R"("}]}})",
     "longer than 81 bytes"},
    {"TextNotInCodePage", R"({"format": "Kymata model", "texts": {"items": [{"text": "\u4e2d"}]}})",
     "Windows-1252"},
    {"TextWithNul", R"({"format": "Kymata model", "texts": {"items": [{"text": "a\u0000b"}]}})",
     "NUL"},
    {"InputFileTooLong",
     R"({"format": "Kymata model", "settings": {"renderOptions": {"inputFile": ")" +
         std::string(93, 'a') + R"("}}})",
     "longer than 92 bytes"},
    {"RestDoesNotFit",
     R"({"format": "Kymata model", "texts": {"items": [{"text": ")" + std::string(79, 'a') +
         R"(", "textRest": "0102"}]}})",
     "does not fit"},
    {"InvalidUtf8",
     "{\"format\": \"Kymata model\", \"texts\": {\"items\": [{\"text\": \"\xE9\"}]}}",
     "Windows-1252"},
    // The parser's errors sorted by where it stopped, never by its words: a
    // text that is not UTF-8 (cut short, overlong) is the member's damage; the
    // end of the document inside a value or after it is said in our words; a
    // text left open keeps the parser's reason.
    {"Utf8CutShort",
     "{\"format\": \"Kymata model\", \"texts\": {\"items\": [{\"text\": \"\xE2\x82\"}]}}",
     "Windows-1252"},
    {"Utf8Overlong",
     "{\"format\": \"Kymata model\", \"texts\": {\"items\": [{\"text\": \"\xC0\x80\"}]}}",
     "Windows-1252"},
    {"EndsInsideAValue", R"({"format": "Kymata model", "masses": )", "the document ends early"},
    {"TextLeftOpen", R"({"format": "Kymata model", "masses)", "missing closing quote"},
    {"TrailingAfterAScalar", "5 x", "unexpected text after the end of the document"},
};

// ValuesIn copies the table. The lambda replaces the default numeric suffix with the entry's name,
// which lets a single case be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(JsonFile, BadJsonModel, ::testing::ValuesIn(kBadJson),
                         [](const auto& info) { return std::string(info.param.name); });

// Byte 0 is left out, as a text holding NUL is refused. Windows-1252 gives no character to a few
// bytes such as 0x81; these must still map to something that leads back, here the code point of
// the same value.
TEST(Cp1252, EveryByteSurvivesUtf8AndBack) {
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    std::string back;
    ASSERT_TRUE(Utf8ToCp1252(Cp1252ToUtf8(all), &back));
    EXPECT_EQ(back, all);
    // One byte may become two or three: 0x80 is U+20AC, 0x9F is U+0178 and 0xE9 is U+00E9.
    EXPECT_EQ(Cp1252ToUtf8("\x80\x9F\xE9"), "\xE2\x82\xAC\xC5\xB8\xC3\xA9");
}

// In order: a character outside the code page, a sequence cut short, an overlong NUL, a lone
// surrogate (U+D800) and a character that takes four bytes. The output string must keep its old
// value after each refusal, so the result may be stored just on success.
TEST(Cp1252, RefusesWhatItCannotStore) {
    std::string out = "unchanged";
    for (const char* bad : {"\xE4\xB8\xAD", "\xC3", "\xC0\x80", "\xED\xA0\x80", "\xF0\x9F\x8E\xB5"})
        EXPECT_FALSE(Utf8ToCp1252(bad, &out)) << bad;
    EXPECT_EQ(out, "unchanged");
}

} // namespace
} // namespace kymata
