#pragma once
// Records the largest single heap allocation made while a watch is armed, to
// show that damaged files never make the readers ask for more memory than the
// file can justify. In sanitizer builds it uses the allocator's hooks; in
// other builds it replaces the global operator new of this test program.

#include <cstddef>

namespace cvn::test {

class AllocationWatch
{
public:
    AllocationWatch();
    ~AllocationWatch();
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;

    std::size_t Largest() const;
};

} // namespace cvn::test
