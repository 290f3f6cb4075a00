// Puts the run's output files in place, all of them or none: every file
// that is replaced is first kept under a second name (or renamed aside), the
// room of every file written in place is reserved, then the temporaries are
// renamed and the files written in place copied in. A step that fails puts
// back what the steps before it did.
#include "output/output.h"
#include "output/temporary_files.h"
#include "base/run_state.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The content of a file written in place is copied in pieces of the size
// of the program's largest write.
const size_t COPY_PIECE_SIZE = MOST_WRITTEN_AT_ONCE;

// What putting one file in place has done so far, so that it can be undone.
struct Step {
    char* kept = nullptr;   // a second name of the file replaced
    char* aside = nullptr;  // the file replaced, renamed aside (no second name possible)
    int renamed = 0;        // the temporary stands at the destination
    int reserved = 0;       // posix_fallocate was called on the file written in place
    off_t oldSize = 0;      // of the file written in place
    off_t newSize = 0;
};

int IsReplaced(const OutputFile& file) { return file.temporaryPath != nullptr && file.destinationFd < 0; }

char* NameBeside(const char* destination) {
    const char* slash = strrchr(destination, '/');
    std::string folder = slash == nullptr ? "" : std::string(destination, (size_t)(slash - destination) + 1);
    std::string name = slash == nullptr ? destination : slash + 1;
    std::string pattern = folder + "." + name.substr(0, 200) + ".XXXXXX";
    char* text = AllocateCharVector((long long)pattern.size() + 1, "temporaryPath");
    memcpy(text, pattern.c_str(), pattern.size() + 1);
    return text;
}

// Keeps the file at the destination, if any, so that it can be put back:
// under a second name, or, where the file system has no hard links, renamed
// aside. Returns 0 when neither can be done: the destination cannot be
// replaced either (append-only, immutable, a mount point).
int KeepReplacedFile(const OutputFile& file, Step* step) {
    struct stat old;
    if (lstat(file.destination, &old) != 0) return errno == ENOENT;
    char* kept = NameBeside(file.destination);
    if (LinkUnderNewName(file.destination, kept) == 0) {
        step->kept = kept;
        return 1;
    }
    int fd = CreateTemporary(kept);
    if (fd < 0) {
        free(kept);
        return 0;
    }
    close(fd);
    if (rename(file.destination, kept) == 0) {
        // Put back by Undo, never removed: it is the only name of the file.
        ForgetName(kept);
        step->aside = kept;
        return 1;
    }
    DiscardTemporary(kept);
    free(kept);
    return 0;
}

// Reserves the room of the new content on the file written in place, which
// must still be the file at its name. Returns null, or the message to end
// the run with.
const char* ReserveRoom(const OutputFile& file, Step* step) {
    struct stat held, named, content;
    if (fstat(file.destinationFd, &held) != 0 || lstat(file.destination, &named) != 0 ||
        held.st_dev != named.st_dev || held.st_ino != named.st_ino)
        return file.createMessage;
    if (fstat(file.contentFd, &content) != 0) return file.writeMessage;
    step->oldSize = held.st_size;
    step->newSize = content.st_size;
    if (step->newSize == 0) return nullptr;
    step->reserved = 1;
    int failure = posix_fallocate(file.destinationFd, 0, step->newSize);
    if (failure == 0) return nullptr;
    // No room is a full file system, as a failed write would be.
    return failure == ENOSPC || failure == EDQUOT || failure == EFBIG ? file.writeMessage : file.createMessage;
}

int WriteWhole(int fd, const char* bytes, size_t count, off_t offset) {
    while (count > 0) {
        ssize_t written = pwrite(fd, bytes, count, offset);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return 0;
        bytes += written;
        count -= (size_t)written;
        offset += written;
    }
    return 1;
}

