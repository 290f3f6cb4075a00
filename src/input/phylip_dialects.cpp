// PHYLIP files that the PHYLIP reader refuses, read in the layouts other
// programs write: the name in the first 10 characters of its row (blanks
// inside, or glued to the codes), the rows interleaved in blocks or each
// wrapped over several lines; or a first-word name with a wrapped row.
//
// The counts come from the header line as the PHYLIP reader takes them.
// A reading fits only when every row has exactly nsites codes, the rows of
// a block are equally long, each name line holds codes, and nothing but
// blank lines follows the last row.
#include "input/dialect_rows.h"
#include "input/input.h"
#include "input/readings.h"
#include "base/text_stream.h"

#include <string>

namespace {

const size_t STRICT_NAME_LENGTH = 10;

// The strict name: the first 10 characters of the line (fewer on a shorter
// line) with trailing blanks removed, leading and inner blanks kept. A tab
// in them means the names are not in fixed columns. Returns where the
// codes begin.
size_t StoreStrictName(SequenceRecord* alignment, int taxon, const std::string& line) {
    size_t field = line.size() < STRICT_NAME_LENGTH ? line.size() : STRICT_NAME_LENGTH;
    for (size_t i = 0; i < field; i++)
        if (line[i] != ' ' && IsLineBlank((unsigned char)line[i])) RefuseReading("a tab in a strict name");
    size_t end = field;
    while (end > 0 && line[end - 1] == ' ') end--;
    StoreName(alignment, taxon, line.data(), end);
    return field;
}

using NameRule = size_t (*)(SequenceRecord* alignment, int taxon, const std::string& line);

// The codes of line from index from on; refuses a line with other
// characters.
long long LineCodes(const std::string& line, size_t from) {
    long long codes = CountRowCodes(line.data() + from, line.size() - from);
    if (codes < 0) RefuseReading("a row holds a character that is not a code");
    return codes;
}

void RequireOnlyBlankLines(TextStream* in, std::string* line) {
    if (ReadFilledLine(in, line)) RefuseReading("text after the last row");
}

// The header line and the alignment its counts call for.
SequenceRecord* ReadHeaderLineAndAllocate(TextStream* in, std::string* line) {
    int ntaxa = 0;
    int nsites = 0;
    ReadPhylipHeaderLine(in, line, &ntaxa, &nsites);
    return AllocateReadAlignment(ntaxa, nsites);
}

// The rows in blocks of ntaxa lines, the names in the first block only.
SequenceRecord* ReadInterleavedRows(TextStream* in, NameRule storeName) {
    std::string line;
    SequenceRecord* alignment = ReadHeaderLineAndAllocate(in, &line);
    RefusalGuard guard = {alignment};
    const int ntaxa = alignment->ntaxa, nsites = alignment->nsites;

    long long position = 0;
    for (int block = 0; position < nsites; block++) {
        long long width = 0;
        for (int t = 0; t < ntaxa; t++) {
            if (!ReadFilledLine(in, &line)) RefuseReading("the input ends before the last row");
            size_t from = block == 0 ? storeName(alignment, t, line) : 0;
            long long codes = LineCodes(line, from);
            if (t == 0) width = codes;
            if (codes != width || width == 0 || position + width > nsites)
                RefuseReading("the rows of a block differ in length");
            StoreRowCodes(alignment, t, position, line.data() + from, line.size() - from);
        }
        position += width;
    }
    RequireOnlyBlankLines(in, &line);
    guard.alignment = nullptr;
    return alignment;
}

// Each sequence in turn: a name line with the first codes, then lines of
// codes until the row has nsites of them.
SequenceRecord* ReadWrappedRows(TextStream* in, NameRule storeName) {
    std::string line;
    SequenceRecord* alignment = ReadHeaderLineAndAllocate(in, &line);
    RefusalGuard guard = {alignment};
    const int ntaxa = alignment->ntaxa, nsites = alignment->nsites;

    for (int t = 0; t < ntaxa; t++) {
        if (!ReadFilledLine(in, &line)) RefuseReading("the input ends before the last row");
        size_t from = storeName(alignment, t, line);
        long long codes = LineCodes(line, from);
        if (codes == 0) RefuseReading("a name line without codes");
        long long position = 0;
        for (;;) {
            if (position + codes > nsites) RefuseReading("a row longer than nsites");
            StoreRowCodes(alignment, t, position, line.data() + from, line.size() - from);
            position += codes;
            if (position == nsites) break;
            if (!ReadFilledLine(in, &line)) RefuseReading("the input ends before the last row");
            from = 0;
            codes = LineCodes(line, from);
        }
    }
    RequireOnlyBlankLines(in, &line);
    guard.alignment = nullptr;
    return alignment;
}

}  // namespace

SequenceRecord* ReadStrictInterleaved(TextStream* in) { return ReadInterleavedRows(in, StoreStrictName); }

SequenceRecord* ReadStrictWrapped(TextStream* in) { return ReadWrappedRows(in, StoreStrictName); }

SequenceRecord* ReadFirstWordWrapped(TextStream* in) { return ReadWrappedRows(in, StoreFirstWordName); }
