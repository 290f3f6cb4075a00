// What a folder holds, taken before and after a run, so that a test can say
// what the run changed: which names, of which kind, with which contents, and
// which of them lead to one file.
#ifndef TARVELLO_E2E_FOLDER_SNAPSHOT_H
#define TARVELLO_E2E_FOLDER_SNAPSHOT_H

#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

struct FolderEntry {
    char kind = '?';         // 'f' regular file, 'l' symbolic link, 'd' folder, 'o' anything else
    std::string linkTarget;  // of a link, as written in it
    std::string content;     // of a regular file
    // The file the name leads to, after links (0, 0 when it leads nowhere).
    dev_t device = 0;
    ino_t inode = 0;
};

using FolderSnapshot = std::map<std::string, FolderEntry>;

// Every name in the folder and its subfolders, a subfolder's entries as
// "subfolder/name".
FolderSnapshot TakeSnapshot(const std::string& folder);

// True when the two names of the snapshot lead to the same file.
bool SameFile(const FolderSnapshot& snapshot, const std::string& name, const std::string& other);

// The names whose kind, link target or content differ between the two
// snapshots, and those that are in one only; the entry named exempt (if
// any) may change its content.
std::vector<std::string> ChangedNames(const FolderSnapshot& before, const FolderSnapshot& after,
                                      const std::string& exempt = "");

#endif
