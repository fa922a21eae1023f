// quillon-bench MODE FILE [OUTPUT] [--password PW]
// quillon-bench append FILE COUNT [OUTPUT]
//
// One unit of work of the library on a PDF file, for timing by a script
// from outside (one process a run, start-up included):
//
//     open    open the file and count its pages
//     pages   open, then fetch every page by its index, first to last
//     load    open, then load every object of the file
//     decode  load every object, then decode the data of every stream
//     content open, then parse the content streams of every page into items
//     content-write  open, then parse each page's content streams as one
//             content and store it back into the page through the content
//             writer; with OUTPUT, then save the document there as save does
//     render  open, then interpret every page into high-level items
//             through the renderer "Quillon.IPdfRenderer" (forms drawn
//             by the pages included); counts the items and the glyphs of
//             their text runs
//     render-write  open, then interpret every page into high-level items
//             and write them back as the page's content through the
//             transformer "Quillon.IContentTransformer"; prints the
//             seconds each of the two took, in the process
//     move-write  as render-write, with the first item of every page
//             moved to the end of its page (deleted, then inserted last,
//             its structure kept) before the page is written back; with
//             OUTPUT, then save the document there
//     delete-write  the same with the first item of every page deleted
//     walk    open, then find the objects a save reaches from the trailer,
//             letting go of what it reads as the save does (the walk
//             alone: nothing is written)
//     save    open, then write the whole document to OUTPUT with the saving
//             parameters as a new object makes them (compressed streams,
//             object streams, a cross-reference stream)
//     linearize  open, then write the document to OUTPUT linearised
//             (compressed streams, classic cross-reference tables, hint
//             tables)
//     append  open, then open the file COUNT times more and append each
//             to the first (AppendDocument); prints the seconds the appends
//             took, in the process, and the listing steps of the target
//
// Opening and saving go through the public interface only, as a host does.
// Loading and decoding also use the library's own headers: the host-facing
// headers hand objects out but not their contents. Decoding reads each
// stream's data through its filter chain into a scratch buffer and keeps
// nothing; streams under filters the library does not decode (images
// compressed as JPEG, JPEG 2000, CCITT or JBIG2) are counted apart.
//
// A line of counts goes to standard output. Exit status 0 on success;
// otherwise as the example hosts exit, with "error: " and the message
// identifier on standard error.
#include "Objects/DocumentImpl.h"
#include "ExampleHost.h"
#include "Streams/PdfCompositeFilter.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectImpl.h"
#include "Objects/ObjectIdSet.h"
#include "Writer/PdfStoredDocument.h"
#include "Documents/PdfDocumentImpl.h"
#include "Typified/TypifiedItem.h"
#include "Typified.FileTrailerDict.h"
#include "Content/PageContent.h"
#include "PageContents.h"
#include "Quillon/ContentItems.h"
#include "Quillon/Document.h"
#include "Quillon/DocumentParams.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/HighlevelRenderer.h"
#include "Quillon/HighlevelTransformer.h"
#include "Quillon/HighlevelTextRuns.h"
#include "Quillon/PdfServices.h"
#include "Tsl/Exception.h"
#include "Tsl/File.h"
#include "Tsl/Object.h"
#include "Tsl/Registry.h"
#include "Tsl/String.h"
#include "Typified.PageObject.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace {

using ExampleHost::ExitFailed;

// Bytes read from a filter chain at a time.
constexpr int ReadChunk = 1 << 17;

enum class TMode {
    Open,
    Pages,
    Load,
    Decode,
    Content,
    ContentWrite,
    Render,
    RenderWrite,
    MoveWrite,
    DeleteWrite,
    Walk,
    Save,
    Linearize,
    Append
};

struct TCounts {
    std::int64_t objects = 0;
    std::int64_t streams = 0;
    std::int64_t decoded = 0;
    std::int64_t decodedBytes = 0;
    // Under a filter the library does not decode, or damaged data.
    std::int64_t undecoded = 0;
};

