// A PDF document built in a test from the texts of its objects, with a
// catalog in its trailer, and texts of what its page tree holds.
#pragma once

#include "Syntax/GeneralObjectsParser.h"
#include "LexemeText.h"
#include "Syntax/PdfLexemeStack.h"
#include "Syntax/PdfSyntaxParser.h"
#include "Typified.CatalogDictImpl.h"
#include "Typified.FileTrailerDict.h"
#include "Typified.KeyNames.h"
#include "ValueTestSupport.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace PageTreeTest {

// The value of a PDF text, bound to the document's objects.
inline Tsl::CPtr<Quillon::CPdfValue> ParseValue(Quillon::CDocument* document, const std::string& text)
{
    Tsl::CPtr<Quillon::CPdfSyntaxParser> lexer = QuillonTest::MakeLexer(text);
    Quillon::CPdfLexemesBufferedSupplier supplier(lexer.Get());
    Quillon::CGeneralObjectsParser parser(document, &supplier);
    Tsl::CPtr<Quillon::CPdfValue> value;
    parser.ReadObject(value);
    return value;
}

// Objects by number (object 1 is the catalog unless said otherwise).
class CPageTreeDocument {
public:
    explicit CPageTreeDocument(const std::map<std::int32_t, std::string>& objects, std::int32_t catalog = 1)
        : m_document(ValueTest::MakeDocument())
    {
        std::map<std::int32_t, ValueTest::CTestObject*> made;
        for (const auto& [number, text] : objects)
            made[number] = m_document->Objects().AddObject(number, nullptr);
        for (const auto& [number, text] : objects)
            made[number]->SetValue(ParseValue(m_document.Get(), text).Get());
        if (made.count(catalog)) {
            auto typedCatalog =
                m_document->GetTypifiedFactory()->CreateTypifiedFromObject<Quillon::AutoTypified::CCatalogDictImpl>(
                    made[catalog]);
            m_document->GetTrailer()->SetRoot(typedCatalog.Get());
        }
    }

    ValueTest::CTestDocument* operator->() const { return m_document.Get(); }
    ValueTest::CTestDocument* Get() const { return m_document.Get(); }

    Quillon::CPdfObject* Object(std::int32_t number) const
    {
        Tsl::CPtr<Quillon::CPdfObjRef> reference;
        Quillon::CPdfObjRef::CreateForNumber(reference, number, 0, m_document.Get());
        Tsl::CPtr<Quillon::CPdfObject> object;
        reference->GetObject(object, m_document.Get());
        return object.Get();
    }
    Quillon::CPdfDictionary* Dictionary(std::int32_t number) const
    {
        Quillon::CPdfObject* object = Object(number);
        if (!object)
            return nullptr;
        Tsl::CPtr<Quillon::CPdfValue> value = object->GetValue();
        return value && value->GetType() == Quillon::PdfValueDictionary ? value->AsDictionary() : nullptr;
    }
    // The object number of an indirect typed item, -1 for a direct one.
    std::int32_t NumberOf(const Quillon::AutoTypified::ITypifiedItem* item) const
    {
        Tsl::CPtr<Quillon::IPdfObject> object = item->GetObject();
        return object ? object->GetObjectNumber() : -1;
    }
    // The integer under a key of an object's dictionary; -1 when it has none.
    std::int64_t IntegerAt(std::int32_t number, const Tsl::CString& key) const
    {
        Quillon::CPdfDictionary* dictionary = Dictionary(number);
        const Quillon::CPdfInt* value = dictionary ? dictionary->LookupInteger(key) : nullptr;
        return value ? value->GetValue() : -1;
    }
    // The object numbers of an object's Kids, "?" for an element that is no
    // reference.
    std::string KidsOf(std::int32_t number) const
    {
        Quillon::CPdfDictionary* dictionary = Dictionary(number);
        Quillon::CPdfValue* kids =
            dictionary ? dictionary->GetResolvedValue(Quillon::AutoTypified::Key_Kids, m_document.Get()) : nullptr;
        if (!kids || kids->GetType() != Quillon::PdfValueArray)
            return "none";
        std::string text;
        for (std::int32_t i = 0; i < kids->AsArray()->GetSize(); ++i) {
            Quillon::CPdfValue* kid = kids->AsArray()->GetAt(i);
            text += text.empty() ? "" : " ";
            text += kid->GetType() == Quillon::PdfValueObjRef
                        ? std::to_string(kid->AsObjRef()->GetObjectNumber(m_document.Get()))
                        : "?";
        }
        return text;
    }

private:
    Tsl::CPtr<ValueTest::CTestDocument> m_document;
};

// "<< /Type /Page /Parent N 0 R >>" with more entries.
inline std::string Page(std::int32_t parent, const std::string& more = "")
{
    return "<< /Type /Page /Parent " + std::to_string(parent) + " 0 R " + more + " >>";
}

// "<< /Type /Pages /Kids [...] /Count c >>" over the numbers of the kids.
inline std::string Node(std::initializer_list<std::int32_t> kids, std::int64_t count, const std::string& more = "")
{
    std::string text = "<< /Type /Pages /Kids [";
    for (std::int32_t kid : kids)
        text += std::to_string(kid) + " 0 R ";
    return text + "] /Count " + std::to_string(count) + " " + more + " >>";
}

inline const char* Catalog()
{
    return "<< /Type /Catalog /Pages 2 0 R >>";
}

// The catalog and a root (object 2) over `pages` pages, objects 3 on.
inline std::map<std::int32_t, std::string> FlatTree(std::int32_t pages)
{
    std::map<std::int32_t, std::string> objects{{1, Catalog()}};
    std::string kids;
    for (std::int32_t i = 0; i < pages; ++i) {
        objects[3 + i] = Page(2);
        kids += std::to_string(3 + i) + " 0 R ";
    }
    objects[2] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
    return objects;
}

} // namespace PageTreeTest
