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
// After KeepBigBlocksUntilExit() a block of many megabytes is kept instead,
// still reachable, until the process ends: a program about to end (the
// command line after its one generation) lets the system take its memory back
// at the end, which costs far less than unmapping the block while it runs.
void ReleaseBlock(void* block, size_t bytes);
void KeepBigBlocksUntilExit();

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
