// Text runs and their glyphs, the runs container of text clips, and the form
// and vector graphics items of the high-level content.
//
// A text run (kind 2) is a sequence of glyphs of one font placed along one
// baseline by one matrix. Its glyphs keep only their character code and their
// offset along the baseline (in units of the font size); every position and
// box is computed on demand from the run's font, matrix and graphic state, so
// that editing the run moves all its glyphs at once.
//
// Spaces: glyph space is in units of the font size; the item's user space is
// glyph space scaled by the font size fs of the item's graphic state and
// mapped by the run matrix M; page space is user space mapped by the CTM C.
// Matrices are [a b c d e f] in PDF's row-vector convention; A x B applies A
// first.
//
// The runs container is the body of a text clip: an ordered list of runs,
// each paired with the marked-content stack that enclosed it.
//
// A form item (kind 64) names a form XObject by its resource name; a vector
// graphics item (kind 16) holds one painted path of the low-level content.
//
// Archives of these objects name fonts and parents by process-local handles
// (checked when read), never by pointer: they are read back only in the
// process that wrote them, while the objects they name live.
#pragma once

#include "Quillon/Export.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/TypifiedValues.h"
#include "Tsl/Array.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <cstdint>

namespace PdfFonts {
class IPdfFont;
struct CFontCode;
} // namespace PdfFonts

namespace Quillon {
class IPathConstruction;
}

