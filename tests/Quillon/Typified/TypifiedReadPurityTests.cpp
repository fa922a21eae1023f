// Reads through the typed classes are pure: a file read through a sample
// class of every accessor group saves to the very bytes it saves to unread.
// The fixture holds what reads used to write into: dictionaries without their
// kind names, absent arrays, single values where arrays belong, an object
// without a dictionary, dangling references, single filters and a stream
// that does not decode.
#include "DictsWalk.h"
#include "Objects/DocumentImpl.h"
#include "Objects/PdfObjectsManager.h"
#include "Typified/TypifiedObjectsFactory.h"
#include "PdfTextBuilder.h"
#include "PixelTestSupport.h"
#include "ReadPurityTestSupport.h"
#include "RoundTripSupport.h"
#include "Typified.ActionsDict.h"
#include "Typified.AnnotationDict.h"
#include "Typified.BeadDict.h"
#include "Typified.DataDict.h"
#include "Typified.EncryptionDict.h"
#include "Typified.GroupAttributesDict.h"
#include "Typified.ImageDict.h"
#include "Typified.XObjectDict.h"
#include "Typified.MetadataStreamDict.h"
#include "Typified.ResourceDict.h"
#include "Typified.ThreadDict.h"
#include "Typified.FileSpecificationDict.h"
#include "Typified.JavaScriptActionDict.h"
#include "Typified.StructureTreeElementDict.h"
#include "Typified.OutputIntentDict.h"
#include "Typified.PageTreeNodeDict.h"
#include "Typified.CatalogDict.h"
#include "Typified.DPartDict.h"
#include "Typified.DPartRootDict.h"
#include "Typified.DeveloperExtensionsDict.h"
#include "Typified.DocumentInformationDict.h"
#include "Typified.ExtensionsDict.h"
#include "Typified.FileTrailerDict.h"
#include "Typified.LZWFlateDecodeParamDict.h"
#include "Typified.NameDict.h"
#include "Typified.NameTreeArray.h"
#include "Typified.NameTreeNode.h"
#include "Typified.OutlineDict.h"
#include "Typified.OutlineItemDict.h"
#include "Typified.PageLabelDict.h"
#include "Typified.PageLabelNumberTreeNode.h"
#include "Typified.PageObject.h"
#include "Typified.PageTreeItemArray.h"
#include "Typified.PageTreeNodeDict.h"
#include "Typified.UnorderedIntPageLabelDictArray.h"
#include "Typified.ViewerPreferencesDict.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace AT = Quillon::AutoTypified;

