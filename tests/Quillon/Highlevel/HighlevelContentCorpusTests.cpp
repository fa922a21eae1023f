// Contents of corpus pages, as the renderer makes them, copied, read back
// from their archives and edited: every item keeps its kind, id, place and
// bounds, copies share nothing that one item could change for another, and
// equal clip regions stay shared. A spread sample of files by default; every
// file with QUILLON_HCONTENT_FULL_CORPUS=1.
#include "ArchiveTestSupport.h"
#include "CorpusManifest.h"
#include "ProcessTestSupport.h"
#include "Quillon/DocumentParams.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/HighlevelGraphicState.h"
#include "Quillon/HighlevelRenderer.h"
#include "Quillon/PdfDocument.h"
#include "Quillon/PdfServices.h"
#include "Quillon/PdfWarningCallback.h"
#include "Tsl/File.h"
#include "Tsl/Registry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <vector>
#include <string>

namespace {

namespace HC = HighlevelContent;
using QuillonTest::TCorpusFile;

// Answers each callback without raising anything, so a damaged corpus file is judged by what the
// renderer makes of it. The private destructor rules out stack objects and a plain delete from
// outside, so an instance is made with new and held by a CPtr, as the test below does.
class CSilentCallback final : public Quillon::IPdfWarningCallback {
public:
    std::int32_t HandleError(std::int32_t, Tsl::CCheckException*) override { return 0; }
    std::int32_t HandleWarning(std::int32_t, const Tsl::CMessage&) override { return 0; }
    // Giving up means a file that asks for a password cannot hold the run waiting for one.
    std::int32_t RequestPassword(Tsl::CUnicodeString&) override { return Quillon::PdfPasswordGiveUp; }

private:
    ~CSilentCallback() override = default;
};

// Coordinates are compared exactly, with no tolerance, since a copy or an archive must carry the
// very same doubles. NaN differs from itself, so without the extra test a point whose X is NaN on
// both sides would be reported as changed.
bool SameQuad(const Quillon::CPdfQuadrilateral& a, const Quillon::CPdfQuadrilateral& b)
{
    const Quillon::CPdfPoint pa[4] = {a.P1, a.P2, a.P3, a.P4};
    const Quillon::CPdfPoint pb[4] = {b.P1, b.P2, b.P3, b.P4};
    for (int i = 0; i < 4; ++i) {
        const bool bothNan = std::isnan(pa[i].X) && std::isnan(pb[i].X);
        if (!bothNan && (pa[i].X != pb[i].X || pa[i].Y != pb[i].Y))
            return false;
    }
    return true;
}

// Whether two items of the content hold distinct regions that are equal
// within the interning tolerance: regions a content attached are shared.
bool EqualRegionsUnshared(HC::IContent& content)
{
    // Holds each distinct region once, as borrowed pointers; the items of the content keep them
    // alive for the length of the call.
    std::vector<HC::IClipRegion*> regions;
    for (std::int32_t i = 0; i < content.GetSize(); ++i) {
        HC::IContentItem* item = content.GetAt(i);
        // A content leaves the clip region of a placeholder as it came, so an equal one there is
        // no failure.
        if (item->GetType() == HC::ContentItemKind_Placeholder)
            continue;
        HC::IClipRegion* region = item->GetGraphicState()->GetClipRegion();
        // Meeting the same pointer again is the sharing that is wanted; only another object with
        // equal contents counts against it.
        if (std::find(regions.begin(), regions.end(), region) != regions.end())
            continue;
        for (HC::IClipRegion* other : regions)
            if (region->IsEqual(other, 0.001))
                return true;
        regions.push_back(region);
    }
    return false;
}

// What differs between the content and its copy or its read-back form; empty
// when nothing does.
std::string Compare(HC::IContent& source, HC::IContent& other, bool sameIds)
{
    // The sizes are settled first, so that the loop can index both contents with one counter.
    if (other.GetSize() != source.GetSize())
        return "size " + std::to_string(other.GetSize()) + " for " + std::to_string(source.GetSize());
    for (std::int32_t i = 0; i < source.GetSize(); ++i) {
        HC::IContentItem* a = source.GetAt(i);
        HC::IContentItem* b = other.GetAt(i);
        const std::string at = " at item " + std::to_string(i);
        if (b->GetType() != a->GetType())
            return "kind" + at;
        // The parent has to be the compared content itself: an item still naming the source would
        // pass the other checks.
        if (b->GetParent() != &other || b->GetIndex() != i)
            return "parent or index" + at;
        // With sameIds false, two equal ids are the failure, as a clone takes new ones; with
        // sameIds true, two different ids are, as an archive keeps them.
        if ((b->GetUniqueId() == a->GetUniqueId()) != sameIds)
            return "unique id" + at;
        if (b->GetGroupId() != a->GetGroupId() || b->IsInCompatibilitySection() != a->IsInCompatibilitySection())
            return "group or compatibility" + at;
        if (!SameQuad(a->GetBoundingQuad(), b->GetBoundingQuad()))
            return "bounds" + at;
        // The pointers are compared, not the values: with one state between them, moving one item
        // would move the other as well.
        if (b->GetGraphicState() == a->GetGraphicState())
            return "a shared graphic state" + at;
        if (!b->GetMarkedContentItems() || !b->GetMarkedContentItems()->IsEqual(a->GetMarkedContentItems()))
            return "marked content" + at;
    }
    // Runs on the finished copy only, after the item by item checks, because sharing is a property
    // of the whole content.
    if (EqualRegionsUnshared(other))
        return "equal clip regions not shared";
    return "";
}

TEST(HighlevelContentCorpus, PagesCopyReadBackAndEdit)
{
    const bool full = QuillonTest::EnvIsOne("QUILLON_HCONTENT_FULL_CORPUS");
    std::vector<TCorpusFile> files;
    for (const TCorpusFile& file : QuillonTest::CorpusFiles()) {
        // Keeps the files that open without a password being supplied, which the silent callback
        // would refuse to give.
        if (file.QpdfOpens() && file.password == "-")
            files.push_back(file);
    }
    if (!full)
        files = QuillonTest::SpreadSample(files, 16);
    Tsl::CPtr<Quillon::IPdfServices> services = Tsl::CreateObject<Quillon::IPdfServices>(Quillon::PdfServicesClassName);
    Tsl::CPtr<Quillon::IPdfParsingParams> parsing =
        Tsl::CreateObject<Quillon::IPdfParsingParams>(Quillon::PdfParsingParamsClassName);
    std::size_t pages = 0;
    std::size_t items = 0;
    std::string failures;
    for (const TCorpusFile& file : files) {
        Tsl::CPtr<Tsl::CFile> input(
            new Tsl::CFile(Tsl::CUnicodeString::FromUtf8(file.path.string()), Tsl::CFile::OPEN_READ));
        Tsl::CPtr<CSilentCallback> callback(new CSilentCallback());
        Tsl::CPtr<Quillon::IPdfDocument> document;
        // Declared outside the try block, so that the content outlives the renderer and is still
        // there for the second try block.
        Tsl::CPtr<HC::IContent> content;
        try {
            document = services->OpenDocument(input.Get(), parsing.Get(), callback.Get(), nullptr, nullptr, nullptr,
                                              nullptr);
            // A document without pages is passed over before the counter moves, so it does not
            // help to reach the minimum at the end.
            if (!document || document->GetPageCount() == 0)
                continue;
            Tsl::CPtr<Quillon::IPdfRenderer> renderer =
                Tsl::CreateObject<Quillon::IPdfRenderer>(Quillon::PdfRendererClassName);
            // Only the first page is rendered, so a file adds at most one to the page count.
            content = renderer->RenderPage(document->GetPage(0));
        } catch (Tsl::CException* e) {
            Tsl::CExceptionHolder holder(e);
            continue; // the file's own faults belong to the renderer's tests
        }
        ++pages;
        items += static_cast<std::size_t>(content->GetSize());
        const std::string where = " " + file.name + ": ";
        try {
            Tsl::CPtr<HC::IContent> copy = content->Clone();
            std::string difference = Compare(*content, *copy, false);
            if (!difference.empty())
                failures += where + "copy, " + difference;
            Tsl::CPtr<HC::IContent> loaded = ArchiveTest::RoundTrip<HC::IContent>(content.Get());
            // A null result is turned into a message here, before Compare could dereference it.
            difference = loaded ? Compare(*content, *loaded, true) : "nothing read";
            if (!difference.empty())
                failures += where + "archive, " + difference;
            // Every other item deleted from the copy: the rest keep their
            // order, the dropped ones name no content.
            std::vector<Tsl::CPtr<HC::IContentItem>> dropped;
            // Walking down from the end keeps the indexes still to come valid after a deletion:
            // with 5 items it deletes 4, 2 and 0 and leaves the former 1 and 3.
            for (std::int32_t i = copy->GetSize() - 1; i >= 0; i -= 2) {
                // The reference is taken before DeleteAt, so the item is still alive when its
                // parent is looked at below.
                dropped.emplace_back(copy->GetAt(i));
                copy->DeleteAt(i);
            }
            for (const Tsl::CPtr<HC::IContentItem>& item : dropped)
                if (item->GetParent() != nullptr)
                    failures += where + "a deleted item keeps its parent";
            for (std::int32_t i = 0; i < copy->GetSize(); ++i)
                if (copy->GetAt(i)->GetIndex() != i)
                    failures += where + "index after deletions";
        } catch (Tsl::CException* e) {
            Tsl::CExceptionHolder holder(e);
            // The failure is noted under the name of the file and the loop goes on, so one run
            // lists the trouble of the whole sample.
            failures += where + e->GetDescription().ToUtf8();
        }
    }
    // Guards against a run that passes because nearly everything was skipped: of the 16 files
    // asked for, at least 9 must give a page, and of the full corpus at least 401.
    EXPECT_GT(pages, full ? 400u : 8u);
    EXPECT_EQ(failures, "");
    std::printf("high-level contents: %zu pages, %zu items copied, read back and edited\n", pages, items);
}

} // namespace
