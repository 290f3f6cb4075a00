// The sites the median-joining and parsimony networks use, and the codes of
// a row there.
#include "analysis/code_roles.h"
#include "analysis/network_methods.h"

NetworkSites ChooseNetworkSites(const char* const* rows, int count, int nsites, int gapsAsFifthState) {
    NetworkSites sites = {0, 0, {}};
    for (int s = 0; s < nsites; s++) {
        bool missing = false, differ = false;
        for (int r = 0; r < count && !missing; r++) {
            const unsigned char code = (unsigned char)rows[r][s];
            missing = IsMissingCode(code, gapsAsFifthState);
            differ = differ || code != (unsigned char)rows[0][s];
        }
        if (missing) {
            sites.leftOut++;
            continue;
        }
        sites.used++;
        if (differ) sites.varying.push_back(s);
    }
    return sites;
}

std::string CodesAtSites(const char* row, const std::vector<int>& sites) {
    std::string codes(sites.size(), ' ');
    for (size_t k = 0; k < sites.size(); k++) codes[k] = row[sites[k]];
    return codes;
}
