"""Writes a small CID-keyed OpenType (CFF) font for the tests: every CFF program
installed on a Debian machine is name-keyed.

    make_cid_keyed_font.py OUT.otf [REGISTRY ORDERING SUPPLEMENT]

The glyphs are those of Nimbus Sans (fonts-urw-base35) for the characters of
CHARACTERS; the CID of a character c is 1000 + 7 * ord(c), far from its glyph
index, so that a reader that takes CIDs for glyph indexes draws nothing right.
The family is "Quillon CID Test", the PostScript name "QuillonCidTest-Regular".
The program's character collection (its ROS) is Adobe-Identity-0 unless the
three values are given.
"""
import sys

from fontTools import cffLib
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.ttLib import TTFont

SOURCE = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"
CHARACTERS = " !,.CDHIWdefiklnorwy"


def cid_of(character):
    return 1000 + 7 * ord(character)


def main(out, ros=("Adobe", "Identity", 0)):
    source = TTFont(SOURCE)
    cmap = source.getBestCmap()
    glyphs = source.getGlyphSet()
    order = [".notdef"] + ["cid%05d" % cid_of(c) for c in sorted(CHARACTERS)]
    origin = {"cid%05d" % cid_of(c): cmap[ord(c)] for c in CHARACTERS}
    origin[".notdef"] = ".notdef"
    char_strings, advances = {}, {}
    for name in order:
        glyph = glyphs[origin[name]]
        pen = T2CharStringPen(glyph.width, None)
        glyph.draw(pen)
        char_strings[name] = pen.getCharString()
        advances[name] = (glyph.width, 0)

    builder = FontBuilder(1000, isTTF=False)
    builder.setupGlyphOrder(order)
    builder.setupCharacterMap({ord(c): "cid%05d" % cid_of(c) for c in CHARACTERS})
    builder.setupCFF("QuillonCidTest-Regular", {"FullName": "Quillon CID Test"}, char_strings, {})
    builder.setupHorizontalMetrics(advances)
    builder.setupHorizontalHeader(ascent=800, descent=-200)
    builder.setupNameTable({"familyName": "Quillon CID Test", "styleName": "Regular",
                            "psName": "QuillonCidTest-Regular"})
    builder.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200,
                     sCapHeight=718, sxHeight=523, version=4)
    builder.setupPost()

    # Name-keyed as built: made CID-keyed with one font dictionary for every glyph.
    top = builder.font["CFF "].cff.topDictIndex[0]
    top.ROS = ros
    top.CIDCount = max(cid_of(c) for c in CHARACTERS) + 1
    font_dict = cffLib.FontDict()
    font_dict.Private = top.Private
    font_dict.Private.parent = font_dict
    top.FDArray = cffLib.FDArrayIndex()
    top.FDArray.append(font_dict)
    top.FDSelect = cffLib.FDSelect()
    top.FDSelect.format = 3
    top.FDSelect.gidArray = [0] * len(order)
    top.rawDict.pop("Private", None)
    del top.Private
    for char_string in top.CharStrings.values():
        char_string.private = font_dict.Private
    builder.font.save(out)


if __name__ == "__main__":
    if len(sys.argv) == 5:
        main(sys.argv[1], (sys.argv[2], sys.argv[3], int(sys.argv[4])))
    else:
        main(sys.argv[1])
