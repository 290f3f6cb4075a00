// What the network picture is built from: integer geometry, the layout of
// the circles and the escaping of text for XML. Private to src/output and
// its tests.
//
// Lengths are integers in tenths of a pixel and angles integers in
// 1/65536 of a turn; nothing here uses floating point, so a layout is the
// same under every build and optimisation level.
#ifndef TARVELLO_NETWORK_DRAWING_H
#define TARVELLO_NETWORK_DRAWING_H

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

struct NetworkLink;
struct NetworkHaplotype;

const long long FULL_TURN = 65536;
// Sine and cosine are returned scaled by this (16 fraction bits).
const long long TRIG_ONE = 65536;

struct NetworkPoint {
    long long x, y;
};

// network_geometry.cpp
// floor(sqrt(n)) for n >= 0.
long long IntegerSquareRoot(long long n);
// Sine and cosine of angle / FULL_TURN turns, times TRIG_ONE, to within 1.
long long TurnSine(long long angle);
long long TurnCosine(long long angle);
// Sine and cosine of numerator / denominator turns, times FINE_TRIG_ONE
// (30 fraction bits), for 0 < denominator < 2^28.
const long long FINE_TRIG_ONE = 1LL << 30;
long long FineTurnSine(long long numerator, long long denominator);
long long FineTurnCosine(long long numerator, long long denominator);
// n / d rounded half away from zero, for d > 0.
long long RoundedDivide(long long n, long long d);
// The floor of n / d, for d != 0.
long long FloorDivide(long long n, long long d);
// The length of the vector (dx, dy), rounded down: the one distance of the
// layout and the picture.
inline long long VectorLength(long long dx, long long dy) { return IntegerSquareRoot(dx * dx + dy * dy); }
// A direction for two circles that sit on one spot: fixed by the pair, so
// that a pile of circles opens in different directions.
inline NetworkPoint ApartDirection(int a, int b) {
    const long long angle = ((long long)a * 40503 + (long long)b * 9973) % FULL_TURN;
    return {TurnCosine(angle), TurnSine(angle)};
}
// Moves point by (dx, dy), shortened to the length most when it is longer:
// one step of a layout that moves each circle a bounded distance.
inline void MoveAtMost(NetworkPoint* point, long long dx, long long dy, long long most) {
    const long long move = VectorLength(dx, dy);
    if (move > most) {
        dx = RoundedDivide(dx * most, move);
        dy = RoundedDivide(dy * most, move);
    }
    point->x += dx;
    point->y += dy;
}

// circle_grid.cpp
// Circles binned in square cells, so that the layout finds the circles near
// each other, or near a line, without testing every pair. A circle is
// listed in every cell that its bounding square, grown by reach on every
// side, touches.
struct CircleGrid {
    long long cellSize, originX, originY, columns, rows;
    long long reach;
    std::vector<int> start;  // cell k lists circles[start[k] .. start[k + 1] - 1], ascending
    std::vector<int> circles;
    std::vector<int> seen;  // for CirclesNearSegment
    int seenMark;
};
CircleGrid BinCircles(const std::vector<NetworkPoint>& point, const std::vector<long long>& radius, long long reach);
// The pairs (a < b) whose grown squares overlap, each once, in an order
// fixed by the positions.
std::vector<std::pair<int, int>> NearPairs(const CircleGrid& grid, const std::vector<NetworkPoint>& point,
                                           const std::vector<long long>& radius);
// Calls each(a, b, need, dx, dy) for every near pair of the grid whose
// circles stand closer than their radii and gap: need is that distance,
// (dx, dy) runs from a to b. Each pair is tested where its circles stand
// when it is reached, so each may move circles.
template <typename Each>
void ForCirclesTooClose(const CircleGrid& grid, const std::vector<NetworkPoint>& point,
                        const std::vector<long long>& radius, long long gap, Each each) {
    for (const std::pair<int, int>& pair : NearPairs(grid, point, radius)) {
        const int a = pair.first, b = pair.second;
        const long long need = radius[a] + radius[b] + gap;
        const long long dx = point[b].x - point[a].x, dy = point[b].y - point[a].y;
        if (dx * dx + dy * dy >= need * need) continue;
        each(a, b, need, dx, dy);
    }
}
// Into found, each once, in an order fixed by the positions: every circle
// whose grown square the segment crosses, and others listed in the cells
// it passes. found is a parameter so that a caller of many segments keeps
// one list. Returns the work done: the cells passed and the entries they
// list.
long long CirclesNearSegment(CircleGrid* grid, NetworkPoint from, NetworkPoint to, std::vector<int>* found);

// network_layout.cpp (with network_seeding.cpp and network_forces.cpp)
// The radius of a circle of frequency 1, chosen from the largest frequency
// so that large haplotypes stay within reason and small ones hold a label.
long long UnitRadius(int largestFrequency);
// Area proportional to frequency: unitRadius * sqrt(frequency).
long long CircleRadius(long long unitRadius, int frequency);
// The box that holds every circle (point[v], radius[v]); all 0 for none.
struct NetworkBox {
    long long left, right, top, bottom;
};
NetworkBox CircleBox(const std::vector<NetworkPoint>& point, const long long* radius);
// The links are drawn as long as their steps, up to this many: a step is
// stepLength long between the circles, StepLength(unitRadius) so that it
// grows with the circles; a link of 0 steps keeps its circles just apart.
const int LINK_STEP_CAP = 10;
long long StepLength(long long unitRadius);
// The length a link of this many steps should show between its circles.
long long VisibleLinkLength(int steps, long long stepLength);

