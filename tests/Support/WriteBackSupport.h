// A page interpreted into high-level items and written back as its content,
// and the document saved and checked by qpdf: the steps of the tests that
// draw a page before and after its round trip.
#pragma once

#include "PageListTestSupport.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/HighlevelRenderer.h"
#include "Quillon/HighlevelTransformer.h"
#include "RoundTripSupport.h"
#include "Typified.PageObject.h"
#include "Typified.ResourceDict.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace WriteBack {

// The page interpreted by the renderer, the items edited (when an edit is
// given) and written back as its content (with resources of its own when
// replaceResources is true); false, and a failure of the running test, when
// the renderer gives no content.
inline bool RewritePage(Quillon::AutoTypified::IPageObject* page,
                        const std::function<void(HighlevelContent::IContent&)>& edit = {},
                        bool replaceResources = false)
{
    Tsl::CPtr<Quillon::IPdfRenderer> renderer = Tsl::CreateObject<Quillon::IPdfRenderer>(Quillon::PdfRendererClassName);
    Tsl::CPtr<HighlevelContent::IContent> content = renderer->RenderPage(page);
    if (!content) {
        ADD_FAILURE() << "the renderer gave no content";
        return false;
    }
    if (edit)
        edit(*content);
    Tsl::CPtr<HighlevelContent::IContentTransformer> transformer =
        Tsl::CreateObject<HighlevelContent::IContentTransformer>(HighlevelContent::ContentTransformerClassName);
    transformer->WriteToPage(content.Get(), Tsl::CPtr<Quillon::AutoTypified::IPageObject>(page), replaceResources);
    return true;
}

// The document saved to the file, which qpdf must find clean; false, and a
// failure of the running test, when the save fails.
inline bool SaveChecked(Quillon::IPdfDocument& document, const std::filesystem::path& output)
{
    Tsl::CPtr<Quillon::IPdfSavingParams> params = RoundTrip::NewSavingParams();
    const std::string saved = RoundTrip::Save(document, *params, output);
    EXPECT_EQ(saved, "");
    if (!saved.empty())
        return false;
    const RoundTrip::TQpdfCheck check = RoundTrip::QpdfCheck(output, "");
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    return true;
}

// The first page of the file's bytes written back, and the document saved to
// the output and checked; false, and a failure of the running test, when a
// step fails.
inline bool RewriteFirstPage(const std::string& bytes, const std::filesystem::path& output)
{
    PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(bytes);
    EXPECT_NE(opened.document, nullptr);
    if (!opened.document || !RewritePage(opened.document->GetPage(0)))
        return false;
    return SaveChecked(*opened.document, output);
}

// The names of each kind of resource of the first page of the file's bytes,
// "Kind/Name", sorted.
inline std::vector<std::string> ResourceNames(const std::string& bytes)
{
    PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(bytes);
    EXPECT_NE(opened.document, nullptr);
    std::vector<std::string> names;
    if (!opened.document)
        return names;
    Tsl::CPtr<Quillon::AutoTypified::IResourceDict> resources = opened.document->GetPage(0)->GetResources();
    if (!resources)
        return names;
    for (std::int32_t i = 0; i < resources->GetExtGStateEntryCount(); ++i)
        names.push_back("ExtGState/" + std::string(resources->GetExtGStateEntryName(i).c_str()));
    for (std::int32_t i = 0; i < resources->GetColorSpaceEntryCount(); ++i)
        names.push_back("ColorSpace/" + std::string(resources->GetColorSpaceEntryName(i).c_str()));
    for (std::int32_t i = 0; i < resources->GetPatternEntryCount(); ++i)
        names.push_back("Pattern/" + std::string(resources->GetPatternEntryName(i).c_str()));
    for (std::int32_t i = 0; i < resources->GetXObjectEntryCount(); ++i)
        names.push_back("XObject/" + std::string(resources->GetXObjectEntryName(i).c_str()));
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace WriteBack
