#include "core/model/json_file.h"

#include "core/model/cp1252.h"
#include "core/model/file_io.h"
#include "core/model/json_value.h"
#include "core/model/model_check.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>

namespace kymata {

namespace {

constexpr const char* kFormatName = "Kymata model";
constexpr int kFormatVersion = 1;
constexpr std::uint64_t kQuietNaNBits = 0x7FF8000000000000ULL;

// ---- writing ---------------------------------------------------------------

class JsonWriter {
public:
    std::string& out() { return out_; }

    void key(std::string_view name) {
        JsonValue::AppendString(out_, name);
        out_ += ": ";
    }
    void integer(std::string_view name, long long v) {
        key(name);
        out_ += std::to_string(v);
    }
    // Doubles outside JSON's numbers are written as strings that read back to
    // the same bits.
    void real(std::string_view name, double v) {
        key(name);
        if (std::isfinite(v)) {
            JsonValue::AppendNumber(out_, v);
        } else if (std::isinf(v)) {
            out_ += v > 0 ? "\"Infinity\"" : "\"-Infinity\"";
        } else if (std::bit_cast<std::uint64_t>(v) == kQuietNaNBits) {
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
        JsonValue::AppendString(out_, Cp1252ToUtf8(cp1252));
    }
    void sep() { out_ += ", "; }

private:
    std::string out_;
};

// A NUL-terminated fixed field: the text, and (only when not all zero) the
// bytes after its NUL as hex, so that no byte of the field is lost.
template <std::size_t N>
void WriteFixedText(JsonWriter& w, std::string_view name, const std::array<char, N>& field) {
    auto nul = std::find(field.begin(), field.end(), '\0');
    w.text(name, std::string_view(field.data(), static_cast<std::size_t>(nul - field.begin())));
    if (nul == field.end()) return;
    auto restBegin = nul + 1;
    auto restEnd = field.end();
    while (restEnd != restBegin && *(restEnd - 1) == '\0')
        --restEnd;
    if (restBegin == restEnd) return;
    std::string hex;
    for (auto it = restBegin; it != restEnd; ++it) {
        char buf[3];
        std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned char>(*it));
        hex += buf;
    }
    w.sep();
    w.key(std::string(name) + "Rest");
    JsonValue::AppendString(w.out(), hex);
}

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
        o += i + 1 < c.count() ? "},\n" : "}\n";
    }
    o += "    ]\n  },\n";
}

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
    WriteFixedText(w, "inputFile", r.inputFile), w.sep();
    w.real("renderLength", r.renderLength), w.sep();
    w.integer("renderOnClick", r.renderOnClick), w.sep();
    w.integer("sampleRate", r.sampleRate), w.sep();
    w.real("zZoom", r.zZoom), w.sep(), w.real("viewRate", r.viewRate), w.sep();
    w.real("viewStart", r.viewStart);
    o += "}\n  }\n";
}

// ---- reading ---------------------------------------------------------------

// Reads the members of one JSON object into fields, each optional; a member
// that is not one of the fields asked for, or of the wrong kind, is an error.
class ObjectReader {
public:
    ObjectReader(const JsonValue& value, std::string where, std::string* error)
        : value_(value), where_(std::move(where)), error_(error) {
        if (!value.isObject()) fail("must be an object");
    }

    bool ok() const { return ok_; }

