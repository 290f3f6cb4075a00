// The input layer: a buffered text reader over one open file descriptor.
//
// It reads in large blocks and hands out one character at a time from its
// own buffer, so the readers can pull a 50 MB alignment through it
// character by character without a library call per character.
//
// Text mode: a carriage return directly before a line feed is dropped, so
// CR LF input reaches the readers as single line feeds; a lone carriage
// return passes through unchanged.
//
// End of input: TEXT_EOF is returned once the file is exhausted, and from
// then on atEnd stays set, like the end-of-file indicator of a C stream.
// Pushing back a character clears it; pushing back TEXT_EOF does nothing. A
// failing read is not an end: it ends the run with "cannot read input file".
//
// A regular file or a block device is mapped and read in place: the buffer
// is the whole file, and a rewind goes back to its first byte. Any other
// input (a pipe, a FIFO, a terminal) is read in blocks, and every byte read
// from it is kept, so that a rewind goes back to the first of them and such
// an input reads exactly like the same bytes in a file. (A file that cannot be mapped is
// read in blocks too, and rewound by seeking.)
#ifndef TARVELLO_TEXT_STREAM_H
#define TARVELLO_TEXT_STREAM_H

#include <cstddef>
#include <string>

const int TEXT_EOF = -1;

struct TextStream {
    int fd;                  // -1 when closed
    unsigned char* buffer;   // bufferCapacity bytes
    size_t bufferCapacity;
    size_t length;           // bytes of the buffer that hold file data
    size_t position;         // next byte to hand out
    long long bufferOffset;  // file offset of buffer[0]
    int atEnd;               // the end-of-input indicator
    int pushedBack;          // a pushed-back character, or TEXT_EOF for none
    int keepsEverything;     // 1 when fd cannot seek: the buffer grows and keeps every byte
    int isMapped;            // 1 when buffer is the mapped file: no reads, kept after TextClose
    size_t releasedUpTo;     // mapped: the pages before this offset were given back since the last rewind
    int holdsRowsInPlace;    // mapped: a reading uses rows where they lie (set by the reader)
};

// The size of the first buffer, and of every read.
const size_t TEXT_BLOCK_SIZE = 1 << 20;

// Takes over fd (already open for reading): maps a regular file or a block
// device, reads any other input in blocks. Returns 0, or -1 when the buffer
// cannot be obtained (then the stream holds no buffer).
int TextAttach(TextStream* stream, int fd);
// The block reader alone, whatever fd is: what TextAttach falls back to
// when a file cannot be mapped.
int TextAttachBlocks(TextStream* stream, int fd);

// Slow path of TextGetChar: refills, handles CR, the pushed-back slot.
int TextGetCharSlow(TextStream* stream);

// Reads one character (0..255), or TEXT_EOF.
inline int TextGetChar(TextStream* stream) {
    if (stream->position < stream->length && stream->pushedBack == TEXT_EOF) {
        unsigned char ch = stream->buffer[stream->position];
        if (ch != '\r') {
            stream->position++;
            return ch;
        }
    }
    return TextGetCharSlow(stream);
}

// Direct access for hot loops: the unread bytes of the buffer (refilled when
// empty) as they are in the file, with no carriage return dropped. Returns
// their number, or 0 at the end of the input or while a pushed-back
// character is pending (read that one with TextGetChar). TextSkip consumes
// count of those bytes.
size_t TextAvailable(TextStream* stream, const unsigned char** bytes);
inline void TextSkip(TextStream* stream, size_t count) { stream->position += count; }

// Pushes ch back so that the next read returns it. TEXT_EOF is ignored.
void TextUngetChar(TextStream* stream, int ch);

// Reads the rest of the current line into line, without its line end.
// Returns 0 when the input ended before the line, else 1; a last line
// without a line end is a line.
int TextReadLine(TextStream* stream, std::string* line);

// The same, for a line of at most bound characters: returns -1, once more
// than bound characters are read, and leaves the rest of the line unread.
int TextReadLineWithin(TextStream* stream, std::string* line, size_t bound);

