// The diversity statistics: published and independently computed reference
// values, the rows at the edges, Fu's Fs against exact rational arithmetic,
// and both deletion rules against a plain count over every pair.
#include "analysis/pairwise_deletion.h"
#include "analysis/statistics.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// The rows of a FASTA or PHYLIP fixture as the program holds them: upper
// case, and any code but A C G T - as ?.
std::string AsCodes(const std::string& text) {
    std::string codes;
    for (char ch : text) {
        // Drops blanks inside a row and the CR that getline leaves on a CR LF line; either would
        // otherwise turn into a ? and lengthen the row.
        if (std::isspace((unsigned char)ch)) continue;
        char up = (char)std::toupper((unsigned char)ch);
        codes += (up == 'A' || up == 'C' || up == 'G' || up == 'T' || up == '-') ? up : '?';
    }
    return codes;
}

// Each > line opens an empty row and the lines after it are joined onto that row, so a sequence
// may span several lines. Text before the first > is ignored. A file that does not open gives no
// rows, which the callers catch by asserting the row count.
std::vector<std::string> ReadFastaRows(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '>')
            rows.emplace_back();
        else if (!rows.empty())
            rows.back() += AsCodes(line);
    }
    return rows;
}

// Sequential PHYLIP with names of 10 characters.
std::vector<std::string> ReadPhylipRows(const std::string& path) {
    std::ifstream in(path);
    int ntaxa = 0, nsites = 0;
    in >> ntaxa >> nsites;
    std::string line;
    // Takes what >> left of the line with the counts, so that the loop starts at the first row.
    std::getline(in, line);
    std::vector<std::string> rows;
    // Lines of 10 characters or fewer hold no codes after the name and are passed over without
    // counting as rows.
    while ((int)rows.size() < ntaxa && std::getline(in, line))
        if (line.size() > 10) rows.push_back(AsCodes(line.substr(10)));
    return rows;
}

// Haplotypes of equal rows, numbered in order of first appearance.
std::vector<int> EqualRowHaplotypes(const std::vector<std::string>& rows) {
    std::map<std::string, int> number;
    std::vector<int> haplotypeOf;
    for (const std::string& row : rows) {
        // The map's size before the insertion is the next free number, and emplace keeps the
        // number a known row already has: rows X, Y, X give 0, 1, 0. Rows are compared as text, so
        // a ? makes a row differ from one that has a base there.
        auto found = number.emplace(row, (int)number.size());
        haplotypeOf.push_back(found.first->second);
    }
    return haplotypeOf;
}

// The pointers lead into the strings of rows, so rows must outlive the call. The site count is
// taken from the first row, hence all rows must be equally long. uniformSites stays 0 unless
// columns were taken out of the rows beforehand.
DiversityFigures Figures(const std::vector<std::string>& rows, const std::vector<int>& haplotypeOf,
                         DeletionRule rule, long long uniformSites = 0) {
    std::vector<const char*> pointers;
    for (const std::string& row : rows) pointers.push_back(row.data());
    return ComputeDiversity(pointers.data(), haplotypeOf.data(), (int)rows.size(),
                            rows.empty() ? 0 : (int)rows[0].size(), uniformSites, rule);
}

// The rows reduced to the columns that hold two codes or more, and the
// number of the others that hold one base.
std::vector<std::string> ReducedRows(const std::vector<std::string>& rows, long long* uniformSites) {
    std::vector<std::string> reduced(rows.size());
    *uniformSites = 0;
    for (size_t s = 0; s < rows[0].size(); s++) {
        bool oneCode = true;
        // Here - and ? are codes like the bases, so a column of A and ? is kept. A column of gaps
        // alone, or of ? alone, is dropped without being counted. Rows AC- and AT- become C and T
        // with uniformSites 1.
        for (const std::string& row : rows) oneCode = oneCode && row[s] == rows[0][s];
        if (!oneCode) {
            for (size_t a = 0; a < rows.size(); a++) reduced[a] += rows[a][s];
        } else if (rows[0][s] != '-' && rows[0][s] != '?') {
            ++*uniformSites;
        }
    }
    return reduced;
}

