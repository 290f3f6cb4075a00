// Seeded generator of DNA alignments for the benchmark.
//
//   generate KIND TAXA SITES SEED PREFIX [key=value ...]
//
// KIND is one of
//   realistic    a mutation process: a random root sequence, a random tree
//                of descendants with few substitutions per edge (so many
//                identical and near-identical sequences), substitutions
//                confined to a small pool of columns, inherited gap runs,
//                per-sample runs of '?' (ends and inside) and rare N;
//   allvariable  every code drawn at random from A C G T - ?;
//   sparsemissing identical rows, except a few '?' at random sites per row.
//
// Writes the same data as PREFIX.phy (sequential PHYLIP, one row a line),
// PREFIX.interleaved.phy (blocks of 60 codes in groups of 10), PREFIX.nex
// (NEXUS, one row a line), PREFIX.fasta (one sequence a line, for the
// peer tools) and PREFIX.iupac.fasta, the same with '-' written as R and
// '?' (and every other code the program reads as '?') written as N, for a
// peer that refuses '-' and '?': the data never hold R, so its rows are
// distinct exactly where the program's are. Prints what it made on standard error: the number of
// columns that are not constant and the number of distinct rows, both
// counted as the program sees the codes (N and other codes read as '?').
//
// The random numbers come from a fixed generator (xoshiro256**, seeded by
// splitmix64) and fixed sampling code, so a seed gives the same files with
// any compiler and standard library.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "bench_random.h"

namespace {

struct RealisticSettings {
    double poolFraction = 0.06;       // columns where substitutions may happen
    double identicalEdge = 0.4;       // chance that an edge carries no change at all
    double substitutionMean = 4.0;    // substitutions on an edge that changes
    double gapEventChance = 0.02;     // chance of a gap run on an edge (inherited)
    int gapMaxLength = 30;
    double endMissingChance = 0.15;   // chance of a leading (and, apart, a trailing) ? run
    double endMissingLength = 0.005;  // its longest length, as a fraction of the sites
    double innerMissingChance = 0.02; // chance of a ? run inside the row
    double innerMissingLength = 0.001;
    double ambiguousRate = 2e-6;      // N per site
};

struct SparseSettings {
    double missingPerRow = 5.0;  // mean number of ? in a row
};

const char NUCLEOTIDES[] = "ACGT";
const char ALL_CODES[] = "ACGT-?";

char RootNucleotide(Random& random) {
    // A slightly AT-rich composition.
    double u = random.Unit();
    return u < 0.3 ? 'A' : u < 0.5 ? 'C' : u < 0.7 ? 'G' : 'T';
}

void PutRun(std::string& row, int start, int length, char code) {
    int sites = (int)row.size();
    for (int k = start; k < start + length && k < sites; k++) row[k] = code;
}

std::vector<std::string> MakeRealistic(int taxa, int sites, Random& random, const RealisticSettings& s) {
    std::string root((size_t)sites, 'A');
    for (char& code : root) code = RootNucleotide(random);

    // The pool of columns that substitutions can hit (rate heterogeneity).
    int poolSize = (int)std::lround(sites * s.poolFraction);
    if (poolSize < 1) poolSize = 1;
    std::vector<int> order((size_t)sites);
    for (int k = 0; k < sites; k++) order[k] = k;
    for (int k = 0; k < poolSize; k++) std::swap(order[k], order[k + random.Below((uint64_t)(sites - k))]);
    std::vector<int> pool(order.begin(), order.begin() + poolSize);

    // The true sequences: node t descends from the root or from an earlier
    // node, picked at random (a random recursive tree).
    std::vector<std::string> truth((size_t)taxa);
    for (int t = 0; t < taxa; t++) {
        uint64_t parent = random.Below((uint64_t)t + 1);  // 0 = the root, else node parent - 1
        truth[t] = parent == 0 ? root : truth[parent - 1];
        std::string& row = truth[t];
        if (random.Chance(s.identicalEdge)) continue;
        int substitutions = random.Poisson(s.substitutionMean);
        for (int m = 0; m < substitutions; m++) {
            int k = pool[random.Below((uint64_t)poolSize)];
            if (row[k] == '-') continue;
            char code;
            do code = NUCLEOTIDES[random.Below(4)];
            while (code == row[k]);
            row[k] = code;
        }
        if (random.Chance(s.gapEventChance))
            PutRun(row, (int)random.Below((uint64_t)sites), random.RunLength(s.gapMaxLength), '-');
    }

    // What was observed: each sample may miss its ends or a piece inside,
    // and carries the odd N. None of this is inherited.
    int endLength = (int)std::lround(sites * s.endMissingLength);
    int innerLength = (int)std::lround(sites * s.innerMissingLength);
    for (int t = 0; t < taxa; t++) {
        std::string& row = truth[t];
        if (endLength > 0 && random.Chance(s.endMissingChance)) PutRun(row, 0, random.RunLength(endLength), '?');
        if (endLength > 0 && random.Chance(s.endMissingChance)) {
            int length = random.RunLength(endLength);
            PutRun(row, sites - length, length, '?');
        }
        if (innerLength > 0 && random.Chance(s.innerMissingChance))
            PutRun(row, (int)random.Below((uint64_t)sites), random.RunLength(innerLength), '?');
        int ambiguous = random.Poisson(s.ambiguousRate * sites);
        for (int m = 0; m < ambiguous; m++) row[random.Below((uint64_t)sites)] = 'N';
    }
    return truth;
}

std::vector<std::string> MakeAllVariable(int taxa, int sites, Random& random) {
    std::vector<std::string> rows((size_t)taxa, std::string((size_t)sites, 'A'));
    for (std::string& row : rows)
        for (char& code : row) code = ALL_CODES[random.Below(6)];
    return rows;
}

std::vector<std::string> MakeSparseMissing(int taxa, int sites, Random& random, const SparseSettings& s) {
    std::string root((size_t)sites, 'A');
    for (char& code : root) code = RootNucleotide(random);
    std::vector<std::string> rows((size_t)taxa, root);
    for (std::string& row : rows) {
        int missing = random.Poisson(s.missingPerRow);
        for (int m = 0; m < missing; m++) row[random.Below((uint64_t)sites)] = '?';
    }
    return rows;
}

std::string Name(int t) {
    char name[32];
    snprintf(name, sizeof name, "seq%04d", t + 1);
    return name;
}

FILE* OpenOut(const std::string& path) {
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) {
        perror(path.c_str());
        exit(1);
    }
    return file;
}

