// Measures of network pictures read back from their SVG files, one line
// per file: the circles and dots, the links, the pairs of links that
// cross, the links that pass under a circle or dot other than their ends,
// the pairs of circles that overlap, and how far the drawn length per step
// of the links of 1 to 10 steps spreads. For comparing layouts on real
// files; the tests check the same measures on their own networks.
//
//   tarvello_svg_measures FILE.svg...
#include "svg_reading.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s FILE.svg...\n", argv[0]);
        return 2;
    }
    printf("%-40s %7s %7s %9s %7s %8s %s\n", "file", "circles", "links", "crossings", "under", "overlaps",
           "length per step: max/min, share within 25% of the median");
    for (int k = 1; k < argc; k++) {
        std::ifstream in(argv[k], std::ios::binary);
        if (!in) {
            fprintf(stderr, "cannot read %s\n", argv[k]);
            return 1;
        }
        std::stringstream text;
        text << in.rdbuf();
        const std::vector<Element> elements = Elements(text.str());
        const std::vector<Circle> circles = NetworkCircles(elements);
        const std::vector<DrawnLink> links = DrawnLinks(elements);
        const LengthSpread spread = LengthPerStepSpread(links, circles, 10);
        std::string name = argv[k];
        name = name.substr(name.rfind('/') + 1);
        printf("%-40s %7zu %7zu %9lld %7lld %8lld %.3f %.3f (%d links)\n", name.c_str(), circles.size(),
               links.size(), CountLinkCrossings(links), (long long)LinksUnderForeignCircles(links, circles).size(),
               CountOverlappingCircles(circles), spread.largestOverSmallest, spread.shareNearMedian, spread.links);
    }
    return 0;
}
