#pragma once
// The C heap's free memory given back to the system. After a big transient
// structure goes (a generation's snapshot), the heap may keep its pages; a
// caller about to make a big text asks for them to be returned first, so the
// process's peak is what it holds, not what it held.
#include <memory>
#include <utility>

namespace pulsebook {

void ReturnFreeHeapMemory();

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
