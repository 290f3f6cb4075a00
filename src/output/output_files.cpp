// Output files: planned, refused when they are the input or a standard
// stream, opened once and written to a temporary (output.h has the whole
// contract; output_commit.cpp puts them in place).
#include "output/output.h"
#include "output/temporary_files.h"
#include "base/run_state.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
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

// The system's rule for links in shared folders: in a sticky folder that
// others may write, a link is followed only when it belongs to the user or
// to the folder's owner, so that nobody can plant one there that leads the
// run onto a file of the user's.
int MayFollow(const std::string& link, const struct stat& linkStatus) {
    if (linkStatus.st_uid == geteuid()) return 1;
    std::string folder = FolderOf(link);
    struct stat folderStatus;
    if (stat(folder.empty() ? "." : folder.c_str(), &folderStatus) != 0) return 0;
    int shared = (folderStatus.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    return !shared || linkStatus.st_uid == folderStatus.st_uid;
}

// The name that a write through path creates or replaces: path itself, or
// the end of the chain of symbolic links that starts there (a relative
// link is read from the link's own folder). "" when the chain cannot be
// followed: too long, or a link that cannot be read. *refused is set when a
// link of the chain may not be followed (MayFollow).
std::string FollowLinks(const char* path, int* refused) {
    *refused = 0;
    std::string current = path;
    for (int followed = 0; followed <= MAX_LINKS_FOLLOWED; followed++) {
        struct stat status;
        if (lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return current;
        if (!MayFollow(current, status)) {
            *refused = 1;
            return "";
        }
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

// 1 when the regular file is the input, the group or layout file the run read, or
// the file that standard output or standard error writes to.
int IsInputOrStandardStream(const struct stat& file) {
    if (IsSameRegularFile(file, run.inputStatus)) return 1;
    if (run.groupsFileRead && IsSameRegularFile(file, run.groupsFileStatus)) return 1;
    if (run.layoutFileRead && IsSameRegularFile(file, run.layoutFileStatus)) return 1;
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
    int missing;  // no file yet at the end of a chain that can be followed
    int inPlace;
    mode_t mode;  // of the temporary
};

mode_t CreationMode() {
    mode_t mask = umask(0);
    umask(mask);
    return (mode_t)(0666 & ~mask);
}

// 1 when a temporary can stand in for the existing regular file at path:
// it has no other name, is the user's and may be written.
int ReplaceableByTemporary(const char* path, const struct stat& status) {
    return status.st_nlink == 1 && status.st_uid == geteuid() && faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0;
}

// Plans the file; refuses it (ending the run) when a link of its chain may
// not be followed, or when it is the input, a standard stream or one of the
// files planned before it.
void PlanFile(const OutputFile* file, Plan* plan, Identity* identity, const Identity* earlier, int count) {
    int refused;
    plan->destination = FollowLinks(file->path, &refused);
    if (refused) PrintError(file->createMessage);
    plan->exists = stat(file->path, &plan->status) == 0;
    plan->missing = !plan->exists && errno == ENOENT && !plan->destination.empty();
    identity->known = 0;
    if (plan->exists && S_ISREG(plan->status.st_mode)) {
        if (IsInputOrStandardStream(plan->status)) PrintError(file->createMessage);
        *identity = {1, plan->status.st_dev, plan->status.st_ino, ""};
    } else if (plan->missing) {
        std::string folder = FolderOf(plan->destination);
        struct stat folderStatus;
        if (stat(folder.empty() ? "." : folder.c_str(), &folderStatus) == 0)
            *identity = {1, folderStatus.st_dev, folderStatus.st_ino, NameOf(plan->destination)};
    }
    for (int i = 0; i < count; i++)
        if (SameIdentity(*identity, earlier[i])) PrintError(file->createMessage);

    // A replaced file must look like the file it replaces, or be the file
    // itself: anything a temporary cannot stand in for is written in place.
    plan->inPlace = !plan->missing;
    if (plan->exists && S_ISREG(plan->status.st_mode) && !plan->destination.empty())
        plan->inPlace = !ReplaceableByTemporary(file->path, plan->status);
    plan->mode = plan->exists ? (mode_t)(plan->status.st_mode & 0777) : CreationMode();
}

}  // namespace

int ReplacedThroughTemporary(const char* path, std::string* folder) {
    int refused;
    std::string destination = FollowLinks(path, &refused);
    if (destination.empty()) return 0;
    struct stat status;
    if (stat(path, &status) == 0) {
        if (!S_ISREG(status.st_mode) || IsInputOrStandardStream(status) || !ReplaceableByTemporary(path, status))
            return 0;
    } else if (errno != ENOENT) {
        return 0;
    }
    *folder = FolderOf(destination);
    return 1;
}

namespace {

char* CopyText(const std::string& text, const char* label) {
    char* copy = AllocateCharVector((long long)text.size() + 1, label);
    memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

char* TemporaryPattern(const std::string& folder, const std::string& destination) {
    return CopyText(folder + "." + NameOf(destination).substr(0, NAME_PART_LIMIT) + ".XXXXXX", "temporaryPath");
}

// Refuses (ending the run) a descriptor just opened for the file when it is
// the input, a standard stream or a file opened before it: whatever the
// plan saw, this is what would be written.
void CheckOpened(int fd, const OutputFile* file, const OutputFile* earlier, int count) {
    struct stat opened;
    if (fstat(fd, &opened) != 0 || IsInputOrStandardStream(opened)) PrintError(file->createMessage);
    if (!S_ISREG(opened.st_mode)) return;
    for (int i = 0; i < count; i++) {
        struct stat other;
        if (earlier[i].destinationFd >= 0 && fstat(earlier[i].destinationFd, &other) == 0 &&
            IsSameRegularFile(opened, other))
            PrintError(file->createMessage);
    }
}

// Gives the temporary just made at fd its mode and group, and returns its
// stream; or closes and removes it and returns null when that cannot be done.
FILE* TakeTemporary(OutputFile* file, const Plan& plan, int fd, char* temporary) {
    struct stat made;
    int fits = fchmod(fd, plan.mode) == 0 && fstat(fd, &made) == 0;
    if (fits && plan.exists && made.st_gid != plan.status.st_gid) fits = fchown(fd, (uid_t)-1, plan.status.st_gid) == 0;
    FILE* stream = fits ? fdopen(fd, "w") : nullptr;
    if (stream == nullptr) {
        close(fd);
        DiscardTemporary(temporary);
        free(temporary);
        return nullptr;
    }
    file->temporaryPath = temporary;
    file->destination = CopyText(plan.destination, "destination");
    return stream;
}

// The file written ahead (FinishWritingAhead) becomes the temporary, named
// beside the destination, when it was made in the destination's folder.
// Returns its stream, or null (the unnamed file is then let go).
FILE* AdoptWrittenAhead(OutputFile* file, const Plan& plan) {
    const int fd = file->aheadFd;
    file->aheadFd = -1;
    std::string folder = FolderOf(plan.destination);
    struct stat now;
    if (stat(folder.empty() ? "." : folder.c_str(), &now) != 0 || now.st_dev != file->aheadFolderDevice ||
        now.st_ino != file->aheadFolderInode) {
        close(fd);
        return nullptr;
    }
    char* temporary = TemporaryPattern(folder, plan.destination);
    if (NameUnnamedFile(fd, temporary) != 0) {
        close(fd);
        free(temporary);
        return nullptr;
    }
    FILE* stream = TakeTemporary(file, plan, fd, temporary);
    if (stream != nullptr) file->writtenAhead = 1;
    return stream;
}

// Makes the temporary beside the destination, with its mode and group.
// Returns its stream, or null when none can be made: the file is then
// written in place.
FILE* OpenTemporary(OutputFile* file, const Plan& plan) {
    if (file->aheadFd >= 0)
        if (FILE* adopted = AdoptWrittenAhead(file, plan)) return adopted;
    char* temporary = TemporaryPattern(FolderOf(plan.destination), plan.destination);
    int fd = CreateTemporary(temporary);
    if (fd < 0) {
        free(temporary);
        return nullptr;
    }
    return TakeTemporary(file, plan, fd, temporary);
}

// The temporary that holds the content of a file written in place: in the
// destination's folder, else in $TMPDIR, else in /tmp. Only the run reads
// it, so it keeps the mode 0600 it is made with.
int OpenContentTemporary(OutputFile* file) {
    std::string folders[3] = {FolderOf(file->destination), "", "/tmp/"};
    const char* tmpdir = getenv("TMPDIR");
    if (tmpdir != nullptr && tmpdir[0] != '\0') folders[1] = std::string(tmpdir) + "/";
    for (const std::string& folder : folders) {
        if (&folder != &folders[0] && folder.empty()) continue;
        char* temporary = TemporaryPattern(folder, file->destination);
        int fd = CreateTemporary(temporary);
        if (fd >= 0) {
            file->temporaryPath = temporary;
            return fd;
        }
        free(temporary);
    }
    return -1;
}

// Opens the destination of a regular file written in place, once and
// without following a link: the file planned, or a new file where none was.
// Read and write where the user may read it, so that posix_fallocate can
// fall back to writing where the file system cannot reserve room.
int OpenRegularInPlace(OutputFile* file, const Plan& plan) {
    int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (plan.missing ? O_CREAT | O_EXCL : 0);
    int fd = open(file->destination, O_RDWR | flags, plan.mode);
    if (fd < 0 && errno == EACCES && !plan.missing) fd = open(file->destination, O_WRONLY | flags);
    if (fd < 0) return -1;
    if (plan.missing) {
        file->createdInPlace = 1;
        if (RememberName(file->destination) != 0) PrintError(file->createMessage);
    }
    struct stat opened;
    int planned = fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
                  (plan.missing || (opened.st_dev == plan.status.st_dev && opened.st_ino == plan.status.st_ino));
    if (!planned) {
        close(fd);
        return -1;
    }
    return fd;
}

// Opens a file that is written in place; ends the run with its
// createMessage when that cannot be done.
void OpenInPlace(OutputFile* file, const Plan& plan, const OutputFile* earlier, int count) {
    int regular = plan.missing || (plan.exists && S_ISREG(plan.status.st_mode) && !plan.destination.empty());
    if (!regular) {
        // A device or a FIFO, as the path leads to it: written directly.
        // Neither created nor truncated, so that a regular file put there
        // meanwhile is refused untouched.
        int fd = open(file->path, O_WRONLY | O_NOCTTY | O_CLOEXEC);
        struct stat opened;
        if (fd < 0 || fstat(fd, &opened) != 0 || S_ISREG(opened.st_mode) ||
            (plan.exists && (opened.st_dev != plan.status.st_dev || opened.st_ino != plan.status.st_ino)))
            PrintError(file->createMessage);
        CheckOpened(fd, file, earlier, count);
        file->stream = fdopen(fd, "w");
        if (file->stream == nullptr) PrintError(file->createMessage);
        return;
    }
    if (file->destination == nullptr) file->destination = CopyText(plan.destination, "destination");
    file->destinationFd = OpenRegularInPlace(file, plan);
    if (file->destinationFd < 0) PrintError(file->createMessage);
    CheckOpened(file->destinationFd, file, earlier, count);
    int content = OpenContentTemporary(file);
    if (content < 0) PrintError(file->createMessage);
    file->contentFd = dup(content);
    file->stream = file->contentFd >= 0 ? fdopen(content, "w") : nullptr;
    if (file->stream == nullptr) PrintError(file->createMessage);
}

}  // namespace

void IgnoreWriteSignals() {
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
}

void OpenOutputFiles(OutputFile* files, int count) {
    LockOutputSet(files[0].path);
    Plan plans[MAX_OUTPUT_FILES];
    Identity identities[MAX_OUTPUT_FILES];
    for (int i = 0; i < count; i++) PlanFile(&files[i], &plans[i], &identities[i], identities, i);

    for (int i = 0; i < count; i++) {
        OutputFile* file = &files[i];
        file->stream = nullptr;
        file->temporaryPath = nullptr;
        file->destination = nullptr;
        file->destinationFd = -1;
        file->contentFd = -1;
        file->createdInPlace = 0;
        if (!plans[i].inPlace) file->stream = OpenTemporary(file, plans[i]);
        // A file written in place is written again from its start.
        if (file->aheadFd >= 0) {
            close(file->aheadFd);
            file->aheadFd = -1;
        }
        if (file->stream == nullptr) OpenInPlace(file, plans[i], files, i);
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

int WritePieces(int fd, const struct iovec* pieces, int count) {
    // Each call ends where the file reaches a multiple of MOST_WRITTEN_AT_ONCE,
    // so that every call after the first fills one whole, aligned block of
    // the file: unaligned calls of that size made a run with recycled pages
    // about a tenth slower than a few large calls, aligned ones no slower.
    // (A stream that cannot seek counts from its first byte.)
    const off_t start = lseek(fd, 0, SEEK_CUR);
    size_t offset = start > 0 ? (size_t)(start % (off_t)MOST_WRITTEN_AT_ONCE) : 0;
    struct iovec batch[IOV_MAX < 1024 ? IOV_MAX : 1024];
    const int batchSize = (int)(sizeof batch / sizeof batch[0]);
    int next = 0;
    size_t doneInNext = 0;  // bytes of pieces[next] already written
    while (next < count) {
        const size_t room = MOST_WRITTEN_AT_ONCE - offset % MOST_WRITTEN_AT_ONCE;
        int n = 0;
        size_t size = 0;  // of the batch
        for (int i = next; i < count && n < batchSize && size < room; i++, n++) {
            batch[n] = pieces[i];
            if (i == next) {
                batch[n].iov_base = (char*)batch[n].iov_base + doneInNext;
                batch[n].iov_len -= doneInNext;
            }
            if (batch[n].iov_len > room - size) batch[n].iov_len = room - size;
            size += batch[n].iov_len;
        }
        ssize_t written = writev(fd, batch, n);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return 0;
        offset += (size_t)written;
        // Past the pieces written whole, into the one written in part.
        size_t left = (size_t)written;
        while (next < count && left >= pieces[next].iov_len - doneInNext) {
            left -= pieces[next].iov_len - doneInNext;
            doneInNext = 0;
            next++;
        }
        doneInNext += left;
    }
    return 1;
}

void WriteStraight(FILE* stream, const struct iovec* pieces, int count) {
    if (fflush(stream) != 0 || FailedDirectly(stream)) return;
    if (!WritePieces(fileno(stream), pieces, count) && numStreamsFailedDirectly < MAX_OUTPUT_FILES)
        streamsFailedDirectly[numStreamsFailedDirectly++] = stream;
}

void WriteBytesStraight(FILE* stream, const char* bytes, size_t size) {
    const struct iovec piece = {(void*)bytes, size};
    WriteStraight(stream, &piece, 1);
}

void CommitOutputFiles(OutputFile* files, int count) {
    int firstFailed = -1;
    for (int i = 0; i < count; i++) {
        OutputFile* file = &files[i];
        int failed = ferror(file->stream) || FailedDirectly(file->stream) || file->aheadFailed;
        if (fclose(file->stream) != 0) failed = 1;
        file->stream = nullptr;
        if (failed && firstFailed < 0) firstFailed = i;
    }
    // The temporaries, and a file created in place, go when the run ends;
    // a file written in place has not been touched yet.
    if (firstFailed >= 0) PrintError(files[firstFailed].writeMessage);
    PutOutputFilesInPlace(files, count);
}
