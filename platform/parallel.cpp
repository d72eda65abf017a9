// The worker pool: threads made on first use, each waiting for the next job.
// A job is a task and a count; every thread (the caller too) takes the next
// index from one counter until none is left, so a slow index holds up only
// its own thread. The pool lives until the process ends.
#include "platform/parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <pthread.h>
#include <unistd.h>

namespace pulsebook {

namespace {

constexpr size_t kMaxWorkers = 16;
// Tasks format text and convert it, nothing deep: a small stack each keeps a
// process under an address-space limit from spending it on threads.
constexpr size_t kStackBytes = 2u << 20;

thread_local bool insideTask = false;
thread_local int serialScopes = 0;

size_t ConfiguredWorkers() {
    if (const char* given = std::getenv("PULSEBOOK_THREADS"); given && *given) {
        char* end = nullptr;
        const long n = std::strtol(given, &end, 10);
        if (end && *end == '\0' && n >= 1) return std::min(static_cast<size_t>(n), kMaxWorkers);
    }
    const unsigned processors = std::thread::hardware_concurrency();
    return std::clamp<size_t>(processors, 1, kMaxWorkers);
}

class CPool {
public:
    explicit CPool(size_t workers) : workers_(workers), owner_(::getpid()) {}
    CPool(const CPool&) = delete;
    CPool& operator=(const CPool&) = delete;

    size_t Workers() const { return workers_; }
    // False in a child made by fork: the pool's threads stayed in the parent.
    bool OwnedHere() const { return ::getpid() == owner_; }

    // False when the pool is busy with another caller's job.
    bool Run(size_t count, const std::function<void(size_t)>& task) {
        std::unique_lock busy(busy_, std::try_to_lock);
        if (!busy.owns_lock()) return false;
        Start();
        {
            std::lock_guard lock(mutex_);
            task_ = &task;
            count_ = count;
            next_.store(0);
            failure_ = nullptr;
            running_ = threads_.size();
            ++job_;
        }
        wake_.notify_all();
        Work();
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return running_ == 0; });
        task_ = nullptr;
        if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
        return true;
    }

private:
    // The threads the system gives: a process short of memory or of threads
    // works with fewer, or on its own thread alone.
    void Start() {
        if (started_) return;
        started_ = true;
        pthread_attr_t attributes;
        if (pthread_attr_init(&attributes) != 0) return;
        pthread_attr_setstacksize(&attributes, kStackBytes);
        threads_.reserve(workers_);
        for (size_t k = 1; k < workers_; ++k) {
            pthread_t thread;
            if (pthread_create(&thread, &attributes, &CPool::Thread, this) != 0) break;
            threads_.push_back(thread);
        }
        pthread_attr_destroy(&attributes);
    }
    static void* Thread(void* pool) {
        static_cast<CPool*>(pool)->Loop();
        return nullptr;
    }

    // For ever: the process ends the thread.
    void Loop() {
        size_t seen = 0;
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return job_ != seen; });
                seen = job_;
            }
            Work();
            std::lock_guard lock(mutex_);
            if (--running_ == 0) done_.notify_one();
        }
    }

    // Takes indexes until none is left; after a failure the rest are skipped.
    void Work() {
        insideTask = true;
        for (size_t i; (i = next_.fetch_add(1)) < count_;) {
            try {
                (*task_)(i);
            } catch (...) {
                std::lock_guard lock(mutex_);
                if (!failure_) failure_ = std::current_exception();
                next_.store(count_);
            }
        }
        insideTask = false;
    }

    const size_t workers_;
    const pid_t owner_;
    std::vector<pthread_t> threads_;
    std::mutex busy_;  // one job at a time
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    bool started_ = false;
    size_t job_ = 0, running_ = 0;
    const std::function<void(size_t)>* task_ = nullptr;
    size_t count_ = 0;
    std::atomic<size_t> next_{0};
    std::exception_ptr failure_;
};

// Never destroyed: its threads wait for work until the process ends, and a
// child made by fork, which has none of them, must not wait for them either
// (not even in the destructor of a condition they once waited on).
CPool& Pool() {
    static CPool* pool = new CPool(ConfiguredWorkers());
    return *pool;
}

}  // namespace

size_t WorkerCount() { return Pool().Workers(); }

void ParallelFor(size_t count, const std::function<void(size_t)>& task, Execution how) {
    if (count == 0) return;
    CPool& pool = Pool();
    const bool parallel = how == Execution::kParallel && serialScopes == 0;
    if (parallel && count > 1 && !insideTask && pool.Workers() > 1 && pool.OwnedHere() && pool.Run(count, task)) return;
    for (size_t i = 0; i < count; ++i) task(i);
}

void ParallelRanges(size_t total, size_t grain, const std::function<void(size_t, size_t)>& task, Execution how) {
    if (total == 0) return;
    const size_t wanted = WorkerCount() * 4;
    const size_t size = std::max<size_t>({grain, 1, (total + wanted - 1) / wanted});
    const size_t parts = (total + size - 1) / size;
    ParallelFor(
        parts, [&](size_t p) { task(p * size, std::min(total, (p + 1) * size)); }, how);
}

CSerialScope::CSerialScope() { ++serialScopes; }
CSerialScope::~CSerialScope() { --serialScopes; }

}  // namespace pulsebook
