// The buffered input layer: line-end translation, push-back, the line
// reads, the bounded word read, the integer scans, rewinding and the end
// indicator.
#include "run/run.h"
#include "base/text_stream.h"
#include "unit_fixtures.h"

#include <climits>
#include <cstring>
#include <unistd.h>

namespace {

// Every character up to the end, as the readers would see them.
std::string ReadToEnd(TextStream* stream) {
    // Byte 255 and TEXT_EOF stay apart because the character is held in an int; it is narrowed to
    // char only once it is known not to be the end.
    std::string text;
    for (int ch = TextGetChar(stream); ch != TEXT_EOF; ch = TextGetChar(stream)) text += (char)ch;
    return text;
}

// The input is the raw bytes of the file and expected is what the readers should see of them. Both
// are std::string, so a case can hold zero bytes, given an explicit length.
struct StreamCase {
    const char* label;
    std::string input;
    std::string expected;
};

// Each case runs once for each input kind, so a mapped file and a file read in blocks must give
// the same text.
TEST(TextStream, LineEndsReachTheReadersTranslated) {
    // Padding of TEXT_BLOCK_SIZE - 1 characters makes the CR the last byte of the first block and
    // the following byte the first of the second. Whether that CR is dropped can then be decided
    // only by looking into the next block: "\r\n" gives "\n", while "\rx" keeps its CR.
    const std::vector<StreamCase> cases = {
        {"empty file", "", ""},
        {"CR LF becomes LF", "a\r\nb\r\n", "a\nb\n"},
        {"lone CR passes", "a\rb", "a\rb"},
        {"CR before CR LF", "\r\r\n", "\r\n"},
        {"LF CR is not a pair", "\n\r", "\n\r"},
        {"CR as the last byte", "ab\r", "ab\r"},
        {"bytes 0 and 255 pass", std::string("\0\xff", 2), std::string("\0\xff", 2)},
        {"CR LF at a block boundary", std::string(TEXT_BLOCK_SIZE - 1, 'A') + "\r\nB\rC",
         std::string(TEXT_BLOCK_SIZE - 1, 'A') + "\nB\rC"},
        {"lone CR at a block boundary", std::string(TEXT_BLOCK_SIZE - 1, 'A') + "\rx",
         std::string(TEXT_BLOCK_SIZE - 1, 'A') + "\rx"},
        {"CR LF straddling the second boundary", std::string(2 * TEXT_BLOCK_SIZE - 1, 'G') + "\r\n",
         std::string(2 * TEXT_BLOCK_SIZE - 1, 'G') + "\n"},
    };
    for (InputKind kind : INPUT_KINDS) {
        for (const StreamCase& c : cases) {
            SCOPED_TRACE(std::string(InputKindName(kind)) + ": " + c.label);
            TextStream stream;
            AttachBytesAs(kind, &stream, c.input);
            std::string got = ReadToEnd(&stream);
            // The sizes are compared on their own and the texts through EXPECT_TRUE, so a failure
            // reports a number instead of printing more than a block of padding.
            EXPECT_EQ(got.size(), c.expected.size());
            EXPECT_TRUE(got == c.expected);
            EXPECT_EQ(TextAtEnd(&stream), 1);
            // A further read at the end must give TEXT_EOF again, not stale bytes.
            EXPECT_EQ(TextGetChar(&stream), TEXT_EOF);
            TextClose(&stream);
        }
    }
}

// After two reads of "ab" nothing is left, yet the indicator is still 0; only the third read,
// which finds no character, sets it.
TEST(TextStream, EndIndicatorIsSetOnlyByReadingPastTheEnd) {
    TextStream stream;
    AttachBytes(&stream, "ab");
    EXPECT_EQ(TextAtEnd(&stream), 0);
    EXPECT_EQ(TextGetChar(&stream), 'a');
    EXPECT_EQ(TextGetChar(&stream), 'b');
    EXPECT_EQ(TextAtEnd(&stream), 0);
    EXPECT_EQ(TextGetChar(&stream), TEXT_EOF);
    EXPECT_EQ(TextAtEnd(&stream), 1);
    TextClose(&stream);
}

// A pushed-back character comes out before the rest of the input, need not be the one just read,
// and may come before any read or after the end.
TEST(TextStream, PushBack) {
    struct PushCase {
        const char* label;
        std::string input;
        int reads;        // characters read before the push-back
        int pushed;       // the character pushed back
        std::string rest; // what the reads after it give, up to the end
    };
    // In "a\r\nb" two reads give 'a' and the translated LF. Pushing that LF back must give "\nb":
    // the CR of the pair does not come back with it.
    const std::vector<PushCase> cases = {
        {"the character just read", "abc", 1, 'a', "abc"},
        {"the LF of a CR LF pair", "a\r\nb", 2, '\n', "\nb"},
        {"a lone CR", "a\rb", 2, '\r', "\rb"},
        {"a character other than the last", "abc", 1, 'z', "zbc"},
        {"before anything is read", "abc", 0, 'q', "qabc"},
        {"a byte from 0x80 up", "x\xe9y", 2, 0xe9, "\xe9y"},
        {"end of input is ignored", "ab", 3, TEXT_EOF, ""},
        {"end of input mid-file is ignored", "ab", 1, TEXT_EOF, "b"},
        {"a character after the end", "ab", 3, 'q', "q"},
    };
    for (InputKind kind : INPUT_KINDS) {
        for (const PushCase& c : cases) {
            SCOPED_TRACE(std::string(InputKindName(kind)) + ": " + c.label);
            TextStream stream;
            AttachBytesAs(kind, &stream, c.input);
            // With 3 reads of "ab" the last one gives TEXT_EOF, which puts the stream at its end
            // before the push-back.
            for (int i = 0; i < c.reads; i++) TextGetChar(&stream);
            // Noted before the push-back, because the expected indicator depends on it: a real
            // character clears the indicator, while pushing TEXT_EOF leaves it as it was, set or
            // not.
            int wasAtEnd = TextAtEnd(&stream);
            TextUngetChar(&stream, c.pushed);
            EXPECT_EQ(TextAtEnd(&stream), c.pushed == TEXT_EOF ? wasAtEnd : 0);
            EXPECT_EQ(ReadToEnd(&stream), c.rest);
            TextClose(&stream);
        }
    }
}

TEST(TextStream, PushBackAtABlockBoundary) {
    // The CR of the pair is the last byte of the first block.
    TextStream stream;
    // The blocks are asked for explicitly, since a mapped file is available whole and has no
    // boundary to cross.
    AttachBytesInBlocks(&stream, std::string(TEXT_BLOCK_SIZE - 1, 'A') + "\r\nZ");
    for (size_t i = 0; i < TEXT_BLOCK_SIZE - 1; i++) TextGetChar(&stream);
    // This one LF takes bytes from both blocks. After the push-back it must come out once, with
    // neither the CR nor a second LF beside it.
    EXPECT_EQ(TextGetChar(&stream), '\n');
    TextUngetChar(&stream, '\n');
    EXPECT_EQ(ReadToEnd(&stream), "\nZ");
    TextClose(&stream);
}

// The bound counts the terminating zero, so at most bound - 1 characters are stored. A lone CR
// ends a line here, although TextGetChar passes it through as an ordinary character.
TEST(TextStream, ReadLineStart) {
    struct LineCase {
        std::string input;
        int bound;
        std::string line;
        // The number of characters taken from the stream, a line end counting as one even when it
        // is CR LF: "abc\r\ndef" gives 4. It is -1 when the input had nothing left, and 0 when the
        // bound leaves no room for a character.
        int result;
        std::string rest;
    };
    // With bound 4, "abc\n" fills the buffer with "abc" and its zero, so the result is 3 and the
    // LF stays in the stream. A caller tells a cut line from a whole one by that missing line end.
    const std::vector<LineCase> cases = {
        {"abc\ndef", 10, "abc", 4, "def"},
        {"abc\rdef", 10, "abc", 4, "def"},
        {"abc\r\ndef", 10, "abc", 4, "def"},
        {"\nx", 10, "", 1, "x"},
        {"abc", 10, "abc", 3, ""},
        {"", 10, "", -1, ""},
        {"abcdef\n", 4, "abc", 3, "def\n"},
        {"abc\n", 4, "abc", 3, "\n"},
        {"abc\n", 1, "", 0, "abc\n"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE("input \"" + c.input + "\" bound " + std::to_string(c.bound));
        TextStream stream;
        AttachBytes(&stream, c.input);
        // The buffer is 8 bytes longer than the bound and filled with '#', so a write just past
        // the bound shows up as a changed filler byte instead of damaging other memory.
        std::vector<char> buffer((size_t)c.bound + 8, '#');
        EXPECT_EQ(TextReadLineStart(&stream, buffer.data(), c.bound), c.result);
        EXPECT_EQ(std::string(buffer.data()), c.line);
        EXPECT_EQ(buffer[(size_t)c.bound], '#') << "wrote past the bound";
        EXPECT_EQ(ReadToEnd(&stream), c.rest);
        TextClose(&stream);
    }
}

// The result tells an empty line from the end of the input: both leave the string empty, but the
// line gives 1 and the end gives 0. A last line without a line end still counts as a line.
TEST(TextStream, ReadLineReadsTheWholeLine) {
    struct LineCase {
        const char* label;
        std::string input;
        int result;
        std::string line;
        std::string rest;
    };
    // Five characters more than a block, so the line has to be put together from two blocks when
    // the file is not mapped.
    const std::string longLine(TEXT_BLOCK_SIZE + 5, 'L');
    const std::vector<LineCase> cases = {
        {"LF", "abc\ndef", 1, "abc", "def"},
        {"lone CR", "abc\rdef", 1, "abc", "def"},
        {"CR LF", "abc\r\ndef", 1, "abc", "def"},
        {"an empty line", "\nx", 1, "", "x"},
        {"a last line without a line end", "abc", 1, "abc", ""},
        {"the end of the input", "", 0, "", ""},
        {"bytes 0 and 255 are kept", std::string("a\0\xff\n", 4), 1, std::string("a\0\xff", 3), ""},
        {"CR LF split by the first block", std::string(TEXT_BLOCK_SIZE - 1, 'A') + "\r\nB", 1,
         std::string(TEXT_BLOCK_SIZE - 1, 'A'), "B"},
        {"a line longer than a block", longLine + "\nz", 1, longLine, "z"},
    };
    for (InputKind kind : INPUT_KINDS) {
        for (const LineCase& c : cases) {
            SCOPED_TRACE(std::string(InputKindName(kind)) + ": " + c.label);
            TextStream stream;
            AttachBytesAs(kind, &stream, c.input);
            // The old content must be replaced, not appended to, and must go even when the result
            // is 0.
            std::string line = "stale";
            EXPECT_EQ(TextReadLine(&stream, &line), c.result);
            EXPECT_TRUE(line == c.line) << "a line of " << line.size() << " bytes";
            EXPECT_EQ(ReadToEnd(&stream), c.rest);
            TextClose(&stream);
        }
    }
}

TEST(TextStream, ABoundedLineStopsOneCharacterPastItsBound) {
    // At the bound a line reads whole; one character more and the read
    // gives -1 with the rest of the line left, whatever blocks it spans.
    const size_t BOUND = 2 * TEXT_BLOCK_SIZE + 5;
    struct BoundCase {
        const char* label;
        std::string input;
        int result;
        size_t lineLength;
        size_t restLength;
    };
    // The character past the bound is taken from the stream and kept in the line. For 3 * BOUND
    // characters the line holds BOUND + 1 and 2 * BOUND - 1 remain; for BOUND + 1 characters and
    // "\nz", the LF and the z remain.
    const std::vector<BoundCase> cases = {
        {"as long as the bound", std::string(BOUND, 'A') + "\nz", 1, BOUND, 1},
        {"one past the bound", std::string(BOUND + 1, 'A') + "\nz", -1, BOUND + 1, 2},
        {"far past the bound", std::string(3 * BOUND, 'A'), -1, BOUND + 1, 2 * BOUND - 1},
        {"a last line at the bound", std::string(BOUND, 'A'), 1, BOUND, 0},
    };
    for (InputKind kind : INPUT_KINDS) {
        for (const BoundCase& c : cases) {
            SCOPED_TRACE(std::string(InputKindName(kind)) + ": " + c.label);
            TextStream stream;
            AttachBytesAs(kind, &stream, c.input);
            std::string line;
            EXPECT_EQ(TextReadLineWithin(&stream, &line, BOUND), c.result);
            EXPECT_EQ(line.size(), c.lineLength);
            EXPECT_EQ(ReadToEnd(&stream).size(), c.restLength);
            TextClose(&stream);
        }
    }
}

TEST(TextStream, SkipUntilStopsAtTheFirstStopByte) {
    // The skip passes over blocks and mapped steps alike and leaves the
    // stop byte to be read; with no stop byte it runs to the end.
    const ByteSet stops("]\n");
    struct SkipCase {
        const char* label;
        std::string input;
        std::string rest;
    };
    // The longest case puts 3 * 1,048,576 + 3 = 3,145,731 bytes before its stop. The runs of zeros
    // check that a zero byte is passed over like other bytes outside the set.
    const std::vector<SkipCase> cases = {
        {"a stop at once", "]x", "]x"},
        {"a stop after zeros", std::string(5, '\0') + "\nrest", "\nrest"},
        {"a stop three blocks on", std::string(3 * TEXT_BLOCK_SIZE + 7, '\0') + "]" + "tail", "]tail"},
        {"a stop past the mapped steps", std::string((3 << 20) + 3, 'q') + "\n", "\n"},
        {"no stop", std::string(TEXT_BLOCK_SIZE + 1, 'x'), ""},
    };
    for (InputKind kind : INPUT_KINDS) {
        for (const SkipCase& c : cases) {
            SCOPED_TRACE(std::string(InputKindName(kind)) + ": " + c.label);
            TextStream stream;
            AttachBytesAs(kind, &stream, c.input);
            TextSkipUntil(&stream, stops);
            EXPECT_TRUE(ReadToEnd(&stream) == c.rest);
            // Skipped bytes must not be lost: after the rewind the stream has to give the parts
            // that the skip passed over without handing them out.
            TextRewind(&stream);
            EXPECT_TRUE(ReadToEnd(&stream) == c.input) << "the input reads again whole after a rewind";
            TextClose(&stream);
        }
    }
}

TEST(TextStream, SkipUntilPassesOverHolesOfAMappedFile) {
    // Holes read as zeros, which stop no skip: the skip lands on the stop
    // byte written after them, or at the end when none follows.
    const off_t HOLE = 64 << 20;
    for (const char* after : {"]tail", ""}) {
        SCOPED_TRACE(*after != '\0' ? "a stop after the hole" : "a hole to the end");
        // An array rather than a pointer to a literal, because mkstemp writes the name it chose
        // over the X's.
        char path[] = "/tmp/tarvello-hole-XXXXXX";
        int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, "ab", 2), 2);
        size_t written = strlen(after);
        // Writing at offset 2 + HOLE leaves the gap after "ab" as a hole. With nothing to write,
        // ftruncate lengthens the file to the same offset, so that the hole runs to the end.
        if (written > 0)
            ASSERT_EQ(pwrite(fd, after, written, 2 + HOLE), (ssize_t)written);
        else
            ASSERT_EQ(ftruncate(fd, 2 + HOLE), 0);
        TextStream stream;
        ASSERT_EQ(TextAttach(&stream, fd), 0);
        // The write of "ab" left the descriptor's offset at 2, yet reading has to start at the
        // first byte of the file.
        EXPECT_EQ(TextGetChar(&stream), 'a');
        // The skip returns how many bytes it passed: the 'b' and the hole, 1 + 67,108,864 =
        // 67,108,865, with the stop byte not counted.
        EXPECT_EQ(TextSkipUntil(&stream, ByteSet("]")), (long long)(1 + HOLE));
        EXPECT_TRUE(ReadToEnd(&stream) == after);
        TextClose(&stream);
        unlink(path);
    }
}

