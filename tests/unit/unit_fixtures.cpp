/*
 * Gives the unit tests their input streams, a loaded run and matchers for what the program prints.
 * Bytes become an unlinked temporary file, attached either mapped or in blocks, or are fed through
 * a pipe by a second thread. The alignment helpers start from ResetRun, because the code under
 * test works on the global run, and either parse input text or build the records directly.
 * Expected errors are checked in a child process, whose stderr is matched against a pattern made
 * from the message.
 */
#include "unit_fixtures.h"

#include "analysis/analysis.h"
#include "input/input.h"
#include "run/run.h"
#include "base/text_stream.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

// The file is written through one descriptor and read through a second, read-only one whose offset
// starts at 0. The name is removed while that one is open; the content lasts until it is closed,
// and no file is left behind.
int OpenBytes(const std::string& bytes) {
    const char* folder = getenv("TMPDIR");
    std::string path = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/tarvello-unit-XXXXXX";
    // mkstemp needs a writable, zero-terminated name, as it replaces the X's in place.
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    int writer = mkstemp(name.data());
    if (writer < 0) ADD_FAILURE() << "mkstemp failed for " << path;
    size_t written = 0;
    // write may take fewer bytes than it is given, so the loop goes on from where the last call
    // stopped.
    while (written < bytes.size()) {
        ssize_t got = write(writer, bytes.data() + written, bytes.size() - written);
        if (got <= 0) {
            ADD_FAILURE() << "cannot write " << name.data();
            break;
        }
        written += (size_t)got;
    }
    close(writer);
    int fd = open(name.data(), O_RDONLY);
    if (fd < 0) ADD_FAILURE() << "cannot reopen " << name.data();
    unlink(name.data());
    return fd;
}

void AttachBytes(TextStream* stream, const std::string& bytes) {
    int fd = OpenBytes(bytes);
    if (TextAttach(stream, fd) != 0) ADD_FAILURE() << "TextAttach failed";
}

void AttachBytesInBlocks(TextStream* stream, const std::string& bytes) {
    int fd = OpenBytes(bytes);
    if (TextAttachBlocks(stream, fd) != 0) ADD_FAILURE() << "TextAttachBlocks failed";
}

void AttachBytesAs(InputKind kind, TextStream* stream, const std::string& bytes) {
    if (kind == MAPPED_FILE)
        AttachBytes(stream, bytes);
    else
        AttachBytesInBlocks(stream, bytes);
}

const char* InputKindName(InputKind kind) { return kind == MAPPED_FILE ? "mapped file" : "file in blocks"; }

// The thread sits behind a pointer, so the class itself needs only a declaration of this type.
struct PipedBytes::Writer {
    std::thread thread;
};

// The writing has a thread of its own because a pipe holds a limited amount: a long input written
// here would block before anyone reads.
PipedBytes::PipedBytes(TextStream* stream, const std::string& bytes) : writer(new Writer) {
    int ends[2];
    if (pipe(ends) != 0) ADD_FAILURE() << "pipe failed";
    // A reader that stops early closes its end: the writer then fails with
    // EPIPE instead of ending the test process.
    signal(SIGPIPE, SIG_IGN);
    // The bytes are captured by copy, so the thread does not depend on how long the caller's
    // string lives.
    writer->thread = std::thread([bytes, end = ends[1]] {
        size_t written = 0;
        while (written < bytes.size()) {
            ssize_t got = write(end, bytes.data() + written, bytes.size() - written);
            if (got <= 0) break;
            written += (size_t)got;
        }
        // The reader sees the end of its input only when the writing end is closed.
        close(end);
    });
    if (TextAttach(stream, ends[0]) != 0) ADD_FAILURE() << "TextAttach failed";
}

// The stream must be read to its end or closed before this: a writer still blocked on a full pipe
// would keep the join waiting.
PipedBytes::~PipedBytes() {
    writer->thread.join();
    delete writer;
}

// The fresh RunState comes first, since it would wipe out settings and streams set before it.
void ResetRun() {
    run = RunState{};
    SetDefaultSettings();
    run.errorStream = stderr;
    run.reportStream = stdout;
}

SequenceRecord* ReadInput(const std::string& bytes) {
    TextStream stream;
    AttachBytes(&stream, bytes);
    return ReadAlignment(&stream);
}

// The site count is kept in the first record only, hence alignment[0]; the explicit length means
// the sites need no terminating zero.
std::string Row(const SequenceRecord* alignment, int t) {
    return std::string(alignment[t].site, (size_t)alignment[0].nsites);
}

void ExpectReadsAs(const std::string& input, const std::vector<std::string>& names,
                   const std::vector<std::string>& rows) {
    ResetRun();
    SequenceRecord* alignment = ReadInput(input);
    // A wrong count stops the function here, because the loop below indexes names and rows by the
    // alignment's own count. At least one row must be given.
    ASSERT_EQ(alignment->ntaxa, (int)rows.size());
    ASSERT_EQ(alignment->nsites, (int)rows[0].size());
    for (int t = 0; t < alignment->ntaxa; t++) {
        EXPECT_EQ(std::string(alignment[t].name), names[t]) << "sequence " << t + 1;
        EXPECT_EQ(Row(alignment, t), rows[t]) << "sequence " << t + 1;
    }
}

