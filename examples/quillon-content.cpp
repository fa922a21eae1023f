// quillon-content FILE PAGE [--written | --text | --items] [--password PW]
//
// Parses the content streams of one page (PAGE counted from 1) as one
// content into operator items and prints them, one operator a line in
// content-stream syntax, the items of text objects and paths indented. Operator text the model has no
// place for (an operator out of its place, an unknown operator, operands no
// operator took) is printed as it stood; "% stream break" stands where each
// stream after the first begins. With --written, each stream is printed as
// the content writer writes the parsed items back into the page. With --text,
// the page's text as its fonts map the shown codes to Unicode, one line per
// line of text; PAGE may then be "all", which prints every page, each one
// followed by a form feed. With --items, the page interpreted into high-level
// items, one item a line: its kind, its CTM and, for a path, its painting
// operator ("fill", "stroke", "fillstroke" or "none"), for a text run its
// render mode, "fillpattern" and "strokepattern" where a colour is a pattern;
// a text run is followed by one line per glyph: "g", the glyph's matrix to user
// space (six numbers), its origin on the page and its advance in user space.
// PAGE may be "all" there too; each page starts with a line "page N", and a
// page that cannot be read has a line "error ID" (file errors) or "internal
// MESSAGE" (the exit status is then 3). With --text, a page that cannot be
// read has a line "page N: ID" on standard error, and the other pages go on;
// text without a font that can be read is warned of, as --items does.
//
// Exit status 0 on success; 1 with "error: " and the message identifier on
// standard error when the file or page cannot be read, or a file the work
// needs cannot be (ERR_TSL_FILE and its path: the input, or the program of a
// standard font); 2 when the file is encrypted and no password opens it.
#include "Content/ContentWriterImpl.h"
#include "Content/PageContent.h"
#include "ContentListing.h"
#include "ExampleHost.h"
#include "PageText.h"
#include "Quillon/ContentItems.h"
#include "Quillon/Document.h"
#include "Quillon/HighlevelColors.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/HighlevelGraphicState.h"
#include "Quillon/HighlevelRenderer.h"
#include "Quillon/HighlevelTextRuns.h"
#include "Quillon/PdfDocument.h"
#include "Typified.FileTrailerDict.h"
#include "Typified.PageObject.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

int Usage()
{
    std::fputs("usage: quillon-content FILE PAGE [--written | --text | --items] [--password PW]\n", stderr);
    return ExampleHost::ExitFailed;
}

int PrintContent(const char* path, std::int32_t pageNumber, bool written, std::optional<std::string> password)
{
    const ExampleHost::TOpenedFile opened = ExampleHost::OpenFile(path, std::move(password));
    if (!opened.document)
        return opened.exitCode;
    Quillon::IPdfDocument* document = opened.document.Get();
    try {
        if (pageNumber < 1 || pageNumber > document->GetPageCount()) {
            std::fprintf(stderr, "error: the file has %d pages\n", document->GetPageCount());
            return ExampleHost::ExitFailed;
        }
        // The page's streams are one content, as a reader takes them: a
        // text object or an operator may run from one into the next.
        Quillon::CPageContent contents(*document->GetPage(pageNumber - 1));
        Tsl::CPtr<Quillon::IContent> content = contents.Parse();
        if (!written) {
            std::fputs(QuillonExample::ListContent(*content, document->GetTrailer()).c_str(), stdout);
            return ExampleHost::ExitSucceeded;
        }
        Tsl::CPtr<Quillon::IContentWriter> writer =
            Tsl::CreateObject<Quillon::IContentWriter>(Quillon::ContentWriterClassName);
        writer->SetContent(content.Get());
        writer->SetDocument(Tsl::CheckedCast<Quillon::IDocument>(document)->GetPdfDocument());
        writer->SetSeparatorMode(0);
        // One piece per stream, as the content is written into the page.
        Tsl::CArray<Quillon::CByteArray> pieces;
        Tsl::CheckedCast<Quillon::CContentWriterImpl>(writer.Get())->WritePieces(pieces);
        for (std::size_t i = 0; i < pieces.GetSize(); ++i) {
            if (pieces.GetSize() > 1)
                std::printf("%% stream %zu\n", i + 1);
            std::fwrite(pieces[i].GetData(), 1, pieces[i].GetSize(), stdout);
        }
    } catch (Tsl::CCheckException* error) {
        Tsl::CExceptionHolder holder(error);
        return ExampleHost::ReportError(*error);
    }
    return ExampleHost::ExitSucceeded;
}