// The object numbers here are a contract with the tests: the reading function fetches object 20 by
// number, and the walk test expects two pages and one outline item. The references to 15 and to 95
// through 99 have no object behind them on purpose, so a number taken for a new object must not be
// one of these.
std::string Fixture()
{
    QuillonTest::CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Version /1.5 /PageLabels 9 0 R /Outlines 12 0 R /Names 13 0 R"
                  " /Extensions << /ADBE << /BaseVersion /1.7 /ExtensionLevel 3 /URL (http://x) >> >>"
                  " /Dests << /a [3 0 R /Fit] /b 99 0 R >> /Threads [98 0 R] /OpenAction [3 0 R /XYZ 0 0 0]"
                  " /Lang (en) /NeedsRendering false /DPartRoot 20 0 R"
                  " /ViewerPreferences << /Enforce /PrintScaling /PrintPageRange 3 >> >>");
    // The third kid names no object, and Count tells the two pages that exist, so the length of
    // Kids (3) and Count (2) differ.
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 97 0 R] /Count 2 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R /Rotate 0 /Dur 1"
                  " /ID <0102> /Tabs /R /TemplateInstantiated (t) /Thumb 6 0 R /B [96 0 R]"
                  " /LastModified (D:20200101000000Z) /Resources << >> /Annots 95 0 R"
                  " /PieceInfo << /X << /LastModified (D:2020) /Private 1 >> >> >>");
    // No kind name, an object without a dictionary for its resources, two
    // content streams.
    pdf.Object(4, "<< /Parent 2 0 R /MediaBox [0 0 100 100] /Contents [7 0 R 8 0 R] /Resources 11 0 R"
                  " /Group 11 0 R /CropBox /Wrong >>");
    // The bytes are plain text under a Flate filter, so decoding them fails. The filter and its
    // parameters stand as single values, where stream 8 below has arrays of one.
    pdf.Stream(5, "/Filter /FlateDecode /DecodeParms << /Predictor 1 >>", "not flate data");
    // The abbreviated filter name stands for ASCIIHexDecode, so the data decodes to the three
    // bytes ABC.
    pdf.Stream(6, "/Filter /AHx", "414243>");
    pdf.Stream(7, "", "q Q");
    // The null holds the place of the parameters of the one filter, so asking for the parameters
    // at index 0 meets an element that is no dictionary.
    pdf.Stream(8, "/Filter [/ASCIIHexDecode] /DecodeParms [null]", "2071>");
    // Label 0 is a direct dictionary, while label 1 refers to an object that is not defined.
    // Limits is an integer where a pair belongs.
    pdf.Object(9, "<< /Nums [0 << /S /D >> 1 15 0 R] /Limits 0 >>");
    // Page 4 names this object for both Resources and Group: the reference resolves, but to null,
    // which is another case than a reference to no object.
    pdf.Object(11, "null");
    // First and Last name the same item, so a walk reaches object 14 by two ways.
    pdf.Object(12, "<< /First 14 0 R /Last 14 0 R /Count 1 >>");
    pdf.Object(13, "<< /Dests 16 0 R >>");
    pdf.Object(14, "<< /Title (A) /Parent 12 0 R /Dest [3 0 R /Fit] /C [1 0 0] >>");
    pdf.Object(16, "<< /Names [(a) [3 0 R /Fit] (b) 99 0 R] /Limits [(a) (b)] >>");
    pdf.Object(20, "<< /Type /DPartRoot /DPartRootNode 21 0 R /NodeNameList /Single >>");
    pdf.Object(21, "<< /Parent 20 0 R /DParts [[22 0 R]] /DPM << /K 3 0 R >> >>");
    pdf.Object(22, "<< /Type /DPart /Parent 21 0 R /Start 3 0 R >>");
    // MyKey is no standard key of the information dictionary. It is what the custom key getters
    // have to find, by index and by name.
    pdf.Object(30, "<< /Title (T) /CreationDate (D:2020) /MyKey (custom) /Trapped /Unknown >>");
    // Size is one more than the highest object number, 30. An object added with a higher number
    // has to raise it.
    pdf.Table("/Size 31 /Root 1 0 R /Info 30 0 R");
    pdf.StartXref();
    return pdf.Text();
}

