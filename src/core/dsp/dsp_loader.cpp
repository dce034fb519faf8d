#include "dsp/dsp_loader.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace kymata {
namespace {

// Only this much of a line is looked at; the rest is skipped.
constexpr std::size_t kLineLimit = 255;
// Program words a program is expected to fit in; larger programs are still
// sent whole (the board takes a word per write).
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

// Splits text into lines, accepting LF, CR LF and a lone CR as line ends, and
// keeps the first 255 characters of each.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '\n' || c == '\r') {
            lines.push_back(text.substr(start, std::min(i - start, kLineLimit)));
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < text.size())
        lines.push_back(text.substr(start, std::min(text.size() - start, kLineLimit)));
    return lines;
}

class Loader {
public:
    explicit Loader(DspHost& host) : host_(host) {}

    // Handles every record; false on the first invalid field.
    bool Run(const std::vector<std::string_view>& lines) {
        std::size_t i = 0;
        while (i < lines.size()) {
            std::string_view line = lines[i++];
            if (StartsWith(line, "_DATA")) {
                Space space = SpaceCode(line, 7);
                if (!HexField(line, 9, 4)) return false;
                // Data lines run up to the next line beginning with '_'.
                while (i < lines.size() && !StartsWith(lines[i], "_")) {
                    DataLine(lines[i++], space);
                }
            } else if (StartsWith(line, "_BLOCKDATA")) {
                Space space = SpaceCode(line, 12);
                auto address = HexField(line, 14, 4);
                auto count = HexField(line, 19, 4);
                auto value = HexField(line, 24, 6);
                if (!address || !count || !value) return false;
                if (space == Space::Program) {
                    for (std::uint32_t n = 0; n < *count; ++n)
                        Send(*value);
                }
            } else if (StartsWith(line, "_END")) {
                if (!HexField(line, 6, 4)) return false;
            }
        }
        return true;
    }

    long wordsSent() const { return sent_; }

private:
    void DataLine(std::string_view line, Space space) {
        for (int column = 1;; column += 7) {
            auto word = HexField(line, column, 6);
            if (!word) return;
            if (space == Space::Program) Send(*word);
        }
    }

    void Send(std::uint32_t word) {
        host_.WriteWord(word);
        ++sent_;
    }

    DspHost& host_;
    long sent_ = 0;
};

bool LoadLines(DspHost& host, std::string_view text) {
    bool ok = host.ResetDsp();
    if (ok) {
        Loader loader(host);
        ok = loader.Run(SplitLines(text));
        // The count is only informative: a longer program is sent whole.
        (void)(loader.wordsSent() > kProgramWordsExpected);
    }
    host.ports().out(static_cast<std::uint16_t>(host.basePort() + dspport::kControl),
                     dspport::kStartProgram);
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
    bool ok = host.ResetDsp();
    if (ok)
        for (std::uint32_t w : words)
            host.WriteWord(w);
    host.ports().out(static_cast<std::uint16_t>(host.basePort() + dspport::kControl),
                     dspport::kStartProgram);
    return ok;
}

bool LoadDspProgramText(DspHost& host, std::string_view text) {
    return LoadLines(host, text);
}

bool LoadDspProgram(DspHost& host, const std::string& path) {
    // A folder of that name opens on some systems but is no program file.
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) return false;
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return LoadLines(host, text);
}

} // namespace kymata