void ExpectSignificant(const Figure& figure, double expected, double relative, const char* what) {
    // A fatal assertion leaves only this helper; the calling test goes on with its next figure.
    // The tolerance is a share of the expected value, so an expected 0 demands an exact 0.
    ASSERT_TRUE(figure.defined) << what;
    EXPECT_NEAR(figure.value, expected, std::fabs(expected) * relative) << what;
}

const double SIX_DIGITS = 1e-6;

TEST(Statistics, WoodmouseReferenceValues) {
    // The macro has to be a string literal, since it is joined to the file name at compile time.
    std::vector<std::string> rows = ReadFastaRows(TARVELLO_TEST_DATA "/woodmouse.fasta");
    ASSERT_EQ(rows.size(), 15u);
    ASSERT_EQ(rows[0].size(), 965u);
    std::vector<int> haplotypeOf = EqualRowHaplotypes(rows);

    // The figures hang together: k is 1237 / 105 over the 105 pairs of 15 rows, pi is k over the
    // 910 sites used, and theta W is 50 segregating sites over 1 + 1/2 + ... + 1/14, about
    // 3.25156.
    DiversityFigures complete = Figures(rows, haplotypeOf, COMPLETE_DELETION);
    EXPECT_EQ(complete.sequences, 15);
    EXPECT_EQ(complete.haplotypes, 15);
    ASSERT_TRUE(complete.sitesDefined);
    EXPECT_EQ(complete.sites, 910);
    EXPECT_EQ(complete.segregatingSites, 50);
    ExpectSignificant(complete.meanDifferences, 11.78095238, SIX_DIGITS, "k");
    ExpectSignificant(complete.nucleotideDiversity, 0.01294610152, SIX_DIGITS, "pi");
    ExpectSignificant(complete.thetaW, 15.37722331, SIX_DIGITS, "theta W");
    ExpectSignificant(complete.tajimaD, -1.006914, SIX_DIGITS, "D");
    ExpectSignificant(complete.tajimaDP, 0.3454092, SIX_DIGITS, "D p-value");
    ExpectSignificant(complete.haplotypeDiversity, 1.0, SIX_DIGITS, "Hd");
    // The reference is a variance, so its root is compared with the standard deviation.
    ExpectSignificant(complete.haplotypeDiversitySd, std::sqrt(0.0005925926), SIX_DIGITS, "Hd sd");
    ExpectSignificant(complete.fuFs, -6.576747, SIX_DIGITS, "Fs");

    DiversityFigures pairwise = Figures(rows, haplotypeOf, PAIRWISE_DELETION);
    ExpectSignificant(pairwise.meanDifferences, 12.52380952, SIX_DIGITS, "pairwise k");
    ExpectSignificant(pairwise.nucleotideDiversity, 0.01316744051, SIX_DIGITS, "pairwise pi");
    ExpectSignificant(pairwise.haplotypeDiversity, 1.0, SIX_DIGITS, "pairwise Hd");
    // Under pairwise deletion each pair has its own set of compared sites, so there is no single
    // site count, and the figures that need one or a count of segregating sites are left
    // undefined.
    EXPECT_FALSE(pairwise.sitesDefined);
    EXPECT_FALSE(pairwise.nucleotideDiversitySd.defined);
    EXPECT_FALSE(pairwise.thetaW.defined);
    EXPECT_FALSE(pairwise.tajimaD.defined);
    EXPECT_FALSE(pairwise.tajimaDP.defined);
    EXPECT_FALSE(pairwise.fuFs.defined);
}

TEST(Statistics, PrimatesReferenceValues) {
    std::vector<std::string> rows = ReadPhylipRows(TARVELLO_TEST_DATA "/../../examples/primates.phy");
    ASSERT_EQ(rows.size(), 8u);
    std::vector<int> haplotypeOf = EqualRowHaplotypes(rows);
    DiversityFigures figures = Figures(rows, haplotypeOf, COMPLETE_DELETION);
    EXPECT_EQ(figures.haplotypes, 5);
    // Five haplotypes among 8 rows with this diversity means counts of 3, 2, 1, 1 and 1: the
    // squared shares sum to 16/64, and 8/7 * (1 - 1/4) = 6/7.
    ExpectSignificant(figures.haplotypeDiversity, 0.8571429, SIX_DIGITS, "Hd");
    ExpectSignificant(figures.haplotypeDiversitySd, std::sqrt(0.01171875), SIX_DIGITS, "Hd sd");
    EXPECT_EQ(figures.sites, 55);
    EXPECT_EQ(figures.segregatingSites, 7);
    ExpectSignificant(figures.tajimaD, 1.599481, SIX_DIGITS, "D");
    ExpectSignificant(figures.tajimaDP, 0.1367150, SIX_DIGITS, "D p-value (n even)");
    ExpectSignificant(figures.fuFs, 0.1007982, SIX_DIGITS, "Fs");
}

