/*
 * Replaces the program's allocation functions so that an ArmedScope can tell how often its thread
 * used the heap. Each replacement first notes the call in thread-local state and then passes it to
 * an allocator that is not counted again: glibc's internal functions, or the sanitizer's malloc
 * where that one stays in place. The scope clears the counts, arms the thread and, on leaving,
 * adds the result to the caller's total.
 */
#include "AudioThreadAllocations.h"

#include <cerrno>
#include <cstdlib>
#include <new>

// Sanitizer runtimes intercept malloc themselves; replacing it underneath them would break them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TAVRIN_COUNT_C_ALLOCATOR 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
// Clang answers through __has_feature, which is asked in a nested #if because a preprocessor
// lacking it could not parse the call, even behind a defined() test.
#define TAVRIN_COUNT_C_ALLOCATOR 0
#endif
#endif
#ifndef TAVRIN_COUNT_C_ALLOCATOR
#define TAVRIN_COUNT_C_ALLOCATOR 1
#endif

namespace
{
// Constant-initialised, so reading them inside malloc never allocates.
thread_local bool armed = false;
// Each thread has its own flag and counts, so no locks or atomics are needed.
thread_local AudioThreadAllocations::Counts threadCounts;

// Counts the request and not its outcome, so a call that ends in null counts too.
void noteAllocation() noexcept
{
    if (armed)
        ++threadCounts.allocations;
}

void noteRelease(void* pointer) noexcept
{
    // Freeing null does nothing, so it is no heap release.
    if (armed && pointer != nullptr)
        ++threadCounts.releases;
}
} // namespace

#if TAVRIN_COUNT_C_ALLOCATOR
// glibc's own allocator under its exported internal names; the replacements below count and then
// hand every call to it, so memory from either side can be freed by the other.
extern "C"
{
    void* __libc_malloc(size_t size);
    void* __libc_calloc(size_t count, size_t size);
    void* __libc_realloc(void* pointer, size_t size);
    void* __libc_memalign(size_t alignment, size_t size);
    void __libc_free(void* pointer);

    void* malloc(size_t size) noexcept
    {
        noteAllocation();
        return __libc_malloc(size);
    }

    void* calloc(size_t count, size_t size) noexcept
    {
        noteAllocation();
        return __libc_calloc(count, size);
    }

    void* realloc(void* pointer, size_t size) noexcept
    {
        // One realloc counts as one allocation and no release, even when the block moves and the
        // old one is freed inside glibc.
        noteAllocation();
        return __libc_realloc(pointer, size);
    }

    void* aligned_alloc(size_t alignment, size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign(alignment, size);
    }

    void* memalign(size_t alignment, size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign(alignment, size);
    }

    int posix_memalign(void** result, size_t alignment, size_t size) noexcept
    {
        noteAllocation();
        // The alignment must be a power of two no smaller than a pointer. 16 & 15 is 0 and passes;
        // 24 & 23 is 16 and is refused. Errors are returned and leave *result as it was.
        if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        auto* memory = __libc_memalign(alignment, size);
        if (memory == nullptr)
            return ENOMEM;
        *result = memory;
        return 0;
    }

    void free(void* pointer) noexcept
    {
        noteRelease(pointer);
        __libc_free(pointer);
    }
}

namespace
{
void* rawAllocate(std::size_t size) noexcept
{
    // A zero-byte new must still yield a pointer, while malloc(0) may return null, which
    // allocateOrThrow would take for exhausted memory. Calling the internal name keeps a new from
    // being counted a second time as a malloc.
    return __libc_malloc(size == 0 ? 1 : size);
}

void* rawAlignedAllocate(std::size_t size, std::align_val_t alignment) noexcept
{
    return __libc_memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size);
}

