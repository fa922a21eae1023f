// quillon-text OUT.pdf --font FAMILY [--style regular|italic|bold|bold-italic] [--vertical]
//              [--pdfa 1b|2b|none] [--embed] [--glyphs LISTING] TEXT...
//
// Makes a one-page document with each TEXT as a line in the font family the
// font storage finds for FAMILY (in the style, regular unless given), laid out
// by the text factory and written into the page by the content transformer,
// and saves it as OUT.pdf. The page is as large as the lines need. With
// --vertical the font writes vertically: each TEXT is a column, read from the
// top down, the first column on the right.
//
// The text factory asks for fonts without a PDF/A level. With --pdfa (1b or
// 2b) or --embed the host first asks the font storage for FAMILY's font
// cluster at that level (PDF/A-2b for --embed alone), so that the new text is
// shown by embedded fonts; --pdfa also asks the save for the level's output
// intent.
//
// With --glyphs LISTING the glyphs drawn are written to LISTING, one line
// "X Y SIZE GLYPH FONT TEXT FORMAT" each: the origin on the page in points (y
// upwards; the top centre of a vertical glyph), the font size, the glyph's
// index in the font program, the program's PostScript name, the characters
// the glyph shows, as hexadecimal code points joined by ",", and the
// program's format without blanks ("TrueType", "CFF", "Type1"; "-" for a
// font without a program), which tells apart programs of one name.
//
// Every warning the document reports is written to standard error as
// "warning: " and the message identifier.
//
// Exit status 0 on success; 1 with "error: " and the message identifier on
// standard error when the work fails.
#include "ExampleHost.h"
#include "Fonts/IFont.h"
#include "Fonts/PdfFont.h"
#include "Fonts/PdfFontStorage.h"
#include "Fonts/Utf16.h"
#include "Objects/DocumentImpl.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/HighlevelFactories.h"
#include "Quillon/HighlevelGraphicState.h"
#include "Quillon/HighlevelRenderer.h"
#include "Quillon/HighlevelTextRuns.h"
#include "Quillon/HighlevelTransformer.h"
#include "Quillon/PdfDocument.h"
#include "Typified.PageObject.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double FontSize = 24.0;
constexpr double Margin = 12.0;
constexpr double LineStep = 1.5 * FontSize;
constexpr std::uint16_t English = 0x409;
// The PDF/A levels of the font storage and the save.
constexpr std::int32_t LevelNone = 0;
constexpr std::int32_t Level1b = 2;
constexpr std::int32_t Level2b = 4;

int Usage()
{
    std::fputs("usage: quillon-text OUT.pdf --font FAMILY [--style regular|italic|bold|bold-italic] [--vertical]\n"
               "                   [--pdfa 1b|2b|none] [--embed] [--glyphs LISTING] TEXT...\n",
               stderr);
    return ExampleHost::ExitFailed;
}

struct TOptions {
    const char* output = nullptr;
    const char* family = nullptr;
    const char* glyphs = nullptr;
    std::int32_t level = LevelNone;
    bool embed = false;
    bool italic = false;
    bool bold = false;
    bool vertical = false;
    std::vector<std::string> lines;
};

bool ReadOptions(int argc, char** argv, TOptions& options)
{
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argument, "--font") == 0 && hasValue) {
            options.family = argv[++i];
        } else if (std::strcmp(argument, "--glyphs") == 0 && hasValue) {
            options.glyphs = argv[++i];
        } else if (std::strcmp(argument, "--pdfa") == 0 && hasValue) {
            const std::string level = argv[++i];
            if (level == "1b")
                options.level = Level1b;
            else if (level == "2b")
                options.level = Level2b;
            else if (level == "none")
                options.level = LevelNone;
            else
                return false;
        } else if (std::strcmp(argument, "--style") == 0 && hasValue) {
            const std::string style = argv[++i];
            if (style != "regular" && style != "italic" && style != "bold" && style != "bold-italic")
                return false;
            options.bold = style.rfind("bold", 0) == 0;
            options.italic = style.find("italic") != std::string::npos;
        } else if (std::strcmp(argument, "--vertical") == 0) {
            options.vertical = true;
        } else if (std::strcmp(argument, "--embed") == 0) {
            options.embed = true;
        } else if (!options.output) {
            options.output = argument;
        } else {
            options.lines.emplace_back(argument);
        }
    }
    return options.output && options.family && *options.family && !options.lines.empty();
}