// Every read of the typed accessors of one class of each group.
void ReadThroughTheClasses(Quillon::IPdfDocument& document)
{
    // Nearly all results below are dropped: what counts is that the getters run, as the caller
    // compares the saved bytes afterwards. A getter added to a typed class is covered here once it
    // is called, best on a key the fixture leaves out or holds in the wrong form.
    AT::IFileTrailerDict* trailer = document.GetTrailer();
    trailer->GetSize();
    trailer->GetIDCount();
    trailer->GetEncrypt();
    Tsl::CPtr<AT::IDocumentInformationDict> info = trailer->GetInfo();
    // A failed ASSERT returns from this function only, which is why the function must return void.
    // It guards the calls through the pointer below.
    ASSERT_TRUE(info);
    info->GetTitle();
    // The date in the fixture holds a year alone, and ModDate below is absent, so a partial and a
    // missing date are both read.
    info->GetCreationDate();
    info->GetCreationDateAsText();
    info->GetModDate();
    info->GetTrapped();
    for (std::int32_t i = 0; i < info->GetCustomKeyCount(); ++i) {
        info->GetCustomKeyKeyAt(i);
        info->GetCustomKeyAt(i);
    }
    info->GetCustomKeyEntry(Tsl::CString("MyKey"));

    Tsl::CPtr<AT::ICatalogDict> catalog = trailer->GetRoot();
    ASSERT_TRUE(catalog);
    catalog->GetVersion();
    catalog->GetLang();
    catalog->GetNeedsRendering();
    catalog->GetPageLayout();
    // The open action is an array, that is a destination. It is asked for as an action dictionary
    // as well, so the getter of the kind that does not fit runs too.
    catalog->GetOpenActionKind();
    catalog->GetOpenActionAsDestination();
    catalog->GetOpenActionAsActionsDict();
    for (std::int32_t i = 0; i < catalog->GetThreadsCount(); ++i)
        catalog->GetThreadsAt(i);
    for (std::int32_t i = 0; i < catalog->GetDestsCount(); ++i) {
        catalog->GetDestsKeyAt(i);
        catalog->GetDestsAt(i);
    }
    // This entry refers to no object. It is read by its name here and by its index in the loop
    // above, as these are separate getters.
    catalog->GetDestsEntry(Tsl::CString("b"));
    // The catalog holds none of the four keys read from here on, so these are reads of absent
    // arrays and an absent stream.
    catalog->GetOutputIntentsCount();
    catalog->GetAFCount();
    catalog->GetMetadata();
    catalog->GetPieceInfoCount();

    Tsl::CPtr<AT::IExtensionsDict> extensions = catalog->GetExtensions();
    ASSERT_TRUE(extensions);
    for (std::int32_t i = 0; i < extensions->GetOtherKeysCount(); ++i) {
        extensions->GetOtherKeysKeyAt(i);
        if (Tsl::CPtr<AT::IDeveloperExtensionsDict> developer = extensions->GetOtherKeysAt(i)) {
            developer->GetBaseVersion();
            developer->GetExtensionLevel();
            developer->HasURL();
        }
    }

    Tsl::CPtr<AT::IViewerPreferencesDict> preferences = catalog->GetViewerPreferences();
    ASSERT_TRUE(preferences);
    // Enforce is a single name and PrintPageRange a single integer, each where an array belongs.
    // Putting an array around the value during the read would change the saved bytes.
    for (std::int32_t i = 0; i < preferences->GetEnforceCount(); ++i)
        preferences->GetEnforceAt(i);
    for (std::int32_t i = 0; i < preferences->GetPrintPageRangeCount(); ++i)
        preferences->GetPrintPageRangeAt(i);
    // Enforce names this key, but the dictionary has no such entry, so this reads an absent key.
    preferences->GetPrintScaling();

    Tsl::CPtr<AT::IPageLabelNumberTreeNode> labels = catalog->GetPageLabels();
    ASSERT_TRUE(labels);
    for (std::int32_t i = 0; i < labels->GetLimitsCount(); ++i)
        labels->GetLimitsAt(i);
    labels->GetKidsCount();
    if (Tsl::CPtr<AT::IUnorderedIntPageLabelDictArray> nums = labels->GetNums()) {
        for (std::int32_t i = 0; i < nums->GetCount(); ++i) {
            nums->GetKeyAt(i);
            // A label may come back null, since the second value of the fixture refers to an
            // object that is not there.
            if (Tsl::CPtr<AT::IPageLabelDict> label = nums->GetPageLabelAt(i))
                label->GetS();
        }
    }

    Tsl::CPtr<AT::IOutlineDict> outlines = catalog->GetOutlines();
    ASSERT_TRUE(outlines);
    if (Tsl::CPtr<AT::IOutlineItemDict> item = outlines->GetFirst()) {
        item->GetTitle();
        item->GetDest();
        item->GetC();
        // The item has neither Next nor A, so both calls read absent keys.
        item->GetNext();
        item->GetA();
    }

    Tsl::CPtr<AT::INameDict> names = catalog->GetNames();
    ASSERT_TRUE(names);
    names->GetJavaScript();
    if (Tsl::CPtr<AT::INameTreeNode> dests = names->GetDests()) {
        Tsl::CArray<unsigned char> bytes;
        for (std::int32_t i = 0; i < dests->GetLimitsCount(); ++i)
            dests->GetLimitsAt(i, bytes);
        dests->GetKidsCount();
        if (Tsl::CPtr<AT::INameTreeArray> leaf = dests->GetNames()) {
            for (std::int32_t i = 0; i < leaf->GetCount(); ++i) {
                // Each element is asked for as a byte string, a text string, a destination and an
                // object, whatever its kind, so that the getters also run on values that do not
                // fit them.
                leaf->GetElementKind(i);
                leaf->GetByteStringAt(i, bytes);
                leaf->GetTextStringAt(i);
                leaf->GetDestAt(i);
                leaf->GetObjectAt(i);
            }
        }
    }

    // The document-parts root, by its class's registered name.
    Quillon::IDocument& own = *Tsl::CheckedCast<Quillon::IDocument>(&document);
    // Number 20 and generation 0 have to match the DPartRoot object of the fixture.
    Tsl::CPtr<Quillon::CPdfObject> partsObject = own.GetTypifiedFactory()->GetDocument()->GetObjectsManager().GetObject(20, 0);
    ASSERT_TRUE(partsObject);
    Tsl::CPtr<AT::ITypifiedItem> partsItem;
    own.GetTypifiedFactory()->CreateTypified(partsItem, Tsl::CUnicodeString(u"Typified.DPartRootDict"),
                                             partsObject.Get());
    // The factory hands back the general item type. The cast gives null for an item of another
    // class as for no item, and the ASSERT below catches both.
    Tsl::CPtr<AT::IDPartRootDict> parts(dynamic_cast<AT::IDPartRootDict*>(partsItem.Get()));
    ASSERT_TRUE(parts);
    for (std::int32_t i = 0; i < parts->GetNodeNameListCount(); ++i)
        parts->GetNodeNameListAt(i);
    if (Tsl::CPtr<AT::IDPartDict> node = parts->GetDPartRootNode()) {
        node->GetParentKind();
        // The parent of this node is the root dictionary itself, so the getter is asked for the
        // kind that stands there.
        node->GetParentAsDPartRootDict();
        node->GetDPartsCount();
        // This node has no Start; its child, object 22, has one. An absent reference is read here.
        node->GetStart();
        for (std::int32_t i = 0; i < node->GetDPMCount(); ++i) {
            node->GetDPMKeyAt(i);
            node->GetDPMAt(i);
        }
    }

    Tsl::CPtr<AT::IPageTreeNodeDict> root = catalog->GetPages();
    ASSERT_TRUE(root);
    root->GetCount();
    root->GetMediaBox();
    Tsl::CPtr<AT::IPageTreeItemArray> kids = root->GetKids();
    ASSERT_TRUE(kids);
    for (std::int32_t i = 0; i < kids->GetCount(); ++i) {
        kids->GetElementKind(i);
        // Each kid is read as a tree node and as a page, though it can be one of them at most. The
        // getter of the wrong kind must not write a Type name into the kid to make it fit.
        kids->GetPageTreeNodeDictAt(i);
        Tsl::CPtr<AT::IPageObject> page = kids->GetPageObjectAt(i);
        if (!page)
            continue;
        page->GetParent();
        page->GetLastModified();
        page->GetLastModifiedAsText();
        page->GetMediaBox();
        // Page 4 holds a name here instead of a rectangle, and page 3 has no CropBox at all.
        page->GetCropBox();
        page->GetRotate();
        page->GetDur();
        page->GetTabs();
        page->GetTemplateInstantiated();
        // For page 3 this is an empty dictionary, for page 4 the object that holds null. Neither
        // may gain entries by being read.
        page->GetResources();
        page->GetGroup();
        page->GetMetadata();
        Tsl::CArray<unsigned char> id;
        page->GetID(id);
        for (std::int32_t b = 0; b < page->GetBCount(); ++b)
            page->GetBAt(b);
        for (std::int32_t a = 0; a < page->GetAnnotsCount(); ++a)
            page->GetAnnotsAt(a);
        for (std::int32_t p = 0; p < page->GetPieceInfoCount(); ++p) {
            page->GetPieceInfoKeyAt(p);
            page->GetPieceInfoAt(p);
        }
        std::vector<Tsl::CPtr<AT::ITypifiedStream>> streams;
        // Contents is a single reference on page 3 and an array of two on page 4, and both are
        // read through the same indexed getters.
        for (std::int32_t c = 0; c < page->GetContentsCount(); ++c)
            streams.push_back(page->GetContentsAt(c));
        streams.push_back(page->GetThumb());
        for (const Tsl::CPtr<AT::ITypifiedStream>& stream : streams) {
            // Null streams go into the list unchecked, for instance the thumbnail page 4 does not
            // have, and are dropped here.
            if (!stream)
                continue;
            unsigned char buffer[16];
            // Reading the data runs the filters, which fail for object 5. The result is ignored,
            // as a failed decode has to leave the stream as it was just like a successful one.
            stream->Read(0, buffer, sizeof buffer);
            stream->GetLength();
            for (std::int32_t f = 0; f < stream->GetFilterCount(); ++f) {
                stream->GetFilter(f);
                Tsl::CPtr<AT::IFilterParamDict> params = stream->GetFilterParams(f);
                // A dynamic_cast of a null pointer is null, so parameters that are absent need no
                // check of their own.
                if (auto* flate = dynamic_cast<AT::ILZWFlateDecodeParamDict*>(params.Get()))
                    flate->GetPredictor();
            }
        }
    }
}

