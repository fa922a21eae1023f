// mutool run mutool_items.js FILE PASSWORD PAGE... (PASSWORD "-" for none; PAGE "all")
//
// What MuPDF's interpreter draws on the pages, as `mutool trace` reports it,
// and the characters of `mutool draw -F stext`, both through mutool's own
// devices, over the page content alone (the page's Annots are dropped before
// the page loads, so that annotation appearances do not mix in). One line a
// call, all matrices in MuPDF's flipped device space:
//   page N a b c d e f          the page transform (user space to device)
//   fill|stroke|clip CTM        a path painted or clipping
//   image|mask CTM              an image, a stencil mask
//   shade CTM                   a shading
//   text fill|stroke|clip|ignore CTM, then "g" and the glyph's text matrix
//                               (six numbers) for each glyph
//   group|endgroup|beginmask|endmask
//   char X Y ULX ULY URX URY LLX LLY LRX LRY   a character of the stext page
// A page that cannot be read has "error MESSAGE".
var doc = new Document(scriptArgs[0]);
if (doc.needsPassword() && scriptArgs[1] != "-")
    doc.authenticatePassword(scriptArgs[1]);
function m(x) {
    var out = [];
    for (var i = 0; i < x.length; ++i)
        out.push(Math.round(x[i] * 1e5) / 1e5);
    return out.join(" ");
}
function text(kind, t, ctm) {
    print("text " + kind + " " + m(ctm));
    t.walk({
        // The further characters of a glyph that stands for several (a
        // ligature) come as items of no glyph.
        showGlyph: function (font, trm, glyph, unicode, wmode, bidi) {
            if (glyph >= 0)
                print("g " + m(trm));
        }
    });
}
var device = {
    fillPath: function (path, evenOdd, ctm) { print("fill " + m(ctm)); },
    strokePath: function (path, stroke, ctm) { print("stroke " + m(ctm)); },
    clipPath: function (path, evenOdd, ctm) { print("clip " + m(ctm)); },
    clipStrokePath: function (path, stroke, ctm) { print("clip " + m(ctm)); },
    fillText: function (t, ctm) { text("fill", t, ctm); },
    strokeText: function (t, stroke, ctm) { text("stroke", t, ctm); },
    clipText: function (t, ctm) { text("clip", t, ctm); },
    clipStrokeText: function (t, stroke, ctm) { text("clip", t, ctm); },
    ignoreText: function (t, ctm) { text("ignore", t, ctm); },
    fillShade: function (shade, ctm) { print("shade " + m(ctm)); },
    fillImage: function (image, ctm) { print("image " + m(ctm)); },
    fillImageMask: function (image, ctm) { print("mask " + m(ctm)); },
    clipImageMask: function (image, ctm) { print("clipmask " + m(ctm)); },
    popClip: function () {},
    beginMask: function () { print("beginmask"); },
    endMask: function () { print("endmask"); },
    beginGroup: function () { print("group"); },
    endGroup: function () { print("endgroup"); },
    beginTile: function () { print("tile"); return 0; },
    endTile: function () { print("endtile"); },
    beginLayer: function () {},
    endLayer: function () {}
};
var pages = [];
if (scriptArgs[2] == "all") {
    for (var n = 1; n <= doc.countPages(); ++n)
        pages.push(n);
} else {
    for (var a = 2; a < scriptArgs.length; ++a)
        pages.push(parseInt(scriptArgs[a]));
}
for (var p = 0; p < pages.length; ++p) {
    try {
        var index = pages[p] - 1;
        var object = doc.findPage(index);
        if (object.get("Annots"))
            object.delete("Annots");
        var page = doc.loadPage(index);
        print("page " + pages[p] + " " + m(page.getTransform()));
        page.run(device, Identity);
        var stext = page.toStructuredText("preserve-ligatures,preserve-whitespace,inhibit-spaces,preserve-spans,mediabox-clip=no");
        stext.walk({
            onChar: function (c, origin, font, size, quad) { print("char " + m(origin) + " " + m(quad)); }
        });
    } catch (error) {
        print("page " + pages[p] + " 1 0 0 1 0 0");
        print("error " + error);
    }
}
