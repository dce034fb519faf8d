// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/model/json_file.h"

#include "core/model/cp1252.h"
#include "core/model/file_io.h"
#include "core/model/json_model_reader.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace kymata {

namespace {

// Appends utf8 as a JSON string literal, escaping what JSON requires and the
// other control characters.
void AppendString(std::string& out, std::string_view utf8) {
    out += '"';
    for (char c : utf8) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(c));
                out += buf;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// Appends the shortest text that reads back as exactly value (finite).
void AppendNumber(std::string& out, double value) {
    // Called without a format or precision, to_chars picks the shortest round-trip form, so 1.0
    // comes out as 1 and negative zero as -0. The reader accepts whole numbers for real fields and
    // turns -0 back into a negative zero.
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    (void)ec; // 64 characters hold any double
    // to_chars writes no NUL, so the text is bounded by end and buf must not be used as a C
    // string.
    out.append(buf, end);
}

// Builds the document in one string. The member functions write a name and its value but no comma
// or brace; callers put sep() or their own punctuation between members and nothing after the last
// one.
class JsonWriter {
public:
    std::string& out() { return out_; }

    void key(std::string_view name) {
        AppendString(out_, name);
        out_ += ": ";
    }
    // The wide parameter takes the integer fields of every width used here, and makes a one-byte
    // field print as a number rather than as a character.
    void integer(std::string_view name, long long v) {
        key(name);
        out_ += std::to_string(v);
    }
    // Doubles outside JSON's numbers are written as strings that read back to
    // the same bits.
    void real(std::string_view name, double v) {
        key(name);
        // The order of the tests matters: once finite values and infinities are gone, only NaNs
        // remain. The one with the bits kJsonQuietNaNBits gets the short name; another, such as
        // 0x7FF0000000000001, is written as "0x7FF0000000000001". The reader takes that form only
        // at exactly 18 characters, hence the padding to 16 digits.
        if (std::isfinite(v)) {
            AppendNumber(out_, v);
        } else if (std::isinf(v)) {
            out_ += v > 0 ? "\"Infinity\"" : "\"-Infinity\"";
        } else if (std::bit_cast<std::uint64_t>(v) == kJsonQuietNaNBits) {
            out_ += "\"NaN\"";
        } else {
            char buf[32];
            std::snprintf(buf, sizeof buf, "\"0x%016llX\"",
                          static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(v)));
            out_ += buf;
        }
    }
    void text(std::string_view name, std::string_view cp1252) {
        key(name);
        AppendString(out_, Cp1252ToUtf8(cp1252));
    }
    void sep() { out_ += ", "; }

private:
    std::string out_;
};

// A NUL-terminated fixed field: the text, and (only when not all zero) the
// bytes after its NUL as hex, so that no byte of the field is lost.
template <std::size_t N>
void WriteFixedText(JsonWriter& w, std::string_view name, const std::array<char, N>& field) {
    // For an eight-byte field holding 'a', 'b', 0, 1, 0xFF, 0, 0, 0 the text is "ab" and the rest
    // "01ff". A field without a NUL is all text and gets no rest.
    auto nul = std::find(field.begin(), field.end(), '\0');
    w.text(name, std::string_view(field.data(), static_cast<std::size_t>(nul - field.begin())));
    if (nul == field.end()) return;
    auto restBegin = nul + 1;
    auto restEnd = field.end();
    // Trailing zeros can be dropped because JsonFixedText::apply starts from a zero-filled array
    // and so restores them.
    while (restEnd != restBegin && *(restEnd - 1) == '\0')
        --restEnd;
    if (restBegin == restEnd) return;
    std::string hex;
    for (auto it = restBegin; it != restEnd; ++it) {
        char buf[3];
        // Without the cast a signed 0x80 would be widened to ffffff80, and the three-byte buffer
        // would keep just "ff".
        std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned char>(*it));
        hex += buf;
    }
    // The separator is written here, and only when a rest follows, so callers place their own
    // separators as if one member had been written.
    w.sep();
    w.key(std::string(name) + "Rest");
    AppendString(w.out(), hex);
}

// Writes {"points": [[x, y], ...], "mirror": n}. Points carry no index: the reader stores them by
// position and refuses a list whose length is not Curve::kPoints.
void WriteCurve(JsonWriter& w, std::string_view name, const Curve& c) {
    w.key(name);
    w.out() += "{\"points\": [";
    for (std::size_t i = 0; i < c.points.size(); ++i) {
        if (i) w.out() += ", ";
        w.out() += "[" + std::to_string(c.points[i].x) + ", " + std::to_string(c.points[i].y) + "]";
    }
    w.out() += "], ";
    w.integer("mirror", c.mirror);
    w.out() += "}";
}

// The WriteItem overloads are chosen by element type in WriteCollection. Names must match those in
// JsonModelDraft::find exactly, or the reader refuses the file. The selected flag is left out on
// purpose of the format: reading sets it to 0. The comma operators run left to right, so members
// appear in source order.
void WriteItem(JsonWriter& w, const Mass& m) {
    w.integer("x", m.x), w.sep(), w.integer("y", m.y), w.sep();
    w.real("z0", m.z0), w.sep(), w.real("v0", m.v0), w.sep(), w.real("m", m.m), w.sep();
    w.integer("fixed", m.fixed);
}

void WriteItem(JsonWriter& w, const Link& l) {
    w.integer("massA", l.massA), w.sep(), w.integer("massB", l.massB), w.sep();
    w.real("stiffness", l.stiffness), w.sep(), w.real("damping", l.damping), w.sep();
    w.integer("linkType", l.linkType), w.sep(), w.integer("reverse", l.reverse), w.sep();
    WriteCurve(w, "curve", l.curve);
}

