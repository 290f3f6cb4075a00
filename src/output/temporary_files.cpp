// The temporaries of the output files, removed when the run ends before
// they are renamed into place.
#include "output/output.h"
#include "output/temporary_files.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdio.h>
#include <unistd.h>

namespace {

const int EXIT_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

// Read by the signal handler: changed only while the signals are held back.
const char* volatile temporaries[MAX_OUTPUT_FILES];
volatile sig_atomic_t handlersInstalled = 0;

void RemoveTemporaries() {
    for (int i = 0; i < MAX_OUTPUT_FILES; i++)
        if (temporaries[i] != nullptr) unlink(temporaries[i]);
}

// Only async-signal-safe calls: unlink, sigaction, sigprocmask, raise.
extern "C" void RemoveTemporariesAndDie(int signalNumber) {
    RemoveTemporaries();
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

extern "C" void RemoveTemporariesAtExit() { RemoveTemporaries(); }

void InstallHandlers() {
    if (handlersInstalled) return;
    handlersInstalled = 1;
    atexit(RemoveTemporariesAtExit);
    for (int signalNumber : EXIT_SIGNALS) {
        struct sigaction previous;
        if (sigaction(signalNumber, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
        struct sigaction action = {};
        action.sa_handler = RemoveTemporariesAndDie;
        sigemptyset(&action.sa_mask);
        for (int other : EXIT_SIGNALS) sigaddset(&action.sa_mask, other);
        sigaction(signalNumber, &action, nullptr);
    }
}

void HoldSignals(sigset_t* previous) {
    sigset_t held;
    sigemptyset(&held);
    for (int signalNumber : EXIT_SIGNALS) sigaddset(&held, signalNumber);
    sigprocmask(SIG_BLOCK, &held, previous);
}

void ReleaseSignals(const sigset_t* previous) { sigprocmask(SIG_SETMASK, previous, nullptr); }

void Forget(const char* temporary) {
    for (int i = 0; i < MAX_OUTPUT_FILES; i++)
        if (temporaries[i] == temporary) temporaries[i] = nullptr;
}

}  // namespace

int CreateTemporary(char* pattern) {
    InstallHandlers();
    sigset_t previous;
    HoldSignals(&previous);
    int slot = 0;
    while (slot < MAX_OUTPUT_FILES && temporaries[slot] != nullptr) slot++;
    int fd = slot < MAX_OUTPUT_FILES ? mkstemp(pattern) : -1;
    if (fd >= 0) temporaries[slot] = pattern;
    ReleaseSignals(&previous);
    return fd;
}

int RenameTemporary(const char* temporary, const char* destination) {
    sigset_t previous;
    HoldSignals(&previous);
    int renamed = rename(temporary, destination) == 0;
    if (renamed) Forget(temporary);
    ReleaseSignals(&previous);
    return renamed ? 0 : -1;
}

void DiscardTemporary(const char* temporary) {
    sigset_t previous;
    HoldSignals(&previous);
    unlink(temporary);
    Forget(temporary);
    ReleaseSignals(&previous);
}
