#!/usr/bin/env python3
"""Writes files whose page trees are shaped to make fetching every page
costly when each page is looked up from the root, into the given folder:

    deep-chain.pdf   a chain of 2,000 nodes, each over 3 pages and the next
                     node: 6,000 pages, 2,000 levels deep
    flat-root.pdf    one root over 20,000 pages
    bogus-kids.pdf   a chain of 320 nodes, each over 28 kids that are no
                     pages (each becomes a blank page when fetched) and the
                     next node: 8,960 pages in 45 KB

and, for each page count given after the folder, flat-root-N.pdf: one root
over N pages (the regrouping of a wide node, timed with
`quillon-bench pages`).

Usage: bench/page_tree_shapes.py [folder] [page count...]
"""
import os
import sys


def write_pdf(path, objects):
    """objects: {number: bytes}, object 1 the catalog."""
    out = bytearray(b"%PDF-1.7\n")
    offsets = {}
    for number in sorted(objects):
        offsets[number] = len(out)
        out += b"%d 0 obj\n%s\nendobj\n" % (number, objects[number])
    size = max(objects) + 1
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % size
    for number in range(1, size):
        if number in offsets:
            out += b"%010d 00000 n \n" % offsets[number]
        else:
            out += b"0000000000 65535 f \n"
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref)
    with open(path, "wb") as f:
        f.write(out)


def chain(depth, kids_per_node, kid_text):
    """Nodes 2 .. depth+1, node i over its kids and then node i+1. kid_text
    (node, index) gives a kid written into Kids, or None for a page object
    of its own."""
    objects = {1: b"<< /Type /Catalog /Pages 2 0 R >>"}
    next_object = depth + 2
    for level in range(depth):
        node = level + 2
        kids = []
        for index in range(kids_per_node):
            text = kid_text(node, index)
            if text is None:
                objects[next_object] = b"<< /Type /Page /Parent %d 0 R >>" % node
                text = b"%d 0 R" % next_object
                next_object += 1
            kids.append(text)
        if level + 1 < depth:
            kids.append(b"%d 0 R" % (node + 1))
        count = (depth - level) * kids_per_node
        parent = b" /Parent %d 0 R" % (node - 1) if level else b""
        objects[node] = b"<< /Type /Pages%s /Count %d /Kids [%s] >>" % (parent, count, b" ".join(kids))
    return objects


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    write_pdf(os.path.join(folder, "deep-chain.pdf"), chain(2000, 3, lambda node, index: None))
    # A chain of one node is a root over its pages.
    write_pdf(os.path.join(folder, "flat-root.pdf"), chain(1, 20000, lambda node, index: None))
    write_pdf(os.path.join(folder, "bogus-kids.pdf"), chain(320, 28, lambda node, index: b"0"))
    for pages in sys.argv[2:]:
        write_pdf(os.path.join(folder, "flat-root-%d.pdf" % int(pages)), chain(1, int(pages), lambda node, index: None))


if __name__ == "__main__":
    main()
