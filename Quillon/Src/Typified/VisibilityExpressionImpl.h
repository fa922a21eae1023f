// The editable view of a visibility expression [operator operands...] where
// it stands in a document.
//
// Elements are addressed by their index in the whole array; nothing checks
// where the operator stands or how many operands follow it. Elements are read
// as stored: references are followed only to wrap a group.
#pragma once

#include "Values/PdfEntities.h"
#include "Quillon/TypifiedValues.h"
#include "Tsl/Object.h"

#include <cstdint>

namespace Quillon::AutoTypified {

class CTypifiedObjectsFactory;

class QUILLON_API CVisibilityExpressionImpl final : public IVisibilityExpression {
public:
    // The kind GetElementKind gives an element that is no operator, operand
    // or expression (a number, a string ... in a damaged file).
    static constexpr TVisibilityElementKind UnknownElement = static_cast<TVisibilityElementKind>(-1);

    // A null array, or one of fewer than two elements, is an internal error.
    CVisibilityExpressionImpl(CPdfArray* array, CTypifiedObjectsFactory* factory);

    std::int32_t GetCount() override;
    // A name 0, an array 1, a dictionary or a reference 2, anything else -1.
    TVisibilityElementKind GetElementKind(std::int32_t index) override;
    // -1 for an element that is no name, or a name that is no operator.
    TVisibilityExpressionOperator GetOperator(std::int32_t index) override;
    // A view of the nested array itself; null when the element is no array
    // of two or more elements.
    Tsl::CPtr<IVisibilityExpression> GetExpression(std::int32_t index) override;
    // Null when the element leads to no group dictionary.
    Tsl::CPtr<IOptionalContentGroupDict> GetGroup(std::int32_t index) override;
    // An operator that no row names is an internal error; the array stays as
    // it was.
    void InsertOperator(std::int32_t index, TVisibilityExpressionOperator op) override;
    // The expression's own array when it belongs to this document, else an
    // imported copy; an expression inserted into itself (or into one of its
    // own nested expressions) is inserted as a copy.
    void InsertExpression(std::int32_t index, IVisibilityExpression* expression) override;
    void InsertGroup(std::int32_t index, IOptionalContentGroupDict* group) override;
    virtual CDocument* GetDocument();

    CPdfArray* GetArray() const noexcept { return m_array.Get(); }

private:
    ~CVisibilityExpressionImpl() override;
    CPdfValue* GetElement(std::int32_t index) const;
    void InsertValue(std::int32_t index, CPdfValue* value);

    Tsl::CPtr<CPdfArray> m_array;
    CTypifiedObjectsFactory* m_factory;
};

} // namespace Quillon::AutoTypified
