// The NEXUS dialects that ReadNexus refuses: quoted names with blanks,
// state sets, and interleaved matrices with the names in every block or in
// the first block only. Each reading takes the whole matrix or refuses it:
// ntaxa rows of nsites codes, and nothing but white space and comments
// before the ; that closes the matrix (or a line end and then the end of
// the input). What follows the ; is not read.
#include "input/input.h"
#include "input/nexus_reading.h"
#include "input/readings.h"
#include "base/text_stream.h"

#include <vector>

namespace {

void SkipWhiteSpace(MatrixCursor* cursor) {
    while (cursor->ch != TEXT_EOF && IsWhiteSpace(cursor->ch)) AdvanceCursor(cursor);
}

// The first line (read as ReadAlignment reads it), the header and the
// alignment the counts call for; or, with anyLayout, the header read
// statement by statement from the start. The cursor stands on the first
// character after MATRIX.
SequenceRecord* StartMatrix(TextStream* in, MatrixCursor* cursor, int anyLayout) {
    SequenceRecord* alignment;
    if (anyLayout) {
        alignment = ReadNexusStatementsAndAllocate(in, nullptr);
    } else {
        char firstLine[FIRST_LINE_SIZE];
        ReadUpperCaseLineTrackingComments(in, firstLine, FIRST_LINE_SIZE);
        alignment = ReadNexusHeaderAndAllocate(in);
    }
    cursor->in = in;
    cursor->ch = GetCharSkippingComments(in);
    return alignment;
}

// The codes of one row of an interleaved block, up to its line end or the
// ; that closes the matrix. Returns the site after the last code stored.
int ReadLineOfCodes(MatrixCursor* cursor, SequenceRecord* alignment, int taxon, int position) {
    for (;;) {
        int ch = cursor->ch;
        if (ch == TEXT_EOF || ch == ';' || IsLineEnd(ch)) return position;
        if (IsWhiteSpace(ch)) {
            AdvanceCursor(cursor);
            continue;
        }
        if (position == alignment->nsites) RefuseReading("a row runs past the last site");
        StoreNexusCode(cursor, alignment, taxon, &position);
    }
}

// Blocks of ntaxa rows, one line each, every row of a block as long as its
// first; the names begin every row, or only those of the first block. In
// that second layout nothing but the order ties a row to its sequence, so
// every block but the last must be as wide as the first and the last no
// wider.
SequenceRecord* ReadInterleaved(TextStream* in, int namesInEveryBlock, int anyLayout) {
    MatrixCursor cursor;
    SequenceRecord* alignment = StartMatrix(in, &cursor, anyLayout);
    RefusalGuard guard = {alignment};
    const int ntaxa = alignment->ntaxa, nsites = alignment->nsites;

    std::vector<std::string> firstNames(namesInEveryBlock ? (size_t)ntaxa : 0);
    std::string name;
    int blockStart = 0, block = 0, firstWidth = 0, narrowBlockSeen = 0, closed = 0;
    while (!closed) {
        SkipWhiteSpace(&cursor);
        if (cursor.ch == ';' || cursor.ch == TEXT_EOF) break;
        if (blockStart == nsites) RefuseReading("a row after the last site");
        int width = 0;
        for (int t = 0; t < ntaxa; t++) {
            if (t > 0) {
                SkipWhiteSpace(&cursor);
                if (cursor.ch == ';' || cursor.ch == TEXT_EOF) RefuseReading("the matrix ends inside a block");
            }
            if (namesInEveryBlock) {
                ReadNexusName(&cursor, block == 0 ? &alignment[t] : nullptr, &name);
                if (block == 0)
                    firstNames[(size_t)t] = name;
                else if (!IsSameNexusName(name, firstNames[(size_t)t]))
                    RefuseReading("a row of a later block is named for another sequence");
            } else if (block == 0) {
                ReadNexusName(&cursor, &alignment[t], nullptr);
            }
            int rowWidth = ReadLineOfCodes(&cursor, alignment, t, blockStart) - blockStart;
            if (rowWidth == 0) RefuseReading("a row without codes");
            if (t == 0) width = rowWidth;
            if (rowWidth != width) RefuseReading("the rows of a block differ in length");
            if (cursor.ch == TEXT_EOF) RefuseReading("the input ends right after a code");
            if (cursor.ch == ';') {
                if (t < ntaxa - 1) RefuseReading("the matrix ends inside a block");
                closed = 1;
            }
        }
        if (!namesInEveryBlock) {
            if (block == 0) firstWidth = width;
            if (narrowBlockSeen || width > firstWidth) RefuseReading("the blocks differ in width");
            if (width < firstWidth) narrowBlockSeen = 1;
        }
        blockStart += width;
        block++;
    }
    if (blockStart < nsites) RefuseReading("the blocks end before the last site");
    guard.alignment = nullptr;
    return alignment;
}

// Row by row: see ReadNexusRows.
SequenceRecord* ReadRows(TextStream* in, int anyLayout) {
    MatrixCursor cursor;
    SequenceRecord* alignment = StartMatrix(in, &cursor, anyLayout);
    RefusalGuard guard = {alignment};
    const int ntaxa = alignment->ntaxa, nsites = alignment->nsites;

    for (int t = 0; t < ntaxa; t++) {
        SkipWhiteSpace(&cursor);
        if (cursor.ch == ';' || cursor.ch == TEXT_EOF) RefuseReading("the matrix ends before its last row");
        ReadNexusName(&cursor, &alignment[t], nullptr);
        int position = 0;
        while (position < nsites) {
            if (cursor.ch == ';' || cursor.ch == TEXT_EOF) RefuseReading("a row ends before its last site");
            if (IsWhiteSpace(cursor.ch))
                AdvanceCursor(&cursor);
            else
                StoreNexusCode(&cursor, alignment, t, &position);
        }
        if (cursor.ch == ';' && t < ntaxa - 1) RefuseReading("the matrix ends before its last row");
        // Also the end of the input right after the last code.
        if (cursor.ch != ';' && !IsWhiteSpace(cursor.ch)) RefuseReading("a row runs past the last site");
    }
    SkipWhiteSpace(&cursor);
    if (cursor.ch != ';' && cursor.ch != TEXT_EOF) RefuseReading("a row after the last sequence");
    guard.alignment = nullptr;
    return alignment;
}

}  // namespace

SequenceRecord* ReadNexusRows(TextStream* in) { return ReadRows(in, 0); }

SequenceRecord* ReadNexusInterleavedNamedRows(TextStream* in) { return ReadInterleaved(in, 1, 0); }

SequenceRecord* ReadNexusInterleavedFirstBlockNames(TextStream* in) { return ReadInterleaved(in, 0, 0); }

SequenceRecord* ReadNexusRowsAnyLayout(TextStream* in) { return ReadRows(in, 1); }

SequenceRecord* ReadNexusInterleavedNamedRowsAnyLayout(TextStream* in) { return ReadInterleaved(in, 1, 1); }

SequenceRecord* ReadNexusInterleavedFirstBlockNamesAnyLayout(TextStream* in) { return ReadInterleaved(in, 0, 1); }
