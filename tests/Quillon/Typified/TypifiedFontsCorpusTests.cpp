// The font dictionaries of the corpus read through the typed classes,
// against the oracles: what qpdf's JSON shows of every font object (kind,
// BaseFont, FirstChar, LastChar, the number of Widths, the descriptor's
// Flags and which key holds the font program), and the fonts pdffonts lists
// for a page with their embedded state. A sample of the corpus;
// QUILLON_FONTS_FULL_CORPUS=1 asks of every file.
#include "CorpusManifest.h"
#include "PdfFontsListing.h"
#include "RoundTripSupport.h"
#include "Documents/PdfDocumentImpl.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectsManager.h"
#include "Quillon/PdfDocument.h"
#include "Typified.CIDFontDictImpl.h"
#include "Typified.EnumerationConversions.h"
#include "Typified.Enumerations.h"
#include "Typified.FontDescriptorDictImpl.h"
#include "Typified.FontDictImpl.h"
#include "Typified.FontFile1Object.h"
#include "Typified.FontFile2Object.h"
#include "Typified.FontFile3Object.h"
#include "Typified.PageObject.h"
#include "Typified.ResourceDictImpl.h"
#include "Typified.SimpleFontDict.h"
#include "Typified.TrueTypeFontDict.h"
#include "Typified.Type0FontDict.h"
#include "Typified.Type1FontDict.h"
#include "Typified/GlyphMetrics.h"
#include "Typified/TypifiedItem.h"
#include "Typified/TypifiedObjectManager.h"
#include "Typified/TypifiedObjectsFactory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Quillon;
using namespace Quillon::AutoTypified;
using QuillonTest::TCorpusFile;

// Asked of the environment at each call. The answer decides two things: which files Candidates
// takes, and whether the page test compares up to 6 pages of a file or up to 2.
bool FullWalk()
{
    return QuillonTest::EnvIsOne("QUILLON_FONTS_FULL_CORPUS");
}

// The sample: small files whose bytes show a font where they stand (not
// within compressed object streams); the full walk asks of every file.
std::vector<TCorpusFile> Candidates()
{
    return QuillonTest::FilesShowing("/FontDescriptor", 14, 1u << 20, FullWalk());
}

// One row of the script's output, in the order QpdfFonts reads it. The values stay text so that
// "-", for what a font does not show, differs from a written 0. ExpectFontAsQpdfShowsIt turns "-"
// into what the typed getter gives for an absent key.
struct TShownFont {
    std::int32_t number = 0;
    std::int32_t generation = 0;
    std::string subtype, baseFont, firstChar, lastChar, widths, flags, program;
};

// The search for the program runs once, at the first call; RequiredProgram is then asked about the
// stored path at each call.
const std::string& Python()
{
    static const std::string path = RoundTrip::FindProgram("python3");
    return RoundTrip::RequiredProgram(path, "python3");
}

std::vector<TShownFont> QpdfFonts(const TCorpusFile& file)
{
    const RoundTrip::TToolRun run = RoundTrip::RunTool(
        {Python(), std::string(QUILLON_TESTS_DIR) + "/Quillon/Typified/font_dicts.py", RoundTrip::Qpdf(),
         file.path.string(), file.GivenPassword()},
        RoundTrip::ToolSeconds * 2);
    std::vector<TShownFont> fonts;
    std::istringstream lines(run.out);
    TShownFont f;
    // Nine tokens split by white space make a row, for example 12 0 TrueType ABC 32 126 95 32
    // FontFile2. An absent value has to be written as "-", since a token left out would shift the
    // later ones by a place. The loop ends at the first row it cannot read in full.
    while (lines >> f.number >> f.generation >> f.subtype >> f.baseFont >> f.firstChar >> f.lastChar >> f.widths >>
           f.flags >> f.program)
        fonts.push_back(f);
    return fonts;
}

