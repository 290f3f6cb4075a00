// The rows' hashes the reading makes, and the classes of equal rows found
// through them: rows of the same codes hash alike however they are written
// (N and other codes read as ?, lower case, U, . for the first row's code,
// in any stretch of the row) and whether they are used in place in a
// mapped file or copied code by code; the classes are those of comparing
// the rows, also when every hash is the same.
#include "analysis/distance_kernel.h"
#include "input/input.h"
#include "input/readings.h"
#include "base/run_state.h"
#include "base/text_stream.h"
#include "unit_fixtures.h"

#include <cctype>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Rows of 203 sites (six stretches of 32 and a short end), each distinct
// row written four ways.
std::vector<std::string> WrittenRows(unsigned seed) {
    std::mt19937 random(seed);
    const int SITES = 203;
    std::vector<std::string> distinct;
    for (int d = 0; d < 12; d++) {
        std::string row((size_t)SITES, 'A');
        for (char& code : row) code = "ACGT-"[random() % 5];
        const size_t start = random() % SITES, length = 1 + random() % 60;
        for (size_t k = start; k < start + length && k < row.size(); k++) row[k] = '?';
        if (d % 3 == 0) row[SITES - 1] = '?';
        distinct.push_back(row);
    }
    std::vector<std::string> written;
    for (int way = 0; way < 4; way++) {
        for (const std::string& row : distinct) {
            std::string copy = row;
            for (size_t k = 0; k < copy.size(); k++) {
                char& code = copy[k];
                if (way == 1 && code == '?') code = "NnRY"[random() % 4];
                if (way == 2) code = code == '?' ? 'n' : (char)tolower(code == 'T' ? 'U' : code);
                if (way == 3 && code == distinct[0][k]) code = '.';
            }
            written.push_back(copy);
        }
    }
    return written;
}

std::string OneLineFasta(const std::vector<std::string>& rows) {
    std::string text;
    for (size_t t = 0; t < rows.size(); t++) text += ">s" + std::to_string(t) + "\n" + rows[t] + "\n";
    return text;
}

std::string SequentialPhylip(const std::vector<std::string>& rows) {
    std::string text = std::to_string(rows.size()) + " " + std::to_string(rows[0].size()) + "\n";
    for (size_t t = 0; t < rows.size(); t++) text += "s" + std::to_string(t) + std::string(9, ' ') + rows[t] + "\n";
    return text;
}

TEST(RowHashes, EqualRowsHashAlikeHoweverWrittenAndRead) {
    const std::vector<std::string> rows = WrittenRows(7);
    // The hash of each row as read, over every reading.
    std::map<std::string, uint64_t> hashOf;
    for (const std::string& text : {OneLineFasta(rows), SequentialPhylip(rows)}) {
        for (InputKind kind : INPUT_KINDS) {
            SCOPED_TRACE(InputKindName(kind));
            ResetRun();
            TextStream stream;
            AttachBytesAs(kind, &stream, text);
            SequenceRecord* alignment = ReadAlignment(&stream);
            ASSERT_EQ(alignment->ntaxa, (int)rows.size());
            ASSERT_NE(alignment->rowHashes, nullptr);
            for (int t = 0; t < alignment->ntaxa; t++) {
                auto known = hashOf.emplace(Row(alignment, t), alignment->rowHashes[t]);
                EXPECT_EQ(known.first->second, alignment->rowHashes[t]) << "row " << t;
            }
            FreeAlignment(alignment);
        }
    }
    // Twelve distinct rows, and none of them shares a hash with another.
    EXPECT_EQ(hashOf.size(), 12u);
    std::map<uint64_t, int> rowsOfHash;
    for (const auto& [row, hash] : hashOf) rowsOfHash[hash]++;
    EXPECT_EQ(rowsOfHash.size(), hashOf.size());
}

// With --no-limits a one-line FASTA file of rows longer than the limit is
// read on the guess too: its rows are used where they lie.
TEST(RowHashes, RowsPastTheSiteLimitAreUsedInPlace) {
    const std::vector<std::string> rows = {std::string(60001, 'A'), std::string(60000, 'A') + "N",
                                           std::string(60001, 'A')};
    ResetRun();
    run.settings.noLimits = 1;
    TextStream stream;
    AttachBytes(&stream, OneLineFasta(rows));
    SequenceRecord* alignment = ReadAlignment(&stream);
    ASSERT_EQ(alignment->nsites, 60001);
    for (int t = 0; t < 3; t++) EXPECT_TRUE(IsInsideInput(alignment[t].site)) << "row " << t;
    EXPECT_EQ(Row(alignment, 1), std::string(60000, 'A') + "?");
    EXPECT_EQ(alignment->rowHashes[0], alignment->rowHashes[2]);
    EXPECT_NE(alignment->rowHashes[0], alignment->rowHashes[1]);
    FreeAlignment(alignment);
}

TEST(RowHashes, ClassesAreThoseOfTheRowsWhateverTheHashes) {
    std::mt19937 random(3);
    std::vector<std::string> rows;
    for (int t = 0; t < 3000; t++) {
        // Six sites of two codes: at most 64 distinct rows.
        std::string row(40, 'A');
        for (int k = 0; k < 6; k++) row[(size_t)k * 7] = "AC"[random() % 2];
        rows.push_back(row);
    }
    std::vector<const char*> codes;
    for (const std::string& row : rows) codes.push_back(row.c_str());
    std::vector<int> compared(rows.size()), hashed(rows.size());
    const int count = ClassesOfEqualRows(codes.data(), (int)rows.size(), 40, nullptr, compared.data());
    ASSERT_LT(count, 65);
    // Hashes that tell the rows apart, and hashes that are all the same.
    std::map<std::string, uint64_t> distinctHash;
    std::vector<uint64_t> apart, same(rows.size(), 42);
    for (const std::string& row : rows) apart.push_back(distinctHash.emplace(row, distinctHash.size() * 977).first->second);
    for (const std::vector<uint64_t>* hashes : {&apart, &same}) {
        for (int threads : {1, 3}) {
            std::fill(hashed.begin(), hashed.end(), -1);
            EXPECT_EQ(ClassesOfEqualHashedRows(codes.data(), hashes->data(), (int)rows.size(), 40, threads,
                                               hashed.data()),
                      count);
            EXPECT_EQ(hashed, compared);
        }
    }
}

}  // namespace
