// The network picture as a figure for a paper, read back from its SVG:
// pies of the counted sequences per group in distinct colours listed in the
// legend, links as long as their steps up to the cap, no line under a
// circle it does not join, and circle titles naming the members.
#include "analysis/analysis.h"
#include "analysis/network_methods.h"
#include "network_fixtures.h"
#include "output/network_drawing.h"
#include "output/output.h"
#include "svg_reading.h"
#include "unit_fixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// The picture of five haplotypes in a chain, with three groups.
struct GroupedPicture {
    std::vector<std::string> names = {"Lyon", "Paris", "Turku"};
    std::vector<const char*> nameText;
    std::vector<int> sizes = {6, 4, 5};
    // Counted sequences per haplotype and group: a pie of three, a circle
    // of one group, a pie of two, one of one group, and one of the last.
    std::vector<int> counts = {3, 2, 1, 0, 2, 0, 2, 0, 3, 1, 0, 0, 0, 0, 1};
    std::vector<NetworkHaplotype> haplotypes;
    NetworkGroups groups;
    std::vector<NetworkLink> links = {{0, 1, 1}, {1, 2, 2}, {2, 3, 3}, {3, 4, 1}};

    std::string Svg() {
        for (const std::string& name : names) nameText.push_back(name.c_str());
        for (int h = 0; h < 5; h++) {
            int count = 0;
            for (int g = 0; g < 3; g++) count += counts[(size_t)h * 3 + g];
            // Haplotype 3 holds a sequence counted in an earlier one.
            haplotypes.push_back({h + 1, h == 2 ? count + 1 : count, count, nullptr});
        }
        groups = {3, nameText.data(), sizes.data(), counts.data()};
        NetworkPicture picture = {"grouped.phy", 15, 30, 7, 5, haplotypes.data(), links.data(), 4};
        picture.groups = &groups;
        return CaptureOutput([&](FILE* file) { WriteNetworkSvg(file, &picture); });
    }
};

TEST(NetworkPicture, PiesShowTheCountedSequencesPerGroup) {
    GroupedPicture grouped;
    const std::string svg = grouped.Svg();
    const std::vector<Element> elements = Elements(svg);
    std::map<std::string, std::string> swatch;  // group name -> colour
    std::vector<std::string> legendLines;
    for (const Element& e : elements) {
        if (e.name == "rect" && e.attributes.count("class") != 0 && e.attributes.at("class") == "swatch")
            swatch[e.attributes.at("data-group")] = e.attributes.at("fill");
        if (e.group == "legend-groups" && e.name == "text") legendLines.push_back(e.text);
    }
    // The heading of the sizes follows the groups.
    EXPECT_EQ(legendLines, (std::vector<std::string>{"Groups (sequences)", "Lyon (6)", "Paris (4)", "Turku (5)",
                                                     "Sequences per haplotype"}));
    ASSERT_EQ(swatch.size(), 3u);
    EXPECT_EQ(std::set<std::string>({swatch["Lyon"], swatch["Paris"], swatch["Turku"]}).size(), 3u);

    // Slices come before the outline of their circle, which carries the
    // haplotype's count.
    std::vector<std::vector<std::string>> slices(1);
    std::vector<int> sums(1, 0);
    int haplotypes = 0;
    for (const Element& e : elements) {
        if (e.attributes.count("class") == 0) continue;
        const std::string& kind = e.attributes.at("class");
        if (kind == "slice") {
            const std::string group = e.attributes.at("data-group");
            EXPECT_EQ(e.attributes.at("fill"), swatch[group]) << "a slice of " << group;
            slices.back().push_back(e.name + " " + group + " " + e.attributes.at("data-count"));
            sums.back() += std::stoi(e.attributes.at("data-count"));
        } else if (kind == "haplotype") {
            haplotypes++;
            EXPECT_EQ(std::stoi(e.attributes.at("data-count")), sums.back()) << "haplotype " << haplotypes;
            EXPECT_EQ(e.attributes.at("fill"), "none");
            slices.push_back({});
            sums.push_back(0);
        }
    }
    ASSERT_EQ(haplotypes, 5);
    const std::vector<std::vector<std::string>> expected = {
        {"path Lyon 3", "path Paris 2", "path Turku 1"},
        {"circle Paris 2"},
        {"path Lyon 2", "path Turku 3"},
        {"circle Lyon 1"},
        {"circle Turku 1"},
    };
    for (int h = 0; h < 5; h++) EXPECT_EQ(slices[(size_t)h], expected[(size_t)h]) << "haplotype " << h + 1;
    // The frequency stays the report's; the area follows the count.
    const std::vector<Circle> circles = HaplotypeCircles(elements);
    EXPECT_EQ(circles[2].frequency, 6);
    EXPECT_NEAR((double)(circles[0].r * circles[0].r) / (double)(circles[3].r * circles[3].r), 6, 0.1);
    EXPECT_XMLLINT_ACCEPTS(svg);
}

