#include "tests/win/allocation_faults_win.h"

#include <cstdlib>
#include <new>

namespace allocation_faults {
namespace {

enum class Mode { Off, After, Size };

// Plain values only: they must not allocate, since operator new reads them.
thread_local Mode mode = Mode::Off;
thread_local long allowedLeft = 0;
thread_local std::size_t failingSize = 0;
thread_local bool failed = false;

bool ShouldFail(std::size_t size) {
    bool fail = false;
    switch (mode) {
        case Mode::Off:
            break;
        case Mode::After:
            fail = allowedLeft-- <= 0;
            break;
        case Mode::Size:
            fail = size == failingSize;
            break;
    }
    failed = failed || fail;
    return fail;
}

}  // namespace

void FailAfter(long allowed) {
    allowedLeft = allowed;
    failed = false;
    mode = Mode::After;
}

void FailSize(std::size_t size) {
    failingSize = size;
    failed = false;
    mode = Mode::Size;
}

bool Stop() {
    mode = Mode::Off;
    return failed;
}

}  // namespace allocation_faults

// The replaceable global allocation functions; the array and nothrow forms of the library
// call these.
void* operator new(std::size_t size) {
    if (allocation_faults::ShouldFail(size)) {
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
