#pragma once
// The C heap's free memory given back to the system. After a big transient
// structure goes (a generation's snapshot), the heap may keep its pages; a
// caller about to make a big text asks for them to be returned first, so the
// process's peak is what it holds, not what it held.
#include <cstddef>
#include <memory>
#include <utility>

namespace pulsebook {

void ReturnFreeHeapMemory();

// A block of the C heap (malloc, realloc) that a big text held, given back.
void ReleaseBlock(void* block, size_t bytes);

// Says that the process ends soon (the command line after its one
// generation): from then on a block of many megabytes that is released is
// kept, still reachable, and free heap memory is not returned. The system
// takes a process's memory back at its end for far less than unmapping the
// blocks and trimming the heap cost while it runs.
void LeaveMemoryToExit();

// An allocator whose containers leave new elements of plain types
// uninitialised when they grow (resize): a big buffer that is written at once
// afterwards, side by side, is not first filled with zeros by one thread.
template <class T>
class CUninitializedAllocator : public std::allocator<T> {
public:
    template <class U>
    struct rebind {
        using other = CUninitializedAllocator<U>;
    };
    CUninitializedAllocator() = default;
    template <class U>
    CUninitializedAllocator(const CUninitializedAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* at) noexcept {
        ::new (static_cast<void*>(at)) U;
    }
    template <class U, class... Args>
    void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

}  // namespace pulsebook