namespace HighlevelContent {

class IMarkedContentItems;
class ITextRun;

// One shown character of a text run: a character code and the glyph's
// offset along the run's baseline, measured from the run origin in glyph
// space. Geometry needs the run, and the run's font with its metrics:
// asking for it without them is an internal error.
class QUILLON_API IRenderedGlyph : public virtual Tsl::IObject {
public:
    virtual void SetCode(PdfFonts::CFontCode code) = 0;
    virtual PdfFonts::CFontCode GetCode() = 0;
    // The font's Unicode text of the code; "^" when the font gives none.
    virtual Tsl::CUnicodeString GetText() = 0;
    // The glyph's outline box on the page: (left, bottom), (right, bottom),
    // (right, top), (left, top) of the glyph box, moved to the glyph's place
    // and mapped to the page.
    virtual Quillon::CPdfQuadrilateral GetBoundingQuad() = 0;
    // In the font's own units: (code width, font box height) for a
    // horizontal font, (font box width, code width) for a vertical one.
    virtual void GetSize(double& width, double& height) = 0;
    // The box extents carried to the page.
    virtual void GetPageSize(double& width, double& height) = 0;
    // The glyph's advance in the item's user space.
    virtual Quillon::CPdfPoint GetAdvance() = 0;
    // The glyph origin on the page.
    virtual Quillon::CPdfPoint GetOrigin() = 0;
    // The glyph's matrix to user space (without the CTM).
    virtual Quillon::CPdfMatrix GetMatrix() = 0;
    virtual double GetOffset() = 0;
    virtual void SetOffset(double offset) = 0;
    // Moves the glyph by a page-space vector as far as its baseline allows:
    // the part across the baseline is dropped.
    virtual void MoveByVector(double dx, double dy) = 0;
    // Moves along the writing direction by a page-space distance.
    virtual void MoveByDistance(double distance) = 0;
    // The run that holds the glyph, not counted; null before a run takes it.
    virtual ITextRun* GetTextRun() = 0;
    // Same code (value and two-byte flag), the same offset within 1e-6 and
    // the same font, run matrix and CTM within 1e-6 (a glyph without run
    // compares code and offset only).
    virtual bool IsSameAs(IRenderedGlyph* other) = 0;
    // Appends to the run a glyph with this glyph's code and offset and
    // returns it (held by the run).
    virtual IRenderedGlyph* Duplicate() = 0;

protected:
    ~IRenderedGlyph() override;
};

// A text run, kind 2.
class QUILLON_API ITextRun : public virtual IContentItem {
public:
    virtual std::int32_t GetGlyphCount() = 0;
    // 0 <= index < GetGlyphCount(), else an internal error; not counted.
    virtual IRenderedGlyph* GetGlyph(std::int32_t index) = 0;
    // Every glyph's text in glyph order.
    virtual Tsl::CUnicodeString GetText() = 0;
    // The font size as seen on the page.
    virtual double GetVisibleFontSize() = 0;
    virtual void SetVisibleFontSize(double size) = 0;
    // The text is slanted by at least one degree on the page.
    virtual bool IsItalic() = 0;
    // Adds or removes a synthetic slant.
    virtual void SetItalic(bool on) = 0;
    // Drawn as synthetic bold (rendering mode 2 and a line width of at least
    // 1/64 of the visible font size).
    virtual bool IsBold() = 0;
    virtual void SetBold(bool on) = 0;
    // The run matrix.
    virtual Quillon::CPdfMatrix GetMatrix() = 0;
    // Makes and appends a glyph of this run; the run holds it.
    virtual IRenderedGlyph* AddGlyph(PdfFonts::CFontCode code, double offset) = 0;
    // The unit vector of the writing direction in page space.
    virtual Quillon::CPdfPoint GetDirection() = 0;
    // The direction's angle in radians.
    virtual double GetAngle() = 0;
    // The font, not counted: it belongs to the document's font storage.
    virtual PdfFonts::IPdfFont* GetFont() = 0;
    virtual void SetFont(PdfFonts::IPdfFont* font) = 0;
    // 0 fill, 1 stroke, 2 fill and stroke, 3 invisible, 4 to 7 the same
    // adding to the clip.
    virtual std::int32_t GetRenderingMode() = 0;
    virtual void SetRenderingMode(std::int32_t mode) = 0;
    virtual bool GetKnockout() = 0;
    virtual void SetKnockout(bool knockout) = 0;
    // Moves the scale of the matrix into the graphic state's font size.
    virtual void NormalizeMatrix() = 0;

protected:
    ~ITextRun() override;
};

// The runs of a text clip, each with the marked-content stack that enclosed
// it. Insertions store a clone of the stack they are given.
class QUILLON_API ITextRunsContainer : public virtual Tsl::IObject {
public:
    virtual std::int32_t GetSize() = 0;
    virtual void DeleteAll() = 0;
    // 0 <= index <= GetSize().
    virtual void InsertAt(ITextRun* run, IMarkedContentItems* stack, std::int32_t index) = 0;
    // 0 <= index < GetSize().
    virtual void DeleteAt(std::int32_t index) = 0;
    virtual void Add(ITextRun* run, IMarkedContentItems* stack) = 0;
    // Not counted.
    virtual ITextRun* GetAt(std::int32_t index) = 0;
    // Not counted.
    virtual IMarkedContentItems* GetMarkedContentItemsAt(std::int32_t index) = 0;
    // Same size and every run IsSameAs the other's at the same index; the
    // stacks are not compared. False for null.
    virtual bool IsSameAs(ITextRunsContainer* other) = 0;
    // Shares the runs and the stacks.
    virtual Tsl::CPtr<ITextRunsContainer> Clone() = 0;

protected:
    ~ITextRunsContainer() override;
};

// A form XObject invoked by its resource name, kind 64.
class QUILLON_API IFormItem : public virtual IContentItem {
public:
    // The resource name without its slash.
    virtual Tsl::CString GetFormName() = 0;
    virtual void SetFormName(const Tsl::CString& name) = 0;

protected:
    ~IFormItem() override;
};

// One painted path, kind 16; what is painted is the path's painting
// operator.
class QUILLON_API IVectorGraphicsItem : public virtual IContentItem {
public:
    virtual Quillon::IPathConstruction* GetPath() = 0;
    virtual Quillon::IPathConstruction* GetPathConstruction() = 0;

protected:
    ~IVectorGraphicsItem() override;
};

// Registered names.
inline constexpr char16_t TextRunClassName[] = u"HighlevelContent.ITextRun";
inline constexpr char16_t TextRunsContainerClassName[] = u"Quillon.TextRunsContainerClass";
inline constexpr char16_t RenderedGlyphClassName[] = u"HighlevelContent.CRenderedGlyph";
inline constexpr char16_t VectorGraphicsItemClassName[] = u"HighlevelContent.CVectorGraphicsItem";
// The form item is registered too, so that its archive reads back.
inline constexpr char16_t FormItemClassName[] = u"HighlevelContent.CFormItem";

} // namespace HighlevelContent
