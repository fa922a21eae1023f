// Linearised files judged from outside: qpdf's check of the linearisation,
// and a reader's view of the first bytes, which must hold everything the
// first page needs up to the offset the dictionary's E gives.
#pragma once

#include "SaveTestSupport.h"
#include "Objects/PdfValueVisitors.h"

#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace LinearizedTest {

// qpdf's check of the linearisation; clean means no error and no warning.
struct TLinearizationCheck {
    int exitCode = -1;
    std::string out;
    bool Clean() const
    {
        return exitCode == 0 && out.find("no linearization errors") != std::string::npos &&
               out.find("WARNING") == std::string::npos;
    }
};

inline TLinearizationCheck CheckLinearization(const std::filesystem::path& file, const std::string& password)
{
    std::vector<std::string> arguments{RoundTrip::Qpdf(), "--check-linearization"};
    if (!password.empty())
        arguments.push_back("--password=" + password);
    arguments.push_back(file.string());
    const RoundTrip::TToolRun run = RoundTrip::RunTool(arguments, 120);
    return TLinearizationCheck{run.exitCode, run.out + run.err};
}

inline TLinearizationCheck CheckLinearization(const std::string& bytes, const std::string& password = "")
{
    const SaveTest::CTempPdf file(bytes);
    return CheckLinearization(file.Path(), password);
}

// The integer after "/Key" in the first object of the file; -1 when absent.
inline std::int64_t DictionaryValue(const std::string& file, const std::string& key)
{
    const std::string first = file.substr(0, file.find("endobj"));
    std::size_t at = first.find("/" + key + " ");
    if (at == std::string::npos)
        return -1;
    return SaveTest::NumberAfter(first.substr(at), "/" + key);
}

// The rows of the first cross-reference table after the first object:
// object number to offset, for the objects in use.
inline std::map<std::int32_t, std::int64_t> FirstPageTable(const std::string& file)
{
    std::map<std::int32_t, std::int64_t> rows;
    std::size_t at = file.find("\nxref");
    if (at == std::string::npos)
        return rows;
    at = file.find('\n', at + 1) + 1;
    const std::int64_t first = SaveTest::NumberAfter(file.substr(at), "");
    const std::size_t space = file.find(' ', at);
    const std::int64_t count = SaveTest::NumberAfter(file.substr(space), "");
    at = file.find('\n', at) + 1;
    for (std::int64_t i = 0; i < count && at + 20 <= file.size(); ++i, at += 20) {
        if (file[at + 17] == 'n')
            rows[static_cast<std::int32_t>(first + i)] = std::stoll(file.substr(at, 10));
    }
    return rows;
}

// Collects the numbers of the objects a page needs, never entering another
// page nor counting an object that holds null.
class CPageNeeds final : public Quillon::CPdfValueVisitor {
public:
    CPageNeeds(Quillon::CDocument* document, std::set<std::int32_t>& numbers)
        : CPdfValueVisitor(document), m_numbers(numbers)
    {
    }
    bool VisitReference(Quillon::CPdfObjRef* reference) override
    {
        Tsl::CPtr<Quillon::CPdfObject> object;
        reference->GetObject(object, m_document);
        if (!object)
            return false;
        const Tsl::CPtr<Quillon::CPdfValue> value = object->GetValue();
        // An object holding null gives the page nothing: a reader takes a
        // dictionary entry naming it for no entry.
        if (!value || value->GetType() == Quillon::PdfValueNull)
            return false;
        if (value->GetType() == Quillon::PdfValueDictionary) {
            const Quillon::CPdfName* type = value->AsDictionary()->LookupName(Tsl::CString("Type"));
            if (type && type->IsName("Page"))
                return false;
        }
        return m_numbers.insert(object->GetObjectNumber()).second;
    }

private:
    std::set<std::int32_t>& m_numbers;
};

