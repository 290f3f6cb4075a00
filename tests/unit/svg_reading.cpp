// Reading the network picture back from its SVG text.
#include "svg_reading.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>
#include <unistd.h>

// One forward scan takes the text from each '<' to the next '>' as a tag, so it relies on no
// attribute value holding a '>'. Nesting is not tracked: the result is a flat list in document
// order, and a '<' with no '>' after it ends the scan.
std::vector<Element> Elements(const std::string& svg) {
    std::vector<Element> elements;
    size_t at = 0;
    while ((at = svg.find('<', at)) != std::string::npos) {
        const size_t end = svg.find('>', at);
        if (end == std::string::npos) break;
        const std::string tag = svg.substr(at + 1, end - at - 1);
        at = end + 1;
        if (tag.empty() || tag[0] == '/' || tag[0] == '?') continue;
        Element element;
        std::istringstream words(tag);
        words >> element.name;
        size_t k = element.name.size();
        while ((k = tag.find('=', k)) != std::string::npos) {
            // The name runs from the nearest space before the '=', and the value starts two past
            // it, beyond the opening quote. In circle cx="12.3" the '=' is at 9, so the name is
            // the 2 characters from 7 and the value the 4 from 11.
            size_t nameStart = tag.rfind(' ', k) + 1;
            const size_t valueEnd = tag.find('"', k + 2);
            element.attributes[tag.substr(nameStart, k - nameStart)] = tag.substr(k + 2, valueEnd - k - 2);
            // Going on from the closing quote keeps an '=' inside a value from being taken for
            // another attribute.
            k = valueEnd;
        }
        element.text = svg.substr(at, svg.find('<', at) - at);
        // The group is handed on from the element before, and closing tags are skipped, so it
        // lasts past the end of its group until another g with a class replaces it.
        if (!elements.empty()) element.group = elements.back().group;
        if (element.name == "g" && element.attributes.count("class") != 0) element.group = element.attributes["class"];
        elements.push_back(element);
    }
    return elements;
}

bool ViewBoxSize(const Element& svg, long long* width, long long* height) {
    if (svg.attributes.count("viewBox") == 0) return false;
    std::istringstream box(svg.attributes.at("viewBox"));
    std::string x, y, w, h, rest;
    // Reading a fifth word must fail, which refuses a box with anything after its height. The
    // origin is compared as text, so "0.0" is refused too.
    if (!(box >> x >> y >> w >> h) || (box >> rest) || x != "0" || y != "0") return false;
    *width = Tenths(w);
    *height = Tenths(h);
    return *width > 0 && *height > 0;
}

// Works on the digits rather than through a double, so equal texts give equal integers and
// coordinates can be compared exactly. Digits after the first decimal are dropped: "12.39" gives
// 123. A point needs a digit on both sides.
long long Tenths(const std::string& text) {
    const size_t point = text.find('.');
    if (point == std::string::npos) return std::stoll(text) * 10;
    const long long whole = std::stoll(text.substr(0, point));
    const long long tenth = text[point + 1] - '0';
    // The sign is taken from the text because the whole part can lose it: "-0.4" has the whole
    // part 0, and 0 * 10 - 4 gives -4.
    return text[0] == '-' ? whole * 10 - tenth : whole * 10 + tenth;
}

std::vector<Circle> HaplotypeCircles(const std::vector<Element>& elements) {
    std::vector<Circle> circles;
    for (const Element& e : elements) {
        if (e.name != "circle" || e.attributes.count("class") == 0 || e.attributes.at("class") != "haplotype") continue;
        // A haplotype circle must carry all five attributes, since at() throws where one is
        // missing.
        circles.push_back({std::stoi(e.attributes.at("data-haplotype")), std::stoi(e.attributes.at("data-frequency")),
                           Tenths(e.attributes.at("cx")), Tenths(e.attributes.at("cy")), Tenths(e.attributes.at("r"))});
    }
    return circles;
}

