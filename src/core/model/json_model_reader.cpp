// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/model/json_model_reader.h"

#include "core/model/json_model_draft.h"
#include "core/model/model_check.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>
#include <charconv>
#include <iterator>
#include <limits>
#include <optional>
#include <unordered_set>
#include <variant>
#include <vector>

namespace kymata {

namespace {

using Json = nlohmann::json;

// nlohmann-json's error ids: a syntax error, and a number beyond a double.
constexpr int kJsonSyntaxError = 101;
constexpr int kJsonNumberOverflow = 406;

// Whether bytes are UTF-8 as the parser takes it: no overlong forms, no
// surrogates, nothing beyond U+10FFFF, no sequence cut short.
bool WellFormedUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        int more = 0;
        unsigned char lo = 0x80, hi = 0xBF; // the range of the second byte
        if (lead < 0x80) {
            more = 0;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            if (lead == 0xE0) lo = 0xA0;
            if (lead == 0xED) hi = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            if (lead == 0xF0) lo = 0x90;
            if (lead == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        if (bytes.size() - i - 1 < static_cast<std::size_t>(more)) return false;
        for (int k = 1; k <= more; ++k) {
            const auto c = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
            if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) return false;
        }
        i += static_cast<std::size_t>(more) + 1;
    }
    return true;
}

// Whether token, the parser's last, is a text still open before its byte end.
// The token holds what was read since the last text or number began.
bool OpenText(std::string_view token, std::size_t end) {
    if (token.empty() || token[0] != '"') return false;
    for (std::size_t i = 1; i < end && i < token.size(); ++i) {
        if (token[i] == '\\')
            ++i;
        else if (token[i] == '"')
            return false;
    }
    return true;
}

// An input iterator whose copies share one read position, so that the reader
// knows where in the text the parser stands when an event arrives.
class Cursor {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    explicit Cursor(const char** at) : at_(at) {}
    reference operator*() const { return **at_; }
    Cursor& operator++() {
        ++*at_;
        return *this;
    }
    Cursor operator++(int) {
        Cursor before = *this;
        ++*at_;
        return before;
    }
    // Compares the places pointed to, not the variables holding them: the end cursor has a pointer
    // of its own, and the text is used up when both point to the same place.
    friend bool operator==(const Cursor& a, const Cursor& b) { return *a.at_ == *b.at_; }

private:
    const char** at_;
};

// One scalar event.
struct Scalar {
    enum Type : std::uint8_t { kNull, kBool, kInt, kUnsigned, kFloat, kString } type = kNull;
    std::int64_t i = 0;
    std::uint64_t u = 0;
    const std::string* text = nullptr; // the string, or a number's text

    // A number written with a fraction or exponent arrives as kFloat and is refused even when
    // whole, so 3.0 is no integer. Unsigned values above the signed 64-bit maximum are refused
    // instead of wrapping negative.
    std::optional<std::int64_t> integer() const {
        if (type == kInt) return i;
        if (type == kUnsigned && u <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return static_cast<std::int64_t>(u);
        return std::nullopt;
    }
    // As the text reads when converted to the nearest double; a number beyond
    // a double's range (either way) is none.
    std::optional<double> real() const {
        switch (type) {
        case kInt:
            // Non-negative integers arrive unsigned, so a signed zero was "-0".
            return i == 0 ? -0.0 : static_cast<double>(i);
        case kUnsigned:
            return static_cast<double>(u);
        case kFloat: {
            double v = 0;
            const char* first = text->data();
            const char* last = first + text->size();
            // from_chars reads the number independent of the locale; an out-of-range result comes
            // back as an error, which makes the value none rather than infinity or zero.
            auto [end, ec] = std::from_chars(first, last, v);
            if (ec != std::errc() || end != last) return std::nullopt;
            return v;
        }
        default:
            return std::nullopt;
        }
    }
};

std::string Quoted(const char* name) {
    return std::string("\"") + name + "\"";
}

// The SAX handler: follows the document through a stack of contexts and puts
// each member into the model or settings being read.
class Reader {
public:
    Reader(std::string_view text, const char** cursor) : text_(text), cursor_(cursor) {
        frames_.reserve(kJsonMaxDepth + 1);
    }