// The pushed-back 'a' becomes the first character of the line. A pushed-back LF is a line end like
// one from the file, so the next read gives an empty line and leaves the "d" alone.
TEST(TextStream, ReadLineTakesAPushedBackCharacterFirst) {
    TextStream stream;
    AttachBytes(&stream, "bc\nd");
    TextUngetChar(&stream, 'a');
    std::string line;
    EXPECT_EQ(TextReadLine(&stream, &line), 1);
    EXPECT_EQ(line, "abc");
    TextUngetChar(&stream, '\n');
    EXPECT_EQ(TextReadLine(&stream, &line), 1);
    EXPECT_EQ(line, "");
    EXPECT_EQ(ReadToEnd(&stream), "d");
    TextClose(&stream);
}

// Both integer scans: the stream's and the one over a string. A failed
// scan of a string leaves its cursor where it was.
TEST(TextStream, ScanInt) {
    // A value that no case scans, so a failed scan that writes to its result is noticed.
    const int UNTOUCHED = 12345;
    struct IntCase {
        std::string input;
        int result;
        int value;
        std::string rest;
    };
    // Values outside the int range are clamped and their digits all consumed:
    // "99999999999999999999 " gives INT_MAX and leaves the blank. A failed scan of a stream still
    // consumes blanks and a sign, so "  -x" leaves "x". The literal "\xb5" "5" is split because
    // the hex escape would otherwise take in the 5.
    const std::vector<IntCase> cases = {
        {"42x", 1, 42, "x"},
        {" \n\t\v\f\r-17 ", 1, -17, " "},
        {"+8", 1, 8, ""},
        {"007;", 1, 7, ";"},
        {"2147483647", 1, INT_MAX, ""},
        {"2147483648", 1, INT_MAX, ""},
        {"99999999999999999999 ", 1, INT_MAX, " "},
        {"-2147483648", 1, INT_MIN, ""},
        {"-2147483649", 1, INT_MIN, ""},
        {"-99999999999999999999", 1, INT_MIN, ""},
        {"3 4", 1, 3, " 4"},
        {"\xb5" "5", 0, UNTOUCHED, "\xb5" "5"},
        {"abc", 0, UNTOUCHED, "abc"},
        {"  -x", 0, UNTOUCHED, "x"},
        {"+ 5", 0, UNTOUCHED, " 5"},
        {"", 0, UNTOUCHED, ""},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE("input \"" + c.input + "\"");
        TextStream stream;
        AttachBytes(&stream, c.input);
        int value = UNTOUCHED;
        EXPECT_EQ(TextScanInt(&stream, &value), c.result);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(ReadToEnd(&stream), c.rest);
        TextClose(&stream);

        // The '#' in front moves the number to index 1, which shows that the scan starts at the
        // cursor and not at the start of the string.
        const std::string text = "#" + c.input;
        int cursor = 1;
        // Set again, or the value from the stream's scan could hide a string scan that stored
        // nothing.
        value = UNTOUCHED;
        EXPECT_EQ(StringScanInt(text.c_str(), &cursor, &value), c.result);
        EXPECT_EQ(value, c.value);
        // After a success the cursor stands behind the number; after a failure it is still 1, so
        // the whole input follows it, blanks and sign included.
        EXPECT_EQ(text.substr((size_t)cursor), c.result == 1 ? c.rest : c.input);
    }
}

