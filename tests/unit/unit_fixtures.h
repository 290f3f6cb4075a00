// Helpers shared by the unit tests: input files behind a text stream, the
// run state, alignments built from rows, captured output and death-test
// matchers.
#ifndef TARVELLO_UNIT_FIXTURES_H
#define TARVELLO_UNIT_FIXTURES_H

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

struct TextStream;
struct SequenceRecord;

// Writes bytes to a fresh file, opens it with open(2) and removes its name,
// so the descriptor is the only way to it. Returns the descriptor.
int OpenBytes(const std::string& bytes);

// OpenBytes, then TextAttach on the descriptor: a regular file, which the
// text layer maps.
void AttachBytes(TextStream* stream, const std::string& bytes);

// The bytes through a pipe, as a FIFO or a shell pipe reaches the program,
// which the text layer reads in blocks: a thread writes them into the pipe
// while the stream reads the other end. Close the stream before the feed
// goes out of scope (its destructor waits for the writer).
struct PipedBytes {
    explicit PipedBytes(TextStream* stream, const std::string& bytes);
    ~PipedBytes();
    struct Writer;
    Writer* writer;
};

// OpenBytes, then the text layer's block reader on the descriptor, as for a
// file that cannot be mapped: reads of exactly TEXT_BLOCK_SIZE bytes, so
// that tests can put bytes at the edges of the blocks.
void AttachBytesInBlocks(TextStream* stream, const std::string& bytes);

// The two readers of the text layer, for tests that must hold for both.
enum InputKind { MAPPED_FILE, FILE_IN_BLOCKS };
const InputKind INPUT_KINDS[] = {MAPPED_FILE, FILE_IN_BLOCKS};
void AttachBytesAs(InputKind kind, TextStream* stream, const std::string& bytes);
const char* InputKindName(InputKind kind);

// Clears the run state, sets the settings' defaults and sends errors to
// standard error, as a run starts.
void ResetRun();

// Runs ReadAlignment on a stream over the given file contents.
SequenceRecord* ReadInput(const std::string& bytes);

// Row t of an alignment as text (nsites codes from record 0).
std::string Row(const SequenceRecord* alignment, int t);

// Reads the input and checks the counts, every name and every row.
void ExpectReadsAs(const std::string& input, const std::vector<std::string>& names,
                   const std::vector<std::string>& rows);

// Reads the input in a child process, which must end with status 1 and
// the fatal-error block for this message.
void ExpectRefused(const std::string& input, const std::string& message);

// An alignment of equally long rows, every code passed through the
// site-code rule, with ntaxa and nsites set in record 0 and finished as a
// reading finishes it.
SequenceRecord* BuildAlignment(const std::vector<std::string>& rows);

// ResetRun, then puts the rows and settings into the run state and runs
// GetVariableSites and ComputeDistances, as the driver does.
void LoadRun(const std::vector<std::string>& rows, int gapsAsFifthState, int countMissing, int connectionLimit);

// Everything written to a temporary stream by write.
std::string CaptureOutput(const std::function<void(FILE*)>& write);

// The regular expression for a fatal-error block carrying exactly this
// message: the ERROR line and the empty line the block puts after it.
std::string ErrorBlockFor(const std::string& message);

// A death-test matcher from a predicate over the captured standard error.
::testing::Matcher<const std::string&> StderrSatisfies(std::function<bool(const std::string&)> predicate,
                                                       const std::string& description);

// argv for ReadArguments: "tarvello", "in.phy", then the options.
std::vector<std::string> CommandLine(const std::vector<std::string>& options);
void CallReadArguments(const std::vector<std::string>& arguments);

#endif
