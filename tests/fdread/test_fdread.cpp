/*
 * Checks fdread::read_up_to on a pipe fed in bursts by a forked child while a timer interrupts the
 * parent's reads, and on a descriptor that cannot be read.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>

#include "fdread/fdread.h"

namespace {

// What a child writes into a pipe, slowly and in pieces, read back through
// `most`; a SIGALRM without SA_RESTART interrupts the reads meanwhile.
std::optional<std::string> through_pipe(const std::string& sent, std::size_t most, std::string& why)
{
    int p[2];
    EXPECT_EQ(::pipe(p), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(p[0]);
        for (std::size_t at = 0; at < sent.size(); at += 100000) {
            // 350000 bytes go out as three pieces of 100000 and a last one of 50000.
            const std::size_t n = std::min<std::size_t>(100000, sent.size() - at);
            if (::write(p[1], sent.data() + at, n) != static_cast<ssize_t>(n))
                ::_exit(1);
            ::usleep(20000);
        }
        ::_exit(0);
    }
    ::close(p[1]);
    struct sigaction act {};
    act.sa_handler = [](int) {};
    struct sigaction old {};
    ::sigaction(SIGALRM, &act, &old);
    // Armed after the fork, so only the parent is interrupted, several times in each 20 ms pause
    // of the child.
    itimerval every{{0, 5000}, {0, 5000}};
    ::setitimer(ITIMER_REAL, &every, nullptr);
    auto got = fdread::read_up_to(p[0], most, why);
    // A zero time disarms the timer before the old action returns; a late SIGALRM under the
    // default action would kill the test.
    itimerval off{};
    ::setitimer(ITIMER_REAL, &off, nullptr);
    ::sigaction(SIGALRM, &old, nullptr);
    ::close(p[0]);
    ::kill(child, SIGTERM);
    ::waitpid(child, nullptr, 0);
    return got;
}

TEST(ReadUpTo, ReadsToTheEndThroughInterruptions)
{
    std::string sent(350000, '\0');
    // As 7 is odd, every 256 bytes in a row hold each byte value once, zero included.
    for (std::size_t i = 0; i < sent.size(); ++i)
        sent[i] = static_cast<char>(i * 7);
    std::string why;
    const auto got = through_pipe(sent, 1 << 20, why);
    ASSERT_TRUE(got) << why;
    EXPECT_EQ(*got, sent);
}

TEST(ReadUpTo, StopsAtTheLimit)
{
    const std::string sent(300000, 'x');
    std::string why;
    // The limit falls inside the second piece, so the read must stop with more still to come.
    const auto got = through_pipe(sent, 150001, why);
    ASSERT_TRUE(got) << why;
    EXPECT_EQ(got->size(), 150001u);
}

TEST(ReadUpTo, AFailedReadSaysWhy)
{
    std::string why;
    EXPECT_FALSE(fdread::read_up_to(-1, 10, why));
    EXPECT_EQ(why, "Bad file descriptor");
}

}  // namespace
