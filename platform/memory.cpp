// Returning free heap memory: glibc trims its free chunks (malloc_trim, which
// also releases free pages inside the heap); elsewhere there is nothing to do.
// Big blocks kept until exit go into a list that lives as long as the process.
#include "platform/memory.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>  // defines __GLIBC__ where it applies
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <vector>

#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace pulsebook {

namespace {
constexpr size_t kBigBlock = 8u << 20;
std::atomic<bool> endingSoon{false};

// The kept blocks, reachable to the end (a leak checker sees them held).
struct CKeptBlocks {
    std::mutex mutex;
    std::vector<void*> blocks;
};
CKeptBlocks& Kept() {
    static CKeptBlocks* kept = new CKeptBlocks;  // never destroyed: blocks may be released during exit
    return *kept;
}
}  // namespace

void LeaveMemoryToExit() { endingSoon = true; }

void ReleaseBlock(void* block, size_t bytes) {
    if (block && bytes >= kBigBlock && endingSoon) {
        CKeptBlocks& kept = Kept();
        std::lock_guard lock(kept.mutex);
        kept.blocks.push_back(block);
        return;
    }
    std::free(block);
}

CByteBlock::CByteBlock(size_t size) { Resize(size); }

void CByteBlock::Resize(size_t size) {
    if (size > capacity_) {
        const size_t capacity = std::max(size, capacity_ + capacity_ / 2);
        void* grown = std::realloc(data_, std::max<size_t>(capacity, 1));
        if (!grown) throw std::bad_alloc();
        data_ = static_cast<char*>(grown);
        capacity_ = capacity;
    }
    size_ = size;
}

void ReturnFreeHeapMemory() {
    if (endingSoon) return;
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

namespace {
const char* uncaughtProgram = "pulsebook";

// Only write(2): the heap may be what ran out.
void WriteError(const char* a, const char* b = "", const char* c = "") {
    for (const char* part : {a, b, c, "\n"}) {
        size_t left = std::strlen(part);
        while (left > 0) {
            const ssize_t n = ::write(STDERR_FILENO, part, left);
            if (n <= 0) return;
            part += n;
            left -= static_cast<size_t>(n);
        }
    }
}

[[noreturn]] void EndWithOneLine() {
    if (const std::exception_ptr thrown = std::current_exception()) {
        try {
            std::rethrow_exception(thrown);
        } catch (const std::bad_alloc&) {
            WriteError(uncaughtProgram, ": out of memory");
        } catch (const std::exception& e) {
            WriteError(uncaughtProgram, ": unexpected error: ", e.what());
        } catch (...) {
            WriteError(uncaughtProgram, ": unexpected error");
        }
    } else {
        WriteError(uncaughtProgram, ": unexpected error");
    }
    ::_exit(1);
}
}  // namespace

void EndUncaughtWithOneLine(const char* program) {
    uncaughtProgram = program;
    std::set_terminate(EndWithOneLine);
}

}  // namespace pulsebook
