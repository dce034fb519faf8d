// SPDX-License-Identifier: GPL-3.0-or-later
// Every model of the gallery must make a sound with its own settings: some
// output moves, and no mass runs into the engine's displacement limit.
#include "core/engine/engine_arrays.h"
#include "core/engine/simulation.h"
#include "core/model/model_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace kymata {
namespace {

// Collects the models in the examples folder by name and runs one test for each of them. The list
// is made while the tests are being registered, so a new .kym file there gets its test without a
// change here. Each test works in its own directory with copies of the shipped .wav files, loads
// its model and steps it sample by sample while it watches the largest displacement. The list is
// sorted because a directory iterator promises no order.
std::vector<std::string> ExampleNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(KYMATA_SOURCE_DIR) / "examples"))
        if (entry.path().extension() == ".kym") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

class ExampleTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        // The input file is looked for in the current directory, where the
        // program's working files go too.
        work_ = fs::temp_directory_path() / ("kymata-example-" + GetParam());
        // The example's name is part of the path, so tests of different examples can run at the
        // same time.
        fs::create_directories(work_);
        for (const auto& entry : fs::directory_iterator(fs::path(KYMATA_SOURCE_DIR) / "examples"))
            if (entry.path().extension() == ".wav")
                fs::copy_file(entry.path(), work_ / entry.path().filename(),
                              fs::copy_options::overwrite_existing);
        old_ = fs::current_path();
        fs::current_path(work_);
    }
    void TearDown() override {
        // The directory is left before it is deleted.
        fs::current_path(old_);
        fs::remove_all(work_);
    }
    fs::path work_, old_;
};

TEST(Examples, GalleryIsComplete) {
    // Guards against a wrong or empty folder, with which the tests made from the list would simply
    // not exist.
    EXPECT_GE(ExampleNames().size(), 10u);
}

TEST_P(ExampleTest, RendersASoundThatIsNeitherSilentNorClamped) {
    Model model;
    SettingsBlock settings;
    fs::path path = fs::path(KYMATA_SOURCE_DIR) / "examples" / (GetParam() + ".kym");
    ASSERT_EQ(LoadModelFile(path.string(), model, settings).message, "");
    EXPECT_GT(model.texts.count(), 0) << "every example explains itself";

    auto arrays = EngineArrays::allocate();
    ASSERT_TRUE(arrays);
    ASSERT_EQ(arrays->loadModel(settings.renderOptions.sampleRate, model, settings),
              LoadResult::kOk);
    Simulation sim(settings.renderOptions, *arrays, nullptr, GetParam());
    ASSERT_EQ(sim.error(), kRenderOk) << RenderErrorMessage(sim.error());
    double largest = 0.0;
    // Stepping by hand, instead of rendering to a file, allows a look at each mass after each
    // step, also at those that no output follows.
    for (int n = 0; n < sim.total(); ++n) {
        sim.sample();
        for (int i = 0; i < arrays->massCount(); ++i)
            largest = std::max(largest, std::fabs(arrays->z(i)));
    }
    // The maxima are complete only after the loop; each channel has to have moved.
    EXPECT_GT(sim.maxLeft(), 0.0);
    EXPECT_GT(sim.maxRight(), 0.0);
    EXPECT_LT(largest, 1.0e7) << "a mass reached the displacement limit";
    if (!settings.renderOptions.inputFileString().empty()) {
        EXPECT_GT(sim.inputFrames(), 0) << "the shipped input file was read";
    }
}

INSTANTIATE_TEST_SUITE_P(Gallery, ExampleTest, ::testing::ValuesIn(ExampleNames()),
                         [](const auto& info) {
                             std::string n = info.param;
                             // Test names may hold only letters, digits and underscores, so
                             // plucked-string becomes plucked_string.
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

} // namespace
} // namespace kymata
