// The CMaps of the outside world: every predefined CMap of poppler-data
// loads, is cached and loads again from its cache file with equal lookups;
// every /ToUnicode stream of the corpus loads without an internal error.
// The corpus walk takes a sample of small files; QUILLON_CMAP_FULL=1 takes
// every file.
#include "CorpusManifest.h"
#include "RoundTripSupport.h"
#include "Documents/PdfDocumentImpl.h"
#include "Fonts/PdfCMap.h"
#include "Fonts/PdfCMapCache.h"
#include "Fonts/UnicodeCMapObject.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectsManager.h"
#include "Typified/TypifiedObjectsFactory.h"
#include "Typified/TypifiedStreamImpl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace Quillon;
namespace fs = std::filesystem;

bool FullRun()
{
    return QuillonTest::EnvIsOne("QUILLON_CMAP_FULL");
}

// Every CMap name of the source folder: its files and those of its
// collection folders.
std::vector<std::string> PredefinedNames()
{
    // Comes back empty when the folder holds nothing to read; the caller's floor of 200 names then
    // turns that into a failure.
    std::vector<std::string> names;
    const fs::path root(CPdfCMapCache::GetSourceFolder().ToUtf8());
    std::error_code error;
    // With the error code a folder that cannot be opened gives an empty walk instead of an
    // exception.
    for (const auto& entry : fs::recursive_directory_iterator(root, error))
        if (entry.is_regular_file())
            names.push_back(entry.path().filename().string());
    // std::unique drops equal neighbours, so the sort has to come first. A file name found in two
    // collection folders is kept once, as the cache is asked by name without a folder.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// Gives each test an empty cache folder of its own through XDG_CACHE_HOME, so no cache file of an
// earlier run can answer for a CMap, and removes it afterwards. The variable belongs to the whole
// process, not to one test.
class PredefinedCMaps : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/quillon-cmaps-XXXXXX";
        // mkdtemp writes the folder's name over the X's, which is why the pattern is a writable
        // array. On failure SetUp ends here with root still empty, and TearDown, which runs all
        // the same, finds nothing to remove.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        setenv("XDG_CACHE_HOME", root.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("XDG_CACHE_HOME");
        std::error_code error;
        // The error code keeps a folder that cannot be removed from throwing out of TearDown.
        fs::remove_all(root, error);
    }
    fs::path root;
};

// Takes the CMap built from its source as the reference and compares the one read from the cache
// with it: first the header values and the number of ranges, then lookups, then the whole sets of
// codes and values. A failed ASSERT leaves this function alone, and the caller goes on with its
// next CMap.
void ExpectEqualCMaps(const CPdfCMap& built, const CPdfCMap& loaded)
{
    EXPECT_EQ(loaded.GetRegistry(), built.GetRegistry());
    EXPECT_EQ(loaded.GetOrdering(), built.GetOrdering());
    EXPECT_EQ(loaded.GetSupplement(), built.GetSupplement());
    EXPECT_EQ(loaded.GetCIDCount(), built.GetCIDCount());
    EXPECT_EQ(loaded.GetParentName(), built.GetParentName());
    EXPECT_EQ(loaded.IsVertical(), built.IsVertical());
    EXPECT_EQ(loaded.GetSingleMappingCount(), built.GetSingleMappingCount());
    ASSERT_EQ(loaded.GetValueRanges().size(), built.GetValueRanges().size());
    ASSERT_EQ(loaded.GetCodeSpaceRanges().size(), built.GetCodeSpaceRanges().size());
    for (const CPdfCMap::CValueRange& range : built.GetValueRanges()) {
        // Both ends and the middle of a range stand for the whole of it. The middle of 0x8140 to
        // 0x817E is 0x8140 + 0x3E / 2 = 0x815F; adding half the distance keeps the sum of two
        // large codes from overflowing.
        for (std::int32_t code : {range.firstCode, range.lastCode, range.firstCode + (range.lastCode - range.firstCode) / 2}) {
            EXPECT_EQ(loaded.CodeToCID(code), built.CodeToCID(code)) << code;
            // -1 is the answer for a code without a mapping. Without this line two CMaps that both
            // lost the range would agree.
            EXPECT_NE(built.CodeToCID(code), -1) << code;
        }
    }
    for (const CPdfCMap::CCodeSpaceRange& range : built.GetCodeSpaceRanges())
        EXPECT_TRUE(loaded.IsInCodeSpace(range.low, range.byteCount));
    // The sets cover the codes between the three that were sampled from each range.
    Tsl::CUnicodeSet builtCodes, builtValues, loadedCodes, loadedValues;
    built.GetCodeSets(builtCodes, builtValues);
    loaded.GetCodeSets(loadedCodes, loadedValues);
    EXPECT_TRUE(builtCodes == loadedCodes);
    EXPECT_TRUE(builtValues == loadedValues);
    // A CMap may be without codes of its own when it names a parent to take them from; with
    // neither it is taken as a failed load.
    EXPECT_FALSE(builtCodes.IsEmpty() && built.GetParentName().IsEmpty());
}

