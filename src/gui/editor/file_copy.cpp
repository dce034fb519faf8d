/*
 * Copies a file block by block into a QSaveFile, whose temporary file takes the target's name only
 * at commit().
 */
#include "gui/editor/file_copy.h"

#include <QFile>
#include <QSaveFile>

#include <vector>

namespace kymata {

namespace {

constexpr qint64 kBlockBytes = 65534;

bool Fail(QString* error, const QString& text) {
    if (error) *error = text;
    return false;
}

} // namespace

bool CopyFileSafely(const QString& from, const QString& to, QString* error) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) return Fail(error, source.errorString());
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly)) return Fail(error, target.errorString());
    std::vector<char> block(static_cast<std::size_t>(kBlockBytes));
    for (;;) {
        const qint64 got = source.read(block.data(), kBlockBytes);
        if (got < 0) {
            target.cancelWriting();
            return Fail(error, source.errorString());
        }
        if (got > 0 && target.write(block.data(), got) != got) {
            // Read before cancelWriting(), which may change the target's error state.
            const QString why = target.errorString();
            target.cancelWriting();
            return Fail(error, why);
        }
        // A block that is not full ends the copy. A source of exactly 65534 bytes needs a second
        // read, which returns 0 and writes nothing.
        if (got < kBlockBytes) break;
    }
    if (!target.commit()) return Fail(error, target.errorString());
    return true;
}

} // namespace kymata