    template <typename T> void integer(const char* name, T* out) {
        const JsonValue* v = take(name);
        if (!v) return;
        auto i = v->integer(std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
        if (!i) {
            fail(std::string("\"") + name + "\" must be a whole number from " +
                 std::to_string(std::numeric_limits<T>::min()) + " to " +
                 std::to_string(std::numeric_limits<T>::max()));
            return;
        }
        *out = static_cast<T>(*i);
    }

    void real(const char* name, double* out) {
        const JsonValue* v = take(name);
        if (!v) return;
        if (auto r = v->real()) {
            *out = *r;
            return;
        }
        if (v->isString()) {
            const std::string& s = v->string();
            if (s == "Infinity") return void(*out = std::numeric_limits<double>::infinity());
            if (s == "-Infinity") return void(*out = -std::numeric_limits<double>::infinity());
            if (s == "NaN") return void(*out = std::bit_cast<double>(kQuietNaNBits));
            std::uint64_t bits = 0;
            if (s.size() == 18 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') &&
                ParseHex(std::string_view(s).substr(2), &bits))
                return void(*out = std::bit_cast<double>(bits));
        }
        fail(std::string("\"") + name + "\" must be a number");
    }

    // A fixed NUL-terminated field of N bytes from "name" (Unicode text) and
    // "nameRest" (hex bytes after the NUL).
    template <std::size_t N> void fixedText(const char* name, std::array<char, N>* out) {
        const JsonValue* v = take(name);
        const std::string restName = std::string(name) + "Rest";
        const JsonValue* rest = take(restName.c_str());
        if (!v && !rest) return;
        std::string bytes;
        if (v) {
            if (!v->isString() || !Utf8ToCp1252(v->string(), &bytes))
                return fail(std::string("\"") + name +
                            "\" must be a text of characters Windows-1252 can store");
            if (bytes.find('\0') != std::string::npos)
                return fail(std::string("\"") + name + "\" must not hold a NUL character");
            if (bytes.size() > N)
                return fail(std::string("\"") + name + "\" is longer than " + std::to_string(N) +
                            " bytes");
        }
        std::string tail;
        if (rest) {
            if (!rest->isString() || rest->string().size() % 2 != 0 ||
                !HexBytes(rest->string(), &tail))
                return fail("\"" + restName + "\" must be hex bytes");
            if (bytes.size() + 1 + tail.size() > N)
                return fail("\"" + restName + "\" does not fit the field");
        }
        std::array<char, N> field{};
        std::copy(bytes.begin(), bytes.end(), field.begin());
        if (!tail.empty())
            std::copy(tail.begin(), tail.end(),
                      field.begin() + static_cast<std::ptrdiff_t>(bytes.size() + 1));
        *out = field;
    }

    void curve(const char* name, Curve* out) {
        const JsonValue* v = take(name);
        if (!v) return;
        ObjectReader r(*v, where_ + ", \"" + name + "\"", error_);
        Curve c = *out;
        if (const JsonValue* points = r.take("points")) {
            if (!points->isArray() || points->array().size() != Curve::kPoints)
                return r.fail("\"points\" must be a list of 7 points"), fail({});
            for (std::size_t i = 0; i < c.points.size(); ++i) {
                const JsonValue& p = points->array()[i];
                std::optional<std::int64_t> x, y;
                if (p.isArray() && p.array().size() == 2) {
                    x = p.array()[0].integer(-32768, 32767);
                    y = p.array()[1].integer(-32768, 32767);
                }
                if (!x || !y)
                    return r.fail("point " + std::to_string(i) +
                                  " must be [x, y], two whole numbers from -32768 to 32767"),
                           fail({});
                c.points[i] = {static_cast<std::int16_t>(*x), static_cast<std::int16_t>(*y)};
            }
        }
        r.integer("mirror", &c.mirror);
        if (!r.finish()) return fail({});
        *out = c;
    }

    const JsonValue* take(const char* name) {
        used_.insert(name);
        return value_.isObject() ? value_.find(name) : nullptr;
    }

    // Refuses members nobody asked for; true when everything was fine.
    bool finish() {
        if (!ok_) return false;
        for (const auto& [name, member] : value_.object())
            if (!used_.count(name)) {
                fail("unknown field \"" + name + "\"");
                break;
            }
        return ok_;
    }

    // An empty reason means the nested reader has already reported.
    void fail(const std::string& reason) {
        if (ok_ && !reason.empty() && error_) *error_ = where_ + ": " + reason;
        ok_ = false;
    }

private:
    static bool HexDigit(char c, unsigned* v) {
        if (c >= '0' && c <= '9')
            *v = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            *v = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            *v = static_cast<unsigned>(c - 'A' + 10);
        else
            return false;
        return true;
    }
    static bool ParseHex(std::string_view s, std::uint64_t* out) {
        std::uint64_t r = 0;
        for (char c : s) {
            unsigned d = 0;
            if (!HexDigit(c, &d)) return false;
            r = (r << 4) | d;
        }
        *out = r;
        return true;
    }
    static bool HexBytes(std::string_view s, std::string* out) {
        std::string r;
        for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
            unsigned hi = 0, lo = 0;
            if (!HexDigit(s[i], &hi) || !HexDigit(s[i + 1], &lo)) return false;
            r += static_cast<char>((hi << 4) | lo);
        }
        *out = std::move(r);
        return true;
    }

