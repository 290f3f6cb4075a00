// The PHYLIP reader: a header line with the two counts, then one or more
// blocks of rows (names in the first block only), sequential or interleaved.
#include "input/input.h"
#include "input/readings.h"
#include "base/run_state.h"
#include "base/text_stream.h"

#include <string>

const char* const NOT_PHYLIP = "the input file does not seem to be a valid Phylip file";

namespace {

// The counts are read from at most this many characters of the first line.
const int PHYLIP_HEADER_CHARACTERS = 254;

// Reads "%d %d" from the header text and checks the counts: too few
// numbers is a refusal; counts of 0 or less and the limits end the run.
// Returns the index of the text after the counts.
int CheckPhylipCounts(const char* header, int* ntaxa, int* nsites) {
    int cursor = 0;
    // "%d %d": the blank between the numbers matches any white space, none too.
    int scanned = StringScanInt(header, &cursor, ntaxa);
    if (scanned == 1) scanned += StringScanInt(header, &cursor, nsites);

    if (scanned < 2) RefuseReading(NOT_PHYLIP);
    if (*ntaxa <= 0) PrintError("number of taxa is <= 0");
    if (*nsites <= 0) PrintError("number of sites is <= 0");
    CheckAlignmentLimits(*ntaxa, *nsites);
    return cursor;
}

// The counts from the start of the first line; the rest of a longer line
// is left in the input, where the reader takes it for the first row.
void ReadPhylipHeaderStart(TextStream* in, int* ntaxa, int* nsites) {
    char header[PHYLIP_HEADER_CHARACTERS + 1];
    TextReadLineStart(in, header, sizeof header);
    CheckPhylipCounts(header, ntaxa, nsites);
}

// Reads one row's codes from the current character to the line end (a line
// feed, a carriage return or the end of the input). Codes past nsites are
// counted but not stored. Returns the position after the last code.
long long ReadRowCodes(TextStream* in, SequenceRecord* alignment, int taxon, long long position, int nsites) {
    for (;;) {
        if (position < nsites)
            position = StorePlainCodes(in, alignment, taxon, (int)position, nsites);
        else
            position += TextSkipUntil(in, WHITE_SPACE);  // every one of them counts
        int ch = TextGetChar(in);
        if (ch == TEXT_EOF || IsLineEnd(ch)) return position;
        if (IsLineBlank(ch)) continue;
        if (position < nsites) StoreSiteCode(alignment, taxon, (int)position, ch);
        position++;
    }
}

// Skips the line ends after a row and returns the first other character,
// which is pushed back to be read again.
int SkipLineEnds(TextStream* in) {
    int ch = TextGetChar(in);
    while (IsLineEnd(ch)) ch = TextGetChar(in);
    TextUngetChar(in, ch);
    return ch;
}

}  // namespace

int ScanName(TextStream* in, char* name) {
    int ch = TextGetChar(in);
    while (IsWhiteSpace(ch)) ch = TextGetChar(in);
    if (ch == TEXT_EOF) return 0;
    int stored = 0;
    while (ch != TEXT_EOF && !IsWhiteSpace(ch)) {
        // Past the cut the rest of the word is passed over at once.
        if (!AddNameCharacter(name, &stored, ch)) TextSkipUntil(in, WHITE_SPACE);
        ch = TextGetChar(in);
    }
    TextUngetChar(in, ch);
    name[stored] = '\0';
    return 1;
}

size_t ReadPhylipHeaderLine(TextStream* in, std::string* line, int* ntaxa, int* nsites) {
    ReadBoundedLine(in, line);
    std::string counted = line->substr(0, PHYLIP_HEADER_CHARACTERS);
    return (size_t)CheckPhylipCounts(counted.c_str(), ntaxa, nsites);
}

SequenceRecord* ReadPhylip(TextStream* in) {
    TextRewind(in);
    int ntaxa = 0;
    int nsites = 0;
    ReadPhylipHeaderStart(in, &ntaxa, &nsites);

    SequenceRecord* alignment = AllocateReadAlignment(ntaxa, nsites);
    RefusalGuard guard = {alignment};

    int ch = TextGetChar(in);
    while (IsWhiteSpace(ch)) ch = TextGetChar(in);
    TextUngetChar(in, ch);

    long long position = 0;
    long long blockStart = 0;
    int blockCount = 0;
    int taxon = 0;
    // Every row of a block must reach as far as its first row: the first row
    // that does not is remembered and reported once the block is complete.
    long long firstRowLength = 0;
    int unequalRow = -1;
    long long unequalRowLength = 0;
    int afterRow = TEXT_EOF;

    while (position < nsites) {
        if (TextAtEnd(in)) RefuseReading("there seems to be less taxa than expected");
        if (blockCount == 0) ScanName(in, alignment[taxon].name);
        // A sequential row written whole on its line is used where it lies.
        if (blockCount == 0 && TakeRowInPlace(in, alignment, taxon, nsites, 0)) position = nsites;
        position = ReadRowCodes(in, alignment, taxon, position, nsites);
        afterRow = SkipLineEnds(in);

        long long rowLength = position - blockStart;
        if (taxon == 0) {
            firstRowLength = rowLength;
            unequalRow = -1;
        } else if (unequalRow < 0 && rowLength != firstRowLength) {
            unequalRow = taxon;
            unequalRowLength = rowLength;
        }

        if (taxon < ntaxa - 1) {
            taxon++;
            position = blockStart;
            continue;
        }
        blockCount++;
        if (position > nsites) RefuseReading("some sequence could be longer than expected");
        if (unequalRow >= 0) {
            snprintf(messageBuffer, sizeof messageBuffer, "block %d: sequence %d has %lld sites, sequence %d has %lld",
                     blockCount, 1, firstRowLength, unequalRow + 1, unequalRowLength);
            RefuseReading(messageBuffer);
        }
        taxon = 0;
        blockStart = position;
    }

    // Text that starts at the beginning of the line after the last block (a
    // tree, another data set) is left alone; an indented line means rows
    // were left over.
    if (!TextAtEnd(in) && IsWhiteSpace(afterRow)) {
        ch = TextGetChar(in);
        while (IsWhiteSpace(ch)) ch = TextGetChar(in);
        if (ch != TEXT_EOF) RefuseReading("there might be more taxa than expected");
    }
    guard.alignment = nullptr;
    return alignment;
}
