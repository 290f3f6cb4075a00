// A component too dense for the clearing of lines (more links per circle
// than it takes) on a convex ring: of points in convex position, a line
// between two of them passes a third no nearer than the line between that
// third's two neighbours on the ring, so a ring wide enough for those
// lines keeps every line off every circle. All lengths in tenths of a
// pixel.
#include "output/network_layout.h"

#include <algorithm>

namespace {

// The members in a depth-first order of the spanning tree from the first,
// the neighbours in the order of the links: the tree links join circles
// near each other on the ring.
std::vector<int> DepthFirstOrder(const Component& component) {
    const size_t m = component.members.size();
    std::vector<std::vector<int>> treeNeighbours(m);
    for (const Link& link : component.links)
        if (link.inTree) {
            treeNeighbours[(size_t)link.a].push_back(link.b);
            treeNeighbours[(size_t)link.b].push_back(link.a);
        }
    std::vector<int> order, pending = {0};
    std::vector<char> seen(m, 0);
    while (!pending.empty()) {
        const int v = pending.back();
        pending.pop_back();
        if (seen[(size_t)v]) continue;
        seen[(size_t)v] = 1;
        order.push_back(v);
        const std::vector<int>& next = treeNeighbours[(size_t)v];
        for (auto it = next.rbegin(); it != next.rend(); ++it)
            if (!seen[(size_t)*it]) pending.push_back(*it);
    }
    return order;
}

struct Ring {
    std::vector<int> order;  // member at each place
    std::vector<long long> cosine, sine;  // of each place's angle, times FINE_TRIG_ONE
    const std::vector<long long>* radius;
    long long widest;
};

void PlaceOnRing(const Ring& ring, long long ringRadius, std::vector<NetworkPoint>* point) {
    for (size_t p = 0; p < ring.order.size(); p++)
        (*point)[(size_t)ring.order[p]] = {RoundedDivide(ringRadius * ring.cosine[p], FINE_TRIG_ONE),
                                           RoundedDivide(ringRadius * ring.sine[p], FINE_TRIG_ONE)};
}

// Whether the placed ring keeps each circle off the line between its two
// neighbours, by the room the clearing keeps, on the outer side of it (so
// the points stay convex), and each two neighbours a circle gap apart
// however wide the circles (so no two circles overlap).
bool RingIsClear(const Ring& ring, const std::vector<NetworkPoint>& point) {
    const size_t m = ring.order.size();
    const long long apart = 2 * ring.widest + MIN_CIRCLE_GAP + 2;
    for (size_t p = 0; p < m; p++) {
        const int v = ring.order[p];
        const NetworkPoint from = point[(size_t)ring.order[(p + m - 1) % m]], to = point[(size_t)ring.order[(p + 1) % m]];
        const NetworkPoint at = point[(size_t)v];
        const long long nx = to.x - at.x, ny = to.y - at.y;
        if (nx * nx + ny * ny < apart * apart) return false;
        const long long ux = to.x - from.x, uy = to.y - from.y, cx = at.x - from.x, cy = at.y - from.y;
        const long long length2 = ux * ux + uy * uy, along = cx * ux + cy * uy;
        if (along <= 0 || along >= length2) return false;
        // The angles grow counter-clockwise, so the centre is on the left
        // of the line and the outer side on the right.
        const long long outside = cx * uy - cy * ux;
        if (outside < ((*ring.radius)[(size_t)v] + LINE_ROOM) * (IntegerSquareRoot(length2) + 1)) return false;
    }
    return true;
}

}  // namespace

bool PlaceOnConvexRing(const Component& component, const std::vector<long long>& radius,
                       std::vector<NetworkPoint>* point) {
    const long long m = (long long)component.members.size();
    if (m < 3) return false;
    Ring ring = {DepthFirstOrder(component), {}, {}, &radius, 0};
    for (long long r : radius) ring.widest = std::max(ring.widest, r);
    for (long long p = 0; p < m; p++) {
        ring.cosine.push_back(FineTurnCosine(p, m));
        ring.sine.push_back(FineTurnSine(p, m));
    }
    // The smallest whole radius that is clear, by doubling and then
    // bisection; none where even the widest ring the clearing allows is not.
    const long long mostRadius = MOST_LAYOUT_WIDTH / 2 - ring.widest;
    std::vector<NetworkPoint> placed(point->size());
    long long low = 0, high = std::max(ring.widest, 1LL);
    for (;;) {
        PlaceOnRing(ring, high, &placed);
        if (RingIsClear(ring, placed)) break;
        if (high >= mostRadius) return false;
        low = high;
        high = std::min(2 * high, mostRadius);
    }
    while (high - low > 1) {
        const long long middle = low + (high - low) / 2;
        PlaceOnRing(ring, middle, &placed);
        if (RingIsClear(ring, placed))
            high = middle;
        else
            low = middle;
    }
    PlaceOnRing(ring, high, point);
    return true;
}
