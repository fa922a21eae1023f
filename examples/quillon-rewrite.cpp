// quillon-rewrite IN OUT [--pages LIST] [--edit KIND] [--glyphs LISTING] [--password PW]
// quillon-rewrite --glyphs IN [--pages LIST] [--password PW]
// quillon-rewrite --save-only IN OUT [--password PW]
//
// Interprets each page of IN (or those of LIST, such as "1-3,7", counted from
// 1) into high-level items with the renderer, makes the edit asked for, and
// writes the items back as the page's content with the content transformer;
// then saves the document as OUT. Without an edit, every page is written
// back unchanged. The edits, on each page that has something to edit:
//
//     move-image      the first picture moves 36 pt right and 24 pt down
//     recolour-path   the first painted path is filled and stroked green
//     delete-text     the first text run goes
//     watermark       a watermark (a form XObject marked as one) is painted
//                     last, at the centre of the page
//
// With --glyphs LISTING the origins of the glyphs the renderer finds on each
// page, before any edit, are written to LISTING: a line "page N" for each
// page, then one line "X Y CODE TWOBYTE" per glyph in the order of the items
// (the origin on the page in points, the character code in hexadecimal), or
// "page N refused ID" when the renderer refuses the page. With --glyphs and
// only IN, the listing of IN goes to standard output and nothing is written.
// With --save-only no page is interpreted: IN is saved as OUT as it was read,
// which tells the differences of the save from those of the round trip.
// A warning that comes while a page is read or written names the page
// ("warning: page 3: MSG_..."); one of the save names none.
//
// OUT keeps the encryption IN was read with; an edit of a file whose
// permissions do not allow changing it is made only when the password given
// is its owner password, else nothing is written.
//
// Exit status 0 on success; 1 with "error: " and the message identifier on
// standard error when the work fails; 2 when the file is encrypted and no
// password opens it; 3 when a part of the library the work needs is not
// implemented (ERR_QUILLON_FEATURE_NOT_IMPLEMENTED); 4 when the renderer
// refuses a page of the file (the page and the identifier on standard error).
#include "ExampleHost.h"
#include "Fonts/FontCode.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/HighlevelRenderer.h"
#include "Quillon/HighlevelTextRuns.h"
#include "Quillon/HighlevelTransformer.h"
#include "Quillon/PdfDocument.h"
#include "RewriteEdits.h"
#include "Typified.PageObject.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int ExitNotImplemented = 3;
constexpr int ExitRefused = 4;

int Usage()
{
    std::fputs("usage: quillon-rewrite IN OUT [--pages LIST] [--edit move-image|recolour-path|delete-text|watermark]\n"
               "                      [--glyphs LISTING] [--password PW]\n"
               "       quillon-rewrite --glyphs IN [--pages LIST] [--password PW]\n"
               "       quillon-rewrite --save-only IN OUT [--password PW]\n",
               stderr);
    return ExampleHost::ExitFailed;
}

struct TOptions {
    const char* input = nullptr;
    const char* output = nullptr;
    const char* glyphs = nullptr;
    bool glyphsOnly = false;
    bool saveOnly = false;
    std::optional<std::string> pages;
    std::optional<std::string> password;
    QuillonExample::TRewriteEdit edit = QuillonExample::TRewriteEdit::None;
};

// The pages of a list such as "1-3,7", counted from 1, as ranges in order,
// each page once; an absent list is every page. False for a list that does
// not read. The ranges hold what the list says, not a page of it: a range
// is cut to the pages the file has as it is walked.
struct TPageRange {
    long first = 1;
    long last = 1;
};

bool ReadPageList(const std::optional<std::string>& list, std::vector<TPageRange>& ranges)
{
    ranges.clear();
    if (!list) {
        ranges.push_back({1, std::numeric_limits<long>::max()});
        return true;
    }
    const char* at = list->c_str();
    while (*at) {
        char* end = nullptr;
        const long first = std::strtol(at, &end, 10);
        long last = first;
        if (end == at || first < 1)
            return false;
        at = end;
        if (*at == '-') {
            last = std::strtol(at + 1, &end, 10);
            if (end == at + 1 || last < first)
                return false;
            at = end;
        }
        ranges.push_back({first, last});
        if (*at == ',')
            ++at;
        else if (*at)
            return false;
    }
    // In order, and overlapping ranges joined: each page comes once.
    std::sort(ranges.begin(), ranges.end(), [](const TPageRange& a, const TPageRange& b) { return a.first < b.first; });
    std::vector<TPageRange> joined;
    for (const TPageRange& range : ranges) {
        if (!joined.empty() && range.first <= joined.back().last)
            joined.back().last = std::max(joined.back().last, range.last);
        else
            joined.push_back(range);
    }
    ranges = std::move(joined);
    return true;
}

