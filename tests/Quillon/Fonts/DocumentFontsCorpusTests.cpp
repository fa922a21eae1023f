// Every font dictionary of corpus files made into a font through the document's font
// storage: no internal error, and the widths of simple fonts are those of their /Widths.
// A sample by default; QUILLON_FONTS_FULL_CORPUS=1 walks every file.
#include "Fonts/PdfFontImpl.h"
#include "Fonts/PdfFontStorage.h"

#include "CorpusManifest.h"
#include "RoundTripSupport.h"
#include "TypifiedTestSupport.h"
#include "Typified.FontDescriptorDict.h"
#include "Typified.FontDict.h"
#include "Typified.SimpleFontDict.h"

#include "Objects/PdfObjectsManager.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

namespace AT = Quillon::AutoTypified;

// One tally runs through all files of a test. A font is counted in fonts once the storage has
// returned it, so one whose making fails is not among them.
struct CTally {
    int fonts = 0;
    int notBuilt = 0; // fonts of a kind this build does not make
    int widthsChecked = 0;
};

// The widths of a simple font with /Widths and a descriptor are its own entries.
void CheckWidths(AT::IFontDict& dictionary, PdfFonts::CPdfFontImpl& font, const std::string& where, CTally& tally)
{
    // Other kinds are left out because their widths need not come from /Widths: a standard font
    // keeps its own metrics even when the dictionary has that array.
    if (font.GetFontKind() != PdfFonts::FontKind_Simple)
        return;
    const Tsl::CPtr<AT::ISimpleFontDict> simple = dictionary.AsSimpleFontDict();
    if (!simple || !simple->GetFontDescriptor() || simple->GetWidthsCount() == 0)
        return;
    const std::int64_t first = simple->GetFirstChar();
    const std::int32_t count = simple->GetWidthsCount();
    // Entry i belongs to code FirstChar + i. With /FirstChar 32 and /LastChar 40 entries 0 to 8
    // are compared and a tenth is skipped, as are codes below 0. The loop ends at 256 because
    // these codes are one byte.
    for (std::int32_t i = 0; i < count && first + i < 256; ++i) {
        if (first + i < 0 || first + i > simple->GetLastChar())
            continue;
        const double expected = simple->GetWidthsAt(i);
        const double width = font.GetCodeWidth(PdfFonts::CFontCode(static_cast<std::uint16_t>(first + i), false));
        EXPECT_NEAR(width, expected, 1e-6) << where << " code " << first + i;
        ++tally.widthsChecked;
    }
}

void WalkFonts(const QuillonTest::TCorpusFile& file, CTally& tally)
{
    // A file that does not open adds nothing to the tally and is no failure here.
    RoundTrip::TOpened opened = RoundTrip::Open(file.path, file.GivenPassword());
    if (!opened.document)
        return;
    PdfFonts::IPdfFontStorage* storage = opened.document->GetFontStorage();
    ASSERT_NE(storage, nullptr);
    Quillon::CPdfObjectsManager& objects =
        Tsl::CheckedCast<Quillon::IDocument>(opened.document.Get())->GetTypifiedFactory()->GetDocument()->GetObjectsManager();
    // The cap bounds the walk for a file that claims a huge highest object number.
    const std::int32_t highest = std::min(objects.GetMaxObjectNumber(), 200000);
    for (std::int32_t number = 1; number <= highest; ++number) {
        Tsl::CPtr<AT::IFontDict> dictionary;
        try {
            Tsl::CPtr<Quillon::CPdfObject> object = objects.GetObject(number, 0);
            const Tsl::CPtr<Quillon::CPdfValue> value = object ? object->GetValue() : nullptr;
            if (!value || value->GetType() != Quillon::PdfValueDictionary)
                continue;
            // The raw value is looked at first, so that only dictionaries whose /Type is the name
            // Font are asked for as typified ones. Each type is checked before the value is cast.
            const Quillon::CPdfValue* type = value->AsDictionary()->Lookup(Tsl::CString("Type"));
            if (!type || type->GetType() != Quillon::PdfValueName || type->AsName()->GetName().Std() != "Font")
                continue;
            dictionary = TypifiedTest::ItemOf<AT::IFontDict>(*opened.document, u"Typified.FontDict", number);
        } catch (Tsl::CCheckException* e) {
            Tsl::CExceptionHolder holder(e);
            continue; // damage of the object itself is the reader's to report
        }
        if (!dictionary)
            continue;
        const std::string where = file.name + " object " + std::to_string(number);
        try {
            // A null font is a valid answer, for example for a dictionary without /Subtype, and is
            // not counted.
            PdfFonts::IPdfFont* font = storage->GetFontForDictionary(dictionary.Get());
            if (!font)
                continue;
            ++tally.fonts;
            auto* impl = dynamic_cast<PdfFonts::CPdfFontImpl*>(font);
            ASSERT_NE(impl, nullptr) << where;
            // Every one-byte code is tried, whatever the kind of font. The text is dropped, since
            // the call only has to finish without an exception. A width of -1 for a code without a
            // glyph passes; only NaN fails.
            for (int code = 0; code < 256; ++code) {
                const PdfFonts::CFontCode fontCode(static_cast<std::uint16_t>(code), false);
                font->CodeToUnicode(fontCode);
                EXPECT_FALSE(std::isnan(font->GetCodeWidth(fontCode))) << where;
            }
            CheckWidths(*dictionary, *impl, where, tally);
        } catch (Tsl::CCheckException* e) {
            Tsl::CExceptionHolder holder(e);
            // Two errors are accepted: a feature that is not implemented, which is tallied, and an
            // invalid file. Any other identifier fails the test.
            if (std::string(e->GetError().GetId()) == "ERR_QUILLON_FEATURE_NOT_IMPLEMENTED")
                ++tally.notBuilt;
            else
                EXPECT_EQ(e->GetError().GetId(), std::string("ERR_QUILLON_INVALID_FILE")) << where;
        } catch (Tsl::CInternalException* e) {
            Tsl::CExceptionHolder holder(e);
            // The failure is recorded without leaving the function, so the remaining objects of
            // the file are still walked.
            ADD_FAILURE() << where << ": internal error " << e->GetDescription().ToUtf8();
        }
    }
}

TEST(DocumentFontsCorpus, EveryFontDictionaryGivesAFontWithItsOwnWidths)
{
    std::vector<QuillonTest::TCorpusFile> files;
    for (const auto& file : QuillonTest::CorpusFiles())
        if (file.QpdfOpens() && file.password != "?")
            files.push_back(file);
    // The sample is taken after the filter, so none of its 24 places goes to a file that would be
    // left out.
    if (!QuillonTest::EnvIsOne("QUILLON_FONTS_FULL_CORPUS"))
        files = QuillonTest::SpreadSample(files, 24);
    CTally tally;
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        WalkFonts(file, tally);
    }
    // Without this check the test would pass even if no file opened or no font was made.
    EXPECT_GT(tally.fonts, 0);
    std::printf("fonts %d, not built %d, widths checked %d\n", tally.fonts, tally.notBuilt,
                tally.widthsChecked);
}

} // namespace
