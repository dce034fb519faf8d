// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A shared library opened at run time, for a part of a program that only some
// of its commands need (so that the others do not pay for loading it).
#include <string>

namespace kymata::platform {

class LoadedModule {
public:
    LoadedModule() = default;
    // Leaves the library loaded: what it made may still be in use, and its
    // static destructors run at exit like those of a linked library.
    ~LoadedModule() = default;
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    // Opens the library at path; false with the system's reason in *error.
    bool Open(const std::string& path, std::string* error);
    // The address of the named symbol, or nullptr with the reason in *error.
    void* Symbol(const char* name, std::string* error) const;

private:
    void* handle_ = nullptr;
};

// The folder of the running program's own file ("" when it cannot be told).
std::string ExecutableFolder();

} // namespace kymata::platform