// The run's glyph index in its font program: the record of its code.
std::int32_t GlyphOf(PdfFonts::IPdfFont& font, PdfFonts::CFontCode code)
{
    for (std::int32_t index = 0; index < font.GetGlyphRecordCount(); ++index) {
        const PdfFonts::CGlyphRecord record = font.GetGlyphRecord(index);
        if (record.Code == code)
            return record.Glyph;
    }
    return -1;
}

// The characters of a text as hexadecimal code points joined by ",".
std::string CodePoints(const Tsl::CUnicodeString& text)
{
    const std::u16string& units = text.Std();
    std::string points;
    char point[16];
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t c = Fonts::ReadCharacter(units, i);
        std::snprintf(point, sizeof point, "%s%x", points.empty() ? "" : ",", static_cast<unsigned>(c));
        points += point;
    }
    return points.empty() ? std::string("-") : points;
}

std::string GlyphLines(const std::vector<HighlevelContent::ITextRun*>& runs)
{
    std::string lines;
    char line[256];
    for (HighlevelContent::ITextRun* run : runs) {
        PdfFonts::IPdfFont* font = run->GetFont();
        const Tsl::CPtr<Fonts::IFont> program = font->GetPhysicalFont();
        const std::string name = program ? program->GetPostScriptName().ToUtf8() : std::string("-");
        const Tsl::CPtr<Fonts::IFontData> data = program ? program->GetFontData() : nullptr;
        std::string format = data ? data->GetFormat().Std() : std::string("-");
        format.erase(std::remove(format.begin(), format.end(), ' '), format.end());
        for (std::int32_t g = 0; g < run->GetGlyphCount(); ++g) {
            HighlevelContent::IRenderedGlyph* glyph = run->GetGlyph(g);
            const Quillon::CPdfPoint origin = glyph->GetOrigin();
            std::snprintf(line, sizeof line, "%.3f %.3f %.3f %d %s ", origin.X, origin.Y, run->GetVisibleFontSize(),
                          GlyphOf(*font, glyph->GetCode()), name.c_str());
            lines += line;
            lines += CodePoints(glyph->GetText()) + " " + (format.empty() ? std::string("-") : format) + "\n";
        }
    }
    return lines;
}

