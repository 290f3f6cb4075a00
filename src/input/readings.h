// The readings of the input: today's PHYLIP and NEXUS readers first, then,
// only when they refuse a file, the other dialects in a fixed order
// (dialects.cpp). Private to the input subsystem.
//
// A reading that does not fit the file ends with RefuseReading, which hands
// the refusal back to the dispatcher instead of ending the run; limits,
// allocations and read errors still end the run at once through PrintError.
#ifndef TARVELLO_INPUT_READINGS_H
#define TARVELLO_INPUT_READINGS_H

#include "base/text_stream.h"

#include <climits>
#include <cstddef>
#include <string>

struct DeclaredCodes;
struct SequenceRecord;
struct TextStream;

struct ReadingRefused {
    std::string message;
    // 1: this refusal is the run's answer, no later reading is tried (a file
    // that is plainly FASTA or Clustal but not aligned).
    int isFinal;
};

// Ends the current reading: the message is today's refusal, reported when no
// other reading fits either.
[[noreturn]] void RefuseReading(const char* message);

// Ends the current reading and the run's reading altogether with message.
[[noreturn]] void RefuseFinally(const char* message);

// Releases what AllocateAlignment obtained, for a reading that is refused.
void FreeAlignment(SequenceRecord* alignment);
void FreeRowDifferences(SequenceRecord* alignment);

// Frees the alignment it holds when the reading is refused part way.
struct RefusalGuard {
    SequenceRecord* alignment;
    ~RefusalGuard() {
        if (alignment != nullptr) FreeAlignment(alignment);
    }
};

// The first reading is today's reader for the format the first line names
// (it goes on from the second line); the others start again from the
// beginning of the input. Returns the first alignment that a reading takes
// whole, or ends the run with the first reading's refusal.
SequenceRecord* ReadAnyDialect(TextStream* in, int isNexus);

// The readings ReadAnyDialect tries after today's readers, in the orders
// dialects.cpp gives. Each starts at the beginning of the input and returns
// the alignment or refuses.

// fasta.cpp: records that begin with a > line.
SequenceRecord* ReadFasta(TextStream* in);
// clustal.cpp: a CLUSTAL first line, then blocks of named rows.
SequenceRecord* ReadClustal(TextStream* in);
// phylip_dialects.cpp: names in the first 10 characters of a row, the rows
// interleaved in blocks, or each row wrapped over several lines; or
// first-word names with wrapped rows.
SequenceRecord* ReadStrictInterleaved(TextStream* in);
SequenceRecord* ReadStrictWrapped(TextStream* in);
SequenceRecord* ReadFirstWordWrapped(TextStream* in);
// paml.cpp: names on lines of their own (or before two blanks), position
// numbers, option letters, the first of several data sets.
SequenceRecord* ReadPamlStyle(TextStream* in);
// mega.cpp: a #mega first line, ! commands, #name rows.
SequenceRecord* ReadMega(TextStream* in);

// nexus_dialects.cpp: row by row, as ReadNexus reads, with quoted names and
// state sets; the ; closing the matrix may follow the last code directly.
SequenceRecord* ReadNexusRows(TextStream* in);
// Interleaved: blocks of one row per sequence, each row on one line, every
// row beginning with its sequence's name.
SequenceRecord* ReadNexusInterleavedNamedRows(TextStream* in);
// Interleaved: the rows of the first block begin with the names, the rows
// of later blocks hold codes only.
SequenceRecord* ReadNexusInterleavedFirstBlockNames(TextStream* in);
// The three readings above after a header read statement by statement,
// for a file whose header is refused as the lines break.
SequenceRecord* ReadNexusRowsAnyLayout(TextStream* in);
SequenceRecord* ReadNexusInterleavedNamedRowsAnyLayout(TextStream* in);
SequenceRecord* ReadNexusInterleavedFirstBlockNamesAnyLayout(TextStream* in);
// nexus_nolabels.cpp: FORMAT NOLABELS, rows of codes only in the order of
// TAXLABELS, sequential or interleaved.
SequenceRecord* ReadNexusNoLabels(TextStream* in);

// The alignment of ntaxa rows of nsites codes under the label
// "alignment", with its counts stored in record 0 (alignment.cpp).
SequenceRecord* AllocateReadAlignment(int ntaxa, int nsites);

// A count for a message: counts found by reading may pass the 32-bit range.
inline int CappedCount(long long count) { return count > INT_MAX ? INT_MAX : (int)count; }

