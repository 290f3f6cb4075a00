#include "base/text_stream.h"
#include "base/run_state.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Makes room for another block behind the buffered bytes. A seekable file
// drops the bytes already handed out, once the buffer is full, so the start
// of a small file stays in it (rewinding it then needs no seek); an input
// that cannot seek keeps them all and doubles the buffer instead.
void MakeRoom(TextStream* stream) {
    if (stream->length < stream->bufferCapacity) return;
    if (!stream->keepsEverything) {
        size_t unread = stream->length - stream->position;
        if (unread > 0) memmove(stream->buffer, stream->buffer + stream->position, unread);
        stream->bufferOffset += (long long)stream->position;
        stream->position = 0;
        stream->length = unread;
        return;
    }
    size_t grown = stream->bufferCapacity * 2;
    unsigned char* larger = (unsigned char*)realloc(stream->buffer, grown);
    if (larger == nullptr) AllocationFailed("inputBuffer", (long long)grown);
    stream->buffer = larger;
    stream->bufferCapacity = grown;
}

// Reads the next block of the input behind the unread bytes. Returns the
// number of bytes added, 0 at the end of the input; a failing read ends the
// run.
size_t Refill(TextStream* stream) {
    if (stream->fd < 0 || stream->isMapped) return 0;
    MakeRoom(stream);
    size_t room = stream->bufferCapacity - stream->length;
    if (room > TEXT_BLOCK_SIZE) room = TEXT_BLOCK_SIZE;
    for (;;) {
        ssize_t got = read(stream->fd, stream->buffer + stream->length, room);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) PrintError("cannot read input file");
        stream->length += (size_t)got;
        return (size_t)got;
    }
}

}  // namespace

namespace {

void StartReading(TextStream* stream, int fd) {
    stream->releasedUpTo = 0;
    stream->holdsRowsInPlace = 0;
    stream->fd = fd;
    stream->position = 0;
    stream->bufferOffset = 0;
    stream->atEnd = 0;
    stream->pushedBack = TEXT_EOF;
    stream->isMapped = 0;
}

}  // namespace

namespace {

// The length of a file that can be mapped: a regular file's size, or the
// length of a block device (whose size in its status is 0); else 0.
long long MappableLength(int fd) {
    struct stat status;
    if (fstat(fd, &status) != 0) return 0;
    if (S_ISREG(status.st_mode)) return (long long)status.st_size;
    if (!S_ISBLK(status.st_mode)) return 0;
    off_t end = lseek(fd, 0, SEEK_END);
    if (lseek(fd, 0, SEEK_SET) != 0) return 0;
    return end > 0 ? (long long)end : 0;
}

}  // namespace

int TextAttach(TextStream* stream, int fd) {
    long long length = MappableLength(fd);
    if (length > 0 && (unsigned long long)length <= SIZE_MAX) {
        unsigned char* mapping = MapInputFile(fd, (size_t)length);
        if (mapping != nullptr) {
            StartReading(stream, fd);
            stream->keepsEverything = 0;
            stream->buffer = mapping;
            stream->bufferCapacity = stream->length = (size_t)length;
            stream->isMapped = 1;
            return 0;
        }
    }
    return TextAttachBlocks(stream, fd);
}

int TextAttachBlocks(TextStream* stream, int fd) {
    struct stat status;
    StartReading(stream, fd);
    stream->keepsEverything = !(fstat(fd, &status) == 0 && (S_ISREG(status.st_mode) || S_ISBLK(status.st_mode)));
    stream->buffer = (unsigned char*)malloc(TEXT_BLOCK_SIZE);
    if (stream->buffer == nullptr) return -1;
    stream->bufferCapacity = TEXT_BLOCK_SIZE;
    stream->length = 0;
    return 0;
}

int TextGetCharSlow(TextStream* stream) {
    if (stream->pushedBack != TEXT_EOF) {
        int ch = stream->pushedBack;
        stream->pushedBack = TEXT_EOF;
        return ch;
    }
    if (stream->atEnd) return TEXT_EOF;
    if (stream->position >= stream->length && Refill(stream) == 0) {
        stream->atEnd = 1;
        return TEXT_EOF;
    }
    unsigned char ch = stream->buffer[stream->position++];
    if (ch != '\r') return ch;
    // A carriage return: look at the next byte to see whether it is part
    // of a CR LF pair.
    if (stream->position >= stream->length) Refill(stream);
    if (stream->position < stream->length && stream->buffer[stream->position] == '\n') {
        stream->position++;
        return '\n';
    }
    return '\r';
}

