// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/model/json_fixed_text.h"

#include "core/model/cp1252.h"

#include <charconv>

namespace kymata {

namespace {

// Two hex digits a byte; from_chars of an unsigned value takes no sign.
bool HexBytes(const std::string& hex, std::string* out) {
    // An odd digit count cannot be split into bytes. On any refusal *out is left untouched, since
    // the bytes are gathered in a local string first.
    if (hex.size() % 2 != 0) return false;
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned byte = 0;
        const char* first = hex.data() + i;
        auto [end, ec] = std::from_chars(first, first + 2, byte, 16);
        // from_chars stops at the first character that is no hex digit without reporting an error:
        // "1g" gives 1 with end one short, so end must be checked too.
        if (ec != std::errc() || end != first + 2) return false;
        bytes += static_cast<char>(byte);
    }
    *out = std::move(bytes);
    return true;
}

} // namespace

void JsonFixedText::setText(const std::string* text) {
    // Only records what was given; a null pointer marks a value of the wrong type. Judgement waits
    // for decode, because the two members may come in either order.
    given_ = true;
    isString_ = text != nullptr;
    if (text) text_ = *text;
}

void JsonFixedText::setRest(const std::string* hex) {
    restGiven_ = true;
    restIsString_ = hex != nullptr;
    if (hex) rest_ = *hex;
}

bool JsonFixedText::decode(const char* name, std::size_t size, std::string* bytes,
                           std::string* tail, std::string* reason) const {
    const std::string quoted = std::string("\"") + name + "\"";
    const std::string restQuoted = std::string("\"") + name + "Rest\"";
    const auto fail = [&](std::string why) {
        *reason = std::move(why);
        return false;
    };
    if (given_) {
        if (!isString_ || !Utf8ToCp1252(text_, bytes))
            return fail(quoted + " must be a text of characters Windows-1252 can store");
        if (bytes->find('\0') != std::string::npos)
            return fail(quoted + " must not hold a NUL character");
        // Measured after conversion, so a character of two UTF-8 bytes may count as one. Text may
        // fill the field completely, leaving no NUL.
        if (bytes->size() > size)
            return fail(quoted + " is longer than " + std::to_string(size) + " bytes");
    }
    if (restGiven_) {
        if (!restIsString_ || !HexBytes(rest_, tail))
            return fail(restQuoted + " must be hex bytes");
        // The 1 is the NUL between the parts: in 8 bytes, "abc" leaves room for 4 more, as 3 + 1 +
        // 4 = 8. With no text given, the rest starts at the second byte.
        if (bytes->size() + 1 + tail->size() > size)
            return fail(restQuoted + " does not fit the field");
    }
    return true;
}

} // namespace kymata