    // ---- the parser's events ----
    bool null() { return value(Scalar{}); }
    bool boolean(bool) { return value(Scalar{Scalar::kBool}); }
    bool number_integer(Json::number_integer_t v) {
        Scalar s{Scalar::kInt};
        s.i = v;
        return value(s);
    }
    bool number_unsigned(Json::number_unsigned_t v) {
        Scalar s{Scalar::kUnsigned};
        s.u = v;
        return value(s);
    }
    bool number_float(Json::number_float_t, const std::string& text) {
        Scalar s{Scalar::kFloat};
        s.text = &text;
        return value(s);
    }
    bool string(std::string& v) {
        Scalar s{Scalar::kString};
        s.text = &v;
        return value(s);
    }
    bool binary(Json::binary_t&) { return value(Scalar{}); }
    bool start_object(std::size_t) { return start(false); }
    bool start_array(std::size_t) { return start(true); }
    bool end_object() { return end(); }
    bool end_array() { return end(); }
    bool key(std::string& name);
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& e);

    // ---- results ----
    const std::string& syntaxError() const { return syntax_; }
    // The format member was there with the right text (or cannot have been
    // seen, when reading stopped early at a damaged value).
    bool formatOk() const { return formatOk_ || (stoppedAtValue_ && !formatSeen_); }
    bool versionOk() const { return versionOk_; }
    const std::string& damage() const { return damage_; }
    JsonModelDraft& draft() { return draft_; }

private:
    struct Frame {
        JsonContext ctx;
        bool array;
        const char* name = "";      // the member this value came under
        // kCollection: its JsonKind, stored by Enter and read back by KindAt.
        std::int64_t index = 0;     // arrays: elements so far; items: its place in the list
        int point[2] = {0, 0};      // kPoint: its coordinates
        std::int64_t badPoint = -1; // kPoints: the first point that is not [x, y]
        std::int64_t items = 0;     // kCollection: the length of its list of items
    };

    bool value(const Scalar& v);
    bool start(bool array);
    bool end();
    // The context a nested object or array is read in, given the frame it is in.
    JsonContext enter(bool array, Frame* child);
    // The collection the frame f (or its list of items) belongs to.
    JsonKind kindAt(std::size_t f) const { return JsonKind(frames_[f].index); }
    void check(bool ok, const std::string& reason) {
        if (!ok) fail(reason);
    }
    void setValue(const JsonTarget& t, const Scalar& v);
    void wrongKind(const JsonTarget& t);

    // Records the first damage, placed at the innermost object.
    void fail(const std::string& reason);
    void failAt(const std::string& where, const std::string& reason);
    void failItem(std::int64_t index);
    std::string where(std::size_t frame) const;
    // "line L, column C: reason" at text_[offset].
    void syntaxError(std::size_t offset, const std::string& reason);

    std::string_view text_;
    const char** cursor_;

    std::vector<Frame> frames_;
    // Keys of the objects being read, one list per depth, for refusing repeats.
    std::vector<std::vector<std::string>> keys_;
    std::vector<std::unordered_set<std::string>> keySets_;
    JsonTarget target_; // of the member whose value comes next
    JsonModelDraft draft_;
    std::string reason_; // scratch for the draft's refusals

