// The item writers of the content transformer: after the state step has
// brought clipping, marked content and the graphics state to an item's needs,
// the writer of the item's kind appends the operators that paint it.
#include "Base/QuillonMessages.h"
#include "Documents/PdfDocumentImpl.h"
#include "Highlevel/ContentBox.h"
#include "Highlevel/HighlevelContentTransformer.h"
#include "Highlevel/MatrixMath.h"
#include "Structure/StructureHelper.h"
#include "Typified.GroupAttributesDict.h"
#include "Typified.ImageDict.h"
#include "Typified.ResourceDict.h"
#include "Typified.ShadingDict.h"
#include "Typified.SoftMaskDict.h"
#include "Typified.Type1FormDict.h"
#include "Typified.XObjectDict.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace HighlevelContent {

namespace M = MatrixMath;

namespace {

constexpr double MatrixTolerance = 1e-6;

bool IsDeviceFamily(std::int32_t family)
{
    return family == ColorFamily_DeviceGray || family == ColorFamily_DeviceRGB || family == ColorFamily_DeviceCMYK;
}

// A colour of the state in effect that a form painted here inherits, as the
// form's own writer may compare it: one named by the page's resources (a
// colour space or a pattern) names nothing in the form's, and gets a name
// no resource has, so that a member's colour is written.
void InheritColor(CStateColor& color)
{
    const bool device = color.ColorSpaceName == "DeviceGray" || color.ColorSpaceName == "DeviceRGB" ||
                        color.ColorSpaceName == "DeviceCMYK";
    if (device && color.ColorValue.PatternName.IsEmpty())
        return;
    color.ColorSpaceResources = nullptr;
    color.ColorSpaceName = Tsl::CString(" inherited");
}

// The state in which the content of a form starts where the form is
// painted: the state in effect, no font (the page's font name names nothing
// in the form) and no text object; for a transparency group's form the blend
// mode, the soft mask and the alpha constants at their defaults too.
CGraphicState StateInheritedByForm(const CGraphicState& inEffect, bool group)
{
    const CGraphicState defaults;
    CGraphicState state = inEffect;
    if (group) {
        state.BlendMode = defaults.BlendMode;
        state.SoftMask = defaults.SoftMask;
        state.SoftMaskMatrix = defaults.SoftMaskMatrix;
        state.StrokeAlpha = defaults.StrokeAlpha;
        state.FillAlpha = defaults.FillAlpha;
    }
    state.FontName = defaults.FontName;
    state.FontSize = defaults.FontSize;
    state.TextMatrix = defaults.TextMatrix;
    state.TextLineMatrix = defaults.TextLineMatrix;
    InheritColor(state.StrokeColor);
    InheritColor(state.FillColor);
    return state;
}

// The record of the group a group item opens; null when none (a group item
// made otherwise than by reading a form).
const CFormOccurrence* GroupOccurrence(IContentItem* item)
{
    return OpenedFormOccurrenceOf(item);
}

// The number of items after the group at the index that are its members,
// the members of nested groups included.
std::int32_t CountGroupMembers(IContent* content, std::int32_t index)
{
    TSL_CHECK_INTERNAL(content != nullptr);
    const std::int32_t size = content->GetSize();
    TSL_CHECK_INTERNAL(index >= 0 && index < size);
    IContentItem* item = content->GetAt(index);
    TSL_CHECK_INTERNAL(item != nullptr && item->GetType() == ContentItemKind_Group);
    // The group's own id is the group item's (kept by its copies), not its
    // /Group dictionary's, which two groups may share.
    const std::int64_t own = item->AsGroup()->GetOwnGroupId();
    std::int32_t next = index + 1;
    while (next < size) {
        IContentItem* member = content->GetAt(next);
        if (!member || member->GetGroupId() != own)
            break;
        if (member->GetType() == ContentItemKind_Group)
            next += CountGroupMembers(content, next);
        ++next;
    }
    return next - index - 1;
}

// The union of the members' boxes and of their clip regions' boxes.
CContentBox GetMembersBox(IContent* content, std::int32_t first, std::int32_t end)
{
    TSL_CHECK_INTERNAL(content != nullptr && first >= 0 && first <= end && end <= content->GetSize());
    CContentBox box;
    // A box with a coordinate that is not finite adds nothing.
    auto add = [&box](const CContentBox& more) {
        if (std::isfinite(more.Left) && std::isfinite(more.Bottom) && std::isfinite(more.Right) &&
            std::isfinite(more.Top))
            box = CContentBox::Unite(box, more);
    };
    for (std::int32_t i = first; i < end; ++i) {
        IContentItem* member = content->GetAt(i);
        TSL_CHECK_INTERNAL(member != nullptr);
        IGraphicState* state = member->GetGraphicState();
        TSL_CHECK_INTERNAL(state != nullptr);
        IClipRegion* region = state->GetClipRegion();
        TSL_CHECK_INTERNAL(region != nullptr);
        add(CContentBox::Of(member->GetBoundingQuad()));
        if (!region->IsEmpty()) {
            Quillon::CPdfRect rect;
            region->GetBoundingRect(rect);
            add(CContentBox{rect.Left, rect.Bottom, rect.Right, rect.Top});
        }
    }
    return box;
}

} // namespace

