// The typed values that many typed dictionaries share: rectangles, matrices
// and quadrilaterals as plain records, and editable views of stream data,
// dash patterns, colour spaces, destinations and visibility expressions.
//
// A view holds the document's own value object, never a copy: every change
// made through it is a change of the document. Like typed dictionaries, views
// name their document without a counted reference and must not outlive it.
#pragma once

#include "Quillon/Export.h"
#include "Tsl/Array.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <cstdint>

namespace Tsl {
class CBaseFile;
}

namespace Quillon {

class CDocument;
class IPdfObject;
class IPdfObjectStream;

// Enumerations of PDF names; their name tables come with the typed
// dictionaries (-1 stands for a name that is in no row).
enum TColourSpaceFamily : std::int32_t;
enum TDestinationFitType : std::int32_t;
enum TVisibilityExpressionOperator : std::int32_t;
enum TStreamFilter : std::int32_t;

// A PDF rectangle [x1 y1 x2 y2] is read as left = x1, bottom = y1, right = x2,
// top = y2, as stored (not normalised).
struct CPdfRect {
    double Left = 0.0;
    double Top = 0.0;
    double Right = 0.0;
    double Bottom = 0.0;
};

// The insets of an inner rectangle within an outer one, [left top right
// bottom] in that array order (an annotation's RD): each distance keeps its
// own place, nothing is reordered or normalised.
struct CPdfInsets {
    double Left = 0.0;
    double Top = 0.0;
    double Right = 0.0;
    double Bottom = 0.0;
};

// [a b c d e f] in PDF array order.
struct CPdfMatrix {
    static constexpr int ElementCount = 6;
    double Elements[ElementCount] = {};
};

// Nine doubles row by row, element (row, column) at row * 3 + column. The PDF
// array holds them column by column.
struct CPdfMatrix3x3 {
    static constexpr int Order = 3;
    static constexpr int ElementCount = Order * Order;
    double Elements[ElementCount] = {};

    double& At(int row, int column) { return Elements[row * Order + column]; }
    double At(int row, int column) const { return Elements[row * Order + column]; }
};

struct CPdfPoint {
    double X = 0.0;
    double Y = 0.0;
};

struct CPdfQuadrilateral {
    CPdfPoint P1;
    CPdfPoint P2;
    CPdfPoint P3;
    CPdfPoint P4;
};

} // namespace Quillon

