// The neutrality tests: Tajima's D with its beta p-value, and Fu's Fs.
#include "analysis/statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const double NEGATIVE_INFINITY = -std::numeric_limits<double>::infinity();

// ln(e^a + e^b), exact where one of them is far smaller than the other.
double LogSumExp(double a, double b) {
    if (a < b) std::swap(a, b);
    if (b == NEGATIVE_INFINITY) return a;
    return a + std::log1p(std::exp(b - a));
}

// The continued fraction of I_x(a, b) (modified Lentz), good where
// x < (a + 1) / (a + b + 2).
double BetaContinuedFraction(double x, double a, double b) {
    const double tiny = 1e-300;
    const double epsilon = 1e-16;
    double c = 1.0;
    double d = 1.0 - (a + b) * x / (a + 1.0);
    if (std::fabs(d) < tiny) d = tiny;
    d = 1.0 / d;
    double fraction = d;
    for (int m = 1; m <= 10000; m++) {
        // The even step, then the odd one.
        double numerator = m * (b - m) * x / ((a + 2.0 * m - 1.0) * (a + 2.0 * m));
        d = 1.0 + numerator * d;
        if (std::fabs(d) < tiny) d = tiny;
        c = 1.0 + numerator / c;
        if (std::fabs(c) < tiny) c = tiny;
        d = 1.0 / d;
        fraction *= d * c;
        numerator = -(a + m) * (a + b + m) * x / ((a + 2.0 * m) * (a + 2.0 * m + 1.0));
        d = 1.0 + numerator * d;
        if (std::fabs(d) < tiny) d = tiny;
        c = 1.0 + numerator / c;
        if (std::fabs(c) < tiny) c = tiny;
        d = 1.0 / d;
        double step = d * c;
        fraction *= step;
        if (std::fabs(step - 1.0) < epsilon) break;
    }
    return fraction;
}

}  // namespace

double RegularisedIncompleteBeta(double x, double a, double b) {
    if (x <= 0.0) return 0.0;
    if (x >= 1.0) return 1.0;
    double logFront = std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) + b * std::log1p(-x);
    if (x < (a + 1.0) / (a + b + 2.0)) return std::exp(logFront) * BetaContinuedFraction(x, a, b) / a;
    return 1.0 - std::exp(logFront) * BetaContinuedFraction(1.0 - x, b, a) / b;
}

void TajimaD(int n, long long segregatingSites, double meanDifferences, Figure* d, Figure* p) {
    *d = Figure{0, 0.0};
    *p = Figure{0, 0.0};
    if (n < 4 || segregatingSites == 0) return;
    double a1 = 0.0, a2 = 0.0;
    for (int i = 1; i < n; i++) {
        a1 += 1.0 / i;
        a2 += 1.0 / ((double)i * i);
    }
    const double nn = n;
    double b1 = (nn + 1.0) / (3.0 * (nn - 1.0));
    double b2 = 2.0 * (nn * nn + nn + 3.0) / (9.0 * nn * (nn - 1.0));
    double c1 = b1 - 1.0 / a1;
    double c2 = b2 - (nn + 2.0) / (a1 * nn) + a2 / (a1 * a1);
    double e1 = c1 / a1;
    double e2 = c2 / (a1 * a1 + a2);
    const double s = (double)segregatingSites;
    double value = (meanDifferences - s / a1) / std::sqrt(e1 * s + e2 * s * (s - 1.0));
    *d = Figure{1, value};

    double dMin = (2.0 / nn - 1.0 / a1) / std::sqrt(e2);
    double dMax = (n % 2 == 1 ? (nn + 1.0) / (2.0 * nn) : nn / (2.0 * (nn - 1.0))) - 1.0 / a1;
    dMax /= std::sqrt(e2);
    double alpha = -(1.0 + dMin * dMax) * dMax / (dMax - dMin);
    double beta = (1.0 + dMin * dMax) * dMin / (dMax - dMin);
    double x = (value - dMin) / (dMax - dMin);
    double below = RegularisedIncompleteBeta(x, beta, alpha);
    *p = Figure{1, 2.0 * std::min(below, 1.0 - below)};
}

std::vector<double> LogStirlingNumbers(int n) {
    std::vector<double> row((size_t)n + 1, NEGATIVE_INFINITY);
    row[0] = 0.0;  // s(0, 0) = 1
    // Row m + 1 from row m: |s(m+1, j)| = m |s(m, j)| + |s(m, j-1)|, in place
    // from the top down.
    for (int m = 0; m < n; m++) {
        double logM = m > 0 ? std::log((double)m) : NEGATIVE_INFINITY;
        for (int j = m + 1; j >= 1; j--) row[j] = LogSumExp(logM + row[j], row[j - 1]);
        row[0] = NEGATIVE_INFINITY;
    }
    return row;
}

