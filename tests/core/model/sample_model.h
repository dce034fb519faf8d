// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Documents shared by the model file tests.
#include "core/model/kym_file.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

namespace kymata::testing {

// A document that uses every stored field with values other than the defaults,
// including bytes that are easy to lose: Windows-1252 letters (and the code
// page's unassigned 0x81), bytes after a text's NUL, a text without any NUL,
// non-finite and negative-zero doubles.
inline void MakeRichDocument(Model* model, SettingsBlock* settings) {
    model->masses.insert(NewMass(12, 12, false));
    Mass moving = NewMass(60, 36, false);
    moving.z0 = 1.5;
    moving.v0 = -0.1;
    moving.m = 123.456789012345;
    model->masses.insert(moving);
    model->masses.insert(NewMass(108, 36, true));
    Mass odd = NewMass(-4, 30000, false);
    odd.z0 = -0.0;
    odd.v0 = std::numeric_limits<double>::infinity();
    odd.m = std::numeric_limits<double>::quiet_NaN();
    model->masses.insert(odd);

    Curve curve = DefaultCurve();
    curve.points[2] = {-12, 70};
    curve.mirror = 1;
    model->links.insert(NewLink(0, 1, DefaultCurve()));
    Link bow = NewLink(1, 2, curve);
    bow.linkType = kLinkBow;
    bow.reverse = 1;
    bow.stiffness = 0.1 + 0.2;
    bow.damping = 5e-324;
    model->links.insert(bow);
    Link gum = NewLink(3, 0, curve);
    gum.linkType = kLinkGum;
    model->links.insert(gum);

    model->texts.insert(NewTextElement(20, 100));
    TextElement accents = NewTextElement(20, 130);
    accents.setText("Caf\xE9 \x80 \x81 \x9F \xFF \"quoted\" \\ tab\t");
    model->texts.insert(accents);
    TextElement edited = NewTextElement(20, 160);
    edited.setText("Hello world");
    edited.text[0] = 'H';
    edited.text[5] = '\0'; // as if shortened in place: "Hello" then " world"
    model->texts.insert(edited);
    TextElement full = NewTextElement(0, 0);
    full.text.fill('x'); // no NUL at all
    model->texts.insert(full);

    settings->snapToGrid = 0;
    settings->showF0 = 1;
    settings->setMarkerIndices({1, 2, 3, 0, 2, 1});
    settings->defaultCurve = curve;
    settings->converterSettings.rate24000 = 0;
    settings->converterSettings.rate44100 = 1;
    settings->converterSettings.spareSwitch = 7;
    settings->converterSettings.volume = -70;
    settings->converterSettings.balance = 120;
    settings->renderOptions.setInputFile("/home/user/Kl\xE4nge/drum.wav");
    settings->renderOptions.inputFile[60] = 'z'; // junk after the NUL
    settings->renderOptions.renderLength = 1.25;
    settings->renderOptions.renderOnClick = 1;
    settings->renderOptions.sampleRate = 44100;
    settings->renderOptions.zZoom = -3.0;
    settings->renderOptions.viewRate = 0.001;
    settings->renderOptions.viewStart = 1e20;
}

inline std::vector<std::uint8_t> RichKymBytes() {
    Model model;
    SettingsBlock settings;
    MakeRichDocument(&model, &settings);
    return WriteKym(model, settings);
}

inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& b) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// A fresh empty directory for one test, removed with the object.
class ScratchDir {
public:
    ScratchDir() {
        static int serial = 0;
        path_ =
            std::filesystem::temp_directory_path() /
            ("kymata-model-test-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

} // namespace kymata::testing
