// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What run() and the worker thread say to each other. The host copies these
// bytes through its own queues, so they are plain data, read back with memcpy
// (the host does not promise to keep their alignment).
#include "core/instrument/instrument_options.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace kymata::plugin {

struct LoadedModel;

// Paths are refused beyond this many bytes (with the terminating zero).
inline constexpr std::size_t kMaxPathBytes = 4096;

enum class WorkKind : std::uint32_t {
    kLoad = 1,   // LoadRequest followed by the path and its zero
    kFree = 2,   // FreeRequest: a model no voice plays any more
    kReport = 3, // ReportRequest: something run() saw and cannot log itself
    kCheck = 4,  // CheckRequest: has the playing model's file changed on disk?
};

// Things run() notices but may not log (logging is not real-time safe).
enum class ReportCode : std::uint32_t {
    kPathTooLong = 1,
    kNotAPath = 2,
    kTooManyChanges = 3,
    kQueueFull = 4,
    kPlayingDefault = 5, // a new track plays the plucked string
    kNoSuchPreset = 6,   // a program change past the presets (value: the program)
};

static_assert(std::is_trivially_copyable_v<InstrumentOptions>);

struct LoadRequest {
    WorkKind kind = WorkKind::kLoad;
    std::uint32_t generation = 0; // stale answers (a state restored meanwhile) are dropped
    InstrumentOptions options{};  // as the controls stood when the path arrived
    std::uint32_t pathBytes = 0;  // including the terminating zero
};

struct CheckRequest {
    WorkKind kind = WorkKind::kCheck;
    std::uint32_t generation = 0;
    InstrumentOptions options{};
    // The model new notes play. It stays alive until the worker has answered:
    // its free request can only come after this one.
    const LoadedModel* current = nullptr;
};

struct FreeRequest {
    WorkKind kind = WorkKind::kFree;
    LoadedModel* model = nullptr;
};

struct ReportRequest {
    WorkKind kind = WorkKind::kReport;
    ReportCode code = ReportCode::kNotAPath;
    std::int32_t value = 0;
};

enum class ResponseKind : std::uint32_t {
    kLoaded = 1,    // the worker made a model: install it (or drop it when stale)
    kFailed = 2,    // the file could not be played: the current model stays
    kUnchanged = 3, // a check found the files as they were
};

struct LoadResponse {
    ResponseKind kind = ResponseKind::kLoaded;
    std::uint32_t generation = 0;
    LoadedModel* model = nullptr; // owned by the receiver from now on
    // For a check's answer: the model the new one replaces; it is installed
    // only while that one is still what new notes play.
    const LoadedModel* replaces = nullptr;
};

// Reads a T from the start of bytes; false when there are too few.
template <class T> bool ReadMessage(const void* bytes, std::size_t size, T& out) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (bytes == nullptr || size < sizeof(T)) return false;
    std::memcpy(&out, bytes, sizeof(T));
    return true;
}

} // namespace kymata::plugin
