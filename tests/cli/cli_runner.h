// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs the built kymata-cli for the command-line tests: one way to quote, run
// and collect what it printed, shared by every test of the folder.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace kymata::testing {

struct CliRun {
    int status = -1; // exit status; -1 when killed by a signal
    std::string out; // what it wrote to stdout
    std::string err; // what it wrote to stderr
    // stdout split into lines, without their ends.
    std::vector<std::string> lines() const {
        std::vector<std::string> result;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            result.push_back(line);
        return result;
    }
};

// A shell word that stands for s exactly.
inline std::string ShellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline std::string SlurpText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs kymata-cli with a command line already written as shell words (args),
// in the current directory, with the environment prefix env (an `env ...`
// command; by default the board choice of the caller's environment is dropped).
// Its output goes through files in scratch.
inline CliRun RunCliLine(const std::string& args, const std::filesystem::path& scratch,
                         const std::string& env = "env -u KYMATA_DSP") {
    const auto outPath = scratch / "cli-stdout";
    const auto errPath = scratch / "cli-stderr";
    std::string command = env + " " + ShellQuote(KYMATA_CLI_PATH) + " " + args + " >" +
                          ShellQuote(outPath) + " 2>" + ShellQuote(errPath);
    const int raw = std::system(command.c_str());
    CliRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = SlurpText(outPath);
    run.err = SlurpText(errPath);
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return run;
}

// The same with each argument quoted.
inline CliRun RunCli(const std::vector<std::string>& args, const std::filesystem::path& scratch,
                     const std::string& env = "env -u KYMATA_DSP") {
    std::string line;
    for (const auto& a : args)
        line += (line.empty() ? "" : " ") + ShellQuote(a);
    return RunCliLine(line, scratch, env);
}

} // namespace kymata::testing
