// The NEXUS header: before the matrix only two words matter, DIMENSIONS,
// whose statement gives the counts (a number after an X, as in NTAX, and
// after an R, as in NCHAR), and MATRIX. Shared by every NEXUS reading, with
// the comment rule.
#include "input/input.h"
#include "input/nexus_reading.h"
#include "input/readings.h"
#include "run/run.h"
#include "run/text_stream.h"

#include <cstring>

namespace {

const int WORD_SIZE = 256;

[[noreturn]] void EndBeforeMatrix() { RefuseReading("unexpected end of file before MATRIX"); }

// Reads one header word, upper-cased, up to white space or a comment (both
// separate words and are consumed) or the end of the input. At most 255
// characters are stored; the rest of the word is dropped.
void ReadWord(TextStream* in, char* buffer) {
    int stored = 0;
    for (;;) {
        int ch = TextGetChar(in);
        if (ch == TEXT_EOF || IsWhiteSpace(ch)) break;
        if (ch == '[') {
            SkipComment(in);
            break;
        }
        if (stored < WORD_SIZE - 1) buffer[stored++] = (char)ToUpper(ch);
    }
    buffer[stored] = '\0';
}

// The statement after DIMENSIONS, up to its ;. The first character is only
// tested for the ; ; after it each X and R takes the next number.
void ScanDimensions(TextStream* in, NexusCounts* counts) {
    int ch = GetCharSkippingComments(in);
    if (ch == TEXT_EOF) EndBeforeMatrix();
    if (ch == ';') return;
    for (;;) {
        ch = GetCharSkippingComments(in);
        if (ch == TEXT_EOF) EndBeforeMatrix();
        if (ch == ';') return;
        ch = ToUpper(ch);
        if (ch != 'X' && ch != 'R') continue;
        // The search for the number's first digit does not stop at a ;.
        int digit = GetCharSkippingComments(in);
        while (digit != TEXT_EOF && !IsDigit(digit)) digit = GetCharSkippingComments(in);
        if (digit == TEXT_EOF) EndBeforeMatrix();
        TextUngetChar(in, digit);
        int value = 0;
        TextScanInt(in, &value);
        if (ch == 'X') {
            counts->ntaxa = value;
            counts->hasTaxa = 1;
        } else {
            counts->nsites = value;
            counts->hasSites = 1;
        }
    }
}

}  // namespace

void SkipComment(TextStream* in) {
    int ch = TextGetChar(in);
    while (ch != TEXT_EOF && ch != ']') ch = TextGetChar(in);
}

int GetCharSkippingComments(TextStream* in) {
    int ch = TextGetChar(in);
    while (ch == '[') {
        SkipComment(in);
        ch = TextGetChar(in);
    }
    return ch;
}

void ReadNexusHeader(TextStream* in, NexusCounts* counts) {
    char word[WORD_SIZE];
    int commentOpen = ReadLine(in, word, WORD_SIZE);
    if (strcmp(word, "MATRIX") == 0) return;
    // A comment opened on the second line and not closed there goes on
    // into the words that follow.
    if (commentOpen) SkipComment(in);
    for (;;) {
        if (TextAtEnd(in)) EndBeforeMatrix();
        ReadWord(in, word);
        if (strcmp(word, "MATRIX") == 0) return;
        if (strcmp(word, "DIMENSIONS") == 0) ScanDimensions(in, counts);
    }
}

void CheckNexusCounts(const NexusCounts* counts) {
    if (!counts->hasTaxa || !counts->hasSites) RefuseReading("could not find NTAX and NCHAR before MATRIX");
    if (counts->ntaxa > MAX_TAXA) {
        snprintf(messageBuffer, sizeof messageBuffer,
                 "The number of (%d) sequences exceeds the current limit (MAX_TAXA = %d)", counts->ntaxa,
                 MAX_TAXA);
        PrintError(messageBuffer);
    }
    if (counts->nsites > MAX_SITES) {
        snprintf(messageBuffer, sizeof messageBuffer,
                 "The number of (%d) sites exceeds the current limit (MAX_SITES = %d)", counts->nsites,
                 MAX_SITES);
        PrintError(messageBuffer);
    }
}
