// The layout of the network picture (network_drawing.h tells the steps):
// the picture split into components, each seeded from its spanning tree
// (network_seeding.cpp), moved by the force steps and kept apart
// (network_forces.cpp), then the components on shelves. All lengths in
// tenths of a pixel.
#include "analysis/analysis.h"
#include "output/network_layout.h"

#include <algorithm>

namespace {

// The most links outside the spanning tree that the layout takes, per
// circle. Real networks have far fewer; where nearly every pair is a tie
// there are hundreds per circle, and all of them would cost the force
// steps far more than they could show.
const long long EXTRA_LINKS_PER_CIRCLE = 8;

// The radius the largest circle aims at; the radius of frequency 1 stays
// between the two unit radii (the smaller holds a label of four digits),
// so the largest circle ends larger or smaller than the aim when the
// frequencies are very uneven or all small.
const long long LARGEST_RADIUS = 900, UNIT_RADIUS_LOW = 110, UNIT_RADIUS_HIGH = 150;

// Of the links outside the tree (places in sorted), marks those that the
// layout keeps: each whose ends both have fewer than limit kept ones yet,
// the shortest first. Returns how many it keeps.
long long KeepExtraLinks(const std::vector<NetworkLink>& sorted, const std::vector<int>& extra, int count, int limit,
                         std::vector<bool>* kept) {
    std::vector<int> keptAt(count, 0);
    long long keptCount = 0;
    for (int k : extra) {
        int& atA = keptAt[sorted[k].a];
        int& atB = keptAt[sorted[k].b];
        (*kept)[k] = atA < limit && atB < limit;
        if (!(*kept)[k]) continue;
        atA++;
        atB++;
        keptCount++;
    }
    return keptCount;
}

// Splits the picture into components by its links; the tree links are the
// spanning forest that the shortest links make (the order is steps, then
// a, then b, as the network comes). A component keeps its tree links and
// the others that KeepExtraLinks keeps under the highest limit that keeps
// at most EXTRA_LINKS_PER_CIRCLE per circle in all (every one, in real
// networks): the rest are drawn, and only the clearing of lines at the end
// of the layout takes them.
std::vector<Component> SplitComponents(int count, const long long* radius, const NetworkLink* links, int linkCount,
                                       long long stepLength) {
    std::vector<NetworkLink> sorted(links, links + linkCount);
    const auto shorter = [](const NetworkLink& x, const NetworkLink& y) {
        if (x.steps != y.steps) return x.steps < y.steps;
        return x.a != y.a ? x.a < y.a : x.b < y.b;
    };
    // The network comes in this order; a check is cheaper than a sort.
    if (!std::is_sorted(sorted.begin(), sorted.end(), shorter)) std::sort(sorted.begin(), sorted.end(), shorter);
    std::vector<int> parent(count);
    for (int i = 0; i < count; i++) parent[i] = i;
    std::vector<bool> inTree(sorted.size(), false), kept(sorted.size(), true);
    for (size_t k = 0; k < sorted.size(); k++) {
        const int x = FindSetRoot(&parent, sorted[k].a), y = FindSetRoot(&parent, sorted[k].b);
        if (x == y) continue;
        parent[std::max(x, y)] = std::min(x, y);
        inTree[k] = true;
    }
    std::vector<int> extra;
    for (size_t k = 0; k < sorted.size(); k++)
        if (!inTree[k]) extra.push_back((int)k);
    // Too many: the highest limit that keeps few enough, by bisection. The
    // number kept grows with the limit; should it not quite, the limit
    // found still keeps few enough, as limit 0 does.
    const long long mostKept = EXTRA_LINKS_PER_CIRCLE * (long long)count;
    if ((long long)extra.size() > mostKept) {
        int low = 0, high = count - 1;
        while (low < high) {
            const int middle = low + (high - low + 1) / 2;
            if (KeepExtraLinks(sorted, extra, count, middle, &kept) <= mostKept)
                low = middle;
            else
                high = middle - 1;
        }
        KeepExtraLinks(sorted, extra, count, low, &kept);
    }
    // Components in the order of their first member; the root of a set is
    // its smallest member.
    std::vector<int> componentOf(count, -1), place(count);
    std::vector<Component> components;
    for (int i = 0; i < count; i++) {
        const int root = FindSetRoot(&parent, i);
        if (componentOf[root] < 0) {
            componentOf[root] = (int)components.size();
            components.push_back({});
        }
        Component& component = components[componentOf[root]];
        place[i] = (int)component.members.size();
        component.members.push_back(i);
    }
    for (size_t k = 0; k < sorted.size(); k++) {
        const NetworkLink& link = sorted[k];
        Component& component = components[componentOf[FindSetRoot(&parent, link.a)]];
        (kept[k] ? component.links : component.leftOut)
            .push_back({place[link.a], place[link.b],
                        radius[link.a] + radius[link.b] + VisibleLinkLength(link.steps, stepLength), inTree[k]});
    }
    return components;
}

// A quarter turn for a component taller than wide, so that a page holds it
// the way the legend beside it expects.
void TurnToLandscape(const std::vector<long long>& radius, std::vector<NetworkPoint>* point) {
    const NetworkBox box = CircleBox(*point, radius.data());
    if (box.bottom - box.top <= box.right - box.left) return;
    for (NetworkPoint& p : *point) p = {-p.y, p.x};
}

}  // namespace

