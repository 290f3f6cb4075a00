// The network picture of a run (-w) against an independent count: the
// representatives' distances counted site by site over the whole alignment
// (plain_distances.h), their minimum spanning network by its definition,
// and the circles and links of the SVG read back, under all four settings
// of -g and -m and limits that leave identical representatives apart.
#include "analysis/analysis.h"
#include "network_fixtures.h"
#include "output/output.h"
#include "plain_distances.h"
#include "run/run.h"
#include "svg_reading.h"
#include "unit_fixtures.h"

#include <random>

namespace {

char inputName[] = "in<1>.phy";

// Rows grown as a tree over all six codes: each copies an earlier row and
// changes 0 to 3 sites, so that identical rows, rows apart only by gaps or
// missing data, and ties that close cycles all occur.
std::vector<std::string> GrownRows(std::mt19937* random, int count, int sites) {
    const std::string codes = "ACGT-?";
    std::uniform_int_distribution<int> site(0, sites - 1), code(0, 5), changes(0, 3);
    std::vector<std::string> rows;
    std::string first;
    for (int k = 0; k < sites; k++) first += codes[(size_t)code(*random) % 4];
    rows.push_back(first);
    for (int i = 1; i < count; i++) {
        std::uniform_int_distribution<int> earlier(0, i - 1);
        std::string row = rows[(size_t)earlier(*random)];
        for (int c = changes(*random); c > 0; c--) row[(size_t)site(*random)] = codes[(size_t)code(*random)];
        rows.push_back(row);
    }
    return rows;
}

// The run as the driver leaves it before its output files, with the input
// name of the picture's title.
void LoadRunWithHaplotypes(const std::vector<std::string>& rows, int gapsAsFifthState, int countMissing, int limit) {
    LoadRun(rows, gapsAsFifthState, countMissing, limit);
    FindHaplotypes();
    CountEachSequenceOnce();
    run.infile = inputName;
}

// The picture as the run writes it: its network built, then drawn.
void WriteRunPicture(FILE* file) {
    RunNetwork network;
    BuildRunNetwork(&network);
    WriteHaplotypeNetwork(file, network);
}

// "1 site", "2 sites".
std::string Counted(int count, const std::string& noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// The links the run's picture must show: "A B steps", haplotypes numbered
// from 1 in the input order of their representatives.
std::multiset<std::string> ExpectedLinks() {
    const int ntaxa = run.ntaxa;
    std::vector<std::vector<int>> distance(ntaxa, std::vector<int>(ntaxa, 0)), missing = distance;
    std::vector<int*> distanceRows, missingRows;
    for (int t = 0; t < ntaxa; t++) {
        distanceRows.push_back(distance[t].data());
        missingRows.push_back(missing[t].data());
    }
    ComputeDistancesPlain(run.alignment, ntaxa, run.nsites, run.settings.gapsAsFifthState, run.settings.countMissing,
                          distanceRows.data(), missingRows.data());
    std::vector<int> representatives;
    for (int t = 0; t < ntaxa; t++)
        if (run.uniqueSeq[t] == 1) representatives.push_back(t);
    DistanceTable table = TableOfSize((int)representatives.size());
    for (int a = 0; a < table.count; a++)
        for (int b = 0; b < table.count; b++)
            if (a != b) table.rows[a][b] = distance[representatives[a]][representatives[b]];
    std::multiset<std::string> links;
    for (const auto& [a, b, steps] : ReferenceNetwork(table))
        links.insert(DataLink(a + 1, b + 1) + " " + std::to_string(steps));
    return links;
}

TEST(NetworkFile, TheLinksAreTheNetworkOfThePlainDistances) {
    std::mt19937 random(15);
    int zeroStepLinks = 0, cycles = 0;
    for (int round = 0; round < 8; round++) {
        // Up to 41 rows of 440 sites: more than one 256-site block of the
        // kernel.
        const int count = 6 + round * 5, sites = 20 + round * 60;
        const std::vector<std::string> rows = GrownRows(&random, count, sites);
        for (int gapsAsFifthState = 0; gapsAsFifthState <= 1; gapsAsFifthState++)
            for (int countMissing = 0; countMissing <= 1; countMissing++)
                for (int limit : {-1, 0, 2}) {
                    SCOPED_TRACE(std::to_string(count) + " rows x " + std::to_string(sites) + " sites, -g " +
                                 std::to_string(1 - gapsAsFifthState) + " -m " + std::to_string(1 - countMissing) +
                                 " -l" + std::to_string(limit));
                    LoadRunWithHaplotypes(rows, gapsAsFifthState, countMissing, limit);
                    const std::string svg = CaptureOutput(WriteRunPicture);
                    const std::vector<Element> elements = Elements(svg);

                    const std::vector<Circle> circles = HaplotypeCircles(elements);
                    ASSERT_EQ((int)circles.size(), run.numHaplotypes);
                    for (int h = 0; h < run.numHaplotypes; h++) {
                        EXPECT_EQ(circles[h].number, h + 1);
                        EXPECT_EQ(circles[h].frequency, run.hapFreq[h]) << "haplotype " << h + 1;
                    }
                    std::multiset<std::string> drawn;
                    for (const DrawnLink& link : DrawnLinks(elements)) {
                        drawn.insert(link.numbers + " " + std::to_string(link.steps));
                        zeroStepLinks += link.steps == 0;
                    }
                    EXPECT_EQ(drawn, ExpectedLinks());
                    cycles += (int)drawn.size() >= run.numHaplotypes;

                    const std::string counts = ">" + Counted(count, "sequence") + ", " + Counted(sites, "site") +
                                               ", " + Counted(run.numVariableSites, "variable site") + ", " +
                                               Counted(run.numHaplotypes, "haplotype") + "</text>";
                    EXPECT_NE(svg.find(counts), std::string::npos) << "no line " << counts;
                }
    }
    // The alignments hold what the network must handle: identical
    // representatives (a negative limit) and ties that close cycles.
    EXPECT_GT(zeroStepLinks, 0);
    EXPECT_GT(cycles, 0);
}

TEST(NetworkFile, TheRunsPictureIsAnXmlDocument) {
    std::mt19937 random(4);
    LoadRunWithHaplotypes(GrownRows(&random, 40, 300), 1, 1, -1);
    const std::string svg = CaptureOutput(WriteRunPicture);
    EXPECT_NE(svg.find("<title>Haplotype network of in&lt;1&gt;.phy</title>"), std::string::npos);
    EXPECT_EQ((int)HaplotypeCircles(Elements(svg)).size(), 40);
    EXPECT_XMLLINT_ACCEPTS(svg);
}

// The methods' pictures of small runs whose networks are known: the links
// as "A B steps", ends written haplotypes first, the unsampled vertices as
// dots, and the figures of the subtitle; the GraphML holds the same
// vertices and links.
TEST(NetworkFile, MethodPicturesShowTheirNetworks) {
    struct MethodCase {
        const char* label;
        int method;
        std::vector<std::string> rows;
        std::multiset<std::string> links;
        std::vector<std::string> dots;  // "class vertex"
        std::string subtitle;
    };
    const std::string pad(47, 'A');
    const std::vector<MethodCase> cases = {
        // Bandelt et al. (1999) Table 1, and a last site that one row misses.
        {"median-joining",
         NETWORK_MEDIAN_JOINING,
         {"AAAAAAAAAA", "GGGGAAAAAA", "GAAAGGGAA?", "AGGGGGAGGA"},
         {"1 m1 1", "2 m1 3", "3 m1 3", "2 4 5"},
         {"median m1"},
         "; 9 sites used, 1 left out</text>"},
        // Three haplotypes two steps apart around the unsampled AAA.
        {"parsimony",
         NETWORK_PARSIMONY,
         {"GAA" + pad, "AGA" + pad, "AAG" + pad},
         {"1 i1 1", "2 i1 1", "3 i1 1"},
         {"intermediate i1"},
         "; 50 sites used, 0 left out; 1 network (limit 2 steps)</text>"},
        // Apart at the only site the method may use: two networks.
        {"parsimony apart",
         NETWORK_PARSIMONY,
         {"AAAA", "AAC?", "CCCC"},
         {},
         {},
         "; 3 sites used, 1 left out; 3 networks (limit 0 steps)</text>"},
    };
    for (const MethodCase& c : cases) {
        SCOPED_TRACE(c.label);
        LoadRunWithHaplotypes(c.rows, 1, 1, 0);
        run.settings.networkMethod = c.method;
        const std::string svg = CaptureOutput(WriteRunPicture);
        const std::vector<Element> elements = Elements(svg);
        std::multiset<std::string> drawn;
        for (const DrawnLink& link : DrawnLinks(elements)) drawn.insert(link.numbers + " " + std::to_string(link.steps));
        EXPECT_EQ(drawn, c.links);
        std::vector<std::string> dots;
        for (const Element& e : elements)
            if (e.group == "unsampled" && e.name == "circle")
                dots.push_back(e.attributes.at("class") + " " + e.attributes.at("data-vertex"));
        EXPECT_EQ(dots, c.dots);
        EXPECT_EQ((int)HaplotypeCircles(elements).size(), run.numHaplotypes);
        EXPECT_NE(svg.find(c.subtitle), std::string::npos) << svg.substr(0, 900);
        EXPECT_XMLLINT_ACCEPTS(svg);

        const std::string graphml = CaptureOutput([](FILE* file) {
            RunNetwork network;
            BuildRunNetwork(&network);
            WriteNetworkGraphml(file, network);
        });
        std::multiset<std::string> edges;
        std::vector<std::string> nodes;
        for (const Element& e : Elements(graphml)) {
            if (e.name == "node") nodes.push_back(e.attributes.at("id"));
            if (e.name == "edge") edges.insert(e.attributes.at("source") + " " + e.attributes.at("target"));
        }
        std::multiset<std::string> linkEnds;
        for (const std::string& link : c.links) linkEnds.insert(link.substr(0, link.rfind(' ')));
        EXPECT_EQ(edges, linkEnds);
        EXPECT_EQ(nodes.size(), (size_t)run.numHaplotypes + c.dots.size());
        EXPECT_XMLLINT_ACCEPTS(graphml);
    }
}

}  // namespace
