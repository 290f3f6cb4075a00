// Output files: refused when they are the input or a standard stream,
// written to a temporary beside the destination, renamed into place when
// every file of the run is complete (output.h has the whole contract).
#include "output/output.h"
#include "output/temporary_files.h"
#include "base/run_state.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// Links followed before giving up, as the system does (ELOOP).
const int MAX_LINKS_FOLLOWED = 40;
// The part of the destination's name that goes into the temporary's name,
// so that the temporary's name stays within the system's limit.
const size_t NAME_PART_LIMIT = 200;

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name that a write through path creates or replaces: path itself, or
// the end of the chain of symbolic links that starts there (a relative
// link is read from the link's own folder). "" when the chain cannot be
// followed: too long, or a link that cannot be read.
std::string FollowLinks(const char* path) {
    std::string current = path;
    for (int followed = 0; followed <= MAX_LINKS_FOLLOWED; followed++) {
        struct stat status;
        if (lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return current;
        char target[PATH_MAX];
        ssize_t length = readlink(current.c_str(), target, sizeof target);
        if (length <= 0 || (size_t)length >= sizeof target) return "";
        target[length] = '\0';
        current = target[0] == '/' ? std::string(target) : FolderOf(current) + target;
    }
    return "";
}

// What a file will be, to find two names for one file: an existing regular
// file by its device and inode, a file yet to be made by its folder's and
// its name. Anything else (a device, a FIFO) may be named twice.
struct Identity {
    int known;
    dev_t device;
    ino_t inode;
    std::string name;
};

int SameIdentity(const Identity& a, const Identity& b) {
    return a.known && b.known && a.device == b.device && a.inode == b.inode && a.name == b.name;
}

int IsSameRegularFile(const struct stat& file, const struct stat& other) {
    return S_ISREG(other.st_mode) && file.st_dev == other.st_dev && file.st_ino == other.st_ino;
}

// 1 when the regular file is the input, or the file that standard output
// or standard error writes to.
int IsInputOrStandardStream(const struct stat& file) {
    if (IsSameRegularFile(file, run.inputStatus)) return 1;
    for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat stream;
        if (fstat(fd, &stream) == 0 && IsSameRegularFile(file, stream)) return 1;
    }
    return 0;
}

// How one file is to be written, decided before any file is opened.
struct Plan {
    std::string destination;  // "" when the links cannot be followed
    struct stat status;       // of the destination, when it exists
    int exists;
    int inPlace;
    mode_t mode;  // of the temporary
};

mode_t CreationMode() {
    mode_t mask = umask(0);
    umask(mask);
    return (mode_t)(0666 & ~mask);
}

// Plans the file; refuses it (ending the run) when it is the input, a
// standard stream or one of the files planned before it.
void PlanFile(const OutputFile* file, Plan* plan, Identity* identity, const Identity* earlier, int count) {
    plan->destination = FollowLinks(file->path);
    plan->exists = stat(file->path, &plan->status) == 0;
    int missing = !plan->exists && errno == ENOENT && !plan->destination.empty();
    identity->known = 0;
    if (plan->exists && S_ISREG(plan->status.st_mode)) {
        if (IsInputOrStandardStream(plan->status)) PrintError(file->createMessage);
        *identity = {1, plan->status.st_dev, plan->status.st_ino, ""};
    } else if (missing) {
        std::string folder = FolderOf(plan->destination);
        struct stat folderStatus;
        if (stat(folder.empty() ? "." : folder.c_str(), &folderStatus) == 0)
            *identity = {1, folderStatus.st_dev, folderStatus.st_ino, NameOf(plan->destination)};
    }
    for (int i = 0; i < count; i++)
        if (SameIdentity(*identity, earlier[i])) PrintError(file->createMessage);

    // A replaced file must look like the file it replaces, or be the file
    // itself: anything a temporary cannot stand in for is written in place.
    plan->inPlace = !missing;
    if (plan->exists && S_ISREG(plan->status.st_mode) && !plan->destination.empty())
        plan->inPlace = plan->status.st_nlink > 1 || plan->status.st_uid != geteuid() ||
                        faccessat(AT_FDCWD, file->path, W_OK, AT_EACCESS) != 0;
    plan->mode = plan->exists ? (mode_t)(plan->status.st_mode & 0777) : CreationMode();
}