TEST(TypifiedReadPurity, ReadsThroughEveryGroupChangeNoSavedByte)
{
    // The fixture is passed as text and the reads as a callback, so the helper decides when the
    // document is opened, read and saved.
    PurityTest::ExpectReadsPure(Fixture(), "quillon-purity",
                                [](Quillon::IPdfDocument& document) { ReadThroughTheClasses(document); });
}

TEST(TypifiedReadPurity, TheTypedWalkOfEveryKeyChangesNoSavedByte)
{
    PurityTest::ExpectReadsPure(Fixture(), "quillon-purity", [](Quillon::IPdfDocument& document) {
        // Where the test above calls chosen getters by hand, the walk goes through the keys of the
        // dictionaries it finds. The counts below prove that it did reach them; a walk that met
        // nothing would change no byte either.
        const QuillonDicts::TWalkResult result = QuillonDicts::CDictsWalk(document).Run();
        EXPECT_EQ(result.internalErrors, 0) << result.firstInternalError;
        // The page without its kind name is read as a page, from where it
        // stands; the resources object holding null is no dictionary.
        EXPECT_EQ(result.classes.at("PageObject").dictionaries, 2);
        // First and Last both lead to object 14, so a count of 1 also shows that an item reached
        // twice is counted once.
        EXPECT_EQ(result.classes.at("OutlineItemDict").dictionaries, 1);
        EXPECT_EQ(result.classes.count("DPartRootDict"), 1u); // reached untyped, known by its Type
        // MyKey is the one that must be found. The bound is a lower one, so a further custom key
        // in the fixture does not break the test.
        EXPECT_GE(result.classes.at("DocumentInformationDict").customKeys, 1);
        EXPECT_GE(result.classes.at("PageObject").wrongKind, 1); // CropBox /Wrong
    });
}