void CContentTransformerImpl::WritePicture(IPictureItem* picture)
{
    TSL_CHECK_INTERNAL(picture != nullptr);
    Tsl::CPtr<Quillon::AutoTypified::IImageDict> image = picture->GetImage();
    TSL_CHECK_INTERNAL(image != nullptr);
    if (Tsl::CPtr<Quillon::AutoTypified::IColourSpace> space = image->GetColorSpace()) {
        if (!IsDeviceFamily(static_cast<std::int32_t>(space->GetFamily()))) {
            const Tsl::CString name = m_nameCreator->AddImageColorSpace(space.Get());
            if (Tsl::CPtr<Quillon::AutoTypified::IColourSpace> stored = m_resources->GetColorSpaceEntry(name))
                image->SetColorSpace(stored.Get());
        }
    }
    const Tsl::CString name = m_nameCreator->AddImage(image.Get());
    m_targetContent->AddDrawExternalObject(name);
}

void CContentTransformerImpl::WriteInlinePicture(IInlinePictureItem* picture)
{
    TSL_CHECK_INTERNAL(picture != nullptr);
    Quillon::IInlineImage* source = picture->GetInlineImage();
    TSL_CHECK_INTERNAL(source != nullptr);
    // The item keeps its own image: the one written is a copy with the
    // colour-space name of the target resources.
    Tsl::CPtr<Quillon::IInlineImage> image = source->Clone();
    TSL_CHECK_INTERNAL(image != nullptr);
    if (Quillon::AutoTypified::IColourSpace* space = picture->GetColourSpace()) {
        const std::int32_t family = static_cast<std::int32_t>(space->GetFamily());
        if (IsDeviceFamily(family))
            image->SetColourSpaceFamily(family);
        else
            image->SetColourSpaceName(m_nameCreator->AddImageColorSpace(space));
    }
    Tsl::CPtr<Quillon::IInlineImageContentItem> item =
        Tsl::CreateObject<Quillon::IInlineImageContentItem>(Quillon::InlineImageContentItemClassName);
    item->SetInlineImage(image.Get());
    m_targetContent->Add(item.Get());
}

void CContentTransformerImpl::WriteVectorGraphicsItem(IVectorGraphicsItem* item)
{
    TSL_CHECK_INTERNAL(item != nullptr);
    Quillon::IPathConstruction* source = item->GetPath();
    TSL_CHECK_INTERNAL(source != nullptr);
    Quillon::IPathConstruction* path = m_targetContent->AddPathConstruction();
    TSL_CHECK_INTERNAL(path != nullptr);
    path->CopyFrom(source);
}

void CContentTransformerImpl::WriteShading(IShadingItem* shading)
{
    TSL_CHECK_INTERNAL(shading != nullptr);
    Quillon::AutoTypified::IShadingDict* dictionary = shading->GetShading();
    TSL_CHECK_INTERNAL(dictionary != nullptr);
    m_targetContent->AddShading(m_nameCreator->AddShading(dictionary));
}

