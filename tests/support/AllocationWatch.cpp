/*
 * Records the largest single heap allocation size while an AllocationWatch is alive. A file-wide
 * armed flag and running maximum are shared by every watch: the constructor zeroes the maximum and
 * then arms, the destructor disarms, and Largest reads the maximum. Sanitizer builds feed the
 * maximum from an allocator hook; other builds replace the global operator new and new[] so they
 * record the size and then malloc, with every delete form calling free. Two watches alive at once
 * share one maximum, and the later one resets it.
 */
#include "support/AllocationWatch.h"

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime; GCC ships no header that declares it.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*,
                                                                            std::size_t),
                                                         void (*freeHook)(const volatile void*));
#endif

namespace cvn::test {
namespace {

std::atomic<bool> gArmed{false};
std::atomic<std::size_t> gLargest{0};

void Record(std::size_t size)
{
    if (!gArmed.load(std::memory_order_relaxed)) {
        return;
    }
    std::size_t seen = gLargest.load(std::memory_order_relaxed);
    // On failure compare_exchange_weak reloads seen, so the loop ends once the stored maximum is
    // at least size or the store succeeds. With 64 stored and 100 recorded, 100 is written.
    while (size > seen && !gLargest.compare_exchange_weak(seen, size)) {
    }
}

#if defined(__SANITIZE_ADDRESS__)
void OnMalloc(const volatile void*, std::size_t size)
{
    Record(size);
}

void OnFree(const volatile void*) {}

// The hooks see every allocation, malloc and operator new alike.
[[maybe_unused]] const int gHooksInstalled =
    __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
#endif

} // namespace

AllocationWatch::AllocationWatch()
{
    // The reset happens before arming, so no allocation can be recorded and then wiped by the
    // reset.
    gLargest = 0;
    gArmed = true;
}

AllocationWatch::~AllocationWatch()
{
    gArmed = false;
}

std::size_t AllocationWatch::Largest() const
{
    return gLargest.load();
}

#if !defined(__SANITIZE_ADDRESS__)
namespace {

void* Allocate(std::size_t size)
{
    Record(size);
    // A zero-byte request asks malloc for 1 byte, so new of size 0 still returns a distinct
    // non-null pointer instead of throwing.
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

} // namespace
#endif

} // namespace cvn::test

#if !defined(__SANITIZE_ADDRESS__)
void* operator new(std::size_t size)
{
    return cvn::test::Allocate(size);
}

void* operator new[](std::size_t size)
{
    return cvn::test::Allocate(size);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
#endif