// Gives an empty name the script's "-", so an absent BaseFont compares equal on both sides.
std::string Shown(const Tsl::CString& name)
{
    return name.IsEmpty() ? "-" : name.Std();
}

// The key of the descriptor whose value is a font program stream, "-" for none.
std::string ProgramKey(IFontDescriptorDict* descriptor)
{
    // Null is taken here so that callers can pass on the result of DescriptorOf without a test of
    // their own.
    if (!descriptor)
        return "-";
    // The key being there is not enough: the item must have a stream. A FontFile2 that leads to
    // nothing or to a plain dictionary is passed over, and the next key is tried.
    const auto isStream = [](ITypifiedItem* item) { return item && item->GetStream(); };
    if (isStream(descriptor->GetFontFile().Get()))
        return "FontFile";
    if (isStream(descriptor->GetFontFile2().Get()))
        return "FontFile2";
    if (isStream(descriptor->GetFontFile3().Get()))
        return "FontFile3";
    return "-";
}

// The descriptor of a font as its kind has it: a simple font's own, a Type 0
// font's one descendant's, a CIDFont's own.
Tsl::CPtr<IFontDescriptorDict> DescriptorOf(CTypifiedObjectsFactory& factory, CPdfObject* object)
{
    // The object is first viewed as a plain font whatever its kind, because the Subtype read
    // through that view picks the branch.
    Tsl::CPtr<CFontDictImpl> font = factory.CreateTypifiedFromObject<CFontDictImpl>(object);
    switch (font->GetSubtype()) {
    case FontDictSubtype_Type0: {
        Tsl::CPtr<IType0FontDict> type0 = font->AsType0FontDict();
        // GetDescendantFont gives null unless there is exactly one usable descendant; such a Type
        // 0 font then counts as having no descriptor.
        Tsl::CPtr<ICIDFontDict> descendant = type0 ? GetDescendantFont(*type0) : nullptr;
        return descendant ? descendant->GetFontDescriptor() : nullptr;
    }
    // The table of font kinds does not hold the CIDFont kinds, so a CIDFont lands here and is read
    // again through its own class. A Subtype that is in neither table gives no descriptor.
    case FontDictSubtype_NotInTable: {
        Tsl::CPtr<CCIDFontDictImpl> cid = factory.CreateTypifiedFromObject<CCIDFontDictImpl>(object);
        return cid->GetSubtype() == CIDFontDictSubtype_NotInTable ? nullptr : cid->GetFontDescriptor();
    }
    default: {
        Tsl::CPtr<ISimpleFontDict> simple = font->AsSimpleFontDict();
        return simple ? simple->GetFontDescriptor() : nullptr;
    }
    }
}