void CContentTransformerImpl::WriteForm(IFormItem* form)
{
    TSL_CHECK_INTERNAL(form != nullptr);
    const Tsl::CString name = form->GetFormName();
    // The form XObject is the host's, stored in the resources under the
    // item's name; a name the resources do not hold would paint nothing, so
    // it is refused rather than filled with an empty XObject.
    if (name.IsEmpty() || !m_resources->GetXObjectEntry(name))
        Tsl::GenerateCheck(Quillon::ERR_QUILLON_INVALID_FILE, Tsl::CUnicodeString::FromAscii(name.c_str()));
    const std::int32_t id = m_targetContent->PushGraphicsState();
    m_targetContent->AddDrawExternalObject(name);
    m_targetContent->PopGraphicsState(id);
}

void CContentTransformerImpl::WriteWatermark(IWatermarkItem* watermark)
{
    TSL_CHECK_INTERNAL(watermark != nullptr);
    Tsl::CPtr<Quillon::AutoTypified::IType1FormDict> form = watermark->GetForm();
    TSL_CHECK_INTERNAL(form != nullptr);
    m_targetContent->AddDrawExternalObject(HeldFormName(*form));
}

std::int32_t CContentTransformerImpl::WriteGroup(std::int32_t index)
{
    IContent* content = m_sourceContent.Get();
    const std::int32_t count = CountGroupMembers(content, index);
    bool onlyGroups = true;
    for (std::int32_t i = index + 1; i <= index + count && onlyGroups; ++i)
        onlyGroups = content->GetAt(i)->GetType() == ContentItemKind_Group;
    if (onlyGroups)
        return count;
    IContentItem* groupItem = content->GetAt(index);
    IGroupItem* group = groupItem->AsGroup();
    TSL_CHECK_INTERNAL(group != nullptr);

    // Members as read are painted by the form they came from, which is never
    // written over: other pages and other places may paint it.
    if (const CFormOccurrence* held = HeldGroupAt(index)) {
        m_targetContent->AddDrawExternalObject(HeldFormName(*held->form));
        return count;
    }
    m_targetContent->AddDrawExternalObject(
        WriteItemsAsForm(index + 1, count, group->GetGroupAttributes(), GroupOccurrence(groupItem)));
    return count;
}

