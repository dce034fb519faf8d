// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A later start of the program hands the files it was given to the copy that
// runs already, over a local socket beside the single-instance lock: a
// double-click on a model in a file manager opens it in the running program.
// Only processes of the same user are heard, and only a listener of the same
// user is handed anything; the socket lives in a private folder of the user's
// (never a shared one) and is closed to others as well.
#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

namespace kymata {

class InstanceServer : public QObject {
    Q_OBJECT
public:
    explicit InstanceServer(QObject* parent = nullptr);
    ~InstanceServer() override;

    // Listens at path, a socket file. Call only while holding the instance
    // lock: a socket file found there was left by a copy that is gone.
    bool listen(const QString& path);

signals:
    // A later start handed over these paths (absolute, as it gave them).
    void filesReceived(const QStringList& paths);

private:
    void accept();
    void read(QLocalSocket* socket);

    QLocalServer* server_ = nullptr;
};

// The later start's side: hands files (absolute paths) to the copy listening at
// socketPath; true once that copy has taken them, false when none answers
// within timeoutMs.
bool HandFilesToRunningInstance(const QString& socketPath, const QStringList& files,
                                int timeoutMs = 5000);

// Whether the process at the other end of a connected local socket runs as
// this process's user.
bool PeerIsThisUser(qintptr socketDescriptor);

} // namespace kymata
