"""Reads the network's GraphML with networkx and checks that it holds the
vertices and links of the SVG picture of the same run: the same vertex
names and kinds, the same links with the same steps.

Usage: graphml_matches_svg.py NETWORK.graphml NETWORK.svg
Exit status 0 when they agree, 1 (with the differences) when not.
"""
import sys
import xml.etree.ElementTree as ElementTree

import networkx

SVG = "{http://www.w3.org/2000/svg}"


def picture(path):
    vertices, links = {}, set()
    for element in ElementTree.parse(path).iter():
        kind = element.get("class")
        if element.tag == SVG + "circle" and kind == "haplotype":
            vertices[element.get("data-haplotype")] = "haplotype"
        elif element.tag == SVG + "circle" and kind in ("median", "intermediate"):
            vertices[element.get("data-vertex")] = kind
        elif element.tag == SVG + "path" and kind == "link":
            a, b = element.get("data-link").split(" ")
            links.add((frozenset((a, b)), int(element.get("data-steps"))))
    return vertices, links


def graph(path):
    network = networkx.read_graphml(path)
    vertices = {node: data["kind"] for node, data in network.nodes(data=True)}
    links = {(frozenset((a, b)), int(data["steps"])) for a, b, data in network.edges(data=True)}
    return vertices, links, network


def main():
    vertices, links, network = graph(sys.argv[1])
    drawn_vertices, drawn_links = picture(sys.argv[2])
    problems = []
    if vertices != drawn_vertices:
        problems.append("vertices differ: %s" % sorted(set(vertices.items()) ^ set(drawn_vertices.items())))
    if links != drawn_links:
        problems.append("links differ: %s" % sorted(map(str, links ^ drawn_links)))
    if network.number_of_edges() != len(drawn_links):
        problems.append("%d edges, %d links drawn" % (network.number_of_edges(), len(drawn_links)))
    if not vertices:
        problems.append("no vertices")
    for problem in problems:
        print(problem)
    print("%d vertices, %d links" % (len(vertices), len(links)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