namespace {

// The number at text[*at] in tenths, as PrintTenths writes it; false where
// there is none.
bool ReadTenths(const std::string& text, size_t* at, long long* value) {
    size_t end = *at;
    if (end < text.size() && text[end] == '-') end++;
    const size_t digits = end;
    while (end < text.size() && (isdigit((unsigned char)text[end]) || text[end] == '.')) end++;
    // A sign alone is no number. On this return neither the position nor the value has been
    // changed.
    if (end == digits) return false;
    *value = Tenths(text.substr(*at, end - *at));
    *at = end;
    return true;
}

// "x y" at text[*at].
bool ReadPair(const std::string& text, size_t* at, long long* x, long long* y) {
    // Exactly one space must part the numbers. On success the position is left just past the
    // second one, where the caller looks for the next path letter.
    if (!ReadTenths(text, at, x) || *at >= text.size() || text[*at] != ' ') return false;
    (*at)++;
    return ReadTenths(text, at, y);
}

}  // namespace

std::vector<DrawnLink> DrawnLinks(const std::vector<Element>& elements) {
    std::vector<DrawnLink> links;
    for (const Element& e : elements) {
        if (e.attributes.count("class") == 0 || e.attributes.at("class") != "link") continue;
        EXPECT_EQ(e.name, "path");
        DrawnLink link = {e.attributes.at("data-link"), std::stoi(e.attributes.at("data-steps")), 0, 0, 0, 0, {}};
        const std::string& d = e.attributes.at("d");
        size_t at = 1;
        // The order of the conditions is the parser: each step moves the position on, and the
        // first that fails stops the rest. "M10 20L30 40" gives the ends (100, 200) and (300, 400)
        // in tenths.
        bool read = d.size() > 1 && d[0] == 'M' && ReadPair(d, &at, &link.x1, &link.y1) && at < d.size() &&
                    d[at++] == 'L' && ReadPair(d, &at, &link.x2, &link.y2);
        // Whatever follows the line must be whole ticks up to the end of the path, so trailing
        // text also makes the read fail.
        while (read && at < d.size()) {
            Tick tick;
            read = d[at++] == 'M' && ReadPair(d, &at, &tick.x, &tick.y) && at < d.size() && d[at++] == 'l' &&
                   ReadPair(d, &at, &tick.dx, &tick.dy);
            link.ticks.push_back(tick);
        }
        // The expectation does not stop the function, so a link with a bad path fails the test but
        // is still in the result.
        EXPECT_TRUE(read) << "link " << link.numbers << " has the path \"" << d << "\"";
        links.push_back(link);
    }
    return links;
}

namespace {

// The sign of the cross product tells on which side of the line from a to b the point p lies, 0
// being on it. For a (0, 0), b (10, 0) and p (5, 5) it is 10 * 5 - 0 = 50, so 1. Integers keep the
// zero exact.
int Side(long long ax, long long ay, long long bx, long long by, long long px, long long py) {
    const long long cross = (bx - ax) * (py - ay) - (by - ay) * (px - ax);
    return cross > 0 ? 1 : cross < 0 ? -1 : 0;
}

bool LinesCross(const DrawnLink& p, const DrawnLink& q) {
    // A product is negative only when the two ends lie strictly on opposite sides. A shared end or
    // a common line makes a side 0, and so the product 0.
    return Side(p.x1, p.y1, p.x2, p.y2, q.x1, q.y1) * Side(p.x1, p.y1, p.x2, p.y2, q.x2, q.y2) < 0 &&
           Side(q.x1, q.y1, q.x2, q.y2, p.x1, p.y1) * Side(q.x1, q.y1, q.x2, q.y2, p.x2, p.y2) < 0;
}

}  // namespace