namespace {

// Below this a probability of the recurrence is dropped, before it could
// reach the slow denormal range; a tail below TAIL_IN_RANGE is summed
// again under another theta, where it is large.
const double NEGLIGIBLE_PROBABILITY = 1e-290;
const double TAIL_IN_RANGE = 1e-200;

// P(K = j), j = 0 .. n, under Ewens' formula: K is the number of successes
// of n independent trials, trial i (from 0) with chance theta / (theta +
// i), which is the Stirling recurrence with each row divided by its sum.
// Every step mixes numbers of [0, 1], so a probability keeps its relative
// precision unless it is dropped below NEGLIGIBLE_PROBABILITY, which
// changes a tail by less than n^2 times that.
std::vector<double> DistributionOfK(int n, double theta) {
    std::vector<double> p((size_t)n + 1, 0.0);
    p[0] = 1.0;  // no trial yet
    for (int i = 0; i < n; i++) {
        const double success = theta / (theta + i), failure = 1.0 - success;
        // Row i + 1 from row i, from the top down (trial 0 always succeeds).
        for (int j = i + 1; j >= 1; j--) {
            double value = p[(size_t)j] * failure + p[(size_t)j - 1] * success;
            p[(size_t)j] = value < NEGLIGIBLE_PROBABILITY ? 0.0 : value;
        }
        p[0] *= failure;
        if (p[0] < NEGLIGIBLE_PROBABILITY) p[0] = 0.0;
    }
    return p;
}

// E(K) under theta.
double ExpectedK(int n, double theta) {
    double sum = 0.0;
    for (int i = 0; i < n; i++) sum += theta / (theta + i);
    return sum;
}

// The theta under which E(K) is target (1 < target < n), by bisection on
// ln theta.
double ThetaWithExpectedK(int n, double target) {
    double low = -60.0, high = 60.0;
    for (int step = 0; step < 200 && high - low > 1e-12; step++) {
        double middle = 0.5 * (low + high);
        if (ExpectedK(n, std::exp(middle)) < target)
            low = middle;
        else
            high = middle;
    }
    return std::exp(0.5 * (low + high));
}

// ln P(K >= h) (upper) or ln P(K < h) under theta, where that tail is far
// too small for plain sums: the terms are taken under a theta' whose
// distribution is centred in the tail, and brought back in log space with
// P_theta(K = j) = P_theta'(K = j) (theta/theta')^j R(theta') / R(theta),
// R(t) = t (t + 1) ... (t + n - 1).
double LogTailAway(int n, int haplotypes, double theta, bool upper) {
    const double target = upper ? (haplotypes < n ? haplotypes + 0.5 : n - 0.5) : (haplotypes > 2 ? haplotypes - 1.5 : 1.5);
    const double tilted = ThetaWithExpectedK(n, target);
    std::vector<double> p = DistributionOfK(n, tilted);
    const double logRatio = std::log(theta / tilted);
    double logNormaliser = 0.0;  // ln R(theta') - ln R(theta)
    for (int i = 0; i < n; i++) logNormaliser += std::log((tilted + i) / (theta + i));
    const int first = upper ? haplotypes : 1, last = upper ? n : haplotypes - 1;
    double largest = NEGATIVE_INFINITY;
    for (int j = first; j <= last; j++)
        if (p[(size_t)j] > 0.0) largest = std::max(largest, std::log(p[(size_t)j]) + j * logRatio);
    double sum = 0.0;
    for (int j = first; j <= last; j++)
        if (p[(size_t)j] > 0.0) sum += std::exp(std::log(p[(size_t)j]) + j * logRatio - largest);
    return largest + std::log(sum) + logNormaliser;
}

// The same tails from the log Stirling numbers: slower (a log-sum-exp for
// each of n(n+1)/2 numbers), for the tests. Both are off by the same
// ln R(theta), which cancels in Fs.
void LogSpaceTails(int n, int haplotypes, double theta, double* upper, double* lower) {
    std::vector<double> logStirling = LogStirlingNumbers(n);
    const double logTheta = std::log(theta);
    double up = NEGATIVE_INFINITY, low = NEGATIVE_INFINITY;
    for (int j = 1; j <= n; j++) {
        double term = logStirling[(size_t)j] + j * logTheta;
        if (j >= haplotypes)
            up = LogSumExp(up, term);
        else
            low = LogSumExp(low, term);
    }
    *upper = up;
    *lower = low;
}

}  // namespace

Figure FuFs(int n, int haplotypes, double theta) {
    // P(K >= h) is 1 for h <= 1, and 0 for h >= 2 when theta is 0 (K = 1).
    if (n < 2 || haplotypes <= 1 || haplotypes > n || !(theta > 0.0)) return Figure{0, 0.0};
    std::vector<double> p = DistributionOfK(n, theta);
    double upper = 0.0, lower = 0.0;
    for (int j = 1; j <= n; j++) (j >= haplotypes ? upper : lower) += p[(size_t)j];
    double logUpper = upper >= TAIL_IN_RANGE ? std::log(upper) : LogTailAway(n, haplotypes, theta, true);
    double logLower = lower >= TAIL_IN_RANGE ? std::log(lower) : LogTailAway(n, haplotypes, theta, false);
    // Should a tail be out of reach under theta' too, the log Stirling sums
    // reach it.
    if (!std::isfinite(logUpper) || !std::isfinite(logLower)) LogSpaceTails(n, haplotypes, theta, &logUpper, &logLower);
    return Figure{1, logUpper - logLower};
}

Figure FuFsInLogSpace(int n, int haplotypes, double theta) {
    if (n < 2 || haplotypes <= 1 || haplotypes > n || !(theta > 0.0)) return Figure{0, 0.0};
    double upper = 0.0, lower = 0.0;
    LogSpaceTails(n, haplotypes, theta, &upper, &lower);
    return Figure{1, upper - lower};
}
