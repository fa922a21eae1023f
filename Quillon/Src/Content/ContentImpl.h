// The three containers of the content model: the content of a page or form,
// a text object (BT .. ET) and a path object.
#pragma once

#include "Content/ContentItemsImpl.h"
#include "Quillon/ContentItems.h"
#include "Tsl/Array.h"
#include "Tsl/Registry.h"

#include <cstdint>

namespace Quillon {

// A stack of nesting ids, ten of them inline.
using CIdStack = Tsl::CFastArray<std::int32_t, 10>;

// The item array the containers share: counted items, never null.
template <class T>
class CItemList {
public:
    // The size is signed, so indexes can be compared with 0 and Find can answer -1.
    std::int32_t GetSize() const noexcept { return static_cast<std::int32_t>(m_items.GetSize()); }
    // The pointer is not counted for the caller; it stays good only while this list or another
    // holder keeps the item.
    T* GetAt(std::int32_t index) const
    {
        // The test runs on the signed index, because -1 cast to size_t would become a huge
        // position.
        TSL_CHECK_INTERNAL(index >= 0 && index < GetSize());
        return m_items[static_cast<std::size_t>(index)].Get();
    }
    // The list takes a counted reference of its own. For an item fresh from new that is the first
    // one, so the list becomes its owner; an item held elsewhere is shared.
    void Add(T* item)
    {
        TSL_CHECK_INTERNAL(item != nullptr);
        m_items.Add(Tsl::CPtr<T>(item));
    }
    void InsertAt(std::int32_t index, T* item)
    {
        // An index equal to the size is allowed and adds at the end, whereas GetAt, SetAt and
        // DeleteAt need an existing item.
        TSL_CHECK_INTERNAL(item != nullptr && index >= 0 && index <= GetSize());
        m_items.InsertAt(static_cast<std::size_t>(index), Tsl::CPtr<T>(item));
    }
    void SetAt(std::int32_t index, T* item)
    {
        TSL_CHECK_INTERNAL(item != nullptr && index >= 0 && index < GetSize());
        // The assignment drops the list's reference to the old item, which may destroy it.
        m_items[static_cast<std::size_t>(index)] = Tsl::CPtr<T>(item);
    }
    // Later items move down by one, so indexes remembered from before must be adjusted.
    void DeleteAt(std::int32_t index)
    {
        TSL_CHECK_INTERNAL(index >= 0 && index < GetSize());
        m_items.RemoveAt(static_cast<std::size_t>(index));
    }
    // Releases every item, the last first.
    void DeleteAll()
    {
        // Taking the last item each time means that no remaining item has to move.
        while (!m_items.IsEmpty())
            m_items.RemoveAt(m_items.GetSize() - 1);
    }
    // Compares pointers, not values, and gives the first place where the item is held. The same
    // item may occur more than once, for instance after a content is inserted into itself.
    std::int32_t Find(const T* item) const
    {
        TSL_CHECK_INTERNAL(item != nullptr);
        for (std::size_t i = 0; i < m_items.GetSize(); ++i) {
            if (m_items[i].Get() == item)
                return static_cast<std::int32_t>(i);
        }
        return -1;
    }
    // The other list's items, shared, before the index.
    void InsertAll(std::int32_t index, const CItemList& other)
    {
        TSL_CHECK_INTERNAL(index >= 0 && index <= GetSize());
        // A copy first: the other list may be this one.
        const Tsl::CArray<Tsl::CPtr<T>> items = other.m_items;
        // Adding i to the index keeps the order: inserting [C, D] at 1 into [A, B] gives [A, C, B]
        // and then [A, C, D, B].
        for (std::size_t i = 0; i < items.GetSize(); ++i)
            m_items.InsertAt(static_cast<std::size_t>(index) + i, items[i]);
    }
    // The count, then each item as an archived object of its class.
    void Serialize(Tsl::CArchive& archive);

private:
    Tsl::CArray<Tsl::CPtr<T>> m_items;
};

// Opens and closes the ids of one kind of nesting.
class CNesting {
public:
    // The step sets the direction: {1, 1} gives 1, 2, 3 and {-1, -1} gives -1, -2, -3.
    CNesting(std::int32_t first, std::int32_t step) : m_first(first), m_step(step), m_next(first) {}
    std::int32_t Open();
    // The id must be the innermost open one.
    void Close(std::int32_t id);
    bool IsEmpty() const noexcept { return m_open.IsEmpty(); }
    // Back to the first id with nothing open.
    void Reset();
    void Serialize(Tsl::CArchive& archive);

private:
    // Kept beside m_next so that Reset can find the start again.
    std::int32_t m_first;
    std::int32_t m_step;
    // The id the next Open returns. Close does not turn it back; only Reset and loading set it
    // anew.
    std::int32_t m_next;
    // The ids open at present, the innermost last, which is the end that Close compares and
    // removes.
    CIdStack m_open;
};

// The typed adds a content and a text object share: each makes its item with
// the operands and hands it to the container's own Append.
template <class Interface, class Container>
class CTypedAdds : public Interface {
public:
    // The word template is needed in these calls because the type of Self() depends on a template
    // parameter; without it the compiler would read the following < as less-than.
    void AddLineWidth(double width) override { Self().template Append<CLineWidthImpl>(width); }
    void AddLineCap(std::int32_t cap) override { Self().template Append<CLineCapImpl>(cap); }
    void AddLineJoin(std::int32_t join) override { Self().template Append<CLineJoinImpl>(join); }
    void AddMiterLimit(double limit) override { Self().template Append<CMiterLimitImpl>(limit); }
    void AddFlatness(double flatness) override { Self().template Append<CFlatnessImpl>(flatness); }
    void AddDashPattern(const Tsl::CArray<double>& dashes, double phase) override
    {
        Self().template Append<CLineDashPatternImpl>(dashes, phase);
    }
    void AddRenderingIntent(const Tsl::CString& intent) override
    {
        Self().template Append<CRenderingIntentImpl>(intent);
    }
    void AddColorSpace(const Tsl::CString& name, bool stroke) override
    {
        Self().template Append<CColorSpaceItem>(name, stroke);
    }
    // 0x00BBGGRR as components of 0 to 1: a gray item when the three bytes
    // are equal and RGB is not forced.
    void AddColor(std::uint32_t colour, bool stroke, bool forceRgb) override
    {
        // Red is the lowest byte and the top byte is ignored.
        const std::uint32_t red = colour & 0xFF;
        const std::uint32_t green = (colour >> 8) & 0xFF;
        const std::uint32_t blue = (colour >> 16) & 0xFF;
        // 0x00FFFFFF becomes gray 1.0, or RGB 1, 1, 1 when forced, while 0x000000FF fails the test
        // and becomes red 1, green 0, blue 0. Dividing by 255.0 keeps the fraction that integer
        // division would drop: 0x00808080 gives about 0.502.
        if (!forceRgb && red == green && green == blue)
            AddGrayColor(red / 255.0, stroke);
        else
            AddRgbColor(red / 255.0, green / 255.0, blue / 255.0, stroke);
    }
    void AddGrayColor(double gray, bool stroke) override { Self().template Append<CGrayColor>(gray, stroke); }
    void AddRgbColor(double red, double green, double blue, bool stroke) override
    {
        Self().template Append<CRgbColor>(red, green, blue, stroke);
    }
    void AddCmykColor(double cyan, double magenta, double yellow, double black, bool stroke) override
    {
        Self().template Append<CCmykColor>(cyan, magenta, yellow, black, stroke);
    }
    void AddColorSC(const Tsl::CArray<double>& components, bool stroke) override
    {
        Self().template Append<CColorSC>(components, stroke);
    }
    void AddColorSCN(const Tsl::CArray<double>& components, const Tsl::CString& pattern, bool stroke) override
    {
        Self().template Append<CColorSCN>(components, pattern, stroke);
    }
    void AddCharSpacing(double spacing) override { Self().template Append<CCharSpacing>(spacing); }
    void AddWordSpacing(double spacing) override { Self().template Append<CWordSpacing>(spacing); }
    void AddHorzScaling(double scale) override { Self().template Append<CHorzScaling>(scale); }
    void AddLeading(double leading) override { Self().template Append<CLeading>(leading); }
    void AddFont(const Tsl::CString& name, double size) override { Self().template Append<CFont>(name, size); }
    void AddRenderMode(std::int32_t mode) override { Self().template Append<CRenderMode>(mode); }
    void AddTextRise(double rise) override { Self().template Append<CTextRise>(rise); }
    void AddMarkedContentPoint(const Tsl::CString& tag, IPdfValue* properties) override
    {
        Self().template Append<CMarkedContentPoint>(tag, properties);
    }
    // No nesting id is opened here, unlike in OpenMarkedCommand. IsBalanced knows nothing of these
    // sequences, and the caller has to pair open and close itself.
    void OpenMarkedContentSequence(const Tsl::CString& tag, IPdfValue* properties) override
    {
        Self().template Append<COpenMarkedContentSequence>(tag, properties);
    }
    void CloseMarkedContentSequence() override { Self().template Append<CCloseMarkedContentSequence>(); }
    void AddConcatenateMatrix(const CPdfMatrix& matrix) override
    {
        Self().template Append<CConcatenateMatrixes>(matrix);
    }
    void AddExtGState(const Tsl::CString& name) override { Self().template Append<CExtGStateCommand>(name); }
    // Compatibility sections are also outside the nesting ids and are paired by the caller.
    void OpenCompatibilitySection() override { Self().template Append<COpenCompatibilitySection>(); }
    void CloseCompatibilitySection() override { Self().template Append<CCloseCompatibilitySection>(); }
    void AddStreamBreak() override { Self().template Append<CContentStreamBreak>(); }

protected:
    // Protected, so that nobody deletes a container through this base; its life is governed by
    // reference counts.
    ~CTypedAdds() override = default;

private:
    // The cast is not checked at run time. It holds only because each container passes itself as
    // the Container argument, as CTextContentImpl does, and a new container must do the same.
    Container& Self() { return static_cast<Container&>(*this); }
};

// A path is a list of construction items with one painting operator for all of them. The building
// methods, SetPaintingOperator and CopyFrom touch the edit stamp, while AddItem leaves it alone.
class CPathConstructionImpl final : public IPathConstruction, public Quillon::IEditStamped {
public:
    CPathConstructionImpl() = default;

