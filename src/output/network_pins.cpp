// The positions of a layout file on the picture: a vertex the file places
// stands exactly there, and the rest of its component keeps its shape
// around the placed ones.
#include "analysis/analysis.h"
#include "base/run_state.h"
#include "output/network_drawing.h"
#include "output/output.h"

#include <vector>

namespace {

int FindRoot(std::vector<int>* parent, int v) {
    while ((*parent)[v] != v) v = (*parent)[v] = (*parent)[(*parent)[v]];
    return v;
}

// The vertex a pin names, or -1 when the picture has none of that name.
int PinnedVertex(const NetworkPicture* picture, const LayoutPin& pin) {
    if (pin.kind != 'h') return -1;
    for (int h = 0; h < picture->haplotypeCount; h++)
        if (picture->haplotypes[h].number == pin.number) return h;
    return -1;
}

}  // namespace

void PinNetworkVertices(const NetworkPicture* picture, std::vector<NetworkPoint>* at) {
    const int count = (int)at->size();
    std::vector<int> parent(count);
    for (int v = 0; v < count; v++) parent[v] = v;
    for (int k = 0; k < picture->linkCount; k++) {
        const int x = FindRoot(&parent, picture->links[k].a), y = FindRoot(&parent, picture->links[k].b);
        if (x != y) parent[std::max(x, y)] = std::min(x, y);
    }
    // Per component: the sum of the moves its placed vertices make, and
    // their number; the others move by the mean, rounded.
    std::vector<long long> moveX(count, 0), moveY(count, 0), placed(count, 0);
    std::vector<int> pinOf(count, -1);
    for (int k = 0; k < picture->pinCount; k++) {
        const int v = PinnedVertex(picture, picture->pins[k]);
        if (v < 0 || v >= count) continue;
        pinOf[v] = k;
        const int root = FindRoot(&parent, v);
        moveX[root] += picture->pins[k].x - (*at)[v].x;
        moveY[root] += picture->pins[k].y - (*at)[v].y;
        placed[root]++;
    }
    for (int v = 0; v < count; v++) {
        NetworkPoint& p = (*at)[v];
        if (pinOf[v] >= 0) {
            p = {picture->pins[pinOf[v]].x, picture->pins[pinOf[v]].y};
            continue;
        }
        const int root = FindRoot(&parent, v);
        if (placed[root] == 0) continue;
        p.x += RoundedDivide(moveX[root], placed[root]);
        p.y += RoundedDivide(moveY[root], placed[root]);
    }
}
