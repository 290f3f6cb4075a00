// What the NEXUS readings share: the header before the matrix, the comment
// rule, and the name and code rules of the matrix. Private to the input
// subsystem.
//
// ReadNexus (nexus.cpp) reads the program's own NEXUS form. When it refuses
// a file, the dialect readings (nexus_dialects.cpp) are tried in the order
// they are declared here; each reads the same header, then the whole matrix
// in its own layout, or refuses.
#ifndef TARVELLO_INPUT_NEXUS_READING_H
#define TARVELLO_INPUT_NEXUS_READING_H

#include <string>

struct SequenceRecord;
struct TextStream;

// The header (nexus_header.cpp).

// Reads from the second line up to and including the word MATRIX (every
// DIMENSIONS statement on the way sets the counts it names), refuses
// counts that were never set, ends the run on a count over a limit, and
// returns the alignment the counts call for.
SequenceRecord* ReadNexusHeaderAndAllocate(TextStream* in);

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

// The dialect readings (nexus_dialects.cpp). Each starts at the beginning
// of the input and returns the alignment or refuses.

// Row by row, as ReadNexus reads, with quoted names and state sets; the ;
// closing the matrix may follow the last code directly.
SequenceRecord* ReadNexusRows(TextStream* in);

// Interleaved: blocks of one row per sequence, each row on one line, every
// row beginning with its sequence's name.
SequenceRecord* ReadNexusInterleavedNamedRows(TextStream* in);

// Interleaved: the rows of the first block begin with the names, the rows
// of later blocks hold codes only.
SequenceRecord* ReadNexusInterleavedFirstBlockNames(TextStream* in);

#endif
