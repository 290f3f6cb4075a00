/*
 * Builds alignments in memory and turns them into text in three file formats. The two makers fill
 * names and rows in step, so one index serves both, and the writers rely on that. The PHYLIP and
 * NEXUS writers take the site count from the first row, so the rows must be equally long.
 */
#include "generated_alignments.h"

#include <cstdio>
#include <cstdint>

namespace {

std::string SequenceName(int index) {
    char name[16];
    // Four digits is a minimum width: index 0 gives "seq0001" and index 9999 gives "seq10000".
    snprintf(name, sizeof name, "seq%04d", index + 1);
    return name;
}

std::string PaddedName(const std::string& name) {
    // The space is added before padding, so even a name of ten or more characters stays separated
    // from its row.
    std::string padded = name + " ";
    if (padded.size() < 10) padded.resize(10, ' ');
    return padded;
}

}  // namespace

GeneratedAlignment RandomAlignment(int taxa, int sites, const std::string& codes, unsigned seed) {
    GeneratedAlignment alignment;
    // The state runs on from row to row, so with the same seed, sites and codes, more taxa only
    // append rows.
    uint64_t state = 0x9E3779B97F4A7C15ull ^ seed;
    for (int t = 0; t < taxa; t++) {
        alignment.names.push_back(SequenceName(t));
        std::string row((size_t)sites, ' ');
        for (char& code : row) {
            // A 64-bit linear congruential step; its high 32 bits, scaled to
            // the number of codes, pick the code.
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            // The high half is below 2^32, so the index stays below codes.size(): with four codes,
            // a high half of 2^31 gives index 2.
            code = codes[(size_t)(((state >> 32) * codes.size()) >> 32)];
        }
        alignment.rows.push_back(row);
    }
    return alignment;
}

GeneratedAlignment IdenticalAlignment(int taxa, int sites, unsigned seed) {
    GeneratedAlignment alignment = RandomAlignment(1, sites, "ACGT", seed);
    for (int t = 1; t < taxa; t++) {
        alignment.names.push_back(SequenceName(t));
        alignment.rows.push_back(alignment.rows[0]);
    }
    return alignment;
}

std::string PhylipText(const GeneratedAlignment& alignment) {
    size_t sites = alignment.rows.empty() ? 0 : alignment.rows[0].size();
    std::string text = std::to_string(alignment.rows.size()) + " " + std::to_string(sites) + "\n";
    // Reserving only spares reallocations; longer names still fit.
    text.reserve(text.size() + alignment.rows.size() * (sites + 12));
    for (size_t t = 0; t < alignment.rows.size(); t++) text += PaddedName(alignment.names[t]) + alignment.rows[t] + "\n";
    return text;
}

std::string NexusText(const GeneratedAlignment& alignment) {
    size_t sites = alignment.rows.empty() ? 0 : alignment.rows[0].size();
    std::string text = "#NEXUS\n\nBEGIN DATA;\n\tDIMENSIONS NTAX=" + std::to_string(alignment.rows.size()) +
                       " NCHAR=" + std::to_string(sites) + ";\n\tFORMAT MISSING=? GAP=- DATATYPE=DNA;\n\tMATRIX\n";
    text.reserve(text.size() + alignment.rows.size() * (sites + 12));
    for (size_t t = 0; t < alignment.rows.size(); t++) text += alignment.names[t] + " " + alignment.rows[t] + "\n";
    return text + "\t;\nEND;\n";
}

std::string FastaText(const GeneratedAlignment& alignment) {
    std::string text;
    for (size_t t = 0; t < alignment.rows.size(); t++) {
        text += ">" + alignment.names[t] + "\n";
        const std::string& row = alignment.rows[t];
        // A row of 150 codes gives lines of 60, 60 and 30; one of 120 gives two, with no empty
        // line after them.
        for (size_t start = 0; start < row.size(); start += 60) text += row.substr(start, 60) + "\n";
    }
    return text;
}
