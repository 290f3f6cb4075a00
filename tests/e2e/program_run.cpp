#include "program_run.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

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

std::string MakeScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "tarvello-e2e-XXXXXX").string();
    std::vector<char> text(pattern.begin(), pattern.end());
    text.push_back('\0');
    if (mkdtemp(text.data()) == nullptr) return "";
    return text.data();
}

namespace {

// In the child: never returns.
[[noreturn]] void StartProgram(const std::string& binary, const std::vector<std::string>& arguments,
                               const std::string& folder, const std::string& stdoutPath,
                               const std::string& stderrPath, long fileSizeLimit) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    if (fileSizeLimit > 0) {
        // Writes past the limit then fail with EFBIG instead of raising SIGXFSZ.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {(rlim_t)fileSizeLimit, (rlim_t)fileSizeLimit};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    int in = open("/dev/null", O_RDONLY);
    int out = open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);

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
    for (std::string& setting : settings) environment.push_back(&setting[0]);
    environment.push_back(nullptr);
    execve(binary.c_str(), argv.data(), environment.data());
    _exit(127);
}

}  // namespace

ProgramRun RunProgram(const std::string& binary, const std::vector<std::string>& arguments,
                      const std::string& folder, const std::string& stdoutDevice, int timeoutSeconds,
                      long fileSizeLimit) {
    ProgramRun result;
    // The captures live beside the folder, not in it, so that the folder
    // holds only what the program leaves there.
    std::string stdoutPath = stdoutDevice.empty() ? folder + ".stdout" : stdoutDevice;
    std::string stderrPath = folder + ".stderr";

    pid_t child = fork();
    if (child < 0) {
        result.failure = std::string("fork failed: ") + strerror(errno);
        return result;
    }
    if (child == 0) StartProgram(binary, arguments, folder, stdoutPath, stderrPath, fileSizeLimit);

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    int waitStatus = 0;
    for (;;) {
        pid_t done = waitpid(child, &waitStatus, WNOHANG);
        if (done == child) break;
        if (done < 0 && errno != EINTR) {
            result.failure = std::string("waitpid failed: ") + strerror(errno);
            return result;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &waitStatus, 0);
            result.failure = "killed after " + std::to_string(timeoutSeconds) + " seconds";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (WIFEXITED(waitStatus)) {
        result.status = WEXITSTATUS(waitStatus);
        if (result.status == 126 || result.status == 127)
            result.failure = "the program could not be started: " + binary;
    } else if (WIFSIGNALED(waitStatus)) {
        result.status = 128 + WTERMSIG(waitStatus);
        if (result.failure.empty()) result.failure = std::string("killed by signal ") + strsignal(WTERMSIG(waitStatus));
    }

    if (stdoutDevice.empty()) {
        result.stdoutText = ReadWholeFile(stdoutPath);
        fs::remove(stdoutPath);
    }
    result.stderrText = ReadWholeFile(stderrPath);
    fs::remove(stderrPath);
    return result;
}
