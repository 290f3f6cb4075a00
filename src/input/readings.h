// The readings of the input: today's PHYLIP and NEXUS readers first, then,
// only when they refuse a file, the other dialects in a fixed order
// (dialects.cpp). Private to the input subsystem.
//
// A reading that does not fit the file ends with RefuseReading, which hands
// the refusal back to the dispatcher instead of ending the run; limits,
// allocations and read errors still end the run at once through PrintError.
#ifndef TARVELLO_INPUT_READINGS_H
#define TARVELLO_INPUT_READINGS_H

#include <string>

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

// Today's PHYLIP rules that the readings of other dialects share
// (phylip.cpp). The counts are read from at most this many characters of
// the first line.
const int PHYLIP_HEADER_LENGTH = 254;

// Reads "%d %d" from the header text and checks the counts as the PHYLIP
// reader does: too few numbers is a refusal; counts of 0 or less and the
// limits end the run. Returns the index of the text after the counts.
int CheckPhylipCounts(const char* header, int* ntaxa, int* nsites);

// Ends the run with the limit messages when ntaxa > MAX_TAXA or nsites >
// MAX_SITES.
void CheckAlignmentLimits(int ntaxa, int nsites);

#endif
