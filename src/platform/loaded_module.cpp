// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/loaded_module.h"

#include <climits>

#include <dlfcn.h>
#include <unistd.h>

namespace kymata::platform {

namespace {

// Opens shared libraries with the dl functions and finds the program's own folder. dlerror()
// reports the latest failure and then forgets it, so Open() and Symbol() clear any older text
// before their call and read the reason once after it.
std::string LastError() {
    const char* why = ::dlerror();
    return why != nullptr ? why : "unknown error";
}

} // namespace

bool LoadedModule::Open(const std::string& path, std::string* error) {
    ::dlerror();
    // RTLD_LOCAL: the library keeps its symbols to itself.
    handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr && error != nullptr) *error = LastError();
    return handle_ != nullptr;
}

void* LoadedModule::Symbol(const char* name, std::string* error) const {
    if (handle_ == nullptr) {
        if (error != nullptr) *error = "the library is not open";
        return nullptr;
    }
    ::dlerror();
    void* address = ::dlsym(handle_, name);
    // A symbol whose address really is null counts as not found too.
    if (address == nullptr && error != nullptr) *error = LastError();
    return address;
}

std::string ExecutableFolder() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    // readlink() writes no terminating zero, so the length comes from n.
    const std::string self(path, static_cast<std::size_t>(n));
    const auto slash = self.rfind('/');
    return slash == std::string::npos ? std::string() : self.substr(0, slash);
}

} // namespace kymata::platform
