#include "cli/cli_command.h"

#include <algorithm>
#include <iostream>

namespace kymata::cli {

namespace {
std::vector<Command>& Registry() {
    static std::vector<Command> commands;
    return commands;
}
} // namespace

bool RegisterCommand(Command command) {
    Registry().push_back(std::move(command));
    return true;
}

const std::vector<Command>& Commands() { return Registry(); }

int Usage(const std::string& name) {
    std::vector<Command> sorted = Registry();
    std::sort(sorted.begin(), sorted.end(),
              [](const Command& a, const Command& b) { return a.name < b.name; });
    std::cerr << "usage:\n";
    for (const Command& c : sorted) {
        if (!name.empty() && c.name != name) continue;
        std::cerr << "  kymata-cli " << c.name << (c.usage.empty() ? "" : " ") << c.usage
                  << "\n      " << c.help << "\n";
    }
    return kExitUsage;
}

} // namespace kymata::cli

int main(int argc, char** argv) {
    using namespace kymata::cli;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h") return Usage();
    for (const Command& c : Commands()) {
        if (c.name == args[0]) {
            args.erase(args.begin());
            return c.run(args);
        }
    }
    std::cerr << "kymata-cli: unknown command '" << args[0] << "'\n";
    return Usage();
}
