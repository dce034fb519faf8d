// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugin/model_files.h"

#include "core/engine/simulation.h"
#include "core/instrument/instrument_options.h"
#include "core/model/cp1252.h"
#include "core/model/json_file.h"
#include "core/model/kym_file.h"
#include "core/model/model_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace kymata::plugin {
namespace {

namespace fs = std::filesystem;

// Links followed before a chain is taken for a loop.
constexpr int kMaxLinks = 40;

// Decimal megabytes rounded to a whole number, for messages only: 2600000 bytes give "3 MB",
// 400000 give "0 MB".
std::string Megabytes(std::uintmax_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f MB", static_cast<double>(bytes) / 1.0e6);
    return text;
}

// Where the real file lies, for what is looked for beside it.
std::string RealPath(const std::string& path) {
    std::error_code ec;
    const fs::path real = fs::canonical(path, ec);
    // canonical fails when the file is missing; UserPath still follows the links as far as they
    // lead, so the folder and the file ending remain usable for a model played from its saved
    // copy.
    return ec ? UserPath(path) : real.string();
}

// The input file a model names, beside the model's real file: the name as
// stored when it is an absolute path to a file, else beside the model; empty
// when neither is there. Not in the host's current folder, which is no place
// of the user's.
std::string FindInputBeside(const std::string& inputFile, const fs::path& folder) {
    std::error_code ec;
    // Accepts whatever exists and is not a folder, a FIFO too; ReadPlainFile turns such things
    // away later.
    auto isFile = [&ec](const fs::path& p) {
        return fs::exists(p, ec) && !fs::is_directory(p, ec);
    };
    const fs::path stored(inputFile);
    if (stored.is_absolute() && isFile(stored)) return inputFile;
    if (stored.is_relative() && isFile(folder / stored)) return (folder / stored).string();
    // Last try, with the folders of the stored name dropped, so that a model moved together with
    // its input finds it: /old/in.txt is looked for as in.txt beside the model.
    const std::string name = LastPathComponent(inputFile);
    if (!name.empty() && isFile(folder / name)) return (folder / name).string();
    return {};
}

// As above, then (as the desktop and the command line do) with the stored
// bytes read as Windows-1252 letters in this system's UTF-8, how the JSON form
// and models made elsewhere keep a name; when nothing is found, where the name
// as stored points.
std::string InputBeside(const std::string& inputFile, const std::string& realModel) {
    const fs::path folder = fs::path(realModel).parent_path();
    if (std::string found = FindInputBeside(inputFile, folder); !found.empty()) return found;
    // Skipped when the conversion changes nothing, since the same search has just failed.
    if (const std::string letters = Cp1252ToUtf8(inputFile); letters != inputFile)
        if (std::string found = FindInputBeside(letters, folder); !found.empty()) return found;
    // A path comes back even though nothing was found there, because LoadPluginModel needs one to
    // stamp and to name in its message.
    const fs::path stored(inputFile);
    return stored.is_absolute() || folder.empty() ? inputFile : (folder / stored).string();
}

// The format follows from the path, not from the contents, so a saved copy is read in the format
// that the model's path calls for. why is written only on failure.
bool ParseModel(const std::string& path, const std::vector<std::uint8_t>& bytes, Model& model,
                SettingsBlock& settings, std::string& why) {
    const FileResult read =
        FormatForPath(path) == ModelFormat::Json
            ? ReadJson(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                       model, settings)
            : ReadKym(bytes, model, settings);
    if (!read) why = "it is not a Kymata model (" + read.message + ")";
    return read.ok();
}

} // namespace

// A path that cannot be reached gives the default stamp. stat follows links, so the stamp is that
// of the target. Device and inode tell a file replaced by another of the same size and time; the
// change time tells a rewrite whose modification time was put back.
FileStamp StampOf(const std::string& path) {
    FileStamp stamp;
    struct stat s {};
    if (::stat(path.c_str(), &s) != 0) return stamp;
    stamp.exists = true;
    stamp.device = static_cast<std::uint64_t>(s.st_dev);
    stamp.inode = static_cast<std::uint64_t>(s.st_ino);
    stamp.size = static_cast<std::int64_t>(s.st_size);
    stamp.modifiedNs = static_cast<std::int64_t>(s.st_mtim.tv_sec) * 1000000000 + s.st_mtim.tv_nsec;
    stamp.changedNs = static_cast<std::int64_t>(s.st_ctim.tv_sec) * 1000000000 + s.st_ctim.tv_nsec;
    return stamp;
}

// Follows links one at a time instead of resolving the whole path, so it also works when the final
// target is missing. A loop ends after kMaxLinks steps with whatever link was reached last.
std::string UserPath(const std::string& path) {
    fs::path target = path;
    std::error_code ec;
    for (int i = 0; i < kMaxLinks && fs::is_symlink(target, ec); ++i) {
        const fs::path next = fs::read_symlink(target, ec);
        if (ec) break;
        // A relative link counts from the folder that holds it: /a/m pointing to ../b/n becomes
        // /a/../b/n, then /b/n.
        target = (next.is_absolute() ? next : target.parent_path() / next).lexically_normal();
    }
    return target.string();
}

