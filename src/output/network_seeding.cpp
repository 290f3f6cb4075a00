// The seeding of the network layout: the spanning tree of the shortest
// links of a component, in wedges around its centre (network_drawing.h
// tells the steps). All lengths in tenths of a pixel.
#include "output/network_layout.h"

#include <algorithm>

namespace {

// The room a line takes between circles on an arc, and the most arcs the
// children of one circle stand on.
const long long LINE_SLOT = 180;
const int MOST_ARCS = 16;
// Cycles of at most this many links close between neighbouring wedges.
const int SHORT_CYCLE = 6;
// FULL_TURN / (2 pi): the angle, in turn units, that an arc of length 1
// spans at distance 1.
const long long TURN_PER_RADIAN = 10430;

// The tree of a component hung from root: each member's parent (root: -1)
// and the members in breadth-first order.
void HangTree(const std::vector<std::vector<int>>& neighbours, int root, std::vector<int>* parent,
              std::vector<int>* order) {
    parent->assign(neighbours.size(), -1);
    order->clear();
    order->push_back(root);
    for (size_t k = 0; k < order->size(); k++) {
        const int v = (*order)[k];
        for (int w : neighbours[v])
            if (w != root && (*parent)[w] < 0) {
                (*parent)[w] = v;
                order->push_back(w);
            }
    }
}

// The room each subtree asks for: the widths of its circles with the gap.
std::vector<long long> SubtreeWidths(const std::vector<int>& parent, const std::vector<int>& order,
                                     const std::vector<long long>& radius) {
    std::vector<long long> width(parent.size());
    for (size_t v = 0; v < width.size(); v++) width[v] = 2 * radius[v] + LAYOUT_GAP;
    for (size_t k = order.size(); k-- > 1;) width[parent[order[k]]] += width[order[k]];
    return width;
}

// Moves children out from their parent until, at the distance of each, the
// circle around the parent holds the circles about as far out and the
// lines to those further out, side by side within the angle. A bounded
// number of rounds: each can crowd the places further out.
void PushOutCrowdedChildren(const std::vector<long long>& circleWidths, long long spacing, long long angle,
                            std::vector<long long>* distance) {
    std::vector<long long>& at = *distance;
    const size_t count = at.size();
    for (int round = 0; round < 8; round++) {
        std::vector<size_t> order(count);
        for (size_t c = 0; c < count; c++) order[c] = c;
        std::sort(order.begin(), order.end(),
                  [&at](size_t p, size_t q) { return at[p] != at[q] ? at[p] < at[q] : p < q; });
        std::vector<long long> sortedAt(count), widthsBefore(count + 1, 0);
        for (size_t k = 0; k < count; k++) {
            sortedAt[k] = at[order[k]];
            widthsBefore[k + 1] = widthsBefore[k] + circleWidths[order[k]];
        }
        std::vector<long long> next = at;
        bool moved = false;
        for (size_t c = 0; c < count; c++) {
            const size_t near =
                std::lower_bound(sortedAt.begin(), sortedAt.end(), at[c] - spacing + 1) - sortedAt.begin();
            const size_t beyond =
                std::lower_bound(sortedAt.begin(), sortedAt.end(), at[c] + spacing) - sortedAt.begin();
            const long long held = widthsBefore[beyond] - widthsBefore[near] + (long long)(count - beyond) * LINE_SLOT;
            const long long need = held * TURN_PER_RADIAN / angle;
            if (need > at[c]) {
                next[c] = need;
                moved = true;
            }
        }
        at = next;
        if (!moved) return;
    }
}

// The distances at which the children of one circle stand: at least their
// links' lengths, on an arc around the parent far enough out for their
// circles side by side within the angle. Many children stand on several
// arcs, a circle's width apart, taken in turn around the parent, so that
// an arc holds its own circles and the lines to the arcs beyond. The
// number of arcs is the one that keeps the farthest child nearest, and
// more than one only where that saves a tenth.
std::vector<long long> ChildDistances(const std::vector<long long>& circleWidths, const std::vector<long long>& lengths,
                                      long long angle) {
    const int count = (int)circleWidths.size();
    const long long spacing = *std::min_element(circleWidths.begin(), circleWidths.end());
    std::vector<long long> best;
    long long bestFarthest = 0;
    for (int arcs = 1; arcs <= std::min(count, MOST_ARCS); arcs++) {
        long long inner = 0;
        for (int i = 0; i < arcs; i++) {
            long long held = 0;
            for (int c = 0; c < count; c++) held += c % arcs == i ? circleWidths[c] : c % arcs > i ? LINE_SLOT : 0;
            inner = std::max(inner, held * TURN_PER_RADIAN / angle - i * spacing);
        }
        std::vector<long long> distance(count);
        for (int c = 0; c < count; c++) distance[c] = std::max(lengths[c], inner + (c % arcs) * spacing);
        PushOutCrowdedChildren(circleWidths, spacing, angle, &distance);
        const long long farthest = *std::max_element(distance.begin(), distance.end());
        if (arcs == 1 || farthest * 10 < bestFarthest * 9) {
            best = distance;
            bestFarthest = farthest;
        }
    }
    return best;
}

// Siblings (members of the same parent) whose subtrees a link outside the
// tree joins: the two children of the deepest member above both ends of
// the link. all[x] lists every sibling tied to x; closeBy[x] those tied by
// a link that closes a cycle of at most SHORT_CYCLE links.
struct SiblingTies {
    std::vector<std::vector<int>> all, closeBy;
};

SiblingTies TieSiblings(const Component& component, const std::vector<int>& parent, const std::vector<int>& order) {
    std::vector<int> depth(parent.size(), 0);
    for (size_t k = 1; k < order.size(); k++) depth[order[k]] = depth[parent[order[k]]] + 1;
    SiblingTies ties = {std::vector<std::vector<int>>(parent.size()), std::vector<std::vector<int>>(parent.size())};
    for (const Link& link : component.links) {
        if (link.inTree) continue;
        int x = link.a, y = link.b;
        while (depth[x] > depth[y]) x = parent[x];
        while (depth[y] > depth[x]) y = parent[y];
        // One end above the other: no siblings to bring together.
        if (x == y) continue;
        while (parent[x] != parent[y]) x = parent[x], y = parent[y];
        ties.all[x].push_back(y);
        ties.all[y].push_back(x);
        const int below = depth[x] - 1;
        if ((depth[link.a] - below) + (depth[link.b] - below) + 1 <= SHORT_CYCLE) {
            ties.closeBy[x].push_back(y);
            ties.closeBy[y].push_back(x);
        }
    }
    return ties;
}

// The children of a circle (places in its lists of neighbours and links),
// in their order around it: the shortest links in the middle of its wedge
// and longer ones further to either side in turn, so that the long lines
// run out past the short ones instead of through them; then each child
// followed by the siblings tied to it, so that a cycle closes between
// neighbours instead of across other branches.
std::vector<int> ChildrenInWedgeOrder(const Component& component, const std::vector<int>& neighbours,
                                      const std::vector<int>& linkOf, int parent,
                                      const std::vector<std::vector<int>>& ties) {
    std::vector<int> byLength;
    for (size_t k = 0; k < neighbours.size(); k++)
        if (neighbours[k] != parent) byLength.push_back((int)k);
    std::stable_sort(byLength.begin(), byLength.end(), [&](int p, int q) {
        return component.links[linkOf[p]].length < component.links[linkOf[q]].length;
    });
    std::vector<int> before, after;
    for (size_t k = 0; k < byLength.size(); k++) (k % 2 == 0 ? after : before).push_back(byLength[k]);
    std::vector<int> order(before.rbegin(), before.rend());
    order.insert(order.end(), after.begin(), after.end());
    // Ties, as places in the order.
    std::vector<int> placeOfMember(component.members.size(), -1);
    for (size_t p = 0; p < order.size(); p++) placeOfMember[neighbours[order[p]]] = (int)p;
    std::vector<int> grouped;
    std::vector<bool> taken(order.size(), false);
    for (size_t first = 0; first < order.size(); first++) {
        if (taken[first]) continue;
        std::vector<int> queue = {(int)first};
        taken[first] = true;
        for (size_t q = 0; q < queue.size(); q++) {
            grouped.push_back(order[queue[q]]);
            std::vector<int> next;
            for (int sibling : ties[neighbours[order[queue[q]]]]) {
                const int p = placeOfMember[sibling];
                if (p >= 0 && !taken[p]) {
                    taken[p] = true;
                    next.push_back(p);
                }
            }
            std::sort(next.begin(), next.end());
            queue.insert(queue.end(), next.begin(), next.end());
        }
    }
    return grouped;
}

// The angles of the children's wedges, in their order (angle[c]), and the
// empty angle after each (angle[count + c]). The wedges share the angle in
// proportion to share, except that a run of siblings tied by short cycles
// takes at most a sixth of a turn each, the rest left empty on both sides:
// the cycle then closes on one side of the parent instead of round it.
std::vector<long long> WedgeAngles(const std::vector<long long>& share, long long spread,
                                   const std::vector<int>& children, const std::vector<int>& neighbours,
                                   const std::vector<std::vector<int>>& ties) {
    const size_t count = children.size();
    long long total = 0;
    for (long long s : share) total += s;
    std::vector<long long> angle(2 * count, 0);
    long long before = 0;
    for (size_t c = 0; c < count; c++) {
        angle[c] = spread * (before + share[c]) / total - spread * before / total;
        before += share[c];
    }
    // Runs of children tied to the one before.
    size_t first = 0;
    while (first < count) {
        size_t end = first + 1;
        while (end < count) {
            const std::vector<int>& tied = ties[neighbours[children[end]]];
            bool joined = false;
            for (size_t k = first; k < end && !joined; k++)
                joined = std::find(tied.begin(), tied.end(), neighbours[children[k]]) != tied.end();
            if (!joined) break;
            end++;
        }
        long long run = 0;
        for (size_t c = first; c < end; c++) run += angle[c];
        const long long most = (long long)(end - first) * (FULL_TURN / 6);
        if (end - first > 1 && run > most) {
            long long kept = 0;
            for (size_t c = first; c < end; c++) {
                angle[c] = angle[c] * most / run;
                kept += angle[c];
            }
            // The freed angle goes half before the run (after the child
            // before it) and half after it.
            const long long freed = run - kept;
            if (first > 0)
                angle[count + first - 1] += freed / 2;
            else
                angle[count + end - 1] += freed / 2;
            angle[count + end - 1] += freed - freed / 2;
        }
        first = end;
    }
    return angle;
}

}  // namespace

