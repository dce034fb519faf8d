#include "core/dsp/port_backend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kymata {
namespace {

// The board comes from --dsp= (the last one), else KYMATA_DSP, else the
// emulated board; the option is taken out of the arguments.
TEST(PortBackend, OptionBeatsEnvironmentBeatsDefault) {
    struct Case {
        std::vector<std::string> args;
        const char* env;
        bool ok;
        PortBackend expected;
        std::vector<std::string> rest;
    } cases[] = {
        {{"a.kym"}, nullptr, true, PortBackend::Emulated, {"a.kym"}},
        {{"a.kym"}, "", true, PortBackend::Emulated, {"a.kym"}},
        {{"a.kym"}, "none", true, PortBackend::None, {"a.kym"}},
        {{"--dsp=ports", "a.kym"}, "none", true, PortBackend::Ports, {"a.kym"}},
        {{"--dsp=none", "--dsp=emulated"}, nullptr, true, PortBackend::Emulated, {}},
        // A valid option wins over a damaged variable.
        {{"--dsp=none"}, "bogus", true, PortBackend::None, {}},
        {{}, "bogus", false, PortBackend::Emulated, {}},
        {{"--dsp=Emulated"}, nullptr, false, PortBackend::Emulated, {}},
        {{"--dsp="}, nullptr, false, PortBackend::Emulated, {}},
    };
    for (Case& c : cases) {
        PortBackend backend = PortBackend::Emulated;
        std::string error;
        std::vector<std::string> args = c.args;
        EXPECT_EQ(ChoosePortBackend(args, c.env, &backend, &error), c.ok)
            << (c.args.empty() ? "" : c.args[0]);
        if (!c.ok) {
            EXPECT_NE(error.find("unknown DSP board"), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(backend, c.expected);
        EXPECT_EQ(args, c.rest);
    }
}

} // namespace
} // namespace kymata
