// The last resort of the network layout: circles that a line still passes
// under, or that still overlap, after the force steps and the clearing
// rounds, moved one at a time to a spot where fewer such faults remain;
// where moves leave some, the component spreads out and the moves start
// again. Each move lowers the number of faults, and a spread widens every
// gap, so the pass ends. All lengths in tenths of a pixel.
#include "output/network_layout.h"

#include <algorithm>

namespace {

// Whether the segment from..to passes nearer than need to p, between its
// ends (beyond an end, p is near the end's circle: an overlap). *root
// holds the rounded-down length of the segment once it is needed, -1
// before: a caller testing one segment against many points takes it once.
bool SegmentPasses(NetworkPoint from, NetworkPoint to, NetworkPoint p, long long need, long long* root) {
    const long long ux = to.x - from.x, uy = to.y - from.y;
    // Outside the box of the segment grown by need: clear.
    if (p.x < std::min(from.x, to.x) - need || p.x > std::max(from.x, to.x) + need ||
        p.y < std::min(from.y, to.y) - need || p.y > std::max(from.y, to.y) + need)
        return false;
    const long long length2 = ux * ux + uy * uy;
    if (length2 == 0) return false;
    const long long cx = p.x - from.x, cy = p.y - from.y;
    const long long along = cx * ux + cy * uy;
    if (along <= 0 || along >= length2) return false;
    const long long side = cy * ux - cx * uy;  // length times the signed distance from the line
    if (*root < 0) *root = IntegerSquareRoot(length2);
    // The rounded-down length makes the test pass a hair early, never late.
    return (side >= 0 ? side : -side) < need * (*root + 1);
}

// The rounds of moves, and the rings of spots a circle may move to (each a
// circle's width further out, 6 spots more than the one within).
const int MOVING_ROUNDS = 40;
const int SPOT_RINGS = 8;
// The work (circles and links looked at) the moves between two spreads may
// spend, per circle and link of the component, and at most: enough for
// the faults that a dense mesh of medians leaves, and a bound on a crowd
// that no move helps.
const long long WORK_PER_ITEM = 4000, MOST_WORK = 20000000;
// Where moves leave faults, the circles spread out by this factor, at most
// this many times, and the moves start again. Where nearly every pair of
// circles is a tie, only spreading far clears every line; the spreads stop
// before the component grows wider than MOST_LAYOUT_WIDTH.
const long long SPREAD_NUMERATOR = 5, SPREAD_DENOMINATOR = 4;
const int MOST_SPREADS = 24;

// Square cells over the component while circles move: each cell lists
// the circles whose centres lie in it and the links whose lines pass
// through it, kept up to date move by move, so that what may meet a
// moving circle is looked for near it and not among all. Coordinates
// beyond the cells count in the nearest ones.
struct MovingGrid {
    long long originX, originY, cellSize, columns, rows;
    std::vector<std::vector<int>> circlesIn, linksIn;
    std::vector<int> linkSeen;  // marks, so that a link in several cells is found once
    int linkMark;
};

struct Faults {
    const std::vector<Link>* links;
    const std::vector<long long>* radius;
    std::vector<NetworkPoint>* at;
    const std::vector<char>* free;  // circles that may move, or null for all
    std::vector<std::vector<int>> linksOf;  // link places at each circle
    long long widest;                       // radius
    long long work;
    MovingGrid grid;
};

long long ColumnOf(const MovingGrid& g, long long x) {
    return std::min(std::max((x - g.originX) / g.cellSize, 0LL), g.columns - 1);
}

long long RowOf(const MovingGrid& g, long long y) {
    return std::min(std::max((y - g.originY) / g.cellSize, 0LL), g.rows - 1);
}

// Calls visit(cell) for every cell within reach of the segment from..to
// (a cell met is within reach of some point of the segment, or beside
// such a cell); returns how many cells.
template <typename Visit>
long long VisitCellsNearSegment(const MovingGrid& g, NetworkPoint from, NetworkPoint to, long long reach,
                                Visit visit) {
    if (from.y > to.y) std::swap(from, to);
    const long long dx = to.x - from.x, dy = to.y - from.y;
    const long long firstRow = RowOf(g, from.y - reach), lastRow = RowOf(g, to.y + reach);
    long long cells = 0;
    for (long long row = firstRow; row <= lastRow; row++) {
        // The part of the segment within the row's band grown by reach,
        // by its x range; the rows at the edges reach without end.
        const long long bandTop = row == 0 ? from.y : std::max(g.originY + row * g.cellSize - reach, from.y);
        const long long bandBottom =
            row == g.rows - 1 ? to.y : std::min(g.originY + (row + 1) * g.cellSize + reach, to.y);
        long long low = std::min(from.x, to.x), high = std::max(from.x, to.x);
        if (dy != 0) {
            if (bandTop > bandBottom) continue;
            const long long x1 = from.x + FloorDivide(dx * (bandTop - from.y), dy);
            const long long x2 = from.x + FloorDivide(dx * (bandBottom - from.y), dy);
            low = std::max(low, std::min(x1, x2) - 1);
            high = std::min(high, std::max(x1, x2) + 1);
        }
        const long long lastColumn = ColumnOf(g, high + reach);
        for (long long column = ColumnOf(g, low - reach); column <= lastColumn; column++) {
            visit((size_t)(row * g.columns + column));
            cells++;
        }
    }
    return cells;
}

void PlaceLink(Faults* f, int k, bool add) {
    const Link& link = (*f->links)[(size_t)k];
    std::vector<std::vector<int>>& linksIn = f->grid.linksIn;
    f->work += VisitCellsNearSegment(f->grid, (*f->at)[(size_t)link.a], (*f->at)[(size_t)link.b], 0, [&](size_t cell) {
        std::vector<int>& list = linksIn[cell];
        if (add)
            list.push_back(k);
        else
            list.erase(std::find(list.begin(), list.end(), k));
    });
}

void PlaceCircle(Faults* f, int v, bool add) {
    const NetworkPoint p = (*f->at)[(size_t)v];
    std::vector<int>& list = f->grid.circlesIn[(size_t)(RowOf(f->grid, p.y) * f->grid.columns + ColumnOf(f->grid, p.x))];
    if (add)
        list.push_back(v);
    else
        list.erase(std::find(list.begin(), list.end(), v));
}

// The cells over the circles as they stand, each a little wider than the
// reach of a move of the smallest circle, and no more than a few per
// circle.
void BuildMovingGrid(Faults* f, long long cellSize) {
    const std::vector<NetworkPoint>& at = *f->at;
    MovingGrid& g = f->grid;
    const NetworkBox box = CircleBox(at, f->radius->data());
    g.originX = box.left;
    g.originY = box.top;
    g.cellSize = std::max(cellSize, 1LL);
    const long long mostCells = std::max(4096LL, 4 * (long long)at.size());
    for (;;) {
        g.columns = (box.right - box.left) / g.cellSize + 1;
        g.rows = (box.bottom - box.top) / g.cellSize + 1;
        if (g.columns * g.rows <= mostCells) break;
        g.cellSize *= 2;
    }
    g.circlesIn.assign((size_t)(g.columns * g.rows), {});
    g.linksIn.assign((size_t)(g.columns * g.rows), {});
    g.linkSeen.assign(f->links->size(), 0);
    g.linkMark = 0;
    for (size_t v = 0; v < at.size(); v++) PlaceCircle(f, (int)v, true);
    for (size_t k = 0; k < f->links->size(); k++) PlaceLink(f, (int)k, true);
}

bool TooClose(const Faults& f, int u, NetworkPoint p, int v) {
    const std::vector<long long>& radius = *f.radius;
    const long long need = radius[u] + radius[v] + MIN_CIRCLE_GAP;
    const long long dx = (*f.at)[v].x - p.x, dy = (*f.at)[v].y - p.y;
    return dx * dx + dy * dy < need * need;
}

// What may meet circle v anywhere within reach of where it stands: the
// circles it could overlap, for each of its links the circles that link
// could pass under, and the links of others that could pass under it.
// Gathered once for all the spots a move tries.
struct Nearby {
    std::vector<int> circles;
    std::vector<std::vector<int>> underLink;  // per link of v
    std::vector<int> links;
    std::vector<long long> linkRoots;  // for SegmentPasses, per entry of links
};

// Whether p lies within the box from..to grown by reach.
bool InBox(NetworkPoint p, NetworkPoint from, NetworkPoint to, long long reach) {
    return p.x >= std::min(from.x, to.x) - reach && p.x <= std::max(from.x, to.x) + reach &&
           p.y >= std::min(from.y, to.y) - reach && p.y <= std::max(from.y, to.y) + reach;
}

Nearby GatherNearby(Faults* f, int v, long long reach) {
    const std::vector<NetworkPoint>& at = *f->at;
    const std::vector<long long>& radius = *f->radius;
    const MovingGrid& g = f->grid;
    const NetworkPoint home = at[v];
    Nearby near;
    const long long circleReach = reach + radius[v] + f->widest + MIN_CIRCLE_GAP;
    f->work += VisitCellsNearSegment(g, home, home, circleReach, [&](size_t cell) {
        for (int u : g.circlesIn[cell])
            if (u != v && InBox(at[u], home, home, circleReach)) near.circles.push_back(u);
        f->work += (long long)g.circlesIn[cell].size();
    });
    for (int k : f->linksOf[v]) {
        const Link& link = (*f->links)[k];
        const int w = link.a == v ? link.b : link.a;
        // The segment from any spot to w lies within reach of the one from
        // home, and in the box of home and w grown by reach.
        const NetworkPoint low = {std::min(home.x, at[w].x) - reach, std::min(home.y, at[w].y) - reach};
        const NetworkPoint high = {std::max(home.x, at[w].x) + reach, std::max(home.y, at[w].y) + reach};
        std::vector<int> under;
        f->work += VisitCellsNearSegment(g, home, at[w], reach + f->widest + LINE_ROOM, [&](size_t cell) {
            for (int u : g.circlesIn[cell])
                if (u != v && u != w && InBox(at[u], low, high, radius[u] + LINE_ROOM)) under.push_back(u);
            f->work += (long long)g.circlesIn[cell].size();
        });
        near.underLink.push_back(under);
    }
    // A line that passes under v at a spot within reach passes within
    // reach of home.
    MovingGrid& marks = f->grid;
    if (++marks.linkMark == 0) {
        std::fill(marks.linkSeen.begin(), marks.linkSeen.end(), 0);
        marks.linkMark = 1;
    }
    const long long linkReach = reach + radius[v] + LINE_ROOM;
    f->work += VisitCellsNearSegment(g, home, home, linkReach, [&](size_t cell) {
        for (int k : g.linksIn[cell]) {
            if (marks.linkSeen[(size_t)k] == marks.linkMark) continue;
            marks.linkSeen[(size_t)k] = marks.linkMark;
            const Link& link = (*f->links)[(size_t)k];
            if (link.a != v && link.b != v && InBox(home, at[link.a], at[link.b], linkReach)) near.links.push_back(k);
        }
        f->work += (long long)g.linksIn[cell].size();
    });
    near.linkRoots.assign(near.links.size(), -1);
    return near;
}

// The faults that circle v would take part in at p, a spot within the
// reach near was gathered for: circles it would overlap (each worth more
// than any number of lines, so that no move trades lines for an overlap),
// circles its links would pass under, and links of others that would pass
// under it.
const long long OVERLAP_WEIGHT = 1LL << 32;
long long FaultsAt(Faults* f, Nearby* nearby, int v, NetworkPoint p) {
    const Nearby& near = *nearby;
    const std::vector<NetworkPoint>& at = *f->at;
    const std::vector<long long>& radius = *f->radius;
    long long faults = 0;
    for (int u : near.circles)
        if (TooClose(*f, v, p, u)) faults += OVERLAP_WEIGHT;
    for (size_t j = 0; j < f->linksOf[v].size(); j++) {
        const Link& link = (*f->links)[f->linksOf[v][j]];
        const int w = link.a == v ? link.b : link.a;
        long long root = -1;
        for (int u : near.underLink[j])
            if (SegmentPasses(p, at[w], at[u], radius[u] + LINE_ROOM, &root)) faults++;
        f->work += (long long)near.underLink[j].size();
    }
    for (size_t j = 0; j < near.links.size(); j++) {
        const Link& link = (*f->links)[(size_t)near.links[j]];
        if (SegmentPasses(at[link.a], at[link.b], p, radius[v] + LINE_ROOM, &nearby->linkRoots[j])) faults++;
    }
    f->work += (long long)(near.circles.size() + near.links.size());
    return faults;
}

// A fault: circle c under link (c >= 0), or circles a and b of link
// too close (c < 0).
struct Fault {
    int link, c, a, b;
};

// Every fault at the present positions, in a fixed order; the search
// counts as work too.
std::vector<Fault> FindFaults(Faults* f) {
    const std::vector<NetworkPoint>& at = *f->at;
    const std::vector<long long>& radius = *f->radius;
    std::vector<Fault> found;
    CircleGrid grid = BinCircles(at, radius, LINE_ROOM);
    const std::vector<std::pair<int, int>> pairs = NearPairs(grid, at, radius);
    f->work += (long long)(grid.circles.size() + pairs.size());
    for (const std::pair<int, int>& pair : pairs)
        if (TooClose(*f, pair.first, at[pair.first], pair.second)) found.push_back({-1, -1, pair.first, pair.second});
    std::vector<int> near;
    for (size_t k = 0; k < f->links->size(); k++) {
        const Link& link = (*f->links)[k];
        f->work += CirclesNearSegment(&grid, at[link.a], at[link.b], &near);
        std::sort(near.begin(), near.end());
        long long root = -1;
        for (int c : near)
            if (c != link.a && c != link.b &&
                SegmentPasses(at[link.a], at[link.b], at[c], radius[c] + LINE_ROOM, &root))
                found.push_back({(int)k, c, link.a, link.b});
    }
    return found;
}

// Moves v to the spot, of those on rings around it, where it takes part in
// the fewest faults, if that is fewer than where it stands; the nearest of
// equal spots. Returns whether it moved.
bool MoveToBetterSpot(Faults* f, int v) {
    std::vector<NetworkPoint>& at = *f->at;
    const NetworkPoint home = at[v];
    const long long step = (*f->radius)[v] + MIN_CIRCLE_GAP;
    Nearby near = GatherNearby(f, v, SPOT_RINGS * step + 1);
    long long best = FaultsAt(f, &near, v, home);
    if (best == 0) return false;
    NetworkPoint bestSpot = home;
    for (long long ring = 1; ring <= SPOT_RINGS && best > 0; ring++) {
        const long long spots = 6 * ring;
        for (long long k = 0; k < spots && best > 0; k++) {
            const long long angle = k * FULL_TURN / spots + ring * FULL_TURN / 24;
            const NetworkPoint p = {home.x + RoundedDivide(ring * step * TurnCosine(angle), TRIG_ONE),
                                    home.y + RoundedDivide(ring * step * TurnSine(angle), TRIG_ONE)};
            const long long faults = FaultsAt(f, &near, v, p);
            if (faults < best) best = faults, bestSpot = p;
        }
    }
    if (bestSpot.x == home.x && bestSpot.y == home.y) return false;
    PlaceCircle(f, v, false);
    for (int k : f->linksOf[v]) PlaceLink(f, k, false);
    at[v] = bestSpot;
    PlaceCircle(f, v, true);
    for (int k : f->linksOf[v]) PlaceLink(f, k, true);
    return true;
}

// Rounds of moves within the budget: each circle of a fault (or an end of
// its line) moves where it takes part in fewer faults. Returns how many
// faults are left.
size_t MoveRounds(Faults* f, long long budget) {
    const std::vector<long long>& radius = *f->radius;
    long long smallest = radius.empty() ? 0 : radius[0];
    for (long long r : radius) smallest = std::min(smallest, r);
    BuildMovingGrid(f, SPOT_RINGS * (smallest + MIN_CIRCLE_GAP));
    for (int round = 0; round < MOVING_ROUNDS && f->work < budget; round++) {
        const std::vector<Fault> faults = FindFaults(f);
        if (faults.empty()) return 0;
        bool moved = false;
        for (const Fault& fault : faults) {
            if (f->work >= budget) break;
            // The circle under the line first, then the line's ends, the one
            // with fewer links first; of two close circles, the smaller.
            std::vector<int> movers;
            if (fault.c >= 0) {
                movers.push_back(fault.c);
                const bool aFirst = f->linksOf[(size_t)fault.a].size() <= f->linksOf[(size_t)fault.b].size();
                movers.push_back(aFirst ? fault.a : fault.b);
                movers.push_back(aFirst ? fault.b : fault.a);
            } else {
                const bool aFirst = radius[(size_t)fault.a] <= radius[(size_t)fault.b];
                movers.push_back(aFirst ? fault.a : fault.b);
                movers.push_back(aFirst ? fault.b : fault.a);
            }
            for (int v : movers)
                if ((f->free == nullptr || (*f->free)[(size_t)v]) && MoveToBetterSpot(f, v)) {
                    moved = true;
                    break;
                }
        }
        if (!moved) break;
    }
    return FindFaults(f).size();
}

// Moves every circle away from the middle of the box that holds them by a
// quarter of its distance: every gap between circles, and between a line
// and a circle off it, grows, while the circles keep their sizes.
void SpreadOut(std::vector<NetworkPoint>* point, const std::vector<long long>& radius) {
    const NetworkBox box = CircleBox(*point, radius.data());
    const long long middleX = (box.left + box.right) / 2, middleY = (box.top + box.bottom) / 2;
    for (NetworkPoint& p : *point)
        p = {middleX + RoundedDivide((p.x - middleX) * SPREAD_NUMERATOR, SPREAD_DENOMINATOR),
             middleY + RoundedDivide((p.y - middleY) * SPREAD_NUMERATOR, SPREAD_DENOMINATOR)};
}

}  // namespace

