// Haplotype diversity and the site figures of a set of sequences.
//
// Neither rule needs the pairs for S, L and k: at a site where m sequences
// have a base, c_b of them base b, the pairs that differ there are
// m(m-1)/2 less the sum of c_b(c_b-1)/2. Under complete deletion a site is
// used when m = n. Only pi under pairwise deletion, a mean of ratios, takes
// the pairs (pairwise_deletion.cpp).
#include "analysis/statistics.h"
#include "analysis/pairwise_deletion.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The number of sequences with A, C, G and T at each site: count[4 * s + b]
// for site s and base b.
struct BaseCounts {
    std::vector<uint32_t> count;
};

// Adds 1 to part[s] where row[s] is base: vector compares, as wide as the
// CPU has them (the best of the clones is taken at load time).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#endif
void CountBase(const unsigned char* row, unsigned char base, int nsites, uint8_t* part) {
    for (int s = 0; s < nsites; s++) part[s] = (uint8_t)(part[s] + (row[s] == base));
}

// One pass along each row: the counts go up in bytes, and are carried into
// the 32-bit counts every 255 rows.
BaseCounts CountBases(const char* const* rows, int count, int nsites) {
    BaseCounts counts;
    counts.count.assign((size_t)nsites * 4, 0);
    if (nsites == 0) return counts;
    std::vector<uint8_t> partial[4];
    for (auto& part : partial) part.assign((size_t)nsites, 0);
    const unsigned char bases[4] = {'A', 'C', 'G', 'T'};
    int pending = 0;
    for (int a = 0; a < count; a++) {
        const unsigned char* row = (const unsigned char*)rows[a];
        for (int b = 0; b < 4; b++) CountBase(row, bases[b], nsites, partial[b].data());
        if (++pending == 255 || a == count - 1) {
            uint32_t* total = counts.count.data();
            for (int b = 0; b < 4; b++) {
                uint8_t* part = partial[b].data();
                for (int s = 0; s < nsites; s++) total[4 * (size_t)s + (size_t)b] += part[s];
                memset(part, 0, (size_t)nsites);
            }
            pending = 0;
        }
    }
    return counts;
}

long long Pairs(long long m) {
    return m * (m - 1) / 2;
}

double HarmonicSum(int n) {
    double a1 = 0.0;
    for (int i = 1; i < n; i++) a1 += 1.0 / i;
    return a1;
}

}  // namespace

void HaplotypeDiversity(const std::vector<long long>& sizes, Figure* diversity, Figure* sd) {
    long long n = 0;
    for (long long size : sizes) n += size;
    *diversity = Figure{0, 0.0};
    *sd = Figure{0, 0.0};
    if (n < 2) return;
    double squares = 0.0, cubes = 0.0;
    for (long long size : sizes) {
        double p = (double)size / (double)n;
        squares += p * p;
        cubes += p * p * p;
    }
    const double nn = (double)n;
    *diversity = Figure{1, nn / (nn - 1.0) * (1.0 - squares)};
    double variance =
        2.0 / (nn * (nn - 1.0)) * (2.0 * (nn - 2.0) * (cubes - squares * squares) + squares - squares * squares);
    *sd = Figure{1, std::sqrt(variance > 0.0 ? variance : 0.0)};
}

DiversityFigures ComputeDiversity(const char* const* rows, const int* haplotypeOf, int count, int nsites,
                                  long long uniformSites, DeletionRule rule) {
    DiversityFigures figures = {};
    const int n = count;
    figures.sequences = n;

    // The sizes of the haplotypes, by their numbers.
    std::vector<int> sorted(haplotypeOf, haplotypeOf + count);
    std::sort(sorted.begin(), sorted.end());
    std::vector<long long> sizes;
    for (size_t i = 0; i < sorted.size();) {
        size_t j = i;
        while (j < sorted.size() && sorted[j] == sorted[i]) j++;
        sizes.push_back((long long)(j - i));
        i = j;
    }
    figures.haplotypes = (int)sizes.size();
    HaplotypeDiversity(sizes, &figures.haplotypeDiversity, &figures.haplotypeDiversitySd);

    BaseCounts bases = CountBases(rows, count, nsites);
    const long long pairs = Pairs(n);
    long long sites = uniformSites, segregating = 0, differingPairs = 0;
    std::vector<int> informative;  // pairwise deletion: the sites where the pairs do not all agree
    long long sharedSites = 0;  // pairwise deletion: the sites of the rows every pair compares, and agrees at
    for (int s = 0; s < nsites; s++) {
        const uint32_t* cell = &bases.count[4 * (size_t)s];
        long long c[4] = {cell[0], cell[1], cell[2], cell[3]};
        long long m = c[0] + c[1] + c[2] + c[3];
        int kinds = (c[0] > 0) + (c[1] > 0) + (c[2] > 0) + (c[3] > 0);
        long long differing = Pairs(m) - Pairs(c[0]) - Pairs(c[1]) - Pairs(c[2]) - Pairs(c[3]);
        if (rule == COMPLETE_DELETION) {
            if (m != n) continue;
            sites++;
            segregating += kinds >= 2;
            differingPairs += differing;
        } else {
            differingPairs += differing;
            if (m == n && kinds == 1)
                sharedSites++;
            else if (m >= 2)
                informative.push_back(s);
        }
    }

    if (rule == COMPLETE_DELETION) {
        figures.sitesDefined = 1;
        figures.sites = sites;
        figures.segregatingSites = segregating;
        if (n < 2 || sites == 0) return figures;
        const double k = (double)differingPairs / (double)pairs;
        const double pi = k / (double)sites;
        const double nn = n, L = (double)sites;
        double variance = (nn + 1.0) * pi / (3.0 * (nn - 1.0) * L) +
                          2.0 * (nn * nn + nn + 3.0) * pi * pi / (9.0 * nn * (nn - 1.0));
        figures.meanDifferences = Figure{1, k};
        figures.nucleotideDiversity = Figure{1, pi};
        figures.nucleotideDiversitySd = Figure{1, std::sqrt(variance)};
        figures.thetaW = Figure{1, (double)segregating / HarmonicSum(n)};
        TajimaD(n, segregating, k, &figures.tajimaD, &figures.tajimaDP);
        figures.fuFs = FuFs(n, figures.haplotypes, k);
        return figures;
    }

    if (n < 2) return figures;
    PairwiseSums sums = SumPairRatios(rows, count, nsites, informative, sharedSites, uniformSites);
    if (sums.comparedSites == 0) return figures;  // no pair has a site with two bases
    figures.meanDifferences = Figure{1, (double)differingPairs / (double)pairs};
    if (sums.pairsWithoutSites == 0) figures.nucleotideDiversity = Figure{1, sums.ratioSum / (double)pairs};
    return figures;
}
