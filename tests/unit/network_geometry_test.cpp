// The integer geometry under the network layout: square root, length,
// sine and cosine, rounding, the grid of circles, and the last pass that
// moves circles apart.
#include "output/network_drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>

namespace {

// The tests hold the integer geometry against slower but plainer answers: the inequality that
// defines a floored root, the sines of the standard library, and loops over all pairs of circles.
// Scatter supplies circles for the grid and separation tests. BinCircles builds a grid from them,
// which NearPairs and CirclesNearSegment then search, and ExpectSeparated checks the gaps that
// SeparateCircles leaves. The generators have fixed seeds, so a failure comes back on the next
// run.
TEST(NetworkGeometry, IntegerSquareRootIsTheFloor) {
    std::vector<long long> values = {0,
                                     1,
                                     2,
                                     3,
                                     4,
                                     5,
                                     8,
                                     9,
                                     10,
                                     15,
                                     16,
                                     17,
                                     99,
                                     100,
                                     101,
                                     (1LL << 62) - 1,
                                     1LL << 62,
                                     9223372030926249001LL,
                                     9223372036854775807LL};
    // Roots 2, 7, 22 and so on, each tried just below, at and just above its square: 48, 49 and 50
    // must give 6, 7 and 7. The bound keeps the square plus one within a long long.
    for (long long root = 2; root < 3037000499LL; root = root * 3 + 1) {
        values.push_back(root * root - 1);
        values.push_back(root * root);
        values.push_back(root * root + 1);
    }
    std::mt19937_64 random(62);
    // A shift of at least 1 clears the sign bit, and shifts up to 62 spread the values over all
    // sizes, from 63 bits down to 2.
    for (int k = 0; k < 2000; k++) values.push_back((long long)(random() >> (1 + k % 62)));
    for (long long n : values) {
        // Below 2^63 the root is below 3037000500, whose square fits in 64
        // bits without sign.
        const unsigned long long root = (unsigned long long)IntegerSquareRoot(n);
        // A negative result turns into a huge unsigned value here and fails as well.
        ASSERT_LT(root, 3037000500ULL) << "n " << n;
        EXPECT_TRUE(root * root <= (unsigned long long)n && (unsigned long long)n < (root + 1) * (root + 1))
            << "n " << n << " root " << root;
    }
    EXPECT_EQ(IntegerSquareRoot(-5), 0);
}

// Signs drop out and the fraction is cut off, not rounded: (7, 7) has the length root of 98, about
// 9.9, and must give 9.
TEST(NetworkGeometry, VectorLengthIsTheFlooredEuclideanLength) {
    struct LengthCase {
        long long dx, dy, length;
    };
    const std::vector<LengthCase> cases = {
        {0, 0, 0}, {3, 4, 5}, {-3, 4, 5}, {-3, -4, 5}, {1, 1, 1}, {7, 7, 9}, {1000000, 1, 1000000}, {0, -12, 12},
    };
    for (const LengthCase& c : cases) EXPECT_EQ(VectorLength(c.dx, c.dy), c.length) << c.dx << ", " << c.dy;
}

TEST(NetworkGeometry, SineAndCosineOfEveryAngle) {
    const double pi = 3.14159265358979323846;
    for (long long angle = 0; angle < FULL_TURN; angle++) {
        const double radians = 2 * pi * (double)angle / (double)FULL_TURN;
        // The tolerance is one unit of the scaled result. ASSERT stops at the first bad angle,
        // where EXPECT could report one failure for each angle of the turn.
        ASSERT_NEAR((double)TurnSine(angle), std::sin(radians) * TRIG_ONE, 1.0) << "angle " << angle;
        ASSERT_NEAR((double)TurnCosine(angle), std::cos(radians) * TRIG_ONE, 1.0) << "angle " << angle;
    }
    // Whole turns either way give the same values, and the quarters are exact.
    for (long long angle : {-FULL_TURN * 3 - 5, -1LL, FULL_TURN + 7, FULL_TURN * 40 + 123}) {
        // The remainder takes the sign of the angle, so a turn is added before the second
        // remainder: -1 becomes FULL_TURN - 1.
        const long long within = ((angle % FULL_TURN) + FULL_TURN) % FULL_TURN;
        EXPECT_EQ(TurnSine(angle), TurnSine(within)) << angle;
        EXPECT_EQ(TurnCosine(angle), TurnCosine(within)) << angle;
    }
    EXPECT_EQ(TurnSine(0), 0);
    EXPECT_EQ(TurnSine(FULL_TURN / 4), TRIG_ONE);
    EXPECT_EQ(TurnSine(FULL_TURN / 2), 0);
    EXPECT_EQ(TurnSine(FULL_TURN * 3 / 4), -TRIG_ONE);
    EXPECT_EQ(TurnCosine(0), TRIG_ONE);
}

// The fine sine and cosine place circles far from the centre of a ring to
// a tenth of a pixel: within a few units of 2^-30 at every fraction of a
// turn, exact at the quarters.
TEST(NetworkGeometry, FineSineAndCosineOfFractionsOfATurn) {
    const double pi = 3.14159265358979323846;
    for (long long denominator : {3LL, 7LL, 200LL, 1000LL, 65537LL, (1LL << 27) + 1}) {
        // Large denominators are sampled at 20000 or more points per turn instead of in full:
        // 65537 gets a stride of 3, while 200 is tried at every numerator.
        const long long stride = std::max(1LL, denominator / 20000);
        // Runs over three turns, one negative, one within range and one beyond it, so that
        // wrapping is tested too.
        for (long long numerator = -denominator; numerator < 2 * denominator; numerator += stride) {
            const double radians = 2 * pi * (double)numerator / (double)denominator;
            const double sineError = (double)FineTurnSine(numerator, denominator) - std::sin(radians) * FINE_TRIG_ONE;
            const double cosineError =
                (double)FineTurnCosine(numerator, denominator) - std::cos(radians) * FINE_TRIG_ONE;
            ASSERT_LE(std::fabs(sineError), 8.0) << numerator << "/" << denominator;
            ASSERT_LE(std::fabs(cosineError), 8.0) << numerator << "/" << denominator;
        }
        EXPECT_EQ(FineTurnSine(0, denominator), 0);
        EXPECT_EQ(FineTurnCosine(0, denominator), FINE_TRIG_ONE);
    }
    EXPECT_EQ(FineTurnSine(1, 4), FINE_TRIG_ONE);
    EXPECT_EQ(FineTurnSine(3, 4), -FINE_TRIG_ONE);
    EXPECT_EQ(FineTurnCosine(1, 2), -FINE_TRIG_ONE);
}

// Plain integer division cuts towards zero and would give 3 for 7 / 2. Here 15 / 10 goes to 2 and
// -15 / 10 to -2, while 14 / 10 stays at 1.
TEST(NetworkGeometry, RoundedDivideRoundsHalfAwayFromZero) {
    const long long cases[][3] = {{7, 2, 4}, {-7, 2, -4}, {6, 4, 2},   {5, 4, 1},     {-5, 4, -1},  {-6, 4, -2},
                                  {0, 9, 0}, {14, 10, 1}, {15, 10, 2}, {-15, 10, -2}, {-14, 10, -1}};
    for (const auto& c : cases) EXPECT_EQ(RoundedDivide(c[0], c[1]), c[2]) << c[0] << " / " << c[1];
}

// Circles of many sizes scattered over an area, in tenths of a pixel.
void Scatter(std::mt19937* random, int count, long long spread, std::vector<NetworkPoint>* point,
             std::vector<long long>* radius) {
    std::uniform_int_distribution<long long> place(-spread, spread), size(60, 400);
    // Each circle adds one entry to both lists, so an index means the same circle in each. Every
    // 17th, starting with the first, is tripled and can reach 1200, which mixes a few large
    // circles among the small ones. A spread of 0 puts all of them on one spot.
    for (int i = 0; i < count; i++) {
        point->push_back({place(*random), place(*random)});
        radius->push_back(i % 17 == 0 ? size(*random) * 3 : size(*random));
    }
}

// Each circle stands for its bounding square widened by reach on all sides, and squares that just
// touch count as meeting. Radii 100 and 60 with reach 40 meet up to 240 apart on both axes.
bool SquaresMeet(NetworkPoint p, long long rp, NetworkPoint q, long long rq, long long reach) {
    const long long apart = rp + rq + 2 * reach;
    return std::llabs(p.x - q.x) <= apart && std::llabs(p.y - q.y) <= apart;
}

TEST(CircleGrid, NearPairsAreEveryPairWhoseSquaresMeetOnce) {
    std::mt19937 random(5);
    // The spreads go from crowded to sparse, so both many and few pairs meet.
    for (long long spread : {500LL, 5000LL, 100000LL}) {
        std::vector<NetworkPoint> point;
        std::vector<long long> radius;
        Scatter(&random, 300, spread, &point, &radius);
        // The reach of 40 must be the same as in the SquaresMeet call below, or the two sets would
        // differ by rule.
        const CircleGrid grid = BinCircles(point, radius, 40);
        std::set<std::pair<int, int>> found;
        // Pairs must come with the lower index first. The set then catches a pair reported twice,
        // which could happen to circles that share more than one cell.
        for (const std::pair<int, int>& pair : NearPairs(grid, point, radius)) {
            EXPECT_LT(pair.first, pair.second);
            EXPECT_TRUE(found.insert(pair).second) << "pair " << pair.first << " " << pair.second << " twice";
        }
        std::set<std::pair<int, int>> expected;
        for (int a = 0; a < 300; a++)
            for (int b = a + 1; b < 300; b++)
                if (SquaresMeet(point[a], radius[a], point[b], radius[b], 40)) expected.insert({a, b});
        EXPECT_EQ(found, expected) << "spread " << spread;
    }
}

TEST(CircleGrid, CirclesNearASegmentIncludeEveryCircleItPasses) {
    std::mt19937 random(6);
    std::vector<NetworkPoint> point;
    std::vector<long long> radius;
    Scatter(&random, 400, 20000, &point, &radius);
    CircleGrid grid = BinCircles(point, radius, 80);
    // Wider than the 20000 over which the circles are scattered, so some segments start, end or
    // run outside them.
    std::uniform_int_distribution<long long> place(-22000, 22000);
    for (int k = 0; k < 300; k++) {
        NetworkPoint from = {place(random), place(random)}, to = {place(random), place(random)};
        if (k % 10 == 0) to.y = from.y;  // level
        if (k % 10 == 1) to.x = from.x;  // upright
        std::vector<int> near = {-1};  // what the call must clear
        CirclesNearSegment(&grid, from, to, &near);
        const std::set<int> found(near.begin(), near.end());
        // The set drops repeats, so equal sizes mean that no circle was listed twice.
        EXPECT_EQ(found.size(), near.size()) << "a circle listed twice";
        EXPECT_TRUE(near.empty() || (*found.begin() >= 0 && *found.rbegin() < 400)) << "not a circle";
        // Every circle within its radius and the reach of the segment.
        for (int c = 0; c < 400; c++) {
            const double ux = (double)(to.x - from.x), uy = (double)(to.y - from.y);
            const double cx = (double)(point[c].x - from.x), cy = (double)(point[c].y - from.y);
            const double length2 = ux * ux + uy * uy;
            // The nearest point of the segment, as a fraction of the way from one end to the
            // other. It is held within 0 and 1 because the line beyond the ends does not count,
            // and a segment of no length uses its start.
            double t = length2 == 0 ? 0 : (cx * ux + cy * uy) / length2;
            t = t < 0 ? 0 : t > 1 ? 1 : t;
            const double dx = cx - t * ux, dy = cy - t * uy;
            // The comparison is strict, so a circle exactly at the limit is not demanded.
            if (std::sqrt(dx * dx + dy * dy) < (double)(radius[c] + 80)) {
                EXPECT_EQ(found.count(c), 1u) << "circle " << c << " missed by segment " << k;
            }
        }
    }
}

// No two circles closer than their radii and MIN_CIRCLE_GAP.
void ExpectSeparated(const std::vector<NetworkPoint>& point, const std::vector<long long>& radius) {
    int close = 0;
    for (size_t a = 0; a < point.size(); a++)
        for (size_t b = a + 1; b < point.size(); b++) {
            // Compared as squares below, which keeps the test in whole numbers. Circles exactly
            // this far apart pass.
            const long long need = radius[a] + radius[b] + MIN_CIRCLE_GAP;
            const long long dx = point[a].x - point[b].x, dy = point[a].y - point[b].y;
            // Only a pair that is too close reaches the counter. All such pairs are counted, but
            // just the first five are named, so that a bad layout does not flood the output.
            if (dx * dx + dy * dy < need * need && close++ < 5) ADD_FAILURE() << "circles " << a << " and " << b;
        }
    EXPECT_EQ(close, 0);
}

TEST(SeparateCircles, PilesAndCrowdsEndApart) {
    struct CrowdCase {
        const char* label;
        int count;
        long long spread;
    };
    // A pile on one spot, crowds the passes open, and crowds too dense for
    // them, where circles move to free spots.
    const CrowdCase cases[] = {{"two on one spot", 2, 0},    {"sixty on one spot", 60, 0}, {"a loose crowd", 200, 6000},
                               {"a dense crowd", 400, 1500}, {"a packed crowd", 800, 300}, {"one alone", 1, 0}};
    std::mt19937 random(7);
    for (const CrowdCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<NetworkPoint> point;
        std::vector<long long> radius;
        Scatter(&random, c.count, c.spread, &point, &radius);
        // Copied before the circles move, so that the second run below starts from the same input.
        std::vector<NetworkPoint> again = point;
        SeparateCircles(radius, &point);
        ExpectSeparated(point, radius);
        SeparateCircles(radius, &again);
        // The same input must give the same layout, to the last unit. The sizes are compared first
        // because std::equal reads as many points from the second list as the first one holds.
        EXPECT_TRUE(again.size() == point.size() &&
                    std::equal(again.begin(), again.end(), point.begin(),
                               [](NetworkPoint p, NetworkPoint q) { return p.x == q.x && p.y == q.y; }));
    }
}

TEST(SeparateCircles, CirclesAlreadyApartStayWhereTheyAre) {
    std::vector<NetworkPoint> point;
    std::vector<long long> radius;
    // Ten to a row, 1000 apart, with radii growing from 100 to 443. The tightest neighbours are
    // the last two, whose radii 436 and 443 leave 121 between their edges.
    for (int i = 0; i < 50; i++) {
        point.push_back({(i % 10) * 1000, (i / 10) * 1000});
        radius.push_back(100 + i * 7);
    }
    const std::vector<NetworkPoint> before = point;
    SeparateCircles(radius, &point);
    // Compared exactly, since even a shift of one unit would mean that a circle was moved without
    // need.
    for (int i = 0; i < 50; i++) EXPECT_TRUE(point[i].x == before[i].x && point[i].y == before[i].y) << i;
}

}  // namespace