int PrintText(const char* path, std::int32_t pageNumber, std::optional<std::string> password)
{
    const ExampleHost::TOpenedFile opened = ExampleHost::OpenFile(path, std::move(password));
    if (!opened.document)
        return opened.exitCode;
    Quillon::IPdfDocument* document = opened.document.Get();
    try {
        const std::int32_t count = document->GetPageCount();
        if (pageNumber != 0 && (pageNumber < 1 || pageNumber > count)) {
            std::fprintf(stderr, "error: the file has %d pages\n", count);
            return ExampleHost::ExitFailed;
        }
        QuillonExample::CPageTextReader reader(*document);
        for (std::int32_t i = pageNumber == 0 ? 0 : pageNumber - 1; i < (pageNumber == 0 ? count : pageNumber); ++i) {
            std::string text;
            try {
                text = reader.PageText(*document->GetPage(i));
            } catch (Tsl::CCheckException* error) {
                if (ExampleHost::IsRunError(*error))
                    throw;
                // A page that cannot be read shows no text; the others go on.
                Tsl::CExceptionHolder holder(error);
                std::fprintf(stderr, "page %d: %s\n", i + 1, error->GetError().GetId());
            }
            std::fputs(text.c_str(), stdout);
            if (pageNumber == 0)
                std::fputc('\f', stdout);
        }
    } catch (Tsl::CCheckException* error) {
        Tsl::CExceptionHolder holder(error);
        return ExampleHost::ReportError(*error);
    }
    return ExampleHost::ExitSucceeded;
}

// A space and the number with six decimals, as printf's " %.6f" writes it (a page of text
// lists ten numbers a glyph: printf's conversion would take longer than the page).
void AppendNumber(std::string& line, double value)
{
    char digits[400];
    const std::to_chars_result written =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 6);
    line += ' ';
    line.append(digits, written.ptr);
}

void AppendMatrix(std::string& line, const double* m)
{
    for (int i = 0; i < 6; ++i)
        AppendNumber(line, m[i]);
}

const char* PaintName(std::int32_t paint)
{
    switch (paint) {
    case Quillon::PaintStroke:
    case Quillon::PaintCloseStroke:
        return "stroke";
    case Quillon::PaintFill:
    case Quillon::PaintFillOld:
    case Quillon::PaintFillEvenOdd:
        return "fill";
    case Quillon::PaintNone:
        return "none";
    default:
        return "fillstroke";
    }
}

const char* KindName(std::int32_t kind)
{
    switch (kind) {
    case HighlevelContent::ContentItemKind_TextRun:
        return "text";
    case HighlevelContent::ContentItemKind_Picture:
        return "image";
    case HighlevelContent::ContentItemKind_InlinePicture:
        return "inline";
    case HighlevelContent::ContentItemKind_VectorGraphics:
        return "path";
    case HighlevelContent::ContentItemKind_Shading:
        return "shading";
    case HighlevelContent::ContentItemKind_Form:
        return "form";
    case HighlevelContent::ContentItemKind_Group:
        return "group";
    case HighlevelContent::ContentItemKind_Watermark:
        return "watermark";
    default:
        return "other";
    }
}

// The items of one interpreted page, as the --items mode lists them.
void PrintPageItems(Quillon::AutoTypified::IPageObject& page)
{
    Tsl::CPtr<Quillon::IPdfRenderer> renderer = Tsl::CreateObject<Quillon::IPdfRenderer>(Quillon::PdfRendererClassName);
    Tsl::CPtr<HighlevelContent::IContent> content = renderer->RenderPage(&page);
    std::string line;
    for (std::int32_t i = 0; i < content->GetSize(); ++i) {
        HighlevelContent::IContentItem* item = content->GetAt(i);
        const std::int32_t kind = item->GetType();
        line = KindName(kind);
        AppendMatrix(line, item->GetGraphicState()->GetCTM());
        if (kind == HighlevelContent::ContentItemKind_VectorGraphics)
            (line += ' ') += PaintName(item->AsVectorGraphics()->GetPath()->GetPaintingOperator());
        HighlevelContent::ITextRun* run = kind == HighlevelContent::ContentItemKind_TextRun ? item->AsTextRun() : nullptr;
        if (run)
            (line += ' ') += std::to_string(run->GetRenderingMode());
        // Colours that paint with a pattern.
        HighlevelContent::IGraphicState* state = item->GetGraphicState();
        if (dynamic_cast<HighlevelContent::IColorPattern*>(state->GetFillColor()))
            line += " fillpattern";
        if (dynamic_cast<HighlevelContent::IColorPattern*>(state->GetStrokeColor()))
            line += " strokepattern";
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
        if (!run)
            continue;
        for (std::int32_t g = 0; g < run->GetGlyphCount(); ++g) {
            HighlevelContent::IRenderedGlyph* glyph = run->GetGlyph(g);
            const Quillon::CPdfMatrix matrix = glyph->GetMatrix();
            const Quillon::CPdfPoint origin = glyph->GetOrigin();
            const Quillon::CPdfPoint advance = glyph->GetAdvance();
            line = "g";
            AppendMatrix(line, matrix.Elements);
            for (double value : {origin.X, origin.Y, advance.X, advance.Y})
                AppendNumber(line, value);
            line += '\n';
            std::fwrite(line.data(), 1, line.size(), stdout);
        }
    }
}

