#!/usr/bin/env python3
"""Joins copies of a PDF file into one, each copy with objects of its own, as
`qpdf --empty --pages` does with copies named apart: a new catalog over one
root that holds every page of every copy in order, and for each copy the
objects its pages use (renumbered), with each page's Parent naming the new
root. The old catalogs and page-tree nodes, and what only they use, are left
out, as are the copies' page labels and interactive form (qpdf joins those
too: about 2 % more objects). Unlike qpdf it writes the copies one after
the other instead of holding them all: joining 16 copies of a file of
100,000 objects took qpdf more than 13 GB.

The file read must be as qpdf writes one without object streams: a classic
cross-reference table and stream lengths written directly.

Usage: bench/join_copies.py IN COPIES OUT
"""
import re
import sys

WHITE = b"\x00\t\n\x0c\r "
DELIMITERS = b"()<>[]{}/%"


def tokens(data, start, end):
    """(kind, first, last) of the tokens of data[start:end]: kind is "string"
    (literal or hex), "name", "open" / "close" (of an array or dictionary) or
    "word" (numbers, keywords)."""
    i = start
    while i < end:
        c = data[i]
        if c in WHITE:
            i += 1
        elif c == 0x25:  # %
            while i < end and data[i] not in b"\r\n":
                i += 1
        elif c == 0x28:  # (
            first, depth = i, 0
            while i < end:
                c = data[i]
                if c == 0x5C:
                    i += 2
                    continue
                if c == 0x28:
                    depth += 1
                elif c == 0x29:
                    depth -= 1
                    if depth == 0:
                        break
                i += 1
            i += 1
            yield "string", first, i
        elif c == 0x3C and data[i + 1:i + 2] != b"<":  # hex string
            first = i
            i = data.index(b">", i) + 1
            yield "string", first, i
        elif data[i:i + 2] in (b"<<", b">>"):
            yield ("open" if c == 0x3C else "close"), i, i + 2
            i += 2
        elif c in b"[]{}":
            yield ("open" if c in b"[{" else "close"), i, i + 1
            i += 1
        else:
            first = i
            i += 1
            while i < end and data[i] not in WHITE and data[i] not in DELIMITERS:
                i += 1
            yield ("name" if c == 0x2F else "word"), first, i


class Source:
    def __init__(self, path):
        self.data = open(path, "rb").read()
        data = self.data
        start = int(data[data.rindex(b"startxref") + 9:].split()[0])
        self.offsets = {}
        i = data.index(b"xref", start) + 4
        lines = data[i:data.index(b"trailer", i)].split(b"\n")
        number = 0
        for line in lines:
            fields = line.split()
            if len(fields) == 2:
                number = int(fields[0])
            elif len(fields) == 3:
                if fields[2] == b"n":
                    self.offsets[number] = int(fields[0])
                number += 1
        trailer = data[data.index(b"trailer", i):data.rindex(b"startxref")]
        self.root = int(re.search(rb"/Root\s+(\d+)\s+\d+\s+R", trailer).group(1))
        self.header = data[:data.index(b"\n") + 1]

    def body(self, number):
        """Where the object's value lies, and where its stream data lies (or
        None)."""
        data = self.data
        start = data.index(b"obj", self.offsets[number]) + 3
        # The value ends at the first keyword that is no part of a string.
        depth = 0
        length = None
        previous = None
        for kind, first, last in tokens(data, start, len(data)):
            word = data[first:last]
            if kind == "open":
                depth += 1
            elif kind == "close":
                depth -= 1
            elif kind == "word" and word in (b"stream", b"endobj") and depth == 0:
                if word == b"endobj":
                    return start, first, None
                begin = last + (2 if data[last:last + 2] == b"\r\n" else 1)
                if length is None or not data[begin + length:begin + length + 40].lstrip().startswith(b"endstream"):
                    length = data.index(b"endstream", begin) - begin
                return start, first, (begin, begin + length)
            if previous == (b"/Length", 1) and kind == "word" and depth == 1 and word.isdigit():
                length = int(word)
            previous = (word, depth)
        raise SystemExit("object %d has no end" % number)

    def references(self, number):
        """The value of the object cut at its references: bytes and
        (number, generation, is the Parent of a dictionary) in turn."""
        start, end, stream = self.body(number)
        data = self.data
        parts = []
        words = []  # the last tokens: (kind, first, last)
        depth = 0
        previous_name = None
        cut = start
        for kind, first, last in tokens(data, start, end):
            if kind == "open":
                depth += 1
            elif kind == "close":
                depth -= 1
            if kind == "word" and data[first:last] == b"R" and len(words) >= 2 \
                    and all(k == "word" and data[f:l].isdigit() for k, f, l in words[-2:]):
                (_, first_number, _), (_, _, last_generation) = words[-2], words[-1]
                parts.append(data[cut:first_number])
                is_parent = depth == 1 and previous_name == b"/Parent"
                parts.append((int(data[first_number:words[-2][2]]), int(data[words[-1][1]:last_generation]),
                              is_parent))
                cut = last
                words = []
                previous_name = None
                continue
            words.append((kind, first, last))
            words = words[-2:]
            if kind == "name" and depth == 1:
                previous_name = data[first:last]
            elif kind != "word":
                previous_name = None
        parts.append(data[cut:end])
        return parts, stream

    def value_tokens(self, number):
        start, end, _ = self.body(number)
        return [(kind, self.data[first:last]) for kind, first, last in tokens(self.data, start, end)]

    def pages(self):
        """The page objects in order, and the page-tree nodes."""
        catalog = self.value_tokens(self.root)
        root = int(catalog[[w for _, w in catalog].index(b"/Pages") + 1][1])
        pages, nodes, todo = [], set(), [root]
        while todo:
            number = todo.pop()
            words = [w for _, w in self.value_tokens(number)]
            if b"/Kids" not in words:
                pages.append(number)
                continue
            nodes.add(number)
            i = words.index(b"/Kids") + 2
            kids = []
            while words[i] != b"]":
                kids.append(int(words[i]))
                i += 3
            todo.extend(reversed(kids))
        return pages, nodes


