// The network picture: its elements read back from the SVG text (one
// circle per haplotype, one line per link with its ticks or its number),
// the document checked by xmllint, the same bytes every time, escaping, and
// the geometry (no two circles overlapping, areas proportional to
// frequencies, everything on the page).
#include "analysis/analysis.h"
#include "network_fixtures.h"
#include "output/network_drawing.h"
#include "output/output.h"
#include "svg_reading.h"
#include "unit_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <unistd.h>

#ifndef TARVELLO_TEST_DATA
#error "TARVELLO_TEST_DATA must name the test data folder"
#endif

namespace {

// Runs the network drawing on small and large inputs and checks the SVG text it produces. Most
// tests build a distance table with frequencies, have NetworkSvgOf draw it to a string, split that
// string with Elements, and compare the circles, lines and ticks found there with the table and
// the links handed back. Tests that need counts or links no table would give fill in a
// NetworkPicture and call WriteNetworkSvg, and the XmlText tests call WriteXmlText alone.
// Positions and radii are whole tenths of a pixel. Links hold haplotype positions from 0, while
// the picture numbers haplotypes from 1.
std::vector<int> Ones(int count) { return std::vector<int>(count, 1); }

// Every circle apart from every other by at least the sum of the radii, and
// inside the page.
void ExpectCirclesApartAndOnThePage(const std::string& svg) {
    const std::vector<Element> elements = Elements(svg);
    // A failing ASSERT leaves only this function, so the calling test carries on with its next
    // statement. It has to come before elements[0] is read.
    ASSERT_FALSE(elements.empty());
    ASSERT_EQ(elements[0].name, "svg");
    // The page fits any window: as wide as it, its own size in the viewBox.
    EXPECT_EQ(elements[0].attributes.at("width"), "100%");
    // With no height given, the viewer derives it from the width and the viewBox, so the
    // proportions hold at any window size.
    EXPECT_EQ(elements[0].attributes.count("height"), 0u);
    long long width = 0, height = 0;
    ASSERT_TRUE(ViewBoxSize(elements[0], &width, &height)) << "no viewBox of the page's size";
    const std::vector<Circle> circles = HaplotypeCircles(elements);
    int overlapping = 0;
    for (size_t i = 0; i < circles.size(); i++) {
        const Circle& p = circles[i];
        EXPECT_TRUE(p.x - p.r >= 0 && p.y - p.r >= 0 && p.x + p.r <= width && p.y + p.r <= height)
            << "haplotype " << p.number << " is off the page";
        for (size_t j = i + 1; j < circles.size(); j++) {
            const Circle& q = circles[j];
            // Squared distances in whole numbers need no square root and no rounding: radii 30 and
            // 40 with centres 70 apart give 4900 against 4900, which is touching and passes.
            const long long dx = p.x - q.x, dy = p.y - q.y, apart = p.r + q.r;
            // The counter goes up only for a pair that overlaps, because && stops before it
            // otherwise. The first five pairs are named, the rest only counted, which keeps a bad
            // layout of 1000 circles from flooding the log.
            if (dx * dx + dy * dy < apart * apart && overlapping++ < 5)
                ADD_FAILURE() << "haplotypes " << p.number << " and " << q.number << " overlap";
        }
    }
    // Reports the full count, including the pairs beyond the five that were named.
    EXPECT_EQ(overlapping, 0);
}

// Each tick mark crosses its line at a right angle, its middle on the line
// and between the ends, 11 pixels long (rounding allows a tenth or two).
void ExpectTicksAcrossTheLine(const DrawnLink& link) {
    // The line as a vector from its first end to its second. Dividing by its length below turns
    // products with it into distances in tenths of a pixel.
    const double ux = (double)(link.x2 - link.x1), uy = (double)(link.y2 - link.y1);
    const double length = std::sqrt(ux * ux + uy * uy);
    for (const Tick& tick : link.ticks) {
        // A tick is a start point and an offset, so half the offset leads to its middle, taken
        // here relative to the first end of the line.
        const double mx = (double)tick.x + (double)tick.dx / 2 - (double)link.x1;
        const double my = (double)tick.y + (double)tick.dy / 2 - (double)link.y1;
        // The dot product gives how far the middle lies along the line, the cross product how far
        // beside it. For a line from (0,0) to (300,400) and a middle at (150,200), along is 125000
        // / 500 = 250 and across is 0.
        const double along = (mx * ux + my * uy) / length, across = (my * ux - mx * uy) / length;
        EXPECT_NEAR(across, 0, 2) << "a tick of link " << link.numbers << " is off its line";
        EXPECT_TRUE(along > 0 && along < length) << "a tick of link " << link.numbers << " is beyond its ends";
        // 110 tenths are the 11 pixels. The slack of 2 covers offsets rounded to whole tenths.
        EXPECT_NEAR(std::sqrt((double)(tick.dx * tick.dx + tick.dy * tick.dy)), 110, 2) << "link " << link.numbers;
        // The part of the tick that runs in the direction of the line, which is 0 at a right
        // angle.
        EXPECT_NEAR(((double)tick.dx * ux + (double)tick.dy * uy) / length, 0, 2) << "link " << link.numbers;
    }
}

// The drawn links are the network's links, each once, with its steps as
// tick marks across its line up to ten, and as a number beside it when
// there are none or more than ten.
void ExpectLinksDrawnAsInTheNetwork(const std::vector<Element>& elements, const std::vector<NetworkLink>& links) {
    // Multisets keep repeats, so a link drawn twice fails, and several links with the same step
    // count each need a number of their own.
    std::multiset<std::string> expected, drawn, expectedNumbers;
    for (const NetworkLink& link : links) {
        // The network counts haplotypes from 0 and the picture from 1, hence the + 1 on both ends
        // before the texts are compared.
        expected.insert(DataLink(link.a + 1, link.b + 1) + " " + std::to_string(link.steps));
        // A link of 0 steps has no tick to show and more than ten would crowd the line, so these
        // two kinds carry a number: 0 and 11 do, 1 and 10 do not.
        if (link.steps == 0 || link.steps > 10) expectedNumbers.insert(std::to_string(link.steps));
    }
    for (const DrawnLink& link : DrawnLinks(elements)) {
        drawn.insert(link.numbers + " " + std::to_string(link.steps));
        // At 10 steps ten ticks are expected, at 11 none. At 0 steps the first branch already
        // gives none.
        EXPECT_EQ((int)link.ticks.size(), link.steps <= 10 ? link.steps : 0) << "link " << link.numbers;
        ExpectTicksAcrossTheLine(link);
    }
    EXPECT_EQ(drawn, expected);
    EXPECT_EQ(StepNumbers(elements), expectedNumbers);
}

// A distance table of haplotypes with their frequencies, for the tables of
// pictures below.
struct PictureCase {
    // Handed to SCOPED_TRACE, so that a failure inside a shared helper names its case.
    const char* label;
    DistanceTable table;
    // One entry for each haplotype of the table, in the same order. The checks index it up to
    // table.count.
    std::vector<int> frequencies;
};

TEST(NetworkSvg, OneCirclePerHaplotypeAndOneLinePerLink) {
    std::mt19937 random(3);
    // Entries in braces are evaluated from left to right, so the draws from the generator happen
    // in a fixed order. A random case put before others changes the tables and frequencies of
    // those after it. The chain of 10 and 11 steps sits on both sides of the change from ticks to
    // a number.
    const std::vector<PictureCase> cases = {
        {"no haplotype", TableOfSize(0), {}},
        {"one haplotype alone", TableFromRows({{0}}), {4}},
        {"a square of ties", TableFromRows({{0, 1, 2, 1}, {1, 0, 1, 2}, {2, 1, 0, 1}, {1, 2, 1, 0}}), {1, 2, 3, 4}},
        {"identical haplotypes and a long link", TableFromRows({{0, 0, 14}, {0, 0, 14}, {14, 14, 0}}), {2, 1, 1}},
        {"a chain with ten and eleven steps", ChainTable({1, 10, 11, 3}), Ones(5)},
        {"a star", StarTable(&random, 30), SkewedFrequencies(&random, 30)},
        {"a random tree", RandomTreeTable(&random, 60, 80, 4), SkewedFrequencies(&random, 60)},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<NetworkLink> links;
        // The links come back from the call that drew them, so this test compares the picture with
        // its own network. Whether those links are the right ones is the subject of the
        // MinimumSpanningNetwork tests.
        const std::string svg = NetworkSvgOf(c.table, c.frequencies, "in.phy", &links);
        const std::vector<Element> elements = Elements(svg);

        std::vector<Circle> circles = HaplotypeCircles(elements);
        // Stops the test on a wrong count, since the loop below indexes the circles by haplotype.
        ASSERT_EQ((int)circles.size(), c.table.count);
        for (int h = 0; h < c.table.count; h++) {
            EXPECT_EQ(circles[h].number, h + 1);
            EXPECT_EQ(circles[h].frequency, c.frequencies[h]);
        }
        // Each label is the number of its haplotype, on its circle.
        std::vector<std::string> labels;
        for (const Element& e : elements)
            if (e.group == "labels" && e.name == "text") {
                // Labels are expected in the order of the circles, so the number read so far is
                // the index of the circle under the next one. A surplus label skips the position
                // check and fails on the count below.
                if (labels.size() < circles.size()) {
                    const Circle& circle = circles[labels.size()];
                    EXPECT_EQ(Tenths(e.attributes.at("x")), circle.x) << "label " << e.text;
                    // The horizontal position has to match exactly, but y is allowed to differ
                    // from the centre by less than the radius.
                    EXPECT_LT(std::abs(Tenths(e.attributes.at("y")) - circle.y), circle.r) << "label " << e.text;
                }
                labels.push_back(e.text);
            }
        ASSERT_EQ((int)labels.size(), c.table.count);
        for (int h = 0; h < c.table.count; h++) EXPECT_EQ(labels[h], std::to_string(h + 1));

        ExpectLinksDrawnAsInTheNetwork(elements, links);
        ExpectCirclesApartAndOnThePage(svg);
    }
}

TEST(NetworkSvg, SmallNetworksDrawWithoutCrossings) {
    std::mt19937 random(12);
    // In the cycle with leaves, steps of 1 link 0-1, 2-3, 3-4 and 3-5, then steps of 2 link 0-3
    // and 1-2 and close the cycle 0-1-2-3. In the cycle with branches, haplotype 2 is 45 steps
    // from both 0 and 1, which closes a triangle with two long sides.
    const std::vector<PictureCase> cases = {
        {"a square of ties", TableFromRows({{0, 1, 2, 1}, {1, 0, 1, 2}, {2, 1, 0, 1}, {1, 2, 1, 0}}), {1, 2, 3, 4}},
        // The network of examples/nebria.nex: a cycle of four with two
        // leaves on one corner.
        {"a cycle with leaves",
         TableFromRows({{0, 1, 3, 2, 3, 3},
                        {1, 0, 2, 3, 4, 4},
                        {3, 2, 0, 1, 2, 2},
                        {2, 3, 1, 0, 1, 1},
                        {3, 4, 2, 1, 0, 2},
                        {3, 4, 2, 1, 2, 0}}),
         {2, 1, 1, 1, 1, 1}},
        // And of examples/newts.phy: a cycle, a long branch and short ones.
        {"a cycle with branches",
         TableFromRows({{0, 1, 45, 3, 5, 6, 9},
                        {1, 0, 45, 4, 6, 7, 10},
                        {45, 45, 0, 47, 47, 48, 51},
                        {3, 4, 47, 0, 2, 9, 12},
                        {5, 6, 47, 2, 0, 11, 14},
                        {6, 7, 48, 9, 11, 0, 3},
                        {9, 10, 51, 12, 14, 3, 0}}),
         {2, 1, 1, 2, 1, 2, 1}},
        {"a chain", ChainTable({1, 4, 12, 2, 1, 7}), Ones(7)},
        {"a star with satellites", StarTable(&random, 40), SkewedFrequencies(&random, 40)},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<NetworkLink> links;
        const std::vector<Element> elements = Elements(NetworkSvgOf(c.table, c.frequencies, "in.phy", &links));
        const std::vector<DrawnLink> drawn = DrawnLinks(elements);
        // Without this a missing line would pass unnoticed, because fewer lines also mean fewer
        // crossings.
        ASSERT_EQ(drawn.size(), links.size());
        EXPECT_EQ(CountLinkCrossings(drawn), 0);
        for (const LinkUnderCircle& under : LinksUnderForeignCircles(drawn, HaplotypeCircles(elements)))
            ADD_FAILURE() << "link " << under.link->numbers << " runs through haplotype " << under.circle->number;
    }
}

TEST(NetworkSvg, DocumentHeadAndTitle) {
    // Two steps make a chain of three haplotypes, and their frequencies 5 + 1 + 2 give the 8
    // sequences expected below.
    const std::string svg = NetworkSvgOf(ChainTable({2, 3}), {5, 1, 2}, "primates.phy");
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                        "version=\"1.1\" ",
                        0),
              0u);
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
    EXPECT_NE(svg.find("<title>Haplotype network of primates.phy</title>"), std::string::npos);
    // NetworkSvgOf counts 8 sequences, 4 x 5 sites and 5 variable ones.
    EXPECT_NE(svg.find(">8 sequences, 20 sites, 5 variable sites, 3 haplotypes</text>"), std::string::npos);
    EXPECT_XMLLINT_ACCEPTS(svg);
}

