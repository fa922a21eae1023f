// The form fields of a document as its typed classes read them, for
// quillon-dicts --fields: one line per field object, with the field type,
// the flags and the value a field takes from its ancestors when it has none
// of its own. The walk only reads.
#pragma once

#include "Quillon/PdfDocument.h"
#include "Tsl/Exception.h"
#include "Typified.AcroFormDict.h"
#include "Typified.CatalogDict.h"
#include "Typified.FieldDict.h"
#include "Typified.FileTrailerDict.h"
#include "Typified/TypifiedItem.h"

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace QuillonForms {

namespace AT = Quillon::AutoTypified;

// Fields deeper than this, or met again, are not followed (a file may loop).
constexpr int MaxDepth = 64;

inline std::string FieldType(Quillon::TFieldDictFT type)
{
    switch (type) {
    case Quillon::FieldDictFT_Btn: return "/Btn";
    case Quillon::FieldDictFT_Tx: return "/Tx";
    case Quillon::FieldDictFT_Ch: return "/Ch";
    case Quillon::FieldDictFT_Sig: return "/Sig";
    default: return "";
    }
}

// The value as "kind:text": "n:" a name, "u:" a text string, "a:" an array
// of text strings joined by a unit separator, "-" none, "o:" anything else.
inline std::string Value(AT::IFieldDict& field)
{
    switch (field.GetVKind()) {
    case 0: return "-";
    case 7: return "n:" + std::string(field.GetVRawName().Std());
    case 4: return "u:" + field.GetVText().ToUtf8();
    case 3: {
        std::string joined = "a:";
        for (std::int32_t i = 0; i < field.GetVTextCount(); ++i)
            joined += (i ? "\x1f" : "") + field.GetVTextAt(i).ToUtf8();
        return joined;
    }
    default: return "o:" + std::to_string(field.GetVKind());
    }
}

struct TInherited {
    std::string type;
    std::int64_t flags = 0;
    std::string value = "-";
};

// FT, Ff and V of the field, or of the nearest ancestor holding each.
inline TInherited Inherited(Tsl::CPtr<AT::IFieldDict> field)
{
    TInherited out;
    bool type = false, flags = false, value = false;
    std::set<std::int64_t> met;
    for (int depth = 0; field && depth < MaxDepth && met.insert(field->GetUniqueId()).second; ++depth) {
        if (!type && field->HasFT()) {
            out.type = FieldType(field->GetFT());
            type = true;
        }
        if (!flags && field->HasFf()) {
            out.flags = field->GetFf();
            flags = true;
        }
        if (!value && field->HasV()) {
            out.value = Value(*field);
            value = true;
        }
        field = field->GetParent();
    }
    return out;
}

inline void Print(AT::IFieldDict& field, std::set<std::int64_t>& met, int depth)
{
    if (depth > MaxDepth || !met.insert(field.GetUniqueId()).second)
        return;
    auto* item = Tsl::CheckedCast<AT::CTypifiedItem>(&field);
    if (const Tsl::CPtr<Quillon::CPdfObject> object = item->GetBoundObject()) {
        const TInherited inherited = Inherited(Tsl::CPtr<AT::IFieldDict>(&field));
        std::printf("%d\t%s\t%s\t%lld\t%s\n", static_cast<int>(object->GetObjectNumber()), inherited.type.c_str(),
                    field.GetT().ToUtf8().c_str(), static_cast<long long>(inherited.flags), inherited.value.c_str());
    }
    for (std::int32_t i = 0; i < field.GetKidsCount(); ++i) {
        if (const Tsl::CPtr<AT::IFieldDict> kid = field.GetKidsAt(i))
            Print(*kid, met, depth + 1);
    }
}

// Every field listed under the form, its kids included; nothing without a form.
inline void PrintFields(Quillon::IPdfDocument& document)
{
    const Tsl::CPtr<AT::ICatalogDict> catalog = document.GetTrailer()->GetRoot();
    if (!catalog || !catalog->HasAcroForm())
        return;
    const Tsl::CPtr<AT::IAcroFormDict> form = catalog->GetAcroForm();
    if (!form)
        return;
    std::set<std::int64_t> met;
    for (std::int32_t i = 0; i < form->GetFieldsCount(); ++i) {
        if (const Tsl::CPtr<AT::IFieldDict> field = form->GetFieldsAt(i))
            Print(*field, met, 0);
    }
}

} // namespace QuillonForms
