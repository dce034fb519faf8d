// SPDX-License-Identifier: GPL-3.0-or-later
// One instance at a time per display; a lock left by a crashed run does not
// block; a later start hands its files to the running copy.
#include "tests/gui/shell/shell_fixture.h"

#include "core/model/model_file.h"
#include "gui/app/app_state.h"
#include "gui/app/instance_channel.h"
#include "gui/app/single_instance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace kymata {
namespace {

// Checks that one lock file admits one running copy, and that a later start can pass its file
// names to that copy over a local socket. The SingleInstance tests work on locks in temporary
// folders. In the channel tests the sending side blocks while the InstanceServer needs a running
// event loop, so HandOver puts the sender on a second thread. The last test starts where the
// channel ends and gives a file list straight to the frame.
TEST(SingleInstanceTest, SecondInstanceIsRefusedUntilTheFirstEnds) {
    QTemporaryDir dir;
    const QString lock = dir.filePath("kymata.lock");
    {
        // The block ends the life of the first holder, and its destructor has to give up the lock
        // before the third one asks.
        SingleInstance first(lock);
        ASSERT_TRUE(first.acquire());
        SingleInstance second(lock);
        EXPECT_FALSE(second.acquire());
    }
    SingleInstance third(lock);
    EXPECT_TRUE(third.acquire());
}

TEST(SingleInstanceTest, StaleLockOfACrashedRunIsTakenOver) {
    QTemporaryDir dir;
    const QString lock = dir.filePath("kymata.lock");
    // What a run that died leaves behind: its lock with a process id no
    // process has.
    QFile file(lock);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The number fits a signed 32-bit integer but lies far above the largest process id Linux
    // gives out. The host name has to be this machine's, since a process id can be checked only
    // where it was given out.
    file.write("2147480000\nkymata\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    file.close();
    SingleInstance next(lock);
    EXPECT_TRUE(next.acquire());
}

TEST(SingleInstanceTest, LockAndSocketAreKeyedToTheDisplayWithoutASessionFolder) {
    struct Case {
        const char* xdg;
        const char* wayland;
        const char* display;
        const char* base;
    };
    // With a session folder the plain name will do. Without one the Wayland name goes before the X
    // display, and slashes and colons become underscores, so "host/unix:12" gives
    // "kymata-host_unix_12". With nothing set the plain name is used again.
    const Case cases[] = {
        {"/run/user/1000", "", ":1", "kymata"},
        {"/run/user/1000", "wayland-0", "", "kymata"},
        {"", "", ":1", "kymata-_1"},
        {"", "", ":0.0", "kymata-_0.0"},
        {"", "", "host/unix:12", "kymata-host_unix_12"},
        {"", "wayland-1", ":0", "kymata-wayland-1"},
        {"", "", "", "kymata"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SingleInstance::BaseName(c.xdg, c.wayland, c.display), QString(c.base))
            << c.xdg << " " << c.wayland << " " << c.display;
    }
    // Two displays of one user without session folders get two locks.
    QTemporaryDir dir;
    SingleInstance first(dir.filePath(SingleInstance::BaseName("", "", ":1") + ".lock"));
    SingleInstance second(dir.filePath(SingleInstance::BaseName("", "", ":2") + ".lock"));
    EXPECT_TRUE(first.acquire());
    EXPECT_TRUE(second.acquire());
}

// Runs the later start's side on a thread of its own (it blocks until the
// running copy answers), while this thread serves the running copy.
bool HandOver(const QString& socketPath, const QStringList& files) {
    // -1 means no answer yet. It is atomic because the second thread writes it while this one
    // polls.
    std::atomic<int> result{-1};
    std::thread later(
        [&] { result = HandFilesToRunningInstance(socketPath, files, 5000) ? 1 : 0; });
    QElapsedTimer clock;
    clock.start();
    // The limit of 15 seconds lies well above the sender's own 5, so the sender normally gives up
    // first.
    while (result < 0 && clock.elapsed() < 15000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The thread uses local variables by reference, so it has to end before this function returns.
    later.join();
    return result == 1;
}

TEST(InstanceChannelTest, ALaterStartHandsItsFilesToTheRunningCopy) {
    QTemporaryDir dir;
    const QString socket = dir.filePath("kymata.socket");
    InstanceServer server;
    ASSERT_TRUE(server.listen(socket));
    QList<QStringList> received;
    QObject::connect(&server, &InstanceServer::filesReceived,
                     [&](const QStringList& files) { received.append(files); });
    // A space and a letter outside ASCII show that names cross the socket unchanged.
    const QStringList files{"/home/someone/plate.kym",
                            QString::fromUtf8("/tmp/a b/Glocke \u00e4.kym")};
    EXPECT_TRUE(HandOver(socket, files));
    // Both files arrive together in one signal, not in one signal each.
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0], files);

    // A copy that crashed left its socket file: the next one listens all the same.
    InstanceServer next;
    EXPECT_TRUE(next.listen(socket));
}

TEST(InstanceChannelTest, NobodyListeningOrAStrangerTalkingHandsNothingOver) {
    QTemporaryDir dir;
    const QString socket = dir.filePath("kymata.socket");
    // With no listener the call has to report failure, so that the caller knows the files were not
    // taken.
    EXPECT_FALSE(HandFilesToRunningInstance(socket, {"/x.kym"}, 500));

    InstanceServer server;
    ASSERT_TRUE(server.listen(socket));
    int received = 0;
    QObject::connect(&server, &InstanceServer::filesReceived, [&] { ++received; });
    QLocalSocket stranger;
    stranger.connectToServer(socket);
    ASSERT_TRUE(stranger.waitForConnected(2000));
    // These bytes are no valid message, so the server has to hang up and send no signal.
    stranger.write(QByteArray(64, 'x'));
    stranger.flush();
    QElapsedTimer clock;
    clock.start();
    // Both ends live in this thread, so the loop serves them in turn. The short wait of 10 ms
    // keeps the server from starving, and the clock ends the loop if it never hangs up.
    while (stranger.state() == QLocalSocket::ConnectedState && clock.elapsed() < 3000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        stranger.waitForDisconnected(10);
    }
    EXPECT_EQ(stranger.state(), QLocalSocket::UnconnectedState);
    EXPECT_EQ(received, 0);
}

TEST(InstanceChannelTest, PeerCheckKnowsThisUserAndRefusesWhatIsNoSocket) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // Both ends were made by this process, so the peer is the same user.
    EXPECT_TRUE(PeerIsThisUser(pair[0]));
    close(pair[0]);
    close(pair[1]);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    // A pipe has no peer to ask about, and a failed query has to count as a refusal.
    EXPECT_FALSE(PeerIsThisUser(pipeEnds[0]));
    close(pipeEnds[0]);
    close(pipeEnds[1]);
}

using testing::ShellTest;

TEST_F(ShellTest, HandedFilesOpenInTheRunningFrame) {
    Model model;
    // One mass tells the loaded model from an empty new document.
    model.masses.insert(NewMass(200, 100, false));
    const QString file = path("plate.kym");
    std::string error;
    ASSERT_TRUE(SaveModelFile(file.toStdString(), model, SettingsBlock{}, &error)) << error;
    frame->show();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    frame->openHandedFiles({file});
    // Only the handed file has a window; no untitled document is opened beside it.
    ASSERT_EQ(windows().size(), 1);
    EXPECT_EQ(activeDocument()->fileName(), file);
    EXPECT_EQ(activeDocument()->model().masses.count(), 1);
}

} // namespace
} // namespace kymata