long long CountLinkCrossings(const std::vector<DrawnLink>& links) {
    // Sorted by their left ends, a link meets only those that start before
    // it ends.
    std::vector<const DrawnLink*> order;
    for (const DrawnLink& link : links) order.push_back(&link);
    auto left = [](const DrawnLink* l) { return std::min(l->x1, l->x2); };
    auto right = [](const DrawnLink* l) { return std::max(l->x1, l->x2); };
    std::sort(order.begin(), order.end(), [&](const DrawnLink* a, const DrawnLink* b) { return left(a) < left(b); });
    long long crossings = 0;
    // Starting j after i counts a pair once, and the inner loop can stop at the first link
    // beginning right of this one's end, as all later ones do too.
    for (size_t i = 0; i < order.size(); i++)
        for (size_t j = i + 1; j < order.size() && left(order[j]) <= right(order[i]); j++)
            if (LinesCross(*order[i], *order[j])) crossings++;
    return crossings;
}

std::vector<Circle> NetworkCircles(const std::vector<Element>& elements) {
    std::vector<Circle> circles;
    for (const Element& e : elements) {
        if (e.name != "circle" || e.attributes.count("class") == 0) continue;
        const std::string& kind = e.attributes.at("class");
        if (kind != "haplotype" && kind != "median" && kind != "intermediate") continue;
        const bool haplotype = kind == "haplotype";
        // The data attributes are looked up only for haplotypes, so a dot without them does not
        // make at() throw.
        circles.push_back({haplotype ? std::stoi(e.attributes.at("data-haplotype")) : 0,
                           haplotype ? std::stoi(e.attributes.at("data-frequency")) : 0, Tenths(e.attributes.at("cx")),
                           Tenths(e.attributes.at("cy")), Tenths(e.attributes.at("r"))});
    }
    return circles;
}

namespace {

bool At(const Circle& c, long long x, long long y) { return c.x == x && c.y == y; }

// Whether the segment from (x1, y1) to (x2, y2) comes nearer the centre of
// c than its radius.
bool PassesUnder(long long x1, long long y1, long long x2, long long y2, const Circle& c) {
    const double ux = (double)(x2 - x1), uy = (double)(y2 - y1);
    const double cx = (double)(c.x - x1), cy = (double)(c.y - y1);
    const double squared = ux * ux + uy * uy;
    // t is the place along the segment nearest the centre, held between 0 and 1 so that a circle
    // beyond an end is measured from that end. A link of no length uses its start. From (0, 0) to
    // (100, 0) with a centre at (50, 20) and radius 30, t is 0.5 and 400 < 900, so it passes
    // under.
    double t = squared > 0 ? (cx * ux + cy * uy) / squared : 0;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    const double dx = cx - t * ux, dy = cy - t * uy;
    return dx * dx + dy * dy < (double)c.r * (double)c.r;
}

}  // namespace

// The result points into the two vectors passed in, so both must outlive it unchanged.
std::vector<LinkUnderCircle> LinksUnderForeignCircles(const std::vector<DrawnLink>& links,
                                                      const std::vector<Circle>& circles) {
    // Circles sorted by their left edges: a link meets only those that
    // begin before it ends and end after it begins.
    std::vector<const Circle*> order;
    for (const Circle& c : circles) order.push_back(&c);
    std::sort(order.begin(), order.end(), [](const Circle* a, const Circle* b) { return a->x - a->r < b->x - b->r; });
    long long widest = 0;
    for (const Circle& c : circles) widest = std::max(widest, c.r);
    std::vector<LinkUnderCircle> under;
    for (const DrawnLink& link : links) {
        const long long left = std::min(link.x1, link.x2), right = std::max(link.x1, link.x2);
        // The order is by left edge, but a circle reaches at most twice the widest radius to the
        // right of its own. With the link starting at 500 and the widest radius 40, the search
        // begins at 420: a circle starting at 419 ends by 499.
        auto first = std::lower_bound(order.begin(), order.end(), left - 2 * widest,
                                      [](const Circle* c, long long x) { return c->x - c->r < x; });
        for (auto it = first; it != order.end() && (*it)->x - (*it)->r <= right; ++it) {
            const Circle& c = **it;
            // The search allows for the widest circle, so smaller ones that end before the link
            // are dropped here. A circle counts as the link's own only where the centres agree to
            // the tenth.
            if (c.x + c.r < left || At(c, link.x1, link.y1) || At(c, link.x2, link.y2)) continue;
            if (PassesUnder(link.x1, link.y1, link.x2, link.y2, c)) under.push_back({&link, &c});
        }
    }
    return under;
}