TEST_F(PredefinedCMaps, EachLoadsIsCachedAndLoadsAgainFromTheCache)
{
    std::vector<std::string> names = PredefinedNames();
    ASSERT_GE(names.size(), 200u) << "poppler-data is missing";
    // All of them: about 250 files, under two seconds with the sanitizers.
    const auto start = std::chrono::steady_clock::now();
    // Two cache objects: the first parses the source and leaves the cache file, the second has
    // nothing in memory for the name and has to get it from that file.
    Tsl::CPtr<CPdfCMapCache> building(new CPdfCMapCache());
    Tsl::CPtr<CPdfCMapCache> loading(new CPdfCMapCache());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        try {
            // The comparison needs more than the interface offers, hence the cast. A null answer
            // stays null through it and ends the test at the next line.
            auto* built = dynamic_cast<CPdfCMap*>(building->GetCMap(name.c_str()));
            ASSERT_NE(built, nullptr);
            // The writing mode is the one the program states.
            const std::string text =
                QuillonTest::ReadWholeFile(CPdfCMapCache::FindSourceFile(name.c_str()).ToUtf8());
            const bool statesVertical = text.find("/WMode 1 def") != std::string::npos;
            // Two unequal booleans: the program has to state exactly one of the two modes, so a
            // file that states both or neither fails here.
            EXPECT_NE(statesVertical, text.find("/WMode 0 def") != std::string::npos);
            EXPECT_EQ(built->IsVertical(), statesVertical);
            EXPECT_TRUE(fs::exists(CPdfCMapCache::GetCacheFilePath(name.c_str()).ToUtf8()));
            // Parsing the source again would give equal lookups too, so the count of parses is
            // what shows that the cache file was used. It is read just before the lookup, which
            // leaves out whatever earlier names cost.
            const std::int32_t parsesBefore = loading->GetStatistics().sourceParses;
            auto* loaded = dynamic_cast<CPdfCMap*>(loading->GetCMap(name.c_str()));
            ASSERT_NE(loaded, nullptr);
            EXPECT_EQ(loading->GetStatistics().sourceParses, parsesBefore);
            ExpectEqualCMaps(*built, *loaded);
        } catch (Tsl::CException* e) {
            Tsl::CExceptionHolder holder(e);
            // The failure is noted and the loop goes on, so one CMap that throws does not hide the
            // results of those after it.
            ADD_FAILURE() << e->GetDescription().ToUtf8();
        }
    }
    EXPECT_EQ(loading->GetStatistics().rejectedCacheFiles, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%zu predefined CMaps built, cached and loaded again in %.2f s\n", names.size(), seconds);
}

TEST_F(PredefinedCMaps, KnownLookups)
{
    Tsl::CPtr<CPdfCMapCache> cache(new CPdfCMapCache());
    IPdfCMap* identity = cache->GetCMap("Identity-H");
    // An identity CMap gives the code itself as the CID. Its codes are two bytes long, so 0x30 as
    // a single byte lies outside its code space.
    EXPECT_EQ(identity->CodeToCID(0x3042), 0x3042);
    EXPECT_FALSE(identity->IsInCodeSpace(0x30, 1));
    IPdfCMap* sjis = cache->GetCMap("90ms-RKSJ-H");
    EXPECT_EQ(sjis->GetRegistry(), "Adobe");
    EXPECT_EQ(sjis->GetOrdering(), "Japan1");
    // Hiragana "a" in Shift-JIS (82 A0) is CID 843 of Adobe-Japan1, which
    // the collection's UCS2 CMap maps to U+3042.
    const std::uint8_t bytes[] = {0x41, 0x82, 0xA0};
    std::int32_t cid = 0;
    // ReadCID returns the number of bytes it used. 0x41 is a whole code by itself, so 1 of the 3
    // bytes is taken; 0x82 needs the byte after it, so the next call takes 2.
    EXPECT_EQ(sjis->ReadCID(bytes, 3, cid), 1u);
    // The CIDs of this run start at 231 for the space, 0x20: 231 + 65 - 32 = 264.
    EXPECT_EQ(cid, 231 + 0x41 - 0x20);
    EXPECT_EQ(sjis->ReadCID(bytes + 1, 2, cid), 2u);
    EXPECT_EQ(cid, 843);
    IPdfCMap* ucs2 = cache->GetCMap("Adobe-Japan1-UCS2");
    EXPECT_EQ(ucs2->CodeToCID(843), 0x3042);
    // A vertical CMap over its horizontal parent.
    IPdfCMap* vertical = cache->GetCMap("90ms-RKSJ-V");
    // The bytes 82 A0 given as one number, the first byte highest.
    EXPECT_EQ(vertical->CodeToCID(0x82A0), 843);
    // Vertical as its program says, whatever its parent says and its name.
    EXPECT_TRUE(vertical->IsVertical());
    EXPECT_FALSE(sjis->IsVertical());
    EXPECT_TRUE(cache->GetCMap("UniJIS-UTF16-V")->IsVertical());
    EXPECT_TRUE(cache->GetCMap("V")->IsVertical());
    // The name ends in -V and the CMap is horizontal all the same, so a mode guessed from the name
    // would fail here.
    EXPECT_FALSE(cache->GetCMap("Adobe-Japan1-PS-V")->IsVertical());
    EXPECT_TRUE(cache->GetCMap("Identity-V")->IsVertical());
}