TEST(Statistics, HaplotypeDiversityOfAPublishedTable) {
    Figure diversity, sd;
    // The argument holds the number of sequences in each haplotype. With 6 sequences the squared
    // shares sum to 18/36, so Hd is 6/5 * (1 - 1/2) = 0.6.
    HaplotypeDiversity({4, 1, 1}, &diversity, &sd);
    ExpectSignificant(diversity, 0.600, 1e-12, "Hd");
    // Half a unit of the fourth decimal, as the reference has only four; the full value is about
    // 0.21517.
    EXPECT_NEAR(sd.value, 0.2152, 0.00005);
}

// Rows at the edges, and which figures each leaves undefined.
TEST(Statistics, EdgeRows) {
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        std::vector<int> haplotypeOf;
    };
    // The blocks after the loop pick these cases by index, so a new case belongs at the end.
    const Case cases[] = {
        {"one sequence", {"ACGTAC"}, {0}},
        {"no segregating site, one haplotype", {"ACGT", "ACGT", "ACGT", "ACGT", "ACGT"}, {0, 0, 0, 0, 0}},
        // Equal rows in two haplotypes, as a limit or -m can leave them: k = 0.
        {"no segregating site, two haplotypes", {"ACG?", "ACGT", "ACGT", "ACGT"}, {0, 1, 1, 1}},
        {"all distinct", {"AAAAA", "CAAAA", "ACAAA", "AACAA", "AAACA"}, {0, 1, 2, 3, 4}},
        {"no site used", {"A-", "-A", "AA"}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DiversityFigures f = Figures(c.rows, c.haplotypeOf, COMPLETE_DELETION);
        const int n = (int)c.rows.size();
        EXPECT_EQ(f.sequences, n);
        // Haplotype diversity needs only two sequences; it comes from the haplotype numbers and
        // stays defined even where no site is used.
        EXPECT_EQ(f.haplotypeDiversity.defined, n >= 2);
        EXPECT_EQ(f.haplotypeDiversitySd.defined, n >= 2);
        EXPECT_TRUE(f.sitesDefined);
        // Built on the site count the function itself returned, so the loop checks only that the
        // figures agree on what is defined. The counts themselves are pinned case by case below.
        const bool siteFigures = n >= 2 && f.sites > 0;
        EXPECT_EQ(f.meanDifferences.defined, siteFigures);
        EXPECT_EQ(f.nucleotideDiversity.defined, siteFigures);
        EXPECT_EQ(f.nucleotideDiversitySd.defined, siteFigures);
        EXPECT_EQ(f.thetaW.defined, siteFigures);
        // Tajima's D is expected from four sequences on and only with variation, as its
        // denominator would be zero without segregating sites.
        EXPECT_EQ(f.tajimaD.defined, n >= 4 && f.segregatingSites > 0);
        EXPECT_EQ(f.tajimaDP.defined, n >= 4 && f.segregatingSites > 0);
        // Fs needs a lower tail to compare with, hence two haplotypes, and a positive theta, for
        // which k stands. The case of equal rows in two haplotypes fails on k alone.
        EXPECT_EQ(f.fuFs.defined, siteFigures && f.haplotypes >= 2 && f.meanDifferences.value > 0);
    }

    DiversityFigures one = Figures(cases[0].rows, cases[0].haplotypeOf, COMPLETE_DELETION);
    EXPECT_EQ(one.haplotypes, 1);
    EXPECT_EQ(one.sites, 6);
    EXPECT_EQ(one.segregatingSites, 0);

    DiversityFigures same = Figures(cases[1].rows, cases[1].haplotypeOf, COMPLETE_DELETION);
    EXPECT_EQ(same.sites, 4);
    EXPECT_EQ(same.segregatingSites, 0);
    EXPECT_EQ(same.meanDifferences.value, 0.0);
    EXPECT_EQ(same.haplotypeDiversity.value, 0.0);
    EXPECT_EQ(same.haplotypeDiversitySd.value, 0.0);

    DiversityFigures split = Figures(cases[2].rows, cases[2].haplotypeOf, COMPLETE_DELETION);
    // The last column holds a ? and is left out for all four rows, which removes the only
    // difference. Hd still follows the given numbers: counts 1 and 3 give 4/3 * (1 - 10/16) = 0.5.
    EXPECT_EQ(split.sites, 3);
    EXPECT_EQ(split.haplotypes, 2);
    ExpectSignificant(split.haplotypeDiversity, 0.5, 1e-12, "Hd");

    // Five rows, four of them one step from the first and two from one
    // another: k = (4 + 6 * 2) / 10, S = 4.
    DiversityFigures distinct = Figures(cases[3].rows, cases[3].haplotypeOf, COMPLETE_DELETION);
    EXPECT_EQ(distinct.haplotypes, 5);
    EXPECT_EQ(distinct.segregatingSites, 4);
    ExpectSignificant(distinct.haplotypeDiversity, 1.0, 1e-12, "Hd");
    ExpectSignificant(distinct.meanDifferences, 1.6, 1e-12, "k");
    // k over the five sites, 1.6 / 5.
    ExpectSignificant(distinct.nucleotideDiversity, 0.32, 1e-12, "pi");
    ExpectSignificant(distinct.thetaW, 4.0 / (1 + 1 / 2.0 + 1 / 3.0 + 1 / 4.0), 1e-12, "theta W");

    DiversityFigures none = Figures(cases[4].rows, cases[4].haplotypeOf, COMPLETE_DELETION);
    // Each of the two columns has a gap in some row, so complete deletion keeps neither.
    EXPECT_EQ(none.sites, 0);

    // Rows reduced to no site at all, the sites all uniform: as the rows
    // of a run whose sequences are all equal come.
    for (DeletionRule rule : {COMPLETE_DELETION, PAIRWISE_DELETION}) {
        // The rows have length 0, so the 8 uniform sites are all there is to divide by: pi is 0 /
        // 8 and defined, not 0 / 0.
        DiversityFigures uniform = Figures({"", "", ""}, {0, 0, 0}, rule, 8);
        EXPECT_EQ(uniform.meanDifferences.value, 0.0);
        EXPECT_EQ(uniform.nucleotideDiversity.value, 0.0);
        EXPECT_TRUE(uniform.nucleotideDiversity.defined);
        if (rule == COMPLETE_DELETION) {
            EXPECT_EQ(uniform.sites, 8);
            EXPECT_EQ(uniform.segregatingSites, 0);
        }
    }

    // Under pairwise deletion a pair with no site in common leaves pi
    // undefined, but not k; a row that has no two bases anywhere, both.
    DiversityFigures apart = Figures({"A-", "-A", "AA"}, {0, 1, 2}, PAIRWISE_DELETION);
    ExpectSignificant(apart.meanDifferences, 0.0, 0.0, "pairwise k");
    EXPECT_FALSE(apart.nucleotideDiversity.defined);
    // The input has a single base in all, so no pair has a site to compare.
    DiversityFigures empty = Figures({"A-", "-?", "??"}, {0, 1, 2}, PAIRWISE_DELETION);
    EXPECT_FALSE(empty.meanDifferences.defined);
    EXPECT_FALSE(empty.nucleotideDiversity.defined);
    DiversityFigures single = Figures({"ACGT"}, {0}, PAIRWISE_DELETION);
    EXPECT_FALSE(single.meanDifferences.defined);
    EXPECT_FALSE(single.haplotypeDiversity.defined);
}

