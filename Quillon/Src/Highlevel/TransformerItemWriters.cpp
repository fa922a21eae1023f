// The item writers of the content transformer: after the state step has
// brought clipping, marked content and the graphics state to an item's needs,
// the writer of the item's kind appends the operators that paint it.
#include "Base/QuillonMessages.h"
#include "Highlevel/ContentBox.h"
#include "Highlevel/HighlevelContentTransformer.h"
#include "Highlevel/TextRunMatrix.h"
#include "Typified.GroupAttributesDict.h"
#include "Typified.ImageDict.h"
#include "Typified.ResourceDict.h"
#include "Typified.ShadingDict.h"
#include "Typified.SoftMaskDict.h"
#include "Typified.Type1FormDict.h"
#include "Typified.XObjectDict.h"

#include <algorithm>
#include <cmath>

namespace HighlevelContent {

namespace M = TextRunMath;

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

// The form a group item was read from, with its items; null when none.
const CFormOrigin* GroupOrigin(IContentItem* item)
{
    auto* core = dynamic_cast<CContentItemCore*>(item);
    const CFormOrigin* origin = core ? core->GetFormOrigin() : nullptr;
    while (origin && origin->carrier)
        origin = origin->inner.get();
    return origin;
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
    if (const CFormOrigin* held = HeldGroupAt(index)) {
        m_targetContent->AddDrawExternalObject(HeldFormName(*held->form));
        return count;
    }
    m_targetContent->AddDrawExternalObject(
        WriteItemsAsForm(index + 1, count, group->GetGroupAttributes(), GroupOrigin(groupItem)));
    return count;
}

Tsl::CString CContentTransformerImpl::WriteItemsAsForm(std::int32_t first, std::int32_t count,
                                                       Quillon::AutoTypified::IGroupAttributesDict* group,
                                                       const CFormOrigin* origin)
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
    // Marked content of members that the logical structure knows by the
    // form's key stays under that key.
    if (origin && origin->form->HasStructParents())
        form->SetStructParents(origin->form->GetStructParents());
    else if (origin && origin->form->HasStructParent())
        form->SetStructParent(origin->form->GetStructParent());

    // The members' extent on the page, in the form's space (the CTM in
    // effect, at which the form is painted).
    const CContentBox box = GetMembersBox(content, index + 1, index + 1 + count);
    Quillon::CPdfMatrix inverse;
    TSL_CHECK_INTERNAL(M::Invert(m_stateInEffect.Matrix, inverse));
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
    IGraphicsClipPath* boxClip = FindBoxClip(*content, index + 1, index + 1 + count);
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
    nested->m_rewrittenForm = origin;
    nested->m_readResources = origin && origin->form && origin->form->GetResources() ? origin->form->GetResources()
                              : m_readResources                                       ? m_readResources
                                                                                       : m_resources;
    nested->m_patternBase = m_stateInEffect.Matrix;
    if (boxClip) {
        // The clips in effect where the form is painted, and its BBox.
        for (const CClipLevel& outer : m_clipLevels) {
            CClipLevel level;
            level.clipPath = outer.clipPath;
            level.savedState = nested->m_stateInEffect;
            level.markedContent = Tsl::CreateObject<IMarkedContentItems>(MarkedContentItemsClassName);
            level.given = true;
            nested->m_clipLevels.push_back(std::move(level));
        }
        CClipLevel level;
        level.clipPath = boxClip->Clone();
        level.savedState = nested->m_stateInEffect;
        level.markedContent = Tsl::CreateObject<IMarkedContentItems>(MarkedContentItemsClassName);
        level.given = true;
        nested->m_clipLevels.push_back(std::move(level));
    }
    nested->TransformToForm(content, index + 1, index + 1 + count, false, form, true);
    return ShareEqualEntry("XObject", fresh);
}

const CFormOrigin* CContentTransformerImpl::HeldGroupAt(std::int32_t index)
{
    if (index == m_heldGroupIndex)
        return m_heldGroup;
    IContent* content = m_sourceContent.Get();
    IContentItem* item = content->GetAt(index);
    const CFormOrigin* origin = GroupOrigin(item);
    const std::int32_t count = origin ? CountGroupMembers(content, index) : 0;
    if (origin &&
        (origin->count != count || FormItemsPrint(*content, index + 1, index + 1 + count, item) != origin->print))
        origin = nullptr;
    m_heldGroupIndex = index;
    m_heldGroup = origin;
    return origin;
}

const CFormOrigin* CContentTransformerImpl::HeldFormAt(std::int32_t index, std::int32_t end)
{
    auto* core = dynamic_cast<CContentItemCore*>(m_sourceContent->GetAt(index));
    // The outermost form first: it paints the forms inside it too.
    for (const CFormOrigin* origin = core ? core->GetFormOrigin() : nullptr; origin; origin = origin->inner.get()) {
        if (origin != m_rewrittenForm && origin->carrier && origin->count > 0 && origin->count <= end - index &&
            FormItemsPrint(*m_sourceContent, index, index + origin->count, nullptr) == origin->print)
            return origin;
    }
    return nullptr;
}

const CFormOrigin* CContentTransformerImpl::ChangedFormAt(std::int32_t index, std::int32_t end, std::int32_t& count)
{
    count = 0;
    auto* core = dynamic_cast<CContentItemCore*>(m_sourceContent->GetAt(index));
    const CFormOrigin* origin = core ? core->GetFormOrigin() : nullptr;
    while (origin && (!origin->carrier || origin == m_rewrittenForm))
        origin = origin->inner.get();
    if (!origin)
        return nullptr;
    Quillon::AutoTypified::IType1FormDict& form = *origin->form;
    const std::int64_t key = form.HasStructParents()  ? form.GetStructParents()
                             : form.HasStructParent() ? form.GetStructParent()
                                                      : -1;
    // The items that stand in the form's marked content, from the first on.
    while (key >= 0 && index + count < end) {
        IMarkedContentItems* marked = m_sourceContent->GetAt(index + count)->GetMarkedContentItems();
        if (!marked || marked->GetFormStructParents() != key)
            break;
        ++count;
    }
    return count > 0 ? origin : nullptr;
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

IGraphicsClipPath* CContentTransformerImpl::FindBoxClip(IContent& content, std::int32_t first, std::int32_t end)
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
            !M::NearlyEqual(M::FromArray(graphics->GetMatrix()), m_stateInEffect.Matrix, MatrixTolerance))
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
