// The links MuPDF finds on the first page of a file: per link, its
// rectangle in device space and its URI (empty for a link into the file).
// mutool run links.js file.pdf
var document = new PDFDocument(scriptArgs[0]);
var links = document.loadPage(0).getLinks();
for (var i = 0; i < links.length; ++i)
    print(links[i].bounds.join(" ") + " " + (links[i].uri || ""));