TEST(NetworkPicture, EveryGroupHasItsOwnColour) {
    ASSERT_GE(PaletteSize(), 12);
    for (int count : {1, 12, PaletteSize(), PaletteSize() + 1, 40, 300, 2000}) {
        const std::vector<std::string> colours = GroupColours(count);
        ASSERT_EQ((int)colours.size(), count);
        EXPECT_EQ((int)std::set<std::string>(colours.begin(), colours.end()).size(), count) << count << " groups";
        for (const std::string& colour : colours)
            EXPECT_TRUE(colour.size() == 7 && colour[0] == '#' &&
                        colour.find_first_not_of("0123456789abcdef", 1) == std::string::npos)
                << colour;
        // A group's colour does not depend on how many groups follow it.
        const std::vector<std::string> more = GroupColours(count + 5);
        for (int g = 0; g < std::min(count, PaletteSize()); g++) EXPECT_EQ(colours[(size_t)g], more[(size_t)g]);
    }
    EXPECT_EQ(GroupColours(3), (std::vector<std::string>{"#e69f00", "#56b4e9", "#009e73"}));
}

// No line of the picture passes under a circle or dot other than its ends,
// and no two circles overlap.
void ExpectEveryLineClearOfForeignCircles(const std::vector<Element>& elements) {
    const std::vector<Circle> circles = NetworkCircles(elements);
    const std::vector<DrawnLink> links = DrawnLinks(elements);
    const std::vector<LinkUnderCircle> under = LinksUnderForeignCircles(links, circles);
    for (size_t k = 0; k < under.size() && k < 5; k++)
        ADD_FAILURE() << "link " << under[k].link->numbers << " passes under "
                      << (under[k].circle->number > 0 ? "haplotype " + std::to_string(under[k].circle->number)
                                                      : std::string("a dot"));
    EXPECT_EQ(under.size(), 0u);
    EXPECT_EQ(CountOverlappingCircles(circles), 0);
}

// The visible length of a link (between its circles) per step, against the
// others of 1 to 10 steps; longer links as long as 10 steps.
TEST(NetworkPicture, LinksAreAsLongAsTheirStepsUpToTheCap) {
    std::mt19937 random(27);
    struct LengthCase {
        const char* label;
        DistanceTable table;
    };
    const std::vector<LengthCase> cases = {
        {"a chain", ChainTable({1, 4, 12, 2, 1, 7, 10, 30, 3})},
        {"a star with satellites", StarTable(&random, 16)},
        {"a random tree", RandomTreeTable(&random, 30, 2000, 4)},
    };
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<Element> elements =
            Elements(NetworkSvgOf(c.table, SkewedFrequencies(&random, c.table.count), "in.phy"));
        const std::vector<Circle> circles = NetworkCircles(elements);
        const std::vector<DrawnLink> links = DrawnLinks(elements);
        const LengthSpread spread = LengthPerStepSpread(links, circles, LINK_STEP_CAP);
        EXPECT_GT(spread.links, 0);
        EXPECT_LE(spread.largestOverSmallest, 1.25);
        // A link over the cap is as long as a link at it.
        const LengthSpread withLong = LengthPerStepSpread(links, circles, 1000);
        if (c.label == std::string("a chain")) {
            std::vector<DrawnLink> capped = links;
            for (DrawnLink& link : capped) link.steps = std::min(link.steps, LINK_STEP_CAP);
            EXPECT_LE(LengthPerStepSpread(capped, circles, LINK_STEP_CAP).largestOverSmallest, 1.25);
            EXPECT_GT(withLong.largestOverSmallest, 2.0);
        }
    }
}

