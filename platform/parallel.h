#pragma once
// Work shared out over the processors. ParallelFor(count, task) runs task(i)
// for every i in [0, count) on a pool of worker threads that the calling
// thread joins, and returns when every call has returned. Which thread runs
// which index is not fixed: a task writes only what its index owns.
//
// The pool has as many threads as the machine has processors, at most 16, or
// PULSEBOOK_THREADS (a number from 1) when it is set; with 1 every task runs
// on the calling thread, in order. Threads the system refuses to make (a
// process short of memory) are done without, and a child made by fork, which
// has none of its parent's threads, runs every task on its own thread. A ParallelFor called from inside a task,
// or while another thread's ParallelFor runs, runs its tasks in order on its
// own thread. The first exception a task throws is thrown again by
// ParallelFor once every task started has finished; tasks not yet started
// are skipped.
//
// A task runs beside others of its call: it may read what they read, and
// call only what says it may run on the pool. Of a CGrid that is TextView
// and the other const reads that fill no cache; Text() is const but makes
// the string it hands out on first demand, so a task never calls it.
#include <cstddef>
#include <functional>

namespace pulsebook {

// How one call runs its tasks. Serial runs the same tasks, over the same
// parts (WorkerCount() is the same either way), one after another on the
// calling thread in index order: what a parallel run must give too, so that
// a test can run one piece of work both ways and compare.
enum class Execution { kParallel, kSerial };

// The threads a ParallelFor uses, the calling one included.
size_t WorkerCount();

void ParallelFor(size_t count, const std::function<void(size_t)>& task, Execution how = Execution::kParallel);

// Splits [0, total) into parts of at least `grain` items, about four per
// worker so that uneven parts even out, and runs task(begin, end) for each.
void ParallelRanges(size_t total, size_t grain, const std::function<void(size_t, size_t)>& task,
                    Execution how = Execution::kParallel);

// While one lives, every ParallelFor and ParallelRanges its thread calls runs
// serially, however it was called: a whole load or generation, whose calls
// lie deep inside it, runs serially this way. Scopes nest.
class CSerialScope {
public:
    CSerialScope();
    ~CSerialScope();
    CSerialScope(const CSerialScope&) = delete;
    CSerialScope& operator=(const CSerialScope&) = delete;
};

}  // namespace pulsebook
