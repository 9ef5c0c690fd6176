// The descriptor is closed exactly once, by whoever holds it last.
#include "common/unique_fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>

using common::UniqueFd;

namespace {

// F_GETFD changes nothing and fails on a number that isn't an open descriptor.
bool isOpen(int fd)
{
    return ::fcntl(fd, F_GETFD) != -1;
}

} // namespace

TEST(UniqueFd, ClosesOnceWhenTheLastOwnerGoes)
{
    // Kept outside the block so the number can be tested after both owners are gone.
    int raw = -1;
    {
        UniqueFd first(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        raw = first.get();
        ASSERT_TRUE(first);
        UniqueFd second = std::move(first);
        // Reading the moved-from object is intended: the move leaves it holding none.
        EXPECT_FALSE(first);
        EXPECT_EQ(second.get(), raw);
        EXPECT_TRUE(isOpen(raw));
    }
    EXPECT_FALSE(isOpen(raw));
}

TEST(UniqueFd, ReleaseKeepsItOpenAndCloseReportsSuccess)
{
    UniqueFd held(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    const int raw = held.release();
    EXPECT_FALSE(held);
    EXPECT_TRUE(isOpen(raw));
    // Takes the released descriptor back, so the test doesn't leak it.
    UniqueFd again(raw);
    EXPECT_TRUE(again.close());
    EXPECT_FALSE(isOpen(raw));
    EXPECT_TRUE(again.close()); // nothing left to close
}