void WriteItem(JsonWriter& w, const TextElement& t) {
    w.integer("x", t.x), w.sep(), w.integer("y", t.y), w.sep();
    WriteFixedText(w, "text", t.text);
}

// Writes the stored limit even for an empty collection; its presence stops
// JsonModelDraft::endCollection from working one out from the item count. Both exits end with a
// comma, so another member of the root object must follow.
template <typename T>
void WriteCollection(JsonWriter& w, std::string_view name, const ElementCollection<T>& c) {
    std::string& o = w.out();
    o += "  ";
    w.key(name);
    o += "{\n    ";
    w.integer("limit", c.limit());
    o += ",\n    ";
    w.integer("delta", c.delta());
    o += ",\n    ";
    w.integer("maxCount", c.maxCount());
    o += ",\n    ";
    w.key("items");
    if (c.empty()) {
        o += "[]\n  },\n";
        return;
    }
    o += "[\n";
    for (int i = 0; i < c.count(); ++i) {
        o += "      {";
        WriteItem(w, c[i]);
        // JSON allows no comma after the last item, so it is left out when i + 1 reaches the
        // count.
        o += i + 1 < c.count() ? "},\n" : "}\n";
    }
    o += "    ]\n  },\n";
}

// Closes its object without a comma, unlike WriteCollection, so it has to be the last member
// WriteJson writes.
void WriteSettings(JsonWriter& w, const SettingsBlock& s) {
    std::string& o = w.out();
    const char* nl = ",\n    ";
    o += "  ";
    w.key("settings");
    o += "{\n    ";
    w.integer("snapToGrid", s.snapToGrid), o += nl;
    w.integer("showF0", s.showF0), o += nl;
    w.integer("inputLeft", s.inputLeft), o += nl;
    w.integer("inputRight", s.inputRight), o += nl;
    w.integer("outputLeft", s.outputLeft), o += nl;
    w.integer("outputRight", s.outputRight), o += nl;
    w.integer("faderLeft", s.faderLeft), o += nl;
    w.integer("faderRight", s.faderRight), o += nl;
    WriteCurve(w, "defaultCurve", s.defaultCurve), o += nl;
    const ConverterSettings& c = s.converterSettings;
    w.key("converterSettings");
    o += "{";
    w.integer("rate44100", c.rate44100), w.sep(), w.integer("rate22050", c.rate22050), w.sep();
    w.integer("rate11025", c.rate11025), w.sep(), w.integer("rate5512", c.rate5512), w.sep();
    w.integer("rate48000", c.rate48000), w.sep(), w.integer("rate24000", c.rate24000), w.sep();
    w.integer("rate12000", c.rate12000), w.sep(), w.integer("rate6000", c.rate6000), w.sep();
    w.integer("gainLeft", c.gainLeft), w.sep(), w.integer("gainRight", c.gainRight), w.sep();
    w.integer("spareSwitch", c.spareSwitch), w.sep();
    w.integer("digitalInput", c.digitalInput), w.sep();
    w.integer("volume", c.volume), w.sep(), w.integer("balance", c.balance);
    o += "}";
    o += nl;
    const RenderOptions& r = s.renderOptions;
    w.key("renderOptions");
    o += "{";
    // May add an "inputFileRest" member before the separator that follows.
    WriteFixedText(w, "inputFile", r.inputFile), w.sep();
    w.real("renderLength", r.renderLength), w.sep();
    w.integer("renderOnClick", r.renderOnClick), w.sep();
    w.integer("sampleRate", r.sampleRate), w.sep();
    w.real("zZoom", r.zZoom), w.sep(), w.real("viewRate", r.viewRate), w.sep();
    w.real("viewStart", r.viewStart);
    o += "}\n  }\n";
}

} // namespace

std::string WriteJson(const Model& model, const SettingsBlock& settings) {
    JsonWriter w;
    std::string& o = w.out();
    o += "{\n  ";
    // The reader refuses a document whose format text differs from kJsonFormatName, or whose
    // version lies outside 1 to kJsonFormatVersion.
    w.key("format");
    AppendString(o, kJsonFormatName);
    o += ",\n  ";
    w.integer("version", kJsonFormatVersion);
    o += ",\n";
    WriteCollection(w, "masses", model.masses);
    WriteCollection(w, "links", model.links);
    WriteCollection(w, "texts", model.texts);
    WriteSettings(w, settings);
    o += "}\n";
    // o is a reference to a member of w, so a plain return would copy the whole text; the move
    // hands it over, and w is not used afterwards.
    return std::move(o);
}

FileResult ReadJson(std::string_view text, Model& model, SettingsBlock& settings) {
    std::string error;
    // ReadJsonModel assigns model and settings only after all its checks have passed. Bad syntax,
    // a wrong format and an unknown version are also reported as kDamaged, told apart by the
    // message alone.
    if (!ReadJsonModel(text, &model, &settings, &error))
        return FileRefused(FileError::kDamaged, std::move(error));
    return {};
}

FileResult LoadJsonFile(const std::string& path, Model& model, SettingsBlock& settings) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!ReadWholeFile(path, &bytes, &error))
        return FileRefused(FileError::kCannotOpen, std::move(error));
    // The view borrows bytes, which outlives the call; nothing read from it may keep pointing
    // there.
    return ReadJson(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                    model, settings);
}

bool SaveJsonFile(const std::string& path, const Model& model, const SettingsBlock& settings,
                  std::string* error) {
    // The whole text is built before ReplaceFile is called, and must stay alive until it returns
    // because the span only borrows it.
    const std::string text = WriteJson(model, settings);
    return ReplaceFile(
        path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), error);
}

} // namespace kymata
