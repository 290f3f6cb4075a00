// The connection limit of statistical parsimony (Templeton, Crandall and
// Sing 1992): the probability that two sequences j sites apart differ by j
// changes and no more, from eq. 7 with b = 2 and r = 1,
//   L_j(q) = (2q)^(j-1) (1-q)^(2m+1) (1 - q/2) (2 - 3q/2)^(j-1) (1 - 2q(1 - q/2)),  m = M - j,
//   P_j = 1 - int_0^1 q L_j(q) dq / int_0^1 L_j(q) dq,
// the probability of j steps being the product of P_1 ... P_j.
//
// For many sites L_j is a narrow peak near q = 0 (about (j - 1) / 2m wide),
// which an even grid over [0, 1] misses: the integrals are taken over
// subintervals growing geometrically from 1e-15 to 1, by Gauss-Legendre
// within each, with L_j in logarithms scaled by its largest value.
#include "analysis/network_methods.h"

#include <algorithm>
#include <cmath>

namespace {

const int GAUSS_POINTS = 12;
const double SMALLEST_Q = 1e-15;
const double INTERVAL_GROWTH = 1.04;
const double PARSIMONY_CONFIDENCE = 0.95;

// The nodes and weights of Gauss-Legendre over [-1, 1], by Newton's method
// on the Legendre polynomial.
void GaussLegendre(double* node, double* weight) {
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < GAUSS_POINTS; i++) {
        double x = std::cos(pi * (i + 0.75) / (GAUSS_POINTS + 0.5));
        double derivative = 1;
        for (int iteration = 0; iteration < 100; iteration++) {
            double p0 = 1, p1 = x;
            for (int k = 2; k <= GAUSS_POINTS; k++) {
                const double p2 = ((2 * k - 1) * x * p1 - (k - 1) * p0) / k;
                p0 = p1;
                p1 = p2;
            }
            derivative = GAUSS_POINTS * (x * p1 - p0) / (x * x - 1);
            const double next = x - p1 / derivative;
            const bool settled = std::fabs(next - x) < 1e-16;
            x = next;
            if (settled) break;
        }
        node[i] = x;
        weight[i] = 2 / ((1 - x * x) * derivative * derivative);
    }
}

double LogLikelihood(double q, int steps, int m) {
    return (steps - 1) * std::log(2 * q) + (2.0 * m + 1) * std::log1p(-q) + std::log1p(-q / 2) +
           (steps - 1) * std::log(2 - 1.5 * q) + std::log(1 - 2 * q * (1 - q / 2));
}

// P_j for M sites.
double StepProbability(int sites, int steps) {
    const int m = sites - steps;
    double node[GAUSS_POINTS], weight[GAUSS_POINTS];
    GaussLegendre(node, weight);
    std::vector<double> at, logValue, width;
    double low = 0, high = SMALLEST_Q;
    while (low < 1) {
        for (int i = 0; i < GAUSS_POINTS; i++) {
            const double q = low + (high - low) * (node[i] + 1) / 2;
            if (q <= 0 || q >= 1) continue;
            at.push_back(q);
            logValue.push_back(LogLikelihood(q, steps, m));
            width.push_back((high - low) / 2 * weight[i]);
        }
        low = high;
        high = std::min(1.0, high * INTERVAL_GROWTH);
    }
    const double largest = *std::max_element(logValue.begin(), logValue.end());
    double mass = 0, moment = 0;
    for (size_t k = 0; k < at.size(); k++) {
        const double value = std::exp(logValue[k] - largest) * width[k];
        mass += value;
        moment += at[k] * value;
    }
    return 1 - moment / mass;
}

}  // namespace

double ParsimonyProbability(int sites, int steps) {
    double probability = 1;
    for (int j = 1; j <= steps; j++) probability *= StepProbability(sites, j);
    return probability;
}

int ParsimonyConnectionLimit(int sites) {
    double probability = 1;
    int steps = 0;
    while (steps < sites) {
        probability *= StepProbability(sites, steps + 1);
        if (probability < PARSIMONY_CONFIDENCE) break;
        steps++;
    }
    return steps;
}