void rawRelease(void* pointer) noexcept
{
    __libc_free(pointer);
}
} // namespace
#else
namespace
{
void* rawAllocate(std::size_t size) noexcept
{
    return std::malloc(size == 0 ? 1 : size);
}

void* rawAlignedAllocate(std::size_t size, std::align_val_t alignment) noexcept
{
    void* memory = nullptr;
    const auto bytes = static_cast<std::size_t>(alignment);
    // posix_memalign refuses alignments below the pointer size, so a smaller one is raised: with
    // 8-byte pointers, 4 becomes 8.
    return posix_memalign(&memory, bytes < sizeof(void*) ? sizeof(void*) : bytes, size == 0 ? 1 : size) == 0
               ? memory
               : nullptr;
}

void rawRelease(void* pointer) noexcept
{
    std::free(pointer);
}
} // namespace
#endif

namespace
{
void* countedAllocate(std::size_t size) noexcept
{
    noteAllocation();
    return rawAllocate(size);
}

void* countedAlignedAllocate(std::size_t size, std::align_val_t alignment) noexcept
{
    noteAllocation();
    return rawAlignedAllocate(size, alignment);
}

// Separates the throwing forms of new from the nothrow ones, which hand the null back to their
// caller. The count was already taken when the argument was evaluated.
void* allocateOrThrow(void* memory)
{
    if (memory == nullptr)
        throw std::bad_alloc();
    return memory;
}

// Every form of delete ends here. The size and alignment arguments can be ignored because free
// also accepts blocks from memalign and posix_memalign.
void countedRelease(void* pointer) noexcept
{
    noteRelease(pointer);
    rawRelease(pointer);
}
} // namespace

void* operator new(std::size_t size)
{
    return allocateOrThrow(countedAllocate(size));
}

void* operator new[](std::size_t size)
{
    return allocateOrThrow(countedAllocate(size));
}

void* operator new(std::size_t size, std::align_val_t alignment)
{
    return allocateOrThrow(countedAlignedAllocate(size, alignment));
}

void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocateOrThrow(countedAlignedAllocate(size, alignment));
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return countedAllocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return countedAllocate(size);
}

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return countedAlignedAllocate(size, alignment);
}

void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return countedAlignedAllocate(size, alignment);
}

void operator delete(void* pointer) noexcept
{
    countedRelease(pointer);
}

void operator delete[](void* pointer) noexcept
{
    countedRelease(pointer);
}

void operator delete(void* pointer, std::size_t) noexcept
{
    countedRelease(pointer);
}

void operator delete[](void* pointer, std::size_t) noexcept
{
    countedRelease(pointer);
}

void operator delete(void* pointer, std::align_val_t) noexcept
{
    countedRelease(pointer);
}

void operator delete[](void* pointer, std::align_val_t) noexcept
{
    countedRelease(pointer);
}

void operator delete(void* pointer, std::size_t, std::align_val_t) noexcept
{
    countedRelease(pointer);
}

void operator delete[](void* pointer, std::size_t, std::align_val_t) noexcept
{
    countedRelease(pointer);
}

void operator delete(void* pointer, const std::nothrow_t&) noexcept
{
    countedRelease(pointer);
}

void operator delete[](void* pointer, const std::nothrow_t&) noexcept
{
    countedRelease(pointer);
}

void operator delete(void* pointer, std::align_val_t, const std::nothrow_t&) noexcept
{
    countedRelease(pointer);
}

void operator delete[](void* pointer, std::align_val_t, const std::nothrow_t&) noexcept
{
    countedRelease(pointer);
}

namespace AudioThreadAllocations
{
ArmedScope::ArmedScope(Counts& totalToAddTo) noexcept : total(totalToAddTo)
{
    // Clears before arming, so counts left by an earlier scope on this thread are not added twice.
    // This is also why scopes cannot nest: an inner one would wipe the outer one's counts and
    // disarm it on leaving.
    threadCounts = {};
    armed = true;
}

ArmedScope::~ArmedScope()
{
    // Must run on the thread that built the scope, since the flag and counts belong to that
    // thread. The counts are added, not assigned: scopes with 2 and then 3 allocations leave 5 in
    // a shared total.
    armed = false;
    total.allocations += threadCounts.allocations;
    total.releases += threadCounts.releases;
}

bool countsCAllocator() noexcept
{
    return TAVRIN_COUNT_C_ALLOCATOR != 0;
}
} // namespace AudioThreadAllocations
