// Files with pages that show their own text, for the tests of the page-list
// edits and the operations between documents: each page says "Page <label>",
// so that pdftotext tells which page stands where. The pages take their
// font resources and MediaBox from the root, so that a page moved without
// what it inherits shows no text.
#pragma once

#include "PdfTextBuilder.h"
#include "Quillon/Document.h"
#include "RoundTripSupport.h"
#include "Tsl/MemoryFile.h"
#include "Typified.FileTrailerDict.h"
#include "Typified/TypifiedItem.h"
#include "Values/PdfEntities.h"

#include <algorithm>

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace PageListTest {

constexpr std::int32_t FontObject = 3;

struct TPagesFile {
    std::vector<std::string> labels;
    // Pages per intermediate node under the root; 0 puts them under the root.
    std::size_t perNode = 0;
    std::string catalogEntries;
    std::string rootEntries = " /MediaBox [0 0 300 200] /Resources << /Font << /F1 3 0 R >> >>";
    // Entries of page i (by index).
    std::map<std::size_t, std::string> pageEntries;
    // Marked content around the text of page i: the operator that opens it
    // (as "/P << /MCID 0 >> BDC"), closed after the text.
    std::map<std::size_t, std::string> markedContent;
    // Further objects (numbers from 500 on are free).
    std::map<std::int32_t, std::string> objects;
    std::string version = "1.4";

    static std::int32_t PageNumber(std::size_t index) { return 10 + 2 * static_cast<std::int32_t>(index); }

    std::string Text() const
    {
        QuillonTest::CPdfTextBuilder pdf(version);
        pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R" + catalogEntries + " >>");
        std::vector<std::string> rootKids;
        std::map<std::int32_t, std::string> nodes;
        for (std::size_t index = 0; index < labels.size(); ++index) {
            std::int32_t parent = 2;
            if (perNode > 0) {
                parent = 100 + static_cast<std::int32_t>(index / perNode);
                if (index % perNode == 0)
                    rootKids.push_back(std::to_string(parent) + " 0 R");
                nodes[parent] += " " + std::to_string(PageNumber(index)) + " 0 R";
            } else {
                rootKids.push_back(std::to_string(PageNumber(index)) + " 0 R");
            }
        }
        std::string kids;
        for (const std::string& kid : rootKids)
            kids += " " + kid;
        pdf.Object(2, "<< /Type /Pages /Kids [" + kids + " ] /Count " + std::to_string(labels.size()) + rootEntries +
                          " >>");
        pdf.Object(FontObject, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
        for (std::size_t index = 0; index < labels.size(); ++index) {
            const std::int32_t number = PageNumber(index);
            const std::int32_t parent = perNode > 0 ? 100 + static_cast<std::int32_t>(index / perNode) : 2;
            const auto extra = pageEntries.find(index);
            pdf.Object(number, "<< /Type /Page /Parent " + std::to_string(parent) + " 0 R /Contents " +
                                   std::to_string(number + 1) + " 0 R" +
                                   (extra == pageEntries.end() ? "" : extra->second) + " >>");
            const std::string text = "BT /F1 12 Tf 20 100 Td (Page " + labels[index] + ") Tj ET";
            const auto marked = markedContent.find(index);
            pdf.Stream(number + 1, "", marked == markedContent.end() ? text : marked->second + " " + text + " EMC");
        }
        for (const auto& [number, entries] : nodes) {
            const std::size_t count = std::count(entries.begin(), entries.end(), 'R');
            pdf.Object(number, "<< /Type /Pages /Parent 2 0 R /Kids [" + entries + " ] /Count " +
                                   std::to_string(count) + " >>");
        }
        for (const auto& [number, body] : objects)
            pdf.Object(number, body);
        pdf.Table("/Size " + std::to_string(std::max(600, 10 + 2 * static_cast<int>(labels.size()) + 2)) +
                  " /Root 1 0 R");
        pdf.StartXref();
        return pdf.Text();
    }
};

// The root lists node 3 twice and then page C, with the Count given; node 3
// holds pages A and B, which take their font and MediaBox from the root:
// A B A B C, as pdftoppm and mutool draw it where the Count is 5 (or more).
inline std::string NodeListedTwice(const std::string& rootCount)
{
    QuillonTest::CPdfTextBuilder pdf("1.4");
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R 3 0 R 7 0 R] /Count " + rootCount +
                      " /MediaBox [0 0 300 200] /Resources << /Font << /F1 9 0 R >> >> >>");
    pdf.Object(3, "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 >>");
    pdf.Object(4, "<< /Type /Page /Parent 3 0 R /Contents 10 0 R >>");
    pdf.Object(5, "<< /Type /Page /Parent 3 0 R /Contents 11 0 R >>");
    pdf.Object(7, "<< /Type /Page /Parent 2 0 R /Contents 12 0 R >>");
    pdf.Object(9, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    pdf.Stream(10, "", "BT /F1 12 Tf 20 100 Td (Page A) Tj ET");
    pdf.Stream(11, "", "BT /F1 12 Tf 20 100 Td (Page B) Tj ET");
    pdf.Stream(12, "", "BT /F1 12 Tf 20 100 Td (Page C) Tj ET");
    pdf.Table("/Size 13 /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

// What pdftotext should give for pages with these labels.
inline std::vector<std::string> ExpectedTexts(const std::vector<std::string>& labels)
{
    std::vector<std::string> texts;
    for (const std::string& label : labels)
        texts.push_back("Page " + label + "\n\n");
    return texts;
}

// A document opened from the bytes; the memory file lives with it.
struct TOpenedBytes {
    Tsl::CPtr<Tsl::CMemoryFile> file;
    Tsl::CPtr<Quillon::IPdfDocument> document;
};

// The callback, when given, hears what the document reports in place of one
// that gives the password.
inline TOpenedBytes OpenBytes(const std::string& bytes, const std::string& password = "",
                              Quillon::IPdfWarningCallback* heard = nullptr)
{
    TOpenedBytes opened;
    // The file keeps a copy of its own: the document reads from it as long
    // as it lives.
    opened.file = new Tsl::CMemoryFile(std::vector<unsigned char>(bytes.begin(), bytes.end()));
    Tsl::CPtr<Quillon::IPdfParsingParams> parsing =
        Tsl::CreateObject<Quillon::IPdfParsingParams>(Quillon::PdfParsingParamsClassName);
    Tsl::CPtr<Quillon::IPdfWarningCallback> callback(heard);
    if (!callback)
        callback = new RoundTrip::CPasswordCallback(password);
    opened.document = RoundTrip::Services().OpenDocument(opened.file.Get(), parsing.Get(), callback.Get(), nullptr,
                                                         nullptr, nullptr, nullptr);
    return opened;
}

// Every path of the tree under the node: each Count is the number of pages
// below it, and each kid's Parent names the node that holds it. The problems
// found, one a line.
inline std::string CountProblems(Quillon::CDocument* document, Quillon::CPdfDictionary* node, std::int64_t& pages,
                                 std::set<std::int64_t>& seen, const std::string& where)
{
    pages = 0;
    if (!seen.insert(node->CObjectUniqueId::Get()).second)
        return where + ": node met twice\n";
    Quillon::CPdfValue* kidsValue = node->GetResolvedValue("Kids", document);
    if (!kidsValue || kidsValue->GetType() != Quillon::PdfValueArray)
        return where + ": no Kids\n";
    std::string problems;
    Quillon::CPdfArray* kids = kidsValue->AsArray();
    for (std::int32_t index = 0; index < kids->GetSize(); ++index) {
        Quillon::CPdfDictionary* kid = kids->GetAt(index)->GetResolvedDictionary(document);
        const std::string at = where + "/" + std::to_string(index);
        if (!kid) {
            problems += at + ": no dictionary\n";
            continue;
        }
        Quillon::CPdfDictionary* parent = kid->Lookup("Parent") ? kid->Lookup("Parent")->GetResolvedDictionary(document)
                                                                : nullptr;
        if (!parent || parent->CObjectUniqueId::Get() != node->CObjectUniqueId::Get())
            problems += at + ": Parent does not name its node\n";
        Quillon::CPdfName* type = kid->LookupName("Type");
        if (type && type->IsName("Pages")) {
            std::int64_t below = 0;
            problems += CountProblems(document, kid, below, seen, at);
            pages += below;
        } else {
            ++pages;
        }
    }
    Quillon::CPdfInt* count = node->LookupInteger("Count");
    if (!count || count->GetValue() != pages)
        problems += where + ": Count " + (count ? std::to_string(count->GetValue()) : "none") + ", pages " +
                    std::to_string(pages) + "\n";
    return problems;
}

// The problems of the whole tree of a file, read back by the library.
inline std::string TreeProblems(Quillon::IPdfDocument& document)
{
    Quillon::CDocument* base = document.GetDocument();
    Quillon::CPdfDictionary* trailer =
        Tsl::CheckedCast<Quillon::AutoTypified::CTypifiedItem>(document.GetTrailer())->GetDictionary();
    Quillon::CPdfDictionary* catalog = trailer->GetResolvedValue("Root", base)->GetResolvedDictionary(base);
    Quillon::CPdfDictionary* root = catalog->GetResolvedValue("Pages", base)->GetResolvedDictionary(base);
    std::int64_t pages = 0;
    std::set<std::int64_t> seen;
    return CountProblems(base, root, pages, seen, "root");
}

} // namespace PageListTest

namespace PageListTest {

// A document saved and judged by the outside tools and by a walk of its tree.
struct TJudged {
    bool saved = false;
    RoundTrip::TQpdfCheck check;
    RoundTrip::TPageTexts texts;
    std::string treeProblems;
    std::filesystem::path path;
};

inline TJudged SaveAndJudge(Quillon::IPdfDocument& document, const RoundTrip::CTempDir& dir, const std::string& name)
{
    TJudged judged;
    judged.path = dir.Path() / (name + ".pdf");
    Tsl::CPtr<Quillon::IPdfSavingParams> params = RoundTrip::NewSavingParams();
    const std::string error = RoundTrip::Save(document, *params, judged.path);
    EXPECT_EQ(error, "");
    judged.saved = error.empty();
    if (!judged.saved)
        return judged;
    judged.check = RoundTrip::QpdfCheck(judged.path, "");
    judged.texts = RoundTrip::PageTexts(judged.path, "");
    RoundTrip::TOpened opened = RoundTrip::Open(judged.path, "");
    judged.treeProblems = opened.document ? TreeProblems(*opened.document) : "not read back: " + opened.error;
    return judged;
}

// Expects a clean file with pages of these labels, in order, and a sound tree.
inline void ExpectPages(const TJudged& judged, const std::vector<std::string>& labels)
{
    ASSERT_TRUE(judged.saved);
    EXPECT_EQ(judged.check.exitCode, 0) << judged.check.out << judged.check.err;
    EXPECT_EQ(judged.check.pages, static_cast<long>(labels.size()));
    EXPECT_EQ(judged.texts.pages, ExpectedTexts(labels));
    EXPECT_EQ(judged.treeProblems, "");
}

} // namespace PageListTest

namespace PageListTest {

// The values of one key in qpdf's JSON of a file (outlines and form
// fields), in the order qpdf prints them: the text after `"key": `, without
// the quotes and the comma.
inline std::vector<std::string> QpdfJsonValues(const std::filesystem::path& file, const std::string& key,
                                               const std::string& password = "")
{
    // One part at a time: qpdf gives up the whole JSON when the form part
    // meets widgets without a form.
    const bool outlines = key == "title" || key == "destpageposfrom1";
    const RoundTrip::TToolRun run =
        RoundTrip::RunTool({RoundTrip::Qpdf(), "--json=2", outlines ? "--json-key=outlines" : "--json-key=acroform",
                            "--password=" + password, file.string()},
                           RoundTrip::ToolSeconds);
    std::vector<std::string> values;
    const std::string prefix = "\"" + key + "\": ";
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t at = line.find(prefix);
        if (at == std::string::npos)
            continue;
        std::string value = line.substr(at + prefix.size());
        if (!value.empty() && value.back() == ',')
            value.pop_back();
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        values.push_back(value);
    }
    return values;
}

} // namespace PageListTest
