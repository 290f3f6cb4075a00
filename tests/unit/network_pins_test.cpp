// The positions of a layout file on the picture: placed vertices exactly,
// the rest of their component settled around them, no free circle on
// another, other components left alone.
#include "analysis/analysis.h"
#include "base/run_state.h"
#include "output/network_drawing.h"
#include "output/output.h"
#include "network_fixtures.h"
#include "svg_reading.h"
#include "unit_fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// Haplotypes 1 2 3 linked in a chain, 4 5 linked apart from them.
struct TwoParts {
    std::vector<NetworkHaplotype> haplotypes = {
        {1, 1, 1, nullptr}, {2, 1, 1, nullptr}, {3, 1, 1, nullptr}, {4, 1, 1, nullptr}, {5, 1, 1, nullptr}};
    std::vector<NetworkLink> links = {{0, 1, 1}, {1, 2, 2}, {3, 4, 1}};
    NetworkPicture Picture(const std::vector<LayoutPin>& pins) const {
        NetworkPicture picture = {"x", 5, 10, 3, 5, haplotypes.data(), links.data(), (int)links.size()};
        picture.pins = pins.data();
        picture.pinCount = (int)pins.size();
        return picture;
    }
};

const std::vector<NetworkPoint> START = {{0, 0}, {400, 0}, {800, 200}, {3000, 3000}, {3400, 3000}};
const std::vector<long long> RADIUS(5, 150);

// Every pair with a vertex the file leaves free keeps MIN_CIRCLE_GAP.
void ExpectNoFreeCircleTooClose(const std::vector<NetworkPoint>& at, const std::vector<long long>& radius,
                                const std::vector<bool>& placed) {
    for (size_t a = 0; a < at.size(); a++)
        for (size_t b = a + 1; b < at.size(); b++) {
            if (placed[a] && placed[b]) continue;
            const long long dx = at[b].x - at[a].x, dy = at[b].y - at[a].y;
            const long long need = radius[a] + radius[b] + MIN_CIRCLE_GAP;
            EXPECT_GE(dx * dx + dy * dy, need * need) << a << " " << b;
        }
}

TEST(NetworkPins, PlacedVerticesStandExactlyAndTheRestOfTheirComponentSettlesBetween) {
    const TwoParts parts;
    const std::vector<LayoutPin> pins = {{'h', 1, "1", 100, 30}, {'h', 3, "3", 1300, 130}};
    const NetworkPicture picture = parts.Picture(pins);
    std::vector<NetworkPoint> at = START;
    PinNetworkVertices(&picture, RADIUS, &at);
    EXPECT_EQ(at[0].x, 100);
    EXPECT_EQ(at[0].y, 30);
    EXPECT_EQ(at[2].x, 1300);
    EXPECT_EQ(at[2].y, 130);
    // Haplotype 2 follows its ends: it stands between them, no nearer to
    // either than the layout's gap, and off the straight line between them
    // by less than its links' lengths.
    EXPECT_GT(at[1].x, 100 + 300);
    EXPECT_LT(at[1].x, 1300 - 300);
    EXPECT_LT(at[1].y > 80 ? at[1].y - 80 : 80 - at[1].y, 400);
    ExpectNoFreeCircleTooClose(at, RADIUS, {true, false, true, false, false});
    // The other component stays where the layout put it.
    EXPECT_EQ(at[3].x, 3000);
    EXPECT_EQ(at[3].y, 3000);
    EXPECT_EQ(at[4].x, 3400);
    EXPECT_EQ(at[4].y, 3000);
}

TEST(NetworkPins, FreeCirclesMoveOffACircleThatThePlacedOnesBringOntoThem) {
    const TwoParts parts;
    // Haplotype 4 put exactly on haplotype 2, haplotype 1 on haplotype 3:
    // haplotype 5 follows 4 and 2 and 3 move off, 4 and 1 stay.
    const std::vector<LayoutPin> pins = {{'h', 4, "4", 400, 0}, {'h', 1, "1", 800, 200}};
    const NetworkPicture picture = parts.Picture(pins);
    std::vector<NetworkPoint> at = START;
    PinNetworkVertices(&picture, RADIUS, &at);
    EXPECT_EQ(at[3].x, 400);
    EXPECT_EQ(at[3].y, 0);
    EXPECT_EQ(at[0].x, 800);
    EXPECT_EQ(at[0].y, 200);
    ExpectNoFreeCircleTooClose(at, RADIUS, {true, false, false, true, false});
}