// ----------------------------------------------- Fu's Fs in exact arithmetic

// A natural number in base 2^32, just enough for sums of products.
struct Natural {
    // Zero is the empty vector. The highest limb is kept nonzero, which Log relies on for its
    // precision; this holds because the factors used here are all at least 1.
    std::vector<uint32_t> limbs;  // lowest first

    static Natural Of(uint64_t value) {
        Natural x;
        while (value > 0) {
            x.limbs.push_back((uint32_t)value);
            value >>= 32;
        }
        return x;
    }
    void MultiplyBy(uint32_t factor) {
        uint64_t carry = 0;
        for (uint32_t& limb : limbs) {
            // Cannot overflow: the largest limb times the largest factor plus the largest carry is
            // (2^32 - 1) * 2^32, still below 2^64.
            uint64_t product = (uint64_t)limb * factor + carry;
            limb = (uint32_t)product;
            carry = product >> 32;
        }
        if (carry > 0) limbs.push_back((uint32_t)carry);
    }
    void Add(const Natural& other) {
        uint64_t carry = 0;
        // Goes on past the end of other while a carry is left, growing this number when needed.
        // Without a carry the higher limbs are already right and stay untouched.
        for (size_t i = 0; i < other.limbs.size() || carry > 0; i++) {
            if (i == limbs.size()) limbs.push_back(0);
            uint64_t sum = (uint64_t)limbs[i] + carry + (i < other.limbs.size() ? other.limbs[i] : 0);
            limbs[i] = (uint32_t)sum;
            carry = sum >> 32;
        }
    }
    // ln of the number, from its top limbs.
    long double Log() const {
        long double top = 0.0L;
        size_t used = 0;
        // Three limbs are enough: when limbs are left over, the nonzero top one makes this at
        // least 2^64, so what is dropped changes the value by less than one part in 2^64. Zero
        // gives ln 0, minus infinity.
        for (size_t i = limbs.size(); i > 0 && used < 3; i--, used++) top = top * 4294967296.0L + limbs[i - 1];
        // Each limb not used stands for a factor of 2^32: a number of five limbs adds 2 * 32 * ln
        // 2.
        return std::log(top) + (long double)(limbs.size() - used) * 32.0L * std::log(2.0L);
    }
};

