#include "platform/parallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace pulsebook {
namespace {

TEST(ParallelFor, RunsEveryIndexOnceAndReturnsWhenAllAreDone) {
    for (size_t count : {0u, 1u, 2u, 17u, 1000u}) {
        std::vector<std::atomic<int>> seen(count);
        ParallelFor(count, [&](size_t i) { seen[i].fetch_add(1); });
        for (size_t i = 0; i < count; ++i) EXPECT_EQ(seen[i].load(), 1) << count << " at " << i;
    }
}

TEST(ParallelFor, ATaskThatThrowsFailsTheCallAfterTheOthersFinished) {
    std::atomic<int> running{0}, finished{0};
    EXPECT_THROW(ParallelFor(64,
                             [&](size_t i) {
                                 ++running;
                                 if (i == 5) throw std::runtime_error("part 5");
                                 ++finished;
                                 --running;
                             }),
                 std::runtime_error);
    // Every task that started has returned: nothing runs on after the throw.
    EXPECT_EQ(running.load(), 1);
    // The pool is usable again.
    std::atomic<size_t> sum{0};
    ParallelFor(100, [&](size_t i) { sum += i; });
    EXPECT_EQ(sum.load(), 4950u);
}

TEST(ParallelFor, NestedAndConcurrentCallsRunTheirTasksToo) {
    std::atomic<int> inner{0};
    ParallelFor(8, [&](size_t) { ParallelFor(8, [&](size_t) { ++inner; }); });
    EXPECT_EQ(inner.load(), 64);

    std::atomic<int> total{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&] {
            for (int k = 0; k < 50; ++k) ParallelFor(10, [&](size_t) { ++total; });
        });
    for (auto& c : callers) c.join();
    EXPECT_EQ(total.load(), 4 * 50 * 10);
}

// A child made by fork has none of the pool's threads: its calls run on its
// own thread instead of waiting for ever for workers that are not there.
TEST(ParallelFor, AForkedChildRunsItsTasksItself) {
    std::atomic<int> before{0};
    ParallelFor(64, [&](size_t) { ++before; });  // the pool and its threads exist
    ASSERT_EQ(before.load(), 64);
    EXPECT_EXIT(
        {
            std::atomic<int> inChild{0};
            ParallelFor(64, [&](size_t) { ++inChild; });
            std::exit(inChild.load() == 64 ? 0 : 1);  // and the pool's end at exit must not wait either
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ParallelRanges, CoversTheRangeInPartsOfAtLeastTheGrain) {
    for (size_t total : {1u, 999u, 100000u}) {
        std::vector<std::atomic<int>> seen(total);
        std::atomic<size_t> smallest{total};
        ParallelRanges(total, 100, [&](size_t begin, size_t end) {
            ASSERT_LT(begin, end);
            if (end != total) {
                size_t s = smallest.load();
                while (end - begin < s && !smallest.compare_exchange_weak(s, end - begin)) {}
            }
            for (size_t i = begin; i < end; ++i) seen[i].fetch_add(1);
        });
        for (size_t i = 0; i < total; ++i) ASSERT_EQ(seen[i].load(), 1) << total << " at " << i;
        EXPECT_GE(smallest.load(), std::min<size_t>(100, total));
    }
}

// Which thread ran each index, and in which order the indexes came, for a
// call run one way or the other.
struct CRunOrder {
    std::vector<size_t> order;  // by the calling thread only
    std::atomic<int> elsewhere{0};
};

TEST(Execution, SerialRunsTheSamePartsInOrderOnTheCallingThread) {
    const auto caller = std::this_thread::get_id();
    struct Case {
        const char* name;
        std::function<void(CRunOrder&)> run;
    };
    auto record = [caller](CRunOrder& seen, size_t i) {
        if (std::this_thread::get_id() == caller)
            seen.order.push_back(i);
        else
            ++seen.elsewhere;
    };
    const Case cases[] = {
        {"ParallelFor, serial",
         [&](CRunOrder& seen) {
             ParallelFor(
                 200, [&](size_t i) { record(seen, i); }, Execution::kSerial);
         }},
        {"ParallelRanges, serial",
         [&](CRunOrder& seen) {
             ParallelRanges(
                 20000, 100, [&](size_t begin, size_t) { record(seen, begin); }, Execution::kSerial);
         }},
        {"in a serial scope",
         [&](CRunOrder& seen) {
             CSerialScope serial;
             ParallelFor(200, [&](size_t i) { record(seen, i); });
         }},
        {"in a scope within a scope",
         [&](CRunOrder& seen) {
             CSerialScope outer;
             { CSerialScope inner; }
             ParallelFor(200, [&](size_t i) { record(seen, i); });
         }},
    };
    for (const Case& c : cases) {
        CRunOrder seen;
        c.run(seen);
        EXPECT_EQ(seen.elsewhere.load(), 0) << c.name;
        ASSERT_FALSE(seen.order.empty()) << c.name;
        EXPECT_TRUE(std::is_sorted(seen.order.begin(), seen.order.end())) << c.name;
        EXPECT_EQ(std::adjacent_find(seen.order.begin(), seen.order.end()), seen.order.end()) << c.name;
    }
    // The same parts either way: a serial ParallelRanges splits as a parallel one does.
    std::vector<size_t> serialBegins, parallelBegins;
    ParallelRanges(
        20000, 100, [&](size_t begin, size_t) { serialBegins.push_back(begin); }, Execution::kSerial);
    std::mutex mutex;
    ParallelRanges(20000, 100, [&](size_t begin, size_t) {
        std::lock_guard lock(mutex);
        parallelBegins.push_back(begin);
    });
    std::sort(parallelBegins.begin(), parallelBegins.end());
    EXPECT_EQ(serialBegins, parallelBegins);
}

TEST(Execution, AScopeEndsWithItsThreadsCalls) {
    if (WorkerCount() < 2) GTEST_SKIP() << "one worker: every call runs on its own thread";
    { CSerialScope serial; }
    // Two tasks that wait for each other meet only when they run side by side.
    std::atomic<int> arrived{0};
    std::atomic<bool> met[2] = {false, false};
    ParallelFor(2, [&](size_t i) {
        ++arrived;
        for (int waited = 0; arrived.load() < 2 && waited < 5000; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        met[i] = arrived.load() == 2;
    });
    EXPECT_TRUE(met[0] && met[1]);
}

}  // namespace
}  // namespace pulsebook