    const JsonValue& value_;
    std::string where_;
    std::string* error_;
    std::set<std::string, std::less<>> used_;
    bool ok_ = true;
};

bool ReadItem(ObjectReader& r, Mass* m) {
    r.integer("x", &m->x);
    r.integer("y", &m->y);
    r.real("z0", &m->z0);
    r.real("v0", &m->v0);
    r.real("m", &m->m);
    r.integer("fixed", &m->fixed);
    return r.finish();
}

bool ReadItem(ObjectReader& r, Link* l) {
    r.integer("massA", &l->massA);
    r.integer("massB", &l->massB);
    r.real("stiffness", &l->stiffness);
    r.real("damping", &l->damping);
    r.integer("linkType", &l->linkType);
    r.integer("reverse", &l->reverse);
    r.curve("curve", &l->curve);
    return r.finish();
}

bool ReadItem(ObjectReader& r, TextElement* t) {
    r.integer("x", &t->x);
    r.integer("y", &t->y);
    r.fixedText("text", &t->text);
    return r.finish();
}

// The element a hand-written item without some fields starts from.
Mass Template(const Mass*) {
    return kMassTemplate;
}
Link Template(const Link*) {
    return NewLink(0, 0, DefaultCurve());
}
TextElement Template(const TextElement*) {
    return NewTextElement(0, 0);
}

template <typename T>
bool ReadCollection(ObjectReader& parent, const char* name, int kindMax, ElementCollection<T>* out,
                    std::string* error) {
    const JsonValue* v = parent.take(name);
    if (!v) return true; // an empty collection with its usual parameters
    ObjectReader r(*v, std::string("\"") + name + "\"", error);
    // Without a stored capacity the collection has the one it would have grown to.
    int limit = out->limit(), delta = out->delta(), maxCount = out->maxCount();
    bool hasLimit = v->isObject() && v->find("limit");
    r.integer("limit", &limit);
    r.integer("delta", &delta);
    r.integer("maxCount", &maxCount);
    const JsonValue* items = r.take("items");
    if (!r.finish()) return false;
    if (items && !items->isArray()) return r.fail("\"items\" must be a list"), false;
    const int count = items ? static_cast<int>(std::min<std::size_t>(
                                  items->array().size(), std::numeric_limits<int>::max()))
                            : 0;
    if (!hasLimit)
        while (limit < count && delta > 0 && limit < ElementCollection<T>::kMaxLimit)
            limit = std::min(limit + delta, ElementCollection<T>::kMaxLimit);
    std::string reason;
    if (!CheckCollectionParameters(name, count, limit, delta, maxCount, kindMax, &reason))
        return r.fail(reason), false;
    ElementCollection<T> collection(0, 0, kindMax);
    for (int i = 0; i < count; ++i) {
        T item = Template(static_cast<const T*>(nullptr));
        ObjectReader ir(items->array()[static_cast<std::size_t>(i)],
                        std::string("\"") + name + "\" item " + std::to_string(i), error);
        if (!ReadItem(ir, &item)) return false;
        item.selected = 0;
        collection.insert(item);
    }
    collection.setParameters(limit, delta, maxCount);
    *out = std::move(collection);
    return true;
}