long long UnitRadius(int largestFrequency) {
    const long long unit = LARGEST_RADIUS * LARGEST_RADIUS / std::max(1, largestFrequency);
    return std::min(UNIT_RADIUS_HIGH, std::max(UNIT_RADIUS_LOW, IntegerSquareRoot(unit)));
}

long long CircleRadius(long long unitRadius, int frequency) {
    return IntegerSquareRoot(unitRadius * unitRadius * std::max(1, frequency));
}

NetworkBox CircleBox(const std::vector<NetworkPoint>& point, const long long* radius) {
    if (point.empty()) return {0, 0, 0, 0};
    NetworkBox box = {point[0].x - radius[0], point[0].x + radius[0], point[0].y - radius[0], point[0].y + radius[0]};
    for (size_t v = 1; v < point.size(); v++) {
        box.left = std::min(box.left, point[v].x - radius[v]);
        box.right = std::max(box.right, point[v].x + radius[v]);
        box.top = std::min(box.top, point[v].y - radius[v]);
        box.bottom = std::max(box.bottom, point[v].y + radius[v]);
    }
    return box;
}

long long StepLength(long long unitRadius) { return unitRadius * 3 / 2; }

long long VisibleLinkLength(int steps, long long stepLength) {
    if (steps <= 0) return LAYOUT_GAP;
    return stepLength * std::min(steps, LINK_STEP_CAP);
}

namespace {

// The step length that lets the neighbours of the most crowded circle stand
// around it at the lengths of their links, side by side on one ring, within
// FIT_STEP_LENGTH times the least: beyond that a hub's neighbours stand on
// several rings instead and the picture stays within reason.
const long long FIT_STEP_LENGTH = 3;
long long FittingStepLength(int count, const long long* radius, const NetworkLink* links, int linkCount,
                            long long least) {
    std::vector<long long> ring(count, 0), widest(count, 0);
    std::vector<int> fewestSteps(count, LINK_STEP_CAP);
    for (int k = 0; k < linkCount; k++) {
        const NetworkLink& link = links[k];
        for (int end = 0; end < 2; end++) {
            const int v = end == 0 ? link.a : link.b, w = end == 0 ? link.b : link.a;
            ring[v] += 2 * radius[w] + LAYOUT_GAP;
            widest[v] = std::max(widest[v], radius[w]);
            fewestSteps[v] = std::max(1, std::min(fewestSteps[v], link.steps));
        }
    }
    long long fitting = least;
    for (int v = 0; v < count; v++) {
        // The ring's circumference over a full turn in radians.
        const long long distance = ring[v] * 1000 / 6283;
        fitting = std::max(fitting, (distance - radius[v] - widest[v]) / fewestSteps[v]);
    }
    return std::min(fitting, FIT_STEP_LENGTH * least);
}

}  // namespace

std::vector<NetworkPoint> LayOutNetwork(int count, const long long* radius, const NetworkLink* links, int linkCount,
                                        long long leastStepLength) {
    const long long stepLength = FittingStepLength(count, radius, links, linkCount, leastStepLength);
    std::vector<NetworkPoint> point(count, {0, 0});
    std::vector<Component> components = SplitComponents(count, radius, links, linkCount, stepLength);
    // Components on shelves, left to right, a shelf about as wide as the
    // square root of the area they need.
    long long area = 0;
    for (int i = 0; i < count; i++) area += (2 * radius[i] + LAYOUT_GAP) * (2 * radius[i] + LAYOUT_GAP);
    const long long shelfWidth = IntegerSquareRoot(area) * 3 / 2;
    long long shelfX = 0, shelfY = 0, shelfHeight = 0;
    for (Component& component : components) {
        const int m = (int)component.members.size();
        std::vector<long long> localRadius(m);
        for (int v = 0; v < m; v++) localRadius[v] = radius[component.members[v]];
        // The force steps see only the links the layout takes; the clearing
        // sees every line that is drawn, up to CLEARED_LINKS_PER_CIRCLE.
        // Beyond that, a convex ring keeps every line off the circles.
        const bool clearAll = (long long)(component.links.size() + component.leftOut.size()) <=
                              CLEARED_LINKS_PER_CIRCLE * (long long)m;
        std::vector<NetworkPoint> local(m);
        if (clearAll || !PlaceOnConvexRing(component, localRadius, &local)) {
            local = SeedFromTree(&component, localRadius);
            ForceSteps(component, localRadius, &local);
            SeparateCircles(localRadius, &local);
            std::vector<Link> drawn;
            if (clearAll && !component.leftOut.empty()) {
                drawn = component.links;
                drawn.insert(drawn.end(), component.leftOut.begin(), component.leftOut.end());
            }
            const std::vector<Link>& lines = drawn.empty() ? component.links : drawn;
            if (!ClearLinesOfCircles(lines, localRadius, &local)) MoveCirclesOffLines(lines, localRadius, &local);
        }
        TurnToLandscape(localRadius, &local);
        const NetworkBox box = CircleBox(local, localRadius.data());
        const long long left = box.left, right = box.right, top = box.top, bottom = box.bottom;
        if (shelfX > 0 && shelfX + (right - left) > shelfWidth) {
            shelfX = 0;
            shelfY += shelfHeight + LAYOUT_GAP;
            shelfHeight = 0;
        }
        for (int v = 0; v < m; v++) {
            point[component.members[v]].x = local[v].x - left + shelfX;
            point[component.members[v]].y = local[v].y - top + shelfY;
        }
        shelfX += right - left + LAYOUT_GAP;
        shelfHeight = std::max(shelfHeight, bottom - top);
    }
    return point;
}