char* CopyText(const std::string& text, const char* label) {
    char* copy = AllocateCharVector((long long)text.size() + 1, label);
    memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Makes the temporary with the destination's mode and group. Returns its
// stream, or null when none can be made: the file is then written in place.
FILE* OpenTemporary(OutputFile* file, const Plan& plan) {
    std::string pattern = FolderOf(plan.destination) + "." + NameOf(plan.destination).substr(0, NAME_PART_LIMIT) + ".XXXXXX";
    char* temporary = CopyText(pattern, "temporaryPath");
    int fd = CreateTemporary(temporary);
    if (fd < 0) return nullptr;
    struct stat made;
    int fits = fchmod(fd, plan.mode) == 0 && fstat(fd, &made) == 0;
    if (fits && plan.exists && made.st_gid != plan.status.st_gid) fits = fchown(fd, (uid_t)-1, plan.status.st_gid) == 0;
    FILE* stream = fits ? fdopen(fd, "w") : nullptr;
    if (stream == nullptr) {
        close(fd);
        DiscardTemporary(temporary);
        return nullptr;
    }
    file->temporaryPath = temporary;
    file->destination = CopyText(plan.destination, "destination");
    return stream;
}

// A file written in place that failed part way is removed, as long as its
// path names a regular file itself: a device, or what a link leads to, is
// left alone.
void RemovePartialFile(const char* path) {
    struct stat status;
    if (lstat(path, &status) == 0 && S_ISREG(status.st_mode)) remove(path);
}

}  // namespace

void IgnoreWriteSignals() {
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
}

void OpenOutputFiles(OutputFile* files, int count) {
    Plan plans[MAX_OUTPUT_FILES];
    Identity identities[MAX_OUTPUT_FILES];
    for (int i = 0; i < count; i++) PlanFile(&files[i], &plans[i], &identities[i], identities, i);

    for (int i = 0; i < count; i++) {
        OutputFile* file = &files[i];
        file->temporaryPath = nullptr;
        file->destination = nullptr;
        file->stream = plans[i].inPlace ? nullptr : OpenTemporary(file, plans[i]);
        if (file->stream == nullptr) file->stream = fopen(file->path, "w");
        if (file->stream == nullptr) PrintError(file->createMessage);
    }
}

namespace {

// The streams whose direct writes failed: their stdio error indicator does
// not know of those writes.
FILE* streamsFailedDirectly[MAX_OUTPUT_FILES];
int numStreamsFailedDirectly = 0;

int FailedDirectly(FILE* stream) {
    for (int i = 0; i < numStreamsFailedDirectly; i++)
        if (streamsFailedDirectly[i] == stream) return 1;
    return 0;
}

}  // namespace

void WriteStraight(FILE* stream, const struct iovec* pieces, int count) {
    if (fflush(stream) != 0 || FailedDirectly(stream)) return;
    const int fd = fileno(stream);
    struct iovec batch[IOV_MAX < 1024 ? IOV_MAX : 1024];
    const int batchSize = (int)(sizeof batch / sizeof batch[0]);
    int next = 0;
    size_t doneInNext = 0;  // bytes of pieces[next] already written
    while (next < count) {
        int n = 0;
        for (int i = next; i < count && n < batchSize; i++, n++) {
            batch[n] = pieces[i];
            if (i == next) {
                batch[n].iov_base = (char*)batch[n].iov_base + doneInNext;
                batch[n].iov_len -= doneInNext;
            }
        }
        ssize_t written = writev(fd, batch, n);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (numStreamsFailedDirectly < MAX_OUTPUT_FILES) streamsFailedDirectly[numStreamsFailedDirectly++] = stream;
            return;
        }
        // Past the pieces written whole, into the one written in part.
        size_t left = (size_t)written;
        while (next < count && left >= pieces[next].iov_len - doneInNext) {
            left -= pieces[next].iov_len - doneInNext;
            doneInNext = 0;
            next++;
        }
        doneInNext += left;
    }
}

void CommitOutputFiles(OutputFile* files, int count) {
    int firstFailed = -1;
    for (int i = 0; i < count; i++) {
        OutputFile* file = &files[i];
        int failed = ferror(file->stream) || FailedDirectly(file->stream);
        if (fclose(file->stream) != 0) failed = 1;
        file->stream = nullptr;
        if (!failed) continue;
        if (firstFailed < 0) firstFailed = i;
        if (file->temporaryPath == nullptr) RemovePartialFile(file->path);
    }
    // The temporaries go when the run ends.
    if (firstFailed >= 0) PrintError(files[firstFailed].writeMessage);

    for (int i = 0; i < count; i++) {
        OutputFile* file = &files[i];
        if (file->temporaryPath == nullptr) continue;
        if (RenameTemporary(file->temporaryPath, file->destination) != 0) PrintError(file->createMessage);
    }
}
