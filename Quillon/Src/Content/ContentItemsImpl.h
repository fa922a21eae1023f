// The operator items of the content model: one small counted object per
// operator, holding its operands unchanged (no range check, no normalising).
#pragma once

#include "Base/EditStamp.h"
#include "Quillon/ContentItems.h"
#include "Tsl/Archive.h"
#include "Tsl/Array.h"
#include "Tsl/Registry.h"
#include "Tsl/String.h"

#include <cstdint>

namespace Quillon {

// Archive forms shared by the items and containers. Counts read back are
// checked against the bytes that remain, so a forged count allocates nothing.
namespace ContentArchive {
// The archive's direction decides between writing and reading. When loading, the array takes the
// stored count and loses its old content.
void SerializeDoubles(Tsl::CArchive& archive, Tsl::CArray<double>& values);
void SerializeBytes(Tsl::CArchive& archive, Tsl::CArray<std::uint8_t>& bytes);
void SerializeMatrix(Tsl::CArchive& archive, CPdfMatrix& matrix);
void SerializePoint(Tsl::CArchive& archive, CPdfPoint& point);
// An int32 count written before `elementSize`-byte elements; a negative count,
// or more elements than the bytes left can hold, is the archive error.
std::int32_t SerializeCount(Tsl::CArchive& archive, std::int32_t count, std::size_t elementSize);
// A public value (or none) in its archive form.
void SerializeValue(Tsl::CArchive& archive, Tsl::CPtr<IPdfValue>& value);
} // namespace ContentArchive

// Items without operands.
template <class I>
class CEmptyItem : public I {
public:
    // The version is the whole record; which operator the item stands for is known from its class
    // alone.
    void Serialize(Tsl::CArchive& archive) override
    {
        int version = 0;
        archive.SerializeVersion(version);
    }

protected:
    // Protected, so that an item cannot be deleted through a pointer to this base.
    ~CEmptyItem() override = default;
};

// These classes hold no data and differ only in the interface they implement, which is what tells
// one operator from another.
class CContentStreamBreak final : public CEmptyItem<IContentStreamBreak> {};
class CPushGraphicsState final : public CEmptyItem<IPushGraphicsState> {};
class CPopGraphicsState final : public CEmptyItem<IPopGraphicsState> {};
class COpenCompatibilitySection final : public CEmptyItem<IOpenCompatibilitySection> {};
class CCloseCompatibilitySection final : public CEmptyItem<ICloseCompatibilitySection> {};
class CChangeTextMatrixByLeading final : public CEmptyItem<IChangeTextMatrixByLeading> {};
class CCloseMarkedContentSequence final : public CEmptyItem<ICloseMarkedContentSequence> {};
class CCloseMarkedCommand final : public CEmptyItem<ICloseMarkedCommand> {};

// Items of one number.
template <class I>
class CNumberItem : public I {
public:
    CNumberItem() = default;
    explicit CNumberItem(double value) : m_value(value) {}
    // The classes derived from this one add no fields, so this form (version, then the value as a
    // double) serves them unchanged.
    void Serialize(Tsl::CArchive& archive) override
    {
        int version = 0;
        archive.SerializeVersion(version);
        if (archive.IsStoring())
            archive << m_value;
        else
            archive >> m_value;
    }

protected:
    ~CNumberItem() override = default;
    // The derived getters and setters use this directly. It is 0 unless a constructor sets it, as
    // the default ones of the miter limit and flatness do.
    double m_value = 0.0;
};

// The inherited constructors take the number; the class only adds a getter with its own name.
class CCharSpacing final : public CNumberItem<ICharSpacing> {
public:
    using CNumberItem::CNumberItem;
    double GetCharSpacing() const override { return m_value; }
};
class CWordSpacing final : public CNumberItem<IWordSpacing> {
public:
    using CNumberItem::CNumberItem;
    double GetWordSpacing() const override { return m_value; }
};
class CHorzScaling final : public CNumberItem<IHorzScaling> {
public:
    using CNumberItem::CNumberItem;
    double GetHorzScaling() const override { return m_value; }
};
class CLeading final : public CNumberItem<ILeading> {
public:
    using CNumberItem::CNumberItem;
    double GetLeading() const override { return m_value; }
};
class CTextRise final : public CNumberItem<ITextRise> {
public:
    using CNumberItem::CNumberItem;
    double GetTextRise() const override { return m_value; }
};
// Has a setter, unlike the five text items above, whose number changes after construction only by
// loading.
class CLineWidthImpl final : public CNumberItem<ILineWidth> {
public:
    using CNumberItem::CNumberItem;
    double GetLineWidth() const override { return m_value; }
    void SetLineWidth(double width) override { m_value = width; }
};
class CMiterLimitImpl final : public CNumberItem<IMiterLimit> {
public:
    // 10 is the miter limit a PDF page starts with. Without this constructor a default-made item
    // would hold the base's 0.
    CMiterLimitImpl() : CNumberItem(10.0) {}
    explicit CMiterLimitImpl(double limit) : CNumberItem(limit) {}
    double GetMiterLimit() const override { return m_value; }
    void SetMiterLimit(double limit) override { m_value = limit; }
};
class CFlatnessImpl final : public CNumberItem<IFlatness> {
public:
    // A default-made item starts at 1 instead of the base's 0.
    CFlatnessImpl() : CNumberItem(1.0) {}
    explicit CFlatnessImpl(double flatness) : CNumberItem(flatness) {}
    double GetFlatness() const override { return m_value; }
    void SetFlatness(double flatness) override { m_value = flatness; }
};

// Items of one integer, archived as a small value.
template <class I>
class CIntegerItem : public I {
public:
    CIntegerItem() = default;
    explicit CIntegerItem(std::int32_t value) : m_value(value) {}
    // The value is written with WriteSmallValue, so it must be read with ReadSmallValue; its
    // result is cast back to 32 bits.
    void Serialize(Tsl::CArchive& archive) override
    {
        int version = 0;
        archive.SerializeVersion(version);
        if (archive.IsStoring())
            archive.WriteSmallValue(m_value);
        else
            m_value = static_cast<std::int32_t>(archive.ReadSmallValue());
    }

protected:
    ~CIntegerItem() override = default;
    std::int32_t m_value = 0;
};

// The default of 0 from the base is the butt cap in PDF.
class CLineCapImpl final : public CIntegerItem<ILineCap> {
public:
    using CIntegerItem::CIntegerItem;
    std::int32_t GetLineCap() const override { return m_value; }
    void SetLineCap(std::int32_t cap) override { m_value = cap; }
};
// The default of 0 from the base is the miter join in PDF.
class CLineJoinImpl final : public CIntegerItem<ILineJoin> {
public:
    using CIntegerItem::CIntegerItem;
    std::int32_t GetLineJoin() const override { return m_value; }
    void SetLineJoin(std::int32_t join) override { m_value = join; }
};
class CRenderMode final : public CIntegerItem<IRenderMode> {
public:
    // 8 is no mode: the operator's modes are 0 to 7.
    CRenderMode() : CIntegerItem(8) {}
    // The mode is taken as given, so 8 or any other number outside the operator's modes can also
    // be passed in.
    explicit CRenderMode(std::int32_t mode) : CIntegerItem(mode) {}
    std::int32_t GetRenderMode() const override { return m_value; }
    void SetRenderMode(std::int32_t mode) override { m_value = mode; }
};

// The names of an item read from a content stream are written back as they
// were read, a zero byte (#00) included; a name a host sets is written only
// where PDF syntax can hold it.
class CNamesAsRead {
public:
    // Being virtual, it makes this type polymorphic, so a dynamic_cast from an item's interface
    // can reach this second base.
    virtual ~CNamesAsRead() = default;
    // Call it once the names are in place: a name setter that runs later clears the mark again.
    // One mark covers the item as a whole.
    void MarkNamesAsRead() noexcept { m_namesAsRead = true; }
    bool AreNamesAsRead() const noexcept { return m_namesAsRead; }

protected:
    // The name setters of the derived items call this. Without it, a name set by a host would
    // still pass for one read from a stream, and a new name setter must call it too.
    void NameSet() noexcept { m_namesAsRead = false; }

private:
    // Starts false, so an item counts as made by a host until it is marked. The Serialize methods
    // of the items do not store it.
    bool m_namesAsRead = false;
};

// Items of one name.
template <class I>
class CNameItem : public I, public CNamesAsRead {
public:
    CNameItem() = default;
    // A name given here does not set the mark; code that builds items from a stream has to call
    // MarkNamesAsRead itself.
    explicit CNameItem(const Tsl::CString& name) : m_name(name) {}
    void Serialize(Tsl::CArchive& archive) override
    {
        int version = 0;
        archive.SerializeVersion(version);
        if (archive.IsStoring())
            archive << m_name;
        else
            archive >> m_name;
    }

protected:
    ~CNameItem() override = default;
    Tsl::CString m_name;
};

class CDrawExternalObject final : public CNameItem<IDrawExternalObject> {
public:
    using CNameItem::CNameItem;
    Tsl::CString GetXObjectName() const override { return m_name; }
    // The new name comes from a host, so the item loses its mark along with the old name.
    void SetXObjectName(const Tsl::CString& name) override
    {
        m_name = name;
        NameSet();
    }
};
// Without a setter the name changes only by loading, so this class has no need to call NameSet.
class CExtGStateCommand final : public CNameItem<IExtGStateCommand> {
public:
    using CNameItem::CNameItem;
    Tsl::CString GetExtGStateName() const override { return m_name; }
};
class CRenderingIntentImpl final : public CNameItem<IRenderingIntent> {
public:
    using CNameItem::CNameItem;
    Tsl::CString GetRenderingIntent() const override { return m_name; }
};
class CShadingObject final : public CNameItem<IShadingObject> {
public:
    using CNameItem::CNameItem;
    Tsl::CString GetShadingName() const override { return m_name; }
    void SetShadingName(const Tsl::CString& name) override
    {
        m_name = name;
        NameSet();
    }
};

// Holds two operands, so it keeps its own fields instead of building on CNameItem. The flag tells
// the stroking operator CS from the filling one, cs.
class CColorSpaceItem final : public IColorSpaceItem, public CNamesAsRead {
public:
    CColorSpaceItem() = default;
    CColorSpaceItem(const Tsl::CString& name, bool stroke) : m_name(name), m_stroke(stroke) {}
    Tsl::CString GetColorSpaceName() const override { return m_name; }
    bool IsStroke() const override { return m_stroke; }
    void Serialize(Tsl::CArchive& archive) override;

private:
    // Private in a final class: the item can be made only with new, never on the stack, and
    // outside code cannot delete it directly. The other items with a private destructor follow the
    // same rule.
    ~CColorSpaceItem() override = default;
    Tsl::CString m_name;
    bool m_stroke = false;
};

class CFont final : public IFont, public CNamesAsRead {
public:
    CFont() = default;
    CFont(const Tsl::CString& name, double size) : m_name(name), m_size(size) {}
    Tsl::CString GetFontName() const override { return m_name; }
    void SetFontName(const Tsl::CString& name) override
    {
        m_name = name;
        NameSet();
    }
    double GetFontSize() const override { return m_size; }
    // Leaves the mark of CNamesAsRead alone, since that concerns the name and not the number.
    void SetFontSize(double size) override { m_size = size; }
    void Serialize(Tsl::CArchive& archive) override;

private:
    ~CFont() override = default;
    Tsl::CString m_name;
    double m_size = 0.0;
};

class CLineDashPatternImpl final : public ILineDashPattern {
public:
    // No dashes and a phase of 0, which in PDF is a solid line.
    CLineDashPatternImpl() = default;
    CLineDashPatternImpl(const Tsl::CArray<double>& dashes, double phase);
    // Replaces what the caller's array held; nothing is appended.
    void GetDashArray(Tsl::CArray<double>& dashes) const override;
    double GetDashPhase() const override { return m_phase; }
    void Serialize(Tsl::CArchive& archive) override;

private:
    ~CLineDashPatternImpl() override = default;
    Tsl::CArray<double> m_dashes;
    double m_phase = 0.0;
};

// cm and Tm: six numbers, identity by default.
template <class I>
class CMatrixItem : public I {
public:
    // Sets only the diagonal. The identity depends on CPdfMatrix starting its other four elements
    // at zero.
    CMatrixItem() { m_matrix.Elements[0] = m_matrix.Elements[3] = 1.0; }
    explicit CMatrixItem(const CPdfMatrix& matrix) : m_matrix(matrix) {}
    void GetMatrix(CPdfMatrix& matrix) const override { matrix = m_matrix; }
    void SetMatrix(const CPdfMatrix& matrix) override { m_matrix = matrix; }
    void Serialize(Tsl::CArchive& archive) override
    {
        int version = 0;
        archive.SerializeVersion(version);
        // Comes after the item's own version and adds that of the matrix, so both records are part
        // of the form.
        ContentArchive::SerializeMatrix(archive, m_matrix);
    }

protected:
    ~CMatrixItem() override = default;
    CPdfMatrix m_matrix;
};

// The six numbers do not tell whether they multiply the current matrix (cm) or replace the text
// matrix (Tm); only the class does.
class CConcatenateMatrixes final : public CMatrixItem<IConcatenateMatrixes> {
public:
    using CMatrixItem::CMatrixItem;
};
class CSetTextMatrix final : public CMatrixItem<ISetTextMatrix> {
public:
    using CMatrixItem::CMatrixItem;
};

// Serves both Td and TD. TD also sets the leading, to the negative of ty: 0 -14 TD moves down 14
// and makes the leading 14. The item holds just the offset and the flag, not the resulting
// leading.
class CChangeTextMatrix final : public IChangeTextMatrix {
public:
    CChangeTextMatrix() = default;
    CChangeTextMatrix(double tx, double ty, bool setLeading) : m_tx(tx), m_ty(ty), m_setLeading(setLeading) {}
    void GetOffset(double& tx, double& ty) const override
    {
        tx = m_tx;
        ty = m_ty;
    }
    // Leaves m_setLeading alone, so an item made for TD stays one when its offset changes.
    void SetOffset(double tx, double ty) override
    {
        m_tx = tx;
        m_ty = ty;
    }
    bool IsSetLeading() const override { return m_setLeading; }
    void Serialize(Tsl::CArchive& archive) override;

private:
    ~CChangeTextMatrix() override = default;
    double m_tx = 0.0;
    double m_ty = 0.0;
    bool m_setLeading = false;
};

// Colours: the components as given and the stroke flag.
template <class I>
class CColor : public I {
public:
    void GetComponents(Tsl::CArray<double>& components) const override { components = m_components; }
    bool IsStroke() const override { return m_stroke; }
    // Two version records stand around the derived colour's part. Where a class has no such part,
    // as with CGrayColor, the two follow each other directly, and both must still be written and
    // read.
    void Serialize(Tsl::CArchive& archive) override
    {
        int version = 0;
        archive.SerializeVersion(version);
        SerializeOwnPart(archive);
        // Loading has put the first record's number into version, so it is reset before the second
        // record uses it.
        version = 0;
        archive.SerializeVersion(version);
        ContentArchive::SerializeDoubles(archive, m_components);
        if (archive.IsStoring())
            archive << m_stroke;
        else
            archive >> m_stroke;
    }

protected:
    // Protected, as only the concrete colours are meant to be made. The stroke flag stays false.
    CColor() = default;
    explicit CColor(bool stroke) : m_stroke(stroke) {}
    ~CColor() override = default;
    // What a derived colour archives between its version and the shared part.
    virtual void SerializeOwnPart(Tsl::CArchive& /*archive*/) {}

