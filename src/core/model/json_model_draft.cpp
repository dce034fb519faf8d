// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/model/json_model_draft.h"

#include "core/model/model_check.h"

#include <algorithm>
#include <limits>

namespace kymata {

namespace {

// Both tables are indexed by JsonKind, so their order must follow that enum. The names go into the
// refusal messages.
constexpr const char* kKindNames[3] = {"masses", "links", "texts"};
constexpr int kKindMax[3] = {kMassesKindMax, kLinksKindMax, kTextsKindMax};

} // namespace

// Returns pointers into this draft, so a target is good only while the draft stays in place. It is
// not a pure lookup: asking for "limit" or for a curve also changes state, so call it just for a
// member really met in the document.
JsonTarget JsonModelDraft::find(JsonContext context, JsonKind kind, const std::string& name) {
    const auto is = [&](const char* n) { return name == n; };
    const auto integer = [](const char* n, auto* field) {
        // The pointer type of the field selects the variant's alternative, and the reader derives
        // the allowed range from it: a std::uint8_t field takes 0 to 255. The name is kept as a
        // bare pointer, so n must be a string literal.
        JsonTarget t{JsonTarget::kInt, n};
        t.integer = field;
        return t;
    };
    const auto real = [](const char* n, double* field) {
        JsonTarget t{JsonTarget::kReal, n};
        t.real = field;
        return t;
    };
    const auto object = [](const char* n, JsonContext c) {
        JsonTarget t{JsonTarget::kObject, n};
        t.object = c;
        return t;
    };
    switch (context) {
    case JsonContext::kRoot:
        if (is("format")) return {JsonTarget::kFormat, "format"};
        if (is("version")) return {JsonTarget::kVersion, "version"};
        if (is("masses")) return object("masses", JsonContext::kCollection);
        if (is("links")) return object("links", JsonContext::kCollection);
        if (is("texts")) return object("texts", JsonContext::kCollection);
        if (is("settings")) return object("settings", JsonContext::kSettings);
        break;
    case JsonContext::kCollection: {
        CollectionState& c = collections_[kind];
        if (is("limit")) {
            // Set when the name is met, before its value arrives. A value of the wrong kind is
            // recorded as damage by the reader, so the flag cannot let such a file through.
            c.hasLimit = true;
            return integer("limit", &c.limit);
        }
        if (is("delta")) return integer("delta", &c.delta);
        if (is("maxCount")) return integer("maxCount", &c.maxCount);
        if (is("items")) return {JsonTarget::kItems, "items"};
        break;
    }
    case JsonContext::kMass:
        if (is("x")) return integer("x", &mass_.x);
        if (is("y")) return integer("y", &mass_.y);
        if (is("z0")) return real("z0", &mass_.z0);
        if (is("v0")) return real("v0", &mass_.v0);
        if (is("m")) return real("m", &mass_.m);
        if (is("fixed")) return integer("fixed", &mass_.fixed);
        break;
    case JsonContext::kLink:
        if (is("massA")) return integer("massA", &link_.massA);
        if (is("massB")) return integer("massB", &link_.massB);
        if (is("stiffness")) return real("stiffness", &link_.stiffness);
        if (is("damping")) return real("damping", &link_.damping);
        if (is("linkType")) return integer("linkType", &link_.linkType);
        if (is("reverse")) return integer("reverse", &link_.reverse);
        if (is("curve")) {
            // Links and settings share the kCurve context, which does not say whose curve is
            // meant. curve_ must therefore be set before the nested object is read; both "mirror"
            // and the points are stored through it.
            curve_ = &link_.curve;
            return object("curve", JsonContext::kCurve);
        }
        break;
    case JsonContext::kText:
        if (is("x")) return integer("x", &textElement_.x);
        if (is("y")) return integer("y", &textElement_.y);
        // Text members have no field pointer. They wait in the JsonFixedText that pendingText
        // returns for this context, and reach the element in endItem once both parts can be judged
        // together.
        if (is("text")) return {JsonTarget::kText, "text"};
        if (is("textRest")) return {JsonTarget::kTextRest, "textRest"};
        break;
    case JsonContext::kCurve:
        if (is("points")) return {JsonTarget::kPoints, "points"};
        if (is("mirror")) return integer("mirror", &curve_->mirror);
        break;
    case JsonContext::kSettings: {
        SettingsBlock& s = settings;
        if (is("snapToGrid")) return integer("snapToGrid", &s.snapToGrid);
        if (is("showF0")) return integer("showF0", &s.showF0);
        if (is("inputLeft")) return integer("inputLeft", &s.inputLeft);
        if (is("inputRight")) return integer("inputRight", &s.inputRight);
        if (is("outputLeft")) return integer("outputLeft", &s.outputLeft);
        if (is("outputRight")) return integer("outputRight", &s.outputRight);
        if (is("faderLeft")) return integer("faderLeft", &s.faderLeft);
        if (is("faderRight")) return integer("faderRight", &s.faderRight);
        if (is("defaultCurve")) {
            curve_ = &s.defaultCurve;
            return object("defaultCurve", JsonContext::kCurve);
        }
        if (is("converterSettings")) return object("converterSettings", JsonContext::kConverter);
        if (is("renderOptions")) return object("renderOptions", JsonContext::kRenderOptions);
        break;
    }
    case JsonContext::kConverter: {
        ConverterSettings& c = settings.converterSettings;
        if (is("rate44100")) return integer("rate44100", &c.rate44100);
        if (is("rate22050")) return integer("rate22050", &c.rate22050);
        if (is("rate11025")) return integer("rate11025", &c.rate11025);
        if (is("rate5512")) return integer("rate5512", &c.rate5512);
        if (is("rate48000")) return integer("rate48000", &c.rate48000);
        if (is("rate24000")) return integer("rate24000", &c.rate24000);
        if (is("rate12000")) return integer("rate12000", &c.rate12000);
        if (is("rate6000")) return integer("rate6000", &c.rate6000);
        if (is("gainLeft")) return integer("gainLeft", &c.gainLeft);
        if (is("gainRight")) return integer("gainRight", &c.gainRight);
        if (is("spareSwitch")) return integer("spareSwitch", &c.spareSwitch);
        if (is("digitalInput")) return integer("digitalInput", &c.digitalInput);
        if (is("volume")) return integer("volume", &c.volume);
        if (is("balance")) return integer("balance", &c.balance);
        break;
    }
    case JsonContext::kRenderOptions: {
        RenderOptions& r = settings.renderOptions;
        // Held in inputFile_ in the same way until endRenderOptions.
        if (is("inputFile")) return {JsonTarget::kText, "inputFile"};
        if (is("inputFileRest")) return {JsonTarget::kTextRest, "inputFileRest"};
        if (is("renderLength")) return real("renderLength", &r.renderLength);
        if (is("renderOnClick")) return integer("renderOnClick", &r.renderOnClick);
        if (is("sampleRate")) return integer("sampleRate", &r.sampleRate);
        if (is("zZoom")) return real("zZoom", &r.zZoom);
        if (is("viewRate")) return real("viewRate", &r.viewRate);
        if (is("viewStart")) return real("viewStart", &r.viewStart);
        break;
    }
    default:
        break;
    }
    // A default target has type kNone, which the reader reports as an unknown field.
    return {};
}

void JsonModelDraft::beginCollection(JsonKind kind) {
    // Taking the parameters from an empty Model keeps the defaults in one place; limit, delta and
    // maxCount members then overwrite them one by one. hasLimit starts false, so a default limit
    // still counts as not given.
    const Model fresh;
    const auto parameters = [](const auto& c) {
        return CollectionState{c.limit(), c.delta(), c.maxCount(), false};
    };
    collections_[kind] = kind == kJsonMasses  ? parameters(fresh.masses)
                         : kind == kJsonLinks ? parameters(fresh.links)
                                              : parameters(fresh.texts);
}

// Runs when the collection's object closes, not when its list does, because limit, delta and
// maxCount may come after the items.
bool JsonModelDraft::endCollection(JsonKind kind, std::int64_t items, std::string* reason) {
    CollectionState& c = collections_[kind];
    // The count comes from the document as 64 bits; capping it at the largest int keeps a huge
    // list from wrapping to a small or negative number that could pass the check.
    const int count =
        static_cast<int>(std::min<std::int64_t>(items, std::numeric_limits<int>::max()));
    // Without a stored capacity the collection has the one it would have grown to.
    constexpr int kMaxLimit = ElementCollection<Mass>::kMaxLimit;
    // With limit 100, delta 50 and 230 items the limit goes 150, 200, 250. A delta of 0 or less
    // would never reach the count, so the loop does not run then and the check below judges the
    // limit as it is.
    if (!c.hasLimit)
        while (c.limit < count && c.delta > 0 && c.limit < kMaxLimit)
            c.limit = std::min(c.limit + c.delta, kMaxLimit);
    // Comes before the model is touched and uses the document's full count, not the size of the
    // vector, which endItem may have stopped filling.
    if (!CheckCollectionParameters(kKindNames[kind], count, c.limit, c.delta, c.maxCount,
                                   kKindMax[kind], reason))
        return false;
    const auto fill = [&](auto& collection, auto& read) {
        // Items go in under the kind's own maximum, and the document's parameters are set only
        // once all are inserted. The finished collection then replaces the model's in one move.
        // remove_reference_t is needed because decltype of the auto& parameter is a reference
        // type.
        std::remove_reference_t<decltype(collection)> made(0, 0, kKindMax[kind]);
        for (const auto& item : read)
            made.insert(item);
        made.setParameters(c.limit, c.delta, c.maxCount);
        collection = std::move(made);
        read.clear();
    };
    switch (kind) {
    case kJsonMasses:
        fill(model.masses, masses_);
        break;
    case kJsonLinks:
        fill(model.links, links_);
        break;
    case kJsonTexts:
        fill(model.texts, texts_);
        break;
    }
    return true;
}

// The scratch element is reused for each item of a kind, so without this reset a member left out
// would keep the previous item's value.
void JsonModelDraft::beginItem(JsonKind kind) {
    switch (kind) {
    case kJsonMasses:
        mass_ = kMassTemplate;
        break;
    case kJsonLinks:
        // The default curve also serves a link without a "curve" member, or one whose curve gives
        // only some of its members.
        link_ = NewLink(0, 0, DefaultCurve());
        break;
    case kJsonTexts:
        textElement_ = NewTextElement(0, 0);
        textField_ = {};
        break;
    }
}

bool JsonModelDraft::endItem(JsonKind kind, std::int64_t index, std::string* reason) {
    // More than a collection may hold is refused when it ends; of the rest
    // only the count matters.
    const bool keep = index < kKindMax[kind] + 1;
    switch (kind) {
    case kJsonMasses:
        // The flag has no member in the JSON form, so it is cleared here whatever the template
        // held.
        mass_.selected = 0;
        if (keep) masses_.push_back(mass_);
        break;
    case kJsonLinks:
        link_.selected = 0;
        if (keep) links_.push_back(link_);
        break;
    case kJsonTexts:
        // Must come before push_back, which copies the element. It also runs for items that are
        // not kept, so a bad text is still refused and the pending members are cleared.
        if (!textField_.apply("text", &textElement_.text, reason)) return false;
        textElement_.selected = 0;
        if (keep) texts_.push_back(textElement_);
        break;
    }
    return true;
}

bool JsonModelDraft::endRenderOptions(std::string* reason) {
    // The render options' fields other than this text were stored directly as they were read. If
    // neither text member was given, inputFile keeps its default.
    return inputFile_.apply("inputFile", &settings.renderOptions.inputFile, reason);
}

} // namespace kymata