// The ASSERT inside leaves this function only; the caller goes on with the next font and still
// counts this one.
void ExpectFontAsQpdfShowsIt(CTypifiedObjectsFactory& factory, CPdfObject* object, const TShownFont& expected)
{
    Tsl::CPtr<CFontDictImpl> font = factory.CreateTypifiedFromObject<CFontDictImpl>(object);
    const TFontDictSubtype subtype = font->GetSubtype();
    const Tsl::CString expectedSubtype(expected.subtype == "-" ? "" : expected.subtype.c_str());
    // The expected name goes through the same table as the typed read, so names outside the table
    // agree as NotInTable. CIDFontType2 does so here and is compared again with the CIDFont table
    // further down.
    EXPECT_EQ(subtype, EnumFromName<TFontDictSubtype>(FontDictSubtypeTable, expectedSubtype));
    std::string baseFont = expected.baseFont; // what the kind's view cannot read stays as shown
    if (subtype == FontDictSubtype_Type1) {
        baseFont = Shown(font->AsSimpleFontDict()->AsType1FontDict()->GetBaseFont());
    } else if (subtype == FontDictSubtype_TrueType) {
        baseFont = Shown(font->AsSimpleFontDict()->AsTrueTypeFontDict()->GetBaseFont());
    } else if (subtype == FontDictSubtype_Type0) {
        baseFont = Shown(font->AsType0FontDict()->GetBaseFont());
    } else if (subtype == FontDictSubtype_NotInTable) {
        Tsl::CPtr<CCIDFontDictImpl> cid = factory.CreateTypifiedFromObject<CCIDFontDictImpl>(object);
        EXPECT_EQ(cid->GetSubtype(), EnumFromName<TCIDFontDictSubtype>(CIDFontDictSubtypeTable, expectedSubtype));
        if (cid->GetSubtype() != CIDFontDictSubtype_NotInTable)
            baseFont = Shown(cid->GetBaseFont());
    }
    EXPECT_EQ(baseFont, expected.baseFont);
    // Type 0 fonts and CIDFonts have no FirstChar, LastChar or Widths, so the simple view is asked
    // for the remaining kinds alone.
    if (subtype != FontDictSubtype_Type0 && subtype != FontDictSubtype_NotInTable) {
        Tsl::CPtr<ISimpleFontDict> simple = font->AsSimpleFontDict();
        ASSERT_TRUE(simple);
        // An absent integer reads as 0 through the typed getter, so a shown "-" is compared as
        // "0".
        EXPECT_EQ(std::to_string(simple->GetFirstChar()), expected.firstChar == "-" ? "0" : expected.firstChar);
        EXPECT_EQ(std::to_string(simple->GetLastChar()), expected.lastChar == "-" ? "0" : expected.lastChar);
        // With no count shown, a typed count of 0 or 1 is accepted; a count that is shown must
        // match exactly.
        if (expected.widths == "-")
            EXPECT_LE(simple->GetWidthsCount(), 1);
        else
            EXPECT_EQ(std::to_string(simple->GetWidthsCount()), expected.widths);
    }
    // Without a descriptor both the flags and the program key must be shown as "-". With one,
    // missing Flags read as 0, so "-" stands for "0" there.
    Tsl::CPtr<IFontDescriptorDict> descriptor = DescriptorOf(factory, object);
    if (descriptor)
        EXPECT_EQ(std::to_string(descriptor->GetFlags()), expected.flags == "-" ? "0" : expected.flags);
    else
        EXPECT_EQ(expected.flags, "-");
    EXPECT_EQ(ProgramKey(descriptor.Get()), expected.program);
}

TEST(TypifiedFontsCorpus, EveryFontReadsAsQpdfShowsIt)
{
    std::size_t checked = 0;
    RoundTrip::ForEachOpenedWithRows(
        Candidates(), QpdfFonts, [&](const TCorpusFile&, RoundTrip::TOpened& opened,
                                     const std::vector<TShownFont>& fonts) {
        CPdfDocument& pdf = *Tsl::CheckedCast<CPdfDocument>(opened.document.Get());
        CTypifiedObjectsFactory& factory = *pdf.GetTypifiedFactory();
        for (const TShownFont& expected : fonts) {
            SCOPED_TRACE(expected.number);
            Tsl::CPtr<CPdfObject> object = pdf.GetObjectsManager().GetObject(expected.number, expected.generation);
            // A failure here returns from the lambda, so the remaining rows of this file are left
            // unchecked.
            ASSERT_TRUE(object);
            // An exception in one font becomes a test failure and the loop goes on with the next
            // row. Exceptions arrive as pointers; the holder is set up before the description is
            // read.
            try {
                ExpectFontAsQpdfShowsIt(factory, object.Get(), expected);
            } catch (Tsl::CException* e) {
                Tsl::CExceptionHolder holder(e);
                ADD_FAILURE() << "error in a typed read: " << e->GetDescription().ToUtf8();
            }
            ++checked;
        }
    });
    // Without this the test would pass when no file was found or no row could be read.
    EXPECT_GT(checked, 0u);
    std::printf("fonts checked against qpdf: %zu\n", checked);
}

// -- the fonts of a page against pdffonts -------------------------------------

