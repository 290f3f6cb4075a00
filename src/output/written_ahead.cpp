// One output file written ahead, on a thread of its own, while the run
// lists its report (output.h has the contract). Until FinishWritingAhead the
// file has no name, so a run that ends meanwhile, by an error or a signal,
// leaves nothing behind: the system lets the file go with the process.
#include "output/output.h"
#include "output/temporary_files.h"
#include "base/run_state.h"

#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/uio.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

struct AheadWrite {
    int fd = -1;      // the unnamed file
    struct stat folder;  // the folder it was made in
    FILE* text = nullptr;  // what the writer prints, in memory
    char* textBytes = nullptr;
    size_t textSize = 0;
    long textBeforePieces = -1;  // where the pieces go in the text, once taken
    std::vector<struct iovec> pieces;
    std::vector<char> made;
    std::vector<struct iovec> all;  // the text before, the pieces, the text after
    // Never destroyed while it runs: a run that ends meanwhile ends it.
    std::thread* writer = nullptr;
    int failed = 0;  // set by the writer; read once it is joined
};

AheadWrite ahead;

void LetGo() {
    if (ahead.text != nullptr) fclose(ahead.text);
    free(ahead.textBytes);
    if (ahead.fd >= 0) close(ahead.fd);
    ahead = AheadWrite();
}

size_t TotalSize(const std::vector<struct iovec>& pieces) {
    size_t total = 0;
    for (const struct iovec& piece : pieces) total += piece.iov_len;
    return total;
}

// 1 when the unnamed file may take total bytes of its file system: room
// enough whenever standard output or error write to a regular file there.
int RoomFor(size_t total) {
    struct stat file;
    if (fstat(ahead.fd, &file) != 0) return 0;
    int shared = 0;
    for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat stream;
        if (fstat(fd, &stream) == 0 && S_ISREG(stream.st_mode) && stream.st_dev == file.st_dev) shared = 1;
    }
    if (!shared) return 1;
    const uint64_t MARGIN = (uint64_t)1 << 30;
    struct statvfs system;
    if (fstatvfs(ahead.fd, &system) != 0) return 0;
    return (uint64_t)system.f_bavail * system.f_frsize >= 2 * (uint64_t)total + MARGIN;
}

void WriteAll() { ahead.failed = !WritePieces(ahead.fd, ahead.all.data(), (int)ahead.all.size()); }

}  // namespace

FILE* OpenFileAhead(const char* path) {
#ifdef O_TMPFILE
    std::string folder;
    if (ahead.fd >= 0 || !ReplacedThroughTemporary(path, &folder)) return nullptr;
    const char* where = folder.empty() ? "." : folder.c_str();
    ahead.fd = open(where, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (ahead.fd < 0 || stat(where, &ahead.folder) != 0) {
        LetGo();
        return nullptr;
    }
    ahead.text = open_memstream(&ahead.textBytes, &ahead.textSize);
    if (ahead.text == nullptr) LetGo();
    return ahead.text;
#else
    (void)path;
    return nullptr;
#endif
}

void WriteStraightKeeping(FILE* stream, std::vector<struct iovec>&& pieces, std::vector<char>&& made) {
    if (stream == nullptr || stream != ahead.text) {
        WriteStraight(stream, pieces.data(), (int)pieces.size());
        return;
    }
    // Only one set of pieces is kept; a second marks the text as unusable.
    if (ahead.textBeforePieces >= 0 || fflush(stream) != 0) {
        ahead.textBeforePieces = -2;
        return;
    }
    ahead.textBeforePieces = ftell(stream);
    ahead.pieces = std::move(pieces);
    ahead.made = std::move(made);
}

void StartWritingAhead(int formatted) {
    if (ahead.text == nullptr) return;
    int usable = formatted && ahead.textBeforePieces >= 0 && !ferror(ahead.text);
    if (fclose(ahead.text) != 0) usable = 0;
    ahead.text = nullptr;
    if (usable) {
        AllocateQuietly(1);
        try {
            const size_t before = (size_t)ahead.textBeforePieces;
            ahead.all.reserve(ahead.pieces.size() + 2);
            ahead.all.push_back({ahead.textBytes, before});
            ahead.all.insert(ahead.all.end(), ahead.pieces.begin(), ahead.pieces.end());
            ahead.all.push_back({ahead.textBytes + before, ahead.textSize - before});
        } catch (const std::bad_alloc&) {
            usable = 0;
        }
        AllocateQuietly(0);
    }
    if (!usable || !RoomFor(TotalSize(ahead.all))) {
        LetGo();
        return;
    }
    AllocateQuietly(1);
    try {
        ahead.writer = new std::thread(WriteAll);
    } catch (const std::bad_alloc&) {
        ahead.writer = nullptr;
    } catch (const std::system_error&) {
        ahead.writer = nullptr;
    }
    AllocateQuietly(0);
    // Without a thread, the file is written as it would have been.
    if (ahead.writer == nullptr) LetGo();
}

void FinishWritingAhead(OutputFile* file) {
    if (ahead.writer == nullptr) return;
    ahead.writer->join();
    delete ahead.writer;
    ahead.writer = nullptr;
    file->aheadFd = ahead.fd;
    file->aheadFolderDevice = ahead.folder.st_dev;
    file->aheadFolderInode = ahead.folder.st_ino;
    file->aheadFailed = ahead.failed;
    ahead.fd = -1;
    LetGo();
}
