// The files an option names beside the alignment (--groups, --layout), read
// whole. Private to the input floor.
#ifndef TARVELLO_INPUT_SIDE_FILE_H
#define TARVELLO_INPUT_SIDE_FILE_H

#include <string>

struct stat;

// The whole file at path. When it is a regular file, *status receives it as
// read and *isRead is set to 1, so that no output of the run replaces it.
// A file that cannot be opened or read, a folder, or one of more than
// mostBytes bytes ends the run with refusal.
std::string ReadWholeSideFile(const char* path, const char* refusal, long long mostBytes, struct stat* status,
                              int* isRead);

#endif