TEST(TextStream, RewindStartsOverAndClearsTheEnd) {
    // One input is shorter than a block; the other runs half a block and more beyond the first, so
    // the rewind has to fetch the beginning again when reading in blocks.
    const std::vector<std::string> inputs = {
        "3 4\r\nabc",                                         // still in the first block
        std::string(TEXT_BLOCK_SIZE + TEXT_BLOCK_SIZE / 2, 'T') + "\r\nend\r\n",  // the first block is gone
    };
    for (InputKind kind : INPUT_KINDS) {
        for (const std::string& input : inputs) {
            SCOPED_TRACE(std::string(InputKindName(kind)) + ": size " + std::to_string(input.size()));
            TextStream stream;
            AttachBytesAs(kind, &stream, input);
            std::string first = ReadToEnd(&stream);
            ASSERT_EQ(TextAtEnd(&stream), 1);
            // The rewind has to drop this pending character; otherwise the second reading would
            // start with a q.
            TextUngetChar(&stream, 'q');
            TextRewind(&stream);
            EXPECT_EQ(TextAtEnd(&stream), 0);
            std::string second = ReadToEnd(&stream);
            EXPECT_EQ(second.size(), first.size());
            EXPECT_TRUE(second == first) << "the pushed-back q or stale bytes came back";
            TextClose(&stream);
        }
    }
}

