// The sites the median-joining and parsimony networks use, and the codes of
// a row there.
#include "analysis/code_roles.h"
#include "analysis/network_methods.h"

NetworkSites ChooseNetworkSites(const char* const* rows, int count, int nsites, int gapsAsFifthState) {
    // Row by row, as the rows lie in memory.
    std::vector<unsigned char> missing((size_t)nsites, 0), differ((size_t)nsites, 0);
    for (int r = 0; r < count; r++)
        for (int s = 0; s < nsites; s++) {
            const unsigned char code = (unsigned char)rows[r][s];
            missing[(size_t)s] |= IsMissingCode(code, gapsAsFifthState);
            differ[(size_t)s] |= code != (unsigned char)rows[0][s];
        }
    NetworkSites sites = {0, 0, {}};
    for (int s = 0; s < nsites; s++) {
        if (missing[(size_t)s]) {
            sites.leftOut++;
            continue;
        }
        sites.used++;
        if (differ[(size_t)s]) sites.varying.push_back(s);
    }
    return sites;
}

std::string CodesAtSites(const char* row, const std::vector<int>& sites) {
    std::string codes(sites.size(), ' ');
    for (size_t k = 0; k < sites.size(); k++) codes[k] = row[sites[k]];
    return codes;
}