// Fills bytes only on success and why only on failure. A file of exactly maxBytes is still read.
// The kind of file is checked before opening, since merely opening a FIFO or a device can block or
// have effects.
bool ReadPlainFile(const std::string& path, std::uintmax_t maxBytes,
                   std::vector<std::uint8_t>& bytes, std::string& why) {
    struct stat s {};
    if (::stat(path.c_str(), &s) != 0) {
        why = errno == ENOENT || errno == ENOTDIR
                  ? "there is no file there"
                  : std::string("it cannot be reached (") + std::strerror(errno) + ")";
        return false;
    }
    if (S_ISDIR(s.st_mode)) {
        why = "it is a folder, not a file";
        return false;
    }
    if (S_ISFIFO(s.st_mode)) {
        why = "it is a FIFO (a named pipe), not a file";
        return false;
    }
    if (S_ISCHR(s.st_mode) || S_ISBLK(s.st_mode)) {
        why = "it is a device, not a file";
        return false;
    }
    if (!S_ISREG(s.st_mode)) {
        why = "it is a socket, not a file";
        return false;
    }
    if (static_cast<std::uintmax_t>(s.st_size) > maxBytes) {
        why = "it is too large (" + Megabytes(static_cast<std::uintmax_t>(s.st_size)) +
              "; at most " + Megabytes(maxBytes) + " are read)";
        return false;
    }
    // Not a FIFO put there between the look and the open: never wait for one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        why = std::string("it cannot be read (") + std::strerror(errno) + ")";
        return false;
    }
    struct stat opened {};
    // Asks the open descriptor, not the path, because the path may have come to name something
    // else since the first look.
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        why = "it is not a plain file";
        return false;
    }
    std::vector<std::uint8_t> data;
    std::uint8_t buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before it got data; this is no error, so try again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            why = std::string("it cannot be read (") + std::strerror(errno) + ")";
            ::close(fd);
            return false;
        }
        if (got == 0) break;
        // The size seen earlier is no bound on what arrives, as the file may grow meanwhile;
        // checking before the insert keeps data within maxBytes.
        if (data.size() + static_cast<std::size_t>(got) > maxBytes) {
            why = "it grew too large while it was read (at most " + Megabytes(maxBytes) + ")";
            ::close(fd);
            return false;
        }
        data.insert(data.end(), buffer, buffer + got);
    }
    ::close(fd);
    bytes = std::move(data);
    return true;
}

// Sets either loaded or error, never both; notes tell which saved copies stood in for files. The
// model and its input fall back separately, so a model from disk may play with a saved input. An
// empty copy counts as none.
LoadOutcome LoadPluginModel(const std::string& path, const StoredCopies& copies, double sampleRate,
                            const InstrumentOptions& options) {
    LoadOutcome out;
    auto loaded = std::make_unique<LoadedModel>();
    loaded->path = path;
    const std::string user = UserPath(path);
    const std::string real = RealPath(path);

    Model model;
    SettingsBlock settings;
    std::string why;
    // Stamped before reading: if the file changes in between, the stamp is the older one and a
    // later comparison shows a difference. Stamping afterwards would hide that change.
    loaded->stamp = StampOf(path);
    bool fromDisk = ReadPlainFile(path, kMaxPluginFileBytes, loaded->bytes, why) &&
                    ParseModel(real, loaded->bytes, model, settings, why);
    if (!fromDisk) {
        if (copies.model == nullptr || copies.model->empty()) {
            out.error = "Kymata: cannot play the model " + user + ": " + why + ".\n";
            return out;
        }
        // Reached when the file could not be read and also when it could not be parsed, so bytes
        // from disk may be there and are replaced. The stamp stays that of the path, not of the
        // copy.
        loaded->bytes = *copies.model;
        std::string copyWhy;
        if (!ParseModel(real, loaded->bytes, model, settings, copyWhy)) {
            out.error = "Kymata: cannot play the model " + user + ": " + why +
                        "; the copy saved with the project is damaged too (" + copyWhy + ").\n";
            return out;
        }
        out.notes.push_back("Kymata: the model " + user + ": " + why +
                            "; playing the copy saved with the project.\n");
    }

    const std::string inputFile = settings.renderOptions.inputFileString();
    if (!inputFile.empty()) {
        loaded->inputPath = InputBeside(inputFile, real);
        // Taken before the read for the same reason as the model's stamp, and kept even when the
        // saved input is played.
        loaded->inputStamp = StampOf(loaded->inputPath);
        const std::string inputUser = UserPath(loaded->inputPath);
        if (!ReadPlainFile(loaded->inputPath, kMaxPluginFileBytes, loaded->inputBytes, why)) {
            if (copies.input == nullptr || copies.input->empty()) {
                out.error = "Kymata: cannot play the model " + user + ": its input file " +
                            inputUser + " cannot be read (" + why + ").\n";
                return out;
            }
            loaded->inputBytes = *copies.input;
            out.notes.push_back("Kymata: the input file " + inputUser + " of the model " + user +
                                ": " + why + "; playing the copy saved with the project.\n");
        }
    }

    std::string error;
    // Null means that the model names no input, while a pointer to an empty vector means an input
    // file without contents. The bytes handed over are those kept in loaded, so what plays is what
    // a project would save.
    loaded->model = InstrumentModel::prepare(model, settings, real, sampleRate, options, error,
                                             inputFile.empty() ? nullptr : &loaded->inputBytes);
    if (!loaded->model) {
        out.error = "Kymata: cannot play the model " + user + ": " + error + "\n";
        return out;
    }
    out.loaded = std::move(loaded);
    return out;
}

} // namespace kymata::plugin