// A file whose object 5 holds nothing: its cross-reference row points at
// `text`, which is no object of that number or its header over content that
// does not parse. The catalog and the trailer name it through their extra
// entries.
std::string FileWithEmptyObject(const std::string& text, const std::string& catalog, const std::string& trailer)
{
    QuillonTest::CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R" + catalog + " >>");
    pdf.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    // The position has to be taken before the text is written, so that the row of object 5 points
    // at the first byte of the text.
    const std::int64_t offset = pdf.Position();
    pdf.Raw(text);
    // The rows are given by hand because object 5 is written raw. Each holds number, kind, offset
    // and generation. Numbers 3 and 4 are listed as free, which the test of missing objects at the
    // end relies on, and Size 6 covers numbers 0 to 5, so 7 lies outside the table.
    pdf.Table("/Size 6 /Root 1 0 R" + trailer, {{0, 'f', 0, 65535},
                                                {1, 'n', pdf.OffsetOf(1), 0},
                                                {2, 'n', pdf.OffsetOf(2), 0},
                                                {3, 'f', 0, 0},
                                                {4, 'f', 0, 0},
                                                {5, 'n', offset, 0}});
    pdf.StartXref();
    return pdf.Text();
}

// The header is well formed and carries the number of the table row, so the object is found. A
// lone closing parenthesis begins no PDF value, so its content cannot be parsed.
const std::string UnparsedObject = "5 0 obj\n)\nendobj\n";

// The information dictionary is object 5, placed (at its header over
// content that does not parse) or not (no object at the row's offset).
std::string FileWithEmptyInformation(bool placed)
{
    return FileWithEmptyObject(placed ? UnparsedObject : "no object here\n", "", " /Info 5 0 R");
}

TEST(TypifiedReadPurity, AWrapOfAFileObjectThatHoldsNothingLeavesItSoAndAnEditGivesItADictionary)
{
    struct TCase {
        bool placed;
        bool wraps; // whether the trailer's getter gives an item
    };
    // No object at the row's offset: the reference names none. Content that
    // does not parse: the file's object, holding nothing.
    for (const TCase c : {TCase{false, false}, TCase{true, true}}) {
        SCOPED_TRACE(c.placed ? "content that does not parse" : "no object at the row's offset");
        PurityTest::ExpectReadsPure(
            FileWithEmptyInformation(c.placed), "quillon-purity-empty", [&](Quillon::IPdfDocument& document) {
                Tsl::CPtr<AT::IDocumentInformationDict> info = document.GetTrailer()->GetInfo();
                // The wrapper's presence is compared with what the case expects, so a wrapper
                // given for a reference that names no object fails as much as one missing for the
                // placed object.
                EXPECT_EQ(static_cast<bool>(info), c.wraps);
                if (info) {
                    EXPECT_TRUE(info->GetTitle().IsEmpty());
                    // An empty title alone would not tell an absent key from an empty string, so
                    // the key's presence is asked for too.
                    EXPECT_FALSE(info->HasTitle());
                }
                const QuillonDicts::TWalkResult result = QuillonDicts::CDictsWalk(document).Run();
                EXPECT_EQ(result.internalErrors, 0) << result.firstInternalError;
            });
        // Without an item there is nothing to edit through, so the rest runs for the placed object
        // alone.
        if (!c.wraps)
            continue;
        // An edit through the wrapper gives the object its dictionary.
        const auto folder =
            std::filesystem::temp_directory_path() / ("quillon-empty-info-" + std::to_string(::getpid()));
        // The process id in the name keeps test processes that run at the same time out of each
        // other's files.
        std::filesystem::create_directories(folder);
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before it is opened below. Binary mode keeps the byte offsets of the cross-reference
        // table right.
        std::ofstream(folder / "in.pdf", std::ios::binary) << FileWithEmptyInformation(c.placed);
        {
            RoundTrip::TOpened opened = RoundTrip::Open(folder / "in.pdf", "");
            ASSERT_TRUE(opened.document) << opened.error;
            Tsl::CPtr<AT::IDocumentInformationDict> info = opened.document->GetTrailer()->GetInfo();
            ASSERT_TRUE(info);
            info->SetTitle(Tsl::CUnicodeString::FromUtf8("Edited"));
            // The title is read through a wrapper got anew from the trailer, so the edit must have
            // reached the document and not just the wrapper it was made through.
            EXPECT_EQ(opened.document->GetTrailer()->GetInfo()->GetTitle().ToUtf8(), "Edited");
            EXPECT_FALSE(PurityTest::SaveWithIdentifier(*opened.document, folder / "out.pdf").empty());
        }
        {
            // The saved file holds the dictionary the edit made.
            RoundTrip::TOpened saved = RoundTrip::Open(folder / "out.pdf", "");
            ASSERT_TRUE(saved.document) << saved.error;
            Tsl::CPtr<AT::IDocumentInformationDict> info = saved.document->GetTrailer()->GetInfo();
            ASSERT_TRUE(info);
            EXPECT_EQ(info->GetTitle().ToUtf8(), "Edited");
        }
        std::error_code ignored;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail the test.
        std::filesystem::remove_all(folder, ignored);
    }
}