TEST(NetworkPicture, NoLinePassesUnderACircleItDoesNotJoin) {
    std::mt19937 random(270);
    struct CrowdCase {
        const char* label;
        DistanceTable table;
    };
    const std::vector<CrowdCase> cases = {
        {"300 grown as a tree", RandomTreeTable(&random, 300, 400, 3)},
        {"30 around one", StarTable(&random, 30)},
        // Hubs too crowded for one ring of neighbours, whose neighbours
        // have satellites of their own.
        {"60 around one", StarTable(&random, 60)},
        {"300 around one", StarTable(&random, 300)},
        {"a square of ties", TableFromRows({{0, 1, 2, 1}, {1, 0, 1, 2}, {2, 1, 0, 1}, {1, 2, 1, 0}})},
        {"200 in a chain", ChainTable(std::vector<int>(199, 1))},
        // More links outside the tree than the force steps take: the lines
        // they leave out are drawn and must clear the circles too.
        {"20 all two steps apart", TiedTable(20, 2)},
        {"40 all two steps apart", TiedTable(40, 2)},
    };
    for (const CrowdCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<Element> elements =
            Elements(NetworkSvgOf(c.table, SkewedFrequencies(&random, c.table.count), "in.phy"));
        ExpectEveryLineClearOfForeignCircles(elements);
    }
}

// A mesh of medians as median joining makes of sequences that share many
// changes: the vertices of a cube of dimensions sites, each joined to
// those one change away; the corners with at most one change and the one
// with all of them are haplotypes, the other vertices medians.
struct MedianMesh {
    std::vector<NetworkHaplotype> haplotypes;
    std::vector<NetworkLink> links;
    std::vector<unsigned char> kind;
    NetworkMethodPart method = {};

    std::string Svg(int sites) {
        const int vertices = 1 << sites;
        std::vector<int> place(vertices, -1);
        int count = 0;
        for (int v = 0; v < vertices; v++)
            if (__builtin_popcount((unsigned)v) <= 1 || v == vertices - 1) place[v] = count++;
        int next = count;
        for (int v = 0; v < vertices; v++)
            if (place[v] < 0) place[v] = next++;
        for (int h = 0; h < count; h++) haplotypes.push_back({h + 1, 1 + h % 3, 1 + h % 3, nullptr});
        for (int v = 0; v < vertices; v++)
            for (int site = 0; site < sites; site++) {
                const int w = v ^ (1 << site);
                if (v < w) links.push_back({std::min(place[v], place[w]), std::max(place[v], place[w]), 1});
            }
        kind.assign((size_t)(vertices - count), VERTEX_MEDIAN);
        method = {"Median-joining network", vertices - count, kind.data(), sites, 0, 1, -1};
        NetworkPicture picture = {"mesh.phy", 2 * count, sites, sites, count, haplotypes.data(), links.data(),
                                  (int)links.size()};
        picture.method = &method;
        return CaptureOutput([&](FILE* file) { WriteNetworkSvg(file, &picture); });
    }
};

TEST(NetworkPicture, NoLinePassesUnderADotOfAMeshOfMedians) {
    for (int sites : {6, 7}) {
        SCOPED_TRACE(std::to_string(sites) + " sites");
        MedianMesh mesh;
        const std::vector<Element> elements = Elements(mesh.Svg(sites));
        ASSERT_EQ(NetworkCircles(elements).size(), (size_t)1 << sites);
        ASSERT_EQ(DrawnLinks(elements).size(), mesh.links.size());
        ExpectEveryLineClearOfForeignCircles(elements);
    }
}

TEST(NetworkPicture, ACircleTitleNamesItsMembers) {
    std::vector<std::string> names;
    for (int k = 0; k < 25; k++) names.push_back("seq<" + std::to_string(k + 1) + ">");
    std::vector<const char*> members;
    for (const std::string& name : names) members.push_back(name.c_str());
    const char* alone[] = {"only"};
    const std::vector<NetworkHaplotype> haplotypes = {{1, 25, 24, members.data()}, {2, 1, 1, alone}};
    const std::vector<NetworkLink> links = {{0, 1, 2}};
    const NetworkPicture picture = {"in.phy", 26, 10, 2, 2, haplotypes.data(), links.data(), 1};
    const std::string svg = CaptureOutput([&](FILE* file) { WriteNetworkSvg(file, &picture); });
    std::string twenty;
    for (int k = 0; k < 20; k++) twenty += (k == 0 ? "" : ", ") + std::string("seq&lt;") + std::to_string(k + 1) + "&gt;";
    EXPECT_NE(svg.find("data-count=\"24\" cx="), std::string::npos);
    EXPECT_NE(svg.find("<title>Haplotype 1, 25 sequences (24 counted here), represented by seq&lt;1&gt;: " + twenty +
                       " and 5 more</title></circle>"),
              std::string::npos);
    EXPECT_NE(svg.find("<title>Haplotype 2, 1 sequence, represented by only: only</title>"), std::string::npos);
    EXPECT_XMLLINT_ACCEPTS(svg);
}

}  // namespace
