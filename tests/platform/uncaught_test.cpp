// An exception that reaches std::terminate ends the process with one line
// and status 1: thrown on a thread of its own, out of a function that may not
// throw, and out of a pool's task that nothing catches.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/memory.h"
#include "platform/parallel.h"

namespace pulsebook {
namespace {

struct CEnded {
    bool exited = false;
    int status = -1;
    std::string err;
};

// Runs `body` in a child whose standard error is kept.
CEnded InChild(const std::function<void()>& body) {
    int pipe[2];
    if (::pipe(pipe) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipe[1], STDERR_FILENO);
        ::close(pipe[0]);
        EndUncaughtWithOneLine("prog");
        // Nothing the test framework could catch: what escapes ends the child.
        [&body]() noexcept { body(); }();
        ::_exit(0);
    }
    ::close(pipe[1]);
    CEnded r;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) r.err.append(buffer, static_cast<size_t>(n));
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    r.exited = WIFEXITED(status);
    r.status = r.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    return r;
}

// The allocation fails inside a function that may not throw, as one would
// where a destructor or a callback of the system allocates.
// Under AddressSanitizer an allocation that large ends the process in the
// sanitizer's own report instead of throwing, so there the failure is thrown
// as the allocator would throw it.
#if defined(__SANITIZE_ADDRESS__)
#define PULSEBOOK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PULSEBOOK_ASAN 1
#endif
#endif
void Allocates(size_t bytes) {
#if defined(PULSEBOOK_ASAN)
    static_cast<void>(bytes);
    throw std::bad_alloc();
#else
    static_cast<void>(std::string(bytes, 'x'));
#endif
}
void AllocatesWhereNothingMayThrow() noexcept { Allocates(static_cast<size_t>(-1) / 4); }

TEST(Uncaught, AnExceptionNothingCatchesEndsWithOneLineAndStatusOne) {
    struct Case {
        const char* name;
        std::function<void()> body;
        std::string line;
    } cases[] = {
        {"bad_alloc on a thread of its own", [] { std::thread([] { throw std::bad_alloc(); }).join(); },
         "prog: out of memory\n"},
        {"bad_alloc out of a function that may not throw", [] { AllocatesWhereNothingMayThrow(); },
         "prog: out of memory\n"},
        // A pool's worker catches what its task throws: the caller gets it.
        {"bad_alloc of a pool's task, thrown again by ParallelFor",
         [] {
             ParallelFor(64, [](size_t i) {
                 if (i == 17) throw std::bad_alloc();
             });
         },
         "prog: out of memory\n"},
        {"another exception", [] { std::thread([] { throw std::runtime_error("no such thing"); }).join(); },
         "prog: unexpected error: no such thing\n"},
    };
    for (const auto& c : cases) {
        const CEnded r = InChild(c.body);
        EXPECT_TRUE(r.exited) << c.name << ": signal " << r.status;
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.err, c.line) << c.name;
    }
}

}  // namespace
}  // namespace pulsebook
