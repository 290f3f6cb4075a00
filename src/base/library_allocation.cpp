// The standard library's own requests (the strings and vectors of the
// readers, the output files' paths) go through here, so that exhausted
// memory ends the run like a failing checked allocator: with the
// fatal-error block and "Could not allocate LABEL (BYTES bytes)", where
// LABEL names what the run is building (run.libraryLabel), never with an
// uncaught std::bad_alloc that loses the report.
//
// The requests that may fail quietly (std::nothrow, which the library uses
// for buffers it can do without) still return null. Every form of delete
// is replaced as well, so that all of them free what malloc gave.
#include "base/run_state.h"

#include <cstdlib>
#include <new>

namespace {

int allocatingQuietly = 0;

void* Obtain(std::size_t size) {
    void* block = malloc(size > 0 ? size : 1);
    if (block == nullptr && allocatingQuietly) throw std::bad_alloc();
    if (block == nullptr) AllocationFailed(run.libraryLabel != nullptr ? run.libraryLabel : "runState", (long long)size);
    return block;
}

void* ObtainOrNull(std::size_t size) noexcept { return malloc(size > 0 ? size : 1); }

}  // namespace

void AllocateQuietly(int quietly) { allocatingQuietly = quietly; }

void* operator new(std::size_t size) { return Obtain(size); }
void* operator new[](std::size_t size) { return Obtain(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return ObtainOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return ObtainOrNull(size); }

void operator delete(void* block) noexcept { free(block); }
void operator delete[](void* block) noexcept { free(block); }
void operator delete(void* block, std::size_t) noexcept { free(block); }
void operator delete[](void* block, std::size_t) noexcept { free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { free(block); }