// Centres for count circles of the given radii joined by the links (a, b
// positions 0 .. count - 1), component by component, the components then
// on shelves left to right:
// 1. The spanning tree of the shortest links hangs from its centroid; each
//    subtree gets a wedge around its parent with an angle proportional to
//    the widths of its circles (between an eighth and a half turn), the
//    shortest links in the middle of the wedge and siblings that a link
//    outside the tree joins side by side; children stand on one or more
//    arcs far enough out for their circles and the lines that pass.
// 2. A hundred force steps, each a circle's move capped by a bound that
//    shrinks from step to step: links pull towards their lengths, circles
//    closer than a gap push apart, circles too near a line move off it.
//    Near pairs come from a grid of cells, so a step costs about the
//    number of circles and links, not its square. Where nearly every pair
//    is a tie, the layout keeps of the links outside the tree only a few
//    per circle, and a step's search for circles near lines stops at a
//    fixed amount of work per circle, tree links first; every link is
//    drawn all the same.
// 3. SeparateCircles, so that no two circles overlap; then rounds that move
//    circles out from under lines, and where they leave some, a last pass
//    that moves such circles one at a time to where fewer lines pass under
//    them, the component spreading out where that is not enough. These
//    see the links the force steps leave out too. A component with very
//    many links per circle skips steps 1 to 3: its circles stand on a
//    convex ring just wide enough that every line clears every circle
//    (unless that ring would be wider than a component may grow).
// 4. A component taller than wide turns a quarter turn.
const long long MIN_CIRCLE_GAP = 40;
std::vector<NetworkPoint> LayOutNetwork(int count, const long long* radius, const NetworkLink* links, int linkCount,
                                        long long stepLength);
// network_forces.cpp: the last pass of the layout on its own: moves circles apart until no two
// are closer than their radii and MIN_CIRCLE_GAP, in a bounded number of
// passes of pair by pair moves; of a pair still too close after them, one
// circle moves to the nearest free spot around it.
void SeparateCircles(const std::vector<long long>& radius, std::vector<NetworkPoint>* point);
// network_forces.cpp: moves circle c to the nearest spot on rings around
// it where it keeps MIN_CIRCLE_GAP from every other circle.
void MoveToFreeSpot(const std::vector<long long>& radius, int c, std::vector<NetworkPoint>* point);

// network_vertices.cpp
// How the picture and the GraphML name the vertices that no sequence
// holds: m1, m2, ... for the medians and i1, i2, ... for the
// intermediates, each kind counted in the order of the vertices.
struct VertexNames {
    std::vector<char> prefix;  // 'm' or 'i'
    std::vector<int> ordinal;
};
VertexNames NameUnsampledVertices(const unsigned char* kind, int count);
// Which end of a link (positions: the haplotypes, then the unsampled
// vertices) is written first: haplotypes before the other vertices, the
// haplotypes in the order of their numbers, the others in theirs.
bool EndComesFirst(const NetworkHaplotype* haplotypes, int haplotypeCount, int x, int y);
// group_palette.cpp
// The colour of each of groupCount groups as "#rrggbb", all different: a
// fixed colour-blind-safe palette of PaletteSize() colours first, then
// evenly spaced hues.
std::vector<std::string> GroupColours(int groupCount);
int PaletteSize();

// network_pins.cpp: moves the vertices that picture->pins name to their
// positions (page coordinates, in tenths). Each other vertex of a component
// with a placed vertex starts from the rounded mean of the placed vertices'
// moves; then the free vertices settle around the placed ones (links keep
// the lengths they had, circles push apart and move off lines), no free
// circle is left closer to another than MIN_CIRCLE_GAP, and free circles
// that lines still pass under move off them one at a time. Components
// without a placed vertex stay unless a circle lands on them.
struct NetworkPicture;
void PinNetworkVertices(const NetworkPicture* picture, const std::vector<long long>& radius,
                        std::vector<NetworkPoint>* point);

// xml_text.cpp
// Writes text as XML character data, fit for element content and quoted
// attribute values: & < > " ' as entities, bytes that do not form valid
// UTF-8 and characters that XML 1.0 does not allow (control characters
// but tab, line feed and carriage return, U+FFFE, U+FFFF) as U+FFFD; tab,
// line feed and carriage return as U+FFFD too, so that a title stays one
// line.
void WriteXmlText(FILE* file, const char* text);
// The length of the well-formed UTF-8 sequence of two or more bytes at s,
// or 0. Overlong forms, surrogates and code points above U+10FFFF are not
// well formed.
int Utf8SequenceLength(const unsigned char* s);

// network_page.cpp: the page's script and style (network_page.js and
// network_page.css, made string constants by the build).
extern const char* const NETWORK_PAGE_SCRIPT;
extern const char* const NETWORK_PAGE_STYLE;

#endif