namespace {

Faults FaultsOf(const std::vector<Link>& links, const std::vector<long long>& radius, std::vector<NetworkPoint>* point,
                const std::vector<char>* free) {
    Faults f = {&links, &radius, point, free, std::vector<std::vector<int>>(point->size()), 0, 0, {}};
    for (long long r : radius) f.widest = std::max(f.widest, r);
    for (size_t k = 0; k < links.size(); k++) {
        f.linksOf[(size_t)links[k].a].push_back((int)k);
        f.linksOf[(size_t)links[k].b].push_back((int)k);
    }
    return f;
}

long long MovingBudget(const std::vector<Link>& links, const std::vector<NetworkPoint>& point) {
    return std::min(WORK_PER_ITEM * (long long)(point.size() + links.size()), MOST_WORK);
}

}  // namespace

bool MoveCirclesOffLines(const std::vector<Link>& links, const std::vector<long long>& radius,
                         std::vector<NetworkPoint>* point) {
    Faults f = FaultsOf(links, radius, point, nullptr);
    const long long budget = MovingBudget(links, *point);
    for (int spread = 0;; spread++) {
        f.work = 0;
        const size_t left = MoveRounds(&f, budget);
        if (left == 0) return true;
        if (spread == MOST_SPREADS) return false;
        const NetworkBox box = CircleBox(*point, radius.data());
        if (std::max(box.right - box.left, box.bottom - box.top) > MOST_LAYOUT_WIDTH) return false;
        SpreadOut(point, radius);
    }
}

void MoveFreeCirclesOffLines(const std::vector<Link>& links, const std::vector<long long>& radius,
                             const std::vector<char>& free, std::vector<NetworkPoint>* point) {
    Faults f = FaultsOf(links, radius, point, &free);
    MoveRounds(&f, MovingBudget(links, *point));
}
