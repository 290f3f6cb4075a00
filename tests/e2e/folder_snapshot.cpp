/*
 * Records a folder tree as a map from relative name to entry, and compares such maps. AddEntries
 * fills one shared map recursively, passing the path so far as the prefix, so entries at any depth
 * land side by side. The comparisons work on the maps alone and never go back to the disk.
 */
#include "folder_snapshot.h"

#include "program_run.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Adds the entries of folder/prefix to the snapshot, under names that begin
// with prefix; a subfolder's entries follow it.
void AddEntries(const std::string& folder, const std::string& prefix, FolderSnapshot* snapshot) {
    DIR* listing = opendir((folder + "/" + prefix).c_str());
    // A folder that cannot be opened adds no entries and raises no error, so a missing top folder
    // gives an empty snapshot.
    if (listing == nullptr) return;
    while (const struct dirent* item = readdir(listing)) {
        std::string name = item->d_name;
        if (name == "." || name == "..") continue;
        name = prefix + name;
        std::string path = folder + "/" + name;
        FolderEntry entry;
        struct stat status;
        // lstat describes the name itself, so a link is recorded as a link and a link to a folder
        // is not descended into.
        if (lstat(path.c_str(), &status) == 0) {
            if (S_ISREG(status.st_mode)) {
                entry.kind = 'f';
                entry.content = ReadWholeFile(path);
            } else if (S_ISLNK(status.st_mode)) {
                entry.kind = 'l';
                char target[4096];
                ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
                // readlink writes no terminating zero, so the length it returns has to bound the
                // copy.
                if (length >= 0) entry.linkTarget.assign(target, (size_t)length);
            } else {
                entry.kind = S_ISDIR(status.st_mode) ? 'd' : 'o';
            }
        }
        // stat follows links; for a dangling one it fails and device and inode stay 0.
        if (stat(path.c_str(), &status) == 0) {
            entry.device = status.st_dev;
            entry.inode = status.st_ino;
        }
        (*snapshot)[name] = entry;
        if (entry.kind == 'd') AddEntries(folder, name + "/", snapshot);
    }
    closedir(listing);
}

}  // namespace

FolderSnapshot TakeSnapshot(const std::string& folder) {
    FolderSnapshot snapshot;
    AddEntries(folder, "", &snapshot);
    return snapshot;
}

bool SameFile(const FolderSnapshot& snapshot, const std::string& name, const std::string& other) {
    auto a = snapshot.find(name), b = snapshot.find(other);
    // Without the inode test, two dangling links, both 0 and 0, would count as one file.
    if (a == snapshot.end() || b == snapshot.end() || a->second.inode == 0) return false;
    return a->second.device == b->second.device && a->second.inode == b->second.inode;
}

std::vector<std::string> ChangedNames(const FolderSnapshot& before, const FolderSnapshot& after,
                                      const std::string& exempt) {
    std::vector<std::string> changed;
    for (const auto& [name, entry] : before) {
        auto now = after.find(name);
        if (now == after.end()) {
            changed.push_back(name + " (removed)");
            continue;
        }
        // Device and inode are left out, so snapshots of two different folders can be compared.
        bool same = entry.kind == now->second.kind && entry.linkTarget == now->second.linkTarget &&
                    (name == exempt || entry.content == now->second.content);
        if (!same) changed.push_back(name);
    }
    for (const auto& [name, entry] : after)
        if (before.count(name) == 0) changed.push_back(name + " (new)");
    return changed;
}