TEST(TextStream, APipeIsReadAgainFromItsStartAfterARewind) {
    // A pipe cannot seek: the layer keeps what it read. Long enough that a
    // file would have dropped its first blocks.
    std::string input =
        "3 4" + std::string(TEXT_BLOCK_SIZE + 7, ' ') + "\r\n" + std::string(2 * TEXT_BLOCK_SIZE, 'A') + "\r\nend";
    TextStream stream;
    // Declared after the stream and so destroyed before it; its destructor waits for the writing
    // thread, which has finished because the input is read to its end first.
    PipedBytes feed(&stream, input);
    EXPECT_EQ(stream.keepsEverything, 1);
    EXPECT_EQ(stream.isMapped, 0);
    std::string first = ReadToEnd(&stream);
    TextRewind(&stream);
    std::string second = ReadToEnd(&stream);
    // Each of the two CR LF pairs loses its CR, hence 2 characters fewer than the bytes sent.
    EXPECT_EQ(first.size(), input.size() - 2);
    EXPECT_TRUE(second == first);
    TextClose(&stream);
}

TEST(TextStream, RewindAfterPartialRead) {
    TextStream stream;
    AttachBytes(&stream, "line one\nline two\n");
    std::string line;
    TextReadLine(&stream, &line);
    // The rewind comes in the middle of the input, without the end having been reached, and must
    // go back to the first line, not on to "line two".
    TextRewind(&stream);
    TextReadLine(&stream, &line);
    EXPECT_EQ(line, "line one");
    TextClose(&stream);
}

