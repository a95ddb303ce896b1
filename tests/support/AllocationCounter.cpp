/*
 * Replaces the global operator new and delete, and under glibc without a sanitizer also malloc and
 * its relatives, so that each allocation on a thread bumps a thread-local counter while at least
 * one AllocationCounter is alive on that thread. A counter records the running total when it is
 * built, and count() returns how far the total has moved since. With malloc counted, operator new
 * reaches the counted malloc and is counted there alone, so each new counts once. Every delete
 * hands its pointer to free, which matches how both allocating helpers obtain memory.
 */
#include "AllocationCounter.h"

#include <cerrno>
#include <cstdlib>
#include <new>

// The C allocation functions are replaced too where that is safe (glibc without a sanitizer, which
// brings allocators of its own): the framework allocates some of its objects' data with malloc, and
// those allocations must be seen as well.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VXTEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define VXTEST_SANITIZED 1
#endif
#endif
#if defined(__GLIBC__) && !defined(VXTEST_SANITIZED)
// Under glibc the replacement malloc family reaches the real allocator through the __libc_* entry
// points declared below, so it never calls itself.
#define VXTEST_COUNT_MALLOC 1
#else
#define VXTEST_COUNT_MALLOC 0
#endif

namespace
{
// thread_local, so allocations made on other threads never reach this thread's total.
thread_local std::size_t allocations = 0;
// Counters can nest: allocations are counted while any scope is open, and nested counters share
// the one total.
thread_local int openScopes = 0;

void note() noexcept
{
    if (openScopes > 0)
        ++allocations;
}

// With malloc counted, operator new is counted through it.
void noteNew() noexcept
{
    // When malloc is counted, the malloc call inside countedAlloc or countedAlignedAlloc does the
    // counting, so counting here too would count each new twice.
    if (!VXTEST_COUNT_MALLOC)
        note();
}

void* countedAlloc(std::size_t size)
{
    noteNew();
    // operator new must return a distinct non-null pointer even for a size of zero, so zero is
    // raised to one byte.
    if (size == 0)
        size = 1;
    if (void* p = std::malloc(size))
        return p;
    throw std::bad_alloc();
}

void* countedAlignedAlloc(std::size_t size, std::size_t alignment)
{
    noteNew();
    if (size == 0)
        size = 1;
    void* p = nullptr;
    // posix_memalign needs an alignment that is a multiple of sizeof(void*), so smaller alignments
    // are raised to it; with malloc counted, this call reaches the replacement posix_memalign
    // below, which does the counting.
    if (posix_memalign(&p, alignment < sizeof(void*) ? sizeof(void*) : alignment, size) != 0)
        throw std::bad_alloc();
    return p;
}
} // namespace

#if VXTEST_COUNT_MALLOC
extern "C"
{
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);

void* malloc(std::size_t size) noexcept
{
    note();
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) noexcept
{
    note();
    return __libc_calloc(count, size);
}

// Each call counts once, whatever it does to the block.
void* realloc(void* p, std::size_t size) noexcept
{
    note();
    return __libc_realloc(p, size);
}

void* memalign(std::size_t alignment, std::size_t size) noexcept
{
    note();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept
{
    note();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept
{
    // The alignment must be a power of two and a multiple of the pointer size, and a rejected one
    // is not counted: 24, for example, fails the power-of-two test and returns EINVAL.
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    note();
    void* p = __libc_memalign(alignment, size);
    // On failure *out is left as it was and ENOMEM is returned.
    if (p == nullptr)
        return ENOMEM;
    *out = p;
    return 0;
}
}
#endif

void* operator new(std::size_t size) { return countedAlloc(size); }
void* operator new[](std::size_t size) { return countedAlloc(size); }
void* operator new(std::size_t size, std::align_val_t a) { return countedAlignedAlloc(size, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return countedAlignedAlloc(size, static_cast<std::size_t>(a)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms turn the bad_alloc from countedAlloc into a null pointer.
    try { return countedAlloc(size); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try { return countedAlloc(size); } catch (...) { return nullptr; }
}
// free matches every pointer handed out here, since countedAlloc uses malloc and
// countedAlignedAlloc uses posix_memalign.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace VXTest
{
// The snapshot is taken before the scope opens.
AllocationCounter::AllocationCounter() : start(allocations) { ++openScopes; }
AllocationCounter::~AllocationCounter() { --openScopes; }
// Includes allocations made inside nested counters on the same thread.
std::size_t AllocationCounter::count() const { return allocations - start; }
} // namespace VXTest