// Ends the run with the limit messages when ntaxa > MAX_TAXA or nsites >
// MAX_SITES (alignment.cpp).
void CheckAlignmentLimits(long long ntaxa, long long nsites);

// The first line of the input is read into a buffer of this size, as
// ReadUpperCaseLineTrackingComments reads it: a NEXUS file is one whose
// first 49 characters hold #NEXUS, whatever follows. Its own constant: the
// bound belongs to the recognition of the format, not to the names.
const int FIRST_LINE_SIZE = 50;

// Reads one line, upper-cased, into buffer (at most size - 1 characters are
// stored, the rest of the line is dropped), the way the first line and the
// second line of a NEXUS file are read. The line end is not stored.
// Returns 1 when the line leaves a [ comment open, else 0 (alignment.cpp).
int ReadUpperCaseLineTrackingComments(TextStream* in, char* buffer, int size);

// What a character means to ReadUpperCaseWord's caller.
enum WordCharacter { KEEP_CHARACTER, PASS_OVER_CHARACTER, END_OF_WORD };

// Reads a word into buffer (size bytes with its NUL), upper-cased, as the
// first line, the second line and the header words of a NEXUS file are
// read: rule(ch, stored) says of each character read whether it is kept,
// passed over or ends the word. Once the buffer is full, the rest of the
// word up to a byte of wordEnd is passed over unread by the rule; that
// byte is read next.
template <typename Rule>
void ReadUpperCaseWord(TextStream* in, char* buffer, int size, const ByteSet& wordEnd, Rule rule) {
    int stored = 0;
    for (;;) {
        const int ch = TextGetChar(in);
        const WordCharacter meaning = rule(ch, stored);
        if (meaning == END_OF_WORD) break;
        if (meaning == PASS_OVER_CHARACTER) continue;
        if (stored < size - 1)
            buffer[stored++] = (char)ToUpper(ch);
        else
            TextSkipUntil(in, wordEnd);
    }
    buffer[stored] = '\0';
}

// Goes back to the start of the input and reads its first line as
// ReadAlignment reads it: the stream then stands where today's readers of
// PHYLIP and NEXUS begin (alignment.cpp).
void RewindToSecondLine(TextStream* in);

// The name of a PHYLIP row (phylip.cpp): the next word, after white space,
// which is pushed back after it; the name keeps what the name rule keeps
// (input.h), and a NUL. Returns 1, or 0 when the input ended before the
// word began (name left unchanged).
int ScanName(TextStream* in, char* name);

// Format statements (declared_codes.cpp): NEXUS FORMAT, MEGA !Format.

// One setting: a key, upper-cased, with = and a value when an = follows
// (blanks around it allowed); a value in ' or " quotes is taken without
// them, blanks included.
struct FormatSetting {
    std::string key;
    std::string value;
    int hasValue;
    int quoted;
};

// Reads the setting that starts at *at of text (after blanks); returns 0
// at the end of text or at a ;.
int ReadFormatSetting(const std::string& text, size_t* at, FormatSetting* setting);

// The one character a MISSING, GAP or MATCHCHAR setting names, bare or
// quoted as 'x' or "x"; 0 for any other value.
int DeclaredCharacter(const FormatSetting& setting);

// DNA, RNA, NUCLEOTIDE or no data type (an empty one).
int IsNucleotideDataType(const char* dataType);

// The declared codes of a file (missing, gap and match 0 when not
// declared), or null when they read as a file that declares nothing.
DeclaredCodes* DeclareCodes(const std::string& dataType, int standardSymbols, int missing, int gap, int match);

// The PHYLIP reader's refusal of a first line without the two counts.
extern const char* const NOT_PHYLIP;

// The longest line (or NEXUS name) a reading copies: far more than any row
// or name of an alignment within the limits, and it bounds the memory a
// huge file that is no alignment takes. (Rows used where they lie in the
// mapped input are not copied.)
const size_t MAX_READING_LINE = 1 << 20;

// Reads one line like TextReadLine; a line longer than MAX_READING_LINE
// refuses the reading (dialect_rows.cpp).
int ReadBoundedLine(TextStream* in, std::string* line);

// The first line of a PHYLIP file, read whole, and its counts as the
// PHYLIP reader takes them (phylip.cpp): for the readings of the other
// PHYLIP dialects. Returns the index in line of the text after the counts.
size_t ReadPhylipHeaderLine(TextStream* in, std::string* line, int* ntaxa, int* nsites);

#endif
