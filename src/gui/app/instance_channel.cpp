// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/instance_channel.h"

#include "gui/app/file_names.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QVariant>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace kymata {

namespace {

// What a message starts with, so that nothing else talking to the socket is
// taken for a list of files.
constexpr quint32 kMagic = 0x4B594D31; // "KYM1"
// Far more than any list of files, far less than would hurt.
constexpr qint64 kMaxMessageBytes = 1 << 20;
constexpr int kMaxFiles = 256;
// A peer that connects and says nothing is not waited for.
constexpr int kPeerTimeoutMs = 10000;
constexpr quint32 kMaxNameBytes = 64 * 1024;
const QByteArray kAnswer("OK\n");

// The message: the magic, the number of files, and each file as its length
// and its bytes as the system names it, all numbers 32-bit big-endian. Every count is checked
// before anything is taken on trust.
QByteArray MakeMessage(const QStringList& files) {
    QByteArray message;
    auto put = [&message](quint32 v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            message.append(static_cast<char>((v >> shift) & 0xFF));
    };
    put(kMagic);
    put(static_cast<quint32>(files.size()));
    for (const QString& file : files) {
        const QByteArray bytes = PathBytes(file);
        put(static_cast<quint32>(bytes.size()));
        message.append(bytes);
    }
    return message;
}

// kIncomplete means further bytes may still finish the message; kBad means none can, and the
// connection is dropped.
enum class Parse { kComplete, kIncomplete, kBad };

Parse ParseMessage(const QByteArray& message, QStringList* files) {
    qsizetype at = 0;
    auto take = [&](quint32* v) {
        if (message.size() - at < 4) return false;
        *v = 0;
        for (int i = 0; i < 4; ++i)
            *v = (*v << 8) | static_cast<unsigned char>(message[at + i]);
        at += 4;
        return true;
    };
    quint32 magic = 0, count = 0;
    if (!take(&magic)) return Parse::kIncomplete;
    if (magic != kMagic) return Parse::kBad;
    if (!take(&count)) return Parse::kIncomplete;
    if (count > static_cast<quint32>(kMaxFiles)) return Parse::kBad;
    files->clear();
    for (quint32 i = 0; i < count; ++i) {
        quint32 length = 0;
        if (!take(&length)) return Parse::kIncomplete;
        if (length > kMaxNameBytes) return Parse::kBad;
        if (message.size() - at < static_cast<qsizetype>(length)) return Parse::kIncomplete;
        files->append(PathFromBytes(QByteArray(message.constData() + at, length)));
        at += length;
    }
    return at == message.size() ? Parse::kComplete : Parse::kBad;
}

} // namespace

bool PeerIsThisUser(qintptr socketDescriptor) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    // The kernel supplies the peer's user, not the peer's own message; a failed query counts as
    // another user.
    if (getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials,
                   &length) != 0 ||
        length != sizeof credentials)
        return false;
    return credentials.uid == geteuid();
}

InstanceServer::InstanceServer(QObject* parent) : QObject(parent) {}

InstanceServer::~InstanceServer() = default;

bool InstanceServer::listen(const QString& path) {
    delete server_;
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left at path would make listen() fail.
    QLocalServer::removeServer(path);
    if (!server_->listen(path)) return false;
    connect(server_, &QLocalServer::newConnection, this, &InstanceServer::accept);
    return true;
}

void InstanceServer::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (!PeerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        // Counts from the accept, not from the last byte; with the socket as context, the timer
        // goes when it does.
        QTimer::singleShot(kPeerTimeoutMs, socket, [socket] { socket->abort(); });
        // Bytes that arrived before readyRead was connected might bring no further signal.
        if (socket->bytesAvailable() > 0) read(socket);
    }
}

void InstanceServer::read(QLocalSocket* socket) {
    QByteArray buffer = socket->property("handoff").toByteArray() + socket->readAll();
    QStringList files;
    const Parse parse = ParseMessage(buffer, &files);
    if (parse == Parse::kIncomplete && buffer.size() <= kMaxMessageBytes) {
        socket->setProperty("handoff", buffer);
        return;
    }
    if (parse != Parse::kComplete) {
        socket->abort();
        return;
    }
    // Answered before the signal, so the sender does not wait while connected slots run.
    socket->write(kAnswer);
    socket->flush();
    socket->disconnectFromServer();
    emit filesReceived(files);
}

bool HandFilesToRunningInstance(const QString& socketPath, const QStringList& files,
                                int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(timeoutMs)) return false;
    // The paths go only to a copy of ours, never to another user's listener.
    if (!PeerIsThisUser(socket.socketDescriptor())) {
        socket.abort();
        return false;
    }
    socket.write(MakeMessage(files.mid(0, kMaxFiles)));
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    QByteArray answer;
    while (answer.size() < kAnswer.size()) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(timeoutMs)) break;
        answer += socket.read(kAnswer.size() - answer.size());
    }
    return answer == kAnswer;
}

} // namespace kymata
