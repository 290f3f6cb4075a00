// What the reader tests share: tables of inputs with what they read as or
// the message they are refused with, the NEXUS data block, and the long
// random rows that are read against the site-code rule.
#ifndef TARVELLO_READER_CASES_H
#define TARVELLO_READER_CASES_H

#include "input/input.h"
#include "unit_fixtures.h"

#include <random>
#include <string>
#include <vector>

struct ReadCase {
    const char* label;
    std::string input;
    std::vector<std::string> names;
    std::vector<std::string> rows;
};

struct RefusalCase {
    const char* label;
    std::string input;
    std::string message;
};

inline void ExpectReads(const std::vector<ReadCase>& cases) {
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.label);
        ExpectReadsAs(c.input, c.names, c.rows);
    }
}

inline void ExpectRefusals(const std::vector<RefusalCase>& cases) {
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.label);
        ExpectRefused(c.input, c.message);
    }
}

// A data block declaring the counts, then MATRIX and the given rows.
inline std::string NexusDataBlock(int ntaxa, int nsites, const std::string& matrix) {
    return "#NEXUS\nBEGIN DATA;\nDIMENSIONS NTAX=" + std::to_string(ntaxa) + " NCHAR=" + std::to_string(nsites) +
           ";\nMATRIX\n" + matrix;
}

// Mostly nucleotides in either case; one code in ten from others.
inline std::vector<std::string> RandomRows(std::mt19937* random, int ntaxa, int nsites, const std::string& others) {
    const std::string nucleotides = "ACGTacgt";
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<size_t> nucleotide(0, nucleotides.size() - 1), other(0, others.size() - 1);
    std::vector<std::string> rows((size_t)ntaxa);
    for (std::string& row : rows)
        for (int k = 0; k < nsites; k++)
            row += percent(*random) < 90 ? nucleotides[nucleotide(*random)] : others[other(*random)];
    return rows;
}

// The alignment read against the one the site-code rule makes of the same
// rows: the names nameOf gives, every row (its first differing site is
// named) and the site flags.
inline void ExpectSameAlignment(const SequenceRecord* read, const SequenceRecord* expected,
                                std::string (*nameOf)(size_t)) {
    ASSERT_EQ(read->ntaxa, expected->ntaxa);
    ASSERT_EQ(read->nsites, expected->nsites);
    const int nsites = read->nsites;
    for (int t = 0; t < read->ntaxa; t++) {
        EXPECT_EQ(std::string(read[t].name), nameOf((size_t)t));
        for (int s = 0; s < nsites; s++) {
            if (read[t].site[s] == expected[t].site[s]) continue;
            ADD_FAILURE() << "sequence " << t + 1 << " site " << s + 1 << ": '" << read[t].site[s] << "', expected '"
                          << expected[t].site[s] << "'";
            break;
        }
    }
    int differingFlags = 0;
    for (int s = 0; s < nsites; s++)
        differingFlags += read->isGapped[s] != expected->isGapped[s] || read->isMissing[s] != expected->isMissing[s] ||
                          read->isAmbiguous[s] != expected->isAmbiguous[s];
    EXPECT_EQ(differingFlags, 0);
}

#endif