def main():
    path, copies, out_path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    source = Source(path)
    pages, nodes = source.pages()
    page_set = set(pages)
    # The objects the pages use, Parents apart.
    used, cut, todo = [], {}, list(pages)
    seen = set(pages)
    while todo:
        number = todo.pop()
        parts, stream = source.references(number)
        cut[number] = (parts, stream)
        used.append(number)
        for part in parts:
            if isinstance(part, tuple):
                target, _, is_parent = part
                if (is_parent and number in page_set) or target in nodes or target == source.root:
                    continue
                if target in source.offsets and target not in seen:
                    seen.add(target)
                    todo.append(target)
    used.sort()
    first = 3
    place = {number: index for index, number in enumerate(used)}
    size = first + copies * len(used)
    with open(out_path, "wb") as out:
        offsets = [0] * size
        written = 0

        def write(data):
            nonlocal written
            out.write(data)
            written += len(data)

        write(source.header + b"%\xbf\xf7\xa2\xfe\n")
        offsets[1] = written
        write(b"1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n")
        offsets[2] = written
        kids = b" ".join(b"%d 0 R" % (first + copy * len(used) + place[page])
                         for copy in range(copies) for page in pages)
        write(b"2 0 obj\n<< /Type /Pages /Count %d /Kids [ %s ] >>\nendobj\n" % (copies * len(pages), kids))
        for copy in range(copies):
            base = first + copy * len(used)
            for number in used:
                parts, stream = cut[number]
                offsets[base + place[number]] = written
                value = bytearray(b"%d 0 obj\n" % (base + place[number]))
                for part in parts:
                    if isinstance(part, bytes):
                        value += part
                        continue
                    target, generation, is_parent = part
                    if (is_parent and number in page_set) or target in nodes:
                        value += b"2 0 R"
                    elif target == source.root:
                        value += b"1 0 R"
                    elif target in place:
                        value += b"%d 0 R" % (first + copy * len(used) + place[target])
                    else:
                        value += b"null"
                if stream:
                    value += b"stream\n" + source.data[stream[0]:stream[1]] + b"\nendstream"
                write(bytes(value) + b"\nendobj\n")
        xref = written
        write(b"xref\n0 %d\n0000000000 65535 f \n" % size)
        write(b"".join(b"%010d 00000 n \n" % offset for offset in offsets[1:]))
        write(b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref))


main()
