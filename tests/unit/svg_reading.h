// The network picture read back from its SVG text: the start tags with
// their attributes, the haplotype circles and the links as drawn; and the
// document checked by xmllint.
#ifndef TARVELLO_SVG_READING_H
#define TARVELLO_SVG_READING_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

// One element's start tag: its name and attributes, in document order.
struct Element {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::string text;   // up to the next tag
    std::string group;  // the class of the latest group opened before it
};

std::vector<Element> Elements(const std::string& svg);

// The width and height, in tenths, of a viewBox "0 0 W H" on the element;
// false where it has none of that form.
bool ViewBoxSize(const Element& svg, long long* width, long long* height);

// "12.3" as 123 tenths.
long long Tenths(const std::string& text);

struct Circle {
    int number, frequency;
    long long x, y, r;
};

std::vector<Circle> HaplotypeCircles(const std::vector<Element>& elements);

// A link as the picture shows it: "A B" with its steps, the ends of its
// line and the tick marks drawn across it, each from (x, y) by (dx, dy),
// all in tenths, as read from its path "Mx1 y1Lx2 y2" then "Mx yldx dy"
// per tick. A path of any other form fails the test.
struct Tick {
    long long x, y, dx, dy;
};

struct DrawnLink {
    std::string numbers;
    int steps;
    long long x1, y1, x2, y2;
    std::vector<Tick> ticks;
};

std::vector<DrawnLink> DrawnLinks(const std::vector<Element>& elements);

// The pairs of links whose lines cross: each passes strictly between the
// other's ends. Links that meet at a circle, or run along one line, do not
// count.
long long CountLinkCrossings(const std::vector<DrawnLink>& links);

// The haplotype circles and the dots of unsampled vertices (number 0,
// frequency 0), in document order.
std::vector<Circle> NetworkCircles(const std::vector<Element>& elements);

// The links whose line passes under a circle or dot that is at neither of
// its ends (a link ends at the centres of its two), with that circle.
struct LinkUnderCircle {
    const DrawnLink* link;
    const Circle* circle;
};
std::vector<LinkUnderCircle> LinksUnderForeignCircles(const std::vector<DrawnLink>& links,
                                                      const std::vector<Circle>& circles);

// The pairs of circles closer than the sum of their radii.
long long CountOverlappingCircles(const std::vector<Circle>& circles);

// The length of each link of 1 to cap steps between the edges of its end
// circles, divided by its steps: the largest over the smallest, and the
// share of links within 25% of the median.
struct LengthSpread {
    int links;
    double largestOverSmallest, shareNearMedian;
};
LengthSpread LengthPerStepSpread(const std::vector<DrawnLink>& links, const std::vector<Circle>& circles, int cap);

// The numbers written beside links (each over its white outline).
std::multiset<std::string> StepNumbers(const std::vector<Element>& elements);

// "A B" with the smaller number first, as data-link holds it.
std::string DataLink(int a, int b);

// The text in a fresh file under /tmp; returns its path, or "".
std::string WriteTemporary(const std::string& text);

const char* const XMLLINT = "/usr/bin/xmllint";

// xmllint's verdict on the document; fails the test where xmllint is missing.
#define EXPECT_XMLLINT_ACCEPTS(svg)                                                                       \
    do {                                                                                                  \
        if (access(XMLLINT, X_OK) != 0) GTEST_FAIL() << XMLLINT << " is not installed (libxml2-utils)";   \
        const std::string path = WriteTemporary(svg);                                                     \
        const std::string command = std::string(XMLLINT) + " --noout " + path + " 2>&1";                  \
        EXPECT_EQ(system(command.c_str()), 0) << "xmllint refuses the document (kept in " << path << ")"; \
        if (!HasFailure()) remove(path.c_str());                                                          \
    } while (0)

#endif
