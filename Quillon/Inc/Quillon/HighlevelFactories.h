// The factories of new high-level items.
//
// The text factory lays a string out as one text run per character and
// inserts the runs into one content; it also cuts a run into one run per
// glyph and makes placeholders that stand in for items of its content.
//
// The content item factory makes single new items for a host that builds
// content of its own: form items, text runs from a string or from one
// character code, a filled rectangle as vector graphics, and pictures made
// from picture files. Its items belong to no content until the host inserts
// them.
//
// Both take the order of the characters along the baseline from the text
// tools ("Varnet.ITextTools"), and fonts and codes from the document's font
// storage: only fonts that the library creates for new text are chosen, and
// they are written into the document by the font storage's WriteCreatedFonts
// (the transformer calls it before it names a created font in a Tf).
//
// Matrices are six doubles [a b c d e f] in PDF's row-vector convention.
// Rectangles are left, top, right, bottom with y growing upwards.
#pragma once

#include "Quillon/Export.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/HighlevelTextRuns.h"
#include "Quillon/TypifiedValues.h"
#include "Tsl/Array.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <cstdint>

namespace PdfFonts {
class IPdfFont;
}

namespace Quillon {
class CPdfDocument;
}

namespace HighlevelContent {

class IGraphicState;
// The host's pictures and the picture creator's results
// (HighlevelPictures.h).
class IPictureSource;
struct CPictureOptions;
class IPictureResults;

// The font a new text asks for.
struct CFontRequest {
    // The family name; must not be empty.
    Tsl::CUnicodeString Family;
    bool Italic = false;
    bool Bold = false;
    // The third style flag of the font storage's request: a font that
    // writes vertically.
    std::uint8_t Vertical = 0;
};

// The content item factory's name of the same record.
using CFontDescription = CFontRequest;

// A character code (its 16-bit value and whether it is a two-byte code) and
// the font it belongs to (not counted: the document's font storage keeps
// it).
struct CCodePair {
    std::uint16_t Code = 0xFFFF;
    bool TwoByte = false;
    PdfFonts::IPdfFont* Font = nullptr;
};

class QUILLON_API ITextFactory : public virtual Tsl::IObject {
public:
    // Binds the factory to the content (not counted) and its document; a
    // null content or one without document is an internal error.
    virtual void SetContent(IContent* content) = 0;
    // Appends one new run per glyph of the run (a run of this library),
    // inserted nowhere; the run is left as it was.
    virtual void SplitToGlyphRuns(ITextRun* run, Tsl::CArray<Tsl::CPtr<ITextRun>>& runs) = 0;
    // Lays the text out as one run per character code, inserted into the
    // content from the index on (0 <= index <= size; checked before anything
    // is made) and appended to the array (not counted: the content holds
    // them). Every run shares the graphic state and the matrix; glyph
    // offsets advance by the code's width plus the spacing (in units of the
    // font size). With wrap, each run is enclosed in a marked-content
    // sequence tagged "Tx". A factory without content is an internal error.
    virtual void CreateTextRuns(const Tsl::CUnicodeString& text, std::int32_t reserved, IGraphicState* state,
                                std::uint16_t language, std::int32_t index, const CFontRequest& request,
                                double spacing, const Quillon::CPdfMatrix& matrix, bool wrap,
                                Tsl::CArray<ITextRun*>& runs) = 0;
    // A placeholder over the item's bounding quadrilateral with copies of
    // its graphic state and marked content, its group id and compatibility
    // flag; the item must belong to the factory's content. Not inserted.
    virtual Tsl::CPtr<IPlaceholderItem> CreatePlaceholder(IContentItem* item) = 0;

protected:
    ~ITextFactory() override;
};

class QUILLON_API IContentItemFactory : public virtual Tsl::IObject {
public:
    // Not counted; null is an internal error.
    virtual void SetDocument(Quillon::CPdfDocument* document) = 0;
    // A form item invoking the form XObject of the resource name (without
    // its slash), with a copy of the graphic state and the tag.
    virtual Tsl::CPtr<IFormItem> CreateFormItem(IGraphicState* state, const Tsl::CString& formName,
                                                std::int32_t tag) = 0;
    // The picture creator's results over the factory's document
    // (HighlevelPictures.h); a null source is an internal error, and so is a
    // factory without document once a picture is to be made.
    virtual Tsl::CPtr<IPictureResults> CreatePictures(IPictureSource* source, const CPictureOptions& options) = 0;
    // One run of one glyph at offset 0, knockout off; the run shares the
    // graphic state.
    virtual Tsl::CPtr<ITextRun> CreateTextRun(IGraphicState* state, const CCodePair& code,
                                              const Quillon::CPdfMatrix& matrix, std::int32_t renderingMode,
                                              std::int32_t tag) = 0;
    // Lays the text out as one run per character code, appended to the
    // array after what it holds; the runs share the graphic state, each has
    // a copy of the matrix, knockout on, tag 0 and an empty marked content.
    virtual void CreateTextRuns(IGraphicState* state, const Tsl::CUnicodeString& text,
                                const CFontDescription& description, std::uint16_t language,
                                const Quillon::CPdfMatrix& matrix, std::int32_t renderingMode, std::int32_t reserved,
                                Tsl::CArray<Tsl::CPtr<ITextRun>>& runs) = 0;
    // A vector graphics item filling the rectangle ("re" and "f"); the item
    // shares the graphic state.
    virtual Tsl::CPtr<IVectorGraphicsItem> CreateVectorGraphics(IGraphicState* state, const Quillon::CPdfRect& rect,
                                                                std::int32_t tag) = 0;

protected:
    ~IContentItemFactory() override;
};

// Registered names.
inline constexpr char16_t TextFactoryClassName[] = u"Quillon.ITextFactory";
inline constexpr char16_t ContentItemFactoryClassName[] = u"HighlevelContent.IContentItemFactory";

} // namespace HighlevelContent
