// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/dsp/dsp_loader.h"

#include <filesystem>
#include <fstream>
#include <istream>
#include <sstream>
#include <string>
#include <vector>

namespace kymata {
namespace {

// Only this much of a line is looked at; the rest is skipped.
constexpr std::size_t kLineLimit = 255;
// Program words a program is expected to fit in; larger programs are still
// sent whole (the board takes a word per write), up to what its memory holds.
constexpr long kProgramWordsExpected = 512;

enum class Space { Program = 0, X = 1, Y = 2, L = 3 };

Space SpaceCode(std::string_view line, int column) {
    std::size_t i = static_cast<std::size_t>(column - 1);
    if (i >= line.size()) return Space::Program;
    switch (line[i]) {
    case 'X':
        return Space::X;
    case 'Y':
        return Space::Y;
    case 'L':
        return Space::L;
    default:
        return Space::Program;
    }
}

bool StartsWith(std::string_view line, std::string_view keyword) {
    return line.substr(0, keyword.size()) == keyword;
}

// Reads a text line by line, accepting LF, CR LF and a lone CR as line ends,
// and keeps the first 255 characters of each; the rest of a longer line is
// skipped without being stored, so a file of any size streams through.
class LineReader {
public:
    explicit LineReader(std::istream& in) : in_(in) {}

    bool next(std::string& line) {
        line.clear();
        int c = in_.get();
        if (c == std::char_traits<char>::eof()) return false;
        while (c != std::char_traits<char>::eof() && c != '\n' && c != '\r') {
            if (line.size() < kLineLimit) line.push_back(static_cast<char>(c));
            c = in_.get();
        }
        if (c == '\r' && in_.peek() == '\n') in_.get();
        return true;
    }

private:
    std::istream& in_;
};

class Loader {
public:
    explicit Loader(DspHost& host) : host_(host) {}

    // Handles every record; false on the first invalid field, after which no
    // further line is read.
    bool run(LineReader& reader) {
        std::string line;
        bool inData = false;
        Space dataSpace = Space::Program;
        while (reader.next(line)) {
            // Data lines run up to the next line beginning with '_', which is
            // then handled as a record line of its own.
            if (inData && !StartsWith(line, "_")) {
                if (!dataLine(line, dataSpace)) return false;
                continue;
            }
            inData = false;
            if (StartsWith(line, "_DATA")) {
                dataSpace = SpaceCode(line, 7);
                if (!HexField(line, 9, 4)) return false;
                inData = true;
            } else if (StartsWith(line, "_BLOCKDATA")) {
                Space space = SpaceCode(line, 12);
                auto address = HexField(line, 14, 4);
                auto count = HexField(line, 19, 4);
                auto value = HexField(line, 24, 6);
                if (!address || !count || !value) return false;
                if (space == Space::Program) {
                    // A fill the board's memory cannot hold is refused whole.
                    if (sent_ + static_cast<long>(*count) > dspport::kProgramMemoryWords)
                        return false;
                    for (std::uint32_t n = 0; n < *count; ++n)
                        send(*value);
                }
            } else if (StartsWith(line, "_END")) {
                if (!HexField(line, 6, 4)) return false;
            }
        }
        return true;
    }

    long wordsSent() const { return sent_; }

private:
    // False when a word would pass what the board's memory holds.
    bool dataLine(std::string_view line, Space space) {
        for (int column = 1;; column += 7) {
            auto word = HexField(line, column, 6);
            if (!word) return true;
            if (space != Space::Program) continue;
            if (sent_ >= dspport::kProgramMemoryWords) return false;
            send(*word);
        }
    }

    void send(std::uint32_t word) {
        host_.writeWord(word);
        ++sent_;
    }

    DspHost& host_;
    long sent_ = 0;
};

void Start(DspHost& host) {
    host.ports().out(static_cast<std::uint16_t>(host.basePort() + dspport::kControl),
                     dspport::kStartProgram);
}

bool LoadStream(DspHost& host, std::istream& in) {
    bool ok = host.resetDsp();
    if (ok) {
        Loader loader(host);
        LineReader reader(in);
        ok = loader.run(reader);
        // The count is only informative: a longer program is sent whole.
        (void)(loader.wordsSent() > kProgramWordsExpected);
    }
    Start(host);
    return ok;
}

} // namespace

std::optional<std::uint32_t> HexField(std::string_view line, int firstColumn, int width) {
    std::size_t first = static_cast<std::size_t>(firstColumn - 1);
    if (first >= line.size()) return std::nullopt;
    std::string_view field = line.substr(first, static_cast<std::size_t>(width));
    std::uint32_t value = 0;
    for (char c : field) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return std::nullopt;
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return value;
}

bool LoadDspWords(DspHost& host, const std::vector<std::uint32_t>& words) {
    bool ok = host.resetDsp();
    if (ok)
        for (std::uint32_t w : words)
            host.writeWord(w);
    Start(host);
    return ok;
}

bool LoadDspProgramText(DspHost& host, std::string_view text) {
    std::istringstream in{std::string(text)};
    return LoadStream(host, in);
}

bool LoadDspProgram(DspHost& host, const std::string& path) {
    // Only a plain file: a folder is no program file, and a FIFO or device
    // would block the open or the reads for ever.
    std::error_code error;
    if (std::filesystem::status(path, error).type() != std::filesystem::file_type::regular)
        return false;
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    return LoadStream(host, file);
}

} // namespace kymata
