#pragma once
// Subcommands of kymata-cli register themselves here, one file each.
#include <functional>
#include <string>
#include <vector>

namespace kymata::cli {

// Exit statuses other programs rely on.
enum ExitCode {
    kExitOk = 0,
    kExitUsage = 1,   // wrong command line, usage on stderr
    kExitRefused = 2, // model file refused, reason on stderr
    kExitRender = 3,  // render failed, its message on stderr
    kExitFailed = 4,  // DSP load failed
    kExitWrite = 5,   // output file could not be written, reason on stderr
};

struct Command {
    std::string name;
    std::string usage; // argument synopsis, e.g. "MODEL OUT.wav [--length SECONDS]"
    std::string help;  // one line for the usage text
    // args excludes the program and the subcommand name; returns the exit status.
    std::function<int(const std::vector<std::string>& args)> run;
};

// Registers at static initialisation; returns a dummy for the registrar idiom.
bool RegisterCommand(Command command);
const std::vector<Command>& Commands();

// Prints the usage of one command (or all when name is empty) to stderr and
// returns kExitUsage.
int Usage(const std::string& name = {});

} // namespace kymata::cli

#define KYMATA_CLI_CONCAT2(a, b) a##b
#define KYMATA_CLI_CONCAT(a, b) KYMATA_CLI_CONCAT2(a, b)
// KYMATA_CLI_COMMAND({"name", "ARGS", "what it does", function});
#define KYMATA_CLI_COMMAND(...)                                                              \
    static const bool KYMATA_CLI_CONCAT(kymata_cli_registered_, __LINE__) =                 \
        ::kymata::cli::RegisterCommand(::kymata::cli::Command __VA_ARGS__)
