#pragma once
// A full heap on demand, for one thread at a time: the test executable replaces the global
// operator new (tests/win/allocation_faults_win.cpp), so that the program's code, which it
// links, sees allocations fail where a test asks for it. Throwing new throws std::bad_alloc,
// nothrow new gives null, exactly as with a heap that has run out.

#include <cstddef>

namespace allocation_faults {

// On the calling thread, the first `allowed` allocations from now on succeed and every later
// one fails, until Stop.
void FailAfter(long allowed);

// On the calling thread, every allocation of exactly `size` bytes fails, until Stop.
void FailSize(std::size_t size);

// Allocations succeed again; true when one failed since FailAfter or FailSize.
bool Stop();

}  // namespace allocation_faults
