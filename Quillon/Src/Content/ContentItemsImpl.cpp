/*
 * Implements the archive form, the text-run editing and the path comparison and cloning behind the
 * operator items of a PDF content stream. A Serialize method works in both directions: it passes a
 * version through the archive, then tests the direction and writes its fields or reads them back
 * in the same order, with the ContentArchive helpers handling counts, arrays, points and values.
 * The text item keeps a list of byte runs with a number after each. Path items compare by kind
 * first, then number by number within a tolerance. RegisterContentItemClasses has to run before
 * items are created by name or loaded.
 */
#include "Content/ContentItemsImpl.h"

#include <bit>
#include <cmath>
#include <limits>

namespace Quillon {

namespace ContentArchive {

// Loading callers use the returned count, not the one they passed in. elementSize is the least an
// element takes up in the archive, which may differ from its size in memory.
std::int32_t SerializeCount(Tsl::CArchive& archive, std::int32_t count, std::size_t elementSize)
{
    return archive.SerializeCount(count, elementSize);
}

// The array is resized before the shared loop, so loading runs over the count just read and
// storing over the array as it stands. Three doubles give the count 3 and then three values; an
// empty array gives the count 0 alone.
void SerializeDoubles(Tsl::CArchive& archive, Tsl::CArray<double>& values)
{
    const std::int32_t count =
        SerializeCount(archive, static_cast<std::int32_t>(values.GetSize()), sizeof(double));
    if (archive.IsLoading())
        values.SetSize(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < values.GetSize(); ++i) {
        if (archive.IsStoring())
            archive << values[i];
        else
            archive >> values[i];
    }
}

// Same layout as SerializeDoubles with one-byte elements, but the bytes move as one block.
void SerializeBytes(Tsl::CArchive& archive, Tsl::CArray<std::uint8_t>& bytes)
{
    const std::int32_t count = SerializeCount(archive, static_cast<std::int32_t>(bytes.GetSize()), 1);
    if (archive.IsStoring()) {
        archive.Write(bytes.GetData(), bytes.GetSize());
        return;
    }
    // Must come before Read, which fills the array's own buffer and takes its length from GetSize.
    bytes.SetSize(static_cast<std::size_t>(count));
    archive.Read(bytes.GetData(), bytes.GetSize());
}

// The matrix has a version record of its own, so a CMatrixItem archives two versions and then the
// numbers.
void SerializeMatrix(Tsl::CArchive& archive, CPdfMatrix& matrix)
{
    int version = 0;
    archive.SerializeVersion(version);
    for (double& element : matrix.Elements) {
        if (archive.IsStoring())
            archive << element;
        else
            archive >> element;
    }
}

// A point also carries its own version, so a two-point curve archives three: one for the item and
// one before each X and Y pair. CPointPathItem writes X and Y without this record, so the two
// forms cannot be exchanged.
void SerializePoint(Tsl::CArchive& archive, CPdfPoint& point)
{
    int version = 0;
    archive.SerializeVersion(version);
    if (archive.IsStoring())
        archive << point.X << point.Y;
    else
        archive >> point.X >> point.Y;
}

void SerializeValue(Tsl::CArchive& archive, Tsl::CPtr<IPdfValue>& value)
{
    if (archive.IsStoring())
        archive.WriteObject(value.Get());
    else
        value = archive.ReadObjectOf<IPdfValue>();
}

} // namespace ContentArchive

// Only bare values are passed to the archive, so both branches must keep the same field order. A
// new field needs a higher version that loading tests, as COpenMarkedArtefact::Serialize does.
void CColorSpaceItem::Serialize(Tsl::CArchive& archive)
{
    int version = 0;
    archive.SerializeVersion(version);
    if (archive.IsStoring())
        archive << m_name << m_stroke;
    else
        archive >> m_name >> m_stroke;
}

void CFont::Serialize(Tsl::CArchive& archive)
{
    int version = 0;
    archive.SerializeVersion(version);
    if (archive.IsStoring())
        archive << m_name << m_size;
    else
        archive >> m_name >> m_size;
}

CLineDashPatternImpl::CLineDashPatternImpl(const Tsl::CArray<double>& dashes, double phase)
    : m_dashes(dashes), m_phase(phase)
{
}

void CLineDashPatternImpl::GetDashArray(Tsl::CArray<double>& dashes) const
{
    dashes = m_dashes;
}

// The layout is version, dash count, dashes, phase. A pattern without dashes is a count of 0
// followed directly by the phase.
void CLineDashPatternImpl::Serialize(Tsl::CArchive& archive)
{
    int version = 0;
    archive.SerializeVersion(version);
    ContentArchive::SerializeDoubles(archive, m_dashes);
    if (archive.IsStoring())
        archive << m_phase;
    else
        archive >> m_phase;
}

// The flag is archived with the offset because no setter could restore it after loading.
void CChangeTextMatrix::Serialize(Tsl::CArchive& archive)
{
    int version = 0;
    archive.SerializeVersion(version);
    if (archive.IsStoring())
        archive << m_tx << m_ty << m_setLeading;
    else
        archive >> m_tx >> m_ty >> m_setLeading;
}

// m_components belongs to the base class, which an initializer list cannot reach, so the body
// fills it. These constructors fix the number of components: 1 for gray, 3 for RGB, 4 for CMYK.
CGrayColor::CGrayColor(double gray, bool stroke) : CColor(stroke)
{
    m_components.Add(gray);
}

CRgbColor::CRgbColor(double red, double green, double blue, bool stroke) : CColor(stroke)
{
    m_components.Add(red);
    m_components.Add(green);
    m_components.Add(blue);
}

CCmykColor::CCmykColor(double cyan, double magenta, double yellow, double black, bool stroke) : CColor(stroke)
{
    m_components.Add(cyan);
    m_components.Add(magenta);
    m_components.Add(yellow);
    m_components.Add(black);
}

// Takes any number of components, zero included, unlike the gray, RGB and CMYK constructors.
CColorSC::CColorSC(const Tsl::CArray<double>& components, bool stroke) : CColor(stroke)
{
    m_components = components;
}

// Nothing ties the two operands together: the components may be empty beside a pattern name, as in
// /P1 scn.
CColorSCN::CColorSCN(const Tsl::CArray<double>& components, const Tsl::CString& pattern, bool stroke)
    : CColor(stroke), m_pattern(pattern)
{
    m_components = components;
}

// CColor::Serialize calls this between its two version records, so the layout is version, pattern,
// version, components, stroke flag.
void CColorSCN::SerializeOwnPart(Tsl::CArchive& archive)
{
    if (archive.IsStoring())
        archive << m_pattern;
    else
        archive >> m_pattern;
}

// The two integers have different archive forms: m_mcid goes through the stream operator,
// m_structureType as a small value. Reading must pair them the same way.
void COpenMarkedCommand::Serialize(Tsl::CArchive& archive)
{
    int version = 0;
    archive.SerializeVersion(version);
    if (archive.IsStoring()) {
        archive << m_mcid;
        archive.WriteSmallValue(m_structureType);
    } else {
        archive >> m_mcid;
        m_structureType = static_cast<std::int32_t>(archive.ReadSmallValue());
    }
}

void COpenMarkedArtefact::Serialize(Tsl::CArchive& archive)
{
    // Storing writes this 1; loading replaces it with the record's own version, which the test at
    // the end uses.
    int version = 1;
    archive.SerializeVersion(version);
    if (archive.IsStoring()) {
        archive.WriteSmallValue(m_type);
        archive.WriteSmallValue(m_subtype);
        return;
    }
    m_type = static_cast<std::int32_t>(archive.ReadSmallValue());
    // A version 0 record ends after the type, so reading a subtype would take bytes of whatever
    // follows. m_subtype then keeps its value, which is NoType in a default-made item.
    if (version >= 1)
        m_subtype = static_cast<std::int32_t>(archive.ReadSmallValue());
}

void CRawContentItem::Serialize(Tsl::CArchive& archive)
{
    int version = 0;
    archive.SerializeVersion(version);
    if (archive.IsStoring())
        archive << m_text << m_operator;
    else
        archive >> m_text >> m_operator;
}

// The text-showing item.

void CTextContentString::CheckIndex(std::int32_t index) const
{
    // Valid indexes run from 0 to the count less one, so an empty item accepts none.
    TSL_CHECK_INTERNAL(index >= 0 && static_cast<std::size_t>(index) < m_elements.GetSize());
}

void CTextContentString::GetString(std::int32_t index, Tsl::CArray<std::uint8_t>& bytes) const
{
    CheckIndex(index);
    bytes = m_elements[static_cast<std::size_t>(index)].bytes;
}

double CTextContentString::GetAdjustment(std::int32_t index) const
{
    CheckIndex(index);
    return m_elements[static_cast<std::size_t>(index)].adjustment;
}

// Replaces the number, where AddAdjustment adds to it. A nonzero number on the last element also
// stops a later AddString from joining it.
void CTextContentString::SetAdjustment(std::int32_t index, double adjustment)
{
    CheckIndex(index);
    m_elements[static_cast<std::size_t>(index)].adjustment = adjustment;
}

// Needs at least one element, since it works on the last one; AddString adds one first when there
// is none. The new bytes go behind the old: with 3 held and 2 added, start is 3 and the new ones
// land at 3 and 4.
void CTextContentString::AddBytes(const std::uint8_t* bytes, std::size_t count)
{
    Tsl::CArray<std::uint8_t>& target = m_elements[m_elements.GetSize() - 1].bytes;
    const std::size_t start = target.GetSize();
    target.SetSize(start + count);
    for (std::size_t i = 0; i < count; ++i)
        target[start + i] = bytes[i];
}

// Strings with no number between them become one element: AB and then CD give ABCD. If the last
// adjustment is -120, or newElement is set, CD gets an element of its own. An empty string that
// cannot join still makes an element.
void CTextContentString::AddString(const Tsl::CArray<std::uint8_t>& bytes, bool newElement)
{
    // A negative zero counts as zero; not-a-number does not.
    const bool joins = !newElement && m_elements.GetSize() > 0 && m_elements[m_elements.GetSize() - 1].adjustment == 0.0;
    if (!joins)
        m_elements.Add(CElement());
    AddBytes(bytes.GetData(), bytes.GetSize());
}

// Numbers in a row add up, and those before the first string go to the leading adjustment. For
// -100 (A) 50 -20 (B) the result is a leading -100, A with 30 and B with 0.
void CTextContentString::AddAdjustment(double adjustment)
{
    if (m_elements.GetSize() == 0)
        m_leadingAdjustment += adjustment;
    else
        m_elements[m_elements.GetSize() - 1].adjustment += adjustment;
}

void CTextContentString::SetAt(std::int32_t index, const Tsl::CArray<std::uint8_t>& bytes, double adjustment)
{
    CheckIndex(index);
    CElement& element = m_elements[static_cast<std::size_t>(index)];
    element.bytes = bytes;
    element.adjustment = adjustment;
}

void CTextContentString::InsertAt(std::int32_t index, const Tsl::CArray<std::uint8_t>& bytes, double adjustment,
                                  bool newElement)
{
    // An index equal to the count appends, and only then does newElement matter. If the bytes join
    // the last element, its adjustment was zero, so adding the new one gives exactly that number.
    if (index >= 0 && static_cast<std::size_t>(index) == m_elements.GetSize()) {
        // The string goes first: on an empty item AddAdjustment would otherwise put the number
        // into the leading adjustment.
        AddString(bytes, newElement);
        AddAdjustment(adjustment);
        return;
    }
    // Negative indexes and those beyond the count end up here and fail. For a valid index the new
    // element goes in before the one at that place and joins no neighbour.
    CheckIndex(index);
    CElement element;
    element.bytes = bytes;
    element.adjustment = adjustment;
    m_elements.InsertAt(static_cast<std::size_t>(index), element);
}

// Appends the element to the other item and takes it out of this one; neither leading adjustment
// changes. Index and target are both checked before either list is touched.
void CTextContentString::MoveElementTo(std::int32_t index, ITextContentString* other)
{
    CheckIndex(index);
    CTextContentString* target = Tsl::CheckedCast<CTextContentString>(other);
    TSL_CHECK_INTERNAL(target != nullptr);
    target->m_elements.Add(m_elements[static_cast<std::size_t>(index)]);
    m_elements.RemoveAt(static_cast<std::size_t>(index));
}

void CTextContentString::MoveTailTo(ITextContentString* other, std::int32_t index)
{
    // The index may equal the count here, which moves nothing. With 5 elements and index 3,
    // elements 3 and 4 move and three stay; index 0 moves them all but leaves the leading
    // adjustment behind.
    TSL_CHECK_INTERNAL(index >= 0 && static_cast<std::size_t>(index) <= m_elements.GetSize());
    CTextContentString* target = Tsl::CheckedCast<CTextContentString>(other);
    TSL_CHECK_INTERNAL(target != nullptr);
    for (std::size_t i = static_cast<std::size_t>(index); i < m_elements.GetSize(); ++i)
        target->m_elements.Add(m_elements[i]);
    // The list is cut only after the loop has added the tail to the target.
    m_elements.SetSize(static_cast<std::size_t>(index));
}

void CTextContentString::DeleteAt(std::int32_t index)
{
    CheckIndex(index);
    m_elements.RemoveAt(static_cast<std::size_t>(index));
}

// Clears the leading adjustment too, so that text added next starts as on a new item. The parent
// stays set.
void CTextContentString::DeleteAll()
{
    m_leadingAdjustment = 0.0;
    m_elements.RemoveAll();
}

void CTextContentString::Serialize(Tsl::CArchive& archive)
{
    int version = 0;
    archive.SerializeVersion(version);
    if (archive.IsStoring()) {
        archive << m_leadingAdjustment;
        ContentArchive::SerializeCount(archive, GetCount(), 0);
        for (std::size_t i = 0; i < m_elements.GetSize(); ++i) {
            ContentArchive::SerializeBytes(archive, m_elements[i].bytes);
            archive << m_elements[i].adjustment;
        }
        return;
    }
    // Old elements go first, so loading into a used item keeps nothing of them.
    m_elements.RemoveAll();
    archive >> m_leadingAdjustment;
    // Each element takes at least its byte count and its adjustment.
    const std::int32_t count = ContentArchive::SerializeCount(archive, 0, sizeof(std::int32_t) + sizeof(double));
    m_elements.SetSize(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < m_elements.GetSize(); ++i) {
        ContentArchive::SerializeBytes(archive, m_elements[i].bytes);
        archive >> m_elements[i].adjustment;
    }
}

// Path items.

std::uint32_t CPathItemBase::HashOf(double value) noexcept
{
    if (value == 0.0)
        return 0;
    // For 1.0 the bits are 3FF00000 00000000 in hex, so the halves fold to 3FF00000.
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    return static_cast<std::uint32_t>(bits) ^ static_cast<std::uint32_t>(bits >> 32);
}

// The comparison is strict: 5.0 and 5.005 are near at 0.01, but a tolerance of 0 matches nothing,
// not even equal numbers.
bool CPathItemBase::Near(double a, double b, double tolerance) noexcept
{
    // A not-a-number difference compares false.
    return std::fabs(a - b) < tolerance;
}

bool CRectanglePathImpl::IsEqual(const IPathConstructionItem* other, double tolerance) const
{
    // The kind has to be tested before the cast, whose result is used at once. The other rectangle
    // is then read through its public interface, not through this class.
    if (!other || other->GetPathItemType() != GetPathItemType())
        return false;
    double x, y, width, height;
    Tsl::CheckedCast<const IRectanglePath>(other)->GetRectangle(x, y, width, height);
    return Near(m_x, x, tolerance) && Near(m_y, y, tolerance) && Near(m_width, width, tolerance) &&
           Near(m_height, height, tolerance);
}

// Only the four numbers go into the clone; its edit stamp is its own.
void CRectanglePathImpl::Clone(Tsl::CPtr<IPathConstructionItem>& clone) const
{
    clone = Tsl::CPtr<IPathConstructionItem>(new CRectanglePathImpl(m_x, m_y, m_width, m_height));
}

// Height ends up shifted by 16 bits, x by 8, width and y not at all. The hash uses the exact
// values, so two rectangles that IsEqual accepts within a tolerance can still hash differently.
std::uint32_t CRectanglePathImpl::GetHashCode() const
{
    return (((HashOf(m_height) << 8) ^ HashOf(m_x)) << 8) ^ HashOf(m_width) ^ HashOf(m_y);
}

// y is the lower edge. With x 10, y 20, width 30 and height 40 the result is left 10, top 60,
// right 40, bottom 20. A negative width or height is not turned round: it puts Right below Left or
// Top below Bottom.
CPdfRect CRectanglePathImpl::GetRect() const
{
    CPdfRect rect;
    rect.Left = m_x;
    rect.Top = m_y + m_height;
    rect.Right = m_x + m_width;
    rect.Bottom = m_y;
    return rect;
}

void CRectanglePathImpl::GetRectangle(double& x, double& y, double& width, double& height) const
{
    x = m_x;
    y = m_y;
    width = m_width;
    height = m_height;
}

void CRectanglePathImpl::SetRectangle(double x, double y, double width, double height)
{
    m_x = x;
    m_y = y;
    m_width = width;
    m_height = height;
    // Comes after all four numbers are set, so the new stamp belongs to the complete rectangle.
    m_edits.Touch();
}

void CRectanglePathImpl::Serialize(Tsl::CArchive& archive)
{
    int version = 0;
    archive.SerializeVersion(version);
    if (archive.IsStoring())
        archive << m_x << m_y << m_width << m_height;
    else
        archive >> m_x >> m_y >> m_width >> m_height;
}

void CPathCurrentPointImpl::Clone(Tsl::CPtr<IPathConstructionItem>& clone) const
{
    clone = Tsl::CPtr<IPathConstructionItem>(new CPathCurrentPointImpl(m_point.X, m_point.Y));
}

void CPathLineToImpl::Clone(Tsl::CPtr<IPathConstructionItem>& clone) const
{
    clone = Tsl::CPtr<IPathConstructionItem>(new CPathLineToImpl(m_point.X, m_point.Y));
}

CPathCubicBezierC::CPathCubicBezierC(const CPdfPoint& p1, const CPdfPoint& p2, const CPdfPoint& p3)
{
    m_points[0] = p1;
    m_points[1] = p2;
    m_points[2] = p3;
}

// As with the rectangle, the points go through a constructor and the edit stamp is not carried
// over.
void CPathCubicBezierC::Clone(Tsl::CPtr<IPathConstructionItem>& clone) const
{
    clone = Tsl::CPtr<IPathConstructionItem>(new CPathCubicBezierC(m_points[0], m_points[1], m_points[2]));
}

CPathCubicBezierV::CPathCubicBezierV(const CPdfPoint& p1, const CPdfPoint& p2)
{
    m_points[0] = p1;
    m_points[1] = p2;
}

void CPathCubicBezierV::Clone(Tsl::CPtr<IPathConstructionItem>& clone) const
{
    clone = Tsl::CPtr<IPathConstructionItem>(new CPathCubicBezierV(m_points[0], m_points[1]));
}

CPathCubicBezierY::CPathCubicBezierY(const CPdfPoint& p1, const CPdfPoint& p2)
{
    m_points[0] = p1;
    m_points[1] = p2;
}

void CPathCubicBezierY::Clone(Tsl::CPtr<IPathConstructionItem>& clone) const
{
    clone = Tsl::CPtr<IPathConstructionItem>(new CPathCubicBezierY(m_points[0], m_points[1]));
}

// Stored contents and hosts refer to items by these strings, so changing one breaks that link. A
// new item class needs its own line here.
void RegisterContentItemClasses(Tsl::CRegistrationType type)
{
    using Tsl::RegisterClass;
    // The names hosts create items by.
    RegisterClass<CChangeTextMatrix>(u"Quillon.IChangeTextMatrix", type);
    RegisterClass<CChangeTextMatrixByLeading>(u"Quillon.IChangeTextMatrixByLeading", type);
    RegisterClass<CCharSpacing>(u"Quillon.ICharSpacing", type);
    RegisterClass<CCloseMarkedCommand>(u"Quillon.ICloseMarkedCommand", type);
    RegisterClass<CColorSpaceItem>(u"Quillon.IColorSpaceItem", type);
    RegisterClass<CConcatenateMatrixes>(u"Quillon.IConcatenateMatrixes", type);
    RegisterClass<CContentStreamBreak>(u"Quillon.IContentStreamBreak", type);
    RegisterClass<CDrawExternalObject>(u"Quillon.IDrawExternalObject", type);
    RegisterClass<CExtGStateCommand>(u"Quillon.IExtGStateCommand", type);
    RegisterClass<CFlatnessImpl>(u"Quillon.IFlatness", type);
    RegisterClass<CFont>(u"Quillon.IFont", type);
    RegisterClass<CHorzScaling>(u"Quillon.IHorzScaling", type);
    RegisterClass<CLeading>(u"Quillon.ILeading", type);
    RegisterClass<CLineCapImpl>(u"Quillon.ILineCap", type);
    RegisterClass<CLineDashPatternImpl>(u"Quillon.ILineDashPattern", type);
    RegisterClass<CLineJoinImpl>(u"Quillon.ILineJoin", type);
    RegisterClass<CLineWidthImpl>(u"Quillon.ILineWidth", type);
    RegisterClass<CMarkedContentPoint>(u"Quillon.IMarkedContentPoint", type);
    RegisterClass<CMiterLimitImpl>(u"Quillon.IMiterLimit", type);
    RegisterClass<COpenMarkedArtefact>(u"Quillon.IOpenMarkedArtefact", type);
    RegisterClass<COpenMarkedCommand>(u"Quillon.IOpenMarkedCommand", type);
    RegisterClass<COpenMarkedContentSequence>(u"Quillon.IOpenMarkedContentSequence", type);
    RegisterClass<CPathClipEvenOddRule>(u"Quillon.IPathClipEvenOddRule", type);
    RegisterClass<CPathClipNonZeroWindingRule>(u"Quillon.IPathClipNonZeroWindingRule", type);
    RegisterClass<CPathCloseSubpath>(u"Quillon.IPathCloseSubpath", type);
    RegisterClass<CPathCubicBezierC>(u"Quillon.IPathCubicBezierC", type);
    RegisterClass<CPathCubicBezierV>(u"Quillon.IPathCubicBezierV", type);
    RegisterClass<CPathCubicBezierY>(u"Quillon.IPathCubicBezierY", type);
    RegisterClass<CPathCurrentPointImpl>(u"Quillon.IPathCurrentPoint", type);
    RegisterClass<CPathLineToImpl>(u"Quillon.IPathLineTo", type);
    RegisterClass<CPopGraphicsState>(u"Quillon.IPopGraphicsState", type);
    RegisterClass<CPushGraphicsState>(u"Quillon.IPushGraphicsState", type);
    RegisterClass<CRectanglePathImpl>(u"Quillon.IRectanglePath", type);
    RegisterClass<CRenderMode>(u"Quillon.IRenderMode", type);
    RegisterClass<CSetTextMatrix>(u"Quillon.ISetTextMatrix", type);
    RegisterClass<CTextContentString>(u"Quillon.ITextContentString", type);
    RegisterClass<CTextRise>(u"Quillon.ITextRise", type);
    RegisterClass<CWordSpacing>(u"Quillon.IWordSpacing", type);
    // Items only containers make: internal names, for the archive's class
    // records.
    RegisterClass<CCloseMarkedContentSequence>(u"Quillon.Content.CloseMarkedContentSequence", type);
    // The colours share the base CColor, but each concrete class needs its own name so that
    // loading can make the right one.
    RegisterClass<CGrayColor>(u"Quillon.Content.GrayColor", type);
    RegisterClass<CRgbColor>(u"Quillon.Content.RgbColor", type);
    RegisterClass<CCmykColor>(u"Quillon.Content.CmykColor", type);
    RegisterClass<CColorSC>(u"Quillon.Content.ColorSC", type);
    RegisterClass<CColorSCN>(u"Quillon.Content.ColorSCN", type);
    RegisterClass<CRenderingIntentImpl>(u"Quillon.Content.RenderingIntent", type);
    RegisterClass<CShadingObject>(u"Quillon.Content.Shading", type);
    RegisterClass<COpenCompatibilitySection>(u"Quillon.Content.OpenCompatibilitySection", type);
    RegisterClass<CCloseCompatibilitySection>(u"Quillon.Content.CloseCompatibilitySection", type);
    RegisterClass<CRawContentItem>(u"Quillon.Content.Raw", type);
}

} // namespace Quillon
