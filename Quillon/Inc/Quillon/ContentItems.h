// The low-level content of pages and forms: one operator item per operator of
// a content stream, held in order by a content container; a text object
// (BT .. ET) and a path object (construction operators up to the painting
// operator) are items that are containers themselves.
//
// A caller tells what an item is by its type code (IContentItem::GetType, or
// ITextContentItem::GetTextItemType inside a text object, or
// IPathConstructionItem::GetPathItemType inside a path) and then casts the
// item to the interface that the code names. Containers hold their items
// through counted references; getters return plain pointers that stay valid
// while the container holds the item. Contents, containers and items are used
// by one thread at a time.
#pragma once

#include "Image/ReadImageStream.h"
#include "Quillon/Export.h"
#include "Quillon/TypifiedValues.h"
#include "Quillon/Types.h"
#include "Tsl/Array.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <cstdint>

namespace HighlevelContent {
class IColorSpace;
}

namespace PdfFonts {
class IPdfFont;
}

namespace Quillon::AutoTypified {
class IColourSpace;
class IFilterParamDict;
class IImageDict;
class IOptionalContentGroupDict;
class IPatternDict;
class IResourceDict;
class IShadingDict;
class ITypifiedItem;
} // namespace Quillon::AutoTypified

namespace Quillon {

// Content type codes (IContentItem::GetType).
enum TContentItemType : std::int32_t {
    ContentStreamBreak = 0,
    ContentConcatenateMatrix = 1,
    ContentPushGraphicsState = 2,
    ContentPopGraphicsState = 3,
    ContentColorSpace = 4,
    ContentGrayColor = 6,
    ContentRgbColor = 7,
    ContentCmykColor = 8,
    ContentColorSC = 9,
    ContentColorSCN = 10,
    ContentCharSpacing = 11,
    ContentWordSpacing = 12,
    ContentHorzScaling = 13,
    ContentLeading = 14,
    ContentFont = 15,
    ContentRenderMode = 16,
    ContentTextRise = 17,
    ContentMarkedContentPoint = 18,
    ContentOpenMarkedContentSequence = 19,
    ContentCloseMarkedContentSequence = 20,
    ContentOpenMarkedCommand = 21,
    ContentOpenMarkedArtefact = 22,
    ContentCloseMarkedCommand = 23,
    ContentTextObject = 24,
    ContentDrawExternalObject = 25,
    ContentExtGState = 26,
    ContentPath = 27,
    ContentLineWidth = 28,
    ContentLineDashPattern = 29,
    ContentLineCap = 30,
    ContentLineJoin = 31,
    ContentMiterLimit = 32,
    ContentFlatness = 33,
    ContentInlineImage = 34,
    ContentRenderingIntent = 35,
    ContentOpenCompatibilitySection = 36,
    ContentCloseCompatibilitySection = 37,
    ContentShading = 38,
    // Text kept as it stood in the stream: an operator outside the place it
    // belongs, an unknown operator, operands no operator took.
    ContentRaw = 39,
};

// Text type codes (ITextContentItem::GetTextItemType).
enum TTextItemType : std::int32_t {
    TextStreamBreak = 0,
    TextColorSpace = 1,
    TextGrayColor = 2,
    TextRgbColor = 3,
    TextCmykColor = 4,
    TextColorSC = 5,
    TextColorSCN = 6,
    TextCharSpacing = 7,
    TextWordSpacing = 8,
    TextHorzScaling = 9,
    TextLeading = 10,
    TextFont = 11,
    TextRenderMode = 12,
    TextRise = 13,
    TextString = 14,
    TextSetMatrix = 15,
    TextChangeMatrix = 16,
    TextChangeMatrixByLeading = 17,
    TextMarkedContentPoint = 18,
    TextOpenMarkedContentSequence = 19,
    TextCloseMarkedContentSequence = 20,
    TextOpenMarkedCommand = 21,
    TextOpenMarkedArtefact = 22,
    TextCloseMarkedCommand = 23,
    TextLineWidth = 24,
    TextLineDashPattern = 25,
    TextLineCap = 26,
    TextLineJoin = 27,
    TextMiterLimit = 28,
    TextFlatness = 29,
    TextRenderingIntent = 30,
    TextConcatenateMatrix = 31,
    TextExtGState = 32,
    TextOpenCompatibilitySection = 33,
    TextCloseCompatibilitySection = 34,
    TextRaw = 35,
};

// Path type codes (IPathConstructionItem::GetPathItemType).
enum TPathItemType : std::int32_t {
    PathRectangle = 0,
    PathMoveTo = 1,
    PathLineTo = 2,
    PathCurveC = 3,
    PathCurveV = 4,
    PathCurveY = 5,
    PathCloseSubpath = 6,
    PathClipNonZero = 7,
    PathClipEvenOdd = 8,
};

// Painting codes of a path object.
enum TPathPainting : std::int32_t {
    PaintStroke = 0,          // S
    PaintCloseStroke = 1,     // s
    PaintFill = 2,            // f
    PaintFillOld = 3,         // F
    PaintFillEvenOdd = 4,     // f*
    PaintFillStroke = 5,      // B
    PaintFillStrokeEvenOdd = 6, // B*
    PaintCloseFillStroke = 7, // b
    PaintCloseFillStrokeEvenOdd = 8, // b*
    PaintNone = 9,            // n
    // The path goes on in the next path object: other operators stood
    // between its construction operators (or before its painting operator)
    // in the stream, and no painting operator is written for this part.
    PaintContinued = 10,
};

// The read-only array view the three content containers share.
template <class T>
class IArray : public virtual Tsl::IObject {
public:
    virtual std::int32_t GetSize() const = 0;
    // 0 <= index < GetSize().
    virtual T* GetAt(std::int32_t index) const = 0;
};

class IContentItem : public virtual Tsl::IObject {
public:
    virtual std::int32_t GetType() const = 0;
};

class ITextContentItem : public virtual Tsl::IObject {
public:
    virtual std::int32_t GetTextItemType() const = 0;
};

// The item of operator text kept as it stood: an operator met where it has
// no meaning (a Tj outside a text object, a q inside one), an operator the
// library does not know (d0, d1, any other word), operands that no operator
// took, or an operator whose operands it could not read.
class IRawContentItem : public virtual IContentItem, public virtual ITextContentItem {
public:
    std::int32_t GetType() const override { return ContentRaw; }
    std::int32_t GetTextItemType() const override { return TextRaw; }
    // The content-stream text: operands and operator separated by spaces.
    virtual Tsl::CString GetText() const = 0;
    // The operator's word; empty for operands that no operator took.
    virtual Tsl::CString GetOperator() const = 0;
};

// Simple items (no operands or one value).

class IContentStreamBreak : public virtual IContentItem, public virtual ITextContentItem {
public:
    std::int32_t GetType() const override { return ContentStreamBreak; }
    std::int32_t GetTextItemType() const override { return TextStreamBreak; }
};

class IConcatenateMatrixes : public virtual IContentItem, public virtual ITextContentItem {
public:
    std::int32_t GetType() const override { return ContentConcatenateMatrix; }
    std::int32_t GetTextItemType() const override { return TextConcatenateMatrix; }
    virtual void GetMatrix(CPdfMatrix& matrix) const = 0;
    virtual void SetMatrix(const CPdfMatrix& matrix) = 0;
};

class IPushGraphicsState : public virtual IContentItem {
public:
    std::int32_t GetType() const override { return ContentPushGraphicsState; }
};

class IPopGraphicsState : public virtual IContentItem {
public:
    std::int32_t GetType() const override { return ContentPopGraphicsState; }
};

class IColorSpaceItem : public virtual IContentItem, public virtual ITextContentItem {
public:
    std::int32_t GetType() const override { return ContentColorSpace; }
    std::int32_t GetTextItemType() const override { return TextColorSpace; }
    virtual Tsl::CString GetColorSpaceName() const = 0;
    virtual bool IsStroke() const = 0;
};

class ICharSpacing : public virtual IContentItem, public virtual ITextContentItem {
public:
    std::int32_t GetType() const override { return ContentCharSpacing; }
    std::int32_t GetTextItemType() const override { return TextCharSpacing; }
    virtual double GetCharSpacing() const = 0;
};

class IWordSpacing : public virtual IContentItem, public virtual ITextContentItem {
public:
    std::int32_t GetType() const override { return ContentWordSpacing; }
    std::int32_t GetTextItemType() const override { return TextWordSpacing; }
    virtual double GetWordSpacing() const = 0;
};

class IHorzScaling : public virtual IContentItem, public virtual ITextContentItem {
public:
    std::int32_t GetType() const override { return ContentHorzScaling; }
    std::int32_t GetTextItemType() const override { return TextHorzScaling; }
    virtual double GetHorzScaling() const = 0;
};

class ILeading : public virtual IContentItem, public virtual ITextContentItem {
public:
    std::int32_t GetType() const override { return ContentLeading; }
    std::int32_t GetTextItemType() const override { return TextLeading; }
    virtual double GetLeading() const = 0;
};

class IFont : public virtual IContentItem, public virtual ITextContentItem {
public:
    std::int32_t GetType() const override { return ContentFont; }
    std::int32_t GetTextItemType() const override { return TextFont; }
    virtual Tsl::CString GetFontName() const = 0;
    virtual void SetFontName(const Tsl::CString& name) = 0;
    virtual double GetFontSize() const = 0;
    virtual void SetFontSize(double size) = 0;
};

class IRenderMode : public virtual IContentItem, public virtual ITextContentItem {
public:
    std::int32_t GetType() const override { return ContentRenderMode; }
    std::int32_t GetTextItemType() const override { return TextRenderMode; }
    virtual std::int32_t GetRenderMode() const = 0;
    virtual void SetRenderMode(std::int32_t mode) = 0;
};

class ITextRise : public virtual IContentItem, public virtual ITextContentItem {
public:
    std::int32_t GetType() const override { return ContentTextRise; }
    std::int32_t GetTextItemType() const override { return TextRise; }
    virtual double GetTextRise() const = 0;
};

class IDrawExternalObject : public virtual IContentItem {
public:
    std::int32_t GetType() const override { return ContentDrawExternalObject; }
    virtual Tsl::CString GetXObjectName() const = 0;
    virtual void SetXObjectName(const Tsl::CString& name) = 0;
};

class IExtGStateCommand : public virtual IContentItem, public virtual ITextContentItem {
public:
    std::int32_t GetType() const override { return ContentExtGState; }
    std::int32_t GetTextItemType() const override { return TextExtGState; }
    virtual Tsl::CString GetExtGStateName() const = 0;
};

class ILineWidth : public virtual IContentItem, public virtual ITextContentItem {
public:
    std::int32_t GetType() const override { return ContentLineWidth; }
    std::int32_t GetTextItemType() const override { return TextLineWidth; }
    virtual double GetLineWidth() const = 0;
    virtual void SetLineWidth(double width) = 0;
};

class ILineDashPattern : public virtual IContentItem, public virtual ITextContentItem {
public:
    std::int32_t GetType() const override { return ContentLineDashPattern; }
    std::int32_t GetTextItemType() const override { return TextLineDashPattern; }
    // Replaces the array's content with the dash array.
    virtual void GetDashArray(Tsl::CArray<double>& dashes) const = 0;
    virtual double GetDashPhase() const = 0;
};

class ILineCap : public virtual IContentItem, public virtual ITextContentItem {
public:
    std::int32_t GetType() const override { return ContentLineCap; }
    std::int32_t GetTextItemType() const override { return TextLineCap; }
    virtual std::int32_t GetLineCap() const = 0;
    virtual void SetLineCap(std::int32_t cap) = 0;
};

class ILineJoin : public virtual IContentItem, public virtual ITextContentItem {
public:
    std::int32_t GetType() const override { return ContentLineJoin; }
    std::int32_t GetTextItemType() const override { return TextLineJoin; }
    virtual std::int32_t GetLineJoin() const = 0;
    virtual void SetLineJoin(std::int32_t join) = 0;
};

class IMiterLimit : public virtual IContentItem, public virtual ITextContentItem {
public:
    std::int32_t GetType() const override { return ContentMiterLimit; }
    std::int32_t GetTextItemType() const override { return TextMiterLimit; }
    virtual double GetMiterLimit() const = 0;
    virtual void SetMiterLimit(double limit) = 0;
};

class IFlatness : public virtual IContentItem, public virtual ITextContentItem {
public:
    std::int32_t GetType() const override { return ContentFlatness; }
    std::int32_t GetTextItemType() const override { return TextFlatness; }
    virtual double GetFlatness() const = 0;
    virtual void SetFlatness(double flatness) = 0;
};

class IRenderingIntent : public virtual IContentItem, public virtual ITextContentItem {
public:
    std::int32_t GetType() const override { return ContentRenderingIntent; }
    std::int32_t GetTextItemType() const override { return TextRenderingIntent; }
    virtual Tsl::CString GetRenderingIntent() const = 0;
};

class IOpenCompatibilitySection : public virtual IContentItem, public virtual ITextContentItem {
public:
    std::int32_t GetType() const override { return ContentOpenCompatibilitySection; }
    std::int32_t GetTextItemType() const override { return TextOpenCompatibilitySection; }
};

class ICloseCompatibilitySection : public virtual IContentItem, public virtual ITextContentItem {
public:
    std::int32_t GetType() const override { return ContentCloseCompatibilitySection; }
    std::int32_t GetTextItemType() const override { return TextCloseCompatibilitySection; }
};

class IShadingObject : public virtual IContentItem {
public:
    std::int32_t GetType() const override { return ContentShading; }
    virtual Tsl::CString GetShadingName() const = 0;
    virtual void SetShadingName(const Tsl::CString& name) = 0;
};

// Text positioning (text items only).

class ISetTextMatrix : public virtual ITextContentItem {
public:
    std::int32_t GetTextItemType() const override { return TextSetMatrix; }
    virtual void GetMatrix(CPdfMatrix& matrix) const = 0;
    virtual void SetMatrix(const CPdfMatrix& matrix) = 0;
};

class IChangeTextMatrix : public virtual ITextContentItem {
public:
    std::int32_t GetTextItemType() const override { return TextChangeMatrix; }
    virtual void GetOffset(double& tx, double& ty) const = 0;
    virtual void SetOffset(double tx, double ty) = 0;
    // True for TD, false for Td.
    virtual bool IsSetLeading() const = 0;
};

class IChangeTextMatrixByLeading : public virtual ITextContentItem {
public:
    std::int32_t GetTextItemType() const override { return TextChangeMatrixByLeading; }
};

// Colours: the components in operator order, nothing clamped.

class IColor : public virtual IContentItem, public virtual ITextContentItem {
public:
    // Replaces the array's content with the components.
    virtual void GetComponents(Tsl::CArray<double>& components) const = 0;
    virtual bool IsStroke() const = 0;
};

class IGrayColor : public virtual IColor {
public:
    std::int32_t GetType() const override { return ContentGrayColor; }
    std::int32_t GetTextItemType() const override { return TextGrayColor; }
};

class IRgbColor : public virtual IColor {
public:
    std::int32_t GetType() const override { return ContentRgbColor; }
    std::int32_t GetTextItemType() const override { return TextRgbColor; }
};

class ICmykColor : public virtual IColor {
public:
    std::int32_t GetType() const override { return ContentCmykColor; }
    std::int32_t GetTextItemType() const override { return TextCmykColor; }
};

class IColorSC : public virtual IColor {
public:
    std::int32_t GetType() const override { return ContentColorSC; }
    std::int32_t GetTextItemType() const override { return TextColorSC; }
};

class IColorSCN : public virtual IColor {
public:
    std::int32_t GetType() const override { return ContentColorSCN; }
    std::int32_t GetTextItemType() const override { return TextColorSCN; }
    // Empty when the operator names no pattern.
    virtual Tsl::CString GetPatternName() const = 0;
};

// Marked content.

class IMarkedContentElement : public virtual IContentItem, public virtual ITextContentItem {
public:
    virtual Tsl::CString GetTag() const = 0;
    virtual void SetTag(const Tsl::CString& tag) = 0;
    // A name (an entry of the resources' Properties) or a dictionary given
    // inline; null for MP and BMC.
    virtual Tsl::CPtr<IPdfValue> GetProperties() const = 0;
    virtual void SetProperties(IPdfValue* properties) = 0;
};

class IMarkedContentPoint : public virtual IMarkedContentElement {
public:
    std::int32_t GetType() const override { return ContentMarkedContentPoint; }
    std::int32_t GetTextItemType() const override { return TextMarkedContentPoint; }
};

class IOpenMarkedContentSequence : public virtual IMarkedContentElement {
public:
    std::int32_t GetType() const override { return ContentOpenMarkedContentSequence; }
    std::int32_t GetTextItemType() const override { return TextOpenMarkedContentSequence; }
};

class ICloseMarkedContentSequence : public virtual IContentItem, public virtual ITextContentItem {
public:
    std::int32_t GetType() const override { return ContentCloseMarkedContentSequence; }
    std::int32_t GetTextItemType() const override { return TextCloseMarkedContentSequence; }
};

// A BDC whose properties hold an MCID linking it to a structure element.
class IOpenMarkedCommand : public virtual IContentItem, public virtual ITextContentItem {
public:
    std::int32_t GetType() const override { return ContentOpenMarkedCommand; }
    std::int32_t GetTextItemType() const override { return TextOpenMarkedCommand; }
    virtual std::int32_t GetMcid() const = 0;
    // An index into the standard structure types.
    virtual std::int32_t GetStructureType() const = 0;
};

// Artefact types: 0 Pagination, 1 Layout, 2 Page; subtypes of Pagination:
// 0 Header, 1 Footer, 2 Watermark; 3 is none of them.
class IOpenMarkedArtefact : public virtual IContentItem, public virtual ITextContentItem {
public:
    std::int32_t GetType() const override { return ContentOpenMarkedArtefact; }
    std::int32_t GetTextItemType() const override { return TextOpenMarkedArtefact; }
    virtual std::int32_t GetArtefactType() const = 0;
    virtual std::int32_t GetArtefactSubtype() const = 0;
    virtual void SetArtefactSubtype(std::int32_t subtype) = 0;
};

class ICloseMarkedCommand : public virtual IContentItem, public virtual ITextContentItem {
public:
    std::int32_t GetType() const override { return ContentCloseMarkedCommand; }
    std::int32_t GetTextItemType() const override { return TextCloseMarkedCommand; }
};

class ITextContent;

// One text-showing operation: the string of Tj, ' or ", or the whole TJ
// array. Element i is a string of character codes and the adjustment (in
// thousandths of text space) that follows it; the leading adjustment stands
// before the first string.
class ITextContentString : public virtual ITextContentItem {
public:
    std::int32_t GetTextItemType() const override { return TextString; }
    // The text object that holds the item; null once that object is gone.
    virtual ITextContent* GetParent() const = 0;
    virtual void SetParent(ITextContent* parent) = 0;
    virtual std::int32_t GetCount() const = 0;
    virtual void GetString(std::int32_t index, Tsl::CArray<std::uint8_t>& bytes) const = 0;
    virtual double GetAdjustment(std::int32_t index) const = 0;
    virtual void SetAdjustment(std::int32_t index, double adjustment) = 0;
    virtual double GetLeadingAdjustment() const = 0;
    virtual void SetLeadingAdjustment(double adjustment) = 0;
    // Joins the bytes to the last element when it has adjustment 0 and a new
    // element is not asked for; else appends an element.
    virtual void AddString(const Tsl::CArray<std::uint8_t>& bytes, bool newElement) = 0;
    virtual void SetAt(std::int32_t index, const Tsl::CArray<std::uint8_t>& bytes, double adjustment) = 0;
    virtual void InsertAt(std::int32_t index, const Tsl::CArray<std::uint8_t>& bytes, double adjustment,
                          bool newElement) = 0;
    virtual void MoveElementTo(std::int32_t index, ITextContentString* other) = 0;
    virtual void DeleteAt(std::int32_t index) = 0;
    // Adds to the last element's adjustment (the leading one when there is
    // no element).
    virtual void AddAdjustment(double adjustment) = 0;
    virtual void DeleteAll() = 0;
};

// Path construction.

class IRectanglePath;
class IPathCurrentPoint;
class IPathLineTo;
class IPathCubicBezierC;
class IPathCubicBezierV;
class IPathCubicBezierY;
class IPathCloseSubpath;

class IPathConstructionItem : public virtual Tsl::IObject {
public:
    virtual std::int32_t GetPathItemType() const = 0;
    // Same kind and every coordinate closer than the tolerance.
    virtual bool IsEqual(const IPathConstructionItem* other, double tolerance) const = 0;
    virtual void Clone(Tsl::CPtr<IPathConstructionItem>& clone) const = 0;
    // Each accessor answers the item itself for its own kind; for another
    // kind it is an internal error.
    virtual IRectanglePath* AsRectangle() { TSL_INTERNAL_ERROR(); }
    virtual IPathCurrentPoint* AsCurrentPoint() { TSL_INTERNAL_ERROR(); }
    virtual const IPathLineTo* AsLineTo() const { return const_cast<IPathConstructionItem*>(this)->AsLineTo(); }
    virtual IPathLineTo* AsLineTo() { TSL_INTERNAL_ERROR(); }
    virtual IPathCubicBezierC* AsCubicBezierC() { TSL_INTERNAL_ERROR(); }
    virtual IPathCubicBezierV* AsCubicBezierV() { TSL_INTERNAL_ERROR(); }
    virtual IPathCubicBezierY* AsCubicBezierY() { TSL_INTERNAL_ERROR(); }
    virtual IPathCloseSubpath* AsCloseSubpath() { TSL_INTERNAL_ERROR(); }
    virtual std::uint32_t GetHashCode() const { return 0; }
};

class IRectanglePath : public virtual IPathConstructionItem {
public:
    std::int32_t GetPathItemType() const override { return PathRectangle; }
    // Left x, top y + height, right x + width, bottom y.
    virtual CPdfRect GetRect() const = 0;
    virtual void GetRectangle(double& x, double& y, double& width, double& height) const = 0;
    virtual void SetRectangle(double x, double y, double width, double height) = 0;
};

class IPathCurrentPoint : public virtual IPathConstructionItem {
public:
    std::int32_t GetPathItemType() const override { return PathMoveTo; }
    virtual CPdfPoint GetPoint() const = 0;
    virtual void GetCoordinates(double& x, double& y) const = 0;
    virtual void SetCoordinates(double x, double y) = 0;
};

class IPathLineTo : public virtual IPathConstructionItem {
public:
    std::int32_t GetPathItemType() const override { return PathLineTo; }
    virtual CPdfPoint GetPoint() const = 0;
    virtual void GetCoordinates(double& x, double& y) const = 0;
    virtual void SetCoordinates(double x, double y) = 0;
};

// c: first control point, second control point, end point.
class IPathCubicBezierC : public virtual IPathConstructionItem {
public:
    std::int32_t GetPathItemType() const override { return PathCurveC; }
    virtual CPdfPoint GetPoint1() const = 0;
    virtual CPdfPoint GetPoint2() const = 0;
    virtual CPdfPoint GetPoint3() const = 0;
    virtual void SetPoint1(const CPdfPoint& point) = 0;
    virtual void SetPoint2(const CPdfPoint& point) = 0;
    virtual void SetPoint3(const CPdfPoint& point) = 0;
};

// v: second control point, end point.
class IPathCubicBezierV : public virtual IPathConstructionItem {
public:
    std::int32_t GetPathItemType() const override { return PathCurveV; }
    virtual CPdfPoint GetPoint1() const = 0;
    virtual CPdfPoint GetPoint2() const = 0;
    virtual void SetPoint1(const CPdfPoint& point) = 0;
    virtual void SetPoint2(const CPdfPoint& point) = 0;
};

// y: first control point, end point.
class IPathCubicBezierY : public virtual IPathConstructionItem {
public:
    std::int32_t GetPathItemType() const override { return PathCurveY; }
    virtual CPdfPoint GetPoint1() const = 0;
    virtual CPdfPoint GetPoint2() const = 0;
    virtual void SetPoint1(const CPdfPoint& point) = 0;
    virtual void SetPoint2(const CPdfPoint& point) = 0;
};

class IPathCloseSubpath : public virtual IPathConstructionItem {
public:
    std::int32_t GetPathItemType() const override { return PathCloseSubpath; }
};

class IPathClipNonZeroWindingRule : public virtual IPathConstructionItem {
public:
    std::int32_t GetPathItemType() const override { return PathClipNonZero; }
};

class IPathClipEvenOddRule : public virtual IPathConstructionItem {
public:
    std::int32_t GetPathItemType() const override { return PathClipEvenOdd; }
};

// One path object: its construction and clipping operators and the painting
// operator that ends it (a TPathPainting code).
class IPathConstruction : public virtual IContentItem, public virtual IArray<IPathConstructionItem> {
public:
    std::int32_t GetType() const override { return ContentPath; }
    virtual std::int32_t GetPaintingOperator() const = 0;
    virtual void SetPaintingOperator(std::int32_t painting) = 0;
    virtual void AddRectangle(double x, double y, double width, double height) = 0;
    virtual void MoveTo(double x, double y) = 0;
    virtual void LineTo(double x, double y) = 0;
    virtual void CurveToC(const CPdfPoint& control1, const CPdfPoint& control2, const CPdfPoint& end) = 0;
    virtual void CurveToV(const CPdfPoint& control2, const CPdfPoint& end) = 0;
    virtual void CurveToY(const CPdfPoint& control1, const CPdfPoint& end) = 0;
    virtual void ClipNonZero() = 0;
    virtual void ClipEvenOdd() = 0;
    virtual void CloseSubpath() = 0;
    // Takes over the other path's items (shared) and painting code.
    virtual void CopyFrom(IPathConstruction* other) = 0;
    virtual bool IsEqual(const IPathConstruction* other, double tolerance) const = 0;
    // A new path with copies of every item.
    virtual Tsl::CPtr<IPathConstruction> Clone() const = 0;
    virtual std::int32_t GetHashCode() const = 0;
};

// One text object, BT .. ET. Its marked-command ids run -1, -2, ...
class ITextContent : public virtual IContentItem, public virtual IArray<ITextContentItem> {
public:
    std::int32_t GetType() const override { return ContentTextObject; }
    virtual void AddLineWidth(double width) = 0;
    virtual void AddLineCap(std::int32_t cap) = 0;
    virtual void AddLineJoin(std::int32_t join) = 0;
    virtual void AddMiterLimit(double limit) = 0;
    virtual void AddFlatness(double flatness) = 0;
    virtual void AddDashPattern(const Tsl::CArray<double>& dashes, double phase) = 0;
    virtual void AddRenderingIntent(const Tsl::CString& intent) = 0;
    virtual void AddColorSpace(const Tsl::CString& name, bool stroke) = 0;
    // colour is 0x00BBGGRR; equal bytes give a gray item unless forceRgb.
    virtual void AddColor(std::uint32_t colour, bool stroke, bool forceRgb) = 0;
    virtual void AddGrayColor(double gray, bool stroke) = 0;
    virtual void AddRgbColor(double red, double green, double blue, bool stroke) = 0;
    virtual void AddCmykColor(double cyan, double magenta, double yellow, double black, bool stroke) = 0;
    virtual void AddColorSC(const Tsl::CArray<double>& components, bool stroke) = 0;
    virtual void AddColorSCN(const Tsl::CArray<double>& components, const Tsl::CString& pattern, bool stroke) = 0;
    virtual void AddCharSpacing(double spacing) = 0;
    virtual void InsertCharSpacing(double spacing, std::int32_t index) = 0;
    virtual void AddWordSpacing(double spacing) = 0;
    virtual void AddHorzScaling(double scale) = 0;
    virtual void AddLeading(double leading) = 0;
    virtual void AddFont(const Tsl::CString& name, double size) = 0;
    virtual void InsertFont(const Tsl::CString& name, double size, std::int32_t index) = 0;
    // The index of the Tf that governs text put at the index, -1 when text
    // is shown in between or there is none.
    virtual std::int32_t FindPrecedingFont(std::int32_t index) const = 0;
    virtual void SetTextStringFont(ITextContentItem* item, const Tsl::CString& restoreName, double restoreSize,
                                   const Tsl::CString& name, double size) = 0;
    virtual void AddRenderMode(std::int32_t mode) = 0;
    virtual void AddTextRise(double rise) = 0;
    virtual ITextContentString* AddTextString() = 0;
    virtual ITextContentString* InsertTextString(std::int32_t index) = 0;
    virtual void AddSetTextMatrix(const CPdfMatrix& matrix) = 0;
    virtual void InsertSetTextMatrix(const CPdfMatrix& matrix, std::int32_t index) = 0;
    virtual void AddChangeTextMatrix(double tx, double ty, bool setLeading) = 0;
    virtual void AddChangeTextMatrixByLeading() = 0;
    virtual void AddMarkedContentPoint(const Tsl::CString& tag, IPdfValue* properties) = 0;
    virtual void OpenMarkedContentSequence(const Tsl::CString& tag, IPdfValue* properties) = 0;
    virtual void CloseMarkedContentSequence() = 0;
    virtual std::int32_t OpenMarkedCommand(std::int32_t structureType, std::int32_t mcid) = 0;
    virtual std::int32_t OpenMarkedArtefact(std::int32_t artefactType) = 0;
    virtual void CloseMarkedCommand(std::int32_t id) = 0;
    virtual void AddConcatenateMatrix(const CPdfMatrix& matrix) = 0;
    virtual void AddExtGState(const Tsl::CString& name) = 0;
    virtual void OpenCompatibilitySection() = 0;
    virtual void CloseCompatibilitySection() = 0;
    virtual void AddStreamBreak() = 0;
    virtual bool IsBalanced() const = 0;
    virtual std::int32_t Find(const ITextContentItem* item) const = 0;
    virtual void InsertAt(ITextContentItem* item, std::int32_t index) = 0;
    virtual void InsertTextContent(ITextContent* other, std::int32_t index) = 0;
    virtual void DeleteAt(std::int32_t index) = 0;
    virtual void SetAt(std::int32_t index, ITextContentItem* item) = 0;
    virtual void Add(ITextContentItem* item) = 0;
};

// The content of one page or form: its operators in stream order.
// Graphics-state ids run 0, 1, ...; marked-command ids 1, 2, ...
class IContent : public virtual IArray<IContentItem> {
public:
    virtual void AddLineWidth(double width) = 0;
    virtual void AddLineCap(std::int32_t cap) = 0;
    virtual void AddLineJoin(std::int32_t join) = 0;
    virtual void AddMiterLimit(double limit) = 0;
    virtual void AddFlatness(double flatness) = 0;
    virtual void AddDashPattern(const Tsl::CArray<double>& dashes, double phase) = 0;
    virtual void AddRenderingIntent(const Tsl::CString& intent) = 0;
    virtual void AddConcatenateMatrix(const CPdfMatrix& matrix) = 0;
    virtual std::int32_t PushGraphicsState() = 0;
    virtual void PopGraphicsState(std::int32_t id) = 0;
    virtual void AddColorSpace(const Tsl::CString& name, bool stroke) = 0;
    virtual void AddColor(std::uint32_t colour, bool stroke, bool forceRgb) = 0;
    virtual void AddGrayColor(double gray, bool stroke) = 0;
    virtual void AddRgbColor(double red, double green, double blue, bool stroke) = 0;
    virtual void AddCmykColor(double cyan, double magenta, double yellow, double black, bool stroke) = 0;
    virtual void AddColorSC(const Tsl::CArray<double>& components, bool stroke) = 0;
    virtual void AddColorSCN(const Tsl::CArray<double>& components, const Tsl::CString& pattern, bool stroke) = 0;
    virtual void AddCharSpacing(double spacing) = 0;
    virtual void AddWordSpacing(double spacing) = 0;
    virtual void AddHorzScaling(double scale) = 0;
    virtual void AddLeading(double leading) = 0;
    virtual void AddFont(const Tsl::CString& name, double size) = 0;
    virtual void AddRenderMode(std::int32_t mode) = 0;
    virtual void AddTextRise(double rise) = 0;
    virtual void AddMarkedContentPoint(const Tsl::CString& tag, IPdfValue* properties) = 0;
    virtual void OpenMarkedContentSequence(const Tsl::CString& tag, IPdfValue* properties) = 0;
    virtual void CloseMarkedContentSequence() = 0;
    virtual std::int32_t OpenMarkedCommand(std::int32_t structureType, std::int32_t mcid) = 0;
    virtual std::int32_t OpenMarkedArtefact(std::int32_t artefactType, std::int32_t subtype) = 0;
    virtual void CloseMarkedCommand(std::int32_t id) = 0;
    virtual ITextContent* AddTextContent() = 0;
    virtual IPathConstruction* AddPathConstruction() = 0;
    virtual void AddDrawExternalObject(const Tsl::CString& name) = 0;
    virtual void AddExtGState(const Tsl::CString& name) = 0;
    virtual void OpenCompatibilitySection() = 0;
    virtual void CloseCompatibilitySection() = 0;
    virtual void AddShading(const Tsl::CString& name) = 0;
    virtual void AddStreamBreak() = 0;
    virtual bool IsBalanced() const = 0;
    virtual void Add(IContentItem* item) = 0;
    virtual void InsertAt(IContentItem* item, std::int32_t index) = 0;
    virtual void SetAt(std::int32_t index, IContentItem* item) = 0;
    virtual void DeleteAt(std::int32_t index) = 0;
    virtual void Remove(IContentItem* item) = 0;
    virtual void DeleteAll() = 0;
    // The other content's items are shared, not copied.
    virtual void Append(IContent* other) = 0;
    virtual void InsertContent(IContent* other, std::int32_t index) = 0;
    virtual void SetWrappedInGraphicsState(bool wrapped) = 0;
    virtual bool IsWrappedInGraphicsState() const = 0;
    virtual IContentItem* GetItem(std::int32_t index) const = 0;
    virtual std::int32_t Find(const IContentItem* item) const = 0;
    virtual void SetIntegerAttribute(std::int32_t value) = 0;
    virtual std::int32_t GetIntegerAttribute() const = 0;
    virtual std::uint64_t GetModificationCount() const = 0;
    virtual void MarkModified() = 0;
};

// The typed view of one inline image: its dictionary (keys written in full
// or abbreviated) and its bytes as they stand between ID and EI.
class IInlineImage : public virtual Tsl::IObject {
public:
    virtual Tsl::CString GetDictionaryText() = 0;
    virtual Tsl::CPtr<Image::CReadImageStream> GetDataStream() = 0;
    virtual std::int64_t GetDataSize() = 0;
    virtual void SetData(const Tsl::CArray<std::uint8_t>& bytes) = 0;
    virtual void EncodeAscii85() = 0;
    virtual std::int32_t GetFilterCount() = 0;
    virtual TStreamFilter GetFilter(std::int32_t index) = 0;
    virtual Tsl::CPtr<AutoTypified::IFilterParamDict> GetDecodeParams(std::int32_t index) = 0;
    virtual Tsl::CPtr<AutoTypified::IFilterParamDict> AddFilter(TStreamFilter filter, bool withParameters) = 0;
    virtual void RemoveAllKeys() = 0;
    virtual std::int32_t GetWidth() = 0;
    virtual void SetWidth(std::int32_t width) = 0;
    virtual std::int32_t GetHeight() = 0;
    virtual void SetHeight(std::int32_t height) = 0;
    virtual TColourSpaceFamily GetColourSpaceFamily() = 0;
    virtual Tsl::CPtr<AutoTypified::IColourSpace> GetColourSpace() = 0;
    virtual void SetColourSpaceName(const Tsl::CString& name) = 0;
    virtual void SetColourSpaceFamily(std::int32_t family) = 0;
    virtual Tsl::CPtr<Tsl::IObject> GetUnsupportedA() = 0;
    virtual Tsl::CPtr<Tsl::IObject> GetUnsupportedB() = 0;
    virtual Tsl::CPtr<Tsl::IObject> GetUnsupportedC(std::int32_t argument) = 0;
    virtual std::int32_t GetBitsPerComponent() = 0;
    virtual void SetBitsPerComponent(std::int32_t bits) = 0;
    virtual bool GetImageMask() = 0;
    virtual void SetImageMask(bool mask) = 0;
    virtual Tsl::CPtr<AutoTypified::IImageDict> GetMask() = 0;
    virtual Tsl::CPtr<AutoTypified::IImageDict> GetOrCreateMask(bool indirect) = 0;
    virtual Tsl::CPtr<Tsl::IObject> UnsupportedMaskOperation(std::int32_t argument) = 0;
    virtual Tsl::CPtr<AutoTypified::IImageDict> GetSMask() = 0;
    virtual Tsl::CPtr<AutoTypified::IImageDict> GetOrCreateSMask(bool indirect) = 0;
    virtual Tsl::CPtr<Tsl::IObject> UnsupportedSMaskOperation(std::int32_t argument) = 0;
    virtual bool GetInterpolate() = 0;
    virtual void SetInterpolate(bool interpolate) = 0;
    virtual void RemoveOPI() = 0;
    virtual void RemoveAlternates() = 0;
    virtual Tsl::CString GetIntent() = 0;
    virtual void SetIntent(const Tsl::CString& intent) = 0;
    virtual void GetDecode(Tsl::CArray<double>& decode) = 0;
    virtual void SetDecode(const Tsl::CArray<double>& decode) = 0;
    virtual Tsl::CPtr<AutoTypified::IOptionalContentGroupDict> GetOC() = 0;
    virtual void SetOC(AutoTypified::IOptionalContentGroupDict* group) = 0;
    virtual Tsl::CUnicodeString GetDescription() = 0;
    virtual Tsl::CPtr<IInlineImage> Clone() = 0;
};

// The content item of one BI .. ID .. EI.
class IInlineImageContentItem : public virtual IContentItem {
public:
    std::int32_t GetType() const override { return ContentInlineImage; }
    // The typed view, made on first use in the document of the given typed
    // item (the document's file trailer); the item keeps owning it.
    virtual IInlineImage* GetInlineImage(AutoTypified::ITypifiedItem* documentItem) = 0;
    virtual void SetInlineImage(IInlineImage* image) = 0;
};

// Kinds of resource names and their prefixes.
enum TResourceNameKind : std::int32_t {
    ResourceNameForm = 0,            // Fm, XObject
    ResourceNameExtGState = 1,       // ExtGs, ExtGState
    ResourceNameFont = 2,            // F, Font
    ResourceNameImage = 3,           // Im, XObject
    ResourceNameColorSpace = 4,      // CS, ColorSpace
    ResourceNameImageColorSpace = 5, // CsIm, ColorSpace
    ResourceNameShading = 6,         // Sh, Shading
    ResourceNamePattern = 7,         // Pt, Pattern
};

// Hands out the names under which content that is being written refers to
// its resources, for one resources dictionary at a time.
class IPdfResourceNameCreator : public virtual Tsl::IObject {
public:
    virtual void SetResources(AutoTypified::IResourceDict* resources) = 0;
    virtual Tsl::CPtr<AutoTypified::IResourceDict> GetResources() = 0;
    // The next name of the kind that the dictionary does not hold.
    virtual Tsl::CString CreateName(std::int32_t kind) = 0;
    virtual Tsl::CString AddPattern(AutoTypified::IPatternDict* pattern) = 0;
    virtual Tsl::CString AddColorSpace(HighlevelContent::IColorSpace* colorSpace) = 0;
    virtual Tsl::CString AddImageColorSpace(AutoTypified::IColourSpace* colorSpace) = 0;
    virtual Tsl::CString AddFont(PdfFonts::IPdfFont* font) = 0;
    virtual Tsl::CString AddImage(AutoTypified::IImageDict* image) = 0;
    virtual Tsl::CString AddShading(AutoTypified::IShadingDict* shading) = 0;
};

namespace AutoTypified {
class IPageObject;
class ITypifiedStream;
} // namespace AutoTypified

class CPdfDocument;

// Writes a balanced content back as content-stream text.
class IContentWriter : public virtual Tsl::IObject {
public:
    // The writer's own number precision: adaptive, or fixed at nine digits.
    // It starts as the process-wide mode was when the writer was made and
    // changes for this writer only.
    virtual bool IsAdaptivePrecision() = 0;
    virtual void SetAdaptivePrecision(bool adaptive) = 0;
    virtual IContent* GetContent() = 0;
    virtual void SetContent(IContent* content) = 0;
    // The document the content belongs to (inline images and marked-content
    // properties need it).
    virtual void SetDocument(CPdfDocument* document) = 0;
    // 0: items separated by line feeds; 1 (the default): by spaces.
    virtual std::int32_t GetSeparatorMode() = 0;
    virtual void SetSeparatorMode(std::int32_t mode) = 0;
    virtual void WriteToBytes(Tsl::CArray<std::uint8_t>& bytes) = 0;
    // Writes into new content streams of the page, one per stream break, from
    // the index of its Contents on (-1: the page's Contents are replaced).
    virtual void WriteToPage(AutoTypified::IPageObject* page, std::int32_t firstStreamIndex) = 0;
    virtual void WriteToStream(AutoTypified::ITypifiedStream* stream) = 0;
};

// Registered class names of the content model.
inline constexpr char16_t ContentClassName[] = u"Sendara.Quillon.Content";
inline constexpr char16_t TextContentClassName[] = u"Sendara.Quillon.TextContentClass";
inline constexpr char16_t PathConstructionClassName[] = u"Quillon.IPathConstruction";
inline constexpr char16_t ContentWriterClassName[] = u"Sendara.Quillon.ContentCreator";
inline constexpr char16_t ResourceNameCreatorClassName[] = u"Quillon.IPdfResourceNameCreator";
inline constexpr char16_t InlineImageClassName[] = u"Quillon.AutoTypified.CInlineImage";
inline constexpr char16_t InlineImageContentItemClassName[] = u"Quillon.IInlineImageContentItem";

} // namespace Quillon
