// Runs the built program once, the way a user would, in a given folder:
// argv[0] "tarvello", standard input /dev/null, an environment of only
// LC_ALL=C and TZ=UTC, standard output and standard error captured.
#ifndef TARVELLO_E2E_PROGRAM_RUN_H
#define TARVELLO_E2E_PROGRAM_RUN_H

#include <string>
#include <vector>

struct ProgramRun {
    std::string stdoutText;
    std::string stderrText;
    int status = -1;         // the exit status, or 128 + signal
    std::string failure;     // empty, or why the run did not end normally
};

// Runs binary with the arguments (argv[1] on) in folder. Standard output
// goes to stdoutDevice instead of being captured when that is not empty.
// A run that takes longer than timeoutSeconds is killed. fileSizeLimit > 0
// caps the size of every file the program writes (writes past it fail, as
// on a full disk); the captures of small runs stay below it.
ProgramRun RunProgram(const std::string& binary, const std::vector<std::string>& arguments,
                      const std::string& folder, const std::string& stdoutDevice, int timeoutSeconds,
                      long fileSizeLimit = 0);

std::string ReadWholeFile(const std::string& path);
bool WriteWholeFile(const std::string& path, const std::string& bytes);

// A fresh, empty folder under the system's temporary folder.
std::string MakeScratchFolder();

#endif
