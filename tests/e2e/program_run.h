// Runs the built program once, the way a user would, in a given folder:
// argv[0] "tarvello", an environment of only LC_ALL=C and TZ=UTC, every
// signal at its default action, standard output and standard error
// captured unless the setup says otherwise.
#ifndef TARVELLO_E2E_PROGRAM_RUN_H
#define TARVELLO_E2E_PROGRAM_RUN_H

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

struct ProgramRun {
    std::string stdoutText;  // when captured
    std::string stderrText;  // when captured
    int status = -1;         // the exit status, or 128 + signal
    std::string failure;     // empty, or why the run did not end normally
};

// Where a standard stream of the program goes, in RunSetup.
const char* const CLOSED_PIPE = "closed-pipe";  // a pipe whose reading end is closed

struct RunSetup {
    // "": captured; CLOSED_PIPE; or a path (relative to the run's folder),
    // opened as the shell's ">" opens it.
    std::string stdoutTo;
    std::string stderrTo;
    // Standard input is /dev/null, or a pipe that carries stdinBytes.
    bool stdinFromPipe = false;
    std::string stdinBytes;
    // > 0: the size every file the program writes may reach (RLIMIT_FSIZE);
    // the captures of small runs stay below it.
    long fileSizeLimit = 0;
    // > 0: the program's address space in bytes (RLIMIT_AS).
    long addressSpaceLimit = 0;
    // A run that takes longer is killed.
    int timeoutSeconds = 60;
    // Not 0: the program runs as this user and group, with no other groups.
    uid_t user = 0;
    gid_t group = 0;
    // The program stops at its start for a tracer (PTRACE_TRACEME); see
    // system_call_stop.h.
    bool traced = false;
    // Called in the child just before the program starts (a mount namespace,
    // say); false makes the child end with status 125.
    std::function<bool()> beforeStart;
};

// The status of a child whose beforeStart failed.
const int SETUP_FAILED_STATUS = 125;

// A program started and not yet waited for.
struct StartedProgram {
    pid_t pid = -1;
    pid_t feeder = -1;  // the process writing standard input, or -1
    std::string stdoutPath;  // the captures, or ""
    std::string stderrPath;
    int timeoutSeconds = 60;
    std::string failure;  // why it could not be started
    bool reaped = false;  // already waited for (by a tracer), with waitStatus
    int waitStatus = 0;
};

// Starts the program with the arguments (argv[1] on) in folder.
StartedProgram StartProgram(const std::string& binary, const std::vector<std::string>& arguments,
                            const std::string& folder, const RunSetup& setup);

// 1 while the program has not ended (it is not waited for).
bool IsRunning(const StartedProgram& started);

// Waits for the end of the program (killing it after its timeout) and
// collects its outputs.
ProgramRun FinishProgram(StartedProgram* started);

ProgramRun RunProgram(const std::string& binary, const std::vector<std::string>& arguments,
                      const std::string& folder, const RunSetup& setup);

// The same with standard output going to stdoutDevice unless that is empty.
ProgramRun RunProgram(const std::string& binary, const std::vector<std::string>& arguments,
                      const std::string& folder, const std::string& stdoutDevice, int timeoutSeconds,
                      long fileSizeLimit = 0);

std::string ReadWholeFile(const std::string& path);
bool WriteWholeFile(const std::string& path, const std::string& bytes);

// The path of an executable program found on PATH, or "".
std::string FindOnPath(const std::string& program);

// A fresh, empty folder under the system's temporary folder.
std::string MakeScratchFolder();

#endif
