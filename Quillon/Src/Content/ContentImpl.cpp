/*
 * Implements the containers that hold content operators as ordered lists of counted items, with
 * their building, editing and archiving. Contents and text objects pair the opening and closing of
 * marked commands and graphics states through CNesting, which demands that the last opened is
 * closed first. Merging contents or text objects and copying paths share the items themselves;
 * cloning a path makes new ones. A content records changes in a modification count and a path in
 * an edit stamp. Each Serialize both stores and loads, so the order of its fields must stay the
 * same in both directions.
 */
#include "Content/ContentImpl.h"

#include "Content/ContentItemsImpl.h"
#include "Tsl/Archive.h"

#include <algorithm>

namespace Quillon {

// Defined here and not in the header, so other source files cannot instantiate it by including the
// header. When loading, the count from the archive drives the loop and the items read replace the
// ones held.
template <class T>
void CItemList<T>::Serialize(Tsl::CArchive& archive)
{
    // An archived object takes at least the one byte of its class name's length.
    const std::int32_t count = ContentArchive::SerializeCount(archive, GetSize(), 1);
    if (archive.IsStoring()) {
        for (std::size_t i = 0; i < m_items.GetSize(); ++i)
            archive.WriteObject(m_items[i].Get());
        return;
    }
    DeleteAll();
    for (std::int32_t i = 0; i < count; ++i) {
        Tsl::CPtr<T> item = archive.ReadObjectOf<T>();
        // The list promises never to hold null, so a null object in the archive is treated as a
        // broken archive.
        if (item.IsNull())
            archive.GenerateArchiveError();
        m_items.Add(item);
    }
}

// An id is not given out again after its Close: when 1 and 2 are open and 2 is closed, the next
// Open returns 3. A stale id therefore does not match a nesting opened later.
std::int32_t CNesting::Open()
{
    const std::int32_t id = m_next;
    m_open.Add(id);
    m_next += m_step;
    return id;
}

void CNesting::Close(std::int32_t id)
{
    // With 1 and 2 open only 2 can be closed; closing 1 first, or closing with nothing open, fails
    // this check.
    TSL_CHECK_INTERNAL(!m_open.IsEmpty() && m_open[m_open.GetSize() - 1] == id);
    m_open.SetSize(m_open.GetSize() - 1);
}

void CNesting::Reset()
{
    m_next = m_first;
    m_open.RemoveAll();
}

// The first id and the step are not archived: they come from the constructor, so the object loaded
// into must have been built with the same pair as the one stored.
void CNesting::Serialize(Tsl::CArchive& archive)
{
    if (archive.IsStoring()) {
        archive << m_next;
        ContentArchive::SerializeCount(archive, static_cast<std::int32_t>(m_open.GetSize()), 0);
        for (std::size_t i = 0; i < m_open.GetSize(); ++i)
            archive << m_open[i];
        return;
    }
    archive >> m_next;
    // An archived id takes four bytes, which is the smallest element size passed along with the
    // count here.
    const std::int32_t count = ContentArchive::SerializeCount(archive, 0, sizeof(std::int32_t));
    m_open.SetSize(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < m_open.GetSize(); ++i)
        archive >> m_open[i];
}

// The path object.

void CPathConstructionImpl::AddRectangle(double x, double y, double width, double height)
{
    Add(new CRectanglePathImpl(x, y, width, height));
}

void CPathConstructionImpl::MoveTo(double x, double y)
{
    Add(new CPathCurrentPointImpl(x, y));
}

void CPathConstructionImpl::LineTo(double x, double y)
{
    Add(new CPathLineToImpl(x, y));
}

void CPathConstructionImpl::CurveToC(const CPdfPoint& control1, const CPdfPoint& control2, const CPdfPoint& end)
{
    Add(new CPathCubicBezierC(control1, control2, end));
}

void CPathConstructionImpl::CurveToV(const CPdfPoint& control2, const CPdfPoint& end)
{
    Add(new CPathCubicBezierV(control2, end));
}

void CPathConstructionImpl::CurveToY(const CPdfPoint& control1, const CPdfPoint& end)
{
    Add(new CPathCubicBezierY(control1, end));
}

void CPathConstructionImpl::ClipNonZero()
{
    Add(new CPathClipNonZeroWindingRule());
}

void CPathConstructionImpl::ClipEvenOdd()
{
    Add(new CPathClipEvenOddRule());
}

void CPathConstructionImpl::CloseSubpath()
{
    Add(new CPathCloseSubpath());
}

// The items become shared between the two paths, so a later change inside one of them shows in
// both. Use Clone where the copy must stand alone.
void CPathConstructionImpl::CopyFrom(IPathConstruction* other)
{
    CPathConstructionImpl* source = Tsl::CheckedCast<CPathConstructionImpl>(other);
    TSL_CHECK_INTERNAL(source != nullptr);
    // Copying a path onto itself would empty the list before it is read, and the path would be
    // lost.
    if (source == this)
        return;
    m_items.DeleteAll();
    m_items.InsertAll(0, source->m_items);
    m_painting = source->m_painting;
    // The list was changed directly and not through Add, so the stamp must be touched here.
    m_edits.Touch();
}

// An item can be edited without the path hearing of it, so the latest stamp of path and items is
// taken. A path stamped 5 with items stamped 3 and 8 reports 8.
std::int64_t CPathConstructionImpl::GetEditStamp() const noexcept
{
    std::int64_t stamp = m_edits.Get();
    for (std::int32_t i = 0, size = GetSize(); i < size; ++i)
        stamp = std::max(stamp, Quillon::EditStampOf(m_items.GetAt(i)));
    return stamp;
}

// Order matters: items are compared pair by pair at the same index, each with the given tolerance.
// The size test comes first, so the loop never asks the other path for an index it lacks.
bool CPathConstructionImpl::IsEqual(const IPathConstruction* other, double tolerance) const
{
    if (!other || other->GetPaintingOperator() != m_painting || other->GetSize() != GetSize())
        return false;
    for (std::int32_t i = 0; i < GetSize(); ++i) {
        if (!m_items.GetAt(i)->IsEqual(other->GetAt(i), tolerance))
            return false;
    }
    return true;
}

// Every item is cloned too, so the copy shares none with this path, unlike after CopyFrom. The
// copy has an edit stamp of its own and does not take over this one's.
Tsl::CPtr<IPathConstruction> CPathConstructionImpl::Clone() const
{
    Tsl::CPtr<CPathConstructionImpl> copy(new CPathConstructionImpl());
    copy->m_painting = m_painting;
    for (std::int32_t i = 0; i < GetSize(); ++i) {
        Tsl::CPtr<IPathConstructionItem> item;
        m_items.GetAt(i)->Clone(item);
        copy->m_items.Add(item.Get());
    }
    return Tsl::CPtr<IPathConstruction>(copy.Get());
}

// XOR ignores the order of the items, and two equal item hashes cancel out (5 ^ 5 is 0). The
// painting operator is left out as well. Different paths can therefore share a hash, and an empty
// path gives 0, so a match still has to be confirmed with IsEqual.
std::int32_t CPathConstructionImpl::GetHashCode() const
{
    std::uint32_t hash = 0;
    for (std::int32_t i = 0; i < GetSize(); ++i)
        hash ^= m_items.GetAt(i)->GetHashCode();
    return static_cast<std::int32_t>(hash);
}

void CPathConstructionImpl::Serialize(Tsl::CArchive& archive)
{
    int version = 0;
    archive.SerializeVersion(version);
    m_items.Serialize(archive);
    if (archive.IsStoring())
        archive.WriteSmallValue(m_painting);
    else
        m_painting = static_cast<std::int32_t>(archive.ReadSmallValue());
}

// The text object.

CTextContentImpl::~CTextContentImpl()
{
    // The items are counted and may outlive this object, so strings that name it as their parent
    // must forget it now, or they would go on pointing at a destroyed object.
    for (std::int32_t i = 0; i < m_items.GetSize(); ++i)
        Release(m_items.GetAt(i));
}

void CTextContentImpl::Release(ITextContentItem* item)
{
    if (item->GetTextItemType() != TextString)
        return;
    ITextContentString* string = Tsl::TryCast<ITextContentString>(item);
    // A string can sit in several text objects after InsertTextContent. Only the one it names as
    // parent may clear the link; otherwise deleting it from one text would cut it off from
    // another.
    if (string && string->GetParent() == this)
        string->SetParent(nullptr);
}

void CTextContentImpl::InsertCharSpacing(double spacing, std::int32_t index)
{
    m_items.InsertAt(index, new CCharSpacing(spacing));
}

void CTextContentImpl::InsertFont(const Tsl::CString& name, double size, std::int32_t index)
{
    m_items.InsertAt(index, new CFont(name, size));
}

// Looks backwards for a font that no text string has used yet, stepping over other items. A string
// ends the search, because a font before it already governs that string. In [font, spacing,
// string] index 2 gives 0, while index 3 gives -1.
std::int32_t CTextContentImpl::FindPrecedingFont(std::int32_t index) const
{
    TSL_CHECK_INTERNAL(index >= 0 && index <= GetSize());
    for (std::int32_t i = index - 1; i >= 0; --i) {
        const std::int32_t type = m_items.GetAt(i)->GetTextItemType();
        if (type == TextFont)
            return i;
        if (type == TextString)
            return -1;
    }
    return -1;
}

// Gives one item a font of its own and restores another behind it. From [A, string] the steps lead
// to [A, string, restore], then [A, new, string, restore], and last [new, string, restore], since
// A governed nothing else.
void CTextContentImpl::SetTextStringFont(ITextContentItem* item, const Tsl::CString& restoreName, double restoreSize,
                                         const Tsl::CString& name, double size)
{
    const std::int32_t index = m_items.Find(item);
    TSL_CHECK_INTERNAL(index >= 0);
    // This search must come before the insertions: afterwards the nearest font in front of the
    // item would be the new one.
    const std::int32_t governing = FindPrecedingFont(index);
    // The rear font goes in first, while index + 1 is still the place right behind the item. Both
    // insertions lie after the governing font, so its index stays valid for the deletion.
    m_items.InsertAt(index + 1, new CFont(restoreName, restoreSize));
    m_items.InsertAt(index, new CFont(name, size));
    // The Tf found governed no text before the item and is overridden now.
    if (governing >= 0)
        m_items.DeleteAt(governing);
}

ITextContentString* CTextContentImpl::AddTextString()
{
    return InsertTextString(GetSize());
}

ITextContentString* CTextContentImpl::InsertTextString(std::int32_t index)
{
    // The local reference keeps the string alive until the list holds its own. The caller gets an
    // uncounted pointer that lives as long as the list or another holder keeps the string.
    Tsl::CPtr<CTextContentString> string(new CTextContentString());
    string->SetParent(this);
    m_items.InsertAt(index, string.Get());
    return string.Get();
}

void CTextContentImpl::AddSetTextMatrix(const CPdfMatrix& matrix)
{
    Append<CSetTextMatrix>(matrix);
}

void CTextContentImpl::InsertSetTextMatrix(const CPdfMatrix& matrix, std::int32_t index)
{
    m_items.InsertAt(index, new CSetTextMatrix(matrix));
}

void CTextContentImpl::AddChangeTextMatrix(double tx, double ty, bool setLeading)
{
    Append<CChangeTextMatrix>(tx, ty, setLeading);
}

void CTextContentImpl::AddChangeTextMatrixByLeading()
{
    Append<CChangeTextMatrixByLeading>();
}

std::int32_t CTextContentImpl::OpenMarkedCommand(std::int32_t structureType, std::int32_t mcid)
{
    Append<COpenMarkedCommand>(structureType, mcid);
    // The caller must keep this id and hand it to CloseMarkedCommand, innermost first.
    return m_markedCommands.Open();
}

std::int32_t CTextContentImpl::OpenMarkedArtefact(std::int32_t artefactType)
{
    Append<COpenMarkedArtefact>(artefactType);
    return m_markedCommands.Open();
}

void CTextContentImpl::CloseMarkedCommand(std::int32_t id)
{
    // The id is checked before the closing item is added, so the item follows only a matching
    // open.
    m_markedCommands.Close(id);
    Append<CCloseMarkedCommand>();
}

void CTextContentImpl::InsertTextContent(ITextContent* other, std::int32_t index)
{
    CTextContentImpl* source = Tsl::CheckedCast<CTextContentImpl>(other);
    TSL_CHECK_INTERNAL(source != nullptr);
    // The items are shared, and strings from the other text keep the parent they had. Ids still
    // open in the other text are not taken over.
    m_items.InsertAll(index, source->m_items);
}

void CTextContentImpl::DeleteAt(std::int32_t index)
{
    // This has to come before the deletion, which may destroy the item.
    Release(m_items.GetAt(index));
    m_items.DeleteAt(index);
}

void CTextContentImpl::SetAt(std::int32_t index, ITextContentItem* item)
{
    TSL_CHECK_INTERNAL(item != nullptr);
    ITextContentItem* old = m_items.GetAt(index);
    // Putting an item back in its own place must not clear its parent, as it never leaves.
    if (old != item)
        Release(old);
    m_items.SetAt(index, item);
}

void CTextContentImpl::Serialize(Tsl::CArchive& archive)
{
    int version = 0;
    archive.SerializeVersion(version);
    // Loading throws the present items away, so their strings are let go first, as in the
    // destructor.
    if (archive.IsLoading()) {
        for (std::int32_t i = 0; i < m_items.GetSize(); ++i)
            Release(m_items.GetAt(i));
    }
    m_items.Serialize(archive);
    m_markedCommands.Serialize(archive);
}

// The content.

std::int32_t CContentImpl::PushGraphicsState()
{
    Append<CPushGraphicsState>();
    return m_graphicsStates.Open();
}

void CContentImpl::PopGraphicsState(std::int32_t id)
{
    // The item is added to the list directly and not through the Append template, so the count is
    // raised by hand.
    ++m_modificationCount;
    m_graphicsStates.Close(id);
    m_items.Add(new CPopGraphicsState());
}

std::int32_t CContentImpl::OpenMarkedCommand(std::int32_t structureType, std::int32_t mcid)
{
    Append<COpenMarkedCommand>(structureType, mcid);
    return m_markedCommands.Open();
}

std::int32_t CContentImpl::OpenMarkedArtefact(std::int32_t artefactType, std::int32_t subtype)
{
    COpenMarkedArtefact* artefact = Append<COpenMarkedArtefact>(artefactType);
    // The subtype is used for artefact type 0 only; with any other type the argument is ignored.
    if (artefactType == 0)
        artefact->SetArtefactSubtype(subtype);
    return m_markedCommands.Open();
}

void CContentImpl::CloseMarkedCommand(std::int32_t id)
{
    ++m_modificationCount;
    m_markedCommands.Close(id);
    m_items.Add(new CCloseMarkedCommand());
}

ITextContent* CContentImpl::AddTextContent()
{
    return Append<CTextContentImpl>();
}

IPathConstruction* CContentImpl::AddPathConstruction()
{
    return Append<CPathConstructionImpl>();
}

void CContentImpl::AddDrawExternalObject(const Tsl::CString& name)
{
    Append<CDrawExternalObject>(name);
}

void CContentImpl::AddShading(const Tsl::CString& name)
{
    Append<CShadingObject>(name);
}

void CContentImpl::DeleteAt(std::int32_t index)
{
    ++m_modificationCount;
    m_items.DeleteAt(index);
}

void CContentImpl::Remove(IContentItem* item)
{
    // The count rises whether or not the item is found, so a higher count does not prove that the
    // items changed.
    ++m_modificationCount;
    // An item the content does not hold leaves it as it is.
    const std::int32_t index = m_items.Find(item);
    if (index >= 0)
        m_items.DeleteAt(index);
}

void CContentImpl::DeleteAll()
{
    ++m_modificationCount;
    m_items.DeleteAll();
    // Nothing is open any more: the ids start again and no stale id stays
    // open to unbalance the empty content.
    m_markedCommands.Reset();
    m_graphicsStates.Reset();
}

void CContentImpl::Append(IContent* other)
{
    InsertContent(other, GetSize());
}

void CContentImpl::InsertContent(IContent* other, std::int32_t index)
{
    ++m_modificationCount;
    CContentImpl* source = Tsl::CheckedCast<CContentImpl>(other);
    TSL_CHECK_INTERNAL(source != nullptr);
    // The items are shared with the other content, and its open ids stay behind. Inserting a
    // content into itself works, because InsertAll takes a copy of the list first.
    m_items.InsertAll(index, source->m_items);
}

bool CContentImpl::IsWrappedInGraphicsState() const
{
    // The size test keeps an empty content from reaching GetAt(0), whose range check would fail.
    return GetSize() >= 2 && m_items.GetAt(0)->GetType() == ContentPushGraphicsState &&
           m_items.GetAt(GetSize() - 1)->GetType() == ContentPopGraphicsState;
}

void CContentImpl::SetWrappedInGraphicsState(bool wrapped)
{
    const bool isWrapped = IsWrappedInGraphicsState();
    if (wrapped && !isWrapped) {
        // The pair goes in as plain items without opening an id, so IsBalanced gives the same
        // answer as before.
        m_items.InsertAt(0, CreatePushGraphicsState().Get());
        m_items.Add(CreatePopGraphicsState().Get());
    } else if (!wrapped && isWrapped) {
        m_items.DeleteAt(0);
        // The size is read again after the first deletion: of five items four are left, and index
        // 3 is the old last one.
        m_items.DeleteAt(GetSize() - 1);
    }
}

Tsl::CPtr<IPushGraphicsState> CContentImpl::CreatePushGraphicsState() const
{
    return Tsl::CreateObject<IPushGraphicsState>(u"Quillon.IPushGraphicsState");
}

Tsl::CPtr<IPopGraphicsState> CContentImpl::CreatePopGraphicsState() const
{
    return Tsl::CreateObject<IPopGraphicsState>(u"Quillon.IPopGraphicsState");
}

void CContentImpl::Serialize(Tsl::CArchive& archive)
{
    int version = 2;
    archive.SerializeVersion(version);
    m_items.Serialize(archive);
    m_markedCommands.Serialize(archive);
    m_graphicsStates.Serialize(archive);
    // Storing uses version 2, while loading replaces the number with the archive's. An archive of
    // version 0 has no modification count, so the present one stays.
    if (version >= 1) {
        if (archive.IsStoring())
            archive << m_modificationCount;
        else
            archive >> m_modificationCount;
    }
}

// Creating these classes by name, as the default-appearance parser does with ContentClassName,
// works only after this has run.
void RegisterContentClasses(Tsl::CRegistrationType type)
{
    Tsl::RegisterClass<CContentImpl>(ContentClassName, type);
    Tsl::RegisterClass<CTextContentImpl>(TextContentClassName, type);
    Tsl::RegisterClass<CPathConstructionImpl>(PathConstructionClassName, type);
}

} // namespace Quillon
