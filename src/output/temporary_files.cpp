// The names made for a while beside the output files, removed when the run
// ends before they are forgotten.
#include "output/output.h"
#include "output/temporary_files.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace {

const int EXIT_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

// Per output file a temporary, a second name of the file it replaces or a
// file created in place; and the lock.
const int MAX_NAMES = 2 * MAX_OUTPUT_FILES + 1;
// Tries at a free second name before giving up.
const int NAME_TRIES = 100;

// Read by the signal handler: changed only while the signals are held back.
const char* volatile names[MAX_NAMES];
volatile sig_atomic_t handlersInstalled = 0;

void RemoveNames() {
    for (int i = 0; i < MAX_NAMES; i++)
        if (names[i] != nullptr) unlink(names[i]);
}

// Only async-signal-safe calls: unlink, sigaction, sigprocmask, raise.
extern "C" void RemoveNamesAndDie(int signalNumber) {
    RemoveNames();
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
    sigset_t pending;
    sigemptyset(&pending);
    sigaddset(&pending, signalNumber);
    sigprocmask(SIG_UNBLOCK, &pending, nullptr);
    raise(signalNumber);
}

extern "C" void RemoveNamesAtExit() { RemoveNames(); }

}  // namespace

void InstallHandlers() {
    if (handlersInstalled) return;
    handlersInstalled = 1;
    atexit(RemoveNamesAtExit);
    for (int signalNumber : EXIT_SIGNALS) {
        struct sigaction previous;
        if (sigaction(signalNumber, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
        struct sigaction action = {};
        action.sa_handler = RemoveNamesAndDie;
        sigemptyset(&action.sa_mask);
        for (int other : EXIT_SIGNALS) sigaddset(&action.sa_mask, other);
        sigaction(signalNumber, &action, nullptr);
    }
}

namespace {

int FreeSlot() {
    int slot = 0;
    while (slot < MAX_NAMES && names[slot] != nullptr) slot++;
    return slot < MAX_NAMES ? slot : -1;
}

// Rewrites the "XXXXXX" at the end of pattern with letters that differ
// from call to call and from process to process.
void FillUniqueEnd(char* pattern) {
    static unsigned long long state = 0;
    if (state == 0) state = ((unsigned long long)getpid() << 32) ^ (unsigned long long)time(nullptr) ^ 0x9e3779b97f4a7c15ULL;
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    static const char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    char* end = pattern + strlen(pattern) - 6;
    unsigned long long bits = state >> 16;
    for (int i = 0; i < 6; i++, bits /= 62) end[i] = LETTERS[bits % 62];
}

}  // namespace

void HoldExitSignals(sigset_t* previous) {
    sigset_t held;
    sigemptyset(&held);
    for (int signalNumber : EXIT_SIGNALS) sigaddset(&held, signalNumber);
    sigprocmask(SIG_BLOCK, &held, previous);
}

void ReleaseExitSignals(const sigset_t* previous) { sigprocmask(SIG_SETMASK, previous, nullptr); }

int ExitSignalPending() {
    sigset_t pending;
    if (sigpending(&pending) != 0) return 0;
    for (int signalNumber : EXIT_SIGNALS)
        if (sigismember(&pending, signalNumber) == 1) return 1;
    return 0;
}

int CreateTemporary(char* pattern) {
    InstallHandlers();
    sigset_t previous;
    HoldExitSignals(&previous);
    int slot = FreeSlot();
    int fd = slot >= 0 ? mkstemp(pattern) : -1;
    if (fd >= 0) names[slot] = pattern;
    ReleaseExitSignals(&previous);
    return fd;
}

namespace {

// The link of LinkUnderNewName and NameUnnamedFile: linkat(existing, the
// pattern made unique, flags), tried under new names while the name is taken.
int LinkUnique(const char* existing, int flags, char* pattern) {
    InstallHandlers();
    sigset_t previous;
    HoldExitSignals(&previous);
    int slot = FreeSlot();
    int linked = 0;
    for (int attempt = 0; slot >= 0 && attempt < NAME_TRIES && !linked; attempt++) {
        FillUniqueEnd(pattern);
        linked = linkat(AT_FDCWD, existing, AT_FDCWD, pattern, flags) == 0;
        if (!linked && errno != EEXIST) break;
    }
    if (linked) names[slot] = pattern;
    ReleaseExitSignals(&previous);
    return linked ? 0 : -1;
}

}  // namespace

int LinkUnderNewName(const char* existing, char* pattern) { return LinkUnique(existing, 0, pattern); }

int NameUnnamedFile(int fd, char* pattern) {
    // The descriptor's entry in /proc leads to the file itself.
    char self[64];
    snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    return LinkUnique(self, AT_SYMLINK_FOLLOW, pattern);
}

int RememberName(const char* name) {
    InstallHandlers();
    sigset_t previous;
    HoldExitSignals(&previous);
    int slot = FreeSlot();
    if (slot >= 0) names[slot] = name;
    ReleaseExitSignals(&previous);
    return slot >= 0 ? 0 : -1;
}

void ForgetName(const char* name) {
    sigset_t previous;
    HoldExitSignals(&previous);
    for (int i = 0; i < MAX_NAMES; i++)
        if (names[i] == name) names[i] = nullptr;
    ReleaseExitSignals(&previous);
}

int RenameTemporary(const char* temporary, const char* destination) {
    sigset_t previous;
    HoldExitSignals(&previous);
    int renamed = rename(temporary, destination) == 0;
    if (renamed) ForgetName(temporary);
    ReleaseExitSignals(&previous);
    return renamed ? 0 : -1;
}

void DiscardTemporary(const char* temporary) {
    sigset_t previous;
    HoldExitSignals(&previous);
    unlink(temporary);
    ForgetName(temporary);
    ReleaseExitSignals(&previous);
}
