// The mapping of a regular input file: the text layer reads it in place,
// and rows that stand whole in the file are used where they are.
//
// If another process truncates the file during the run, a read of a page
// past its new end raises SIGBUS. The handler puts zero-filled pages where
// the file's pages were, from that page to the end of the mapping, notes the
// truncation and lets the read go on; the run then ends with "cannot read
// input file" (PrintError says so whatever message it was given, and the
// driver checks before it uses what it read).
//
// Another process may also rewrite the file in place, to the same size or
// larger: a private mapping shows the new bytes in every page not yet
// copied, so rows in place would read them. A regular file whose size,
// modification time or change time is no longer that of the mapping's
// start counts as cut short too. (A device's times change with every
// write and its size is not its length: it is checked for neither.)
#include "base/run_state.h"
#include "base/text_stream.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

unsigned char* mappingStart = nullptr;
size_t mappingLength = 0;
volatile sig_atomic_t inputTruncated = 0;
// The mapped file, kept open so that a truncation can be seen even where no
// page past the new end was read (the kernel reading such a page for a
// write fails that write, it raises no signal).
int mappedFile = -1;
// The mapped file as it was mapped, and whether it is a regular file.
struct stat mappedStatus;
int mappedIsRegular = 0;

int SameTime(const struct timespec& a, const struct timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// 1 when the regular file now differs from the file that was mapped.
int WasRewritten(const struct stat& now) {
    return now.st_size != mappedStatus.st_size || !SameTime(now.st_mtim, mappedStatus.st_mtim) ||
           !SameTime(now.st_ctim, mappedStatus.st_ctim);
}

void OnBusError(int signal, siginfo_t* info, void*) {
    uintptr_t address = (uintptr_t)info->si_addr;
    uintptr_t start = (uintptr_t)mappingStart;
    if (mappingStart != nullptr && address >= start && address < start + mappingLength) {
        uintptr_t page = address & ~(uintptr_t)(sysconf(_SC_PAGESIZE) - 1);
        void* zeros = mmap((void*)page, start + mappingLength - page, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (zeros != MAP_FAILED) {
            inputTruncated = 1;
            return;
        }
    }
    // Not the input's pages: the fault is the program's own.
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

}  // namespace

unsigned char* MapInputFile(int fd, size_t length) {
    void* mapping = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
    if (mapping == MAP_FAILED) return nullptr;
    mappingStart = (unsigned char*)mapping;
    mappingLength = length;
    if (mappedFile >= 0) close(mappedFile);
    mappedFile = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    mappedIsRegular = mappedFile >= 0 && fstat(mappedFile, &mappedStatus) == 0 && S_ISREG(mappedStatus.st_mode);
    struct sigaction handler = {};
    handler.sa_sigaction = OnBusError;
    handler.sa_flags = SA_SIGINFO;
    sigemptyset(&handler.sa_mask);
    sigaction(SIGBUS, &handler, nullptr);
    return mappingStart;
}

namespace {

// The stripes that the touching helpers take in turn, and whether they
// are to stop.
const size_t TOUCHED_STRIPE = 1 << 20;
std::atomic<size_t> nextStripe(0);
std::atomic<int> stopTouching(0);
std::vector<std::thread>* touchers = nullptr;

void TouchStripes(const unsigned char* start, size_t length) {
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    unsigned sum = 0;
    for (size_t stripe = nextStripe++; stripe * TOUCHED_STRIPE < length && !stopTouching; stripe = nextStripe++) {
        const size_t end = std::min(length, (stripe + 1) * TOUCHED_STRIPE);
        for (size_t at = stripe * TOUCHED_STRIPE; at < end; at += page) sum += ((const volatile unsigned char*)start)[at];
    }
    (void)sum;
}

}  // namespace

void StartTouchingInput(int helpers) {
    if (mappingStart == nullptr || touchers != nullptr || helpers < 1) return;
    nextStripe = 0;
    stopTouching = 0;
    // Not run state: a run that ends meanwhile ends them.
    touchers = new (std::nothrow) std::vector<std::thread>();
    if (touchers == nullptr) return;
    for (int h = 0; h < helpers; h++) {
        try {
            touchers->emplace_back(TouchStripes, mappingStart, mappingLength);
        } catch (...) {
            break;
        }
    }
}

void StopTouchingInput() {
    if (touchers == nullptr) return;
    stopTouching = 1;
    for (std::thread& toucher : *touchers) toucher.join();
    delete touchers;
    touchers = nullptr;
}

void ReleaseInputMapping() {
    StopTouchingInput();
    if (mappingStart == nullptr) return;
    munmap(mappingStart, mappingLength);
    mappingStart = nullptr;
    mappingLength = 0;
    // The file stays watched: rows copied from it were read while it was
    // the file that was mapped, or the run must not go on.
}

int IsInsideInput(const void* bytes) {
    uintptr_t address = (uintptr_t)bytes;
    uintptr_t start = (uintptr_t)mappingStart;
    return mappingStart != nullptr && address >= start && address < start + mappingLength;
}

int InputWasTruncated() {
    if (inputTruncated) return 1;
    struct stat status;
    if (mappedIsRegular && fstat(mappedFile, &status) == 0 && WasRewritten(status)) inputTruncated = 1;
    return inputTruncated;
}

void EndIfInputTruncated() {
    if (InputWasTruncated()) PrintError("cannot read input file");
}