    // The length depends on the constructor or on the archive. A default-made CRgbColor has no
    // components, so code must check the size before it reads three.
    Tsl::CArray<double> m_components;
    bool m_stroke = false;
};

class CGrayColor final : public CColor<IGrayColor> {
public:
    CGrayColor() = default;
    CGrayColor(double gray, bool stroke);
};
// The constructor adds the components in the order red, green, blue, which is also the operand
// order of RG and rg.
class CRgbColor final : public CColor<IRgbColor> {
public:
    CRgbColor() = default;
    CRgbColor(double red, double green, double blue, bool stroke);
};
class CCmykColor final : public CColor<ICmykColor> {
public:
    CCmykColor() = default;
    CCmykColor(double cyan, double magenta, double yellow, double black, bool stroke);
};
class CColorSC final : public CColor<IColorSC> {
public:
    CColorSC() = default;
    CColorSC(const Tsl::CArray<double>& components, bool stroke);
};
// The one colour here with a part of its own in the archive, and the one that carries a name and
// so needs CNamesAsRead.
class CColorSCN final : public CColor<IColorSCN>, public CNamesAsRead {
public:
    CColorSCN() = default;
    CColorSCN(const Tsl::CArray<double>& components, const Tsl::CString& pattern, bool stroke);
    Tsl::CString GetPatternName() const override { return m_pattern; }

private:
    // Can be private, because CColor::Serialize reaches it through the virtual call.
    void SerializeOwnPart(Tsl::CArchive& archive) override;
    Tsl::CString m_pattern;
};

// MP/DP and BMC/BDC: a tag and the properties (a name or a dictionary).
template <class I>
class CMarkedContentElement : public I, public CNamesAsRead {
public:
    Tsl::CString GetTag() const override { return m_tag; }
    void SetTag(const Tsl::CString& tag) override
    {
        m_tag = tag;
        NameSet();
    }
    Tsl::CPtr<IPdfValue> GetProperties() const override { return m_properties; }
    // The pointer is held in a CPtr. No value stands for the operators without properties, MP and
    // BMC, and SerializeValue has a form for that case.
    void SetProperties(IPdfValue* properties) override { m_properties = Tsl::CPtr<IPdfValue>(properties); }
    // The properties travel in the public values' archive form, so that
    // references and inline dictionaries come back as they were.
    void Serialize(Tsl::CArchive& archive) override
    {
        // Two version records in a row come before the tag. Dropping one would make loading
        // misread the tag and properties of elements already stored.
        int version = 0;
        archive.SerializeVersion(version);
        version = 0;
        archive.SerializeVersion(version);
        if (archive.IsStoring())
            archive << m_tag;
        else
            archive >> m_tag;
        ContentArchive::SerializeValue(archive, m_properties);
    }

protected:
    CMarkedContentElement() = default;
    CMarkedContentElement(const Tsl::CString& tag, IPdfValue* properties) : m_tag(tag), m_properties(properties) {}
    ~CMarkedContentElement() override = default;

