/*
 * Starts the program under ptrace and resumes it from one system call stop to the next, testing
 * each entry against the wanted call's number, descriptor and path. Strings and descriptor names
 * are looked up through /proc while the program is stopped. At the chosen stop the callback runs,
 * then the program is detached and waited for; if it ends first, its wait status is passed on
 * instead.
 */
#include "system_call_stop.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The string at address in the process, up to its NUL (at most 4096 bytes).
std::string ReadString(pid_t pid, unsigned long long address) {
    int memory = open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY);
    if (memory < 0) return "";
    std::string text;
    char piece[256];
    while (text.size() < 4096) {
        // The offset in /proc/PID/mem is the address in the process, so a short read is continued
        // where it ended.
        ssize_t got = pread(memory, piece, sizeof piece, (off_t)(address + text.size()));
        if (got <= 0) break;
        std::string part(piece, (size_t)got);
        size_t end = part.find('\0');
        // Without a NUL, end is npos and substr keeps the whole piece.
        text += part.substr(0, end);
        if (end != std::string::npos) break;
    }
    close(memory);
    return text;
}

// The name, past its folder, of the file that descriptor fd of the process
// is open on, or "".
std::string DescriptorName(pid_t pid, unsigned long long fd) {
    std::error_code error;
    std::filesystem::path target =
        std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), error);
    return error ? "" : target.filename().string();
}

// Needs the info of an entry stop, since only that fills info.entry. An argument index of -1 skips
// its test.
bool Matches(pid_t pid, const struct __ptrace_syscall_info& info, const SystemCallStop& stop) {
    bool numberMatches = false;
    for (long number : stop.numbers) numberMatches = numberMatches || (long long)info.entry.nr == number;
    if (!numberMatches) return false;
    if (stop.descriptorArgument >= 0 &&
        DescriptorName(pid, info.entry.args[stop.descriptorArgument]).rfind(stop.namePrefix, 0) != 0)
        return false;
    return stop.pathArgument < 0 || ReadString(pid, info.entry.args[stop.pathArgument]) == stop.path;
}

}  // namespace

ProgramRun RunHeldAtSystemCall(const std::string& binary, const std::vector<std::string>& arguments,
                               const std::string& folder, RunSetup setup, const SystemCallStop& stop,
                               const std::function<void(pid_t)>& atStop, bool* stopped) {
    *stopped = false;
    setup.traced = true;
    StartedProgram started = StartProgram(binary, arguments, folder, setup);
    if (!started.failure.empty()) return FinishProgram(&started);
    int status = 0;
    // The first stop is the exec's SIGTRAP.
    if (waitpid(started.pid, &status, 0) != started.pid || !WIFSTOPPED(status)) {
        started.reaped = true;
        started.waitStatus = status;
        return FinishProgram(&started);
    }
    // TRACESYSGOOD adds 0x80 to the SIGTRAP of system call stops, which tells them from a real
    // SIGTRAP; EXITKILL kills the program if the test process dies.
    ptrace(PTRACE_SETOPTIONS, started.pid, nullptr, (void*)(long)(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
    int seen = 0;
    bool matched = false;
    int signalToDeliver = 0;
    for (;;) {
        ptrace(PTRACE_SYSCALL, started.pid, nullptr, (void*)(long)signalToDeliver);
        signalToDeliver = 0;
        if (waitpid(started.pid, &status, 0) != started.pid) break;
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            // This waitpid has collected the status and a second could not, so it is kept in
            // started.
            started.reaped = true;
            started.waitStatus = status;
            break;
        }
        if (!WIFSTOPPED(status)) continue;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            // The signal is held back by the stop and would be lost unless the next PTRACE_SYSCALL
            // delivers it.
            signalToDeliver = WSTOPSIG(status);
            continue;
        }
        struct __ptrace_syscall_info info = {};
        if (ptrace(PTRACE_GET_SYSCALL_INFO, started.pid, (void*)sizeof info, &info) <= 0) continue;
        if (info.op == PTRACE_SYSCALL_INFO_EXIT && matched) break;  // held as the matching call returns
        // The count rises only for entries that match: with occurrence 2, the first gives 1 < 2
        // and goes on, the second stops the search.
        if (info.op != PTRACE_SYSCALL_INFO_ENTRY || !Matches(started.pid, info, stop) || ++seen < stop.occurrence)
            continue;
        matched = true;
        if (!stop.atExit) break;
    }
    // With atExit, the program can die between the matching entry and its return; then atStop is
    // not called and *stopped stays false.
    if (matched && !started.reaped) {
        *stopped = true;
        atStop(started.pid);
        // Detached, the program goes on as it would have (at an entry, into the call).
        ptrace(PTRACE_DETACH, started.pid, nullptr, nullptr);
    }
    return FinishProgram(&started);
}