TEST(NetworkPins, ACrowdOfPlacedCirclesLeavesNoFreeCircleOnThemAndTheSamePositionsEveryTime) {
    // A chain of 40 circles of mixed sizes; every fourth placed inside one
    // small square, where the rest of the chain cannot all fit beside them.
    const int count = 40;
    std::vector<NetworkHaplotype> haplotypes;
    std::vector<NetworkLink> links;
    std::vector<NetworkPoint> start;
    std::vector<long long> radius;
    std::vector<LayoutPin> pins;
    std::vector<bool> placed(count, false);
    for (int v = 0; v < count; v++) {
        haplotypes.push_back({v + 1, 1, 1, nullptr});
        if (v > 0) links.push_back({v - 1, v, 1 + v % 3});
        start.push_back({(long long)v * 500, (long long)(v % 5) * 90});
        radius.push_back(100 + (v % 4) * 60);
    }
    static const char* const names[] = {"1", "5", "9", "13", "17", "21", "25", "29", "33", "37"};
    for (int k = 0; k < 10; k++) {
        pins.push_back({'h', 4 * k + 1, names[k], 5000 + (k % 3) * 120, 5000 + (k / 3) * 110});
        placed[4 * k] = true;
    }
    NetworkPicture picture = {"x", count, 10, 3, count, haplotypes.data(), links.data(), (int)links.size()};
    picture.pins = pins.data();
    picture.pinCount = (int)pins.size();
    std::vector<NetworkPoint> first = start, second = start;
    PinNetworkVertices(&picture, radius, &first);
    PinNetworkVertices(&picture, radius, &second);
    for (int k = 0; k < 10; k++) {
        EXPECT_EQ(first[4 * k].x, pins[k].x);
        EXPECT_EQ(first[4 * k].y, pins[k].y);
    }
    ExpectNoFreeCircleTooClose(first, radius, placed);
    for (int v = 0; v < count; v++) {
        EXPECT_EQ(first[v].x, second[v].x) << v;
        EXPECT_EQ(first[v].y, second[v].y) << v;
    }
}

TEST(NetworkPins, EveryVertexPlacedGivesExactlyTheFilesPositions) {
    const TwoParts parts;
    const std::vector<LayoutPin> pins = {{'h', 5, "5", -70, 9}, {'h', 4, "4", 3, 4}, {'h', 2, "2", 0, 0},
                                         {'h', 1, "1", 7, 7},   {'h', 3, "3", 1, 2}};
    const NetworkPicture picture = parts.Picture(pins);
    std::vector<NetworkPoint> at = START;
    PinNetworkVertices(&picture, RADIUS, &at);
    const long long expected[5][2] = {{7, 7}, {0, 0}, {1, 2}, {3, 4}, {-70, 9}};
    for (int v = 0; v < 5; v++) {
        EXPECT_EQ(at[v].x, expected[v][0]) << v;
        EXPECT_EQ(at[v].y, expected[v][1]) << v;
    }
}

TEST(NetworkPins, APlacedPictureIsTheSameEveryTime) {
    const TwoParts parts;
    const std::vector<LayoutPin> pins = {{'h', 2, "2", 555, -321}};
    NetworkPicture picture = parts.Picture(pins);
    char* first = nullptr;
    char* second = nullptr;
    size_t firstSize = 0, secondSize = 0;
    FILE* a = open_memstream(&first, &firstSize);
    WriteNetworkSvg(a, &picture);
    fclose(a);
    FILE* b = open_memstream(&second, &secondSize);
    WriteNetworkSvg(b, &picture);
    fclose(b);
    ASSERT_EQ(firstSize, secondSize);
    EXPECT_EQ(std::string(first, firstSize), std::string(second, secondSize));
    // Haplotype 2 stands where the file says, the page grown above 0 0.
    const std::string text(first, firstSize);
    const size_t circle = text.find("<circle class=\"haplotype\" data-haplotype=\"2\"");
    ASSERT_NE(circle, std::string::npos);
    const std::string attributes = text.substr(circle, text.find('>', circle) - circle);
    EXPECT_NE(attributes.find(" cx=\"55.5\" cy=\"-32.1\""), std::string::npos) << attributes;
    const size_t viewBox = text.find("viewBox=\"");
    ASSERT_NE(viewBox, std::string::npos);
    long long left = 0, top = 0;
    ASSERT_EQ(sscanf(text.c_str() + viewBox, "viewBox=\"%lld %lld", &left, &top), 2);
    EXPECT_LT(top, -32 - 15);  // above the circle of radius 15 and its margin
    free(first);
    free(second);
}