struct TListedFont {
    // Used for both sides of the comparison, what pdffonts lists and what CPageFonts finds, with
    // the object number as the map key. An entry made by operator[] starts as not embedded.
    bool embedded = false;
};

// The fonts pdffonts lists for one page, by object number; false when
// pdffonts cannot read the file (poppler refuses some that qpdf reads).
bool ListedFonts(const TCorpusFile& file, std::int32_t page, std::map<std::int32_t, TListedFont>& listed)
{
    static const std::string program = RoundTrip::RequiredProgram(RoundTrip::FindProgram("pdffonts"), "pdffonts");
    // The same number as first and last page limits the list to one page. pdffonts counts pages
    // from 1, so the caller passes its index plus one.
    std::vector<std::string> arguments = {program, "-f", std::to_string(page), "-l", std::to_string(page)};
    if (!file.GivenPassword().empty()) {
        arguments.push_back("-upw");
        arguments.push_back(file.GivenPassword());
    }
    arguments.push_back(file.path.string());
    const RoundTrip::TToolRun run = RoundTrip::RunTool(arguments, RoundTrip::ToolSeconds);
    if (run.exitCode != 0)
        return false;
    // The columns are taken from the end because the type may be several words. In "ABC CID
    // TrueType Identity-H yes yes yes 12 0" there are 9 tokens: the object number is token 7 and
    // the embedded column is token 4, counting from 0.
    for (const std::vector<std::string>& tokens : QuillonTest::PdfFontsRows(run.out)) {
        // Also keeps the subtractions below from wrapping around on a short row.
        if (tokens.size() < 6)
            continue;
        // A token that is no number gives 0, which is no valid object number, so such a row is
        // dropped. The walk skips fonts without a reference in the same way.
        const std::int32_t number = std::atoi(tokens[tokens.size() - 2].c_str());
        if (number > 0)
            listed[number].embedded = tokens[tokens.size() - 5] == "yes";
    }
    return true;
}

// The fonts a page uses, found through the typed classes: the fonts of its
// resources (inherited from the page tree), of the forms, patterns and
// Type 3 fonts those reach, and of its annotations' appearances.
class CPageFonts {
public:
    explicit CPageFonts(CPdfDocument& pdf) : m_factory(*pdf.GetTypifiedFactory()) {}

    // Both members are cleared first, so one walker can serve page after page: a form shared by
    // two pages must be entered again for the second.
    std::map<std::int32_t, TListedFont> Of(IPageObject& page)
    {
        m_found.clear();
        m_seen.clear();
        const CPdfDictionary* dictionary = Tsl::CheckedCast<CTypifiedItem>(&page)->GetDictionary();
        // Resources are inherited through the page tree.
        for (std::int32_t depth = 0; dictionary && depth < 64; ++depth) {
            // The nearest Resources wins and ends the climb. The limit of 64 steps ends it too
            // where Parent links run in a circle.
            if (CPdfValue* resources = dictionary->Lookup(Tsl::CString("Resources"))) {
                Resources(resources);
                break;
            }
            CPdfValue* parent = dictionary->Lookup(Tsl::CString("Parent"));
            dictionary = parent ? parent->GetResolvedDictionary(Document()) : nullptr;
        }
        // Annots is taken from the page's own dictionary, since it is not inherited as Resources
        // is.
        if (CPdfValue* annots = Tsl::CheckedCast<CTypifiedItem>(&page)->GetDictionary()->Lookup(Tsl::CString("Annots")))
            Annotations(annots);
        return m_found;
    }

private:
    CDocument* Document() const { return m_factory.GetDocument(); }

    // Asking also marks: a reference answers true once per page, by object number, while a direct
    // value answers true each time. This ends the recursion when a form's resources lead back to
    // the form itself.
    bool FirstVisit(const CPdfValue* value)
    {
        return value->GetType() != PdfValueObjRef || m_seen.insert(value->AsObjRef()->GetObjectNumber(Document())).second;
    }

