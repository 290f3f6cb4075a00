/*
 * Runs a program in a child process under a controlled setup and collects its status and output.
 * StartProgram forks, and the child passes through ExecProgram, which arranges streams, limits and
 * identity before it becomes the program; a second child feeds standard input when a pipe is asked
 * for. FinishProgram waits up to the timeout, ends the feeder and turns the wait status and
 * capture files into a ProgramRun. StartedProgram carries process ids and paths between the two,
 * so a start is to be followed by one finish, which also deletes the captures.
 */
#include "program_run.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <grp.h>
#include <sstream>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, the same as an empty file. Callers use this
// to read outputs that may not exist.
std::string ReadWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), (std::streamsize)bytes.size());
    return (bool)file;
}

// Returns the first match in the order of PATH, or an empty string if there is none. With "/a:/b"
// it tries the program in /a, then in /b, and stops after the entry that no colon follows.
std::string FindOnPath(const std::string& program) {
    const char* path = getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        std::string candidate = folders.substr(start, end == std::string::npos ? std::string::npos : end - start) +
                                "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return "";
}

std::string MakeScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "tarvello-e2e-XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters, so it needs a writable buffer with its
    // own terminator. The caller removes the folder, and an empty string means it was not created.
    std::vector<char> text(pattern.begin(), pattern.end());
    text.push_back('\0');
    if (mkdtemp(text.data()) == nullptr) return "";
    return text.data();
}

