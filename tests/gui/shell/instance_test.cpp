// One instance at a time; a lock left by a crashed run does not block.
#include "gui/app/app_state.h"
#include "gui/app/single_instance.h"

#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kymata {
namespace {

TEST(SingleInstanceTest, SecondInstanceIsRefusedUntilTheFirstEnds) {
    QTemporaryDir dir;
    const QString lock = dir.filePath("kymata.lock");
    {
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
    file.write("2147480000\nkymata\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    file.close();
    SingleInstance next(lock);
    EXPECT_TRUE(next.acquire());
}

} // namespace
} // namespace kymata
