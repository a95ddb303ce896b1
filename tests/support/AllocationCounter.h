#pragma once
#include <cstddef>

// Counts heap allocations made by this thread while a scope is open.
// The counting operator new (and, with glibc and no sanitizer, malloc and its relatives) lives in
// AllocationCounter.cpp; linking this file into a test program replaces the global allocation
// functions for that program.
namespace VXTest
{
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    // Allocations seen on this thread since construction.
    std::size_t count() const;

private:
    std::size_t start;
};
} // namespace VXTest
