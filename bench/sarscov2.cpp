// Seeded generator of SARS-CoV-2-like alignments, for the bench past the
// limits.
//
//   sarscov2 TAXA SITES SEED PREFIX [key=value ...]
//
// A random root of SITES nucleotides and a random recursive tree: sample t
// descends from the root or from an earlier sample, picked at random, with
// a Poisson number of substitutions on its edge (mean subst=0.35, so that
// about half the rows end up distinct). Then, not inherited, a share of the
// rows (nshare=0.3) carries one run of N of 20 to 300 sites (nmin, nmax).
// The rows hold only A C G T and N, which every peer reads as they are.
//
// Writes PREFIX.fasta, one sequence a line, a row at a time: only the
// substitutions of each edge are kept, so the generator needs little
// memory at any size. Prints the number of distinct rows (N read as ?, as
// the program reads it) on standard error.
//
// The random numbers come from xoshiro256** seeded by splitmix64, so a seed
// gives the same file with any compiler and standard library.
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

const char NUCLEOTIDES[] = "ACGT";

struct Substitution {
    int site;
    char code;
};

double NumberOption(const char* text, const char* key, double current) {
    size_t length = strlen(key);
    if (strncmp(text, key, length) == 0 && text[length] == '=') return atof(text + length + 1);
    return current;
}

uint64_t HashRow(const std::string& row) {
    uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : row) h = (h ^ c) * 1099511628211ULL;
    return h;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        fprintf(stderr, "usage: %s TAXA SITES SEED PREFIX [subst=0.35 nshare=0.3 nmin=20 nmax=300]\n", argv[0]);
        return 2;
    }
    const int taxa = atoi(argv[1]);
    const int sites = atoi(argv[2]);
    Random random(strtoull(argv[3], nullptr, 10));
    const std::string prefix = argv[4];
    double substitutionMean = 0.35, nShare = 0.3, nMin = 20, nMax = 300;
    for (int a = 5; a < argc; a++) {
        substitutionMean = NumberOption(argv[a], "subst", substitutionMean);
        nShare = NumberOption(argv[a], "nshare", nShare);
        nMin = NumberOption(argv[a], "nmin", nMin);
        nMax = NumberOption(argv[a], "nmax", nMax);
    }
    if (taxa < 1 || sites < 1 || nMin < 1 || nMax < nMin) {
        fprintf(stderr, "TAXA and SITES must be positive, 1 <= nmin <= nmax\n");
        return 2;
    }

    std::string root((size_t)sites, 'A');
    for (char& code : root) code = NUCLEOTIDES[random.Below(4)];
    // Sample t's parent (-1: the root) and the substitutions of its edge.
    std::vector<int> parent((size_t)taxa);
    std::vector<std::vector<Substitution>> edge((size_t)taxa);
    for (int t = 0; t < taxa; t++) {
        parent[(size_t)t] = (int)random.Below((uint64_t)t + 1) - 1;
        int count = random.Poisson(substitutionMean);
        for (int m = 0; m < count; m++)
            edge[(size_t)t].push_back({(int)random.Below((uint64_t)sites), NUCLEOTIDES[random.Below(4)]});
    }

    const std::string path = prefix + ".fasta";
    FILE* out = fopen(path.c_str(), "wb");
    if (out == nullptr) {
        perror(path.c_str());
        return 1;
    }
    std::unordered_set<uint64_t> distinct;
    std::string row;
    std::vector<int> lineage;
    for (int t = 0; t < taxa; t++) {
        lineage.clear();
        for (int n = t; n >= 0; n = parent[(size_t)n]) lineage.push_back(n);
        row = root;
        for (size_t l = lineage.size(); l-- > 0;)
            for (const Substitution& s : edge[(size_t)lineage[l]]) row[(size_t)s.site] = s.code;
        if (random.Unit() < nShare) {
            int length = (int)nMin + (int)random.Below((uint64_t)(nMax - nMin + 1));
            int start = (int)random.Below((uint64_t)sites);
            for (int k = start; k < start + length && k < sites; k++) row[(size_t)k] = 'N';
        }
        distinct.insert(HashRow(row));
        fprintf(out, ">s%d\n", t + 1);
        fwrite(row.data(), 1, row.size(), out);
        fputc('\n', out);
    }
    if (ferror(out) || fclose(out) != 0) {
        fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    fprintf(stderr, "sarscov2 %d x %d: %zu distinct rows\n", taxa, sites, distinct.size());
    return 0;
}