size_t TextAvailable(TextStream* stream, const unsigned char** bytes) {
    if (stream->pushedBack != TEXT_EOF || stream->atEnd) return 0;
    if (stream->position >= stream->length && Refill(stream) == 0) return 0;
    *bytes = stream->buffer + stream->position;
    return stream->length - stream->position;
}

void TextUngetChar(TextStream* stream, int ch) {
    if (ch == TEXT_EOF) return;
    stream->atEnd = 0;
    // The readers push back the character they have just read, which is the
    // byte before the read position (for CR LF read as LF, the LF).
    if (stream->pushedBack == TEXT_EOF && stream->position > 0 &&
        stream->buffer[stream->position - 1] == (unsigned char)ch) {
        stream->position--;
        return;
    }
    stream->pushedBack = ch;
}

int TextReadLine(TextStream* stream, std::string* line) { return TextReadLineWithin(stream, line, SIZE_MAX); }

int TextReadLineWithin(TextStream* stream, std::string* line, size_t bound) {
    line->clear();
    for (;;) {
        if (line->size() > bound) return -1;
        const unsigned char* bytes;
        size_t available = TextAvailable(stream, &bytes);
        if (available == 0) {
            // The end of the input, or a pushed-back character: the slow path
            // tells which.
            int ch = TextGetChar(stream);
            if (ch == TEXT_EOF) return line->empty() ? 0 : 1;
            if (IsLineEnd(ch)) return 1;
            line->push_back((char)ch);
            continue;
        }
        // One byte past the bound is enough to tell a line that is too long.
        size_t room = bound - line->size();
        if (available - 1 >= room) available = room + 1;
        size_t end = 0;
        while (end < available && !IsLineEnd(bytes[end])) end++;
        line->append((const char*)bytes, end);
        TextSkip(stream, end);
        if (end == available) continue;
        // The line end itself; TextGetChar takes a CR LF pair as one.
        TextGetChar(stream);
        return 1;
    }
}

int TextReadLineStart(TextStream* stream, char* buffer, int bound) {
    int stored = 0;
    int consumed = 0;
    while (stored < bound - 1) {
        int ch = TextGetChar(stream);
        if (ch == TEXT_EOF) break;
        consumed++;
        if (IsLineEnd(ch)) break;
        buffer[stored++] = (char)ch;
    }
    if (bound > 0) buffer[stored] = '\0';
    return (consumed == 0 && stream->atEnd) ? -1 : consumed;
}

namespace {

// The "%d" rule of both integer scans. next() gives the next character,
// giveBack(ch) returns the one after the digits (or the non-digit that
// ends a failed scan). The magnitude stops growing one past INT_MAX, which
// is INT_MIN's with the minus sign, so no digit string overflows.
template <typename Next, typename GiveBack>
int ScanClampedInt(Next next, GiveBack giveBack, int* value) {
    int ch = next();
    while (IsWhiteSpace(ch)) ch = next();
    int negative = 0;
    if (ch == '+' || ch == '-') {
        negative = (ch == '-');
        ch = next();
    }
    if (!IsDigit(ch)) {
        giveBack(ch);
        return 0;
    }
    long long magnitude = 0;
    const long long cap = (long long)INT_MAX + 1;
    while (IsDigit(ch)) {
        if (magnitude < cap) magnitude = magnitude * 10 + (ch - '0');
        ch = next();
    }
    giveBack(ch);
    if (magnitude > cap) magnitude = cap;
    long long signedValue = negative ? -magnitude : magnitude;
    if (signedValue > INT_MAX) signedValue = INT_MAX;
    *value = (int)signedValue;
    return 1;
}

}  // namespace

int TextScanInt(TextStream* stream, int* value) {
    return ScanClampedInt([stream] { return TextGetChar(stream); }, [stream](int ch) { TextUngetChar(stream, ch); },
                          value);
}

int StringScanInt(const char* text, int* cursor, int* value) {
    int i = *cursor;
    // The terminating NUL ends the number like any other non-digit.
    int scanned = ScanClampedInt([text, &i] { return (int)(unsigned char)text[i++]; }, [&i](int) { i--; }, value);
    if (scanned) *cursor = i;
    return scanned;
}

ByteSet::ByteSet(const char* members) : has{}, memberCount(0) {
    for (const char* c = members; *c != '\0' && memberCount < MAX_MEMBERS; c++) {
        has[(unsigned char)*c] = 1;
        member[memberCount++] = (unsigned char)*c;
    }
}