// Reads the stream's data through its whole filter chain, discarding it.
void DecodeStream(Quillon::CPdfObject& object, TCounts& counts, std::uint8_t* scratch)
{
    auto* stream = dynamic_cast<Quillon::CPdfObjectStream*>(object.GetStream());
    if (!stream)
        return;
    ++counts.streams;
    Quillon::CPdfObjectStreamBody* body = stream->GetBody();
    if (!body || !body->GetPart().IsPlaced() || body->GetLength() <= 0)
        return;
    try {
        Tsl::CPtr<Quillon::CPdfCompositeFilter> chain =
            body->BuildLevelChain(*object.GetImpl(), Quillon::PdfStreamDecoded);
        Image::CReadImageStream* data = chain->GetCurrentStream();
        for (int got; (got = data->Read(scratch, ReadChunk)) > 0;)
            counts.decodedBytes += got;
        ++counts.decoded;
    } catch (Tsl::CCheckException* exception) {
        Tsl::CExceptionHolder holder(exception);
        ++counts.undecoded;
    }
}

void LoadObjects(Quillon::IDocument& document, bool decode, TCounts& counts)
{
    Tsl::CArray<Quillon::IPdfObject*> objects;
    document.GetAllObjects(objects);
    std::unique_ptr<std::uint8_t[]> scratch(decode ? new std::uint8_t[ReadChunk] : nullptr);
    for (Quillon::IPdfObject* handle : objects) {
        auto& object = *Tsl::CheckedCast<Quillon::CPdfObject>(handle);
        object.GetValue();
        ++counts.objects;
        if (decode)
            DecodeStream(object, counts, scratch.get());
    }
}

// Parses every content stream of every page; the number of items made, those
// of text objects and paths included.
std::int64_t ParsePages(Quillon::IPdfDocument& document)
{
    std::int64_t items = 0;
    for (std::int32_t index = 0; index < document.GetPageCount(); ++index) {
        Quillon::AutoTypified::IPageObject* page = document.GetPage(index);
        for (std::int32_t i = 0; i < page->GetContentsCount(); ++i) {
            Quillon::IPdfObjectStream* data = QuillonExample::ContentStreamAt(*page, i);
            if (!data)
                continue;
            Tsl::CPtr<Quillon::IContent> content;
            data->ParseContent(content);
            items += QuillonExample::CountItems(*content);
        }
    }
    return items;
}

// Parses each page's content and stores it back into the page; the number
// of items, those of text objects and paths included.
std::int64_t RewritePages(Quillon::IPdfDocument& document)
{
    std::int64_t items = 0;
    for (std::int32_t index = 0; index < document.GetPageCount(); ++index) {
        Quillon::CPageContent contents(*document.GetPage(index));
        Tsl::CPtr<Quillon::IContent> content = contents.Parse();
        items += QuillonExample::CountItems(*content);
        contents.Store(*content);
    }
    return items;
}

// The walk of a save over the document's objects, from the trailer as it is
// stored, letting go of what it reads; the number of objects reached.
std::int64_t WalkObjects(Quillon::IDocument& handle)
{
    auto& document = *Tsl::CheckedCast<Quillon::CDocument>(&handle);
    Quillon::CPdfDocument* pdf = document.GetPdfDocument();
    if (!pdf || !pdf->GetTrailer())
        return 0;
    Quillon::CPdfDictionary* trailer =
        Tsl::CheckedCast<Quillon::AutoTypified::CTypifiedItem>(pdf->GetTrailer())->GetDictionary();
    Quillon::CObjectIdSet ids;
    Tsl::CArray<std::int64_t> empty;
    Quillon::FindUsedObjects(&document, trailer, ids, &empty);
    return static_cast<std::int64_t>(ids.GetCount());
}

// Interprets every page into high-level items; the items made and the glyphs
// of their text runs. A page with a fault of the file counts apart.
void RenderPages(Quillon::IPdfDocument& document, std::int64_t& items, std::int64_t& glyphs, std::int64_t& failed)
{
    for (std::int32_t index = 0; index < document.GetPageCount(); ++index) {
        Tsl::CPtr<Quillon::IPdfRenderer> renderer =
            Tsl::CreateObject<Quillon::IPdfRenderer>(Quillon::PdfRendererClassName);
        try {
            Tsl::CPtr<HighlevelContent::IContent> content = renderer->RenderPage(document.GetPage(index));
            items += content->GetSize();
            for (std::int32_t i = 0; i < content->GetSize(); ++i) {
                HighlevelContent::IContentItem* item = content->GetAt(i);
                if (item->GetType() == HighlevelContent::ContentItemKind_TextRun)
                    glyphs += item->AsTextRun()->GetGlyphCount();
            }
        } catch (Tsl::CCheckException* exception) {
            Tsl::CExceptionHolder holder(exception);
            ++failed;
        }
    }
}