bool IsNotImplemented(const Tsl::CCheckException& error)
{
    return std::strcmp(error.GetError().GetId(), "ERR_QUILLON_FEATURE_NOT_IMPLEMENTED") == 0;
}

// The glyph origins of the content's text runs, one line each.
std::string GlyphLines(HighlevelContent::IContent& content)
{
    std::string lines;
    char line[160];
    for (std::int32_t i = 0; i < content.GetSize(); ++i) {
        HighlevelContent::IContentItem* item = content.GetAt(i);
        if (item->GetType() != HighlevelContent::ContentItemKind_TextRun)
            continue;
        HighlevelContent::ITextRun* run = item->AsTextRun();
        if (!run->GetFont())
            continue;
        for (std::int32_t g = 0; g < run->GetGlyphCount(); ++g) {
            HighlevelContent::IRenderedGlyph* glyph = run->GetGlyph(g);
            const Quillon::CPdfPoint origin = glyph->GetOrigin();
            const PdfFonts::CFontCode code = glyph->GetCode();
            std::snprintf(line, sizeof(line), "%.4f %.4f %04X %d\n", origin.X, origin.Y, code.Value,
                          code.TwoByte ? 1 : 0);
            lines += line;
        }
    }
    return lines;
}

// What happens to one page: interpreted, listed, edited and written back.
struct TPageWork {
    Quillon::IPdfDocument& document;
    const TOptions& options;
    std::string listing;
    std::int32_t edited = 0;
};

// The page rendered; null (and the listing's "refused" line) when the
// renderer refuses it with a file error, which is rethrown for the caller.
Tsl::CPtr<HighlevelContent::IContent> RenderPage(TPageWork& work, std::int32_t number)
{
    work.listing += "page " + std::to_string(number);
    Quillon::AutoTypified::IPageObject* page = work.document.GetPage(number - 1);
    Tsl::CPtr<Quillon::IPdfRenderer> renderer = Tsl::CreateObject<Quillon::IPdfRenderer>(Quillon::PdfRendererClassName);
    Tsl::CPtr<HighlevelContent::IContent> content;
    try {
        content = renderer->RenderPage(page);
    } catch (Tsl::CCheckException* error) {
        work.listing += std::string(" refused ") + error->GetError().GetId() + "\n";
        throw;
    }
    work.listing += "\n" + GlyphLines(*content);
    return content;
}

void RewritePage(TPageWork& work, std::int32_t number)
{
    Tsl::CPtr<HighlevelContent::IContent> content = RenderPage(work, number);
    Quillon::AutoTypified::IPageObject* page = work.document.GetPage(number - 1);
    if (QuillonExample::ApplyRewriteEdit(work.options.edit, *content, *page, work.document))
        ++work.edited;
    Tsl::CPtr<HighlevelContent::IContentTransformer> transformer =
        Tsl::CreateObject<HighlevelContent::IContentTransformer>(HighlevelContent::ContentTransformerClassName);
    transformer->WriteToPage(content.Get(), Tsl::CPtr<Quillon::AutoTypified::IPageObject>(page), false);
}

bool WriteListing(const char* path, const std::string& listing)
{
    std::FILE* file = std::fopen(path, "wb");
    if (!file) {
        std::fprintf(stderr, "error: %s cannot be written\n", path);
        return false;
    }
    const bool written = std::fwrite(listing.data(), 1, listing.size(), file) == listing.size();
    return std::fclose(file) == 0 && written;
}