// A set of byte values, for TextSkipUntil.
struct ByteSet {
    static const int MAX_MEMBERS = 12;
    unsigned char has[256];
    unsigned char member[MAX_MEMBERS];
    int memberCount;
    explicit ByteSet(const char* members);  // at most MAX_MEMBERS of them
};
// Blank, tab, LF, VT, FF, CR: IsWhiteSpace, which is a blank or a line end.
extern const ByteSet WHITE_SPACE;

// Passes over the bytes up to the first one in stops, which is left to be
// read (or to the end of the input), as many reads of TextGetChar would
// but fast, and with the pages passed over in a mapped file given back as
// it goes: for the rest of a word or a line that is not kept, however
// long it is. A pending pushed-back character stops it at once. Returns
// the number of bytes passed over.
long long TextSkipUntil(TextStream* stream, const ByteSet& stops);

// Reads the start of a line: at most bound - 1 characters into buffer,
// ended with a NUL. Reading stops after a line end, which is consumed but
// not stored, or once bound - 1 characters are stored: the rest of a
// longer line is left to be read. Returns the number of characters
// consumed, or -1 when the input ended before any character.
int TextReadLineStart(TextStream* stream, char* buffer, int bound);

// Scans a decimal integer like "%d": white space, an optional sign, digits.
// The character after the digits is pushed back. A value outside the
// 32-bit range is clamped to the nearest limit. Returns 1 and stores the
// value, or 0 when no digit follows (what was read is consumed).
int TextScanInt(TextStream* stream, int* value);

// The same scan over the NUL-terminated text from index *cursor on; on
// success *cursor moves past the digits, else it is left as it was.
int StringScanInt(const char* text, int* cursor, int* value);

// Goes back to the beginning of the input and clears the end indicator.
void TextRewind(TextStream* stream);

// A mapped file read into rows that are copies: gives the pages already
// read back to the system, so that a file read this way takes no more
// memory than its rows (they are read from the file again if they are
// needed again). Does nothing while the reading holds rows in place.
void TextReleaseReadPages(TextStream* stream);

inline int TextAtEnd(const TextStream* stream) { return stream->atEnd; }

// Closes the descriptor. A mapped file stays mapped when the reading holds
// rows in place: they lie in it for the rest of the run.
void TextClose(TextStream* stream);

// The mapping (input_map.cpp). MapInputFile maps length bytes of fd,
// private and writable (a row is put right where it lies), or returns null.
unsigned char* MapInputFile(int fd, size_t length);
// 1 when bytes lie inside the mapped input.
int IsInsideInput(const void* bytes);
// Unmaps the input, once no row lies in it any more.
void ReleaseInputMapping();
// Starts helpers threads that read one byte of every page of the mapped
// input, from its start, in stripes taken in turn, so that the first
// touches of its pages (a page fault each) are shared while one thread
// reads the input from the start. StopTouchingInput waits for them; the
// mapping is released only after it.
void StartTouchingInput(int helpers);
void StopTouchingInput();
// 1 once the mapped file is found shorter than it was mapped (another
// process truncated it: a read of a page it no longer has reads zeros), or,
// for a regular file, rewritten: its size, modification time or change
// time is no longer what it was when it was mapped.
int InputWasTruncated();
// Ends the run with "cannot read input file" when it was; the driver asks
// after reading, after the analysis and before the outputs are renamed
// into place, since rows in place are read until then.
void EndIfInputTruncated();

// White space of the C locale: blank, tab, LF, VT, FF, CR.
inline int IsWhiteSpace(int ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); }
// A line ends at a line feed or a lone carriage return (CR LF reaches the
// readers as a line feed).
inline int IsLineEnd(int ch) { return ch == '\n' || ch == '\r'; }
// White space within a line: blank, tab, vertical tab, form feed.
inline int IsLineBlank(int ch) { return ch == ' ' || ch == '\t' || ch == '\v' || ch == '\f'; }
inline int IsDigit(int ch) { return ch >= '0' && ch <= '9'; }
constexpr int ToUpper(int ch) { return (ch >= 'a' && ch <= 'z') ? ch - 'a' + 'A' : ch; }

#endif
