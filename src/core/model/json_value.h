#pragma once
// A small JSON document tree with a strict parser and a writer helper, enough
// for the JSON form of a model. Objects keep their keys in order; a key given
// twice is refused.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kymata {

class JsonValue {
public:
    enum class Kind { Null, Bool, Number, String, Array, Object };

    // Parses one JSON text (RFC 8259, UTF-8, at most maxDepth nested arrays and
    // objects). False with "line L, column C: reason" in *error.
    static bool Parse(std::string_view text, JsonValue* out, std::string* error, int maxDepth = 32);

    Kind kind() const { return kind_; }
    bool isNumber() const { return kind_ == Kind::Number; }
    bool isString() const { return kind_ == Kind::String; }
    bool isArray() const { return kind_ == Kind::Array; }
    bool isObject() const { return kind_ == Kind::Object; }

    // The number's text as written, so integers are checked exactly.
    const std::string& numberText() const { return text_; }
    // The string's UTF-8 value.
    const std::string& string() const { return text_; }
    bool boolean() const { return boolean_; }
    const std::vector<JsonValue>& array() const { return array_; }
    const std::vector<std::pair<std::string, JsonValue>>& object() const { return object_; }
    // The member named key of an object, or null.
    const JsonValue* find(std::string_view key) const;

    // The number as a whole value in [min, max]; nothing when it is not.
    std::optional<std::int64_t> integer(std::int64_t min, std::int64_t max) const;
    // The number as a double; nothing when it does not fit one.
    std::optional<double> real() const;

    // Appends value as a JSON string literal (quoted, escaped) to out.
    static void AppendString(std::string& out, std::string_view utf8);
    // Appends the shortest text that reads back as exactly value; value must be finite.
    static void AppendNumber(std::string& out, double value);

private:
    friend class JsonParser;
    Kind kind_ = Kind::Null;
    bool boolean_ = false;
    std::string text_;
    std::vector<JsonValue> array_;
    std::vector<std::pair<std::string, JsonValue>> object_;
};

} // namespace kymata