int Run(const TOptions& options)
{
    const ExampleHost::TOpenedFile opened = ExampleHost::OpenFile(options.input, options.password);
    if (!opened.document)
        return opened.exitCode;
    Quillon::IPdfDocument& document = *opened.document;
    if (options.edit != QuillonExample::TRewriteEdit::None &&
        !ExampleHost::Permits(document, ExampleHost::TWork::Modify))
        return ExampleHost::RefuseWork(options.input, "changing its pages");
    TPageWork work{document, options, {}, 0};
    std::int32_t current = 0;
    try {
        std::vector<TPageRange> ranges;
        if (!ReadPageList(options.pages, ranges))
            return Usage();
        if (options.saveOnly)
            ranges.clear();
        // The count is asked again at every page: reading a page may find
        // that the tree holds fewer than the file claimed.
        std::size_t visited = 0;
        for (const TPageRange& range : ranges) {
            for (long number = range.first; number <= range.last && number <= document.GetPageCount(); ++number) {
                current = static_cast<std::int32_t>(number);
                opened.callback->SetWhere("page " + std::to_string(current));
                ++visited;
                if (options.glyphsOnly) {
                    try {
                        RenderPage(work, current);
                    } catch (Tsl::CCheckException* error) {
                        // The refusal is in the listing; the other pages go on.
                        Tsl::CExceptionHolder holder(error);
                    }
                } else {
                    RewritePage(work, current);
                }
            }
        }
        current = 0;
        opened.callback->SetWhere(std::string());
        if (options.glyphsOnly) {
            std::fputs(work.listing.c_str(), stdout);
            return ExampleHost::ExitSucceeded;
        }
        if (options.glyphs && !WriteListing(options.glyphs, work.listing))
            return ExampleHost::ExitFailed;
        if (options.edit != QuillonExample::TRewriteEdit::None)
            std::printf("edited %d of %zu pages\n", work.edited, visited);
        Tsl::CPtr<Quillon::IPdfSavingParams> params =
            Tsl::CreateObject<Quillon::IPdfSavingParams>(Quillon::PdfSavingParamsClassName);
        ExampleHost::KeepEncryption(*params);
        if (!params->IsVersionSufficient())
            params->SetVersion(params->GetMinimumVersion());
        return ExampleHost::SaveBeside(*opened.services, document, *params, options.output, "quillon-rewrite");
    } catch (Tsl::CCheckException* error) {
        Tsl::CExceptionHolder holder(error);
        if (current > 0)
            std::fprintf(stderr, "page %d: ", current);
        const int status = ExampleHost::ReportError(*error);
        if (IsNotImplemented(*error))
            return ExitNotImplemented;
        // A file error while the page is interpreted: the renderer refuses it.
        if (current > 0 && work.listing.find(" refused ") != std::string::npos)
            return ExitRefused;
        return status;
    }
}

} // namespace

int main(int argc, char** argv)
{
    TOptions options;
    const char* positional[2] = {nullptr, nullptr};
    int positionals = 0;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--pages") == 0 && hasValue) {
            options.pages = argv[++i];
        } else if (std::strcmp(argv[i], "--password") == 0 && hasValue) {
            options.password = argv[++i];
        } else if (std::strcmp(argv[i], "--edit") == 0 && hasValue) {
            if (!QuillonExample::ParseRewriteEdit(argv[++i], options.edit))
                return Usage();
        } else if (std::strcmp(argv[i], "--save-only") == 0) {
            options.saveOnly = true;
        } else if (std::strcmp(argv[i], "--glyphs") == 0 && hasValue) {
            options.glyphs = argv[++i];
        } else if (argv[i][0] == '-' && argv[i][1] == '-') {
            return Usage();
        } else if (positionals < 2) {
            positional[positionals++] = argv[i];
        } else {
            return Usage();
        }
    }
    if (options.saveOnly &&
        (positionals != 2 || options.glyphs || options.pages || options.edit != QuillonExample::TRewriteEdit::None))
        return Usage();
    if (positionals == 0 && options.glyphs) {
        // --glyphs IN: the listing of IN on standard output.
        options.input = options.glyphs;
        options.glyphs = nullptr;
        options.glyphsOnly = true;
        if (options.edit != QuillonExample::TRewriteEdit::None)
            return Usage();
    } else if (positionals == 2) {
        options.input = positional[0];
        options.output = positional[1];
    } else {
        return Usage();
    }
    try {
        return Run(options);
    } catch (Tsl::CException* e) {
        return ExampleHost::ReportException(e);
    }
}
