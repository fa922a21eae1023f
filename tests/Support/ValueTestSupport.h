// A small document for the value tests: objects held in memory by a manager
// that binds reference targets the way a document's objects manager does.
#pragma once

#include "ErrorTestSupport.h"
#include "PdfDocumentImpl.h"
#include "PdfEntities.h"
#include "PdfObject.h"
#include "PdfObjectsManager.h"
#include "PdfValueCreator.h"
#include "Tsl/Archive.h"
#include "Tsl/Exception.h"
#include "Tsl/MemoryFile.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ValueTest {

template <class F> void ExpectInternalError(F&& f)
{
    try {
        f();
        ADD_FAILURE() << "no internal error";
    } catch (Tsl::CException* e) {
        Tsl::CExceptionHolder holder(e);
        EXPECT_NE(dynamic_cast<Tsl::CInternalException*>(e), nullptr) << "another kind of error";
    }
}

template <class F> void ExpectCheckError(F&& f, const Tsl::CError& error)
{
    try {
        f();
        ADD_FAILURE() << "no check error";
    } catch (Tsl::CException* e) {
        Tsl::CExceptionHolder holder(e);
        auto* check = dynamic_cast<Tsl::CCheckException*>(e);
        ASSERT_NE(check, nullptr) << "another kind of error";
        EXPECT_STREQ(check->GetError().GetId(), error.GetId());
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

class CTestObject final : public Quillon::CPdfObject {
public:
    CTestObject(std::int32_t number, std::int32_t generation) : m_number(number), m_generation(generation) {}

    std::int32_t GetObjectNumber() const override { return m_number; }
    std::int32_t GetGeneration() const override { return m_generation; }
    Tsl::CPtr<Quillon::CPdfValue> GetValue() override { return m_value; }
    std::int64_t GetReferenceKey() const override { return m_referenceKey; }

    void SetValue(Quillon::CPdfValue* value) { m_value = value; }
    void SetObjectNumber(std::int32_t number) { m_number = number; }
    void SetReferenceKey(std::int64_t key) { m_referenceKey = key; }

private:
    ~CTestObject() override = default;

    std::int32_t m_number;
    std::int32_t m_generation;
    std::int64_t m_referenceKey = -1;
    Tsl::CPtr<Quillon::CPdfValue> m_value;
};

class CTestObjectsManager final : public Quillon::CPdfObjectsManager {
public:
    Tsl::CPtr<Quillon::CPdfObject> GetObject(std::int32_t number, std::int32_t generation) override
    {
        auto target = m_targetsByNumber.find({number, generation});
        if (target == m_targetsByNumber.end() || !target->second->IsBound())
            return nullptr;
        return GetObjectByUniqueId(target->second->GetBoundObjectId());
    }
    Tsl::CPtr<Quillon::CPdfObject> GetObjectByUniqueId(std::int64_t id) override
    {
        auto object = m_objects.find(id);
        return object == m_objects.end() ? nullptr : Tsl::CPtr<Quillon::CPdfObject>(object->second.Get());
    }
    Quillon::CPdfRefTarget* GetOrCreateRefTarget(std::int32_t number, std::int32_t generation) override
    {
        auto& target = m_targetsByNumber[{number, generation}];
        if (!target) {
            target = Quillon::CPdfRefTarget::Create(number, generation);
            m_targetsById[target->Get()] = target;
        }
        return target.Get();
    }
    Quillon::CPdfRefTarget* FindRefTarget(std::int64_t id) override
    {
        auto target = m_targetsById.find(id);
        return target == m_targetsById.end() ? nullptr : target->second.Get();
    }

    // Registers an object: binds the target of its number and generation.
    CTestObject* AddObject(std::int32_t number, Quillon::CPdfValue* value, std::int32_t generation = 0)
    {
        Tsl::CPtr<CTestObject> object(new CTestObject(number, generation));
        object->SetValue(value);
        Quillon::CPdfRefTarget* target = GetOrCreateRefTarget(number, generation);
        target->BindToObject(object->Get());
        object->SetReferenceKey(target->Get());
        m_objects[object->Get()] = object;
        return object.Get();
    }
    // Registers a copy that keeps the reference key of an object of another
    // document, as an import does.
    CTestObject* AddImportedObject(std::int32_t number, std::int64_t referenceKey, Quillon::CPdfValue* value)
    {
        Tsl::CPtr<CTestObject> object(new CTestObject(number, 0));
        object->SetValue(value);
        object->SetReferenceKey(referenceKey);
        Tsl::CPtr<Quillon::CPdfRefTarget> target = Quillon::CPdfRefTarget::CreateBound(object->Get(), referenceKey);
        m_targetsById[referenceKey] = target;
        m_objects[object->Get()] = object;
        return object.Get();
    }

private:
    std::map<std::int64_t, Tsl::CPtr<CTestObject>> m_objects;
    std::map<std::pair<std::int32_t, std::int32_t>, Tsl::CPtr<Quillon::CPdfRefTarget>> m_targetsByNumber;
    std::map<std::int64_t, Tsl::CPtr<Quillon::CPdfRefTarget>> m_targetsById;
};

class CTestDocument final : public Quillon::CPdfDocument {
public:
    CTestDocument() { m_objectsManager = new CTestObjectsManager(); }
    CTestObjectsManager& Objects() { return static_cast<CTestObjectsManager&>(GetObjectsManager()); }
    Quillon::CPdfValueCreator& Creator() { return GetValueCreator(); }

private:
    ~CTestDocument() override = default;
};

inline Tsl::CPtr<CTestDocument> MakeDocument()
{
    return Tsl::CPtr<CTestDocument>(new CTestDocument());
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
