// quillon-insert-bench SOURCE front|middle OUTPUT
//
// Builds a document page by page through the API, for timing by a script
// from outside (one process a run, start-up included): a new document, then
// every page of SOURCE inserted one after another with the services'
// InsertPage, the first at index 0 and each next one at index 1 (front) or
// at half the pages the document holds (middle); then the document is saved
// to OUTPUT. Prints the pages, the depth of the tree (the most nodes on a way
// from the root down) and the work of the walks that found the insertion
// places.
#include "Documents/PdfDocumentImpl.h"
#include "ExampleHost.h"
#include "Typified/TypifiedItem.h"
#include "Values/PdfEntities.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace {

std::int32_t Depth(Quillon::IPdfDocument& document)
{
    Quillon::CDocument* base = document.GetDocument();
    Quillon::CPdfDictionary* trailer =
        Tsl::CheckedCast<Quillon::AutoTypified::CTypifiedItem>(document.GetTrailer())->GetDictionary();
    Quillon::CPdfDictionary* catalog = trailer->GetResolvedValue("Root", base)->GetResolvedDictionary(base);
    std::vector<std::pair<Quillon::CPdfDictionary*, std::int32_t>> pending{
        {catalog->GetResolvedValue("Pages", base)->GetResolvedDictionary(base), 1}};
    std::int32_t deepest = 0;
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        Quillon::CPdfValue* kids = node->GetResolvedValue("Kids", base);
        if (!kids || kids->GetType() != Quillon::PdfValueArray)
            continue;
        for (std::int32_t index = 0; index < kids->AsArray()->GetSize(); ++index) {
            Quillon::CPdfDictionary* kid = kids->AsArray()->GetAt(index)->GetResolvedDictionary(base);
            Quillon::CPdfName* type = kid ? kid->LookupName("Type") : nullptr;
            if (type && type->IsName("Pages"))
                pending.emplace_back(kid, depth + 1);
        }
    }
    return deepest;
}

int Run(const char* path, bool front, const char* output)
{
    const ExampleHost::TOpenedFile source = ExampleHost::OpenFile(path, std::nullopt);
    if (!source.document)
        return source.exitCode;
    Quillon::IPdfServices& services = *source.services;
    Tsl::CPtr<Quillon::IPdfDocument> target = services.CreateDocument(nullptr);
    const std::int32_t pages = source.document->GetPageCount();
    for (std::int32_t page = 0; page < pages; ++page) {
        const std::int32_t count = target->GetPageCount();
        services.InsertPage(target.Get(), front ? std::min(1, count) : count / 2, source.document.Get(), page,
                            nullptr);
    }
    Tsl::CPtr<Quillon::IPdfSavingParams> savingParams =
        Tsl::CreateObject<Quillon::IPdfSavingParams>(Quillon::PdfSavingParamsClassName);
    Tsl::CPtr<Tsl::CFile> file(new Tsl::CFile(Tsl::CUnicodeString::FromUtf8(output), Tsl::CFile::OPEN_NEW));
    services.SaveDocument(target.Get(), savingParams.Get(), file.Get(), nullptr, nullptr);
    file->Close();
    std::printf("pages: %d depth: %d walk steps: %lld\n", target->GetPageCount(), Depth(*target),
                static_cast<long long>(Tsl::CheckedCast<Quillon::CPdfDocument>(target.Get())->GetPageWalkSteps()));
    return ExampleHost::ExitSucceeded;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 || (std::strcmp(argv[2], "front") != 0 && std::strcmp(argv[2], "middle") != 0)) {
        std::fputs("usage: quillon-insert-bench SOURCE front|middle OUTPUT\n", stderr);
        return ExampleHost::ExitFailed;
    }
    try {
        return Run(argv[1], std::strcmp(argv[2], "front") == 0, argv[3]);
    } catch (Tsl::CException* e) {
        return ExampleHost::ReportException(e);
    }
}
