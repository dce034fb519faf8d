// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// kymata-cli render, run as a program in a fresh directory of its own, with the
// session's runtime folder inside it so that the working folders it makes stay
// there too.
#include "core/model/model_file.h"
#include "tests/cli/cli_runner.h"
#include "tests/core/engine/work_dir.h"
#include "tests/support/test_models.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace kymata::testing {

class CliRenderTest : public WorkDirTest {
protected:
    void SetUp() override {
        WorkDirTest::SetUp();
        runtime_ = std::filesystem::current_path() / "runtime";
        std::filesystem::create_directory(runtime_);
        model_.masses.insert(MakeMass(1e300, 0.0, 0.0, true));
        model_.masses.insert(MakeMass(30.0, 1.0, 0.0));
        model_.links.insert(MakeLink(1, 0, kLinkNorm, 0.3, 100.0));
        settings_.setMarkerIndices({0, 0, 1, 0, 0, 0});
        settings_.renderOptions.renderLength = 0.1;
        Save("bell.kym");
    }
    void Save(const std::string& path) { Save(path, model_, settings_); }
    static void Save(const std::string& path, const Model& model, const SettingsBlock& settings) {
        std::string error;
        ASSERT_TRUE(SaveModelFile(path, model, settings, &error)) << error;
    }
    // The environment of every run: the runtime folder of the test, and no
    // board choice from outside. A run that hangs is ended after 60 s.
    std::string Env() const {
        return "env -u KYMATA_DSP XDG_RUNTIME_DIR=" + ShellQuote(runtime_.string()) +
               " XDG_CACHE_HOME=" + ShellQuote(runtime_.string()) + " timeout 60";
    }
    // Runs kymata-cli with args (already quoted where needed) in the current
    // directory; stderr goes to err_.
    int Run(const std::string& args) {
        const CliRun run = RunCliLine(args, ".", Env());
        err_ = run.err;
        return run.status;
    }
    // Starts kymata-cli with args, its stderr into errPath; returns its pid.
    pid_t Spawn(const std::vector<std::string>& args, const std::string& errPath) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> words{KYMATA_CLI_PATH};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        std::vector<std::string> env{"XDG_RUNTIME_DIR=" + runtime_.string(),
                                     "XDG_CACHE_HOME=" + runtime_.string()};
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0 &&
                std::strncmp(*e, "XDG_CACHE_HOME=", 15) != 0 &&
                std::strncmp(*e, "KYMATA_DSP=", 11) != 0)
                env.emplace_back(*e);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, KYMATA_CLI_PATH, &actions, nullptr, argv.data(), envp.data()),
                  0);
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }
    // The working folders that stand under the runtime folder now.
    std::vector<std::filesystem::path> WorkFolders() const {
        std::vector<std::filesystem::path> found;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(runtime_ / "kymata", ec))
            found.push_back(e.path());
        return found;
    }
    std::string Text(const std::string& path) {
        const auto bytes = ReadAll(path);
        return std::string(bytes.begin(), bytes.end());
    }

    std::filesystem::path runtime_;
    Model model_;
    SettingsBlock settings_;
    std::string err_;
};

} // namespace kymata::testing