    // The Resources of the stream or dictionary the value gives.
    void ResourcesOf(CPdfValue* value)
    {
        if (!value || !FirstVisit(value))
            return;
        if (CPdfDictionary* dictionary = value->GetResolvedDictionary(Document()))
            if (CPdfValue* resources = dictionary->Lookup(Tsl::CString("Resources")))
                Resources(resources);
    }

    // Repeats are caught at the references to forms, patterns and Type 3 fonts that lead here, not
    // on the value itself. The typed view tells a font's kind; the raw dictionary keeps the stored
    // reference, which holds the object number.
    void Resources(CPdfValue* value)
    {
        Tsl::CPtr<IResourceDict> resources;
        const CTypifiedObjectManager cell(&m_factory);
        cell.TryGetTypified<CResourceDictImpl>(value, resources);
        CPdfDictionary* dictionary = value->GetResolvedDictionary(Document());
        if (!resources || !dictionary)
            return;
        CPdfDictionary* fonts = dictionary->Lookup(Tsl::CString("Font")) ?
                                    dictionary->Lookup(Tsl::CString("Font"))->GetResolvedDictionary(Document()) : nullptr;
        for (std::int32_t i = 0; i < resources->GetFontEntryCount(); ++i) {
            Tsl::CPtr<IFontDict> font = resources->GetFontEntryAt(i);
            // Index i must mean the same entry in the typed view and in the raw Font dictionary. A
            // font stored directly has no object number to compare by and is skipped.
            CPdfValue* stored = fonts ? fonts->GetValueAt(i) : nullptr;
            if (!font || !stored || stored->GetType() != PdfValueObjRef)
                continue;
            const std::int32_t number = stored->AsObjRef()->GetObjectNumber(Document());
            m_found[number].embedded = Embedded(*font, *stored->AsObjRef());
            // The kind is tested before FirstVisit, so fonts of other kinds are not marked as
            // visited.
            if (font->GetSubtype() == FontDictSubtype_Type3 && FirstVisit(stored))
                if (CPdfValue* own = stored->GetResolvedDictionary(Document())->Lookup(Tsl::CString("Resources")))
                    Resources(own);
        }
        // An entry without Resources of its own, such as an image, adds nothing: ResourcesOf finds
        // no key to follow.
        for (const char* key : {"XObject", "Pattern"}) {
            CPdfValue* map = dictionary->Lookup(Tsl::CString(key));
            CPdfDictionary* entries = map ? map->GetResolvedDictionary(Document()) : nullptr;
            for (std::int32_t i = 0; entries && i < static_cast<std::int32_t>(entries->GetCount()); ++i)
                ResourcesOf(entries->GetValueAt(i));
        }
    }

    void Annotations(CPdfValue* value)
    {
        CPdfArray* annots = value->GetResolvedArray(Document());
        for (std::int32_t i = 0; annots && i < annots->GetSize(); ++i) {
            CPdfDictionary* annot = annots->GetAt(i) ? annots->GetAt(i)->GetResolvedDictionary(Document()) : nullptr;
            CPdfValue* ap = annot ? annot->Lookup(Tsl::CString("AP")) : nullptr;
            CPdfDictionary* appearances = ap ? ap->GetResolvedDictionary(Document()) : nullptr;
            CPdfValue* normal = appearances ? appearances->Lookup(Tsl::CString("N")) : nullptr;
            if (!normal)
                continue;
            Tsl::CPtr<CPdfValue> resolved;
            normal->Resolve(resolved, Document());
            CPdfDictionary* states = resolved ? resolved->GetResolvedDictionary(Document()) : nullptr;
            // Behind a reference, N may be one appearance stream or a dictionary of states, and
            // both resolve to a dictionary. Resources or Length marks the stream. With N leading
            // to <</Off 9 0 R/Yes 10 0 R>> and AS being Yes, the resources of object 10 are
            // walked.
            if (normal->GetType() == PdfValueObjRef && states && !states->Lookup(Tsl::CString("Resources")) &&
                !states->Lookup(Tsl::CString("Length"))) {
                // An appearance per state: the one the annotation is in.
                CPdfValue* as = annot->Lookup(Tsl::CString("AS"));
                if (as && as->GetType() == PdfValueName)
                    ResourcesOf(states->Lookup(as->AsName()->GetName()));
            } else if (normal->GetType() != PdfValueObjRef && states) {
                // A stream is always an indirect object, so a dictionary held directly under N can
                // only be the map of states.
                CPdfValue* as = annot->Lookup(Tsl::CString("AS"));
                if (as && as->GetType() == PdfValueName)
                    ResourcesOf(states->Lookup(as->AsName()->GetName()));
            } else {
                ResourcesOf(normal);
            }
        }
    }