// A layout file that places every other haplotype a little off where the
// layout put it, as a user who moved half of them: no line passes under a
// circle the file leaves free, and no free circle overlaps another, while
// the placed ones stand exactly where the file puts them.
TEST(NetworkPins, HalfPlacedPicturesLeaveNoLineUnderAFreeCircle) {
    std::mt19937 random(28);
    struct HalfCase {
        const char* label;
        DistanceTable table;
    };
    const std::vector<HalfCase> cases = {
        {"800 grown as a tree", RandomTreeTable(&random, 800, 1000, 6)},
        {"300 around one", StarTable(&random, 300)},
        {"30 all two steps apart", TiedTable(30, 2)},
    };
    for (const HalfCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<int> frequencies = SkewedFrequencies(&random, c.table.count);
        std::vector<NetworkLink> links = MinimumSpanningNetwork(FlatTable(c.table).data(), c.table.count);
        std::vector<NetworkHaplotype> haplotypes;
        for (int i = 0; i < c.table.count; i++) haplotypes.push_back({i + 1, frequencies[i], frequencies[i], nullptr});
        NetworkPicture picture = {"in.phy", 1000, 400, 100, c.table.count, haplotypes.data(), links.data(),
                                  (int)links.size()};
        const std::vector<Circle> laidOut =
            HaplotypeCircles(Elements(CaptureOutput([&](FILE* file) { WriteNetworkSvg(file, &picture); })));
        ASSERT_EQ((int)laidOut.size(), c.table.count);
        std::vector<LayoutPin> pins;
        std::vector<std::string> names;
        for (const Circle& circle : laidOut)
            if (circle.number % 2 == 0) names.push_back(std::to_string(circle.number));
        for (const Circle& circle : laidOut)
            if (circle.number % 2 == 0)
                pins.push_back({'h', circle.number, names[pins.size()].c_str(), circle.x + 200 + circle.number % 11 * 10,
                                circle.y - 200 - circle.number % 7 * 10});
        picture.pins = pins.data();
        picture.pinCount = (int)pins.size();
        const std::vector<Element> elements =
            Elements(CaptureOutput([&](FILE* file) { WriteNetworkSvg(file, &picture); }));
        const std::vector<Circle> circles = HaplotypeCircles(elements);
        ASSERT_EQ(circles.size(), laidOut.size());
        for (const LayoutPin& pin : pins) {
            EXPECT_EQ(circles[(size_t)pin.number - 1].x, pin.x) << pin.name;
            EXPECT_EQ(circles[(size_t)pin.number - 1].y, pin.y) << pin.name;
        }
        const std::vector<DrawnLink> drawn = DrawnLinks(elements);
        int underFree = 0;
        for (const LinkUnderCircle& under : LinksUnderForeignCircles(drawn, circles))
            if (under.circle->number % 2 == 1 && underFree++ < 5)
                ADD_FAILURE() << "link " << under.link->numbers << " passes under haplotype " << under.circle->number;
        EXPECT_EQ(underFree, 0);
        // Overlaps of two placed circles are the file's.
        std::vector<Circle> placed;
        for (const Circle& circle : circles)
            if (circle.number % 2 == 0) placed.push_back(circle);
        EXPECT_EQ(CountOverlappingCircles(circles), CountOverlappingCircles(placed));
    }
}

}  // namespace