TEST(TextStream, DirectAccessToTheBufferedBytes) {
    const unsigned char* bytes = nullptr;
    TextStream stream;
    AttachBytes(&stream, "a\r\nbc");
    // The bytes as they are in the file, CR included.
    ASSERT_EQ(TextAvailable(&stream, &bytes), 5u);
    EXPECT_EQ(std::string((const char*)bytes, 5), "a\r\nbc");
    // TextSkip counts raw bytes: 2 passes the 'a' and the CR, so the next read meets the LF by
    // itself.
    TextSkip(&stream, 2);
    EXPECT_EQ(TextGetChar(&stream), '\n');
    // Nothing while a pushed-back character is pending.
    TextUngetChar(&stream, 'z');
    // The pending 'z' is not among the buffered bytes, so a caller that went straight to them
    // would lose its place in the order. Once it has been read, the 2 bytes "bc" are available
    // again.
    EXPECT_EQ(TextAvailable(&stream, &bytes), 0u);
    EXPECT_EQ(TextGetChar(&stream), 'z');
    ASSERT_EQ(TextAvailable(&stream, &bytes), 2u);
    EXPECT_EQ(bytes[0], 'b');
    TextSkip(&stream, 2);
    // No bytes are left here although no read has met the end yet; the TEXT_EOF below comes only
    // from the read that follows.
    EXPECT_EQ(TextAvailable(&stream, &bytes), 0u);
    EXPECT_EQ(TextGetChar(&stream), TEXT_EOF);
    EXPECT_EQ(TextAvailable(&stream, &bytes), 0u);
    TextClose(&stream);

    // A mapped file is available whole; a file read in blocks a block at a
    // time, and an emptied buffer is refilled with the next block.
    const std::string large = std::string(TEXT_BLOCK_SIZE, 'A') + "tail";
    AttachBytes(&stream, large);
    EXPECT_EQ(stream.isMapped, 1);
    ASSERT_EQ(TextAvailable(&stream, &bytes), large.size());
    EXPECT_TRUE(std::string((const char*)bytes, large.size()) == large);
    TextClose(&stream);
    AttachBytesInBlocks(&stream, large);
    ASSERT_EQ(TextAvailable(&stream, &bytes), TEXT_BLOCK_SIZE);
    // Using up exactly one block leaves the buffer empty, which makes the next TextAvailable fetch
    // the 4 bytes of "tail".
    TextSkip(&stream, TEXT_BLOCK_SIZE);
    ASSERT_EQ(TextAvailable(&stream, &bytes), 4u);
    EXPECT_EQ(std::string((const char*)bytes, 4), "tail");
    TextClose(&stream);
}