// Interprets every page and writes its items back; the seconds of each.
void RenderAndWritePages(Quillon::IPdfDocument& document, std::int64_t& items, double& renderSeconds,
                         double& writeSeconds, TMode mode)
{
    using Clock = std::chrono::steady_clock;
    for (std::int32_t index = 0; index < document.GetPageCount(); ++index) {
        Tsl::CPtr<Quillon::AutoTypified::IPageObject> page(document.GetPage(index));
        const Clock::time_point start = Clock::now();
        Tsl::CPtr<Quillon::IPdfRenderer> renderer =
            Tsl::CreateObject<Quillon::IPdfRenderer>(Quillon::PdfRendererClassName);
        Tsl::CPtr<HighlevelContent::IContent> content = renderer->RenderPage(page.Get());
        // The edit is timed with the reading.
        if ((mode == TMode::MoveWrite || mode == TMode::DeleteWrite) && content->GetSize() > 1) {
            Tsl::CPtr<HighlevelContent::IContentItem> first(content->GetAt(0));
            content->DeleteAt(0);
            if (mode == TMode::MoveWrite)
                content->InsertAt(first.Get(), content->GetSize(), true);
        }
        const Clock::time_point rendered = Clock::now();
        Tsl::CPtr<HighlevelContent::IContentTransformer> transformer =
            Tsl::CreateObject<HighlevelContent::IContentTransformer>(HighlevelContent::ContentTransformerClassName);
        transformer->WriteToPage(content.Get(), page, false);
        const Clock::time_point written = Clock::now();
        items += content->GetSize();
        renderSeconds += std::chrono::duration<double>(rendered - start).count();
        writeSeconds += std::chrono::duration<double>(written - rendered).count();
    }
}