void CloseOut(FILE* file, const std::string& path) {
    if (ferror(file) || fclose(file) != 0) {
        fprintf(stderr, "cannot write %s\n", path.c_str());
        exit(1);
    }
}

void WritePhylipSequential(const std::string& path, const std::vector<std::string>& rows, int sites) {
    FILE* out = OpenOut(path);
    fprintf(out, "%d %d\n", (int)rows.size(), sites);
    for (size_t t = 0; t < rows.size(); t++) {
        fprintf(out, "%-10s ", Name((int)t).c_str());
        fwrite(rows[t].data(), 1, rows[t].size(), out);
        fputc('\n', out);
    }
    CloseOut(out, path);
}

void WritePhylipInterleaved(const std::string& path, const std::vector<std::string>& rows, int sites) {
    const int BLOCK = 60, GROUP = 10;
    FILE* out = OpenOut(path);
    fprintf(out, "%d %d\n", (int)rows.size(), sites);
    for (int start = 0; start < sites; start += BLOCK) {
        if (start > 0) fputc('\n', out);
        int end = start + BLOCK < sites ? start + BLOCK : sites;
        for (size_t t = 0; t < rows.size(); t++) {
            if (start == 0) fprintf(out, "%-10s ", Name((int)t).c_str());
            for (int k = start; k < end; k += GROUP) {
                if (k > start) fputc(' ', out);
                fwrite(rows[t].data() + k, 1, (size_t)(k + GROUP < end ? GROUP : end - k), out);
            }
            fputc('\n', out);
        }
    }
    CloseOut(out, path);
}

void WriteNexus(const std::string& path, const std::vector<std::string>& rows, int sites) {
    FILE* out = OpenOut(path);
    fprintf(out, "#NEXUS\n\nBEGIN DATA;\n\tDIMENSIONS NTAX=%d NCHAR=%d;\n", (int)rows.size(), sites);
    fprintf(out, "\tFORMAT DATATYPE=DNA MISSING=? GAP=-;\n\tMATRIX\n");
    for (size_t t = 0; t < rows.size(); t++) {
        fprintf(out, "%-12s ", Name((int)t).c_str());
        fwrite(rows[t].data(), 1, rows[t].size(), out);
        fputc('\n', out);
    }
    fprintf(out, "\t;\nEND;\n");
    CloseOut(out, path);
}