TEST(NetworkSvg, OneOfAThingIsSingular) {
    struct CountCase {
        int sequences, sites, variableSites, haplotypes;
        std::vector<NetworkLink> links;
        const char* title;
        const char* desc;
    };
    // Zero takes the plural, as in "0 variable sites" and "0 links". The rows put 1 and other
    // counts in each place where a noun has to agree.
    const std::vector<CountCase> cases = {
        {1, 1, 0, 1, {}, "1 sequence, 1 site, 0 variable sites, 1 haplotype", "1 haplotype with 0 links"},
        {2, 1, 1, 2, {{0, 1, 1}}, "2 sequences, 1 site, 1 variable site, 2 haplotypes", "2 haplotypes with 1 link"},
        {3, 12, 2, 3, {{0, 1, 1}, {1, 2, 1}}, "3 sequences, 12 sites, 2 variable sites, 3 haplotypes",
         "3 haplotypes with 2 links"},
    };
    for (const CountCase& c : cases) {
        std::vector<NetworkHaplotype> haplotypes;
        for (int h = 0; h < c.haplotypes; h++) haplotypes.push_back({h + 1, 1, 1, nullptr});
        // The picture holds pointers into haplotypes and c.links, so both have to stay alive and
        // unchanged until the capture below has finished.
        const NetworkPicture picture = {"in.phy",          c.sequences,   c.sites,
                                        c.variableSites,   c.haplotypes,  haplotypes.data(),
                                        c.links.data(),    (int)c.links.size()};
        const std::string svg = CaptureOutput([&](FILE* file) { WriteNetworkSvg(file, &picture); });
        // The closing tag right after the text makes a stray plural s at its end fail too.
        EXPECT_NE(svg.find(std::string(">") + c.title + "</text>"), std::string::npos) << c.title;
        EXPECT_NE(svg.find(std::string("<desc>Minimum spanning network of ") + c.desc + "</desc>"), std::string::npos)
            << c.desc;
    }
}