namespace {

// In the child: makes fd the stream target names (see RunSetup), a capture
// path when target is empty. Returns false on failure.
bool OpenStream(int fd, const std::string& target, const std::string& capturePath) {
    int opened;
    if (target == CLOSED_PIPE) {
        int ends[2];
        if (pipe(ends) != 0) return false;
        // With no reader left, the program's first write to this stream raises SIGPIPE, or fails
        // with EPIPE if it ignores the signal.
        close(ends[0]);
        opened = ends[1];
    } else {
        opened = open(target.empty() ? capturePath.c_str() : target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    if (opened < 0 || dup2(opened, fd) < 0) return false;
    // Closes the spare descriptor so that the program does not inherit it. If open already
    // returned fd itself, closing it would lose the stream.
    if (opened != fd) close(opened);
    return true;
}

// In the child: never returns.
[[noreturn]] void ExecProgram(const std::string& binary, const std::vector<std::string>& arguments,
                              const std::string& folder, const RunSetup& setup, const StartedProgram& started,
                              int stdinPipe) {
    // A clean start whatever the test runner inherited: no signal ignored or
    // blocked, so that the program's own handling is what is tested.
    for (int signalNumber : {SIGPIPE, SIGXFSZ, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) signal(signalNumber, SIG_DFL);
    // Ignored signals and the blocked mask survive execve, so both have to be reset here.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);

    // _exit leaves without running the exit handlers or flushing the buffers copied from the test
    // runner. FinishProgram reports status 126 as a program that could not be started.
    if (chdir(folder.c_str()) != 0) _exit(126);
    // Without a pipe the program reads end of file at once and cannot wait on a terminal.
    int in = stdinPipe >= 0 ? stdinPipe : open("/dev/null", O_RDONLY);
    if (in < 0 || dup2(in, 0) < 0) _exit(126);
    if (in != 0) close(in);
    // These paths are opened after the change of folder, so a relative folder would put the
    // captures somewhere other than where FinishProgram looks.
    if (!OpenStream(1, setup.stdoutTo, started.stdoutPath) || !OpenStream(2, setup.stderrTo, started.stderrPath))
        _exit(126);
    if (setup.fileSizeLimit > 0) {
        struct rlimit limit = {(rlim_t)setup.fileSizeLimit, (rlim_t)setup.fileSizeLimit};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    if (setup.addressSpaceLimit > 0) {
        struct rlimit limit = {(rlim_t)setup.addressSpaceLimit, (rlim_t)setup.addressSpaceLimit};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    }
    // Runs before the change of group and user, so it still has the rights of the test runner.
    if (setup.beforeStart && !setup.beforeStart()) _exit(SETUP_FAILED_STATUS);
    // The groups go first, because a process that has given up root with setuid may no longer
    // change them.
    if (setup.group != 0 && (setgroups(0, nullptr) != 0 || setgid(setup.group) != 0)) _exit(126);
    if (setup.user != 0 && setuid(setup.user) != 0) _exit(126);
    // Once traced, the process stops with SIGTRAP at a successful execve, until its tracer lets it
    // go on.
    if (setup.traced && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(126);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("tarvello"));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // A fixed environment; only the sanitizers' settings of a sanitizer
    // build are passed on, since they decide how such a build behaves.
    std::vector<std::string> settings = {"LC_ALL=C", "TZ=UTC"};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* value = getenv(name)) settings.push_back(std::string(name) + "=" + value);
    std::vector<char*> environment;
    // Pointers are taken only after settings is complete, as a later push_back could move the
    // strings.
    for (std::string& setting : settings) environment.push_back(&setting[0]);
    environment.push_back(nullptr);
    execve(binary.c_str(), argv.data(), environment.data());
    // Reached only if execve fails, since on success it does not return.
    _exit(127);
}

// Writes bytes into the pipe and ends; dies quietly by SIGPIPE when the
// program stops reading first.
pid_t StartFeeder(int writeEnd, const std::string& bytes) {
    // Writing from a separate process means that a full pipe blocks the feeder and not the test.
    pid_t feeder = fork();
    if (feeder != 0) return feeder;
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t got = write(writeEnd, bytes.data() + written, bytes.size() - written);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        // A pipe may take only part of the bytes, so the next write continues after those
        // accepted.
        written += (size_t)got;
    }
    _exit(0);
}

}  // namespace

StartedProgram StartProgram(const std::string& binary, const std::vector<std::string>& arguments,
                            const std::string& folder, const RunSetup& setup) {
    StartedProgram started;
    started.timeoutSeconds = setup.timeoutSeconds;
    // The captures live beside the folder, not in it, so that the folder
    // holds only what the program leaves there.
    if (setup.stdoutTo.empty()) started.stdoutPath = folder + ".stdout";
    if (setup.stderrTo.empty()) started.stderrPath = folder + ".stderr";

    // The value -1 stands for no pipe, and ExecProgram then opens /dev/null instead.
    int ends[2] = {-1, -1};
    if (setup.stdinFromPipe && pipe(ends) != 0) {
        started.failure = std::string("pipe failed: ") + strerror(errno);
        return started;
    }
    started.pid = fork();
    if (started.pid < 0) {
        started.failure = std::string("fork failed: ") + strerror(errno);
        return started;
    }
    if (started.pid == 0) {
        // If the program kept this copy of the write end, its own input would never reach end of
        // file.
        if (ends[1] >= 0) close(ends[1]);
        ExecProgram(binary, arguments, folder, setup, started, ends[0]);
    }
    if (setup.stdinFromPipe) {
        // Closed before the feeder is forked, so that the feeder holds no read end and gets
        // SIGPIPE once the program stops reading.
        close(ends[0]);
        started.feeder = StartFeeder(ends[1], setup.stdinBytes);
        // The feeder's copy is now the last write end, and its exit gives the program end of file.
        close(ends[1]);
    }
    return started;
}

bool IsRunning(const StartedProgram& started) {
    siginfo_t info;
    memset(&info, 0, sizeof info);
    // WNOWAIT leaves the status for FinishProgram to collect. With WNOHANG a process still running
    // leaves si_pid at 0.
    if (waitid(P_PID, (id_t)started.pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
    return info.si_pid == 0;
}

ProgramRun FinishProgram(StartedProgram* started) {
    ProgramRun result;
    if (!started->failure.empty() || started->pid < 0) {
        result.failure = started->failure;
        return result;
    }
    // Waits on the process itself (its pidfd turns readable when it ends),
    // for at most its timeout.
    int waitStatus = started->waitStatus;
    // A process already waited for has its status in waitStatus, and its number may since belong
    // to another process.
    if (!started->reaped) {
        const int process = (int)syscall(SYS_pidfd_open, started->pid, 0);
        int ready = -1;
        if (process >= 0) {
            struct pollfd ending = {process, POLLIN, 0};
            // Fixed before the loop, so that a poll interrupted by a signal resumes with the time
            // left and not the full timeout.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(started->timeoutSeconds);
            do {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
                // Held at 0 or more, because a negative timeout makes poll wait without end.
                ready = poll(&ending, 1, (int)std::max<long long>(0, left.count()));
            } while (ready < 0 && errno == EINTR);
            close(process);
        }
        if (ready == 0) {
            kill(started->pid, SIGKILL);
            result.failure = "killed after " + std::to_string(started->timeoutSeconds) + " seconds";
        }
        // Runs after a kill as well, since the ended process still has to be reaped.
        while (waitpid(started->pid, &waitStatus, 0) < 0) {
            if (errno != EINTR) {
                result.failure = std::string("waitpid failed: ") + strerror(errno);
                return result;
            }
        }
    }
    if (started->feeder > 0) {
        kill(started->feeder, SIGKILL);
        waitpid(started->feeder, nullptr, 0);
    }
    if (WIFEXITED(waitStatus)) {
        result.status = WEXITSTATUS(waitStatus);
        if (result.status == 126 || result.status == 127)
            result.failure = "the program could not be started (status " + std::to_string(result.status) + ")";
    } else if (WIFSIGNALED(waitStatus)) {
        // Follows the shell's convention: SIGKILL, signal 9, gives 137. After a timeout the
        // earlier message is kept.
        result.status = 128 + WTERMSIG(waitStatus);
        if (result.failure.empty()) result.failure = std::string("killed by signal ") + strsignal(WTERMSIG(waitStatus));
    }

    // An empty path means the stream was sent elsewhere, and its text stays empty.
    if (!started->stdoutPath.empty()) {
        result.stdoutText = ReadWholeFile(started->stdoutPath);
        fs::remove(started->stdoutPath);
    }
    if (!started->stderrPath.empty()) {
        result.stderrText = ReadWholeFile(started->stderrPath);
        fs::remove(started->stderrPath);
    }
    return result;
}

ProgramRun RunProgram(const std::string& binary, const std::vector<std::string>& arguments,
                      const std::string& folder, const RunSetup& setup) {
    StartedProgram started = StartProgram(binary, arguments, folder, setup);
    return FinishProgram(&started);
}

// Packs the separate values into a RunSetup. An empty stdoutDevice means capture, and a
// fileSizeLimit of 0 sets no limit.
ProgramRun RunProgram(const std::string& binary, const std::vector<std::string>& arguments,
                      const std::string& folder, const std::string& stdoutDevice, int timeoutSeconds,
                      long fileSizeLimit) {
    RunSetup setup;
    setup.stdoutTo = stdoutDevice;
    setup.timeoutSeconds = timeoutSeconds;
    setup.fileSizeLimit = fileSizeLimit;
    return RunProgram(binary, arguments, folder, setup);
}
