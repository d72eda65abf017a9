#pragma once
// Memory of the C heap for big texts. ReturnFreeHeapMemory gives free heap
// memory back to the system: after a big transient structure goes (a
// generation's snapshot) the heap may keep its pages, and a caller about to
// make a big text asks for them to be returned first, so the process's peak
// is what it holds, not what it held. Blocks of big texts go back through
// ReleaseBlock, which a process about to end can tell to leave them to the
// end (LeaveMemoryToExit). CByteBlock owns such a block; containers with
// CUninitializedAllocator grow without clearing.
#include <cstddef>
#include <memory>
#include <string_view>
#include <utility>

namespace pulsebook {

void ReturnFreeHeapMemory();

// A block of the C heap (malloc, realloc) that a big text held, given back.
void ReleaseBlock(void* block, size_t bytes);

// Bytes in one block of the C heap, owned: a file's text that is written in
// place (side by side) and handed on without a copy. Given back with
// ReleaseBlock.
class CByteBlock {
public:
    CByteBlock() = default;
    // Room for `size` bytes, not cleared; throws std::bad_alloc.
    explicit CByteBlock(size_t size);
    ~CByteBlock() { ReleaseBlock(data_, capacity_); }
    CByteBlock(CByteBlock&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)),
          size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    CByteBlock& operator=(CByteBlock&& other) noexcept {
        if (this != &other) {
            ReleaseBlock(data_, capacity_);
            data_ = std::exchange(other.data_, nullptr);
            size_ = std::exchange(other.size_, 0);
            capacity_ = std::exchange(other.capacity_, 0);
        }
        return *this;
    }
    CByteBlock(const CByteBlock&) = delete;
    CByteBlock& operator=(const CByteBlock&) = delete;

    char* Data() { return data_; }
    size_t Size() const { return size_; }
    std::string_view View() const { return {data_, size_}; }
    // A new size; the bytes up to the smaller size stay, new ones are not cleared.
    void Resize(size_t size);

private:
    char* data_ = nullptr;
    size_t size_ = 0, capacity_ = 0;
};

// Says that the process ends soon (the command line after its one
// generation): from then on a block of many megabytes that is released is
// kept, still reachable, and free heap memory is not returned. The system
// takes a process's memory back at its end for far less than unmapping the
// blocks and trimming the heap cost while it runs.
void LeaveMemoryToExit();

// For a program that ends on any failure with one line: an exception that
// reaches std::terminate (thrown where nothing catches it: from a function
// that may not throw, a thread of its own, a destructor) ends the process
// with "PROGRAM: out of memory" for std::bad_alloc, "PROGRAM: unexpected
// error: WHAT" for any other, on standard error, and status 1; no abort, no
// core dump. `program` must live as long as the process.
void EndUncaughtWithOneLine(const char* program);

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
