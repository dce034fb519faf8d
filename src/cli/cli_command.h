// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Sub-commands of kymata-cli register themselves here, one file each; main
// builds the command line from them with CLI11.
#include <CLI/CLI.hpp>

#include <functional>
#include <string>

namespace kymata::cli {

// Exit statuses other programs rely on.
enum ExitCode {
    kExitOk = 0,
    kExitUsage = 1,     // wrong command line, the reason and the usage on stderr
    kExitRefused = 2,   // model file refused, reason on stderr
    kExitRender = 3,    // render failed, its message on stderr
    kExitFailed = 4,    // DSP load failed
    kExitWrite = 5,     // output file could not be written, reason on stderr
    kExitStopped = 130, // stopped by Ctrl-C (128 + SIGINT, as shells report it)
};

// What a sub-command does once its command line has been parsed; returns the
// exit status.
using CommandRun = std::function<int()>;

struct Command {
    std::string name;
    std::string help; // one line for the list of commands
    // Declares the sub-command's arguments and options on sub (bound to
    // variables the returned run reads) and returns that run.
    std::function<CommandRun(CLI::App& sub)> define;
};

// Registers at static initialisation; returns a dummy for the registrar idiom.
bool RegisterCommand(Command command);

// A run that finds its command line wrong after parsing throws
// CLI::ValidationError(option, reason); main then prints "kymata-cli: " and the
// reason, the usage, and exits kExitUsage.

// Validators shared by the sub-commands; their messages follow the option's name.
extern const CLI::Validator kFileName;  // a non-empty name
extern const CLI::Validator kModelName; // a name ending in .kym or .json

} // namespace kymata::cli

#define KYMATA_CLI_CONCAT2(a, b) a##b
#define KYMATA_CLI_CONCAT(a, b) KYMATA_CLI_CONCAT2(a, b)
// KYMATA_CLI_COMMAND({"name", "what it does", DefineFunction});
#define KYMATA_CLI_COMMAND(...)                                                                    \
    static const bool KYMATA_CLI_CONCAT(kymata_cli_registered_, __LINE__) =                        \
        ::kymata::cli::RegisterCommand(::kymata::cli::Command __VA_ARGS__)