    std::string syntax_, damage_;
    bool formatSeen_ = false, formatOk_ = false, versionOk_ = true, stoppedAtValue_ = false;
    bool rootDone_ = false; // the document's value has ended
};

void Reader::syntaxError(std::size_t offset, const std::string& reason) {
    if (!syntax_.empty()) return;
    offset = std::min(offset, text_.size());
    const std::size_t lineStart = text_.rfind('\n', offset == 0 ? 0 : offset - 1);
    std::size_t line = 1;
    for (std::size_t i = 0; i < offset; ++i)
        line += text_[i] == '\n';
    const std::size_t column =
        lineStart == std::string_view::npos || offset == 0 ? offset + 1 : offset - lineStart;
    syntax_ = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + reason;
}

std::string Reader::where(std::size_t f) const {
    const Frame& frame = frames_[f];
    switch (frame.ctx) {
    case JsonContext::kRoot:
        return "the model";
    case JsonContext::kMass:
    case JsonContext::kLink:
    case JsonContext::kText:
        // Below the collection and its list of items.
        return where(f - 2) + " item " + std::to_string(frame.index);
    default:
        if (frames_[f - 1].ctx == JsonContext::kRoot) return Quoted(frame.name);
        return where(f - 1) + ", " + Quoted(frame.name);
    }
}

void Reader::fail(const std::string& reason) {
    if (!damage_.empty()) return;
    std::size_t f = frames_.size() - 1;
    while (f > 0 && frames_[f].array)
        --f;
    damage_ = where(f) + ": " + reason;
}

void Reader::failAt(const std::string& where, const std::string& reason) {
    if (damage_.empty()) damage_ = where + ": " + reason;
}

// Item index of the list being read is no object.
void Reader::failItem(std::int64_t index) {
    if (damage_.empty())
        failAt(where(frames_.size() - 2) + " item " + std::to_string(index), "must be an object");
}

bool Reader::key(std::string& name) {
    const std::size_t depth = frames_.size() - 1;
    // Refuse a repeated member; small objects by a scan, large ones by a set.
    std::vector<std::string>& seen = keys_[depth];
    std::unordered_set<std::string>& set = keySets_[depth];
    bool repeated = false;
    if (!set.empty()) {
        repeated = !set.insert(name).second;
    } else {
        repeated = std::find(seen.begin(), seen.end(), name) != seen.end();
        if (!repeated) {
            seen.push_back(name);
            if (seen.size() > 16) set.insert(seen.begin(), seen.end());
        }
    }
    if (repeated) {
        // Back from the closing quote to the opening one: the first quote not
        // escaped, as a string holds no other.
        std::size_t end = static_cast<std::size_t>(*cursor_ - text_.data());
        std::size_t q = end >= 2 ? end - 2 : 0;
        while (q > 0) {
            if (text_[q] == '"') {
                std::size_t slashes = 0;
                while (q > slashes && text_[q - 1 - slashes] == '\\')
                    ++slashes;
                if (slashes % 2 == 0) break;
            }
            --q;
        }
        syntaxError(q, "the member \"" + name + "\" is given twice");
        return false;
    }
    const Frame& frame = frames_.back();
    target_ = frame.ctx == JsonContext::kSkip
                  ? JsonTarget{JsonTarget::kSkip}
                  : draft_.find(frame.ctx, kindAt(frames_.size() - 1), name);
    if (target_.type == JsonTarget::kNone) {
        fail("unknown field \"" + name + "\"");
        target_.type = JsonTarget::kSkip;
    }
    return true;
}

void Reader::wrongKind(const JsonTarget& t) {
    switch (t.type) {
    case JsonTarget::kFormat:
        formatSeen_ = true;
        formatOk_ = false;
        break;
    case JsonTarget::kVersion:
        versionOk_ = false;
        break;
    case JsonTarget::kInt:
        std::visit(
            [&](auto* field) {
                using T = std::remove_pointer_t<decltype(field)>;
                fail(Quoted(t.name) + " must be a whole number from " +
                     std::to_string(std::numeric_limits<T>::min()) + " to " +
                     std::to_string(std::numeric_limits<T>::max()));
            },
            t.integer);
        break;
    case JsonTarget::kReal:
        fail(Quoted(t.name) + " must be a number");
        break;
    case JsonTarget::kText:
    case JsonTarget::kTextRest: {
        // Judged with its partner member when the object ends.
        if (t.type == JsonTarget::kText)
            draft_.pendingText(frames_.back().ctx).setText(nullptr);
        else
            draft_.pendingText(frames_.back().ctx).setRest(nullptr);
        break;
    }
    case JsonTarget::kObject:
        // Said at the place the object would have had.
        if (damage_.empty())
            failAt(frames_.back().ctx == JsonContext::kRoot
                       ? Quoted(t.name)
                       : where(frames_.size() - 1) + ", " + Quoted(t.name),
                   "must be an object");
        break;
    case JsonTarget::kItems:
        fail("\"items\" must be a list");
        break;
    case JsonTarget::kPoints:
        fail("\"points\" must be a list of 7 points");
        break;
    default:
        break;
    }
}

void Reader::setValue(const JsonTarget& t, const Scalar& v) {
    switch (t.type) {
    case JsonTarget::kFormat:
        formatSeen_ = true;
        formatOk_ = v.type == Scalar::kString && *v.text == kJsonFormatName;
        return;
    case JsonTarget::kVersion: {
        const auto i = v.integer();
        versionOk_ = i && *i >= 1 && *i <= kJsonFormatVersion;
        return;
    }
    case JsonTarget::kInt: {
        const auto i = v.integer();
        const bool ok = std::visit(
            [&](auto* field) {
                using T = std::remove_pointer_t<decltype(field)>;
                if (!i || *i < std::numeric_limits<T>::min() || *i > std::numeric_limits<T>::max())
                    return false;
                *field = static_cast<T>(*i);
                return true;
            },
            t.integer);
        if (!ok) wrongKind(t);
        return;
    }
    case JsonTarget::kReal: {
        if (auto r = v.real()) {
            *t.real = *r;
            return;
        }
        // Doubles outside JSON's numbers come as strings that keep their bits.
        if (v.type == Scalar::kString) {
            const std::string& s = *v.text;
            std::uint64_t bits = 0;
            if (s == "Infinity") return void(*t.real = std::numeric_limits<double>::infinity());
            if (s == "-Infinity") return void(*t.real = -std::numeric_limits<double>::infinity());
            if (s == "NaN") return void(*t.real = std::bit_cast<double>(kJsonQuietNaNBits));
            if (s.size() == 18 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') &&
                std::from_chars(s.data() + 2, s.data() + 18, bits, 16).ptr == s.data() + 18)
                return void(*t.real = std::bit_cast<double>(bits));
        }
        wrongKind(t);
        return;
    }
    case JsonTarget::kText:
    case JsonTarget::kTextRest: {
        const std::string* text = v.type == Scalar::kString ? v.text : nullptr;
        if (t.type == JsonTarget::kText)
            draft_.pendingText(frames_.back().ctx).setText(text);
        else
            draft_.pendingText(frames_.back().ctx).setRest(text);
        return;
    }
    case JsonTarget::kSkip:
        return;
    default:
        wrongKind(t);
    }
}

bool Reader::value(const Scalar& v) {
    if (frames_.empty()) { // a document that is no object has no format
        rootDone_ = true;
        return true;
    }
    Frame& frame = frames_.back();
    if (!frame.array) {
        setValue(target_, v);
        target_ = {};
        return true;
    }
    const std::int64_t index = frame.index++;
    switch (frame.ctx) {
    case JsonContext::kItems:
        failItem(index);
        break;
    case JsonContext::kPoints:
        if (frame.badPoint < 0) frame.badPoint = index;
        break;
    case JsonContext::kPoint: {
        const auto i = v.integer();
        if (index < 2 && i && *i >= -32768 && *i <= 32767) {
            frame.point[index] = static_cast<int>(*i);
        } else {
            Frame& points = frames_[frames_.size() - 2];
            if (points.badPoint < 0) points.badPoint = points.index - 1;
        }
        break;
    }
    default:
        break;
    }
    return true;
}

bool Reader::start(bool array) {
    if (frames_.size() >= static_cast<std::size_t>(kJsonMaxDepth)) {
        syntaxError(static_cast<std::size_t>(*cursor_ - text_.data()) - 1, "too deeply nested");
        return false;
    }
    Frame child{JsonContext::kSkip, array};
    if (frames_.empty()) {
        child.ctx = array ? JsonContext::kSkip : JsonContext::kRoot;
    } else {
        child.ctx = enter(array, &child);
    }
    frames_.push_back(child);
    const std::size_t depth = frames_.size() - 1;
    if (keys_.size() <= depth) {
        keys_.resize(depth + 1);
        keySets_.resize(depth + 1);
    }
    keys_[depth].clear();
    keySets_[depth].clear();
    return true;
}

JsonContext Reader::enter(bool array, Frame* child) {
    Frame& parent = frames_.back();
    if (!parent.array) {
        const JsonTarget t = target_;
        target_ = {};
        child->name = t.name;
        if (t.type == JsonTarget::kSkip) return JsonContext::kSkip;
        if (t.type == JsonTarget::kObject && !array) {
            if (t.object == JsonContext::kCollection) {
                const JsonKind kind = t.name[0] == 'm'   ? kJsonMasses
                                      : t.name[0] == 'l' ? kJsonLinks
                                                         : kJsonTexts;
                child->index = kind;
                draft_.beginCollection(kind);
            }
            return t.object;
        }
        if (t.type == JsonTarget::kItems && array) return JsonContext::kItems;
        if (t.type == JsonTarget::kPoints && array) return JsonContext::kPoints;
        wrongKind(t);
        return JsonContext::kSkip;
    }
    const std::int64_t index = parent.index++;
    switch (parent.ctx) {
    case JsonContext::kItems: {
        const JsonKind kind = kindAt(frames_.size() - 2);
        if (!array) {
            child->index = index;
            draft_.beginItem(kind);
            return kind == kJsonMasses  ? JsonContext::kMass
                   : kind == kJsonLinks ? JsonContext::kLink
                                        : JsonContext::kText;
        }
        failItem(index);
        return JsonContext::kSkip;
    }
    case JsonContext::kPoints:
        if (array) return JsonContext::kPoint;
        if (parent.badPoint < 0) parent.badPoint = index;
        return JsonContext::kSkip;
    case JsonContext::kPoint: {
        Frame& points = frames_[frames_.size() - 2];
        if (points.badPoint < 0) points.badPoint = points.index - 1;
        return JsonContext::kSkip;
    }
    default:
        return JsonContext::kSkip;
    }
}

bool Reader::end() {
    Frame frame = frames_.back();
    switch (frame.ctx) {
    case JsonContext::kCollection:
        check(draft_.endCollection(kindAt(frames_.size() - 1), frame.items, &reason_), reason_);
        break;
    case JsonContext::kMass:
    case JsonContext::kLink:
    case JsonContext::kText:
        check(draft_.endItem(kindAt(frames_.size() - 3), frame.index, &reason_), reason_);
        break;
    case JsonContext::kRenderOptions:
        check(draft_.endRenderOptions(&reason_), reason_);
        break;
    case JsonContext::kItems:
        frames_[frames_.size() - 2].items = frame.index;
        break;
    case JsonContext::kPoint: {
        Frame& points = frames_[frames_.size() - 2];
        const std::int64_t index = points.index - 1;
        if (frame.index != 2) {
            if (points.badPoint < 0) points.badPoint = index;
        } else if (index < Curve::kPoints && draft_.curve()) {
            draft_.curve()->points[static_cast<std::size_t>(index)] = {
                static_cast<std::int16_t>(frame.point[0]),
                static_cast<std::int16_t>(frame.point[1])};
        }
        break;
    }
    case JsonContext::kPoints:
        frames_.pop_back(); // the curve's place names the damage
        if (frame.index != Curve::kPoints)
            fail("\"points\" must be a list of 7 points");
        else if (frame.badPoint >= 0)
            fail("point " + std::to_string(frame.badPoint) +
                 " must be [x, y], two whole numbers from -32768 to 32767");
        return true;
    default:
        break;
    }
    frames_.pop_back();
    rootDone_ = frames_.empty();
    return true;
}

bool Reader::parse_error(std::size_t position, const std::string& lastToken,
                         const nlohmann::detail::exception& e) {
    // A number beyond a double, or a text that is not UTF-8, is a damaged
    // value of its member rather than bad syntax: said as the member would.
    // The parser's token shows which text it was reading when it stopped.
    // The byte that stopped it is the token's last, so the text was open before.
    const bool badText = e.id == kJsonSyntaxError && OpenText(lastToken, lastToken.size() - 1) &&
                         !WellFormedUtf8(lastToken);
    const bool badValue = e.id == kJsonNumberOverflow || badText;
    if (badValue && !frames_.empty() && !frames_.back().array &&
        target_.type != JsonTarget::kNone && target_.type != JsonTarget::kSkip &&
        target_.type != JsonTarget::kObject) {
        stoppedAtValue_ = true;
        wrongKind(target_);
        // A text's damage is judged when its object ends, which it now does.
        if (frames_.back().ctx == JsonContext::kText)
            check(draft_.endItem(kindAt(frames_.size() - 3), 0, &reason_), reason_);
        else if (frames_.back().ctx == JsonContext::kRenderOptions)
            check(draft_.endRenderOptions(&reason_), reason_);
        if (!damage_.empty()) return false;
    }
    // The parser read past the last byte (position counts the end too) or on
    // after a whole document: said in our words. Otherwise its own reason,
    // from "... parse error at line L, column C: <reason>".
    std::string reason;
    if (rootDone_) {
        reason = "unexpected text after the end of the document";
    } else if (position > text_.size() && !OpenText(lastToken, lastToken.size())) {
        reason = "the document ends early";
    } else {
        reason = e.what();
        const std::size_t column = reason.find(", column ");
        const std::size_t colon = column == std::string::npos ? column : reason.find(": ", column);
        if (colon != std::string::npos) reason = reason.substr(colon + 2);
    }
    syntaxError(position == 0 ? 0 : position - 1, reason);
    return false;
}

} // namespace

