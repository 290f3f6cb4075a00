// Holds a run of the program at the entry of one system call, while the
// test changes the world under it (swaps a file, starts a second run), then
// lets it go on: the window of a race made certain instead of likely.
#ifndef TARVELLO_E2E_SYSTEM_CALL_STOP_H
#define TARVELLO_E2E_SYSTEM_CALL_STOP_H

#include "program_run.h"

#include <functional>
#include <string>
#include <vector>

struct SystemCallStop {
    std::vector<long> numbers;  // the calls (SYS_... of <sys/syscall.h>) that may match
    int pathArgument = -1;      // which argument (0 to 5) must hold path, or -1
    std::string path;           // as the program passes it
    // Which argument must be a descriptor of a file whose name (past its
    // folder) begins with namePrefix, or -1: a temporary of random name, say.
    int descriptorArgument = -1;
    std::string namePrefix;
    int occurrence = 1;   // the Nth matching call
    bool atExit = false;  // held once the call has returned, not as it enters
};

// Runs the program as StartProgram would (setup.traced is set here), traced
// with ptrace until it enters (or leaves) the matching call. It is held
// there while atStop runs (given the program's process), then goes on
// untraced, and the run is waited for. *stopped tells whether the call was
// reached before the program ended.
ProgramRun RunHeldAtSystemCall(const std::string& binary, const std::vector<std::string>& arguments,
                               const std::string& folder, RunSetup setup, const SystemCallStop& stop,
                               const std::function<void(pid_t)>& atStop, bool* stopped);

#endif