long long CountOverlappingCircles(const std::vector<Circle>& circles) {
    std::vector<const Circle*> order;
    for (const Circle& c : circles) order.push_back(&c);
    std::sort(order.begin(), order.end(), [](const Circle* a, const Circle* b) { return a->x - a->r < b->x - b->r; });
    long long overlapping = 0;
    for (size_t i = 0; i < order.size(); i++)
        for (size_t j = i + 1; j < order.size() && order[j]->x - order[j]->r < order[i]->x + order[i]->r; j++) {
            const Circle &p = *order[i], &q = *order[j];
            const long long dx = p.x - q.x, dy = p.y - q.y, apart = p.r + q.r;
            // Comparing squares avoids a root, and touching circles do not count: radii 30 and 20
            // with centres 30 and 40 apart give 2500 < 2500, which is false.
            if (dx * dx + dy * dy < apart * apart) overlapping++;
        }
    return overlapping;
}

LengthSpread LengthPerStepSpread(const std::vector<DrawnLink>& links, const std::vector<Circle>& circles, int cap) {
    std::map<std::pair<long long, long long>, long long> radiusAt;
    for (const Circle& c : circles) radiusAt[{c.x, c.y}] = c.r;
    std::vector<double> perStep;
    for (const DrawnLink& link : links) {
        // Leaving out links below 1 step also keeps the division below from meeting zero.
        if (link.steps < 1 || link.steps > cap) continue;
        const double dx = (double)(link.x2 - link.x1), dy = (double)(link.y2 - link.y1);
        // An end with no circle at exactly that point gets radius 0 from the map, so the length
        // there runs to the end of the line itself.
        const double visible = std::sqrt(dx * dx + dy * dy) - (double)radiusAt[{link.x1, link.y1}] -
                               (double)radiusAt[{link.x2, link.y2}];
        perStep.push_back(visible / link.steps);
    }
    LengthSpread spread = {(int)perStep.size(), 1, 1};
    if (perStep.empty()) return spread;
    std::sort(perStep.begin(), perStep.end());
    // The smallest is zero or less when the circles at a link's ends touch or overlap; the ratio
    // then has no meaning and is given as infinite.
    spread.largestOverSmallest = perStep.front() > 0 ? perStep.back() / perStep.front() : INFINITY;
    // With an even number of links this is the upper of the middle two: of 4 values, the third.
    // Both limits of the band count, so a median of 40 takes in 30 to 50.
    const double median = perStep[perStep.size() / 2];
    int near = 0;
    for (double v : perStep)
        if (v >= median * 0.75 && v <= median * 1.25) near++;
    spread.shareNearMedian = (double)near / (double)perStep.size();
    return spread;
}

std::multiset<std::string> StepNumbers(const std::vector<Element>& elements) {
    std::multiset<std::string> numbers;
    // The outline is told by its stroke attribute and left out, or a number would be counted
    // twice. The multiset keeps equal numbers on different links apart.
    for (const Element& e : elements)
        if (e.group == "step-numbers" && e.name == "text" && e.attributes.count("stroke") == 0) numbers.insert(e.text);
    return numbers;
}

// The numbers are compared as integers, not as text, so 10 and 9 give "9 10".
std::string DataLink(int a, int b) { return std::to_string(std::min(a, b)) + " " + std::to_string(std::max(a, b)); }

std::string WriteTemporary(const std::string& text) {
    // mkstemp writes the chosen name over the X's, so this has to be a writable array. The file
    // stays until the caller removes it.
    char path[] = "/tmp/tarvello-network-XXXXXX";
    const int descriptor = mkstemp(path);
    if (descriptor < 0) return "";
    if (write(descriptor, text.data(), text.size()) != (ssize_t)text.size()) ADD_FAILURE() << "cannot write " << path;
    close(descriptor);
    return path;
}