int PrintItems(const char* path, std::int32_t pageNumber, std::optional<std::string> password)
{
    const ExampleHost::TOpenedFile opened = ExampleHost::OpenFile(path, std::move(password));
    if (!opened.document)
        return opened.exitCode;
    Quillon::IPdfDocument* document = opened.document.Get();
    bool internal = false;
    try {
        const std::int32_t count = document->GetPageCount();
        if (pageNumber != 0 && (pageNumber < 1 || pageNumber > count)) {
            std::fprintf(stderr, "error: the file has %d pages\n", count);
            return ExampleHost::ExitFailed;
        }
        for (std::int32_t i = pageNumber == 0 ? 0 : pageNumber - 1; i < (pageNumber == 0 ? count : pageNumber); ++i) {
            std::printf("page %d\n", i + 1);
            try {
                if (Quillon::AutoTypified::IPageObject* page = document->GetPage(i))
                    PrintPageItems(*page);
            } catch (Tsl::CCheckException* error) {
                if (ExampleHost::IsRunError(*error))
                    throw;
                // A page that cannot be read lists the items up to its fault;
                // the others go on.
                Tsl::CExceptionHolder holder(error);
                std::printf("error %s\n", error->GetError().GetId());
            } catch (Tsl::CException* error) {
                Tsl::CExceptionHolder holder(error);
                std::printf("internal %s\n", error->GetDescription().ToUtf8().c_str());
                internal = true;
            }
        }
    } catch (Tsl::CCheckException* error) {
        Tsl::CExceptionHolder holder(error);
        return ExampleHost::ReportError(*error);
    }
    std::fflush(stdout);
    return internal ? 3 : ExampleHost::ExitSucceeded;
}

int Run(int argc, char** argv)
{
    const char* path = nullptr;
    const char* page = nullptr;
    std::optional<std::string> password;
    bool written = false;
    bool text = false;
    bool items = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--written") == 0) {
            written = true;
        } else if (std::strcmp(argv[i], "--text") == 0) {
            text = true;
        } else if (std::strcmp(argv[i], "--items") == 0) {
            items = true;
        } else if (std::strcmp(argv[i], "--password") == 0) {
            if (++i >= argc)
                return Usage();
            password = argv[i];
        } else if (!path) {
            path = argv[i];
        } else if (!page) {
            page = argv[i];
        } else {
            return Usage();
        }
    }
    if (!path || !page || (written ? 1 : 0) + (text ? 1 : 0) + (items ? 1 : 0) > 1)
        return Usage();
    if (text && std::strcmp(page, "all") == 0)
        return PrintText(path, 0, std::move(password));
    if (items && std::strcmp(page, "all") == 0)
        return PrintItems(path, 0, std::move(password));
    char* end = nullptr;
    const long number = std::strtol(page, &end, 10);
    if (*end != '\0' || number < 1 || number > INT32_MAX)
        return Usage();
    if (text)
        return PrintText(path, static_cast<std::int32_t>(number), std::move(password));
    if (items)
        return PrintItems(path, static_cast<std::int32_t>(number), std::move(password));
    return PrintContent(path, static_cast<std::int32_t>(number), written, std::move(password));
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return Run(argc, argv);
    } catch (Tsl::CException* e) {
        return ExampleHost::ReportException(e);
    }
}
