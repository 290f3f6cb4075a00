// Alignment input: the alignment record, recognition of the input format,
// and the two readers.
//
// What the readers give the rest of the run: an array of ntaxa records in
// input order, every site holding one of A C G T - ? (any other code is
// stored as ?), and the counts and per-site flags in record 0. Every
// failure ends the run through PrintError; the readers return only on
// success.
#ifndef TARVELLO_INPUT_H
#define TARVELLO_INPUT_H

#include <cstdint>

struct TextStream;
struct RowDifferences;

// The name rule of every reader: a name keeps its first MAX_NAME_LENGTH
// characters; the rest of its word is still read as name, and dropped.
const int MAX_NAME_LENGTH = 49;
const int NAME_SIZE = MAX_NAME_LENGTH + 1;  // a name and its terminator

// Adds ch to a name that holds stored characters, by the name rule.
// Returns 0, storing nothing, once the name is full.
inline int AddNameCharacter(char* name, int* stored, int ch) {
    if (*stored >= MAX_NAME_LENGTH) return 0;
    name[(*stored)++] = (char)ch;
    return 1;
}

// The declarations a file makes about its codes.
struct DeclaredCodes {
    char dataType[32];      // upper-cased, cut at its first (; empty when none
    int standardSymbols;    // 1 when a SYMBOLS list holds no nucleotide letter
    // What each byte is read as, for the characters the file declares as
    // missing data, gap or match; every other byte stands for itself.
    unsigned char code[256];
    int translates;         // 1 when code is not the identity
};

struct SequenceRecord {
    char* name;  // NAME_SIZE bytes, NUL-terminated
    char* site;  // nsites codes, no terminator
    // Set in record 0 only; zero in every other record.
    int ntaxa;
    int nsites;
    // The site flags are part of the record and kept filled (and copied
    // into the reduced alignment), but no stage reads them: the analysis
    // takes what it needs from codeSets below.
    int* isGapped;     // 1 where some sequence has -
    int* isMissing;    // 1 where some sequence has ? in the input
    int* isAmbiguous;  // 1 where some code other than A C G T - ? was read
    // 1 when a NEXUS reading took the name as a quoted token: ' ... ' with
    // each inner ' doubled (ReadNexus: its whole name word is of that form;
    // the dialect readings allow blanks inside too). name then holds the
    // token as written, quotes included, cut at 49 characters like any
    // name, so a cut name has no closing quote. 0 for every other name.
    int nameQuoted;
    // Record 0 only: the block AllocateAlignment gave the rows (a row that
    // stands whole in the mapped input is used where it is instead, and its
    // site points there), and after reading, per site, the set of codes its
    // column holds (SITE_HAS_A ... below), which the analysis takes its
    // variable sites from.
    char* siteBlock;
    unsigned char* codeSets;
    // Record 0 only, while reading: 1 for a row in place that holds other
    // bytes than the six codes, which FinishAlignment passes through the
    // site-code rule.
    unsigned char* unfinishedRows;
    // Record 0 only, while reading: for each row in place, the span
    // [from, to) of the stretches that hold those other bytes (2 entries a
    // row), so that only that span is looked at again.
    int* otherSpans;
    // Record 0 only, while reading: the four lanes of each row's hash
    // (input/row_hash.h), and after it the hash of each row as it is then,
    // which equal rows share.
    uint64_t* hashLanes;
    uint64_t* rowHashes;
    // Record 0 only: the sites at which a row in place may differ from the
    // first row (where their bytes differ as written), taken while the row
    // is fresh in the cache, so that copying columns out of the rows can
    // start from the first row's codes.
    RowDifferences* differences;
    // Record 0 only: the first code, in input order, that is a letter no
    // nucleotide code uses (taxon * nsites + site + 1, 0 for none) and that
    // letter as written; refused once a reading has taken the whole file.
    long long foreignCodeIndex;
    int foreignLetter;
    // Record 0 only: what a NEXUS FORMAT or a MEGA !Format declares, or
    // null when the file declares nothing.
    DeclaredCodes* declared;
};


// The sites listed for row t are sites[begin[t]] to sites[begin[t] +
// length[t] - 1]; length[t] < 0 when the row is not listed (copy its
// columns from the row itself).
struct RowDifferences {
    int* sites;
    long long* begin;  // ntaxa entries
    int* length;       // ntaxa entries
    long long count;
    long long capacity;
    int* scratch;      // the sites of the row being listed
};

// The bits of a column's code set.
const unsigned char SITE_HAS_A = 1, SITE_HAS_C = 2, SITE_HAS_G = 4, SITE_HAS_T = 8, SITE_HAS_GAP = 16,
                    SITE_HAS_MISSING = 32;

