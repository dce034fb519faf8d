// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/dsp/port_backend.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kymata {
namespace {

// The board comes from --dsp, else KYMATA_DSP, else the emulated board.
TEST(PortBackend, OptionBeatsEnvironmentBeatsDefault) {
    // Each row passes the variable's value in directly, so the process environment is never
    // touched. An empty variable counts as unset, yet an empty option is an error even when the
    // variable holds a valid name. Names are case-sensitive: "Emulated" is refused.
    struct Case {
        std::optional<std::string> option;
        const char* env;
        bool ok;
        PortBackend expected;
        const char* origin = ""; // named in the error
    } cases[] = {
        {std::nullopt, nullptr, true, PortBackend::Emulated},
        {std::nullopt, "", true, PortBackend::Emulated},
        {std::nullopt, "none", true, PortBackend::None},
        {"ports", "none", true, PortBackend::Ports},
        {"emulated", nullptr, true, PortBackend::Emulated},
        // A valid option wins over a damaged variable.
        {"none", "bogus", true, PortBackend::None},
        {std::nullopt, "bogus", false, PortBackend::Emulated, "KYMATA_DSP"},
        {"Emulated", nullptr, false, PortBackend::Emulated, "--dsp"},
        {"", "none", false, PortBackend::Emulated, "--dsp"},
    };
    for (const Case& c : cases) {
        PortBackend backend = PortBackend::Emulated;
        std::string error;
        EXPECT_EQ(ChoosePortBackend(c.option, c.env, &backend, &error), c.ok)
            << c.option.value_or("(none)");
        if (!c.ok) {
            // A refusal has to name the source at fault: for {"", "none"} the message must contain
            // --dsp, although the variable was valid.
            EXPECT_NE(error.find("unknown DSP board"), std::string::npos) << error;
            EXPECT_NE(error.find(c.origin), std::string::npos) << error;
            // For refused rows the expected backend is only a filler and goes unchecked.
            continue;
        }
        EXPECT_EQ(backend, c.expected);
    }
}

} // namespace
} // namespace kymata
