// Diversity statistics of a set of sequences: haplotype diversity, the
// site figures (L, S, k, pi, theta W) under complete or pairwise deletion,
// Tajima's D with its beta p-value and Fu's Fs. Pure computations: they read
// the rows they are given and nothing of the run state.
//
// Sources of the definitions (also in the manual page):
//   Hd and its variance        Nei (1987), eqs. 8.4 and 8.12
//   pi and its variance        Nei (1987), eqs. 10.5 and 10.7 (L: the sites used)
//   theta W                    Watterson (1975)
//   D and its beta p-value     Tajima (1989); Dmax for even n is n/(2(n-1)) - 1/a1
//   Fs                         Fu (1997), from Ewens' sampling formula, theta = k
#ifndef TARVELLO_ANALYSIS_STATISTICS_H
#define TARVELLO_ANALYSIS_STATISTICS_H

#include <vector>

// Which sites the site figures use.
enum DeletionRule {
    COMPLETE_DELETION,  // the sites where every sequence has A, C, G or T
    PAIRWISE_DELETION,  // for each pair, the sites where both have a base
};

// A figure, and whether it is defined for the row (written NA when not).
struct Figure {
    int defined;  // 0 or 1
    double value;
};

struct DiversityFigures {
    int sequences;   // n
    int haplotypes;  // h: the haplotypes that hold at least one of the sequences
    Figure haplotypeDiversity;
    Figure haplotypeDiversitySd;
    // Whole numbers, undefined under pairwise deletion.
    int sitesDefined;
    long long sites;  // L
    long long segregatingSites;  // S
    Figure meanDifferences;        // k
    Figure nucleotideDiversity;    // pi
    Figure nucleotideDiversitySd;
    Figure thetaW;
    Figure tajimaD;
    Figure tajimaDP;
    Figure fuFs;
};

// The figures of the count sequences whose codes are rows[0] to
// rows[count - 1] (nsites codes each, A C G T - ?); haplotypeOf[a] is the
// haplotype sequence a is counted in (any numbering; equal numbers, one
// haplotype). The rows may leave sites out: uniformSites more sites hold one
// base, the same in every sequence, and any other site left out holds no
// base in any of them (the rows reduced to the sites with two codes or
// more, say).
DiversityFigures ComputeDiversity(const char* const* rows, const int* haplotypeOf, int count, int nsites,
                                  long long uniformSites, DeletionRule rule);

// The pieces, for the tests and for one another.

// Hd = n/(n-1) (1 - sum p^2) and the square root of Nei's variance, from the
// sizes of the haplotypes (sum n); undefined below 2 sequences.
void HaplotypeDiversity(const std::vector<long long>& sizes, Figure* diversity, Figure* sd);

// Tajima's D from n, S and k, and its two-sided p-value under Tajima's beta
// distribution; undefined below 4 sequences or without a segregating site.
void TajimaD(int n, long long segregatingSites, double meanDifferences, Figure* d, Figure* p);

// The regularised incomplete beta function I_x(a, b), a, b > 0, 0 <= x <= 1.
double RegularisedIncompleteBeta(double x, double a, double b);

// ln |s(n, j)| for j = 0 .. n, the unsigned Stirling numbers of the first
// kind (-infinity where they are 0).
std::vector<double> LogStirlingNumbers(int n);

// Fu's Fs = ln P(K >= h) - ln P(K < h) under Ewens' sampling formula with
// the given theta; undefined where P(K >= h) is 0 or 1. Each tail is
// summed from the distribution of K in plain probabilities (n(n+1)/2
// multiply-adds), or in log space where it is too small for that.
Figure FuFs(int n, int haplotypes, double theta);
// The same, each tail a log-sum-exp over the log Stirling numbers (n^2/2
// of them; for the tests).
Figure FuFsInLogSpace(int n, int haplotypes, double theta);

#endif