TEST(NetworkSvg, TheLegendShowsTheLargestFrequencyAndOne) {
    struct LegendCase {
        std::vector<int> frequencies;
        std::vector<std::string> shown;
    };
    // The list runs from the largest frequency down to 1 and names 1 once when it is also the
    // largest. In between, 37 adds a 5, 100 adds a 20 and a 5, and 2 adds nothing.
    const std::vector<LegendCase> cases = {
        {{1, 1, 1}, {"1"}},
        {{2, 1, 1}, {"2", "1"}},
        {{37, 1, 4}, {"37", "5", "1"}},
        {{100, 3, 9}, {"100", "20", "5", "1"}},
    };
    for (const LegendCase& c : cases) {
        const std::string svg = NetworkSvgOf(ChainTable({1, 1}), c.frequencies, "in.phy");
        std::vector<long long> radius;
        std::vector<std::string> labels;
        for (const Element& e : Elements(svg)) {
            // The circles sit in a group of their own within the sizes.
            if (e.name == "circle" && e.group != "circles") radius.push_back(Tenths(e.attributes.at("r")));
            if (e.group == "legend-sizes" && e.name == "text") labels.push_back(e.text);
        }
        EXPECT_EQ(labels, c.shown) << "largest frequency " << c.frequencies[0];
        // Ascending when read from the back means that the circles never grow from one legend
        // entry to the next.
        EXPECT_TRUE(std::is_sorted(radius.rbegin(), radius.rend()));
    }
}