bool ReadSettings(ObjectReader& parent, SettingsBlock* s, std::string* error) {
    const JsonValue* v = parent.take("settings");
    if (!v) return true;
    ObjectReader r(*v, "\"settings\"", error);
    r.integer("snapToGrid", &s->snapToGrid);
    r.integer("showF0", &s->showF0);
    r.integer("inputLeft", &s->inputLeft);
    r.integer("inputRight", &s->inputRight);
    r.integer("outputLeft", &s->outputLeft);
    r.integer("outputRight", &s->outputRight);
    r.integer("faderLeft", &s->faderLeft);
    r.integer("faderRight", &s->faderRight);
    r.curve("defaultCurve", &s->defaultCurve);
    if (const JsonValue* cv = r.take("converterSettings")) {
        ObjectReader c(*cv, "\"settings\", \"converterSettings\"", error);
        ConverterSettings& cs = s->converterSettings;
        c.integer("rate44100", &cs.rate44100);
        c.integer("rate22050", &cs.rate22050);
        c.integer("rate11025", &cs.rate11025);
        c.integer("rate5512", &cs.rate5512);
        c.integer("rate48000", &cs.rate48000);
        c.integer("rate24000", &cs.rate24000);
        c.integer("rate12000", &cs.rate12000);
        c.integer("rate6000", &cs.rate6000);
        c.integer("gainLeft", &cs.gainLeft);
        c.integer("gainRight", &cs.gainRight);
        c.integer("spareSwitch", &cs.spareSwitch);
        c.integer("digitalInput", &cs.digitalInput);
        c.integer("volume", &cs.volume);
        c.integer("balance", &cs.balance);
        if (!c.finish()) return false;
    }
    if (const JsonValue* ov = r.take("renderOptions")) {
        ObjectReader o(*ov, "\"settings\", \"renderOptions\"", error);
        RenderOptions& ro = s->renderOptions;
        o.fixedText("inputFile", &ro.inputFile);
        o.real("renderLength", &ro.renderLength);
        o.integer("renderOnClick", &ro.renderOnClick);
        o.integer("sampleRate", &ro.sampleRate);
        o.real("zZoom", &ro.zZoom);
        o.real("viewRate", &ro.viewRate);
        o.real("viewStart", &ro.viewStart);
        if (!o.finish()) return false;
    }
    return r.finish();
}

bool Fail(std::string* error, std::string reason) {
    if (error) *error = std::move(reason);
    return false;
}

} // namespace

std::string WriteJson(const Model& model, const SettingsBlock& settings) {
    JsonWriter w;
    std::string& o = w.out();
    o += "{\n  ";
    w.key("format");
    JsonValue::AppendString(o, kFormatName);
    o += ",\n  ";
    w.integer("version", kFormatVersion);
    o += ",\n";
    WriteCollection(w, "masses", model.masses);
    WriteCollection(w, "links", model.links);
    WriteCollection(w, "texts", model.texts);
    WriteSettings(w, settings);
    o += "}\n";
    return std::move(o);
}

bool ReadJson(std::string_view text, Model& model, SettingsBlock& settings, std::string* error) {
    JsonValue root;
    std::string reason;
    if (!JsonValue::Parse(text, &root, &reason))
        return Fail(error, "The file is not valid JSON: " + reason + ".");
    const JsonValue* format = root.isObject() ? root.find("format") : nullptr;
    if (!format || !format->isString() || format->string() != kFormatName)
        return Fail(error,
                    std::string("The JSON file is not a Kymata model (it lacks \"format\": \"") +
                        kFormatName + "\").");
    const JsonValue* version = root.find("version");
    if (version && !version->integer(1, kFormatVersion))
        return Fail(error, "The JSON model has a version this program does not know.");

    Model read;
    SettingsBlock block;
    ObjectReader r(root, "the model", &reason);
    r.take("format");
    r.take("version");
    if (!ReadCollection(r, "masses", kMassesKindMax, &read.masses, &reason) ||
        !ReadCollection(r, "links", kLinksKindMax, &read.links, &reason) ||
        !ReadCollection(r, "texts", kTextsKindMax, &read.texts, &reason) ||
        !ReadSettings(r, &block, &reason) || !r.finish())
        return Fail(error, "The JSON model is damaged: " + reason + ".");
    if (!CheckModel(read, block, &reason))
        return Fail(error, "The JSON model is damaged: " + reason + ".");
    model = std::move(read);
    settings = block;
    return true;
}

bool LoadJsonFile(const std::string& path, Model& model, SettingsBlock& settings,
                  std::string* error) {
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(path, &bytes, error)) return false;
    return ReadJson(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                    model, settings, error);
}

bool SaveJsonFile(const std::string& path, const Model& model, const SettingsBlock& settings,
                  std::string* error) {
    const std::string text = WriteJson(model, settings);
    return ReplaceFile(
        path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), error);
}

} // namespace kymata
