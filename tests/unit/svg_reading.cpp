// Reading the network picture back from its SVG text.
#include "svg_reading.h"

#include <algorithm>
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

std::vector<DrawnLink> DrawnLinks(const std::vector<Element>& elements) {
    std::vector<DrawnLink> links;
    for (size_t k = 0; k < elements.size(); k++) {
        const Element& e = elements[k];
        if (e.attributes.count("class") == 0 || e.attributes.at("class") != "link") continue;
        EXPECT_EQ(e.name, "line");
        DrawnLink link = {e.attributes.at("data-link"), std::stoi(e.attributes.at("data-steps")), 0};
        if (k + 1 < elements.size() && elements[k + 1].name == "path") {
            const std::string& d = elements[k + 1].attributes.at("d");
            link.ticks = (int)std::count(d.begin(), d.end(), 'M');
        }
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