    bool Embedded(IFontDict& font, const CPdfObjRef& reference)
    {
        // A Type 3 font's glyphs are in the file itself: pdffonts counts it embedded.
        if (font.GetSubtype() == FontDictSubtype_Type3)
            return true;
        Tsl::CPtr<CPdfObject> object;
        reference.GetObject(object, Document());
        // Any of the three program keys counts as embedded. A reference that leads to no object
        // counts as not embedded.
        return object && ProgramKey(DescriptorOf(m_factory, object.Get()).Get()) != "-";
    }

    CTypifiedObjectsFactory& m_factory;
    std::map<std::int32_t, TListedFont> m_found;
    // Object numbers FirstVisit has answered for on the current page; forms, patterns and Type 3
    // fonts share the one set.
    std::set<std::int32_t> m_seen;
};

TEST(TypifiedFontsCorpus, TheFontsOfAPageAreThosePdffontsLists)
{
    std::size_t pages = 0;
    std::size_t fonts = 0;
    for (const TCorpusFile& file : Candidates()) {
        if (file.check != "0" || file.pages == "-")
            continue;
        SCOPED_TRACE(file.name);
        RoundTrip::TOpened opened = RoundTrip::Open(file.path, file.GivenPassword());
        if (!opened.document)
            continue;
        CPdfDocument& pdf = *Tsl::CheckedCast<CPdfDocument>(opened.document.Get());
        CPageFonts walk(pdf);
        const std::int32_t count = std::min<std::int32_t>(opened.document->GetPageCount(), FullWalk() ? 6 : 2);
        for (std::int32_t index = 0; index < count; ++index) {
            SCOPED_TRACE(index + 1);
            std::map<std::int32_t, TListedFont> listed;
            // When pdffonts refuses one page, the remaining pages of the file are skipped without
            // a failure.
            if (!ListedFonts(file, index + 1, listed))
                break;
            std::map<std::int32_t, TListedFont> found;
            // After an exception found stays empty, so each font pdffonts lists is reported as
            // missing as well.
            try {
                found = walk.Of(*opened.document->GetPage(index));
            } catch (Tsl::CException* e) {
                Tsl::CExceptionHolder holder(e);
                ADD_FAILURE() << "error in a typed read: " << e->GetDescription().ToUtf8();
            }
            // The two loops compare both ways: first fonts listed but not found, together with the
            // embedded state, then fonts found but not listed.
            for (const auto& [number, font] : listed) {
                const auto it = found.find(number);
                if (it == found.end()) {
                    ADD_FAILURE() << "pdffonts lists font " << number << ", the walk does not find it";
                    continue;
                }
                EXPECT_EQ(it->second.embedded, font.embedded) << number;
                ++fonts;
            }
            for (const auto& [number, font] : found)
                EXPECT_TRUE(listed.count(number)) << "the walk finds font " << number << ", pdffonts does not list it";
            ++pages;
        }
    }
    // Counts fonts present on both sides, so a run in which nothing was compared fails.
    EXPECT_GT(fonts, 0u);
    std::printf("pages compared with pdffonts: %zu, fonts: %zu\n", pages, fonts);
}

} // namespace
