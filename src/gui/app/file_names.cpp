// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/file_names.h"

namespace kymata {

namespace {

// Converts file names between raw bytes and QString so that they survive the round trip. Decoding
// takes well-formed UTF-8 characters whole and maps each remaining byte to a lone low surrogate;
// encoding reverses both. This works because the decoder refuses encoded surrogates, which leaves
// the escape range to stray bytes.
constexpr char16_t kEscape = 0xDC00; // + the byte, for bytes 0x80..0xFF

// The length of the well-formed UTF-8 character at bytes[i] and its code
// point; 0 when the bytes there are none (an overlong form, a surrogate, past
// U+10FFFF, cut short).
int Utf8Char(const QByteArray& bytes, qsizetype i, char32_t* code) {
    const auto at = [&](qsizetype k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = at(i);
    int length = 0;
    char32_t value = 0, least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (bytes.size() - i < length) return 0;
    for (int k = 1; k < length; ++k) {
        if ((at(i + k) & 0xC0) != 0x80) return 0;
        value = (value << 6) | (at(i + k) & 0x3F);
    }
    // The least value rejects overlong forms: E0 80 80 yields 0, below 0x800. Were surrogates let
    // through, ED B2 80 would become U+DC80 and be written back as the single byte 80.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    *code = value;
    return length;
}

} // namespace

QString PathFromBytes(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        char32_t code = 0;
        if (byte < 0x80) {
            text += QChar(byte);
            ++i;
        } else if (const int length = Utf8Char(bytes, i, &code); length > 0) {
            text += QString::fromUcs4(&code, 1);
            i += length;
        } else {
            // A lone byte E4 becomes U+DCE4; only this one byte is consumed, so decoding resumes
            // at the very next one.
            text += QChar(static_cast<char16_t>(kEscape + byte));
            ++i;
        }
    }
    return text;
}

QByteArray PathBytes(const QString& path) {
    QByteArray bytes;
    bytes.reserve(path.size());
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t unit = path[i].unicode();
        // The low half of a genuine pair may also lie in this range, but the pair branch below
        // consumes it together with its high half, so it is not taken for an escaped byte.
        if (unit >= kEscape + 0x80 && unit <= kEscape + 0xFF) {
            bytes += static_cast<char>(unit - kEscape);
        } else if (QChar::isHighSurrogate(unit) && i + 1 < path.size() &&
                   QChar::isLowSurrogate(path[i + 1].unicode())) {
            bytes += path.mid(i, 2).toUtf8();
            ++i;
        } else {
            bytes += QString(QChar(unit)).toUtf8();
        }
    }
    return bytes;
}

std::string LocalPath(const QString& path) {
    return PathBytes(path).toStdString();
}

} // namespace kymata