Tsl::CString CContentTransformerImpl::WriteItemsAsForm(std::int32_t first, std::int32_t count,
                                                       Quillon::AutoTypified::IGroupAttributesDict* group,
                                                       const CFormOccurrence* origin)
{
    IContent* content = m_sourceContent.Get();
    const std::int32_t index = first - 1;
    // A form of its own, under a new name; the resources may hold an equal
    // one already (the same items written before).
    const Tsl::CString fresh = m_nameCreator->CreateName(Quillon::ResourceNameForm);
    Tsl::CPtr<Quillon::AutoTypified::IXObjectDict> xobject = m_resources->CreateXObjectEntry(fresh);
    TSL_CHECK_INTERNAL(xobject != nullptr);
    xobject->SetSubtype(Quillon::XObjectDictSubtype_Form);
    Tsl::CPtr<Quillon::AutoTypified::IType1FormDict> form = xobject->AsType1Form();
    TSL_CHECK_INTERNAL(form != nullptr);
    // The structure's keys of the form read go to the new form (the source
    // content's structure helper holds their rules).
    std::unique_ptr<CStructureHelper> keys;
    if (m_sourceContent->GetDocument())
        keys = std::make_unique<CStructureHelper>(content);
    const CFormKeys formKeys = keys ? keys->KeyFormWrittenAnew(*form, origin, index + 1, count, *m_asRead) : CFormKeys();

    // The CTM the members stand against: that in effect, at which the form
    // is painted, but for a group item moved since (its Transform, a CTM of
    // its own), whose members move with it from the CTM it had.
    Quillon::CPdfMatrix placedAt = m_stateInEffect.Matrix;
    if (group) {
        Quillon::CPdfMatrix members, check;
        if (GetGroupMembersMatrix(*content->GetAt(index)->AsGroup(), members) && M::Invert(members, check))
            placedAt = members;
    }
    // The members' extent on the page, in the form's space.
    const CContentBox box = GetMembersBox(content, index + 1, index + 1 + count);
    Quillon::CPdfMatrix inverse;
    TSL_CHECK_INTERNAL(M::Invert(placedAt, inverse));
    CContentBox formBox;
    if (!box.IsEmpty())
        formBox = CContentBox::Of(Quillon::CPdfQuadrilateral{
            M::Apply(inverse, box.Left, box.Bottom), M::Apply(inverse, box.Right, box.Bottom),
            M::Apply(inverse, box.Right, box.Top), M::Apply(inverse, box.Left, box.Top)});
    Quillon::CPdfRect rect;
    rect.Left = formBox.Left;
    rect.Top = formBox.Top;
    rect.Right = formBox.Right;
    rect.Bottom = formBox.Bottom;
    // The clip of the form the members came from is the BBox of the new one,
    // not a clip inside it: read again, the members have the same clips.
    IGraphicsClipPath* boxClip = FindBoxClip(*content, index + 1, index + 1 + count, placedAt);
    if (boxClip) {
        double x = 0.0, y = 0.0, w = 0.0, h = 0.0;
        boxClip->GetPath()->GetAt(0)->AsRectangle()->GetRectangle(x, y, w, h);
        rect.Left = std::min(x, x + w);
        rect.Right = std::max(x, x + w);
        rect.Bottom = std::min(y, y + h);
        rect.Top = std::max(y, y + h);
    }
    form->SetBBox(rect);
    if (group)
        form->SetGroup(group);

    // The members are written against the state the form inherits where it
    // is painted: what the page set before (a colour, a line width, a text
    // rendering mode or horizontal scaling) holds in the form unless a member
    // sets its own.
    Tsl::CPtr<CContentTransformerImpl> nested(new CContentTransformerImpl());
    nested->m_stateInEffect = StateInheritedByForm(m_stateInEffect, group != nullptr);
    nested->m_stateInEffect.Matrix = placedAt;
    nested->m_rewrittenForm = origin;
    nested->m_readResources = origin && origin->form && origin->form->GetResources() ? origin->form->GetResources()
                              : m_readResources                                       ? m_readResources
                                                                                       : m_resources;
    nested->m_asRead = m_asRead;
    nested->m_patternBase = placedAt;
    if (boxClip) {
        // The clips in effect where the form is painted, and its BBox.
        for (const CClipLevel& outer : m_clipLevels) {
            CClipLevel level;
            level.clipPath = outer.clipPath;
            level.savedState = nested->m_stateInEffect;
            level.given = true;
            nested->m_clipLevels.push_back(std::move(level));
        }
        CClipLevel level;
        level.clipPath = boxClip->Clone();
        level.savedState = nested->m_stateInEffect;
        level.given = true;
        nested->m_clipLevels.push_back(std::move(level));
    }
    nested->TransformToForm(content, index + 1, index + 1 + count, false, form, true);
    const Tsl::CString name = ShareEqualEntry("XObject", fresh);
    if (keys) {
        // The form under the name: an equal one written before may serve;
        // else it is the form just written.
        Tsl::CPtr<Quillon::AutoTypified::IType1FormDict> written = form;
        if (name != fresh) {
            Tsl::CPtr<Quillon::AutoTypified::IXObjectDict> entry = m_resources->GetXObjectEntry(name);
            written = entry ? entry->AsType1Form() : nullptr;
        }
        keys->RetargetFormReferences(origin, index + 1, count, written.Get(), formKeys, *m_asRead);
    }
    return name;
}

bool CContentTransformerImpl::ItemAsRead(IContentItem& item, std::int64_t readStamp)
{
    if (readStamp == 0 || ItemEditStamp(item) > readStamp)
        return false;
    IGraphicState* state = item.GetType() == ContentItemKind_Placeholder ? nullptr : item.GetGraphicState();
    const IClipRegion* region = state ? state->GetClipRegion() : nullptr;
    if (!region)
        return true;
    // Items share their regions: each is asked once.
    auto found = m_asRead->regions.find(region);
    if (found == m_asRead->regions.end())
        found = m_asRead->regions.emplace(region, Quillon::EditStampOf(region)).first;
    return found->second <= readStamp;
}