// Appends the file, opened anew each time, `count` times to the document.
void AppendFile(Quillon::IPdfServices& services, Quillon::IPdfDocument& document, const char* path,
                const std::optional<std::string>& password, std::int32_t count)
{
    using Clock = std::chrono::steady_clock;
    double seconds = 0.0;
    for (std::int32_t index = 0; index < count; ++index) {
        const ExampleHost::TOpenedFile source = ExampleHost::OpenFile(path, password);
        if (!source.document)
            return;
        const Clock::time_point start = Clock::now();
        services.AppendDocument(&document, source.document.Get(), nullptr);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    std::printf(" appended: %d append s: %.4f listing steps: %lld", count, seconds,
                static_cast<long long>(Tsl::CheckedCast<Quillon::CPdfDocument>(&document)->GetListingSteps()));
}

int Run(TMode mode, const char* path, const char* output, std::optional<std::string> password,
        std::int32_t count = 0)
{
    const ExampleHost::TOpenedFile opened = ExampleHost::OpenFile(path, std::move(password));
    if (!opened.document)
        return opened.exitCode;
    Quillon::IPdfServices* services = opened.services.Get();
    Quillon::IPdfDocument* document = opened.document.Get();
    const std::int32_t pages = document->GetPageCount();
    std::printf("pages: %d", pages);

    if (mode == TMode::Pages) {
        for (std::int32_t index = 0; index < document->GetPageCount(); ++index)
            document->GetPage(index);
        std::printf(" fetched: %d", document->GetPageCount());
    } else if (mode == TMode::Load || mode == TMode::Decode) {
        TCounts counts;
        LoadObjects(*Tsl::CheckedCast<Quillon::IDocument>(document), mode == TMode::Decode, counts);
        std::printf(" objects: %lld", static_cast<long long>(counts.objects));
        if (mode == TMode::Decode)
            std::printf(" streams: %lld decoded: %lld bytes: %lld undecoded: %lld",
                        static_cast<long long>(counts.streams), static_cast<long long>(counts.decoded),
                        static_cast<long long>(counts.decodedBytes), static_cast<long long>(counts.undecoded));
    } else if (mode == TMode::Content) {
        std::printf(" items: %lld", static_cast<long long>(ParsePages(*document)));
    } else if (mode == TMode::ContentWrite) {
        std::printf(" items: %lld", static_cast<long long>(RewritePages(*document)));
    } else if (mode == TMode::Walk) {
        std::printf(" reached: %lld",
                    static_cast<long long>(WalkObjects(*Tsl::CheckedCast<Quillon::IDocument>(document))));
    } else if (mode == TMode::Render) {
        std::int64_t items = 0, glyphs = 0, failed = 0;
        RenderPages(*document, items, glyphs, failed);
        std::printf(" items: %lld glyphs: %lld failed pages: %lld", static_cast<long long>(items),
                    static_cast<long long>(glyphs), static_cast<long long>(failed));
    } else if (mode == TMode::RenderWrite || mode == TMode::MoveWrite || mode == TMode::DeleteWrite) {
        std::int64_t items = 0;
        double renderSeconds = 0.0, writeSeconds = 0.0;
        RenderAndWritePages(*document, items, renderSeconds, writeSeconds, mode);
        std::printf(" items: %lld render s: %.4f write s: %.4f", static_cast<long long>(items), renderSeconds,
                    writeSeconds);
    } else if (mode == TMode::Append) {
        AppendFile(*services, *document, path, password, count);
    }
    if (mode == TMode::Save || mode == TMode::Linearize ||
        ((mode == TMode::ContentWrite || mode == TMode::MoveWrite || mode == TMode::DeleteWrite ||
          mode == TMode::Append) &&
         output)) {
        Tsl::CPtr<Quillon::IPdfSavingParams> savingParams =
            Tsl::CreateObject<Quillon::IPdfSavingParams>(Quillon::PdfSavingParamsClassName);
        savingParams->SetLinearize(mode == TMode::Linearize);
        Tsl::CPtr<Tsl::CFile> target(new Tsl::CFile(Tsl::CUnicodeString::FromUtf8(output), Tsl::CFile::OPEN_NEW));
        services->SaveDocument(document, savingParams.Get(), target.Get(), nullptr, nullptr);
        target->Close();
    }
    std::printf(" warnings: %lld\n", static_cast<long long>(opened.callback->GetWarningCount()));
    return ExampleHost::ExitSucceeded;
}

int Usage()
{
    std::fputs("usage: quillon-bench open|pages|load|decode|content|render|render-write|walk FILE [--password PW]\n"
               "       quillon-bench content-write|move-write|delete-write FILE [OUTPUT] [--password PW]\n"
               "       quillon-bench save|linearize FILE OUTPUT [--password PW]\n"
               "       quillon-bench append FILE COUNT [OUTPUT] [--password PW]\n",
               stderr);
    return ExitFailed;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    TMode mode;
    if (std::strcmp(argv[1], "open") == 0)
        mode = TMode::Open;
    else if (std::strcmp(argv[1], "pages") == 0)
        mode = TMode::Pages;
    else if (std::strcmp(argv[1], "load") == 0)
        mode = TMode::Load;
    else if (std::strcmp(argv[1], "decode") == 0)
        mode = TMode::Decode;
    else if (std::strcmp(argv[1], "content") == 0)
        mode = TMode::Content;
    else if (std::strcmp(argv[1], "content-write") == 0)
        mode = TMode::ContentWrite;
    else if (std::strcmp(argv[1], "render") == 0)
        mode = TMode::Render;
    else if (std::strcmp(argv[1], "render-write") == 0)
        mode = TMode::RenderWrite;
    else if (std::strcmp(argv[1], "move-write") == 0)
        mode = TMode::MoveWrite;
    else if (std::strcmp(argv[1], "delete-write") == 0)
        mode = TMode::DeleteWrite;
    else if (std::strcmp(argv[1], "walk") == 0)
        mode = TMode::Walk;
    else if (std::strcmp(argv[1], "save") == 0)
        mode = TMode::Save;
    else if (std::strcmp(argv[1], "linearize") == 0)
        mode = TMode::Linearize;
    else if (std::strcmp(argv[1], "append") == 0)
        mode = TMode::Append;
    else
        return Usage();

    const char* path = argv[2];
    std::int32_t count = 0;
    int first = 3;
    if (mode == TMode::Append) {
        if (argc < 4)
            return Usage();
        count = static_cast<std::int32_t>(std::strtol(argv[3], nullptr, 10));
        first = 4;
    }
    const char* output = nullptr;
    std::optional<std::string> password;
    for (int i = first; i < argc; ++i) {
        if (std::strcmp(argv[i], "--password") == 0) {
            if (++i >= argc)
                return Usage();
            password = argv[i];
        } else if ((mode == TMode::Save || mode == TMode::Linearize || mode == TMode::ContentWrite ||
                    mode == TMode::MoveWrite || mode == TMode::DeleteWrite || mode == TMode::Append) &&
                   !output) {
            output = argv[i];
        } else {
            return Usage();
        }
    }
    if ((mode == TMode::Save || mode == TMode::Linearize) && !output)
        return Usage();

    try {
        return Run(mode, path, output, std::move(password), count);
    } catch (Tsl::CException* e) {
        return ExampleHost::ReportException(e);
    }
}
