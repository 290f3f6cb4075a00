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

Figure FuFs(int n, int haplotypes, double theta) {
    // P(K >= h) is 1 for h <= 1, and 0 for h >= 2 when theta is 0 (K = 1).
    if (n < 2 || haplotypes <= 1 || haplotypes > n || !(theta > 0.0)) return Figure{0, 0.0};
    std::vector<double> logStirling = LogStirlingNumbers(n);
    // P(K = j) = |s(n, j)| theta^j / (theta (theta + 1) ... (theta + n - 1));
    // the denominator is the same in both tails and cancels in Fs.
    const double logTheta = std::log(theta);
    double upper = NEGATIVE_INFINITY, lower = NEGATIVE_INFINITY;
    for (int j = 1; j <= n; j++) {
        double term = logStirling[j] + j * logTheta;
        if (j >= haplotypes)
            upper = LogSumExp(upper, term);
        else
            lower = LogSumExp(lower, term);
    }
    return Figure{1, upper - lower};
}
