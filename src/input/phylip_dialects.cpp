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

// A nucleotide or ambiguity letter of either case, -, ? or . : what a
// strict name that ends in codes would have taken from its row.
int IsNucleotideCode(int ch) {
    static const char codes[] = "ACGTURYSWKMBDHVN-?.";
    for (const char* c = codes; *c != '\0'; c++)
        if (ToUpper(ch) == *c) return 1;
    return 0;
}

// Whether the first-word names would fit the rows to another length: in
// a file where every strict name is a word, a blank and codes ("seq01
// ACGT" before AAAACCCC), the codes of every name belong to its row when
// each name gives the row the same number of them. Such a file is not
// taken with strict names: which length is meant is a guess.
struct FirstWordFit {
    long long extraCodes = -1;  // the codes after the first word of the first name field
    int fits = 1;
};

void NoteStrictNameField(FirstWordFit* fit, int taxon, const std::string& line) {
    size_t field = line.size() < STRICT_NAME_LENGTH ? line.size() : STRICT_NAME_LENGTH;
    size_t wordEnd = 0;
    while (wordEnd < field && line[wordEnd] == ' ') wordEnd++;
    while (wordEnd < field && line[wordEnd] != ' ') wordEnd++;
    long long extra = 0;
    for (size_t i = wordEnd; i < field; i++) {
        if (line[i] == ' ') continue;
        if (!IsNucleotideCode((unsigned char)line[i])) extra = -1;
        if (extra >= 0) extra++;
    }
    // A first word that reaches the codes is no name followed by codes.
    if (wordEnd == field && field == STRICT_NAME_LENGTH && line.size() > field && line[field] != ' ') extra = -1;
    if (taxon == 0) fit->extraCodes = extra;
    if (extra < 0 || extra != fit->extraCodes) fit->fits = 0;
}

void RefuseStrictNamesHoldingCodes(const FirstWordFit& fit) {
    if (fit.fits && fit.extraCodes > 0) RefuseReading("every strict name ends in codes of its row");
}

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

// One reading of a file in a PHYLIP layout: the alignment its header line
// calls for, the line read last, and how the names are taken.
struct PhylipRows {
    TextStream* in;
    SequenceRecord* alignment;
    std::string line;
    NameRule storeName;
    FirstWordFit fit;
};

// Reads the next line that holds something, or refuses the reading.
void ReadRowLine(PhylipRows* rows) {
    if (!ReadFilledLine(rows->in, &rows->line)) RefuseReading("the input ends before the last row");
}

// The name at the start of the line just read, for the taxon's row; returns
// where the codes begin.
size_t TakeName(PhylipRows* rows, int taxon) {
    size_t from = rows->storeName(rows->alignment, taxon, rows->line);
    if (rows->storeName == StoreStrictName) NoteStrictNameField(&rows->fit, taxon, rows->line);
    return from;
}

// The rows in blocks of ntaxa lines, the names in the first block only.
void ReadInterleavedRows(PhylipRows* rows) {
    const std::string& line = rows->line;
    const int ntaxa = rows->alignment->ntaxa, nsites = rows->alignment->nsites;
    long long position = 0;
    for (int block = 0; position < nsites; block++) {
        long long width = 0;
        for (int t = 0; t < ntaxa; t++) {
            ReadRowLine(rows);
            size_t from = block == 0 ? TakeName(rows, t) : 0;
            long long codes = LineCodes(line, from);
            if (t == 0) width = codes;
            if (codes != width || width == 0 || position + width > nsites)
                RefuseReading("the rows of a block differ in length");
            StoreRowCodes(rows->alignment, t, position, line.data() + from, line.size() - from);
        }
        position += width;
    }
}

// Each sequence in turn: a name line with the first codes, then lines of
// codes until the row has nsites of them.
void ReadWrappedRows(PhylipRows* rows) {
    const std::string& line = rows->line;
    const int ntaxa = rows->alignment->ntaxa, nsites = rows->alignment->nsites;
    for (int t = 0; t < ntaxa; t++) {
        ReadRowLine(rows);
        size_t from = TakeName(rows, t);
        long long codes = LineCodes(line, from);
        if (codes == 0) RefuseReading("a name line without codes");
        long long position = 0;
        for (;;) {
            if (position + codes > nsites) RefuseReading("a row longer than nsites");
            StoreRowCodes(rows->alignment, t, position, line.data() + from, line.size() - from);
            position += codes;
            if (position == nsites) break;
            ReadRowLine(rows);
            from = 0;
            codes = LineCodes(line, from);
        }
    }
}

// The header line and the alignment its counts call for, the rows in the
// layout readRows reads, then nothing but blank lines.
SequenceRecord* ReadPhylipLayout(TextStream* in, NameRule storeName, void (*readRows)(PhylipRows*)) {
    PhylipRows rows = {in, nullptr, std::string(), storeName, FirstWordFit()};
    int ntaxa = 0;
    int nsites = 0;
    ReadPhylipHeaderLine(in, &rows.line, &ntaxa, &nsites);
    rows.alignment = AllocateReadAlignment(ntaxa, nsites);
    RefusalGuard guard = {rows.alignment};
    readRows(&rows);
    RefuseStrictNamesHoldingCodes(rows.fit);
    RequireOnlyBlankLines(in, &rows.line);
    guard.alignment = nullptr;
    return rows.alignment;
}

}  // namespace

SequenceRecord* ReadStrictInterleaved(TextStream* in) { return ReadPhylipLayout(in, StoreStrictName, ReadInterleavedRows); }

SequenceRecord* ReadStrictWrapped(TextStream* in) { return ReadPhylipLayout(in, StoreStrictName, ReadWrappedRows); }

SequenceRecord* ReadFirstWordWrapped(TextStream* in) { return ReadPhylipLayout(in, StoreFirstWordName, ReadWrappedRows); }