TEST(NetworkSvg, CircleAreasAreProportionalToFrequencies) {
    std::mt19937 random(8);
    std::vector<int> frequencies = SkewedFrequencies(&random, 80);
    // Makes the first circle the yardstick for all the others. The 250 below guarantees one large
    // circle, about 15.8 times as wide.
    frequencies[0] = 1;
    frequencies[1] = 250;
    const std::vector<Circle> circles =
        HaplotypeCircles(Elements(NetworkSvgOf(RandomTreeTable(&random, 80, 100, 2), frequencies, "in.phy")));
    ASSERT_EQ(circles.size(), 80u);
    const double unit = (double)circles[0].r;
    // An area proportional to the frequency means a radius proportional to its square root, so
    // frequency 4 gives twice the radius of frequency 1. The yardstick is itself rounded to a
    // tenth and that error is multiplied by the root, so the slack grows with the radius.
    for (const Circle& circle : circles)
        EXPECT_NEAR((double)circle.r, unit * std::sqrt((double)circle.frequency), 1.0 + 0.01 * (double)circle.r)
            << "haplotype " << circle.number << " of frequency " << circle.frequency;
}

TEST(NetworkSvg, TheSameInputGivesTheSameBytes) {
    std::mt19937 random(21);
    const DistanceTable table = RandomTreeTable(&random, 150, 200, 3);
    const std::vector<int> frequencies = SkewedFrequencies(&random, 150);
    const std::string first = NetworkSvgOf(table, frequencies, "in.phy");
    // A second run in the same process would show anything the first one left behind that affects
    // the drawing.
    EXPECT_EQ(NetworkSvgOf(table, frequencies, "in.phy"), first);
    // A copy of the table elsewhere in memory.
    const DistanceTable copy = TableFromRows(table.rows);
    EXPECT_EQ(NetworkSvgOf(copy, frequencies, "in.phy"), first);
}