// Fs for theta = p/q: P(K = j) is proportional to |s(n, j)| p^j q^(n-j),
// all whole numbers; the Stirling numbers come from their recurrence in
// whole numbers too.
long double ExactFs(int n, int h, uint32_t p, uint32_t q) {
    std::vector<Natural> stirling(1, Natural::Of(1));  // row 0
    // Builds row m + 1 from row m by |s(m+1, j)| = m |s(m, j)| + |s(m, j-1)|. Row 3 is 0 2 3 1, so
    // entry 2 of row 4 is 3 * 3 + 2 = 11, and the whole row is 0 6 11 6 1.
    for (int m = 0; m < n; m++) {
        std::vector<Natural> next((size_t)m + 2);
        for (int j = 1; j <= m + 1; j++) {
            Natural term;
            // Row m ends at index m, so the last entry of the new row has only the second term.
            if (j <= m) {
                term = stirling[(size_t)j];
                term.MultiplyBy((uint32_t)m);
            }
            term.Add(stirling[(size_t)j - 1]);
            next[(size_t)j] = term;
        }
        stirling = next;
    }
    // The two tails, K >= h and K < h. Both lack the same normalising divisor, which cancels in
    // their ratio, so it is never computed. For n 4, h 2 and theta 1/6 the terms are 1296, 396, 36
    // and 1, and Fs is ln(433 / 1296), about -1.096. h must be at least 2, or lower stays zero and
    // its logarithm is infinite.
    Natural upper, lower;
    for (int j = 1; j <= n; j++) {
        Natural term = stirling[(size_t)j];
        for (int i = 0; i < j; i++) term.MultiplyBy(p);
        for (int i = j; i < n; i++) term.MultiplyBy(q);
        (j >= h ? upper : lower).Add(term);
    }
    return upper.Log() - lower.Log();
}