bool CContentTransformerImpl::IsAsRead(const CFormOccurrence& occurrence, std::int32_t start)
{
    auto known = m_asRead->forms.find(&occurrence);
    if (known != m_asRead->forms.end() && known->second.first == start)
        return known->second.second;
    IContent& content = *m_sourceContent;
    const std::int32_t size = content.GetSize();
    const std::int32_t end = start + occurrence.count;
    auto within = [&occurrence](IContentItem* item) { return IsItemWithin(item, &occurrence); };
    // The items stand together, the first at the start, none before or
    // after them; items written anew once (whose structure names the form
    // written) are never painted by the form read again.
    bool asRead = !occurrence.writtenAs && occurrence.count > 0 && start >= 0 && occurrence.count <= size - start &&
                  !(start > 0 && within(content.GetAt(start - 1))) && !(end < size && within(content.GetAt(end)));
    std::int32_t j = start;
    while (asRead && j < end) {
        IContentItem* item = content.GetAt(j);
        const CFormOccurrence* at = FormOccurrenceOf(item);
        if (!at || !at->IsWithin(&occurrence)) {
            asRead = false;
        } else if (at != &occurrence) {
            // The first item of a form painted inside this one, which is no
            // group (a group's members follow their group item): its items
            // as one block.
            const CFormOccurrence* inner = at;
            while (inner->outer.get() != &occurrence)
                inner = inner->outer.get();
            asRead = inner->carrier && IsAsRead(*inner, j);
            j += inner->count;
        } else {
            asRead = ItemAsRead(*item, occurrence.readStamp);
            ++j;
            const CFormOccurrence* opened = OpenedFormOccurrenceOf(item);
            if (asRead && opened && opened->count > 0) {
                asRead = opened->outer.get() == &occurrence && IsAsRead(*opened, j);
                j += opened->count;
            }
        }
    }
    asRead = asRead && j == end;
    m_asRead->forms[&occurrence] = {start, asRead};
    return asRead;
}

const CFormOccurrence* CContentTransformerImpl::HeldGroupAt(std::int32_t index)
{
    if (index == m_heldGroupIndex)
        return m_heldGroup;
    IContent* content = m_sourceContent.Get();
    IContentItem* item = content->GetAt(index);
    const CFormOccurrence* group = GroupOccurrence(item);
    if (group && (!ItemAsRead(*item, group->readStamp) || group->count != CountGroupMembers(content, index) ||
                  !IsAsRead(*group, index + 1)))
        group = nullptr;
    m_heldGroupIndex = index;
    m_heldGroup = group;
    return group;
}

const CFormOccurrence* CContentTransformerImpl::OutermostFormOf(IContentItem& item) const
{
    const CFormOccurrence* found = nullptr;
    for (const CFormOccurrence* at = FormOccurrenceOf(&item); at && at != m_rewrittenForm;
         at = at->outer.get()) {
        if (at->carrier)
            found = at;
    }
    return found;
}

const CFormOccurrence* CContentTransformerImpl::HeldFormAt(std::int32_t index, std::int32_t end)
{
    // The outermost form first: it paints the forms inside it too.
    const CFormOccurrence* form = OutermostFormOf(*m_sourceContent->GetAt(index));
    if (form && form->count <= end - index && IsAsRead(*form, index))
        return form;
    return nullptr;
}

const CFormOccurrence* CContentTransformerImpl::ChangedFormAt(std::int32_t index, std::int32_t end, std::int32_t& count)
{
    count = 0;
    const CFormOccurrence* form = OutermostFormOf(*m_sourceContent->GetAt(index));
    if (!form || form->GetKey() < 0)
        return nullptr;
    // The form's items from this one on, while they stand in marked content
    // of a form's key: one the structure gave the key of the content it
    // stands in is that content's.
    while (index + count < end) {
        IContentItem* item = m_sourceContent->GetAt(index + count);
        IMarkedContentItems* marked = item->GetMarkedContentItems();
        if (!IsItemWithin(item, form) || !marked || marked->GetFormStructParents() < 0)
            break;
        ++count;
    }
    return count > 0 ? form : nullptr;
}

Tsl::CString CContentTransformerImpl::HeldFormName(Quillon::AutoTypified::IType1FormDict& form)
{
    Tsl::CPtr<Quillon::IPdfObject> object = form.GetObject();
    TSL_CHECK_INTERNAL(object);
    const std::int64_t id = object->GetUniqueId();
    const std::int32_t count = m_resources->GetXObjectEntryCount();
    for (std::int32_t i = 0; i < count; ++i) {
        Tsl::CPtr<Quillon::AutoTypified::IXObjectDict> held = m_resources->GetXObjectEntryAt(i);
        Tsl::CPtr<Quillon::IPdfObject> heldObject = held ? held->GetObject() : nullptr;
        if (heldObject && heldObject->GetUniqueId() == id)
            return m_resources->GetXObjectEntryName(i);
    }
    const Tsl::CString name = m_nameCreator->CreateName(Quillon::ResourceNameForm);
    m_resources->SetXObjectEntry(name, &form);
    return ShareEqualEntry("XObject", name);
}

