// The names of the unsampled vertices and the order of a link's ends, one
// rule for the picture and the GraphML.
#include "analysis/network_methods.h"
#include "output/network_drawing.h"
#include "output/output.h"

VertexNames NameUnsampledVertices(const unsigned char* kind, int count) {
    VertexNames names;
    int medians = 0, intermediates = 0;
    for (int u = 0; u < count; u++) {
        const bool median = kind[u] == VERTEX_MEDIAN;
        names.prefix.push_back(median ? 'm' : 'i');
        names.ordinal.push_back(median ? ++medians : ++intermediates);
    }
    return names;
}

bool EndComesFirst(const NetworkHaplotype* haplotypes, int haplotypeCount, int x, int y) {
    if (x < haplotypeCount && y < haplotypeCount) return haplotypes[x].number < haplotypes[y].number;
    return x < haplotypeCount || (y >= haplotypeCount && x < y);
}