// ntaxa zero-filled records (nameQuoted 0) with their name and site
// buffers, and record 0's flag arrays. The caller stores ntaxa and nsites
// in record 0.
SequenceRecord* AllocateAlignment(int ntaxa, int nsites, const char* label);

// Reads the whole input (PHYLIP, or NEXUS when the first line holds
// "#NEXUS") and closes the stream.
SequenceRecord* ReadAlignment(TextStream* in);

SequenceRecord* ReadPhylip(TextStream* in);
SequenceRecord* ReadNexus(TextStream* in);

// The name of a record as other programs take it: a name read in quotes by
// a NEXUS reading loses its quotes ('' is one quote). out has NAME_SIZE
// bytes. Group files and TRAITS labels are matched against it.
void PlainName(const SequenceRecord* record, char* out);

// The groups of the sequences (groups.cpp), from the source the settings
// name: a group file, a field of the names or the input's TRAITS block.
// Right after the options, before anything is written: every fault of the
// source ends the run with the error block. Sets run.sequenceGroup,
// run.groupNames and run.numGroups; does nothing without groups.
void ReadGroups();

// The layout file of --layout (layout_file.cpp): a JSON object of up to two
// members, "haplotype" and "vertex", each an object from a name (a
// haplotype's number; m1, i1, ... for the unsampled vertices) to its page
// position [x, y] in pixels. Right after the groups: an unreadable or
// malformed file ends the run with "cannot read layout file". Sets
// run.layoutPins, rounded to tenths of a pixel.
void ReadLayoutFile(const char* path);
// A pin of the layout file that names a vertex the run does not have
// (kind "haplotype" or "vertex") ends the run with this message; the
// network's check (CheckLayoutPins, output.h) calls it.
[[noreturn]] void RefuseLayoutName(const char* kind, const char* name);

// The site-code rule: stores the code ch read for sequence taxon at site,
// upper-cased, U as T; a . in a later sequence copies sequence 0's code;
// sets the site's flags; any code but A C G T - ? becomes ?. A character
// the file declares as missing data, gap or match is read as ?, - or .
// first.
void StoreSiteCode(SequenceRecord* alignment, int taxon, int site, int ch);

// Rows in place (rows_in_place.cpp). When the input is mapped and its next
// bytes are, after blanks and tabs, nsites bytes without white space (nor
// [ or ; when brackets is 1) ending at a line end or the end of the input,
// TakeRowInPlace uses them as the taxon's row where they lie, and the
// stream then stands at that line end; it returns 1 then, else 0 with
// nothing read. Such a row is taken as it is written: one pass over it,
// while it is fresh in the cache, adds its codes to the columns' code sets
// (record 0's codeSets) and lists where it differs from the first row
// (record 0's differences). FinishAlignment, run once the reading has
// taken the whole file, applies the site-code rule there to the rows in
// place that need it (only the pages that change are copied), adds the
// codes of the rows stored code by code, and sets the flags of the rows in
// place. Until then the input is left as it is, so that a reading that is
// refused later leaves the file unchanged for the next one.
int TakeRowInPlace(TextStream* in, SequenceRecord* alignment, int taxon, int nsites, int brackets);
void FinishAlignment(SequenceRecord* alignment);
// The same in two steps, for a reading that finds every row first:
// PlaceRowInPlace uses the row where it lies without passing it (the
// stream then stands at its line end; 0 with nothing read when it does not
// stand whole on its line), and PassPlacedRows, once rows 0 to count - 1
// are read, passes those in place as TakeRowInPlace does, shared among up
// to threads threads, with the same results for any number of them. It
// returns 0 when one of them holds a stop (white space): the reading is
// then to be given up.
int PlaceRowInPlace(TextStream* in, SequenceRecord* alignment, int taxon, int nsites);
int PassPlacedRows(SequenceRecord* alignment, int count, int threads);
// The span of a row in place, taken before FinishAlignment, outside which
// it holds only the six codes (from == to when it holds only them).
void UnfinishedSpan(const SequenceRecord* alignment, int taxon, int* from, int* to);

// Ends the run when the file declares other data than DNA or RNA, or when
// a code is a letter no nucleotide code uses: the last step of reading.
void CheckNucleotideData(const SequenceRecord* alignment);

// The code of the first sequence at site, as the site-code rule makes it
// (its row may still be as written).
int FirstRowCode(const SequenceRecord* alignment, int site);

// Stores the plain codes that come next in the input (A C G T in either
// case, upper-cased, and the gap and missing codes - and ?, which also set
// their sites' flags) into the taxon's row from site position on, up to
// limit; stops before the first other character. Returns the position
// reached. A fast path for the readers: these codes need no look at the
// first sequence.
int StorePlainCodes(TextStream* in, SequenceRecord* alignment, int taxon, int position, int limit);

#endif
