// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to both model readers. Besides crashes it catches:
// a refused input that changed the document, and an accepted one whose
// re-saved form (as .kym or as JSON) does not read back to the same bytes, or
// whose editing breaks the model.
#include "core/editor/document.h"
#include "core/editor/generators.h"
#include "core/editor/selection.h"
#include "core/model/json_file.h"
#include "core/model/kym_file.h"
#include "core/model/model_check.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Aborts instead of using assert, so the check also holds under NDEBUG and the fuzzer records the
// input as a crash.
void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "kym_reader_fuzz: %s\n", what);
    std::abort();
}

// A document that differs from the defaults everywhere a reader could write.
void MakeSentinel(kymata::Model* model, kymata::SettingsBlock* settings) {
    model->masses.insert(kymata::NewMass(36, 60, false));
    model->masses.insert(kymata::NewMass(84, 60, true));
    // The link's ends are the indices 0 and 1, so both masses go in before it.
    model->links.insert(kymata::NewLink(0, 1, kymata::DefaultCurve()));
    model->texts.insert(kymata::NewTextElement(5, 5));
    settings->outputLeft = 1;
    settings->renderOptions.sampleRate = 44100;
    settings->renderOptions.renderLength = 3.5;
}

void CheckRoundTrips(const kymata::Model& model, const kymata::SettingsBlock& settings) {
    const std::vector<std::uint8_t> saved = kymata::WriteKym(model, settings);
    kymata::Model again;
    kymata::SettingsBlock againSettings;
    Require(kymata::ReadKym(saved, again, againSettings).ok(), "a saved model is refused");
    Require(kymata::WriteKym(again, againSettings) == saved, "re-saving changes the bytes");

    const std::string json = kymata::WriteJson(model, settings);
    kymata::Model fromJson;
    kymata::SettingsBlock fromJsonSettings;
    Require(kymata::ReadJson(json, fromJson, fromJsonSettings).ok(),
            "the JSON form of a model is refused");
    Require(kymata::WriteKym(fromJson, fromJsonSettings) == saved,
            "the JSON form does not give the same bytes");
}

// Whatever a file holds, editing it must keep every link and marker on an
// existing mass.
void CheckEditing(const kymata::Model& model, const kymata::SettingsBlock& settings) {
    kymata::Document doc;
    doc.model() = model;
    doc.settings() = settings;
    for (int i = 0; i < doc.model().masses.count(); i += 2)
        doc.model().masses[i].selected = 1;
    if (doc.model().links.count() > 0) doc.model().links[0].selected = 1;
    kymata::Clipboard clipboard;
    doc.copy(clipboard);
    doc.paste(clipboard, nullptr);
    doc.makePlate();
    kymata::MassRandom random;
    doc.randomizeMasses(7, random);
    doc.cut(clipboard);
    doc.undo();
    doc.redo();
    doc.paste(clipboard, nullptr);
    doc.makeRectangle();
    std::string error;
    Require(kymata::CheckModel(doc.model(), doc.settings(), &error),
            "editing broke the model's invariants");
    CheckRoundTrips(doc.model(), doc.settings());
}

template <typename Read> void Exercise(Read readModel) {
    kymata::Model model;
    kymata::SettingsBlock settings;
    MakeSentinel(&model, &settings);
    const kymata::Model modelBefore = model;
    const kymata::SettingsBlock settingsBefore = settings;
    if (const kymata::FileResult read = readModel(model, settings)) {
        CheckRoundTrips(model, settings);
        CheckEditing(model, settings);
    } else {
        Require(!read.message.empty(), "a refusal without a reason");
        Require(model == modelBefore, "a refused file changed the model");
        Require(settings == settingsBefore, "a refused file changed the settings");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    Exercise(
        [&](kymata::Model& m, kymata::SettingsBlock& s) { return kymata::ReadKym(bytes, m, s); });
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Exercise(
        [&](kymata::Model& m, kymata::SettingsBlock& s) { return kymata::ReadJson(text, m, s); });
    return 0;
}