bool ReadJsonModel(std::string_view text, Model* model, SettingsBlock* settings,
                   std::string* error) {
    const auto fail = [&](std::string reason) {
        if (error) *error = std::move(reason);
        return false;
    };
    const char* at = text.data();
    const char* end = text.data() + text.size();
    Reader reader(text, &at);
    // The result is not needed, as each reason to stop has left its trace in the reader. The end
    // cursor points at a variable of its own and does not move.
    Json::sax_parse(Cursor(&at), Cursor(&end), &reader);
    if (!reader.syntaxError().empty())
        return fail("The file is not valid JSON: " + reader.syntaxError() + ".");
    if (!reader.formatOk())
        return fail(std::string("The JSON file is not a Kymata model (it lacks \"format\": \"") +
                    kJsonFormatName + "\").");
    if (!reader.versionOk())
        return fail("The JSON model has a version this program does not know.");
    std::string reason = reader.damage();
    JsonModelDraft& draft = reader.draft();
    // The checks on the model as a whole run only on a draft without damage, so the first reason
    // found is kept.
    if (reason.empty()) CheckModel(draft.model, draft.settings, &reason);
    // Last way out: beyond it nothing can refuse, so model and settings are written only by a
    // complete success.
    if (!reason.empty()) return fail("The JSON model is damaged: " + reason + ".");
    *model = std::move(draft.model);
    *settings = draft.settings;
    return true;
}

} // namespace kymata
