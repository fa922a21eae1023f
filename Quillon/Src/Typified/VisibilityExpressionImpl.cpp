#include "Typified/VisibilityExpressionImpl.h"

#include "StringToEnumFastConverter.h"
#include "Typified.Enumerations.h"
#include "Typified/TypifiedObjectsGearsImpl.h"
#include "Typified/TypifiedItem.h"

namespace Quillon::AutoTypified {

namespace {

constexpr std::int32_t MinimumExpressionLength = 2;

const CStringToEnumFastConverter<TVisibilityExpressionOperator>& Operators()
{
    return CStringToEnumFastConverter<TVisibilityExpressionOperator>::GetInstance(VisibilityExpressionOperatorTable);
}

} // namespace

CVisibilityExpressionImpl::CVisibilityExpressionImpl(CPdfArray* array, CTypifiedObjectsFactory* factory)
    : m_array(array), m_factory(factory)
{
    if (!m_array || !m_factory || m_array->GetSize() < MinimumExpressionLength)
        TSL_INTERNAL_ERROR();
}

CVisibilityExpressionImpl::~CVisibilityExpressionImpl() = default;

CPdfValue* CVisibilityExpressionImpl::GetElement(std::int32_t index) const
{
    if (index < 0 || index >= m_array->GetSize())
        TSL_INTERNAL_ERROR();
    return m_array->GetAt(index);
}

std::int32_t CVisibilityExpressionImpl::GetCount()
{
    return m_array->GetSize();
}

TVisibilityElementKind CVisibilityExpressionImpl::GetElementKind(std::int32_t index)
{
    switch (GetElement(index)->GetType()) {
    case PdfValueName:
        return VisibilityElementOperator;
    case PdfValueArray:
        return VisibilityElementExpression;
    case PdfValueDictionary:
    case PdfValueObjRef:
        return VisibilityElementGroup;
    default:
        return UnknownElement;
    }
}

TVisibilityExpressionOperator CVisibilityExpressionImpl::GetOperator(std::int32_t index)
{
    const CPdfValue* element = GetElement(index);
    if (element->GetType() != PdfValueName)
        return VisibilityExpressionOperator_NotInTable;
    return Operators().StringToEnum(element->AsName()->GetName());
}

Tsl::CPtr<IVisibilityExpression> CVisibilityExpressionImpl::GetExpression(std::int32_t index)
{
    Tsl::CPtr<IVisibilityExpression> expression;
    CTypifiedObjectManager(m_factory).ReadVisibilityExpression(GetElement(index), expression);
    return expression;
}

Tsl::CPtr<IOptionalContentGroupDict> CVisibilityExpressionImpl::GetGroup(std::int32_t index)
{
    CPdfValue* element = GetElement(index);
    Tsl::CPtr<IOptionalContentGroupDict> group;
    if (element->GetType() == PdfValueDictionary || element->GetType() == PdfValueObjRef)
        WrapOptionalContentGroup(CTypifiedObjectManager(m_factory), element, group);
    return group;
}

void CVisibilityExpressionImpl::InsertValue(std::int32_t index, CPdfValue* value)
{
    if (index < 0 || index > m_array->GetSize() || !value)
        TSL_INTERNAL_ERROR();
    const Tsl::CPtr<CPdfValue> stored = CTypifiedObjectManager(m_factory).PrepareForStore(
        value, m_array.Get(), CTypifiedObjectManager::THeldValue::Copy);
    m_array->InsertAt(index, stored.Get());
}

void CVisibilityExpressionImpl::InsertOperator(std::int32_t index, TVisibilityExpressionOperator op)
{
    const Tsl::CString name = Operators().EnumToString(op);
    if (name.IsEmpty())
        TSL_INTERNAL_ERROR();
    InsertValue(index, CTypifiedObjectManager(m_factory).CreateName(name).Get());
}

void CVisibilityExpressionImpl::InsertExpression(std::int32_t index, IVisibilityExpression* expression)
{
    InsertValue(index, CTypifiedObjectManager(m_factory).VisibilityExpressionToValue(expression).Get());
}

void CVisibilityExpressionImpl::InsertGroup(std::int32_t index, IOptionalContentGroupDict* group)
{
    const CTypifiedItem* item = AsTypifiedItem(group);
    if (!item)
        TSL_INTERNAL_ERROR();
    InsertValue(index, CTypifiedObjectManager(m_factory).GetValueOfItem(item).Get());
}

CDocument* CVisibilityExpressionImpl::GetDocument()
{
    return m_factory->GetDocument();
}

} // namespace Quillon::AutoTypified
