// Every DA string of the corpus: parsed, written and parsed again, it gives
// the same record (font name and size, character spacing, colour). A sample
// of the files whose bytes name a DA where they stand;
// QUILLON_DA_FULL_CORPUS=1 walks every file.
#include "CorpusManifest.h"
#include "DirectValueWalk.h"
#include "Objects/PdfObject.h"
#include "Quillon/DefaultAppearanceParser.h"
#include "RoundTripSupport.h"
#include "Values/PdfEntities.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace Quillon;
using QuillonTest::TCorpusFile;

// Cap on a sample run. Candidates stops at this many matches, so the sample is the first matching
// files in the order CorpusFiles lists them.
constexpr std::size_t SampleFiles = 12;

bool FullWalk()
{
    return QuillonTest::EnvIsOne("QUILLON_DA_FULL_CORPUS");
}

std::vector<TCorpusFile> Candidates()
{
    std::vector<TCorpusFile> chosen;
    for (const TCorpusFile& file : QuillonTest::CorpusFiles()) {
        if (file.password == "?" || !file.QpdfOpens())
            continue;
        // A full walk short-circuits here and reads no file. A sample run loads each file whole
        // and searches its raw bytes, so a DA held only in a compressed stream does not select a
        // file, while a longer name that begins with /DA does.
        if (FullWalk() || QuillonTest::ReadWholeFile(file.path).find("/DA") != std::string::npos)
            chosen.push_back(file);
        if (!FullWalk() && chosen.size() == SampleFiles)
            break;
    }
    return chosen;
}

// The DA strings of the value and of the direct values within it.
void CollectDA(CPdfValue* value, std::vector<Tsl::CUnicodeString>& found)
{
    static const Tsl::CString KeyDA("DA");
    QuillonTest::ForEachDirectDictionary(value, [&](CPdfDictionary& dictionary) {
        CPdfValue* entry = dictionary.Lookup(KeyDA);
        // A DA entry of another type is passed over rather than failed, since only strings can go
        // to the parser.
        if (!entry || entry->GetType() != PdfValueString)
            return;
        CByteArray bytes;
        entry->AsString()->GetBytes(bytes);
        const Tsl::CString text(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetSize());
        found.push_back(text.ToUnicode(0));
    });
}

// Seventeen significant digits tell any two different doubles apart, so comparing these texts is
// as strict as comparing the numbers, and a failure prints readable values.
std::string Describe(const CDefaultAppearanceInfo& info)
{
    char text[160];
    std::snprintf(text, sizeof text, " %.17g Tf %.17g Tc %06X", info.FontSize, info.CharSpacing, info.Color);
    return info.FontName.ToUtf8() + text;
}

TEST(DefaultAppearanceCorpus, EveryDAStringParsesWritesAndParsesBackEqual)
{
    std::size_t strings = 0;
    std::size_t files = 0;
    for (const TCorpusFile& file : Candidates()) {
        SCOPED_TRACE(file.name);
        RoundTrip::TOpened opened = RoundTrip::Open(file.path, file.GivenPassword());
        if (!opened.document)
            continue;
        std::vector<Tsl::CUnicodeString> found;
        // The try surrounds the whole walk: an exception ends it for this file, but the strings
        // gathered before it stay in found and are still tested below.
        try {
            Tsl::CArray<IPdfObject*> objects;
            opened.Document().GetAllObjects(objects);
            for (IPdfObject* object : objects) {
                if (auto* own = dynamic_cast<CPdfObject*>(object))
                    CollectDA(own->GetValue().Get(), found);
            }
        } catch (Tsl::CException* e) {
            Tsl::CExceptionHolder holder(e);
            // A damaged object is the reader's matter, not the parser's.
            EXPECT_TRUE(dynamic_cast<Tsl::CCheckException*>(e)) << RoundTrip::ErrorText(e);
        }
        if (!found.empty())
            ++files;
        Tsl::CPtr<IDefaultAppearanceParser> parser =
            Tsl::CreateObject<IDefaultAppearanceParser>(DefaultAppearanceParserClassName);
        // Must come before the first Parse, which needs a document; one parser then serves all the
        // strings of the file.
        parser->SetDocument(opened.document.Get());
        for (const Tsl::CUnicodeString& text : found) {
            SCOPED_TRACE(text.ToUtf8());
            try {
                CDefaultAppearanceInfo first;
                parser->Parse(text, first);
                Tsl::CUnicodeString written;
                parser->Write(first, written);
                // A fresh record, not a copy of first: a field the written text fails to set keeps
                // its default here and shows up as a difference.
                CDefaultAppearanceInfo again;
                parser->Parse(written, again);
                EXPECT_EQ(Describe(again), Describe(first)) << "written: " << written.ToUtf8();
            } catch (Tsl::CException* e) {
                Tsl::CExceptionHolder holder(e);
                ADD_FAILURE() << RoundTrip::ErrorText(e);
            }
            ++strings;
        }
    }
    std::printf("DA strings: %zu in %zu files\n", strings, files);
    // Without this the test would pass when no DA string was found at all.
    EXPECT_GT(strings, 0u);
}

} // namespace