// ---------------------------------------------------------------------------
// The /ToUnicode streams of the corpus.

std::vector<QuillonTest::TCorpusFile> ToUnicodeFiles()
{
    std::vector<QuillonTest::TCorpusFile> chosen;
    for (const QuillonTest::TCorpusFile& file : QuillonTest::CorpusFiles()) {
        // Left out of a full run as well.
        if (file.password == "?")
            continue;
        std::error_code error;
        // The sample is the first 20 files that qualify, each of at most 1 MiB (1 << 20 bytes). A
        // size that cannot be read comes back as the largest number, so such a file is skipped
        // too.
        if (!FullRun() && (chosen.size() >= 20 || fs::file_size(file.path, error) > (1u << 20)))
            continue;
        // A search of the raw bytes, made after the size check so that large files are not read.
        // It misses a name that stands inside a compressed object stream; a full run takes such
        // files without asking.
        if (!FullRun() && QuillonTest::ReadWholeFile(file.path).find("/ToUnicode") == std::string::npos)
            continue;
        chosen.push_back(file);
    }
    return chosen;
}

// Looks at the top dictionary of each object for a /ToUnicode entry. A stream that several
// dictionaries refer to is loaded and counted once for each of them.
TEST(ToUnicodeCorpus, EveryToUnicodeStreamLoadsWithoutInternalError)
{
    std::size_t streams = 0;
    std::size_t mapped = 0;
    std::size_t decodeErrors = 0;
    for (const QuillonTest::TCorpusFile& file : ToUnicodeFiles()) {
        SCOPED_TRACE(file.name);
        RoundTrip::TOpened opened = RoundTrip::Open(file.path, file.GivenPassword());
        // A file that does not open is passed over without a failure.
        if (!opened.document)
            continue;
        CPdfDocument& pdf = *Tsl::CheckedCast<CPdfDocument>(opened.document.Get());
        try {
            Tsl::CArray<Tsl::CPtr<IPdfObject>> objects;
            pdf.GetObjectsManager().GetAllObjects(objects);
            for (std::size_t i = 0; i < objects.GetSize(); ++i) {
                auto* object = dynamic_cast<CPdfObject*>(objects[i].Get());
                Tsl::CPtr<CPdfValue> value = object ? object->GetValue() : nullptr;
                CPdfDictionary* dictionary =
                    value && value->GetType() == PdfValueDictionary ? value->AsDictionary() : nullptr;
                CPdfValue* entry = dictionary ? dictionary->Lookup("ToUnicode") : nullptr;
                // A PDF stream is always an indirect object, so an entry that is not a reference,
                // such as the name of a predefined CMap, has no stream to load.
                if (!entry || entry->GetType() != PdfValueObjRef)
                    continue;
                Tsl::CPtr<CPdfObject> target;
                static_cast<CPdfObjRef*>(entry)->GetObject(target, &pdf);
                if (!target)
                    continue;
                Tsl::CPtr<AutoTypified::CTypifiedStreamImpl> stream = pdf.GetTypifiedFactory()->CreateStream(target.Get());
                if (!stream->GetStream())
                    continue;
                Tsl::CPtr<CUnicodeCMapObject> cmap(new CUnicodeCMapObject(stream.Get()));
                try {
                    cmap->Load();
                } catch (Tsl::CCheckException* e) {
                    // Caught inside the loop so that the walk goes on with the next object; an
                    // exception that reaches the outer handler ends the walk of this file.
                    Tsl::CExceptionHolder holder(e); // data that does not decode
                    ++decodeErrors;
                    continue;
                }
                ++streams;
                Tsl::CDynamicBitSet a, b, c, d;
                cmap->GetCodeSets(a, b, c, d);
                // One code in any of the four sets is enough to count the stream as mapped.
                if (a.CountSet() + b.CountSet() + c.CountSet() + d.CountSet() > 0)
                    ++mapped;
            }
        } catch (Tsl::CException* e) {
            Tsl::CExceptionHolder holder(e);
            // Other exceptions come from what the file holds and are let pass; an internal one
            // fails the test.
            if (dynamic_cast<Tsl::CInternalException*>(e))
                ADD_FAILURE() << "internal error: " << e->GetDescription().ToUtf8();
        }
    }
    std::printf("%zu ToUnicode streams loaded, %zu with mappings, %zu that do not decode\n", streams, mapped,
                decodeErrors);
    EXPECT_GT(streams, 0u);
    // At least nine in ten, without a division: of 20 loaded streams 18 must have mappings, 180 >=
    // 180. Streams that did not decode are in neither number.
    EXPECT_GE(mapped * 10, streams * 9);
}

} // namespace