IGraphicsClipPath* CContentTransformerImpl::FindBoxClip(IContent& content, std::int32_t first, std::int32_t end,
                                                        const Quillon::CPdfMatrix& placedAt)
{
    const std::size_t outer = m_clipLevels.size();
    IGraphicsClipPath* found = nullptr;
    for (std::int32_t i = first; i < end; ++i) {
        IContentItem* member = content.GetAt(i);
        TSL_CHECK_INTERNAL(member != nullptr);
        if (member->GetType() == ContentItemKind_Placeholder)
            continue;
        IClipRegion* region = member->GetGraphicState()->GetClipRegion();
        if (!region || static_cast<std::size_t>(region->GetSize()) <= outer)
            return nullptr;
        for (std::size_t k = 0; k < outer; ++k)
            if (!KeepsLevel(m_clipLevels[k], region->GetAt(static_cast<std::int32_t>(k))))
                return nullptr;
        IClipPath* next = region->GetAt(static_cast<std::int32_t>(outer));
        if (!next || next->GetType() != ClipPathGraphics)
            return nullptr;
        if (found) {
            if (next != found && !found->IsEqual(next, ClipTolerance))
                return nullptr;
            continue;
        }
        IGraphicsClipPath* graphics = next->AsGraphicsClipPath();
        Quillon::IPathConstruction* path = graphics->GetPath();
        // A rectangle that only clips, set where the form is painted.
        if (!path || path->GetPaintingOperator() != Quillon::PaintNone || path->GetSize() != 2 || !path->GetAt(0) ||
            path->GetAt(0)->GetPathItemType() != Quillon::PathRectangle || !path->GetAt(1) ||
            path->GetAt(1)->GetPathItemType() != Quillon::PathClipNonZero ||
            !M::NearlyEqual(M::FromArray(graphics->GetMatrix()), placedAt, MatrixTolerance))
            return nullptr;
        found = graphics;
    }
    return found;
}

void CContentTransformerImpl::WriteVectorGraphics(IGraphicsClipPath* clipPath)
{
    TSL_CHECK_INTERNAL(clipPath != nullptr);
    Quillon::IPathConstruction* source = clipPath->GetPath();
    TSL_CHECK_INTERNAL(source != nullptr);
    const Quillon::CPdfMatrix matrix = M::FromArray(clipPath->GetMatrix());
    const Quillon::CPdfMatrix& ctm = m_stateInEffect.Matrix;
    const bool moved = !M::NearlyEqual(matrix, ctm, MatrixTolerance);
    Quillon::CPdfMatrix inverseCtm, inverseMatrix;
    if (moved) {
        TSL_CHECK_INTERNAL(M::Invert(ctm, inverseCtm));
        if (!M::Invert(matrix, inverseMatrix)) {
            // A clip set under a flat matrix leaves no area: the same clip is
            // an empty rectangle, written without leaving the CTM in effect.
            Quillon::IPathConstruction* empty = m_targetContent->AddPathConstruction();
            TSL_CHECK_INTERNAL(empty != nullptr);
            empty->AddRectangle(0.0, 0.0, 0.0, 0.0);
            empty->ClipNonZero();
            empty->SetPaintingOperator(Quillon::PaintNone);
            return;
        }
        m_targetContent->AddConcatenateMatrix(M::Multiply(matrix, inverseCtm));
    }
    Quillon::IPathConstruction* path = m_targetContent->AddPathConstruction();
    TSL_CHECK_INTERNAL(path != nullptr);
    path->CopyFrom(source);
    if (!moved)
        return;
    // The item the clip is set for stands at the clip's CTM: the CTM stays
    // there instead of a cm back and the item's own cm forth again.
    if (M::NearlyEqual(matrix, m_itemState.Matrix, MatrixTolerance)) {
        m_stateInEffect.Matrix = matrix;
        return;
    }
    m_targetContent->AddConcatenateMatrix(M::Multiply(ctm, inverseMatrix));
}

} // namespace HighlevelContent