    std::int32_t GetPaintingOperator() const override { return m_painting; }
    void SetPaintingOperator(std::int32_t painting) override
    {
        m_painting = painting;
        // The stamp moves even when the operator stays the same.
        m_edits.Touch();
    }
    void AddRectangle(double x, double y, double width, double height) override;
    void MoveTo(double x, double y) override;
    void LineTo(double x, double y) override;
    void CurveToC(const CPdfPoint& control1, const CPdfPoint& control2, const CPdfPoint& end) override;
    void CurveToV(const CPdfPoint& control2, const CPdfPoint& end) override;
    void CurveToY(const CPdfPoint& control1, const CPdfPoint& end) override;
    void ClipNonZero() override;
    void ClipEvenOdd() override;
    void CloseSubpath() override;
    void CopyFrom(IPathConstruction* other) override;
    bool IsEqual(const IPathConstruction* other, double tolerance) const override;
    Tsl::CPtr<IPathConstruction> Clone() const override;
    std::int32_t GetHashCode() const override;
    std::int32_t GetSize() const override { return m_items.GetSize(); }
    IPathConstructionItem* GetAt(std::int32_t index) const override { return m_items.GetAt(index); }
    void Serialize(Tsl::CArchive& archive) override;

    // Appends an item made elsewhere (the archive reader).
    void AddItem(IPathConstructionItem* item) { m_items.Add(item); }