// What keeps the first page from being read from the first E bytes: the
// first page's objects and what they reach (what it inherits from the page
// tree included; what the outlines reach too only where the document opens
// showing them), and the catalog, must be listed by the first-page table
// and lie whole before E, and E must end an object. Empty when nothing.
inline std::string FirstPageProblems(const std::string& file, const std::string& password = "")
{
    const std::int64_t e = DictionaryValue(file, "E");
    const std::int64_t o = DictionaryValue(file, "O");
    if (e <= 0 || o <= 0 || static_cast<std::size_t>(e) > file.size())
        return "no E or O in the first object";
    std::string problems;
    if (file.compare(static_cast<std::size_t>(e) - 6, 6, "endobj") != 0)
        problems += " E does not end an object;";
    const std::map<std::int32_t, std::int64_t> rows = FirstPageTable(file);
    const SaveTest::TReadBack read = SaveTest::ReadBack(file, password);
    if (!read.document)
        return "does not read back";
    Quillon::CPdfDocument& document = read.Pdf();
    Quillon::AutoTypified::IPageObject* page = document.GetPage(0);
    const Tsl::CPtr<Quillon::CPdfObject> pageObject =
        Tsl::CheckedCast<Quillon::AutoTypified::CTypifiedItem>(page)->GetBoundObject();
    if (!pageObject || pageObject->GetObjectNumber() != o)
        problems += " O is not the first page;";
    std::set<std::int32_t> needed;
    if (pageObject) {
        needed.insert(pageObject->GetObjectNumber());
        CPageNeeds walk(document.GetDocument(), needed);
        const Tsl::CPtr<Quillon::CPdfValue> value = pageObject->GetValue();
        Quillon::CPdfDictionary* dictionary = value ? value->AsDictionary() : nullptr;
        Tsl::CString key;
        for (std::int32_t i = 0; dictionary && i < dictionary->GetCount(); ++i) {
            dictionary->GetKeyAt(key, i);
            if (key != "Parent" && key != "Thumb")
                walk.Walk(dictionary->GetValueAt(i));
        }
        for (const char* inherited : {"Resources", "MediaBox", "CropBox", "Rotate"}) {
            Quillon::CPdfDictionary* node = dictionary;
            for (int depth = 0; node && !node->HasKey(Tsl::CString(inherited)) && depth < 64; ++depth) {
                Quillon::CPdfValue* parent = node->Lookup(Tsl::CString("Parent"));
                node = parent ? parent->GetResolvedDictionary(document.GetDocument()) : nullptr;
            }
            if (node && node != dictionary)
                walk.Walk(node->Lookup(Tsl::CString(inherited)));
        }
    }
    Quillon::CPdfValue* root =
        Tsl::CheckedCast<Quillon::AutoTypified::CTypifiedItem>(document.GetTrailer())->GetDictionary()->Lookup(
            Tsl::CString("Root"));
    // What the outlines reach, a page's objects among them, is written with
    // the outlines (qpdf's check counts it there): after the first page's
    // part unless the document opens showing its outlines.
    Quillon::CPdfDictionary* catalog = root ? root->GetResolvedDictionary(document.GetDocument()) : nullptr;
    Quillon::CPdfValue* outlines = catalog ? catalog->Lookup(Tsl::CString("Outlines")) : nullptr;
    const Quillon::CPdfName* mode = catalog ? catalog->LookupName(Tsl::CString("PageMode")) : nullptr;
    if (outlines && !(mode && mode->IsName("UseOutlines"))) {
        std::set<std::int32_t> outlined;
        CPageNeeds outlineWalk(document.GetDocument(), outlined);
        outlineWalk.Walk(outlines);
        for (const std::int32_t number : outlined) {
            if (!pageObject || number != pageObject->GetObjectNumber())
                needed.erase(number);
        }
    }
    if (root && root->GetType() == Quillon::PdfValueObjRef)
        needed.insert(root->AsObjRef()->GetObjectNumber(document.GetDocument()));
    for (const std::int32_t number : needed) {
        const auto row = rows.find(number);
        if (row == rows.end()) {
            problems += " object " + std::to_string(number) + " is not in the first-page table;";
            continue;
        }
        const std::size_t end = file.find("endobj", static_cast<std::size_t>(row->second));
        if (end == std::string::npos || static_cast<std::int64_t>(end + 6) > e)
            problems += " object " + std::to_string(number) + " ends after E;";
    }
    return problems;
}

// The file with the value of E written over with another of no more digits.
inline std::string WithE(std::string file, std::int64_t e)
{
    const std::size_t at = file.find("/E ") + 3;
    const std::size_t end = file.find_first_not_of("0123456789", at);
    std::string text = std::to_string(e);
    text.resize(end - at, ' ');
    return file.replace(at, end - at, text);
}

} // namespace LinearizedTest
