// The lock of one run's output files: ".NAME.lock" beside the path, so that
// runs writing files of the same names put them in place one after the
// other and each run's files land together.
#include "output/temporary_files.h"
#include "base/run_state.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The part of the path's name that goes into the lock's name, so that the
// name stays within the system's limit.
const size_t LOCK_NAME_PART_LIMIT = 200;

int lockFd = -1;
char* lockPath = nullptr;

std::string LockPathFor(const char* path) {
    const char* slash = strrchr(path, '/');
    std::string folder = slash == nullptr ? "" : std::string(path, (size_t)(slash - path) + 1);
    std::string name = slash == nullptr ? path : slash + 1;
    return folder + "." + name.substr(0, LOCK_NAME_PART_LIMIT) + ".lock";
}

// Nothing is locked for a path that is a device, a FIFO or a folder: no file
// of that name is replaced, and a lock beside a device would land in /dev.
int NeedsLock(const char* path) {
    struct stat status;
    if (lstat(path, &status) != 0) return 1;
    return S_ISREG(status.st_mode) || S_ISLNK(status.st_mode);
}

}  // namespace

void LockOutputSet(const char* path) {
    UnlockOutputSet();
    if (!NeedsLock(path)) return;
    std::string name = LockPathFor(path);
    InstallHandlers();
    for (;;) {
        // The signals are held from the making of the file to its being
        // remembered, so that a run stopped in between leaves no lock file;
        // they are let through only while the run waits for another run's
        // lock, which that run removes.
        sigset_t previous;
        HoldExitSignals(&previous);
        // Read-only is enough for flock; O_NONBLOCK keeps a FIFO put there
        // from holding the run, and the fstat below refuses it.
        int fd = open(name.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
        if (fd < 0) {
            ReleaseExitSignals(&previous);
            return;
        }
        struct stat held;
        int locked = fstat(fd, &held) == 0 && S_ISREG(held.st_mode);
        if (locked && flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ReleaseExitSignals(&previous);
            while (flock(fd, LOCK_EX) != 0)
                if (errno != EINTR) {
                    locked = 0;
                    break;
                }
            HoldExitSignals(&previous);
        }
        if (!locked) {
            close(fd);
            ReleaseExitSignals(&previous);
            return;
        }
        // The run that held the lock before may have removed the file
        // meanwhile: then this lock guards nothing, and a new file is made.
        struct stat current;
        if (lstat(name.c_str(), &current) == 0 && current.st_dev == held.st_dev && current.st_ino == held.st_ino) {
            lockPath = AllocateCharVector((long long)name.size() + 1, "lockPath");
            memcpy(lockPath, name.c_str(), name.size() + 1);
            lockFd = fd;
            if (RememberName(lockPath) != 0) UnlockOutputSet();
            ReleaseExitSignals(&previous);
            return;
        }
        close(fd);
        ReleaseExitSignals(&previous);
    }
}

void UnlockOutputSet() {
    if (lockFd < 0) return;
    // Removed while held, so that a run waiting for it sees it gone and
    // makes a new one.
    sigset_t previous;
    HoldExitSignals(&previous);
    unlink(lockPath);
    ForgetName(lockPath);
    close(lockFd);
    ReleaseExitSignals(&previous);
    lockFd = -1;
    free(lockPath);
    lockPath = nullptr;
}