    // The latest change of the path or of one of its items (which paths
    // copied from one another share).
    std::int64_t GetEditStamp() const noexcept override;

private:
    ~CPathConstructionImpl() override = default;
    // The building methods from AddRectangle to CloseSubpath all end here, so none of them can add
    // an item without moving the stamp.
    void Add(IPathConstructionItem* item)
    {
        m_items.Add(item);
        m_edits.Touch();
    }

    CItemList<IPathConstructionItem> m_items;
    // A new path is filled until another painting operator is set.
    std::int32_t m_painting = PaintFill;
    // Records changes to the path itself; GetEditStamp joins in those of its items.
    Quillon::CEditStamp m_edits;
};

// The items of one text object. A string made by InsertTextString names this object as its parent,
// and that link must be cut when the string leaves. Deleting, replacing, loading and destruction
// do so through Release, and a new way of removing items has to call it too.
class CTextContentImpl final : public CTypedAdds<ITextContent, CTextContentImpl> {
public:
    CTextContentImpl() = default;

    void InsertCharSpacing(double spacing, std::int32_t index) override;
    void InsertFont(const Tsl::CString& name, double size, std::int32_t index) override;
    std::int32_t FindPrecedingFont(std::int32_t index) const override;
    void SetTextStringFont(ITextContentItem* item, const Tsl::CString& restoreName, double restoreSize,
                           const Tsl::CString& name, double size) override;
    ITextContentString* AddTextString() override;
    ITextContentString* InsertTextString(std::int32_t index) override;
    void AddSetTextMatrix(const CPdfMatrix& matrix) override;
    void InsertSetTextMatrix(const CPdfMatrix& matrix, std::int32_t index) override;
    void AddChangeTextMatrix(double tx, double ty, bool setLeading) override;
    void AddChangeTextMatrixByLeading() override;
    std::int32_t OpenMarkedCommand(std::int32_t structureType, std::int32_t mcid) override;
    std::int32_t OpenMarkedArtefact(std::int32_t artefactType) override;
    void CloseMarkedCommand(std::int32_t id) override;
    // Looks at the open ids and not at the items, so opening and closing items put in through Add
    // or InsertAt do not count.
    bool IsBalanced() const override { return m_markedCommands.IsEmpty(); }
    std::int32_t Find(const ITextContentItem* item) const override { return m_items.Find(item); }
    // The item comes first here and the index second, the reverse of CItemList::InsertAt. The
    // item's parent is left as it is, so a string added this way does not come to name this
    // object.
    void InsertAt(ITextContentItem* item, std::int32_t index) override { m_items.InsertAt(index, item); }
    void InsertTextContent(ITextContent* other, std::int32_t index) override;
    void DeleteAt(std::int32_t index) override;
    void SetAt(std::int32_t index, ITextContentItem* item) override;
    void Add(ITextContentItem* item) override { m_items.Add(item); }
    std::int32_t GetSize() const override { return m_items.GetSize(); }
    ITextContentItem* GetAt(std::int32_t index) const override { return m_items.GetAt(index); }
    void Serialize(Tsl::CArchive& archive) override;