// Run in a child process: the truncation it notes is for the whole run.
int ReadWhileTheFileIsCut() {
    // 3 * 4096 + 4 = 12,292 bytes, so the cut to 4096 below takes away everything behind the first
    // 4096, "tail" included.
    const std::string text = std::string(3 * 4096, 'A') + "tail";
    const char* folder = getenv("TMPDIR");
    std::string path = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/tarvello-cut-XXXXXX";
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    // The codes 2 to 5 tell which step of the preparation failed; 1 is kept for a failed check of
    // the text read, and 0 means that all held.
    if (fd < 0 || write(fd, text.data(), text.size()) != (ssize_t)text.size()) return 2;
    TextStream stream;
    if (TextAttach(&stream, fd) != 0 || stream.isMapped != 1) return 3;
    // One character is read before the cut, so the stream is already in use when the file shrinks,
    // and the note must still be clear.
    if (InputWasTruncated() != 0 || TextGetChar(&stream) != 'A') return 4;
    if (ftruncate(fd, 4096) != 0) return 5;
    unlink(name.data());
    std::string rest = ReadToEnd(&stream);
    int failures = 0;
    // The length stays that of the file when it was attached: 12,292 less the character already
    // read is 12,291. fprintf returns the number of characters written, so comparing it with 0
    // adds one failure for each message.
    if (rest.size() != text.size() - 1) failures += fprintf(stderr, "read %zu bytes\n", rest.size()) > 0;
    // The first 4096 bytes are still in the file; with one 'A' read, 4095 of them lead the rest.
    if (rest.substr(0, 4095) != std::string(4095, 'A'))
        failures += fprintf(stderr, "the page still in the file reads otherwise\n") > 0;
    if (rest.find_first_not_of('\0', 4095) != std::string::npos)
        failures += fprintf(stderr, "the pages cut off do not read as zeros\n") > 0;
    if (InputWasTruncated() != 1) failures += fprintf(stderr, "the truncation is not noted\n") > 0;
    return failures == 0 ? 0 : 1;
}

