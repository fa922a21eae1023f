// A small document for the value tests: objects held in memory by the
// document's objects manager.
#pragma once

#include "ErrorTestSupport.h"
#include "Documents/PdfDocumentImpl.h"
#include "Values/PdfEntities.h"
#include "Objects/PdfGeneralObjectMoniker.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectImpl.h"
#include "Objects/PdfObjectsManager.h"
#include "Documents/PdfServicesImpl.h"
#include "Values/PdfValueCreator.h"
#include "Tsl/Archive.h"
#include "Tsl/Exception.h"
#include "Tsl/MemoryFile.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace ValueTest {

using ErrorTest::ExpectInternalError;

// With a message, the error's first text must be the message's.
template <class F>
void ExpectCheckError(F&& f, const Tsl::CError& error, const Tsl::CMessage* message = nullptr)
{
    try {
        f();
        ADD_FAILURE() << "no check error";
    } catch (Tsl::CException* e) {
        Tsl::CExceptionHolder holder(e);
        auto* check = dynamic_cast<Tsl::CCheckException*>(e);
        ASSERT_NE(check, nullptr) << "another kind of error";
        EXPECT_STREQ(check->GetError().GetId(), error.GetId());
        if (message) {
            EXPECT_EQ(check->GetParam(0), message->GetText());
        }
    }
}

// The archive form of an object (its class name and its own form).
inline std::vector<unsigned char> StoreObject(const Tsl::IObject* object)
{
    Tsl::CMemoryFile file(u"archive");
    Tsl::CArchive archive(file, Tsl::TArchiveMode::Store);
    archive.WriteObject(object);
    archive.Close();
    return file.DetachData();
}

// An object read back from its archive form, with a check of its class.
template <class T> Tsl::CPtr<T> LoadObject(std::vector<unsigned char> bytes)
{
    Tsl::CMemoryFile file(std::move(bytes), u"archive");
    Tsl::CArchive archive(file, Tsl::TArchiveMode::Load);
    return archive.ReadObjectOf<T>();
}

// An object of a test document; tests may renumber it.
class CTestObject final : public Quillon::CPdfObject {
public:
    CTestObject(Quillon::CDocument* document, std::int32_t number, std::int32_t generation)
        : CPdfObject(document, Tsl::CPtr<Quillon::IPdfObjectMoniker>(new CContentAtHand(number, generation)), number,
                     generation)
    {
    }

    void SetObjectNumber(std::int32_t number) { m_objectNumber = number; }

private:
    ~CTestObject() override = default;

    // Gives an empty content on first use.
    class CContentAtHand final : public Quillon::IPdfObjectMoniker {
    public:
        CContentAtHand(std::int32_t number, std::int32_t generation) : m_number(number), m_generation(generation) {}
        std::int32_t GetKind() const override { return Quillon::PdfMonikerFileOffset; }
        Tsl::CPtr<Quillon::CPdfObjectImpl> Load(Quillon::CDocument* document) override
        {
            return Tsl::CPtr<Quillon::CPdfObjectImpl>(
                new Quillon::CPdfObjectImpl(document, m_number, m_generation, nullptr, nullptr));
        }

    private:
        std::int32_t m_number;
        std::int32_t m_generation;
    };
};

// Registers test objects with a document's objects manager.
class CTestObjectsManager {
public:
    explicit CTestObjectsManager(Quillon::CDocument& document) : m_document(document) {}

    // Registers an object: binds the target of its number and generation.
    CTestObject* AddObject(std::int32_t number, Quillon::CPdfValue* value, std::int32_t generation = 0)
    {
        Tsl::CPtr<CTestObject> object(new CTestObject(&m_document, number, generation));
        object->SetValue(value);
        m_document.GetObjectsManager().RegisterObject(object.Get());
        return object.Get();
    }
    // Registers a copy that keeps the reference key of an object of another
    // document, as an import does.
    CTestObject* AddImportedObject(std::int32_t number, std::int64_t referenceKey, Quillon::CPdfValue* value)
    {
        Tsl::CPtr<CTestObject> object(new CTestObject(&m_document, number, 0));
        object->SetValue(value);
        object->SetReferenceKey(referenceKey);
        m_document.GetObjectsManager().RegisterCopiedObject(object.Get());
        return object.Get();
    }

private:
    Quillon::CDocument& m_document;
};

class CTestDocument final : public Quillon::CPdfDocument {
public:
    // Over the font services given, or those a document opened without any has.
    explicit CTestDocument(Tsl::IObject* fontServices = nullptr)
        : CPdfDocument((fontServices ? Tsl::CPtr<Tsl::IObject>(fontServices)
                                     : Quillon::CPdfServicesImpl::CreateFontServices())
                           .Get()),
          m_objects(*this)
    {
    }
    CTestObjectsManager& Objects() { return m_objects; }
    Quillon::CPdfValueCreator& Creator() { return GetValueCreator(); }

private:
    ~CTestDocument() override = default;

    CTestObjectsManager m_objects;
};

inline Tsl::CPtr<CTestDocument> MakeDocument(Tsl::IObject* fontServices = nullptr)
{
    return Tsl::CPtr<CTestDocument>(new CTestDocument(fontServices));
}

// Values of a creator, returned rather than handed out through arguments.
class CValues {
public:
    explicit CValues(Quillon::CPdfValueCreator& creator) : m_creator(creator) {}

    Tsl::CPtr<Quillon::CPdfName> Name(std::string_view text)
    {
        Tsl::CPtr<Quillon::CPdfName> name;
        m_creator.CreateNameFromString(name, Tsl::CString(text));
        return name;
    }
    Tsl::CPtr<Quillon::CPdfString> String(std::string_view bytes, bool hex = false)
    {
        Tsl::CPtr<Quillon::CPdfString> string;
        m_creator.CreateStringFromBytes(string, reinterpret_cast<const Quillon::BYTE*>(bytes.data()), bytes.size());
        string->SetHexForm(hex);
        return string;
    }
    Tsl::CPtr<Quillon::CPdfArray> Array(std::initializer_list<Tsl::CPtr<Quillon::CPdfValue>> elements = {})
    {
        Tsl::CPtr<Quillon::CPdfArray> array;
        m_creator.CreateArray(array);
        for (const auto& element : elements)
            array->Add(element.Get());
        return array;
    }
    Tsl::CPtr<Quillon::CPdfDictionary>
    Dictionary(std::initializer_list<std::pair<const char*, Tsl::CPtr<Quillon::CPdfValue>>> entries = {})
    {
        Tsl::CPtr<Quillon::CPdfDictionary> dictionary;
        m_creator.CreateDictionary(dictionary);
        for (const auto& [key, value] : entries)
            dictionary->SetAt(key, value.Get());
        return dictionary;
    }
    Tsl::CPtr<Quillon::CPdfValue> Clone(const Quillon::CPdfValue* value)
    {
        Tsl::CPtr<Quillon::CPdfValue> copy;
        m_creator.CloneValue(copy, value);
        return copy;
    }
    static Tsl::CPtr<Quillon::CPdfInt> Int(std::int64_t value) { return Quillon::CPdfInt::Create(value); }
    static Tsl::CPtr<Quillon::CPdfFloat> Real(double value) { return Quillon::CPdfFloat::Create(value); }
    static Tsl::CPtr<Quillon::CPdfBool> Bool(bool value) { return Quillon::CPdfBool::Create(value); }
    static Tsl::CPtr<Quillon::CPdfNull> Null() { return Quillon::CPdfNull::Create(); }

private:
    Quillon::CPdfValueCreator& m_creator;
};

} // namespace ValueTest
