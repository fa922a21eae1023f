// Whether optional content is shown as a viewer shows a document at first:
// the groups the default configuration (/OCProperties /D) turns off, and the
// membership dictionaries whose policy or visibility expression they make
// false, hide what they are attached to.
#pragma once

#include "Documents/PdfDocumentImpl.h"
#include "Tsl/Exception.h"
#include "Typified.CatalogDict.h"
#include "Typified.FileTrailerDict.h"
#include "Typified/TypifiedItem.h"

#include <cstdint>
#include <set>
#include <string>

namespace QuillonExample {

class COptionalContentVisibility {
public:
    // Expressions nested deeper than this count as shown.
    static constexpr int MaxDepth = 32;

    explicit COptionalContentVisibility(Quillon::CPdfDocument& document) : m_document(document)
    {
        try {
            Quillon::AutoTypified::IFileTrailerDict* trailer = document.GetTrailer();
            Tsl::CPtr<Quillon::AutoTypified::ICatalogDict> catalog = trailer ? trailer->GetRoot() : nullptr;
            auto* item = catalog ? dynamic_cast<Quillon::AutoTypified::CTypifiedItem*>(catalog.Get()) : nullptr;
            Quillon::CPdfDictionary* root = item ? item->GetDictionary() : nullptr;
            Quillon::CPdfDictionary* properties = Dictionary(root, "OCProperties");
            Quillon::CPdfDictionary* defaults = Dictionary(properties, "D");
            if (!defaults)
                return;
            Quillon::CPdfValue* base = defaults->GetResolvedValue(Tsl::CString("BaseState"), &m_document);
            const Quillon::CPdfName* baseName = base ? base->GetResolvedName(&m_document) : nullptr;
            m_offByDefault = baseName && baseName->GetName() == "OFF";
            Collect(defaults, "ON", m_on);
            Collect(defaults, "OFF", m_off);
        } catch (Tsl::CCheckException* e) {
            Tsl::CExceptionHolder holder(e);
        }
    }

    // Whether the content that an /OC value (a group or a membership
    // dictionary) is attached to is hidden; a value that is neither hides
    // nothing.
    bool IsHidden(Quillon::CPdfValue* value)
    {
        try {
            return !IsShown(value, 0);
        } catch (Tsl::CCheckException* e) {
            // A membership that cannot be read hides nothing.
            Tsl::CExceptionHolder holder(e);
            return false;
        }
    }

private:
    Quillon::CPdfDictionary* Dictionary(Quillon::CPdfDictionary* dictionary, const char* key)
    {
        Quillon::CPdfValue* value = dictionary ? dictionary->GetResolvedValue(Tsl::CString(key), &m_document) : nullptr;
        return value ? value->GetResolvedDictionary(&m_document) : nullptr;
    }

    // The groups of a list are named by reference; the referenced objects'
    // ids stand for them.
    void Collect(Quillon::CPdfDictionary* dictionary, const char* key, std::set<std::int64_t>& ids)
    {
        Quillon::CPdfValue* value = dictionary->GetResolvedValue(Tsl::CString(key), &m_document);
        Quillon::CPdfArray* array = value ? value->GetResolvedArray(&m_document) : nullptr;
        for (std::int32_t i = 0; array && i < array->GetSize(); ++i) {
            if (const Quillon::CPdfObjRef* reference = Reference(array->GetAt(i)))
                ids.insert(reference->GetTargetId());
        }
    }

    static Quillon::CPdfObjRef* Reference(Quillon::CPdfValue* value)
    {
        return value && value->GetType() == Quillon::PdfValueObjRef ? value->AsObjRef() : nullptr;
    }

    bool GroupShown(Quillon::CPdfValue* value)
    {
        const Quillon::CPdfObjRef* reference = Reference(value);
        if (!reference)
            return true;
        const std::int64_t id = reference->GetTargetId();
        if (m_off.count(id) != 0)
            return false;
        return !m_offByDefault || m_on.count(id) != 0;
    }

    bool IsShown(Quillon::CPdfValue* value, int depth)
    {
        Quillon::CPdfDictionary* dictionary = value ? value->GetResolvedDictionary(&m_document) : nullptr;
        if (!dictionary || depth > MaxDepth)
            return true;
        const Quillon::CPdfName* type = dictionary->LookupName(Tsl::CString("Type"));
        if (!type || type->GetName() != "OCMD")
            return GroupShown(value);
        // A visibility expression decides before the policy.
        Quillon::CPdfValue* expression = dictionary->GetResolvedValue(Tsl::CString("VE"), &m_document);
        if (Quillon::CPdfArray* array = expression ? expression->GetResolvedArray(&m_document) : nullptr)
            return Evaluate(*array, depth + 1);
        Quillon::CPdfValue* groups = dictionary->Lookup(Tsl::CString("OCGs"));
        Quillon::CPdfArray* list = groups ? groups->GetResolvedArray(&m_document) : nullptr;
        int shown = 0, members = 0;
        if (list) {
            for (std::int32_t i = 0; i < list->GetSize(); ++i, ++members)
                shown += GroupShown(list->GetAt(i)) ? 1 : 0;
        } else if (Reference(groups)) {
            members = 1;
            shown = GroupShown(groups) ? 1 : 0;
        }
        if (members == 0)
            return true;
        const Quillon::CPdfName* policy = dictionary->LookupName(Tsl::CString("P"));
        const std::string name = policy ? policy->GetName().Std() : "AnyOn";
        if (name == "AllOn")
            return shown == members;
        if (name == "AnyOff")
            return shown < members;
        if (name == "AllOff")
            return shown == 0;
        return shown > 0;
    }

    // [/And e...], [/Or e...], [/Not e]; an operand is a group or an
    // expression.
    bool Evaluate(Quillon::CPdfArray& expression, int depth)
    {
        if (depth > MaxDepth || expression.GetSize() < 2)
            return true;
        const Quillon::CPdfName* op = expression.GetAt(0)->GetResolvedName(&m_document);
        if (!op)
            return true;
        const auto operand = [&](std::int32_t i) {
            Quillon::CPdfValue* element = expression.GetAt(i);
            Quillon::CPdfArray* nested = element->GetResolvedArray(&m_document);
            return nested ? Evaluate(*nested, depth + 1) : GroupShown(element);
        };
        const std::string name = op->GetName().Std();
        if (name == "Not")
            return !operand(1);
        const bool all = name == "And";
        for (std::int32_t i = 1; i < expression.GetSize(); ++i) {
            if (operand(i) != all)
                return !all;
        }
        return all;
    }

    Quillon::CPdfDocument& m_document;
    bool m_offByDefault = false;
    std::set<std::int64_t> m_on;
    std::set<std::int64_t> m_off;
};

} // namespace QuillonExample
