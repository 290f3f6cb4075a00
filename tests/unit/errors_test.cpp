// The checked allocators, the free-memory estimate and the fatal-error
// block.
#include "input/input.h"
#include "run/run.h"
#include "unit_fixtures.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

TEST(CheckedAllocators, BlocksAreZeroFilled) {
    ResetRun();
    char* bytes = AllocateCharVector(50, "infile");
    for (int i = 0; i < 50; i++) EXPECT_EQ(bytes[i], 0) << "byte " << i;
    int* numbers = AllocateIntVector(3, "uniqueSeq");
    for (int i = 0; i < 3; i++) EXPECT_EQ(numbers[i], 0) << "entry " << i;

    int** matrix = AllocateIntMatrix(3, 4, "distance");
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 4; j++) EXPECT_EQ(matrix[i][j], 0) << "cell " << i << "," << j;
    matrix[0][3] = 7;  // the rows are separate blocks
    EXPECT_EQ(matrix[1][0], 0);

    SequenceRecord* alignment = AllocateAlignment(2, 3, "alignment");
    for (int t = 0; t < 2; t++) {
        EXPECT_EQ(alignment[t].name[0], '\0');
        for (int s = 0; s < 3; s++) EXPECT_EQ(alignment[t].site[s], 0);
    }
    for (int s = 0; s < 3; s++)
        EXPECT_EQ(alignment->isGapped[s] + alignment->isMissing[s] + alignment->isAmbiguous[s], 0);
    EXPECT_EQ(alignment[1].isGapped, nullptr);
}

struct FailureCase {
    const char* label;
    std::function<void()> allocate;
    std::string message;
};

TEST(CheckedAllocatorsDeathTest, FailuresNameTheVariable) {
    const std::vector<FailureCase> cases = {
        {"no bytes", [] { AllocateCharVector(0, "string"); }, "Could not allocate string (0 bytes)"},
        {"negative bytes", [] { AllocateCharVector(-5, "string"); }, "Could not allocate string (-5 bytes)"},
        {"more bytes than exist", [] { AllocateCharVector((long long)1 << 62, "warnString"); },
         "Could not allocate warnString (4611686018427387904 bytes)"},
        {"no integers", [] { AllocateIntVector(0, "hapFreq"); }, "Could not allocate hapFreq (0 bytes)"},
        {"negative integers count four bytes each", [] { AllocateIntVector(-3, "uniqueSeq"); },
         "Could not allocate uniqueSeq (-12 bytes)"},
        // The matrix messages carry their own line end.
        {"matrix without rows", [] { AllocateIntMatrix(0, 4, "distance"); }, "Could not allocate distance (0 bytes)\n"},
        {"matrix with negative rows", [] { AllocateIntMatrix(-2, 4, "distance"); },
         "Could not allocate distance (-8 bytes)\n"},
        {"matrix rows without columns", [] { AllocateIntMatrix(3, 0, "missDistance"); },
         "Could not allocate missDistance[i] (0)\n"},
        {"alignment without records", [] { AllocateAlignment(0, 4, "alignment"); },
         "Could not allocate alignment (ntaxa = 0) (0 bytes)"},
        {"alignment without sites", [] { AllocateAlignment(2, 0, "varAlignment"); },
         "Could not allocate varAlignment.site (nsites = 0) (0 bytes)"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.label);
        ResetRun();
        EXPECT_EXIT(c.allocate(), ::testing::ExitedWithCode(1), ErrorBlockFor(c.message));
    }
}

// The block a request got, stored where the compiler must assume it is
// read: a request whose block is never used may be left out altogether
// (clang does so), and then it cannot fail.
const void* volatile keptBlock = nullptr;

// A request of the standard library that cannot be met ends the run like a
// checked allocator, with the label of what the run is building; a request
// that may fail quietly gets null.
TEST(LibraryAllocationDeathTest, AFailingRequestEndsTheRunWithItsSize) {
    const size_t tooMuch = (size_t)1 << 62;
    ResetRun();
    EXPECT_EXIT(
        {
            std::vector<char> block;
            block.reserve(tooMuch);
            keptBlock = block.data();
        },
        ::testing::ExitedWithCode(1), ErrorBlockFor("Could not allocate runState (4611686018427387904 bytes)"));
    run.libraryLabel = "alignment";
    EXPECT_EXIT(
        {
            std::string block;
            block.reserve(tooMuch - 1);
            keptBlock = block.data();
        },
        ::testing::ExitedWithCode(1), ErrorBlockFor("Could not allocate alignment (4611686018427387904 bytes)"));
    run.libraryLabel = nullptr;
    // Not a constant, which clang refuses as an array size that large.
    size_t quietSize = tooMuch;
    char* quiet = new (std::nothrow) char[quietSize];
    EXPECT_EQ(quiet, nullptr);
    delete[] quiet;
}

TEST(MemoryAvailable, IsAMultipleOfTheStep) {
    for (long long step : {1024LL, 1000LL, 4096LL}) {
        long long found = MemoryAvailable(step);
        EXPECT_GT(found, 0) << "step " << step;
        EXPECT_EQ(found % step, 0) << "step " << step;
    }
}

TEST(CanAllocate, RefusesEmptyAndNegativeSizes) {
    EXPECT_EQ(CanAllocate(0), 0);
    EXPECT_EQ(CanAllocate(-1), 0);
    EXPECT_EQ(CanAllocate(1), 1);
    EXPECT_EQ(CanAllocate(1 << 20), 1);
}

// The block as the error stream shows it, with any memory figure.
bool IsErrorBlock(const std::string& text, const std::string& message, const std::string& helpText) {
    const std::string head = "\n\nERROR: " + message + "\n\nDynamic memory available = ";
    const std::string tail = " Mbyte\n" + helpText + "\n...now exiting to system...\n";
    if (text.compare(0, head.size(), head) != 0) return false;
    if (text.size() < head.size() + tail.size()) return false;
    if (text.compare(text.size() - tail.size(), tail.size(), tail) != 0) return false;
    // Between them: a decimal figure with one decimal, as "%.1lf" writes it.
    std::string figure = text.substr(head.size(), text.size() - head.size() - tail.size());
    size_t point = figure.find('.');
    if (point == std::string::npos || point == 0 || point + 2 != figure.size()) return false;
    return figure.find_first_not_of("0123456789.") == std::string::npos;
}

TEST(PrintErrorDeathTest, PrintsTheWholeBlockAndExitsWithOne) {
    ResetRun();
    const std::string helpText = CaptureOutput([](FILE* stream) { PrintUsage(stream); });
    ASSERT_NE(helpText.find("\xA4 HELP \xA4"), std::string::npos);
    EXPECT_EXIT(PrintError("no input file"), ::testing::ExitedWithCode(1),
                StderrSatisfies([helpText](const std::string& text) { return IsErrorBlock(text, "no input file", helpText); },
                                "the fatal-error block for \"no input file\""));
}

}  // namespace