    // Makes the item and adds it at the end.
    template <class T, class... Args> T* Append(Args&&... args);

private:
    ~CTextContentImpl() override;
    // A text string this object made stops naming it when it lets go.
    void Release(ITextContentItem* item);

    CItemList<ITextContentItem> m_items;
    // Ids run downwards from -1 while those of a content run upwards, so an id from one passed to
    // the other by mistake fails the check in Close.
    CNesting m_markedCommands{-1, -1};
};

// The operators of a page or form, with two separate nesting stacks. Each stack checks only its
// own order, so a marked command and a graphics state may overlap: open the command, push, close
// the command, pop passes both checks.
class CContentImpl final : public CTypedAdds<IContent, CContentImpl> {
public:
    CContentImpl() = default;

    std::int32_t GetSize() const override { return m_items.GetSize(); }
    IContentItem* GetAt(std::int32_t index) const override { return m_items.GetAt(index); }
    std::int32_t PushGraphicsState() override;
    void PopGraphicsState(std::int32_t id) override;
    std::int32_t OpenMarkedCommand(std::int32_t structureType, std::int32_t mcid) override;
    std::int32_t OpenMarkedArtefact(std::int32_t artefactType, std::int32_t subtype) override;
    void CloseMarkedCommand(std::int32_t id) override;
    ITextContent* AddTextContent() override;
    IPathConstruction* AddPathConstruction() override;
    void AddDrawExternalObject(const Tsl::CString& name) override;
    void AddShading(const Tsl::CString& name) override;
    // Both stacks must be empty. Items that were added without an id, such as the pair from
    // SetWrappedInGraphicsState, are not seen.
    bool IsBalanced() const override { return m_markedCommands.IsEmpty() && m_graphicsStates.IsEmpty(); }
    // Add, InsertAt and SetAt leave the modification count alone, unlike the typed adds and
    // DeleteAt; MarkModified raises it separately.
    void Add(IContentItem* item) override { m_items.Add(item); }
    void InsertAt(IContentItem* item, std::int32_t index) override { m_items.InsertAt(index, item); }
    void SetAt(std::int32_t index, IContentItem* item) override { m_items.SetAt(index, item); }
    void DeleteAt(std::int32_t index) override;
    void Remove(IContentItem* item) override;
    void DeleteAll() override;
    void Append(IContent* other) override;
    void InsertContent(IContent* other, std::int32_t index) override;
    void SetWrappedInGraphicsState(bool wrapped) override;
    bool IsWrappedInGraphicsState() const override;
    IContentItem* GetItem(std::int32_t index) const override { return m_items.GetAt(index); }
    std::int32_t Find(const IContentItem* item) const override { return m_items.Find(item); }
    // The content stores this number for its callers and bases no decision on it.
    void SetIntegerAttribute(std::int32_t value) override { m_integerAttribute = value; }
    std::int32_t GetIntegerAttribute() const override { return m_integerAttribute; }
    std::uint64_t GetModificationCount() const override { return m_modificationCount; }
    void MarkModified() override { ++m_modificationCount; }
    void Serialize(Tsl::CArchive& archive) override;

