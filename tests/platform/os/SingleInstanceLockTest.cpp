#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "OsTestSupport.h"
#include "TestLockName.h"
#include "platform/SingleInstanceLock.h"

namespace {

using platform::SingleInstanceLock;

constexpr int kHelperGotLock = 0;
constexpr int kHelperAlreadyRunning = 3;

TEST(SingleInstanceLock, FileNameIsTheHexOfTheUnitsInTheRuntimeDirectory) {
    const std::string hex = "e0a10007ffffd800002f002e0001";
    {
        ostest::ScopedEnv runtime("XDG_RUNTIME_DIR", "/run/user/4242");
        EXPECT_EQ(SingleInstanceLock(kTestLockName).FilePath(), "/run/user/4242/tessel-" + hex + ".lock");
    }
    {
        // Without a runtime directory (or with a relative one, which the standard
        // says to ignore) the shared /tmp is used, with the user id in the name.
        const std::string shared = "/tmp/tessel-" + std::to_string(geteuid()) + "-" + hex + ".lock";
        ostest::ScopedEnv unset("XDG_RUNTIME_DIR", std::nullopt);
        EXPECT_EQ(SingleInstanceLock(kTestLockName).FilePath(), shared);
        ostest::ScopedEnv relative("XDG_RUNTIME_DIR", "run/user");
        EXPECT_EQ(SingleInstanceLock(kTestLockName).FilePath(), shared);
    }
    testsupport::TempDir dir;
    EXPECT_EQ(SingleInstanceLock(kTestLockName, dir.Path()).FilePath(),
              dir.Path() + "tessel-" + hex + ".lock");
}

TEST(SingleInstanceLock, ASecondProcessSeesAlreadyRunningUntilReleased) {
    testsupport::TempDir dir;
    SingleInstanceLock lock(kTestLockName, dir.Path());
    ASSERT_TRUE(lock.Acquire());
    EXPECT_TRUE(lock.Held());
    EXPECT_TRUE(lock.Acquire()) << "acquiring again while held";

    struct stat st {};
    ASSERT_EQ(stat(lock.FilePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    EXPECT_EQ(ostest::RunHelper({"lock", dir.Path()}), kHelperAlreadyRunning);
    // A second lock object of the same process is turned away as well.
    SingleInstanceLock other(kTestLockName, dir.Path());
    EXPECT_FALSE(other.Acquire());
    EXPECT_FALSE(other.Held());

    lock.Release();
    EXPECT_FALSE(lock.Held());
    EXPECT_EQ(ostest::RunHelper({"lock", dir.Path()}), kHelperGotLock);
    ASSERT_TRUE(other.Acquire());
    {
        SingleInstanceLock third(kTestLockName, dir.Path());
        EXPECT_FALSE(third.Acquire());
    }
    other.Release();
    {
        SingleInstanceLock scoped(kTestLockName, dir.Path());
        ASSERT_TRUE(scoped.Acquire());
        EXPECT_TRUE(scoped.Held());
    }
    EXPECT_EQ(ostest::RunHelper({"lock", dir.Path()}), kHelperGotLock) << "destruction releases";
}

TEST(SingleInstanceLock, AProgramStartedWhileHeldDoesNotKeepTheLock) {
    // The client starts the updater or its own restart and then lets the lock go;
    // the new process must be able to take it while the starter's child still runs.
    testsupport::TempDir dir;
    SingleInstanceLock lock(kTestLockName, dir.Path());
    ASSERT_TRUE(lock.Acquire());
    platform::ProcessId sleeper = platform::SpawnProcess(OS_TEST_HELPER, {"sleep", "20000"});
    ASSERT_NE(sleeper, 0);
    lock.Release();
    EXPECT_EQ(ostest::RunHelper({"lock", dir.Path()}), kHelperGotLock);
    kill(sleeper, SIGTERM);
    int code = 0;
    EXPECT_TRUE(platform::WaitProcess(sleeper, code, 20000));
    EXPECT_EQ(code, 128 + SIGTERM);
}

TEST(SingleInstanceLock, APlantedSymbolicLinkIsNotFollowed) {
    testsupport::TempDir dir;
    std::string victim = dir.Write("victim", "keep me");
    SingleInstanceLock lock(kTestLockName, dir.Path());
    ASSERT_EQ(symlink(victim.c_str(), lock.FilePath().c_str()), 0);

    // Nothing can be told through a link: the program runs, holding nothing, and
    // the file the link points at is neither written nor locked.
    EXPECT_TRUE(lock.Acquire());
    EXPECT_FALSE(lock.Held());
    EXPECT_EQ(testsupport::TempDir::Read(victim), "keep me");
    int fd = open(victim.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    close(fd);

    // A dangling link does not make the lock create its target.
    std::string target = dir.Path() + "created-through-link";
    ASSERT_EQ(unlink(lock.FilePath().c_str()), 0);
    ASSERT_EQ(symlink(target.c_str(), lock.FilePath().c_str()), 0);
    EXPECT_TRUE(lock.Acquire());
    EXPECT_FALSE(lock.Held());
    EXPECT_FALSE(ostest::Exists(target));
}

} // namespace