void ExpectRefused(const std::string& input, const std::string& message) {
    // Done before the child process starts, which then inherits stderr as its error stream.
    ResetRun();
    EXPECT_EXIT(ReadInput(input), ::testing::ExitedWithCode(1), ErrorBlockFor(message));
}

// Takes at least one row, and rows no shorter than the first, which sets the number of sites. The
// counts go into the first record.
SequenceRecord* BuildAlignment(const std::vector<std::string>& rows) {
    int ntaxa = (int)rows.size();
    int nsites = (int)rows[0].size();
    SequenceRecord* alignment = AllocateAlignment(ntaxa, nsites, "alignment");
    alignment->ntaxa = ntaxa;
    alignment->nsites = nsites;
    for (int t = 0; t < ntaxa; t++) {
        snprintf(alignment[t].name, NAME_SIZE, "seq%d", t + 1);
        // The cast keeps bytes from 0x80 up from turning negative where char is signed.
        for (int s = 0; s < nsites; s++) StoreSiteCode(alignment, t, s, (unsigned char)rows[t][s]);
    }
    FinishAlignment(alignment);
    return alignment;
}

// The settings come before the steps that depend on them, and ComputeDistances comes last: it
// takes no arguments and works from what has been stored in run.
void LoadRun(const std::vector<std::string>& rows, int gapsAsFifthState, int countMissing, int connectionLimit) {
    ResetRun();
    run.settings.gapsAsFifthState = gapsAsFifthState;
    run.settings.countMissing = countMissing;
    run.settings.connectionLimit = connectionLimit;
    run.alignment = BuildAlignment(rows);
    run.ntaxa = run.alignment->ntaxa;
    run.nsites = run.alignment->nsites;
    run.varAlignment = GetVariableSites(run.alignment, gapsAsFifthState, countMissing);
    run.numVariableSites = run.varAlignment->nsites;
    ComputeDistances();
}

std::string CaptureOutput(const std::function<void(FILE*)>& write) {
    FILE* stream = tmpfile();
    if (stream == nullptr) {
        ADD_FAILURE() << "tmpfile failed";
        return "";
    }
    write(stream);
    // The stream changes from writing to reading, so the output is flushed and the position set
    // back to the start.
    fflush(stream);
    rewind(stream);
    std::string text;
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, stream)) > 0) text.append(chunk, got);
    fclose(stream);
    return text;
}

// The message is matched literally: characters special in a regular expression get a backslash, so
// "a.b" becomes "a\.b". The fixed text on both sides keeps a message that merely contains this one
// from matching.
std::string ErrorBlockFor(const std::string& message) {
    std::string pattern = "\n\nERROR: ";
    for (char ch : message) {
        if (strchr(".[]{}()*+?^$|\\", ch) != nullptr) pattern += '\\';
        pattern += ch;
    }
    return pattern + "\n\nDynamic memory available = ";
}

namespace {

class PredicateMatcher : public ::testing::MatcherInterface<const std::string&> {
  public:
    PredicateMatcher(std::function<bool(const std::string&)> predicate, std::string description)
        : predicate_(std::move(predicate)), description_(std::move(description)) {}
    // The outcome is the predicate's alone; the listener is not used, so a failure shows just the
    // description.
    bool MatchAndExplain(const std::string& text, ::testing::MatchResultListener*) const override {
        return predicate_(text);
    }
    void DescribeTo(std::ostream* os) const override { *os << description_; }

  private:
    std::function<bool(const std::string&)> predicate_;
    std::string description_;
};

}  // namespace

::testing::Matcher<const std::string&> StderrSatisfies(std::function<bool(const std::string&)> predicate,
                                                       const std::string& description) {
    // The matcher takes ownership of the new object and deletes it.
    return ::testing::MakeMatcher(new PredicateMatcher(std::move(predicate), description));
}

// The program name and an input file come first, as in a real argv, so the options start at index
// 2.
std::vector<std::string> CommandLine(const std::vector<std::string>& options) {
    std::vector<std::string> arguments = {"tarvello", "in.phy"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return arguments;
}

void CallReadArguments(const std::vector<std::string>& arguments) {
    // The settings may point into the arguments, as into a process's argv:
    // they live until the next call.
    static std::vector<std::string> copies;
    // Replaces the strings of the call before, so settings that point into those must not be used
    // after this.
    copies = arguments;
    std::vector<char*> argv;
    for (std::string& argument : copies) argv.push_back(&argument[0]);
    // The closing null pointer matches a process's argv and is not part of the count passed on.
    argv.push_back(nullptr);
    ReadArguments((int)copies.size(), argv.data());
}