    Tsl::CString m_tag;
    Tsl::CPtr<IPdfValue> m_properties;
};

// The class tells a point (MP, DP) from the opening of a sequence (BMC, BDC); whether properties
// are present tells the operators within each pair apart.
class CMarkedContentPoint final : public CMarkedContentElement<IMarkedContentPoint> {
public:
    CMarkedContentPoint() = default;
    CMarkedContentPoint(const Tsl::CString& tag, IPdfValue* properties) : CMarkedContentElement(tag, properties) {}
};
class COpenMarkedContentSequence final : public CMarkedContentElement<IOpenMarkedContentSequence> {
public:
    COpenMarkedContentSequence() = default;
    COpenMarkedContentSequence(const Tsl::CString& tag, IPdfValue* properties)
        : CMarkedContentElement(tag, properties)
    {
    }
};

namespace Detail {
// T, const where TLike is.
template <class T, class TLike> using TConstAs = std::conditional_t<std::is_const_v<TLike>, const T, T>;
} // namespace Detail

// The item as the marked-content element it is, null for any other item: the
// library's own elements are told by their class alone, where a cast would
// search every class an item derives from; a host's own by that search.
template <class TItem> auto AsMarkedContentElement(TItem* item) noexcept
{
    using Detail::TConstAs;
    // TConstAs carries the constness of TItem over, so a const item gives a const element. The
    // static_casts give the three returns one and the same type, which a function with a deduced
    // return type needs.
    if (auto* sequence = Tsl::ExactCast<TConstAs<COpenMarkedContentSequence, TItem>>(item))
        return static_cast<TConstAs<IMarkedContentElement, TItem>*>(sequence);
    if (auto* point = Tsl::ExactCast<TConstAs<CMarkedContentPoint, TItem>>(item))
        return static_cast<TConstAs<IMarkedContentElement, TItem>*>(point);
    return dynamic_cast<TConstAs<IMarkedContentElement, TItem>*>(item);
}

class COpenMarkedCommand final : public IOpenMarkedCommand {
public:
    COpenMarkedCommand() = default;
    // The structure type comes first here, but the mcid is archived first; the parameter order
    // says nothing about the stored order.
    COpenMarkedCommand(std::int32_t structureType, std::int32_t mcid) : m_mcid(mcid), m_structureType(structureType) {}
    std::int32_t GetMcid() const override { return m_mcid; }
    std::int32_t GetStructureType() const override { return m_structureType; }
    void Serialize(Tsl::CArchive& archive) override;

private:
    ~COpenMarkedCommand() override = default;
    // -1 means not given, in both fields. A default of 0 would look like an ordinary identifier.
    std::int32_t m_mcid = -1;
    std::int32_t m_structureType = -1;
};

class COpenMarkedArtefact final : public IOpenMarkedArtefact {
public:
    // The value both fields take when no type was given, and the one m_subtype keeps after loading
    // a record of version 0.
    static constexpr std::int32_t NoType = 3;
    COpenMarkedArtefact() = default;
    // With a type given, the subtype starts at 0 and not at NoType. SetArtefactSubtype can change
    // it later, while the type has no setter.
    explicit COpenMarkedArtefact(std::int32_t type) : m_type(type), m_subtype(0) {}
    std::int32_t GetArtefactType() const override { return m_type; }
    std::int32_t GetArtefactSubtype() const override { return m_subtype; }
    void SetArtefactSubtype(std::int32_t subtype) override { m_subtype = subtype; }
    void Serialize(Tsl::CArchive& archive) override;

private:
    ~COpenMarkedArtefact() override = default;
    std::int32_t m_type = NoType;
    std::int32_t m_subtype = NoType;
};

// Operator text kept as it stood in the stream.
class CRawContentItem final : public IRawContentItem {
public:
    CRawContentItem() = default;
    // The strings are taken by value and moved in, so a caller that passes temporaries avoids a
    // copy.
    CRawContentItem(Tsl::CString text, Tsl::CString op) : m_text(std::move(text)), m_operator(std::move(op)) {}
    Tsl::CString GetText() const override { return m_text; }
    Tsl::CString GetOperator() const override { return m_operator; }
    void Serialize(Tsl::CArchive& archive) override;

private:
    ~CRawContentItem() override = default;
    Tsl::CString m_text;
    Tsl::CString m_operator;
};

// The text-showing item of Tj, ', " and TJ.
class CTextContentString final : public ITextContentString {
public:
    // A run of string bytes and the number that follows it. A number before the first run has no
    // element to belong to, hence m_leadingAdjustment. The bytes are character codes of the
    // current font, not readable text.
    struct CElement {
        Tsl::CArray<std::uint8_t> bytes;
        double adjustment = 0.0;
    };

