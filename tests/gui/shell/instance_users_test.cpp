// SPDX-License-Identifier: GPL-3.0-or-later
// Another local user can neither take the single-instance lock nor listen for
// the files a later start hands over. Run as root, the test makes a second
// user for the while and acts as it in a child process; elsewhere it skips.
#include "gui/app/instance_channel.h"
#include "gui/app/single_instance.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kymata {
namespace {

namespace fs = std::filesystem;

// A user of its own for one test, removed afterwards.
class SecondUser {
public:
    SecondUser() : name_("kymata-t" + std::to_string(getpid())) {
        if (geteuid() != 0 || access("/usr/sbin/useradd", X_OK) != 0) return;
        const std::string add =
            "/usr/sbin/useradd -M -N -r -s /usr/sbin/nologin " + name_ + " >/dev/null 2>&1";
        if (std::system(add.c_str()) != 0) return;
        made_ = true;
        if (const passwd* p = getpwnam(name_.c_str())) {
            uid_ = p->pw_uid;
            gid_ = p->pw_gid;
        }
    }
    ~SecondUser() {
        if (made_) std::system(("/usr/sbin/userdel " + name_ + " >/dev/null 2>&1").c_str());
    }
    bool ready() const { return made_ && uid_ != 0; }
    // In a child process: becomes the user, for good.
    bool become() const {
        return setgroups(0, nullptr) == 0 && setgid(gid_) == 0 && setuid(uid_) == 0;
    }
    uid_t uid() const { return uid_; }
    gid_t gid() const { return gid_; }

private:
    std::string name_;
    bool made_ = false;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
};

// Sets or unsets an environment variable for one scope.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            had_ = true;
            old_ = old;
        }
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvVar() {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

#define REQUIRE_SECOND_USER(user)                                                                  \
    if (!(user).ready())                                                                           \
    GTEST_SKIP() << "needs root and useradd to make a second user for the while"

// A shared folder as /tmp is: everybody writes, nobody removes another's files.
QString SharedFolder(const QTemporaryDir& dir) {
    chmod(QFile::encodeName(dir.path()).constData(), 01777);
    return dir.path();
}

// What the lock and socket would be found in: a folder of ours alone.
void ExpectPrivateFolderOfOurs(const QString& file) {
    ASSERT_FALSE(file.isEmpty());
    const QByteArray folder = QFile::encodeName(QFileInfo(file).absolutePath());
    struct stat st {};
    ASSERT_EQ(lstat(folder.constData(), &st), 0) << folder.constData();
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << folder.constData();
    EXPECT_EQ(st.st_uid, geteuid()) << folder.constData();
    EXPECT_EQ(st.st_mode & 0777, 0700u) << folder.constData();
}

// After su or sudo the runtime folder named by XDG_RUNTIME_DIR is another
// user's, and the temporary folder is shared: another user who made the
// folders the program would fall back to must not get the lock or the socket.
TEST(InstanceUsersTest, TheLockAndSocketNeverLieInAFolderAnotherUserCanWrite) {
    SecondUser other;
    REQUIRE_SECOND_USER(other);
    QTemporaryDir dir;
    const QString shared = SharedFolder(dir);
    const std::string base = QFile::encodeName(shared).toStdString();
    // The other user's runtime folder, and the folders the program could fall
    // back to, made by the other user first.
    const std::string theirs[] = {base + "/run-other",
                                  base + "/kymata-" + std::to_string(geteuid()),
                                  base + "/runtime-" + std::string(getpwuid(geteuid())->pw_name)};
    for (const std::string& folder : theirs) {
        ASSERT_EQ(mkdir(folder.c_str(), 0777), 0) << folder;
        ASSERT_EQ(chown(folder.c_str(), other.uid(), other.gid()), 0);
        chmod(folder.c_str(), 0777);
    }
    fs::create_directory(base + "/home");
    EnvVar runtime("XDG_RUNTIME_DIR", theirs[0].c_str());
    EnvVar tmp("TMPDIR", base.c_str());
    EnvVar cache("XDG_CACHE_HOME", nullptr);
    EnvVar home("HOME", (base + "/home").c_str());

    const QString lock = SingleInstance::DefaultLockPath();
    ExpectPrivateFolderOfOurs(lock);
    ExpectPrivateFolderOfOurs(SingleInstance::DefaultSocketPath());
    EXPECT_TRUE(lock.startsWith(shared + "/home/.cache/kymata/")) << lock.toStdString();
    SingleInstance instance(lock);
    EXPECT_TRUE(instance.acquire());
}

// A listener of another user, wherever it is found, never receives the paths.
TEST(InstanceUsersTest, FilesAreHandedOnlyToAListenerOfThisUser) {
    SecondUser other;
    REQUIRE_SECOND_USER(other);
    QTemporaryDir dir;
    const std::string base = QFile::encodeName(SharedFolder(dir)).toStdString();
    const std::string socketPath = base + "/kymata.socket";
    const std::string heardPath = base + "/heard";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The other user listens, answers as a copy of ours would, and keeps
        // what it heard.
        alarm(20);
        close(ready[0]);
        const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
        if (!other.become() || listener < 0 ||
            bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            chmod(address.sun_path, 0777) != 0 || listen(listener, 1) != 0)
            _exit(2);
        (void)!write(ready[1], "r", 1);
        const int peer = accept(listener, nullptr, nullptr);
        char heard[4096];
        ssize_t got = 0;
        for (ssize_t n; peer >= 0 && got < static_cast<ssize_t>(sizeof heard) &&
                        (n = read(peer, heard + got, sizeof heard - got)) > 0;) {
            got += n;
            (void)!write(peer, "OK\n", 3);
            if (got >= 8) break;
        }
        const int out = open(heardPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0 && got > 0) (void)!write(out, heard, static_cast<std::size_t>(got));
        _exit(0);
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the other user's listener did not start";
    close(ready[0]);

    EXPECT_FALSE(HandFilesToRunningInstance(QString::fromStdString(socketPath),
                                            {QStringLiteral("/home/victim/secret-plan.kym")},
                                            3000));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::error_code ec;
    const auto heard = fs::exists(heardPath) ? fs::file_size(heardPath, ec) : 0;
    EXPECT_EQ(heard, 0u) << "the other user heard the paths";
}

} // namespace
} // namespace kymata
