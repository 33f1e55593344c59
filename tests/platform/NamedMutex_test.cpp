// Named mutexes between threads and processes, on the system's own platform.
#include "platform/NativePlatform.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// Two random_device draws joined by '-' make a name that other test runs are unlikely to share.
// The suffix is ASCII digits, so widening char by char is exact.
std::wstring UniqueMutexName() {
    std::random_device seed;
    const std::string suffix = std::to_string(seed()) + "-" + std::to_string(seed());
    return L"VarnelTestMutex-" + std::wstring(suffix.begin(), suffix.end());
}

// Another owner competes from its own thread: Win32 mutexes belong to threads, and a
// thread owning a mutex may own it again.
MutexWait OwnFromAnotherThread(IPlatform& platform, const std::wstring& name) {
    // Starts as failed so a competitor whose CreateNamedMutex returns null reports failed.
    MutexWait result = MutexWait::failed;
    // Captures by reference; the join below ends the thread before result and name go out of
    // scope.
    std::thread competitor([&] {
        MutexHandle mutex = platform.CreateNamedMutex(name);
        if (mutex) {
            result = platform.TryOwnNamedMutex(mutex);
            // Only an owned or abandoned wait leaves the competitor holding the mutex, so only
            // then is it released before the handle closes.
            if (result == MutexWait::owned || result == MutexWait::abandoned) {
                platform.ReleaseNamedMutex(mutex);
            }
            platform.CloseNamedMutex(mutex);
        }
    });
    competitor.join();
    return result;
}

TEST(NamedMutex, ExistsWhileHeldAndExcludesOtherOwners) {
    CNativePlatform platform;
    const std::wstring name = UniqueMutexName();
    // Opening does not create, so null here shows that no other process holds a mutex by this
    // name.
    EXPECT_EQ(platform.OpenNamedMutex(name), nullptr) << "no one has it yet";

    MutexHandle mine = platform.CreateNamedMutex(name);
    ASSERT_NE(mine, nullptr);
    ASSERT_EQ(platform.TryOwnNamedMutex(mine), MutexWait::owned);

    MutexHandle seen = platform.OpenNamedMutex(name);
    EXPECT_NE(seen, nullptr) << "an owned mutex exists";
    if (seen) {
        platform.CloseNamedMutex(seen);
    }
    // While this thread owns it, a try from another thread times out instead of owning.
    EXPECT_EQ(OwnFromAnotherThread(platform, name), MutexWait::timeout);

    platform.ReleaseNamedMutex(mine);
    EXPECT_EQ(OwnFromAnotherThread(platform, name), MutexWait::owned) << "released";
    platform.CloseNamedMutex(mine);
    // Both this thread and the competitor have closed their handles by now, so nothing keeps the
    // name alive.
    EXPECT_EQ(platform.OpenNamedMutex(name), nullptr) << "closed by everyone: gone";
}

TEST(NamedMutex, NamesAreDistinct) {
    CNativePlatform platform;
    const std::wstring name = UniqueMutexName();
    MutexHandle mine = platform.CreateNamedMutex(name);
    ASSERT_NE(mine, nullptr);
    ASSERT_EQ(platform.TryOwnNamedMutex(mine), MutexWait::owned);
    EXPECT_EQ(platform.OpenNamedMutex(name + L"x"), nullptr);
    // A name that differs by one trailing unit is a separate mutex, free for another thread to
    // own.
    EXPECT_EQ(OwnFromAnotherThread(platform, name + L"x"), MutexWait::owned);
    platform.ReleaseNamedMutex(mine);
    platform.CloseNamedMutex(mine);
}

#ifndef _WIN32
// Two processes: the child owns the mutex until the parent lets it go.
TEST(NamedMutex, ExcludesAnotherProcess) {
    CNativePlatform platform;
    const std::wstring name = UniqueMutexName();
    // The child sends its one-byte answer through ready and waits for the parent on finish.
    int ready[2];
    int finish[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(finish), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        MutexHandle held = platform.CreateNamedMutex(name);
        // 'y' only when the child really owns the mutex, so the parent's checks rest on a held
        // mutex.
        const char owned = platform.TryOwnNamedMutex(held) == MutexWait::owned ? 'y' : 'n';
        (void)!::write(ready[1], &owned, 1);
        char ignored;
        (void)!::read(finish[0], &ignored, 1); // returns when the parent writes or ends
        ::_exit(0);
    }
    char owned = 0;
    // Blocks until the child has tried to own the mutex; the checks below depend on this order.
    ASSERT_EQ(::read(ready[0], &owned, 1), 1);
    EXPECT_EQ(owned, 'y');

    MutexHandle seen = platform.OpenNamedMutex(name);
    EXPECT_NE(seen, nullptr);
    if (seen) {
        platform.CloseNamedMutex(seen);
    }
    MutexHandle mine = platform.CreateNamedMutex(name);
    ASSERT_NE(mine, nullptr);
    // A second handle in the parent cannot take the mutex while the child holds it.
    EXPECT_EQ(platform.TryOwnNamedMutex(mine), MutexWait::timeout);
    platform.CloseNamedMutex(mine);

    (void)!::write(finish[1], "x", 1);
    int status = 0;
    // Waits for the child to exit before the last check, so its end has already happened.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    for (int fd : {ready[0], ready[1], finish[0], finish[1]}) {
        ::close(fd);
    }
    // The child exits without releasing or closing the mutex, so the only thing that can free the
    // name is the end of the process.
    EXPECT_EQ(platform.OpenNamedMutex(name), nullptr) << "the child's end released it";
}
#endif

} // namespace