TEST(Statistics, FuFsMatchesExactRationalArithmetic) {
    struct Case {
        int n, h;
        uint32_t p, q;  // theta = p / q
    };
    const Case cases[] = {
        {15, 15, 1237, 105},  // woodmouse: k = 1237 / 105
        {8, 5, 163, 28},      {4, 2, 1, 6},    {4, 4, 1, 6},     {12, 2, 37, 66},
        {30, 30, 1, 435},     {30, 2, 9000, 1}, {60, 31, 21, 10}, {100, 95, 7, 3},
        // Tails far below the range of a double: the log-space sums.
        {200, 200, 1, 100},   {300, 2, 100000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("n " + std::to_string(c.n) + " h " + std::to_string(c.h));
        long double exact = ExactFs(c.n, c.h, c.p, c.q);
        // Relative for values beyond 1 in size and absolute below that, since Fs may lie near 0,
        // where a relative bound would be too strict.
        const double tolerance = 1e-9 * std::fmax(1.0, std::fabs((double)exact));
        Figure fs = FuFs(c.n, c.h, (double)c.p / c.q);
        ASSERT_TRUE(fs.defined);
        EXPECT_NEAR(fs.value, (double)exact, tolerance);
        // Called directly, so that the log-space sums are also checked on small cases whose tails
        // a double can hold.
        Figure logSpace = FuFsInLogSpace(c.n, c.h, (double)c.p / c.q);
        ASSERT_TRUE(logSpace.defined);
        EXPECT_NEAR(logSpace.value, (double)exact, tolerance);
    }
    EXPECT_FALSE(FuFs(10, 1, 2.0).defined);  // P(K >= 1) = 1
    EXPECT_FALSE(FuFs(10, 3, 0.0).defined);  // theta 0: K = 1
    EXPECT_FALSE(FuFs(1, 1, 1.0).defined);
}

// Compares the two entry points with each other over a wider grid than the exact arithmetic
// covers, up to n 1000.
TEST(Statistics, FuFsPlainAndLogSpaceTailsAgree) {
    for (int n : {4, 15, 100, 1000})
        for (int h : {2, 3, n / 2, n - 1, n})
            for (double theta : {0.01, 0.3, 1.0, 5.0, 40.0, 300.0}) {
                // Keeps h in the range where Fs is defined. The present sizes all pass; a sample
                // of 3 would give n / 2 = 1 and be skipped here. For n 4 some h come up twice,
                // which does no harm.
                if (h < 2 || h > n) continue;
                SCOPED_TRACE("n " + std::to_string(n) + " h " + std::to_string(h) + " theta " + std::to_string(theta));
                Figure plain = FuFs(n, h, theta), logSpace = FuFsInLogSpace(n, h, theta);
                ASSERT_TRUE(plain.defined && logSpace.defined);
                EXPECT_NEAR(plain.value, logSpace.value, 1e-9 * std::fmax(1.0, std::fabs(logSpace.value)));
            }
}

TEST(Statistics, FuFsAtALargeSampleStaysFinite) {
    // n = 1000: S' near 0 and near 1, far beyond the range of a double.
    Figure low = FuFs(1000, 1000, 0.5);
    // With h 2 only K = 1 lies in the lower tail, and at theta 50 that is extremely unlikely, so
    // Fs is large and positive. The call before it asks for 1000 haplotypes at a small theta, the
    // opposite extreme.
    Figure high = FuFs(1000, 2, 50.0);
    ASSERT_TRUE(low.defined);
    ASSERT_TRUE(high.defined);
    EXPECT_TRUE(std::isfinite(low.value));
    EXPECT_LT(low.value, -1000.0);
    EXPECT_TRUE(std::isfinite(high.value));
    EXPECT_GT(high.value, 100.0);
    // ln |s(n, n-1)| = ln C(n, 2), ln |s(n, 1)| = ln (n-1)!.
    std::vector<double> logStirling = LogStirlingNumbers(1000);
    // The vector is indexed by j, from 1 to n. lgamma(1000) is ln 999!, about 5905, and so large a
    // sum gets a wider tolerance. |s(n, n)| is 1, whose logarithm must be exactly 0.
    EXPECT_NEAR(logStirling[999], std::log(1000.0 * 999.0 / 2.0), 1e-9);
    EXPECT_NEAR(logStirling[1], std::lgamma(1000.0), 1e-8);
    EXPECT_EQ(logStirling[1000], 0.0);
}

TEST(Statistics, IncompleteBetaAtKnownPoints) {
    EXPECT_NEAR(RegularisedIncompleteBeta(0.3, 1.0, 1.0), 0.3, 1e-14);
    EXPECT_NEAR(RegularisedIncompleteBeta(0.3, 2.0, 1.0), 0.09, 1e-14);           // x^2
    EXPECT_NEAR(RegularisedIncompleteBeta(0.3, 1.0, 3.0), 1 - 0.7 * 0.7 * 0.7, 1e-14);  // 1 - (1-x)^3
    // With equal parameters the distribution is symmetric about one half, whatever the parameter.
    EXPECT_NEAR(RegularisedIncompleteBeta(0.5, 7.5, 7.5), 0.5, 1e-14);
    // The reflection rule: I_x(a, b) and I_(1-x)(b, a) add up to 1.
    EXPECT_NEAR(RegularisedIncompleteBeta(0.9, 2.0, 3.0) + RegularisedIncompleteBeta(0.1, 3.0, 2.0), 1.0, 1e-14);
    EXPECT_EQ(RegularisedIncompleteBeta(0.0, 2.0, 3.0), 0.0);
    EXPECT_EQ(RegularisedIncompleteBeta(1.0, 2.0, 3.0), 1.0);
}

// ------------------------------------ both rules against a plain pair count

struct PlainFigures {
    long long sites, segregating;
    double k, pi;
    // Turns false once some pair has no site to compare; under pairwise deletion this is when pi
    // is undefined.
    bool piDefined;
};

bool IsBase(char c) {
    return c == 'A' || c == 'C' || c == 'G' || c == 'T';
}

PlainFigures PlainCount(const std::vector<std::string>& rows, DeletionRule rule) {
    const size_t n = rows.size(), nsites = rows[0].size();
    // Complete deletion's choice of columns: a site stays true only if every row has a base there.
    // Pairwise deletion ignores it when comparing, but the site counts are taken from it under
    // both rules.
    std::vector<bool> used(nsites, true);
    PlainFigures f = {0, 0, 0.0, 0.0, true};
    for (size_t s = 0; s < nsites; s++) {
        std::string column;
        for (const std::string& row : rows) column += row[s];
        for (char c : column) used[s] = used[s] && IsBase(c);
        if (!used[s]) continue;
        f.sites++;
        // A used column segregates when some row differs from the first; three or four different
        // bases still add just 1.
        f.segregating += column.find_first_not_of(column[0]) != std::string::npos;
    }
    long double differences = 0, ratios = 0;
    for (size_t a = 0; a < n; a++)
        for (size_t b = a + 1; b < n; b++) {
            long long d = 0, compared = 0;
            for (size_t s = 0; s < nsites; s++) {
                // The only point where the rules part in the pair loop: one mask for all pairs, or
                // a test of the two rows at hand.
                bool counts = rule == COMPLETE_DELETION ? (bool)used[s] : IsBase(rows[a][s]) && IsBase(rows[b][s]);
                if (!counts) continue;
                compared++;
                d += rows[a][s] != rows[b][s];
            }
            differences += d;
            if (compared == 0)
                f.piDefined = false;
            else
                ratios += (long double)d / compared;
        }
    // At least two rows are needed, or this is zero and the means are not numbers.
    const double pairs = (double)n * (double)(n - 1) / 2.0;
    f.k = (double)(differences / pairs);
    // Under complete deletion all pairs share the same sites, so k over that count is enough.
    // Under pairwise deletion pi is the mean of the pairs' own ratios: 1/2, 0/4 and 1/4 give 0.25,
    // whereas the pooled 2/10 would be 0.2. With no site used the first form is 0 / 0, so the
    // caller checks the sites first.
    f.pi = rule == COMPLETE_DELETION ? f.k / (double)f.sites : (double)(ratios / pairs);
    return f;
}

std::vector<std::string> RandomRows(std::mt19937* random, int count, int nsites, const char* codes,
                                    double gapShare, double changeShare) {
    std::uniform_real_distribution<double> share(0.0, 1.0);
    std::uniform_int_distribution<int> pick(0, (int)std::string(codes).size() - 1);
    // All rows are copies of one root with scattered changes, so most columns stay uniform when
    // the shares are small, as in related sequences. Independent rows would differ nearly
    // everywhere.
    std::string root;
    for (int s = 0; s < nsites; s++) root += codes[pick(*random)];
    std::vector<std::string> rows;
    for (int a = 0; a < count; a++) {
        std::string row = root;
        for (int s = 0; s < nsites; s++) {
            // One draw decides the site. With shares 0.3 and 0.05, 0.1 gives -, 0.2 gives ?, 0.32
            // draws a new code and 0.5 keeps the root's. The new code may equal the old one, so
            // fewer sites change than changeShare says.
            double u = share(*random);
            if (u < gapShare)
                row[(size_t)s] = u < gapShare / 2 ? '-' : '?';
            else if (u < gapShare + changeShare)
                row[(size_t)s] = codes[pick(*random)];
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(Statistics, BothRulesMatchAPlainCountOverThePairs) {
    struct Shape {
        int count, nsites;
        double gapShare, changeShare;
    };
    // Tiles of 8 rows, blocks of 256 columns and runs of 31 blocks, on both
    // sides; few informative columns (gathered before packing) and many
    // (rows packed whole).
    const Shape shapes[] = {{2, 1, 0.0, 0.05},     {3, 7, 0.3, 0.05},      {9, 255, 0.02, 0.05},
                            {17, 257, 0.01, 0.05}, {8, 8000, 0.2, 0.05},   {20, 600, 0.0, 0.05},
                            {12, 9000, 0.001, 0.05}, {5, 300, 0.9, 0.05},  {30, 9000, 0.0002, 0.001},
                            {11, 3000, 0.0, 0.003}};
    std::vector<PairCounter> versions;
    // Relies on the enumeration running without holes from PAIRS_PLAIN to the best counter, with
    // each one in between usable on this machine.
    for (int v = PAIRS_PLAIN; v <= BestPairCounter(); v++) versions.push_back((PairCounter)v);
    // A fixed seed, so a failure comes back on the next run. All shapes draw from the same
    // generator: adding one in the middle changes the rows of those after it.
    std::mt19937 random(25);
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(std::to_string(shape.count) + " x " + std::to_string(shape.nsites));
        std::vector<std::string> rows = RandomRows(&random, shape.count, shape.nsites, "ACGT", shape.gapShare, shape.changeShare);
        // Numbered on the whole rows and used for the reduced ones too; the dropped columns are
        // the same in every row and cannot tell two rows apart.
        std::vector<int> haplotypeOf = EqualRowHaplotypes(rows);
        PlainFigures complete = PlainCount(rows, COMPLETE_DELETION);
        PlainFigures pairwise = PlainCount(rows, PAIRWISE_DELETION);
        // The whole rows, and the rows reduced to the sites of two codes or
        // more, as a run under the defaults gives them.
        long long uniformSites = 0;
        std::vector<std::string> reduced = ReducedRows(rows, &uniformSites);
        for (bool whole : {true, false}) {
            SCOPED_TRACE(whole ? "whole rows" : "reduced rows");
            const std::vector<std::string>& source = whole ? rows : reduced;
            const long long uniform = whole ? 0 : uniformSites;
            // No column varied, so there are no reduced rows to pass; EdgeRows covers rows of
            // length 0.
            if (source[0].empty()) continue;
            DiversityFigures fc = Figures(source, haplotypeOf, COMPLETE_DELETION, uniform);
            // The same counts are expected from whole and reduced rows, because uniform puts back
            // the dropped columns of one base. Dropped columns of gaps or ? were never used sites.
            EXPECT_EQ(fc.sites, complete.sites);
            EXPECT_EQ(fc.segregatingSites, complete.segregating);
            // Without a used site the plain pi is 0 / 0 and the figures are undefined, so only the
            // counts are compared.
            if (complete.sites > 0) {
                EXPECT_NEAR(fc.meanDifferences.value, complete.k, 1e-12 * (1 + complete.k));
                EXPECT_NEAR(fc.nucleotideDiversity.value, complete.pi, 1e-12);
            }
            for (PairCounter version : versions) {
                SCOPED_TRACE("pair counter " + std::to_string((int)version));
                // The choice stays in force for later calls, so it is set before each computation
                // and put back to the best counter after the loops.
                UsePairCounter(version);
                DiversityFigures fp = Figures(source, haplotypeOf, PAIRWISE_DELETION, uniform);
                EXPECT_NEAR(fp.meanDifferences.value, pairwise.k, 1e-12 * (1 + pairwise.k));
                // Must hold for the reduced rows as well: a pair whose only common sites were
                // uniform is still defined, since the uniform sites count as compared for every
                // pair.
                EXPECT_EQ(fp.nucleotideDiversity.defined, pairwise.piDefined);
                if (pairwise.piDefined) {
                    EXPECT_NEAR(fp.nucleotideDiversity.value, pairwise.pi, 1e-12);
                }
            }
        }
        UsePairCounter(BestPairCounter());
    }
}

}  // namespace