// The child's exit code carries the verdict, with the checks' messages on its stderr.
TEST(TextStreamDeathTest, AFileTruncatedUnderTheReaderReadsAsZerosAndIsNoted) {
    // Another process cuts the file while it is mapped: the pages past its
    // new end would raise SIGBUS; they read as zeros and the truncation is
    // noted, so that the run can end with "cannot read input file".
    EXPECT_EXIT(exit(ReadWhileTheFileIsCut()), ::testing::ExitedWithCode(0), "");
}

// A failed preparation exits with 9, so it cannot pass for the expected code 1. ResetRun points
// the error stream at stderr, where the message is matched, and the note of the truncation has to
// outlast that reset.
TEST(TextStreamDeathTest, AnErrorAfterATruncationNamesTheInput) {
    // Whatever a stage makes of the zeros, the message is about the input.
    EXPECT_EXIT(
        {
            if (ReadWhileTheFileIsCut() != 0) exit(9);
            ResetRun();
            PrintError("there seems to be less taxa than expected");
        },
        ::testing::ExitedWithCode(1), ErrorBlockFor("cannot read input file"));
}

// A closed stream behaves like one at its end, so a late read gives TEXT_EOF instead of using the
// released descriptor.
TEST(TextStream, CloseReleasesTheDescriptor) {
    TextStream stream;
    AttachBytes(&stream, "x");
    TextClose(&stream);
    EXPECT_EQ(stream.fd, -1);
    EXPECT_EQ(TextAtEnd(&stream), 1);
    EXPECT_EQ(TextGetChar(&stream), TEXT_EOF);
}

}  // namespace