namespace {

// The number of bytes at the start of bytes (at most count) that are not
// in stops, sixteen at a time.
size_t LengthBefore(const unsigned char* bytes, size_t count, const ByteSet& stops) {
    size_t i = 0;
#ifdef __SSE2__
    __m128i members[ByteSet::MAX_MEMBERS];
    for (int m = 0; m < stops.memberCount; m++) members[m] = _mm_set1_epi8((char)stops.member[m]);
    for (; i + 16 <= count; i += 16) {
        __m128i v = _mm_loadu_si128((const __m128i*)(bytes + i));
        __m128i hits = _mm_setzero_si128();
        for (int m = 0; m < stops.memberCount; m++) hits = _mm_or_si128(hits, _mm_cmpeq_epi8(v, members[m]));
        unsigned mask = (unsigned)_mm_movemask_epi8(hits);
        if (mask != 0) return i + (unsigned)__builtin_ctz(mask);
    }
#endif
    while (i < count && !stops.has[bytes[i]]) i++;
    return i;
}

}  // namespace

const ByteSet WHITE_SPACE(" \t\n\v\f\r");

namespace {

// The bytes from the stream's position on that a mapped file holds as a
// hole (zeros that were never written, which the system need not read),
// where the system can tell: 0 when it cannot or there is none.
size_t HoleLength(const TextStream* stream) {
#ifdef SEEK_DATA
    if (!stream->isMapped || stream->fd < 0 || stream->pushedBack != TEXT_EOF) return 0;
    off_t data = lseek(stream->fd, (off_t)stream->position, SEEK_DATA);
    if (data < 0) return errno == ENXIO ? stream->length - stream->position : 0;
    if ((size_t)data > stream->length) return stream->length - stream->position;
    return (size_t)data > stream->position ? (size_t)data - stream->position : 0;
#else
    (void)stream;
    return 0;
#endif
}

}  // namespace

long long TextSkipUntil(TextStream* stream, const ByteSet& stops) {
    // A mapped file is passed over 1 MiB at a time, given back to the
    // system as it goes, so a huge one takes no more memory than a line;
    // its holes hold zeros, which no set of stops holds, and are passed
    // over unread.
    const size_t STEP = 1 << 20;
    long long skipped = 0;
    for (;;) {
        if (!stops.has[0]) {
            size_t hole = HoleLength(stream);
            TextSkip(stream, hole);
            skipped += (long long)hole;
        }
        const unsigned char* bytes;
        size_t available = TextAvailable(stream, &bytes);
        if (available == 0) return skipped;
        if (available > STEP) available = STEP;
        size_t end = LengthBefore(bytes, available, stops);
        TextSkip(stream, end);
        skipped += (long long)end;
        if (stream->isMapped) TextReleaseReadPages(stream);
        if (end < available) return skipped;
    }
}

void TextReleaseReadPages(TextStream* stream) {
    if (!stream->isMapped || stream->holdsRowsInPlace) return;
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    size_t end = stream->position / page * page;
    if (end <= stream->releasedUpTo) return;
    madvise(stream->buffer + stream->releasedUpTo, end - stream->releasedUpTo, MADV_DONTNEED);
    stream->releasedUpTo = end;
}

void TextRewind(TextStream* stream) {
    stream->pushedBack = TEXT_EOF;
    stream->atEnd = 0;
    // The next reading starts afresh: what it keeps in place is its own.
    stream->releasedUpTo = 0;
    stream->holdsRowsInPlace = 0;
    if (stream->bufferOffset == 0) {
        // The start of the file is still in the buffer: no seek needed, which
        // also lets a pipe be read twice from its first block.
        stream->position = 0;
        return;
    }
    if (stream->fd >= 0 && lseek(stream->fd, 0, SEEK_SET) == 0) {
        stream->bufferOffset = 0;
        stream->length = 0;
        stream->position = 0;
    }
}

void TextClose(TextStream* stream) {
    if (stream->fd >= 0) close(stream->fd);
    stream->fd = -1;
    if (!stream->isMapped)
        free(stream->buffer);
    else if (!stream->holdsRowsInPlace)
        ReleaseInputMapping();
    stream->buffer = nullptr;
    stream->length = 0;
    stream->position = 0;
    stream->bufferCapacity = 0;
    stream->atEnd = 1;
}