    CTextContentString() = default;
    ITextContent* GetParent() const override { return m_parent; }
    void SetParent(ITextContent* parent) override { m_parent = parent; }
    std::int32_t GetCount() const override { return static_cast<std::int32_t>(m_elements.GetSize()); }
    void GetString(std::int32_t index, Tsl::CArray<std::uint8_t>& bytes) const override;
    double GetAdjustment(std::int32_t index) const override;
    void SetAdjustment(std::int32_t index, double adjustment) override;
    double GetLeadingAdjustment() const override { return m_leadingAdjustment; }
    // Replaces the number, whereas AddAdjustment on an item without elements adds to it.
    void SetLeadingAdjustment(double adjustment) override { m_leadingAdjustment = adjustment; }
    void AddString(const Tsl::CArray<std::uint8_t>& bytes, bool newElement) override;
    void SetAt(std::int32_t index, const Tsl::CArray<std::uint8_t>& bytes, double adjustment) override;
    void InsertAt(std::int32_t index, const Tsl::CArray<std::uint8_t>& bytes, double adjustment,
                  bool newElement) override;
    void MoveElementTo(std::int32_t index, ITextContentString* other) override;
    void DeleteAt(std::int32_t index) override;
    void AddAdjustment(double adjustment) override;
    void DeleteAll() override;
    // Moves the elements from the index on to the end of the other item.
    void MoveTailTo(ITextContentString* other, std::int32_t index);
    void Serialize(Tsl::CArchive& archive) override;

