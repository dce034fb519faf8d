// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The document a JSON reader fills as the parser goes: where the value of
// each member goes by its object and name, the element being read, and the
// elements read so far until their collection ends.
#include "core/model/json_fixed_text.h"
#include "core/model/model.h"
#include "core/model/settings_block.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace kymata {

// What an object or array of the JSON form is read as.
enum class JsonContext : std::uint8_t {
    kRoot,
    kCollection,
    kItems,
    kMass,
    kLink,
    kText,
    kCurve,
    kPoints,
    kPoint,
    kSettings,
    kConverter,
    kRenderOptions,
    kSkip // a value read for its syntax only
};

enum JsonKind : std::uint8_t { kJsonMasses, kJsonLinks, kJsonTexts };

// Where the value of a member goes.
struct JsonTarget {
    enum Type : std::uint8_t {
        kNone, // no such member
        kSkip,
        kFormat,
        kVersion,
        kInt,
        kReal,
        kText,     // of a fixed text field
        kTextRest, // the bytes after its NUL
        kObject,
        kItems,
        kPoints
    } type = kNone;
    const char* name = "";
    std::variant<std::int16_t*, std::uint8_t*, std::uint16_t*, std::int32_t*> integer{};
    double* real = nullptr;
    JsonContext object = JsonContext::kSkip; // kObject: what its members are read as
};

class JsonModelDraft {
public:
    // The member name of an object read as context; kind names the
    // collection for kCollection. kNone for a name the object does not have.
    JsonTarget find(JsonContext context, JsonKind kind, const std::string& name);

    // A collection starts with a new document's parameters.
    void beginCollection(JsonKind kind);
    // Makes the collection of its count items (only the first kind-maximum
    // are kept); false with the reason when the parameters do not fit.
    bool endCollection(JsonKind kind, std::int64_t count, std::string* reason);
    // An item starts as a new element, so members it leaves out keep their
    // defaults; EndItem keeps it as the collection's index-th (from 0).
    void beginItem(JsonKind kind);
    bool endItem(JsonKind kind, std::int64_t index, std::string* reason);
    bool endRenderOptions(std::string* reason);

    // The fixed text field of an object read as context (a text item or the
    // render options).
    JsonFixedText& pendingText(JsonContext context) {
        return context == JsonContext::kText ? textField_ : inputFile_;
    }
    // The curve whose members are being read.
    Curve* curve() const { return curve_; }

    Model model;
    SettingsBlock settings;

private:
    struct CollectionState {
        int limit = 0, delta = 0, maxCount = 0;
        bool hasLimit = false;
    } collections_[3];
    std::vector<Mass> masses_;
    std::vector<Link> links_;
    std::vector<TextElement> texts_;
    Mass mass_;
    Link link_;
    TextElement textElement_;
    JsonFixedText textField_, inputFile_;
    Curve* curve_ = nullptr;
};

} // namespace kymata
