// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A NUL-terminated fixed field of the model file as its two JSON members give
// it: "name", the text as Unicode, and "nameRest", the bytes after its NUL in
// hex, so that no byte of the field is lost.
#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

namespace kymata {

class JsonFixedText {
public:
    // A member's value; nullptr for one that is not a string.
    void setText(const std::string* text);
    void setRest(const std::string* hex);

    // When either member was given: the field they make, or false with the
    // reason ("\"name\" must be ..."). Without them the field stays. Either
    // way the members are forgotten, ready for the next field.
    template <std::size_t N>
    bool apply(const char* name, std::array<char, N>* field, std::string* reason) {
        std::string bytes, tail;
        const bool given = given_ || restGiven_;
        const bool ok = decode(name, N, &bytes, &tail, reason);
        *this = {};
        if (!ok) return false;
        if (!given) return true;
        std::array<char, N> out{};
        std::copy(bytes.begin(), bytes.end(), out.begin());
        std::copy(tail.begin(), tail.end(),
                  out.begin() + static_cast<std::ptrdiff_t>(bytes.size() + 1));
        *field = out;
        return true;
    }

private:
    // The text's bytes and the bytes after its NUL, which together fit size.
    bool decode(const char* name, std::size_t size, std::string* bytes, std::string* tail,
                std::string* reason) const;

    bool given_ = false, restGiven_ = false;
    bool isString_ = false, restIsString_ = false;
    std::string text_, rest_;
};

} // namespace kymata