    // q and Q items made by their registered names; the content is not
    // changed.
    Tsl::CPtr<IPushGraphicsState> CreatePushGraphicsState() const;
    Tsl::CPtr<IPopGraphicsState> CreatePopGraphicsState() const;

    // Raises the modification count, makes the item and adds it at the end.
    template <class T, class... Args> T* Append(Args&&... args);

private:
    ~CContentImpl() override = default;

    CItemList<IContentItem> m_items;
    // Marked commands count from 1 and graphics states from 0. The two ranges overlap, so an id
    // must go back to the close method of its own kind.
    CNesting m_markedCommands{1, 1};
    CNesting m_graphicsStates{0, 1};
    // A new content reports 1, not 0.
    std::uint64_t m_modificationCount = 1;
    std::int32_t m_integerAttribute = -1;
};

// T must be an item that the text list can hold. The list owns the new item, and the pointer
// returned is an uncounted convenience for setting it up further.
template <class T, class... Args>
T* CTextContentImpl::Append(Args&&... args)
{
    T* item = new T(std::forward<Args>(args)...);
    m_items.Add(item);
    return item;
}

// T cannot be deduced from the arguments, so a plain Append(other) picks the method that takes a
// whole content, and this template needs its type spelled out. The typed adds come through here,
// which is how each of them raises the count by one.
template <class T, class... Args>
T* CContentImpl::Append(Args&&... args)
{
    ++m_modificationCount;
    T* item = new T(std::forward<Args>(args)...);
    m_items.Add(item);
    return item;
}

// Registers the content, the text object and the path object by name.
void RegisterContentClasses(Tsl::CRegistrationType type);

} // namespace Quillon
