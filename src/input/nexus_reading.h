// What the NEXUS readings share: the header before the matrix, the comment
// rule, and the name and code rules of the matrix. Private to the input
// subsystem.
//
// ReadNexus (nexus.cpp) reads the program's own NEXUS form. When it refuses
// a file, the NEXUS dialect readings (declared in readings.h) are tried;
// each reads the same header, then the whole matrix in its own layout, or
// refuses.
#ifndef TARVELLO_INPUT_NEXUS_READING_H
#define TARVELLO_INPUT_NEXUS_READING_H

#include <string>
#include <vector>

struct DeclaredCodes;
struct SequenceRecord;
struct TextStream;

// The header (nexus_header.cpp).

// Reads from the second line up to and including the word MATRIX (every
// DIMENSIONS statement on the way sets the counts it names), refuses
// counts that were never set, ends the run on a count over a limit, and
// returns the alignment the counts call for.
SequenceRecord* ReadNexusHeaderAndAllocate(TextStream* in);

// A taxon label of a TAXLABELS statement, as written (a quoted one with
// its quotes).
struct NexusLabel {
    std::string written;
    int quoted;
};

// What a header read statement by statement tells about the matrix.
struct NexusMatrixLayout {
    std::vector<NexusLabel> labels;  // of the last TAXLABELS statement
    int noLabels;                    // FORMAT NOLABELS
    int interleaved;                 // FORMAT INTERLEAVE, not INTERLEAVE=NO
};

// The same header read from the start of the input with every statement
// recognised wherever the lines break, several to a line included; layout,
// when given, receives the labels and the FORMAT's layout words.
SequenceRecord* ReadNexusStatementsAndAllocate(TextStream* in, NexusMatrixLayout* layout);

// The refusal of a header that the input ends in.
extern const char* const END_BEFORE_MATRIX;

// 1 for the two refusals of the header itself (no MATRIX, no counts).
int IsNexusHeaderRefusal(const std::string& message);

// Reads the labels of a TAXLABELS statement up to and including its ;
// (nexus_format.cpp).
void ReadTaxonLabels(TextStream* in, std::vector<NexusLabel>* labels);

// What a FORMAT statement says (nexus_format.cpp). codes is null when it
// declares nothing that changes the reading or the data type is DNA.
struct NexusFormat {
    DeclaredCodes* codes = nullptr;
    int noLabels = 0;
    int interleaved = 0;
    ~NexusFormat();
};

// Reads the words of a FORMAT statement (upper-cased, each followed by a
// blank): DATATYPE, SYMBOLS, MISSING, GAP, MATCHCHAR, NOLABELS and
// INTERLEAVE; the others are passed over.
void ReadNexusFormat(const std::string& statement, NexusFormat* format);

// While the dispatcher tries its readings of one file, the header is read
// once: the readings after the first pass over it to the matrix.
void StartNexusHeaderMemo();
void EndNexusHeaderMemo();

// 1 when a FORMAT statement of the header, read from where the stream
// stands (the line after the first), says INTERLEAVE, INTERLEAVE=YES or
// the like, not INTERLEAVE=NO; 0 also for a header that refuses the
// reading. The stream is left where it stood.
int NexusDeclaresInterleave(TextStream* in);

// Reads up to and including the next ]; an unclosed comment runs to the end.
void SkipComment(TextStream* in);

// Reads the next character with every comment passed over, as if the
// comments were not in the file.
int GetCharSkippingComments(TextStream* in);

// The name rule and the code rule of the dialect readings
// (nexus_matrix_tokens.cpp).

// The reading position in a matrix: ch is the character read last, with
// comments passed over.
struct MatrixCursor {
    TextStream* in;
    int ch;
};

void AdvanceCursor(MatrixCursor* cursor);

// The name that begins at the cursor. A name that begins with ' runs to the
// closing ' ('' inside stands for one quote), blanks included, and must be
// followed by white space; any other name is a word up to white space.
// record, when given, receives the name as written (a quoted one with its
// quotes), cut at 49 characters, and its nameQuoted flag. value receives
// the name as NEXUS compares names: unquoted, '' as one quote, and in a
// word each _ as a blank. Refuses a quoted name that its line does not
// close. Leaves the cursor on the character after the name.
void ReadNexusName(MatrixCursor* cursor, SequenceRecord* record, std::string* value);

// Two names are one name when their values agree, letter case aside.
int IsSameNexusName(const std::string& value, const std::string& other);

// Stores the code at the cursor at site *position of the taxon's row, by
// the site-code rule, then the plain codes that follow it directly, and
// moves the cursor past them; *position advances by the codes stored. A
// state set, {CT} or (CT), is one code, an ambiguous one; a set that is
// empty or not closed on its line, a closing brace or parenthesis of no
// set, and a quote refuse the reading.
void StoreNexusCode(MatrixCursor* cursor, SequenceRecord* alignment, int taxon, int* position);

// Follows a name word of ReadNexus one character at a time, to tell whether
// the whole word is a well-formed quoted token: ' then any characters, each
// inner ' doubled, then the closing '.
struct QuotedWordCheck {
    int state;
};

void StartQuotedWordCheck(QuotedWordCheck* check);
void FeedQuotedWordCheck(QuotedWordCheck* check, int ch);
int IsQuotedWord(const QuotedWordCheck* check);

#endif