    // Appends bytes held elsewhere (the parser's operands) without an array.
    void AddBytes(const std::uint8_t* bytes, std::size_t count);

private:
    ~CTextContentString() override = default;
    // Guards the methods that work on one existing element. MoveTailTo has its own test because it
    // also accepts the count itself.
    void CheckIndex(std::int32_t index) const;

    // A plain pointer that does not keep the parent alive, so it must be cleared or replaced
    // before the parent goes away. It is not archived, so the owner has to set it again after
    // loading.
    ITextContent* m_parent = nullptr;
    double m_leadingAdjustment = 0.0;
    Tsl::CArray<CElement> m_elements;
};

// Path items.
// Every setter of a path item takes a new stamp.
class CPathItemBase : public Quillon::IEditStamped {
public:
    // Comparing this with a stamp taken earlier shows whether a setter has run in between.
    std::int64_t GetEditStamp() const noexcept override { return m_edits.Get(); }

protected:
    // A setter added to a derived class must call Touch on this, or code that compares stamps
    // would miss the edit. Clones start with a stamp of their own.
    Quillon::CEditStamp m_edits;

    // The per-number hash: 0 for (negative) zero, else the two halves of
    // the bit pattern folded.
    static std::uint32_t HashOf(double value) noexcept;
    static bool Near(double a, double b, double tolerance) noexcept;
};

class CRectanglePathImpl final : public IRectanglePath, public CPathItemBase {
public:
    CRectanglePathImpl() = default;
    CRectanglePathImpl(double x, double y, double width, double height) : m_x(x), m_y(y), m_width(width), m_height(height) {}
    // Another item is equal if it is a rectangle too and x, y, width and height each differ by
    // less than the tolerance.
    bool IsEqual(const IPathConstructionItem* other, double tolerance) const override;
    void Clone(Tsl::CPtr<IPathConstructionItem>& clone) const override;
    IRectanglePath* AsRectangle() override { return this; }
    std::uint32_t GetHashCode() const override;
    CPdfRect GetRect() const override;
    void GetRectangle(double& x, double& y, double& width, double& height) const override;
    void SetRectangle(double x, double y, double width, double height) override;
    void Serialize(Tsl::CArchive& archive) override;

private:
    ~CRectanglePathImpl() override = default;
    // GetRect takes x and y as the lower left corner. Width and height may be negative.
    double m_x = 0.0, m_y = 0.0, m_width = 0.0, m_height = 0.0;
};

template <class I>
class CPointPathItem : public I, public CPathItemBase {
public:
    CPointPathItem() = default;
    CPointPathItem(double x, double y) : m_point{x, y} {}
    bool IsEqual(const IPathConstructionItem* other, double tolerance) const override
    {
        // Null and items of another kind are sorted out before the cast, so a line-to never equals
        // a current point at the same place. The other point is read through I, so it may come
        // from a different implementation of that interface.
        const I* same = other && other->GetPathItemType() == this->GetPathItemType()
                            ? Tsl::CheckedCast<const I>(other)
                            : nullptr;
        if (!same)
            return false;
        const CPdfPoint point = same->GetPoint();
        return Near(m_point.X, point.X, tolerance) && Near(m_point.Y, point.Y, tolerance);
    }
    // The shift makes the order count: (1, 2) gives B0000000 in hex and (2, 1) gives 3FF00000.
    // Bits shifted out at the top are simply lost, as the type is unsigned.
    std::uint32_t GetHashCode() const override { return (HashOf(m_point.X) << 8) ^ HashOf(m_point.Y); }
    CPdfPoint GetPoint() const override { return m_point; }
    void GetCoordinates(double& x, double& y) const override
    {
        x = m_point.X;
        y = m_point.Y;
    }
    void SetCoordinates(double x, double y) override
    {
        m_point = {x, y};
        // Takes a new stamp on every call, even if the coordinates stay the same.
        this->m_edits.Touch();
    }
    void Serialize(Tsl::CArchive& archive) override
    {
        int version = 0;
        archive.SerializeVersion(version);
        if (archive.IsStoring())
            archive << m_point.X << m_point.Y;
        else
            archive >> m_point.X >> m_point.Y;
    }

protected:
    ~CPointPathItem() override = default;
    CPdfPoint m_point;
};

class CPathCurrentPointImpl final : public CPointPathItem<IPathCurrentPoint> {
public:
    using CPointPathItem::CPointPathItem;
    // Declared here and not in the template, because it has to create this final class.
    void Clone(Tsl::CPtr<IPathConstructionItem>& clone) const override;
    IPathCurrentPoint* AsCurrentPoint() override { return this; }
};
// Holds the same data as the current-point item; the kind behind GetPathItemType is what keeps the
// two from comparing equal.
class CPathLineToImpl final : public CPointPathItem<IPathLineTo> {
public:
    using CPointPathItem::CPointPathItem;
    void Clone(Tsl::CPtr<IPathConstructionItem>& clone) const override;
    IPathLineTo* AsLineTo() override { return this; }
    const IPathLineTo* AsLineTo() const override { return this; }
};

// Curves: N points in operand order.
template <class I, int N>
class CCurvePathItem : public I, public CPathItemBase {
public:
    CCurvePathItem() = default;
    // Casts to this template and not to I, since it reads the other item's m_points directly. The
    // test of the kind keeps apart curves with the same number of points.
    bool IsEqual(const IPathConstructionItem* other, double tolerance) const override
    {
        const CCurvePathItem* same = other && other->GetPathItemType() == this->GetPathItemType()
                                         ? Tsl::CheckedCast<const CCurvePathItem>(other)
                                         : nullptr;
        if (!same)
            return false;
        for (int i = 0; i < N; ++i) {
            // Near is false for a not-a-number coordinate, so a curve that holds one is not equal
            // even to itself.
            if (!Near(m_points[i].X, same->m_points[i].X, tolerance) ||
                !Near(m_points[i].Y, same->m_points[i].Y, tolerance))
                return false;
        }
        return true;
    }
    // Points 1 and 2 exist in every curve class here, so N must be at least 2. The third point
    // belongs to CPathCubicBezierC alone.
    CPdfPoint GetPoint1() const override { return m_points[0]; }
    CPdfPoint GetPoint2() const override { return m_points[1]; }
    void SetPoint1(const CPdfPoint& point) override
    {
        m_points[0] = point;
        this->m_edits.Touch();
    }
    void SetPoint2(const CPdfPoint& point) override
    {
        m_points[1] = point;
        this->m_edits.Touch();
    }
    void Serialize(Tsl::CArchive& archive) override
    {
        int version = 0;
        archive.SerializeVersion(version);
        // Each point follows the item's version with a version, X and Y of its own. N is not
        // stored, because the class fixes it; changing N would change the form.
        for (CPdfPoint& point : m_points)
            ContentArchive::SerializePoint(archive, point);
    }

protected:
    ~CCurvePathItem() override = default;
    // The braces value-initialise the points, so a default-made curve holds no indeterminate
    // numbers.
    CPdfPoint m_points[N] = {};
};

// The last point is where the curve ends: point 3 here, but point 2 in the two-point classes.
// Point 2 is a control point here, so code that handles several curve kinds cannot treat it alike.
class CPathCubicBezierC final : public CCurvePathItem<IPathCubicBezierC, 3> {
public:
    CPathCubicBezierC() = default;
    CPathCubicBezierC(const CPdfPoint& p1, const CPdfPoint& p2, const CPdfPoint& p3);
    CPdfPoint GetPoint3() const override { return m_points[2]; }
    // Takes a new stamp just as the setters in the base do.
    void SetPoint3(const CPdfPoint& point) override
    {
        m_points[2] = point;
        m_edits.Touch();
    }
    void Clone(Tsl::CPtr<IPathConstructionItem>& clone) const override;
    IPathCubicBezierC* AsCubicBezierC() override { return this; }
};
// The first control point of this curve is the current point, so it depends on the item before it
// in the path. Stored are the second control point and the end.
class CPathCubicBezierV final : public CCurvePathItem<IPathCubicBezierV, 2> {
public:
    CPathCubicBezierV() = default;
    CPathCubicBezierV(const CPdfPoint& p1, const CPdfPoint& p2);
    void Clone(Tsl::CPtr<IPathConstructionItem>& clone) const override;
    IPathCubicBezierV* AsCubicBezierV() override { return this; }
};
// Here the end point also serves as the second control point. Stored are the first control point
// and the end, so the same two points draw a different curve than in CPathCubicBezierV.
class CPathCubicBezierY final : public CCurvePathItem<IPathCubicBezierY, 2> {
public:
    CPathCubicBezierY() = default;
    CPathCubicBezierY(const CPdfPoint& p1, const CPdfPoint& p2);
    void Clone(Tsl::CPtr<IPathConstructionItem>& clone) const override;
    IPathCubicBezierY* AsCubicBezierY() override { return this; }
};

// h, W and W*: equal to every item of their kind.
template <class I, class Self>
class CBarePathItem : public I {
public:
    // There are no numbers to compare, so the tolerance has no effect. Null is equal to nothing.
    bool IsEqual(const IPathConstructionItem* other, double /*tolerance*/) const override
    {
        return other && other->GetPathItemType() == this->GetPathItemType();
    }
    void Clone(Tsl::CPtr<IPathConstructionItem>& clone) const override
    {
        // Self is the final class, handed in as a template argument, so this one method can create
        // the right type. It works because these items need no operands.
        clone = Tsl::CPtr<IPathConstructionItem>(new Self());
    }
    void Serialize(Tsl::CArchive& archive) override
    {
        int version = 0;
        // The version is all there is to archive, and with nothing to edit these items have no
        // edit stamp either.
        archive.SerializeVersion(version);
    }

protected:
    ~CBarePathItem() override = default;
};

// Passes itself as Self. It adds a typed accessor; the two clip items below add none and are told
// apart by their kind or class.
class CPathCloseSubpath final : public CBarePathItem<IPathCloseSubpath, CPathCloseSubpath> {
public:
    IPathCloseSubpath* AsCloseSubpath() override { return this; }
};
// W and W* differ only in the rule that decides what lies inside the path, and that rule is
// expressed by the class, not by a field.
class CPathClipNonZeroWindingRule final
    : public CBarePathItem<IPathClipNonZeroWindingRule, CPathClipNonZeroWindingRule> {};
class CPathClipEvenOddRule final : public CBarePathItem<IPathClipEvenOddRule, CPathClipEvenOddRule> {};

// Registers every item class by name: the names hosts use, and for the
// items without one an internal name, so that contents holding them archive.
void RegisterContentItemClasses(Tsl::CRegistrationType type);

} // namespace Quillon