void WriteFasta(const std::string& path, const std::vector<std::string>& rows, bool lettersOnly) {
    FILE* out = OpenOut(path);
    std::string letters;
    for (size_t t = 0; t < rows.size(); t++) {
        fprintf(out, ">%s\n", Name((int)t).c_str());
        const std::string* row = &rows[t];
        if (lettersOnly) {
            letters = rows[t];
            for (char& code : letters)
                if (code == '-')
                    code = 'R';
                else if (!strchr("ACGT", code))
                    code = 'N';
            row = &letters;
        }
        fwrite(row->data(), 1, row->size(), out);
        fputc('\n', out);
    }
    CloseOut(out, path);
}

// The counts as the program sees the rows: every code but A C G T - ? is '?'.
void PrintSummary(const char* kind, const std::vector<std::string>& rows, int sites) {
    std::vector<std::string> seen = rows;
    for (std::string& row : seen)
        for (char& code : row)
            if (!strchr("ACGT-?", code)) code = '?';
    int nonConstant = 0;
    for (int k = 0; k < sites; k++)
        for (size_t t = 1; t < seen.size(); t++)
            if (seen[t][k] != seen[0][k]) {
                nonConstant++;
                break;
            }
    std::unordered_set<std::string> distinct(seen.begin(), seen.end());
    fprintf(stderr, "%s %d x %d: %d non-constant columns (%.1f%%), %zu distinct rows\n", kind, (int)rows.size(),
            sites, nonConstant, 100.0 * nonConstant / sites, distinct.size());
}

double NumberOption(const char* text, const char* key, double current) {
    size_t length = strlen(key);
    if (strncmp(text, key, length) == 0 && text[length] == '=') return atof(text + length + 1);
    return current;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        fprintf(stderr,
                "usage: %s realistic|allvariable|sparsemissing TAXA SITES SEED PREFIX [key=value ...]\n"
                "  realistic keys: pool identical subst gapchance gapmax endchance endlength innerchance\n"
                "                  innerlength nrate\n"
                "  sparsemissing keys: missing (mean ? per row)\n",
                argv[0]);
        return 2;
    }
    std::string kind = argv[1];
    int taxa = atoi(argv[2]);
    int sites = atoi(argv[3]);
    uint64_t seed = strtoull(argv[4], nullptr, 10);
    std::string prefix = argv[5];
    if (taxa < 1 || sites < 1) {
        fprintf(stderr, "TAXA and SITES must be positive\n");
        return 2;
    }

    RealisticSettings realistic;
    SparseSettings sparse;
    for (int a = 6; a < argc; a++) {
        realistic.poolFraction = NumberOption(argv[a], "pool", realistic.poolFraction);
        realistic.identicalEdge = NumberOption(argv[a], "identical", realistic.identicalEdge);
        realistic.substitutionMean = NumberOption(argv[a], "subst", realistic.substitutionMean);
        realistic.gapEventChance = NumberOption(argv[a], "gapchance", realistic.gapEventChance);
        realistic.gapMaxLength = (int)NumberOption(argv[a], "gapmax", realistic.gapMaxLength);
        realistic.endMissingChance = NumberOption(argv[a], "endchance", realistic.endMissingChance);
        realistic.endMissingLength = NumberOption(argv[a], "endlength", realistic.endMissingLength);
        realistic.innerMissingChance = NumberOption(argv[a], "innerchance", realistic.innerMissingChance);
        realistic.innerMissingLength = NumberOption(argv[a], "innerlength", realistic.innerMissingLength);
        realistic.ambiguousRate = NumberOption(argv[a], "nrate", realistic.ambiguousRate);
        sparse.missingPerRow = NumberOption(argv[a], "missing", sparse.missingPerRow);
    }

    Random random(seed);
    std::vector<std::string> rows;
    if (kind == "realistic")
        rows = MakeRealistic(taxa, sites, random, realistic);
    else if (kind == "allvariable")
        rows = MakeAllVariable(taxa, sites, random);
    else if (kind == "sparsemissing")
        rows = MakeSparseMissing(taxa, sites, random, sparse);
    else {
        fprintf(stderr, "unknown kind %s\n", kind.c_str());
        return 2;
    }

    WritePhylipSequential(prefix + ".phy", rows, sites);
    WritePhylipInterleaved(prefix + ".interleaved.phy", rows, sites);
    WriteNexus(prefix + ".nex", rows, sites);
    WriteFasta(prefix + ".fasta", rows, false);
    WriteFasta(prefix + ".iupac.fasta", rows, true);
    PrintSummary(kind.c_str(), rows, sites);
    return 0;
}
