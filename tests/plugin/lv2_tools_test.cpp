// SPDX-License-Identifier: GPL-3.0-or-later
// The LV2 project's own command-line tools read the built bundle as any host
// would (lv2_validate runs as a CTest test of its own).
#include "core/instrument/instrument_parameters.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace kymata {
namespace {

// Runs command with LV2_PATH at the build's bundles (and the system's LV2
// vocabulary) and returns what it printed; status gets its exit status.
std::string RunTool(const std::string& command, int& status) {
    const std::string line = "env LV2_PATH='" KYMATA_LV2_DIR ":/usr/lib/lv2' " + command + " 2>&1";
    std::string out;
    FILE* pipe = popen(line.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    status = pclose(pipe);
    return out;
}

TEST(Lv2Tools, Lv2lsListsThePlugin) {
    int status = -1;
    const std::string out = RunTool("lv2ls", status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("urn:kymata:instrument\n"), std::string::npos) << out;
}

TEST(Lv2Tools, Lv2infoShowsThePluginAndEveryPort) {
    int status = -1;
    const std::string out = RunTool("lv2info urn:kymata:instrument", status);
    ASSERT_EQ(status, 0) << out;
    for (const char* expected :
         {"Name:              Kymata", "Class:             Instrument",
          "http://lv2plug.in/ns/ext/worker#schedule", "http://lv2plug.in/ns/ext/state#interface"}) {
        EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
    }
    // Each port with its index, symbol and kind: the four fixed ones, then one
    // control port for each parameter of the table.
    struct Port {
        std::string symbol;
        const char* kind;
    };
    std::vector<Port> ports = {{"control", "AtomPort"},
                               {"notify", "AtomPort"},
                               {"out_left", "AudioPort"},
                               {"out_right", "AudioPort"}};
    for (const kymata::ParameterInfo& p : kymata::InstrumentParameters())
        ports.push_back({std::string(p.symbol), "ControlPort"});
    for (std::size_t i = 0; i < ports.size(); ++i) {
        const std::string head = "Port " + std::to_string(i) + ":";
        const std::size_t at = out.find(head);
        ASSERT_NE(at, std::string::npos) << head << "\n" << out;
        const std::size_t end = out.find("Port " + std::to_string(i + 1) + ":", at);
        const std::string block = out.substr(at, end == std::string::npos ? end : end - at);
        EXPECT_NE(block.find("Symbol:      " + ports[i].symbol), std::string::npos) << block;
        EXPECT_NE(block.find(ports[i].kind), std::string::npos) << block;
    }
    EXPECT_EQ(out.find("Port " + std::to_string(ports.size()) + ":"), std::string::npos) << out;
}

} // namespace
} // namespace kymata
