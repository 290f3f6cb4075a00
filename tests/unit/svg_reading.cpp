// Reading the network picture back from its SVG text.
#include "svg_reading.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <unistd.h>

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
            size_t nameStart = tag.rfind(' ', k) + 1;
            const size_t valueEnd = tag.find('"', k + 2);
            element.attributes[tag.substr(nameStart, k - nameStart)] = tag.substr(k + 2, valueEnd - k - 2);
            k = valueEnd;
        }
        element.text = svg.substr(at, svg.find('<', at) - at);
        if (!elements.empty()) element.group = elements.back().group;
        if (element.name == "g" && element.attributes.count("class") != 0) element.group = element.attributes["class"];
        elements.push_back(element);
    }
    return elements;
}

long long Tenths(const std::string& text) {
    const size_t point = text.find('.');
    if (point == std::string::npos) return std::stoll(text) * 10;
    const long long whole = std::stoll(text.substr(0, point));
    const long long tenth = text[point + 1] - '0';
    return text[0] == '-' ? whole * 10 - tenth : whole * 10 + tenth;
}

std::vector<Circle> HaplotypeCircles(const std::vector<Element>& elements) {
    std::vector<Circle> circles;
    for (const Element& e : elements) {
        if (e.name != "circle" || e.attributes.count("class") == 0 || e.attributes.at("class") != "haplotype") continue;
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
    if (end == digits) return false;
    *value = Tenths(text.substr(*at, end - *at));
    *at = end;
    return true;
}

// "x y" at text[*at].
bool ReadPair(const std::string& text, size_t* at, long long* x, long long* y) {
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
        bool read = d.size() > 1 && d[0] == 'M' && ReadPair(d, &at, &link.x1, &link.y1) && at < d.size() &&
                    d[at++] == 'L' && ReadPair(d, &at, &link.x2, &link.y2);
        while (read && at < d.size()) {
            Tick tick;
            read = d[at++] == 'M' && ReadPair(d, &at, &tick.x, &tick.y) && at < d.size() && d[at++] == 'l' &&
                   ReadPair(d, &at, &tick.dx, &tick.dy);
            link.ticks.push_back(tick);
        }
        EXPECT_TRUE(read) << "link " << link.numbers << " has the path \"" << d << "\"";
        links.push_back(link);
    }
    return links;
}

std::multiset<std::string> StepNumbers(const std::vector<Element>& elements) {
    std::multiset<std::string> numbers;
    for (const Element& e : elements)
        if (e.group == "step-numbers" && e.name == "text" && e.attributes.count("stroke") == 0) numbers.insert(e.text);
    return numbers;
}

std::string DataLink(int a, int b) { return std::to_string(std::min(a, b)) + " " + std::to_string(std::max(a, b)); }

std::string WriteTemporary(const std::string& text) {
    char path[] = "/tmp/tarvello-network-XXXXXX";
    const int descriptor = mkstemp(path);
    if (descriptor < 0) return "";
    if (write(descriptor, text.data(), text.size()) != (ssize_t)text.size()) ADD_FAILURE() << "cannot write " << path;
    close(descriptor);
    return path;
}