// Copies the content over the file written in place, cuts it to its length
// and closes it. Returns 0 on a failure (an I/O error: the room is reserved).
int CopyIn(OutputFile* file, const Step& step) {
    static char piece[COPY_PIECE_SIZE];
    off_t offset = 0;
    while (offset < step.newSize) {
        size_t wanted = (size_t)(step.newSize - offset) < COPY_PIECE_SIZE ? (size_t)(step.newSize - offset) : COPY_PIECE_SIZE;
        ssize_t got = pread(file->contentFd, piece, wanted, offset);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0 || !WriteWhole(file->destinationFd, piece, (size_t)got, offset)) return 0;
        offset += got;
    }
    if (ftruncate(file->destinationFd, step.newSize) != 0) return 0;
    int closed = close(file->destinationFd) == 0;
    file->destinationFd = -1;
    return closed;
}

// Puts back what the steps so far did, last file first.
void Undo(OutputFile* files, Step* steps, int count) {
    for (int i = count - 1; i >= 0; i--) {
        const OutputFile& file = files[i];
        Step* step = &steps[i];
        struct stat now;
        if (step->reserved && fstat(file.destinationFd, &now) == 0 && now.st_size != step->oldSize) {
            int cut = ftruncate(file.destinationFd, step->oldSize);
            (void)cut;  // nothing more can be done for it
        }
        char* old = step->kept != nullptr ? step->kept : step->aside;
        if (old != nullptr && (step->renamed || step->aside != nullptr)) {
            if (rename(old, file.destination) == 0) ForgetName(old);
        } else if (step->renamed) {
            unlink(file.destination);
        }
    }
}

// A run stopped by a signal while its files were being put in place leaves
// the older files as they were: what was done is put back, then the held
// signal ends the run (removing the temporaries). Once content is copied
// into a file written in place there is no old content to put back, so the
// last check comes before that.
void UndoIfStopped(OutputFile* files, Step* steps, int count, const sigset_t* previous) {
    if (!ExitSignalPending()) return;
    Undo(files, steps, count);
    ReleaseExitSignals(previous);
}

[[noreturn]] void UndoAndEnd(OutputFile* files, Step* steps, int count, const char* message) {
    Undo(files, steps, count);
    PrintError(message);
}

}  // namespace

void PutOutputFilesInPlace(OutputFile* files, int count) {
    Step steps[MAX_OUTPUT_FILES];
    sigset_t previous;
    HoldExitSignals(&previous);

    // Before any file is touched: every destination can be put back.
    for (int i = 0; i < count; i++)
        if (IsReplaced(files[i]) && !KeepReplacedFile(files[i], &steps[i]))
            UndoAndEnd(files, steps, count, files[i].createMessage);
    for (int i = 0; i < count; i++)
        if (files[i].destinationFd >= 0)
            if (const char* message = ReserveRoom(files[i], &steps[i])) UndoAndEnd(files, steps, count, message);
    UndoIfStopped(files, steps, count, &previous);

    for (int i = 0; i < count; i++) {
        if (!IsReplaced(files[i])) continue;
        if (RenameTemporary(files[i].temporaryPath, files[i].destination) != 0)
            UndoAndEnd(files, steps, count, files[i].createMessage);
        steps[i].renamed = 1;
    }
    UndoIfStopped(files, steps, count, &previous);
    for (int i = 0; i < count; i++)
        if (files[i].destinationFd >= 0 && !CopyIn(&files[i], steps[i]))
            UndoAndEnd(files, steps, count, files[i].writeMessage);

    for (int i = 0; i < count; i++) {
        OutputFile* file = &files[i];
        Step* step = &steps[i];
        if (step->kept != nullptr) DiscardTemporary(step->kept);
        if (step->aside != nullptr) unlink(step->aside);
        free(step->kept);
        free(step->aside);
        if (file->contentFd < 0) continue;
        DiscardTemporary(file->temporaryPath);
        close(file->contentFd);
        file->contentFd = -1;
        if (file->createdInPlace) ForgetName(file->destination);
    }
    // Every name is forgotten now: the file's own copies of them go.
    for (int i = 0; i < count; i++) {
        free(files[i].temporaryPath);
        free(files[i].destination);
        files[i].temporaryPath = nullptr;
        files[i].destination = nullptr;
    }
    UnlockOutputSet();
    ReleaseExitSignals(&previous);
}
