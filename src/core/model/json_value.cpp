/*
 * Turns JSON text into a tree of JsonValue nodes by recursive descent, reads numbers out of such a
 * tree, and appends strings and numbers to JSON text. JsonValue::Parse runs one JsonParser over
 * the text; value() picks a method from the next character, and object() and array() call it again
 * for their contents. These methods share one read position and stop at the first failure, which
 * fail() records for error(). Numbers stay text in the tree until integer() or real() converts
 * them.
 */
#include "core/model/json_value.h"

#include <charconv>
#include <cstdio>

namespace kymata {

// Serves for one parse: pos_ and reason_ are not reset, and text_ is only a view, so the caller's
// text must outlive the parser.
class JsonParser {
public:
    JsonParser(std::string_view text, int maxDepth) : text_(text), maxDepth_(maxDepth) {}

    bool document(JsonValue* out) {
        skipSpace();
        if (!value(out, 0)) return false;
        skipSpace();
        if (pos_ != text_.size()) return fail("unexpected text after the end of the document");
        return true;
    }

    std::string error() const {
        std::size_t line = 1, column = 1;
        for (std::size_t i = 0; i < errorPos_ && i < text_.size(); ++i) {
            if (text_[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " +
               reason_;
    }

private:
    bool fail(std::string reason) {
        // The first reason wins together with its position, so a method that wants the error shown
        // elsewhere must move pos_ before it calls fail().
        if (reason_.empty()) {
            reason_ = std::move(reason);
            errorPos_ = pos_;
        }
        return false;
    }
    bool atEnd() const { return pos_ >= text_.size(); }
    // The '\0' at the end matches none of the characters the methods test for, so they need no
    // separate end check before looking.
    char peek() const { return atEnd() ? '\0' : text_[pos_]; }
    void skipSpace() {
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            ++pos_;
    }
    bool literal(std::string_view word) {
        // substr shortens at the end of the text, so a cut-off "tru" compares unequal. What
        // follows the word is left to the caller: "truex" passes here and is refused at the x.
        if (text_.substr(pos_, word.size()) != word) return fail("unknown word");
        pos_ += word.size();
        return true;
    }

    // out must be a fresh node, because strings, arrays and objects are appended to what it
    // already holds. depth counts the arrays and objects open around this value: with maxDepth 1,
    // [1] is accepted, while the inner array of [[1]] arrives with depth 2 and is refused.
    bool value(JsonValue* out, int depth) {
        if (atEnd()) return fail("the document ends early");
        switch (peek()) {
        case '{':
            return object(out, depth + 1);
        case '[':
            return array(out, depth + 1);
        case '"':
            out->kind_ = JsonValue::Kind::String;
            return string(&out->text_);
        case 't':
            out->kind_ = JsonValue::Kind::Bool;
            out->boolean_ = true;
            return literal("true");
        case 'f':
            out->kind_ = JsonValue::Kind::Bool;
            out->boolean_ = false;
            return literal("false");
        case 'n':
            out->kind_ = JsonValue::Kind::Null;
            return literal("null");
        default:
            return number(out);
        }
    }

    bool object(JsonValue* out, int depth) {
        if (depth > maxDepth_) return fail("too deeply nested");
        out->kind_ = JsonValue::Kind::Object;
        ++pos_;
        skipSpace();
        // The empty object is settled before the loop, so a comma must be followed by another
        // member and {"a":1,} is refused at the brace.
        if (peek() == '}') {
            ++pos_;
            return true;
        }
        for (;;) {
            skipSpace();
            if (peek() != '"') return fail("a member name in quotes was expected");
            std::string key;
            const std::size_t keyPos = pos_;
            if (!string(&key)) return false;
            if (out->find(key)) {
                pos_ = keyPos;
                return fail("the member \"" + key + "\" is given twice");
            }
            skipSpace();
            if (peek() != ':') return fail("':' was expected");
            ++pos_;
            skipSpace();
            JsonValue member;
            if (!value(&member, depth)) return false;
            out->object_.emplace_back(std::move(key), std::move(member));
            skipSpace();
            if (peek() == ',') {
                ++pos_;
                continue;
            }
            if (peek() == '}') {
                ++pos_;
                return true;
            }
            return fail("',' or '}' was expected");
        }
    }

    bool array(JsonValue* out, int depth) {
        if (depth > maxDepth_) return fail("too deeply nested");
        out->kind_ = JsonValue::Kind::Array;
        ++pos_;
        skipSpace();
        if (peek() == ']') {
            ++pos_;
            return true;
        }
        // After a comma the loop goes straight to value(), which finds no value at a closing
        // bracket, so [1,] is refused.
        for (;;) {
            skipSpace();
            JsonValue item;
            if (!value(&item, depth)) return false;
            out->array_.push_back(std::move(item));
            skipSpace();
            if (peek() == ',') {
                ++pos_;
                continue;
            }
            if (peek() == ']') {
                ++pos_;
                return true;
            }
            return fail("',' or ']' was expected");
        }
    }

    bool hex4(unsigned* v) {
        // pos_ never passes text_.size(), so this subtraction cannot wrap.
        if (text_.size() - pos_ < 4) return fail("a \\u escape needs four hex digits");
        unsigned r = 0;
        for (int i = 0; i < 4; ++i) {
            char c = text_[pos_++];
            r <<= 4;
            if (c >= '0' && c <= '9')
                r |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                r |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                r |= static_cast<unsigned>(c - 'A' + 10);
            else
                return fail("a \\u escape needs four hex digits");
        }
        *v = r;
        return true;
    }

    // Writes a code point as one to four bytes, the first holding the top bits and each later one
    // six more: 0xE9 becomes C3 A9. Surrogates must be joined or refused before the call, as
    // string() does.
    static void appendUtf8(std::string* out, unsigned c) {
        if (c < 0x80) {
            *out += static_cast<char>(c);
        } else if (c < 0x800) {
            *out += static_cast<char>(0xC0 | (c >> 6));
            *out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *out += static_cast<char>(0xE0 | (c >> 12));
            *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            *out += static_cast<char>(0xF0 | (c >> 18));
            *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    // Raw bytes are kept as they are; the caller checks that texts are UTF-8.
    bool string(std::string* out) {
        ++pos_;
        for (;;) {
            if (atEnd()) return fail("a string is not closed");
            char c = text_[pos_];
            if (c == '"') {
                ++pos_;
                return true;
            }
            // Without the cast, bytes from 0x80 up would be negative where char is signed and
            // would be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20)
                return fail("a control character must be written as an escape");
            if (c != '\\') {
                *out += c;
                ++pos_;
                continue;
            }
            ++pos_;
            if (atEnd()) return fail("a string is not closed");
            char e = text_[pos_++];
            switch (e) {
            case '"':
                *out += '"';
                break;
            case '\\':
                *out += '\\';
                break;
            case '/':
                *out += '/';
                break;
            case 'b':
                *out += '\b';
                break;
            case 'f':
                *out += '\f';
                break;
            case 'n':
                *out += '\n';
                break;
            case 'r':
                *out += '\r';
                break;
            case 't':
                *out += '\t';
                break;
            case 'u': {
                unsigned cp = 0;
                if (!hex4(&cp)) return false;
                // A low surrogate is valid only right after a high one, and the branch below
                // consumes that pair as a whole.
                if (cp >= 0xDC00 && cp <= 0xDFFF) return fail("a lone low surrogate");
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    unsigned low = 0;
                    if (text_.substr(pos_, 2) != "\\u") return fail("a lone high surrogate");
                    pos_ += 2;
                    if (!hex4(&low)) return false;
                    if (low < 0xDC00 || low > 0xDFFF) return fail("a lone high surrogate");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                appendUtf8(out, cp);
                break;
            }
            default:
                // Steps back onto the character after the backslash so the error points at it.
                --pos_;
                return fail("unknown escape");
            }
        }
    }

    static bool digit(char c) { return c >= '0' && c <= '9'; }

    // Checks the grammar and keeps the digits as written, so no precision is lost here. It stops
    // at the first character that cannot continue the number: in 01 the 0 is a complete number,
    // and the caller refuses the 1.
    bool number(JsonValue* out) {
        const std::size_t start = pos_;
        if (peek() == '-') ++pos_;
        if (peek() == '0') {
            ++pos_;
        } else if (digit(peek())) {
            while (digit(peek()))
                ++pos_;
        } else {
            return fail("a value was expected");
        }
        if (peek() == '.') {
            ++pos_;
            if (!digit(peek())) return fail("a digit was expected after '.'");
            while (digit(peek()))
                ++pos_;
        }
        if (peek() == 'e' || peek() == 'E') {
            ++pos_;
            if (peek() == '+' || peek() == '-') ++pos_;
            if (!digit(peek())) return fail("a digit was expected in the exponent");
            while (digit(peek()))
                ++pos_;
        }
        out->kind_ = JsonValue::Kind::Number;
        out->text_ = std::string(text_.substr(start, pos_ - start));
        return true;
    }

    std::string_view text_;
    int maxDepth_;
    // Offset of the next unread byte, at most text_.size(). The substr calls rely on that limit,
    // since substr throws for a start beyond the end.
    std::size_t pos_ = 0;
    std::string reason_;
    std::size_t errorPos_ = 0;
};

bool JsonValue::Parse(std::string_view text, JsonValue* out, std::string* error, int maxDepth) {
    JsonParser parser(text, maxDepth);
    // Parsing into a local node leaves *out untouched on failure.
    JsonValue result;
    if (!parser.document(&result)) {
        if (error) *error = parser.error();
        return false;
    }
    *out = std::move(result);
    return true;
}

// The pointer leads into this node's own storage, so it is good only while the node lives and is
// not changed.
const JsonValue* JsonValue::find(std::string_view key) const {
    for (const auto& [name, value] : object_)
        if (name == key) return &value;
    return nullptr;
}

std::optional<std::int64_t> JsonValue::integer(std::int64_t min, std::int64_t max) const {
    if (kind_ != Kind::Number) return std::nullopt;
    std::int64_t v = 0;
    const char* first = text_.data();
    const char* last = first + text_.size();
    auto [end, ec] = std::from_chars(first, last, v);
    // from_chars stops at the point in 1.0 and at the e in 1e3, so end differs from last and
    // neither counts as an integer. A value too large for 64 bits is reported in ec rather than
    // wrapped.
    if (ec != std::errc() || end != last || v < min || v > max) return std::nullopt;
    return v;
}

std::optional<double> JsonValue::real() const {
    if (kind_ != Kind::Number) return std::nullopt;
    double v = 0;
    const char* first = text_.data();
    const char* last = first + text_.size();
    auto [end, ec] = std::from_chars(first, last, v);
    // A number too large for a double, such as 1e400, sets ec and gives nothing instead of
    // infinity.
    if (ec != std::errc() || end != last) return std::nullopt;
    return v;
}

void JsonValue::AppendString(std::string& out, std::string_view utf8) {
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
            // Bytes from 0x80 up pass unchanged, which keeps UTF-8 sequences whole. An escape is
            // six characters plus the closing zero, so it fits buf.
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

// Infinity and NaN would come out as words that Parse refuses, hence the demand for a finite
// value.
void JsonValue::AppendNumber(std::string& out, double value) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    (void)ec; // 64 characters hold any double
    out.append(buf, end);
}

} // namespace kymata