int Run(const TOptions& options)
{
    Tsl::CPtr<Quillon::IPdfServices> services = Tsl::CreateObject<Quillon::IPdfServices>(Quillon::PdfServicesClassName);
    Tsl::CPtr<Quillon::IPdfDocument> document = services->CreateDocument(nullptr);
    Tsl::CPtr<ExampleHost::CHostCallback> callback(new ExampleHost::CHostCallback(std::nullopt));
    auto* own = dynamic_cast<Quillon::CDocument*>(document.Get());
    if (!own) {
        std::fputs("error: the document is not the library's own\n", stderr);
        return ExampleHost::ExitFailed;
    }
    own->SetWarningCallback(callback.Get());
    Quillon::AutoTypified::IPageObject* page = document->CreatePage();
    const Tsl::CUnicodeString family = Tsl::CUnicodeString::FromUtf8(options.family);

    // The text factory asks at no PDF/A level: a cluster made first at a level serves
    // it, embedded.
    if (options.level != LevelNone || options.embed) {
        PdfFonts::CFontDescription description;
        description.FamilyName = family;
        description.Italic = options.italic;
        description.Bold = options.bold;
        description.Vertical = options.vertical;
        document->GetFontStorage()->FindOrCreateFontCluster(description,
                                                            options.level != LevelNone ? options.level : Level2b);
    }

    // The empty page's content, bound to the document.
    Tsl::CPtr<Quillon::IPdfRenderer> renderer = Tsl::CreateObject<Quillon::IPdfRenderer>(Quillon::PdfRendererClassName);
    Tsl::CPtr<HighlevelContent::IContent> content = renderer->RenderPage(page);
    Tsl::CPtr<HighlevelContent::ITextFactory> factory =
        Tsl::CreateObject<HighlevelContent::ITextFactory>(HighlevelContent::TextFactoryClassName);
    factory->SetContent(content.Get());
    Tsl::CPtr<HighlevelContent::IGraphicState> state =
        Tsl::CreateObject<HighlevelContent::IGraphicState>(HighlevelContent::GraphicStateClassName);
    state->SetFontSize(FontSize);
    HighlevelContent::CFontRequest request;
    request.Family = family;
    request.Italic = options.italic;
    request.Bold = options.bold;
    request.Vertical = options.vertical ? 1 : 0;

    // Lines from the top down; the page is sized to them afterwards. Vertical columns
    // run from the right, each from the top down. The lines are laid out once from a
    // top of 0 to learn how far the advances written reach, and again from the top of
    // the page that takes them.
    const double lineSpan = LineStep * static_cast<double>(options.lines.size());
    const double columnsWidth = 2 * Margin + lineSpan;
    std::vector<HighlevelContent::ITextRun*> runs;
    const auto layOut = [&](double top) {
        content->DeleteAll();
        runs.clear();
        for (std::size_t line = 0; line < options.lines.size(); ++line) {
            const double along = LineStep * static_cast<double>(line);
            const Quillon::CPdfMatrix start =
                options.vertical
                    ? Quillon::CPdfMatrix{{1.0, 0.0, 0.0, 1.0, columnsWidth - Margin - along - LineStep / 2, top}}
                    : Quillon::CPdfMatrix{{1.0, 0.0, 0.0, 1.0, Margin, top - FontSize - along}};
            Tsl::CArray<HighlevelContent::ITextRun*> made;
            factory->CreateTextRuns(Tsl::CUnicodeString::FromUtf8(options.lines[line]), 0, state.Get(), English,
                                    content->GetSize(), request, 0.0, start, false, made);
            runs.insert(runs.end(), made.begin(), made.end());
        }
    };
    // How far right the glyphs reach and how far down, from their origins and advances.
    const auto reach = [&](double& right, double& bottom) {
        right = 0.0;
        bottom = 0.0;
        for (HighlevelContent::ITextRun* run : runs) {
            for (std::int32_t g = 0; g < run->GetGlyphCount(); ++g) {
                HighlevelContent::IRenderedGlyph* glyph = run->GetGlyph(g);
                const Quillon::CPdfPoint origin = glyph->GetOrigin();
                const Quillon::CPdfPoint advance = glyph->GetAdvance();
                right = std::max(right, origin.X + advance.X);
                bottom = std::min({bottom, origin.Y, origin.Y + advance.Y});
            }
        }
    };
    // What the measuring layout meets is reported by the one that stays.
    own->SetWarningCallback(nullptr);
    layOut(0.0);
    own->SetWarningCallback(callback.Get());
    double right = 0.0;
    double bottom = 0.0;
    reach(right, bottom);
    const double height = 2 * Margin + (options.vertical ? -bottom : lineSpan);
    layOut(height - Margin);
    double width = 0.0;
    reach(width, bottom);
    if (options.vertical)
        width = columnsWidth - Margin;
    page->SetMediaBox(Quillon::CPdfRect{0.0, height, std::max(width + Margin, 2 * Margin), 0.0});

    Tsl::CPtr<HighlevelContent::IContentTransformer> transformer =
        Tsl::CreateObject<HighlevelContent::IContentTransformer>(HighlevelContent::ContentTransformerClassName);
    transformer->WriteToPage(content.Get(), Tsl::CPtr<Quillon::AutoTypified::IPageObject>(page), false);

    if (options.glyphs) {
        const std::string lines = GlyphLines(runs);
        std::FILE* file = std::fopen(options.glyphs, "wb");
        const bool written = file && std::fwrite(lines.data(), 1, lines.size(), file) == lines.size();
        if (!file || std::fclose(file) != 0 || !written) {
            std::fprintf(stderr, "error: %s cannot be written\n", options.glyphs);
            return ExampleHost::ExitFailed;
        }
    }

    Tsl::CPtr<Quillon::IPdfSavingParams> params =
        Tsl::CreateObject<Quillon::IPdfSavingParams>(Quillon::PdfSavingParamsClassName);
    params->SetPdfAMode(options.level);
    return ExampleHost::SaveBeside(*services, *document, *params, options.output, "quillon-text");
}

} // namespace

int main(int argc, char** argv)
{
    TOptions options;
    if (!ReadOptions(argc, argv, options))
        return Usage();
    try {
        return Run(options);
    } catch (Tsl::CException* e) {
        return ExampleHost::ReportException(e);
    }
}
