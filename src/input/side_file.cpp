/*
 * Gathers a whole file in chunks and checks the size as it grows, so pipes are bounded too.
 */
#include "input/side_file.h"
#include "base/run_state.h"

#include <cstdio>
#include <sys/stat.h>

std::string ReadWholeSideFile(const char* path, const char* refusal, long long mostBytes, struct stat* status,
                              int* isRead) {
    FILE* file = fopen(path, "rb");
    struct stat opened;
    if (file == nullptr || fstat(fileno(file), &opened) != 0 || S_ISDIR(opened.st_mode)) PrintError(refusal);
    // A pipe is still read, but leaves *status and *isRead untouched.
    if (S_ISREG(opened.st_mode)) {
        *status = opened;
        *isRead = 1;
    }
    std::string text;
    char chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) {
        text.append(chunk, got);
        if ((long long)text.size() > mostBytes) PrintError(refusal);
    }
    // fread returns 0 on an error as at the end; ferror tells them apart.
    if (ferror(file)) PrintError(refusal);
    fclose(file);
    return text;
}