// Places the spanning tree: the centroid (the member whose widest branch
// is narrowest) in the middle, and every subtree in a wedge around its
// parent with an angle proportional to the widths of its circles, each
// child on the line through the middle of its wedge, as far out as
// ChildDistances puts it. A wedge beyond a half turn is narrowed to one, so
// that no branch folds back over its parent, and one below an eighth of a
// turn widened to that, so that deep branches keep room to spread (at the
// cost of some overlap with their neighbours, which the force steps
// settle). The tree links keep the lengths found here, so that the force
// steps do not pull a crowd back in.
std::vector<NetworkPoint> SeedFromTree(Component* component, const std::vector<long long>& radius) {
    const int m = (int)component->members.size();
    std::vector<std::vector<int>> neighbours(m), linkOf(m);
    for (size_t k = 0; k < component->links.size(); k++) {
        const Link& link = component->links[k];
        if (!link.inTree) continue;
        neighbours[link.a].push_back(link.b);
        linkOf[link.a].push_back((int)k);
        neighbours[link.b].push_back(link.a);
        linkOf[link.b].push_back((int)k);
    }
    std::vector<int> parent, order;
    HangTree(neighbours, 0, &parent, &order);
    std::vector<long long> width = SubtreeWidths(parent, order, radius);
    int centre = 0;
    long long centreBranch = width[0] + 1;
    for (int v = 0; v < m; v++) {
        long long branch = width[0] - width[v];
        for (int w : neighbours[v])
            if (w != parent[v]) branch = std::max(branch, width[w]);
        if (branch < centreBranch) centre = v, centreBranch = branch;
    }
    HangTree(neighbours, centre, &parent, &order);
    width = SubtreeWidths(parent, order, radius);
    const SiblingTies ties = TieSiblings(*component, parent, order);

    std::vector<NetworkPoint> point(m, {0, 0});
    std::vector<long long> wedgeLow(m, 0), wedgeHigh(m, FULL_TURN);
    for (int v : order) {
        long long low = wedgeLow[v], high = wedgeHigh[v];
        if (v != centre) {
            const long long middle = (low + high) / 2;
            const long long half = std::min(std::max(high - low, FULL_TURN / 8), FULL_TURN / 2) / 2;
            low = middle - half;
            high = middle + half;
        }
        const std::vector<int> children =
            ChildrenInWedgeOrder(*component, neighbours[v], linkOf[v], parent[v], ties.all);
        if (children.empty()) continue;
        std::vector<long long> circleWidths, lengths;
        for (int k : children) {
            circleWidths.push_back(2 * radius[neighbours[v][k]] + LAYOUT_GAP);
            lengths.push_back(component->links[linkOf[v][k]].length);
        }
        const std::vector<long long> distance = ChildDistances(circleWidths, lengths, high - low);
        // The wedges: a child needs its circle's width, a subtree the
        // widths of its circles.
        std::vector<long long> share(children.size());
        for (size_t c = 0; c < children.size(); c++)
            share[c] = std::max(circleWidths[c], width[neighbours[v][children[c]]] - circleWidths[c]);
        const std::vector<long long> angle = WedgeAngles(share, high - low, children, neighbours[v], ties.closeBy);
        long long start = low;
        for (size_t c = 0; c < children.size(); c++) {
            const int w = neighbours[v][children[c]];
            wedgeLow[w] = start;
            wedgeHigh[w] = start + angle[c];
            start = wedgeHigh[w] + angle[children.size() + c];
            const long long length = distance[c];
            const long long middle = (wedgeLow[w] + wedgeHigh[w]) / 2;
            point[w].x = point[v].x + RoundedDivide(length * TurnCosine(middle), TRIG_ONE);
            point[w].y = point[v].y + RoundedDivide(length * TurnSine(middle), TRIG_ONE);
        }
    }
    return point;
}