// A small network with a cycle, identical haplotypes, a link of more than
// ten steps and frequencies from 1 to 30, compared with the picture kept in
// the test data: every build must draw the same bytes. With
// TARVELLO_UPDATE_EXPECTED=1 the kept picture is rewritten instead.
TEST(NetworkSvg, EveryBuildDrawsTheKeptPicture) {
    // Haplotypes 0 and 9 are the identical pair, at distance 0. Haplotypes 5 and 6 are joined by
    // 11 steps, the smallest count drawn as a number, and 0, 1, 3 and 2 form a cycle of single
    // steps.
    const DistanceTable table = TableFromRows({
        {0, 1, 1, 2, 2, 3, 14, 15, 1, 0},
        {1, 0, 2, 1, 3, 4, 15, 16, 2, 1},
        {1, 2, 0, 1, 3, 4, 15, 16, 2, 1},
        {2, 1, 1, 0, 4, 5, 16, 17, 3, 2},
        {2, 3, 3, 4, 0, 1, 12, 13, 3, 2},
        {3, 4, 4, 5, 1, 0, 11, 12, 4, 3},
        {14, 15, 15, 16, 12, 11, 0, 1, 15, 14},
        {15, 16, 16, 17, 13, 12, 1, 0, 16, 15},
        {1, 2, 2, 3, 3, 4, 15, 16, 0, 1},
        {0, 1, 1, 2, 2, 3, 14, 15, 1, 0},
    });
    const std::string svg = NetworkSvgOf(table, {30, 4, 1, 2, 9, 1, 3, 1, 1, 2}, "small-network.phy");
    const std::string path = std::string(TARVELLO_TEST_DATA) + "/network/small-network.svg";
    const char* update = getenv("TARVELLO_UPDATE_EXPECTED");
    // Only the exact value 1 rewrites the picture. That run returns before the comparison, so it
    // passes whatever was drawn.
    if (update != nullptr && std::string(update) == "1") {
        // The unnamed stream is closed at the end of this statement. Binary mode keeps line ends
        // from being translated, which would change the bytes on some platforms.
        std::ofstream(path, std::ios::binary) << svg;
        return;
    }
    std::ifstream kept(path, std::ios::binary);
    ASSERT_TRUE(kept.good()) << "no picture kept at " << path;
    // The extra parentheses around the first iterator keep the line from being read as a function
    // declaration.
    const std::string expected((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    // Compared by hand rather than with EXPECT_EQ, so that a failure leaves a file to open beside
    // the kept one instead of two whole documents in the log.
    if (svg != expected) {
        std::ofstream(path + ".new", std::ios::binary) << svg;
        ADD_FAILURE() << "the picture differs from " << path << " (this build's in " << path << ".new)";
    } else {
        // Clears away the picture of an earlier failing run. Usually there is none, and the result
        // of remove is ignored.
        remove((path + ".new").c_str());
    }
}

TEST(NetworkSvg, AHostileFileNameIsEscaped) {
    // Markup, quotes, control characters, a lone continuation byte, an
    // overlong form, a surrogate, a noncharacter, then valid UTF-8.
    const std::string name = "a<b>&c\"d'e\x01\x1f\t\n\x80\xC0\xAF\xED\xA0\x80\xEF\xBF\xBE\xC3\xA9\xE2\x82\xAC.phy";
    const std::string svg = NetworkSvgOf(ChainTable({1}), {1, 1}, name);
    // Eleven replacement characters: four for the control characters, one for the lone byte, two
    // for the overlong form and three for the surrogate, each byte on its own, then a single one
    // for the noncharacter, which is well formed as UTF-8. The two valid characters at the end
    // pass through.
    const std::string escaped =
        "a&lt;b&gt;&amp;c&quot;d&apos;e\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF"
        "\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xC3\xA9\xE2\x82\xAC.phy";
    // The name appears both in the title element and in the visible heading, and has to be escaped
    // in each.
    EXPECT_NE(svg.find("<title>Haplotype network of " + escaped + "</title>"), std::string::npos);
    EXPECT_NE(svg.find(">Haplotype network of " + escaped + "</text>"), std::string::npos);
    EXPECT_XMLLINT_ACCEPTS(svg);
}

TEST(XmlText, EveryByteAlone) {
    // Starts at 1 because a zero byte would end the string.
    for (int byte = 1; byte < 256; byte++) {
        const char text[2] = {(char)byte, 0};
        std::string expected;
        switch (byte) {
            case '&':
                expected = "&amp;";
                break;
            case '<':
                expected = "&lt;";
                break;
            case '>':
                expected = "&gt;";
                break;
            case '"':
                expected = "&quot;";
                break;
            case '\'':
                expected = "&apos;";
                break;
            default:
                // Tab and line feed are replaced like the other control characters, although XML
                // allows them. A byte from 0x80 up is never a whole UTF-8 character by itself,
                // while 0x7F passes unchanged.
                expected = byte < 0x20 || byte >= 0x80 ? "\xEF\xBF\xBD" : std::string(1, (char)byte);
        }
        EXPECT_EQ(CaptureOutput([&](FILE* file) { WriteXmlText(file, text); }), expected) << "byte " << byte;
    }
}

TEST(XmlText, SequencesOfUtf8) {
    const std::string bad = "\xEF\xBF\xBD";
    // Input and expected output. The valid rows sit at the edges of the ranges for two, three and
    // four bytes. Malformed input gives one replacement per byte, so reading resumes at the very
    // next byte: after the cut-short E2 82, the < is still seen and escaped.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\xC3\xA9", "\xC3\xA9"},                  // U+00E9
        {"\xDF\xBF", "\xDF\xBF"},                  // U+07FF
        {"\xE0\xA0\x80", "\xE0\xA0\x80"},          // U+0800
        {"\xED\x9F\xBF", "\xED\x9F\xBF"},          // U+D7FF
        {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},          // U+FFFD itself
        {"\xF0\x90\x80\x80", "\xF0\x90\x80\x80"},  // U+10000
        {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},  // U+10FFFF
        {"\xC1\xBF", bad + bad},                   // overlong
        {"\xE0\x9F\xBF", bad + bad + bad},         // overlong
        {"\xF0\x8F\xBF\xBF", bad + bad + bad + bad},
        {"\xED\xA0\x80", bad + bad + bad},  // surrogate
        {"\xEF\xBF\xBE", bad},              // U+FFFE
        {"\xEF\xBF\xBF", bad},              // U+FFFF
        {"\xF4\x90\x80\x80", bad + bad + bad + bad},
        {"\xE2\x82", bad + bad},  // cut short at the end
        {"\xE2\x82<", bad + bad + "&lt;"},
        {"\xF8\x88\x80\x80\x80", bad + bad + bad + bad + bad},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CaptureOutput([&](FILE* file) { WriteXmlText(file, c.first.c_str()); }), c.second);
}

TEST(NetworkSvg, HundredsOfHaplotypesDoNotOverlap) {
    struct CrowdCase {
        const char* label;
        DistanceTable table;
    };
    std::mt19937 random(300);
    std::vector<CrowdCase> cases;
    cases.push_back({"300 grown as a tree", RandomTreeTable(&random, 300, 400, 3)});
    cases.push_back({"300 around one", StarTable(&random, 300)});
    // 199 steps join 200 haplotypes.
    cases.push_back({"200 in a chain", ChainTable(std::vector<int>(199, 1))});
    for (const CrowdCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Frequencies come from the generator that already grew the tables, so reordering or
        // adding cases changes the pictures of the later ones.
        const std::string svg = NetworkSvgOf(c.table, SkewedFrequencies(&random, c.table.count), "in.phy");
        EXPECT_EQ((int)HaplotypeCircles(Elements(svg)).size(), c.table.count);
        ExpectCirclesApartAndOnThePage(svg);
    }
}

TEST(NetworkSvg, AThousandHaplotypesMakeAValidPicture) {
    std::mt19937 random(1000);
    // The same seed and arguments as in ThousandHaplotypesFormOneConnectedNetwork, so that test
    // covers the links of the table drawn here.
    const DistanceTable table = RandomTreeTable(&random, 1000, 600, 3);
    std::vector<NetworkLink> links;
    const std::string svg = NetworkSvgOf(table, SkewedFrequencies(&random, 1000), "in.phy", &links);
    const std::vector<Element> elements = Elements(svg);
    EXPECT_EQ(HaplotypeCircles(elements).size(), 1000u);
    EXPECT_EQ(DrawnLinks(elements).size(), links.size());
    ExpectCirclesApartAndOnThePage(svg);
    EXPECT_XMLLINT_ACCEPTS(svg);
}

// Ties everywhere make a network of nearly every pair: the layout takes
// only part of its links, but every link is drawn, from centre to centre
// of its circles, with its ticks or its number, and no line passes under
// a circle other than its ends.
TEST(NetworkSvg, DenseNetworksAreDrawnInFull) {
    struct DenseCase {
        const char* label;
        DistanceTable table;
    };
    // Groups of haplotypes one step apart within a group, three steps
    // from every other group.
    DistanceTable groups = TableOfSize(200);
    for (int a = 0; a < 200; a++)
        for (int b = 0; b < 200; b++)
            if (a != b) groups.rows[a][b] = a / 40 == b / 40 ? 1 : 3;
    DistanceTable twoApart = TableOfSize(200), twelveApart = TableOfSize(120);
    // Fills both tables in one pass, the address telling which distance applies. With all pairs
    // equally far apart, no pair is joined by shorter steps and each one is a link.
    for (DistanceTable* table : {&twoApart, &twelveApart})
        for (int a = 0; a < table->count; a++)
            for (int b = 0; b < table->count; b++)
                if (a != b) table->rows[a][b] = table == &twoApart ? 2 : 12;
    // With 70 haplotypes there are 70 * 69 / 2 = 2415 links, or 34.5 per circle.
    const std::vector<DenseCase> cases = {
        {"200 all two steps apart", twoApart},
        {"120 all twelve steps apart", twelveApart},
        {"five groups of 40", groups},
        // Just over 32 links per circle.
        {"70 all two steps apart", TiedTable(70, 2)},
    };
    std::mt19937 random(200);
    for (const DenseCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<NetworkLink> links;
        const std::string svg = NetworkSvgOf(c.table, SkewedFrequencies(&random, c.table.count), "in.phy", &links);
        const std::vector<Element> elements = Elements(svg);
        const std::vector<Circle> circles = HaplotypeCircles(elements);
        ASSERT_EQ((int)circles.size(), c.table.count);
        // Confirms that each table really links all its pairs, 19900 of them for 200 haplotypes.
        // Otherwise the checks below would run on a sparser picture than intended.
        EXPECT_EQ(links.size(), (size_t)c.table.count * (c.table.count - 1) / 2);
        ExpectLinksDrawnAsInTheNetwork(elements, links);
        int misplaced = 0;
        for (const DrawnLink& link : DrawnLinks(elements)) {
            // The text holds two numbers with a space between. The first stoi stops at the space,
            // and the second starts on it and skips it.
            const int a = std::stoi(link.numbers), b = std::stoi(link.numbers.substr(link.numbers.find(' ')));
            const Circle &p = circles[a - 1], &q = circles[b - 1];
            // A line may be drawn from either end, so both directions count.
            const bool onCentres = (link.x1 == p.x && link.y1 == p.y && link.x2 == q.x && link.y2 == q.y) ||
                                   (link.x1 == q.x && link.y1 == q.y && link.x2 == p.x && link.y2 == p.y);
            if (!onCentres && misplaced++ < 5) ADD_FAILURE() << "link " << link.numbers << " misses its circles";
        }
        const std::vector<LinkUnderCircle> under = LinksUnderForeignCircles(DrawnLinks(elements), circles);
        for (size_t k = 0; k < under.size() && k < 5; k++)
            ADD_FAILURE() << "link " << under[k].link->numbers << " passes under haplotype " << under[k].circle->number;
        EXPECT_EQ(under.size(), 0u);
        ExpectCirclesApartAndOnThePage(svg);
        EXPECT_XMLLINT_ACCEPTS(svg);
    }
}

TEST(NetworkSvg, HaplotypesWithoutLinksStandApart) {
    // Links that leave components (the network of a table never does) are
    // laid out component by component.
    const std::vector<NetworkHaplotype> haplotypes = {{1, 3, 3, nullptr}, {2, 1, 1, nullptr}, {3, 1, 1, nullptr}, {4, 7, 7, nullptr}, {5, 1, 1, nullptr}, {6, 2, 2, nullptr}};
    const std::vector<NetworkLink> links = {{0, 1, 2}, {3, 4, 1}};
    const NetworkPicture picture = {"in.phy", 15, 10, 3, 6, haplotypes.data(), links.data(), 2};
    const std::string svg = CaptureOutput([&](FILE* file) { WriteNetworkSvg(file, &picture); });
    EXPECT_EQ(HaplotypeCircles(Elements(svg)).size(), 6u);
    EXPECT_EQ(DrawnLinks(Elements(svg)).size(), 2u);
    // Components have no link to hold them at a distance, so this is where circles of separate
    // ones would be caught lying on each other.
    ExpectCirclesApartAndOnThePage(svg);
}

}  // namespace