// The outlines are object 5, its header over content that does not parse.
// (An object with no body at all reads as an empty dictionary of the
// file's, and is not one of these.)
std::string FileWithEmptyOutlines()
{
    return FileWithEmptyObject(UnparsedObject, " /Outlines 5 0 R", "");
}

TEST(TypifiedReadPurity, TheFirstEditOfAFileObjectThatHoldsNothingWritesItsClassFixedNames)
{
    // A read writes nothing, the fixed names neither.
    PurityTest::ExpectReadsPure(
        FileWithEmptyOutlines(), "quillon-purity-outlines", [](Quillon::IPdfDocument& document) {
            Tsl::CPtr<AT::IOutlineDict> outlines = document.GetTrailer()->GetRoot()->GetOutlines();
            ASSERT_TRUE(outlines);
            // Both the fixed name and an ordinary key are checked, since a wrap that filled in the
            // class's names would show in the first alone.
            EXPECT_FALSE(outlines->HasType());
            EXPECT_FALSE(outlines->HasCount());
        });
    const auto folder =
        std::filesystem::temp_directory_path() / ("quillon-empty-outlines-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "in.pdf", std::ios::binary) << FileWithEmptyOutlines();
    {
        RoundTrip::TOpened opened = RoundTrip::Open(folder / "in.pdf", "");
        ASSERT_TRUE(opened.document) << opened.error;
        Tsl::CPtr<AT::IOutlineDict> outlines = opened.document->GetTrailer()->GetRoot()->GetOutlines();
        ASSERT_TRUE(outlines);
        // Count is the one key set here, so a Type found afterwards was written along with it.
        // Zero has to be stored as a value and not be taken for an absent key.
        outlines->SetCount(0);
        // The edit made the dictionary, a valid one of its class.
        EXPECT_TRUE(outlines->HasType());
        EXPECT_FALSE(PurityTest::SaveWithIdentifier(*opened.document, folder / "out.pdf").empty());
    }
    {
        // The saved dictionary holds the fixed name and the key set.
        RoundTrip::TOpened saved = RoundTrip::Open(folder / "out.pdf", "");
        ASSERT_TRUE(saved.document) << saved.error;
        Tsl::CPtr<AT::IOutlineDict> outlines = saved.document->GetTrailer()->GetRoot()->GetOutlines();
        ASSERT_TRUE(outlines);
        EXPECT_TRUE(outlines->HasType());
        EXPECT_EQ(outlines->GetCount(), 0);
    }
    // qpdf judges the file independently of the library that wrote it, and exits with 0 where it
    // finds neither errors nor warnings.
    const RoundTrip::TQpdfCheck check = RoundTrip::QpdfCheck(folder / "out.pdf", "");
    EXPECT_EQ(check.exitCode, 0) << check.Problems((folder / "out.pdf").string());
    // Asking for object 5 by number relies on the save keeping the numbers, and shows that the
    // edit filled the file's own object and did not put a new one beside it.
    const RoundTrip::TToolRun shown = RoundTrip::RunTool(
        {RoundTrip::Qpdf(), "--show-object=5", (folder / "out.pdf").string()}, RoundTrip::ToolSeconds);
    EXPECT_NE(shown.out.find("/Type /Outlines"), std::string::npos) << shown.out;
    // The printed text shows that the key itself is stored, which a getter's answer of 0 does not
    // tell. The searches rest on qpdf's spacing, one blank between key and value.
    EXPECT_NE(shown.out.find("/Count 0"), std::string::npos) << shown.out;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// A page that draws /Im0 over the whole of its 40 by 40 points, the image
// being object 5, its header over content that does not parse.
std::string PageWithUnreadableImage()
{
    QuillonTest::CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 40 40] /Contents 4 0 R"
                  " /Resources << /XObject << /Im0 5 0 R >> >> >>");
    // An image is drawn into the unit square, and the matrix scales that square to 40 by 40, so
    // the image covers the whole page.
    pdf.Stream(4, "", "q 40 0 0 40 0 0 cm /Im0 Do Q");
    const std::int64_t offset = pdf.Position();
    pdf.Raw(UnparsedObject);
    pdf.Table("/Size 6 /Root 1 0 R", {{0, 'f', 0, 65535},
                                      {1, 'n', pdf.OffsetOf(1), 0},
                                      {2, 'n', pdf.OffsetOf(2), 0},
                                      {3, 'n', pdf.OffsetOf(3), 0},
                                      {4, 'n', pdf.OffsetOf(4), 0},
                                      {5, 'n', offset, 0}});
    pdf.StartXref();
    return pdf.Text();
}