namespace Quillon::AutoTypified {

class ITypifiedItem;
class IFilterParamDict;
class ICalGrayColourSpaceDict;
class ICalRGBColourSpaceDict;
class ILabColourSpaceDict;
class IICCProfileStreamDict;
class IFunctionDict;
class IPatternDict;
class IPageObject;
class IOptionalContentGroupDict;

// The data and the filter list of one indirect stream object.
class ITypifiedStream : public virtual Tsl::IObject {
public:
    // Reads at the position without moving the stream's own position.
    virtual std::int32_t Read(std::int64_t position, void* buffer, std::int32_t count) = 0;
    // Writes at the current position, which advances.
    virtual void Write(const void* buffer, std::int32_t count) = 0;
    virtual std::int64_t GetPosition() = 0;
    virtual void SetPosition(std::int64_t position) = 0;
    virtual std::int64_t GetLength() = 0;
    virtual void SetLength(std::int64_t length) = 0;
    virtual std::int32_t GetFilterCount() = 0;
    virtual TStreamFilter GetFilter(std::int32_t index) = 0;
    // The typed decode parameters of the filter at the index, or null.
    virtual Tsl::CPtr<IFilterParamDict> GetFilterParams(std::int32_t index) = 0;
    virtual void RemoveFilter(std::int32_t index) = 0;
    virtual void RemoveAllFilters() = 0;
    // Appends a filter, with a new empty parameter dictionary when asked for
    // one and the filter has a kind of parameters.
    virtual Tsl::CPtr<IFilterParamDict> AddFilter(TStreamFilter filter, bool withParameters) = 0;
    virtual IPdfObjectStream* CreateEmptyStream() = 0;
    virtual IPdfObjectStream* CreateStream(Tsl::CBaseFile* file, std::int64_t start, std::uint32_t length) = 0;
    virtual IPdfObjectStream* GetStream() = 0;
    virtual IPdfObjectStream* GetOrCreateStream() = 0;
    virtual Tsl::CPtr<IPdfObject> GetObject() = 0;
};

// A line dash pattern [dashArray dashPhase].
class IDashPattern : public virtual Tsl::IObject {
public:
    virtual double GetPhase() = 0;
    virtual void SetPhase(double phase) = 0;
    virtual std::int32_t GetDashCount() = 0;
    virtual double GetDash(std::int32_t index) = 0;
    // Inserts before the element at the index; the count appends.
    virtual void InsertDash(std::int32_t index, double length) = 0;
    virtual CDocument* GetDocument() = 0;
};

// A colour space where it stands in a document: a family name alone, or an
// array of the family name and its parameters.
class IColourSpace : public virtual Tsl::IObject {
public:
    virtual TColourSpaceFamily GetFamily() = 0;
    // Leaves the colour space a bare family name.
    virtual void SetFamily(TColourSpaceFamily family) = 0;
    virtual Tsl::CPtr<ICalGrayColourSpaceDict> GetCalGray() = 0;
    virtual void SetCalGray(ICalGrayColourSpaceDict* parameters) = 0;
    virtual Tsl::CPtr<ICalRGBColourSpaceDict> GetCalRGB() = 0;
    virtual void SetCalRGB(ICalRGBColourSpaceDict* parameters) = 0;
    virtual Tsl::CPtr<ILabColourSpaceDict> GetLab() = 0;
    virtual void SetLab(ILabColourSpaceDict* parameters) = 0;
    virtual Tsl::CPtr<IICCProfileStreamDict> GetICCBased() = 0;
    virtual Tsl::CPtr<IICCProfileStreamDict> CreateICCBased(bool indirect) = 0;
    virtual void SetICCBased(IICCProfileStreamDict* profile) = 0;
    // [/Pattern item]: the item's dictionary, or a reference to its object.
    virtual void SetPattern(ITypifiedItem* item) = 0;
    virtual void SetPattern(IPatternDict* pattern) = 0;
    // The base space, the highest index and the lookup bytes of an Indexed
    // space; false for another family or a short array.
    virtual bool GetIndexed(Tsl::CPtr<IColourSpace>& base, std::int32_t& highestIndex,
                            Tsl::CArray<unsigned char>& lookup) = 0;
    virtual void SetIndexed(IColourSpace* base, std::int32_t highestIndex,
                            const Tsl::CArray<unsigned char>& lookup) = 0;
    virtual void SetIndexed(IColourSpace* base, std::int32_t highestIndex, ITypifiedStream* lookup) = 0;
    virtual void SetSeparation(const Tsl::CString& colorant, IColourSpace* alternate, IFunctionDict* tintTransform) = 0;
    virtual bool GetSeparationName(Tsl::CString& colorant) = 0;
    virtual void SetDeviceN(const Tsl::CArray<Tsl::CString>& colorants, IColourSpace* alternate,
                            IFunctionDict* tintTransform) = 0;
    virtual bool GetDeviceNNames(Tsl::CArray<Tsl::CString>& colorants) = 0;
    // The family name of the name form; empty in the array form.
    virtual Tsl::CString GetName() = 0;
    virtual bool IsEqual(IColourSpace* other) = 0;
    virtual std::uint32_t GetHashCode() = 0;
};

enum TDestinationKind : std::int32_t {
    DestinationKindUnknown = -1,
    // A name or a string naming a destination elsewhere.
    DestinationKindNamed = 0,
    // An array whose first element is a reference to the page.
    DestinationKindPageReference = 1,
    // An array whose first element is a page number.
    DestinationKindPageNumber = 2,
};

// The way a destination shows its page. Type is a TDestinationFitType value,
// or -1 for none.
struct CDestinationView {
    std::int32_t Type = -1;
    double Left = 0.0;
    double Top = 0.0;
    double Right = 0.0;
    double Bottom = 0.0;
    double Zoom = 0.0;
    // True when the numbers were not read from the destination.
    bool IsUnspecified = true;
};

// An explicit destination [page fit numbers...], or a named one.
class ITypifiedDestination : public virtual Tsl::IObject {
public:
    virtual TDestinationKind GetKind() = 0;
    // The bytes of a named destination.
    virtual void GetName(Tsl::CArray<unsigned char>& name) = 0;
    virtual Tsl::CPtr<IPageObject> GetPage() = 0;
    virtual void SetPage(IPageObject* page) = 0;
    virtual std::int64_t GetPageNumber() = 0;
    virtual CDestinationView GetView() = 0;
    // Keeps the first element and writes the view after it.
    virtual void SetView(const CDestinationView& view) = 0;
};

enum TVisibilityElementKind : std::int32_t {
    VisibilityElementOperator = 0,
    VisibilityElementExpression = 1,
    VisibilityElementGroup = 2,
};

// A visibility expression [operator operands...] whose operands are optional
// content groups or nested expressions; elements are addressed by their index
// in the whole array.
class IVisibilityExpression : public virtual Tsl::IObject {
public:
    virtual std::int32_t GetCount() = 0;
    virtual TVisibilityElementKind GetElementKind(std::int32_t index) = 0;
    virtual TVisibilityExpressionOperator GetOperator(std::int32_t index) = 0;
    virtual Tsl::CPtr<IVisibilityExpression> GetExpression(std::int32_t index) = 0;
    virtual Tsl::CPtr<IOptionalContentGroupDict> GetGroup(std::int32_t index) = 0;
    virtual void InsertOperator(std::int32_t index, TVisibilityExpressionOperator op) = 0;
    virtual void InsertExpression(std::int32_t index, IVisibilityExpression* expression) = 0;
    virtual void InsertGroup(std::int32_t index, IOptionalContentGroupDict* group) = 0;
};

} // namespace Quillon::AutoTypified
