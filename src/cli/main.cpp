// SPDX-License-Identifier: GPL-3.0-or-later
// kymata-cli: one sub-command per file (see cli_command.h), parsed with CLI11.
#include "cli/cli_command.h"

#ifdef KYMATA_HAVE_QT_AUDIO
#include "audio_qt/exit_after_sound.h"
#endif

#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <vector>

namespace kymata::cli {

namespace {

std::vector<Command>& Registry() {
    static std::vector<Command> commands;
    return commands;
}

// The usage line of app (a sub-command, or the program with its commands).
std::string UsageOf(const CLI::Formatter& formatter, const CLI::App& app) {
    std::string name = app.get_name();
    if (app.get_parent() != nullptr) name = app.get_parent()->get_name() + " " + name;
    return formatter.make_usage(&app, name);
}

bool NonEmpty(const std::string& text) {
    return !text.empty();
}

bool HasModelExtension(const std::string& path) {
    const auto dot = path.rfind('.');
    if (dot == std::string::npos) return false;
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == "kym" || ext == "json";
}

} // namespace

const CLI::Validator kFileName(
    [](std::string& text) { return NonEmpty(text) ? std::string() : "wants a file name"; }, "");
const CLI::Validator kModelName(
    [](std::string& text) {
        return HasModelExtension(text) ? std::string() : text + " must end in .kym or .json";
    },
    "");

bool RegisterCommand(Command command) {
    Registry().push_back(std::move(command));
    return true;
}

// Parses the command line, runs the chosen sub-command and returns its exit
// status; a wrong command line gets its reason and the usage on stderr.
int Main(int argc, char** argv) {
    CLI::App app("Kymata's physical-modelling synthesizer without windows: render, show, "
                 "convert and play models, and talk to the DSP board.",
                 "kymata-cli");
    app.require_subcommand(1);
    app.set_version_flag("--version", "kymata-cli " KYMATA_VERSION, "the program's version");
    // Set before the sub-commands are added, which take it over.
    auto formatter = std::make_shared<CLI::Formatter>();
    formatter->label("Usage", "usage");
    formatter->column_width(24);
    app.formatter(formatter);

    std::vector<Command> commands = Registry();
    std::sort(commands.begin(), commands.end(),
              [](const Command& a, const Command& b) { return a.name < b.name; });
    std::map<const CLI::App*, CommandRun> runs;
    for (const Command& c : commands) {
        CLI::App* sub = app.add_subcommand(c.name, c.help);
        runs[sub] = c.define(*sub);
        // Arguments are named for what they hold (MODEL, OUT); "TEXT" adds nothing.
        for (CLI::Option* option : sub->get_options())
            if (option->get_positional()) option->type_name("");
    }

    auto wrong = [&app, &formatter](const std::string& reason) {
        const std::vector<CLI::App*> chosen = app.get_subcommands();
        std::cerr << "kymata-cli: " << reason << "\n";
        // Without a command, the list of commands; else the one command's usage.
        if (chosen.empty())
            std::cerr << app.help();
        else
            std::cerr << UsageOf(*formatter, *chosen.front())
                      << "Run with --help for more information.\n";
        return kExitUsage;
    };
    try {
        app.parse(argc, argv);
        return runs.at(app.get_subcommands().front())();
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e); // the help of the command asked about, on stdout, status 0
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e); // on stdout, status 0
    } catch (const CLI::ParseError& e) {
        // A first word that is no command is named as such.
        if (app.get_subcommands().empty() && argc > 1 && argv[1][0] != '-')
            return wrong(std::string("unknown command '") + argv[1] + "'");
        return wrong(e.what());
    }
}

} // namespace kymata::cli

int main(int argc, char** argv) {
    const int status = kymata::cli::Main(argc, argv);
#ifdef KYMATA_HAVE_QT_AUDIO
    // The sound output's library must not be torn down behind its own thread.
    kymata::ExitAfterSound(status);
#else
    return status;
#endif
}
