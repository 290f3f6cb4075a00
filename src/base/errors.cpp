// The fatal-error block, the free-memory estimate it prints, and the
// checked allocators. A checked allocator returns a zero-filled block or
// ends the run with a message that names the variable; nothing is freed.
#include "base/run_state.h"
#include "base/text_stream.h"

#include <cstdint>
#include <cstdlib>

char messageBuffer[104];

void PrintError(const char* message) {
    FILE* stream = run.errorStream != nullptr ? run.errorStream : stderr;
    // Whatever went wrong after the input was truncated under the run, the
    // cause is the input.
    if (InputWasTruncated()) message = "cannot read input file";
    fprintf(stream, "\n\nERROR: ");
    fprintf(stream, "%s\n", message);
    fprintf(stream, "\nDynamic memory available = %.1lf Mbyte\n", (double)MemoryAvailable(1024) / 1000000.0);
    PrintUsage(stream);
    fprintf(stream, "\n...now exiting to system...\n");
    exit(1);
}

int CanAllocate(long long size) {
    if (size <= 0 || (unsigned long long)size > SIZE_MAX) return 0;
    // Stored through a volatile pointer so that the request and release are
    // really made and not folded away by the compiler.
    void* volatile block = malloc((size_t)size);
    if (block == nullptr) return 0;
    free(block);
    return 1;
}

long long MemoryAvailable(long long step) {
    if (step <= 0) return 0;
    // Grow by doubling, then narrow down by halving: a logarithmic number of
    // probes. Sizes stay below 2^62 so that no sum overflows.
#ifdef TARVELLO_MEMORY_PROBE_CEILING
    const long long ceiling = TARVELLO_MEMORY_PROBE_CEILING;
#else
    const long long ceiling = (long long)1 << 62;
#endif
    long long found = 0;
    long long size = step;
    while (size <= ceiling - found && CanAllocate(found + size)) {
        found += size;
        if (size > ceiling / 2) break;
        size *= 2;
    }
    while (size > step) {
        size /= 2;
        if (CanAllocate(found + size)) found += size;
    }
    return found;
}

void AllocationFailed(const char* label, long long bytes) {
    snprintf(messageBuffer, sizeof messageBuffer, "Could not allocate %s (%lld bytes)", label, bytes);
    PrintError(messageBuffer);
}

char* AllocateCharVector(long long count, const char* label) {
    void* block = count > 0 ? calloc((size_t)count, 1) : nullptr;
    if (block == nullptr) AllocationFailed(label, count);
    return (char*)block;
}

int* AllocateIntVector(long long count, const char* label) {
    void* block = count > 0 ? calloc((size_t)count, sizeof(int)) : nullptr;
    if (block == nullptr) AllocationFailed(label, count * 4);
    return (int*)block;
}

int** AllocateIntMatrix(int rows, int cols, const char* label) {
    // The message counts four bytes per row pointer, the size the program has
    // always reported.
    void* rowPointers = rows > 0 ? calloc((size_t)rows, sizeof(int*)) : nullptr;
    if (rowPointers == nullptr) {
        snprintf(messageBuffer, sizeof messageBuffer, "Could not allocate %s (%lld bytes)\n", label,
                 (long long)rows * 4);
        PrintError(messageBuffer);
    }
    int** matrix = (int**)rowPointers;
    for (int i = 0; i < rows; i++) {
        matrix[i] = cols > 0 ? (int*)calloc((size_t)cols, sizeof(int)) : nullptr;
        if (matrix[i] == nullptr) {
            snprintf(messageBuffer, sizeof messageBuffer, "Could not allocate %s[i] (%d)\n", label, i);
            PrintError(messageBuffer);
        }
    }
    return matrix;
}
