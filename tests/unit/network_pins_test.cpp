// The positions of a layout file on the picture: placed vertices exactly,
// the rest of their component moved by the rounded mean of their moves,
// other components left alone.
#include "analysis/analysis.h"
#include "base/run_state.h"
#include "output/network_drawing.h"
#include "output/output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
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

const std::vector<NetworkPoint> START = {{0, 0}, {100, 0}, {200, 50}, {1000, 1000}, {1100, 1000}};

TEST(NetworkPins, PlacedVerticesStandExactlyAndTheirComponentFollowsByTheMeanMove) {
    const TwoParts parts;
    // Haplotype 1 moves by (+10, +3), haplotype 3 by (+21, -6): the mean,
    // rounded half away from zero, is (+16, -2) for haplotype 2.
    const std::vector<LayoutPin> pins = {{'h', 1, "1", 10, 3}, {'h', 3, "3", 221, 44}};
    const NetworkPicture picture = parts.Picture(pins);
    std::vector<NetworkPoint> at = START;
    PinNetworkVertices(&picture, &at);
    EXPECT_EQ(at[0].x, 10);
    EXPECT_EQ(at[0].y, 3);
    EXPECT_EQ(at[2].x, 221);
    EXPECT_EQ(at[2].y, 44);
    EXPECT_EQ(at[1].x, 116);
    EXPECT_EQ(at[1].y, -2);
    // The other component stays where the layout put it.
    EXPECT_EQ(at[3].x, 1000);
    EXPECT_EQ(at[4].x, 1100);
    EXPECT_EQ(at[4].y, 1000);
}

TEST(NetworkPins, EveryVertexPlacedGivesExactlyTheFilesPositions) {
    const TwoParts parts;
    const std::vector<LayoutPin> pins = {{'h', 5, "5", -70, 9}, {'h', 4, "4", 3, 4}, {'h', 2, "2", 0, 0},
                                         {'h', 1, "1", 7, 7},   {'h', 3, "3", 1, 2}};
    const NetworkPicture picture = parts.Picture(pins);
    std::vector<NetworkPoint> at = START;
    PinNetworkVertices(&picture, &at);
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

}  // namespace
