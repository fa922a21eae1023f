#include "Typified/TypifiedDestinationImpl.h"

#include "Base/QuillonMessages.h"
#include "StringToEnumFastConverter.h"
#include "Typified.Enumerations.h"
#include "Typified/TypifiedObjectsGearsImpl.h"
#include "Typified/TypifiedItem.h"

#include <cmath>

namespace Quillon::AutoTypified {

namespace {

constexpr std::int32_t PageIndex = 0;
constexpr std::int32_t FitTypeIndex = 1;
constexpr std::int32_t FirstNumberIndex = 2;
constexpr std::int32_t NoView = -1;
// A zoom this close to 0 means "keep the current zoom", written as null.
constexpr double UnchangedZoomLimit = 0.0001;

const CStringToEnumFastConverter<TDestinationFitType>& FitTypes()
{
    return CStringToEnumFastConverter<TDestinationFitType>::GetInstance(DestinationFitTypeTable);
}

// The fields of the view that follow the fit name, in array order.
struct CFitLayout {
    std::int32_t count;
    double CDestinationView::*fields[4];
};

CFitLayout GetLayout(std::int32_t type)
{
    switch (type) {
    case DestinationFitType_XYZ:
        return {3, {&CDestinationView::Left, &CDestinationView::Top, &CDestinationView::Zoom}};
    case DestinationFitType_FitH:
    case DestinationFitType_FitBH:
        return {1, {&CDestinationView::Top}};
    case DestinationFitType_FitV:
    case DestinationFitType_FitBV:
        return {1, {&CDestinationView::Left}};
    case DestinationFitType_FitR:
        return {4,
                {&CDestinationView::Left, &CDestinationView::Bottom, &CDestinationView::Right, &CDestinationView::Top}};
    default:
        return {0, {}};
    }
}

bool IsNullElement(const CPdfArray& array, std::int32_t index)
{
    return array.GetAt(index)->GetType() == PdfValueNull;
}

void ReadField(const CPdfArray& array, std::int32_t index, double& field)
{
    // An element of another kind leaves the field at 0.
    CTypifiedObjectManager::ReadNumber(array.GetAt(index), field);
}

} // namespace

CTypifiedDestinationImpl::CTypifiedDestinationImpl(CPdfValue* value, CTypifiedObjectsFactory* factory)
    : m_value(value), m_factory(factory)
{
    if (!m_value || !m_factory)
        TSL_INTERNAL_ERROR();
}

CTypifiedDestinationImpl::~CTypifiedDestinationImpl() = default;

CPdfArray& CTypifiedDestinationImpl::GetArray() const
{
    if (m_value->GetType() != PdfValueArray)
        TSL_INTERNAL_ERROR();
    return *m_value->AsArray();
}

TDestinationKind CTypifiedDestinationImpl::GetKind()
{
    switch (m_value->GetType()) {
    case PdfValueString:
    case PdfValueName:
        return DestinationKindNamed;
    case PdfValueArray:
        break;
    default:
        return DestinationKindUnknown;
    }
    const CPdfArray& array = *m_value->AsArray();
    if (array.GetSize() == 0)
        return DestinationKindUnknown;
    switch (array.GetAt(PageIndex)->GetType()) {
    case PdfValueInt:
        return DestinationKindPageNumber;
    case PdfValueObjRef:
        return DestinationKindPageReference;
    default:
        return DestinationKindUnknown;
    }
}

void CTypifiedDestinationImpl::GetName(Tsl::CArray<unsigned char>& name)
{
    name.RemoveAll();
    if (m_value->GetType() == PdfValueString)
        m_value->AsString()->GetBytes(name);
    else if (m_value->GetType() == PdfValueName)
        m_value->AsName()->GetBytes(name);
}

Tsl::CPtr<IPageObject> CTypifiedDestinationImpl::GetPage()
{
    Tsl::CPtr<IPageObject> page;
    if (m_value->GetType() == PdfValueArray && m_value->AsArray()->GetSize() > 0)
        WrapPageObject(CTypifiedObjectManager(m_factory), m_value->AsArray()->GetAt(PageIndex), page);
    return page;
}

void CTypifiedDestinationImpl::SetPage(IPageObject* page)
{
    CPdfArray& array = GetArray();
    const CTypifiedItem* item = AsTypifiedItem(page);
    if (!item)
        TSL_INTERNAL_ERROR();
    const CTypifiedObjectManager cell(m_factory);
    const Tsl::CPtr<CPdfValue> value = cell.PrepareForStore(cell.GetValueOfItem(item).Get(), &array);
    if (array.GetSize() > 0)
        array.SetAt(PageIndex, value.Get());
    else
        array.Add(value.Get());
}

std::int64_t CTypifiedDestinationImpl::GetPageNumber()
{
    std::int64_t number = 0;
    if (m_value->GetType() == PdfValueArray && m_value->AsArray()->GetSize() > 0)
        CTypifiedObjectManager::ReadInteger(m_value->AsArray()->GetAt(PageIndex), number);
    return number;
}

CDestinationView CTypifiedDestinationImpl::GetView()
{
    CDestinationView view;
    if (m_value->GetType() != PdfValueArray)
        return view;
    const CPdfArray& array = *m_value->AsArray();
    if (array.GetSize() <= FitTypeIndex || array.GetAt(FitTypeIndex)->GetType() != PdfValueName)
        return view;
    const TDestinationFitType type = FitTypes().StringToEnum(array.GetAt(FitTypeIndex)->AsName()->GetName());
    if (type == DestinationFitType_NotInTable)
        GenerateInvalidFileError();
    view.Type = type;

    const CFitLayout layout = GetLayout(type);
    const std::int32_t size = array.GetSize();
    if (layout.count == 0 || size < FirstNumberIndex + layout.count)
        return view;
    switch (type) {
    case DestinationFitType_XYZ:
        // A null left or top leaves that coordinate, and what follows, as it
        // is on screen.
        if (IsNullElement(array, FirstNumberIndex))
            return view;
        ReadField(array, FirstNumberIndex, view.Left);
        if (IsNullElement(array, FirstNumberIndex + 1))
            return view;
        ReadField(array, FirstNumberIndex + 1, view.Top);
        ReadField(array, FirstNumberIndex + 2, view.Zoom);
        break;
    case DestinationFitType_FitR:
        for (std::int32_t i = 0; i < layout.count; ++i)
            ReadField(array, FirstNumberIndex + i, view.*layout.fields[i]);
        break;
    default:
        if (IsNullElement(array, FirstNumberIndex))
            return view;
        ReadField(array, FirstNumberIndex, view.*layout.fields[0]);
        break;
    }
    view.IsUnspecified = false;
    return view;
}

void CTypifiedDestinationImpl::SetView(const CDestinationView& view)
{
    CPdfArray& array = GetArray();
    Tsl::CString name;
    if (view.Type != NoView) {
        name = FitTypes().EnumToString(static_cast<TDestinationFitType>(view.Type));
        // Checked before anything changes: the array stays as it was.
        if (name.IsEmpty())
            TSL_INTERNAL_ERROR();
    }
    for (std::int32_t i = array.GetSize() - 1; i > PageIndex; --i)
        array.RemoveAt(i);
    if (view.Type == NoView)
        return;
    const CTypifiedObjectManager cell(m_factory);
    array.Add(cell.CreateName(name).Get());
    const CFitLayout layout = GetLayout(view.Type);
    for (std::int32_t i = 0; i < layout.count; ++i) {
        const double number = view.*layout.fields[i];
        if (layout.fields[i] == &CDestinationView::Zoom && std::fabs(number) < UnchangedZoomLimit)
            array.Add(CPdfNull::Create().Get());
        else
            array.Add(cell.CreateNumber(number).Get());
    }
}

CDocument* CTypifiedDestinationImpl::GetDocument()
{
    return m_factory->GetDocument();
}

} // namespace Quillon::AutoTypified