TEST(TypifiedReadPurity, AnImageMadeOverAFileObjectThatHoldsNothingIsAnImageWhicheverEditComesFirst)
{
    // The first edit of the image object, by way of its typed stream (its
    // data, the data's length, a filter) or of its own keys: each writes the
    // image's kind names, so that both renderers draw it.
    enum class TFirst { Data, Length, Filter, Key };
    struct TCase {
        const char* what;
        TFirst first;
    };
    // A 2 by 2 grey image: black above, white below.
    const std::string samples("\x00\x00\xff\xff", 4);
    // Each case starts from a fresh file, because only the first edit meets an object that holds
    // nothing.
    for (const TCase c : {TCase{"the data", TFirst::Data}, TCase{"the data's length", TFirst::Length},
                          TCase{"a filter", TFirst::Filter}, TCase{"a key", TFirst::Key}}) {
        SCOPED_TRACE(c.what);
        const auto folder =
            std::filesystem::temp_directory_path() / ("quillon-empty-image-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "in.pdf", std::ios::binary) << PageWithUnreadableImage();
        {
            RoundTrip::TOpened opened = RoundTrip::Open(folder / "in.pdf", "");
            ASSERT_TRUE(opened.document) << opened.error;
            // The resources hand the object out as a general XObject, as it has no Subtype to tell
            // its kind.
            Tsl::CPtr<AT::IXObjectDict> held =
                opened.document->GetPage(0)->GetResources()->GetXObjectEntry(Tsl::CString("Im0"));
            ASSERT_TRUE(held);
            // The object cannot say that it is an image, so the class is named to the factory,
            // which binds it to the same object.
            Tsl::CPtr<AT::ITypifiedItem> bound;
            Tsl::CheckedCast<Quillon::CDocument>(opened.document.Get())
                ->GetTypifiedFactory()
                ->CreateTypified(bound, Tsl::CUnicodeString(u"Typified.ImageDict"), held->GetObject().Get());
            Tsl::CPtr<AT::IImageDict> image(dynamic_cast<AT::IImageDict*>(bound.Get()));
            ASSERT_TRUE(image);
            Tsl::CPtr<AT::ITypifiedStream> stream = image->GetStream();
            ASSERT_TRUE(stream);
            // Nothing may edit the image before this switch, or the case would no longer test the
            // first edit it names.
            switch (c.first) {
            case TFirst::Data:
                stream->Write(samples.data(), static_cast<std::int32_t>(samples.size()));
                break;
            case TFirst::Length:
                stream->SetLength(0);
                break;
            case TFirst::Filter:
                EXPECT_FALSE(stream->AddFilter(Quillon::StreamFilter_ASCIIHexDecode, false));
                // The filter is taken off again at once, because the samples are raw grey bytes
                // and not hexadecimal digits.
                stream->RemoveFilter(0);
                break;
            case TFirst::Key:
                image->SetWidth(2);
                break;
            }
            // The data case has written its samples already; the others have made their first edit
            // and get the samples now, so all four end as the same image.
            if (c.first != TFirst::Data)
                stream->Write(samples.data(), static_cast<std::int32_t>(samples.size()));
            image->SetWidth(2);
            image->SetHeight(2);
            // With 2 by 2 samples of one grey component at 8 bits, the image needs 2 * 2 * 1 = 4
            // bytes, the length of the samples.
            image->SetBitsPerComponent(8);
            image->GetOrCreateColorSpace()->SetFamily(Quillon::ColourSpaceFamily_DeviceGray);
            EXPECT_FALSE(PurityTest::SaveWithIdentifier(*opened.document, folder / "out.pdf").empty());
        }
        const std::string out = (folder / "out.pdf").string();
        const RoundTrip::TQpdfCheck check = RoundTrip::QpdfCheck(folder / "out.pdf", "");
        EXPECT_EQ(check.exitCode, 0) << check.Problems(out);
        const RoundTrip::TToolRun shown =
            RoundTrip::RunTool({RoundTrip::Qpdf(), "--show-object=5", out}, RoundTrip::ToolSeconds);
        // No step above sets Subtype or Type, so finding both shows that the first edit wrote
        // them.
        EXPECT_NE(shown.out.find("/Subtype /Image"), std::string::npos) << shown.out;
        EXPECT_NE(shown.out.find("/Type /XObject"), std::string::npos) << shown.out;
        // Both renderers take the image without a word and draw it: the top
        // half black, the bottom half white.
        const RoundTrip::TToolRun poppler = RoundTrip::RunTool(
            {PixelTest::PdfToPpm(), "-r", "72", "-singlefile", out, (folder / "poppler").string()}, 60.0);
        EXPECT_EQ(poppler.exitCode, 0) << poppler.err;
        EXPECT_EQ(poppler.err, "");
        // At 72 dots per inch a point is one pixel, so the page comes out as 40 by 40 pixels, the
        // size the positions checked below count on.
        const RoundTrip::TToolRun mupdf = RoundTrip::RunTool(
            {PixelTest::Mutool(), "draw", "-r", "72", "-o", (folder / "mupdf.ppm").string(), out, "1"}, 60.0);
        EXPECT_EQ(mupdf.exitCode, 0) << mupdf.err;
        // Only a complaint about the subtype fails here, while for poppler any message at all
        // does.
        EXPECT_EQ(mupdf.err.find("subtype"), std::string::npos) << mupdf.err;
        for (const std::filesystem::path& drawn : {folder / "poppler.ppm", folder / "mupdf.ppm"}) {
            SCOPED_TRACE(drawn.filename().string());
            const std::string ppm = QuillonTest::ReadWholeFile(drawn);
            // Each sample covers 20 by 20 pixels, so rows 10 and 30 lie in the middle of the upper
            // and the lower half, clear of the edge at 20. Column 20 is where two samples meet,
            // but those of one row are equal. The black pixel proves that the image was drawn, as
            // an empty page is white in both places.
            EXPECT_EQ(PixelTest::PixelAt(ppm, 20, 10).r, 0);
            EXPECT_EQ(PixelTest::PixelAt(ppm, 20, 30).r, 255);
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}

TEST(TypifiedReadPurity, AReadThroughAReferenceToAMissingObjectMakesNone)
{
    struct TCase {
        const char* name;
        const char* catalog;
    };
    // The outlines name an object the file does not hold: one the
    // cross-reference table lacks, or one it lists as free.
    for (const TCase c :
         {TCase{"a number the table lacks", " /Outlines 7 0 R"}, TCase{"a free number", " /Outlines 4 0 R"}}) {
        SCOPED_TRACE(c.name);
        // Object 5 is a proper empty dictionary this time, so the table has no bad row and the
        // reference from the catalog is the one thing out of order.
        PurityTest::ExpectReadsPure(FileWithEmptyObject("5 0 obj\n<< >>\nendobj\n", c.catalog, ""),
                                    "quillon-purity-missing", [](Quillon::IPdfDocument& document) {
                                        // The getter has to answer null. Making an object for the
                                        // number to hand out a wrapper would add it to the saved
                                        // file.
                                        EXPECT_FALSE(document.GetTrailer()->GetRoot()->GetOutlines());
                                        const QuillonDicts::TWalkResult result =
                                            QuillonDicts::CDictsWalk(document).Run();
                                        EXPECT_EQ(result.internalErrors, 0) << result.firstInternalError;
                                    });
    }
}

} // namespace
