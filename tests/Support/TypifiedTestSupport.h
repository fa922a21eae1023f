// Small hand-written typed dictionaries for the tests of the typed-object
// framework, built the way the generated classes are: an interface on
// ITypifiedItem, a class on it and on CTypifiedItem, a table of fixed names
// written by Initialize and Attach.
#pragma once

#include "Objects/DocumentImpl.h"
#include "Tsl/Registry.h"
#include "Typified/TypifiedItem.h"
#include "Typified/TypifiedObjectManager.h"
#include "Typified/TypifiedObjectsFactory.h"
#include "ValueTestSupport.h"
#include "Values/PdfValueToStringConverter.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace TypifiedTest {

namespace AT = Quillon::AutoTypified;

inline const Tsl::CString TypeKey("Type");
inline const Tsl::CString SubtypeKey("Subtype");
inline const Tsl::CString VersionKey("V");

class ITestDict : public virtual AT::ITypifiedItem {};

// A typed dictionary class with the fixed names of its table.
template <const AT::TFixedName* Names> class CTestDictImpl final : public AT::CTypifiedItemBase<ITestDict> {
public:
    static constexpr const AT::TFixedName* FixedNames = Names;

    void Initialize(AT::CTypifiedObjectsFactory* factory, Quillon::CPdfValue* value)
    {
        CTypifiedItem::Initialize(factory, value);
        WriteFixedNames(FixedNames);
    }
    void Attach(Quillon::CPdfObject* object) override
    {
        CTypifiedItem::Attach(object);
        WriteFixedNames(FixedNames);
    }
    Tsl::CPtr<CTestDictImpl> Clone() const
    {
        Tsl::CPtr<CTestDictImpl> copy(new CTestDictImpl());
        CopyTo(copy.Get());
        return copy;
    }

private:
    ~CTestDictImpl() override = default;
};

inline constexpr AT::TFixedName NoNames[] = {{nullptr, nullptr}};
inline constexpr AT::TFixedName PageNames[] = {{&TypeKey, "Page"}, {nullptr, nullptr}};
inline constexpr AT::TFixedName PagesNames[] = {{&TypeKey, "Pages"}, {nullptr, nullptr}};
inline constexpr AT::TFixedName AnnotNames[] = {{&TypeKey, "Annot"}, {nullptr, nullptr}};
inline constexpr AT::TFixedName WidgetNames[] = {{&SubtypeKey, "Widget"}, {&TypeKey, "Annot"}, {nullptr, nullptr}};
inline constexpr AT::TFixedName LinkNames[] = {{&SubtypeKey, "Link"}, {&TypeKey, "Annot"}, {nullptr, nullptr}};
inline constexpr AT::TFixedName ParamsNames[] = {
    {&TypeKey, "TransformParams"}, {&VersionKey, "1.2"}, {nullptr, nullptr}};

using CPlainDict = CTestDictImpl<NoNames>;
using CPageDict = CTestDictImpl<PageNames>;
using CPagesDict = CTestDictImpl<PagesNames>;
using CAnnotDict = CTestDictImpl<AnnotNames>;
using CWidgetDict = CTestDictImpl<WidgetNames>;
using CLinkDict = CTestDictImpl<LinkNames>;
using CParamsDict = CTestDictImpl<ParamsNames>;

struct CTestClasses {};

// The test classes by name, for the factory's creation by registered name.
inline void RegisterTestClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const Tsl::CRegistrationType type = typeid(CTestClasses);
        Tsl::RegisterClass<CPlainDict>(u"Typified.TestPlainDict", type);
        Tsl::RegisterClass<CPageDict>(u"Typified.TestPageDict", type);
        Tsl::RegisterClass<CWidgetDict>(u"Typified.TestWidgetDict", type);
    });
}

// Whether the class registered under the name is created and implements I.
template <class I> bool CreatesClass(const char16_t* name)
{
    Tsl::CPtr<Tsl::IObject> object = Tsl::CreateObject(Tsl::CUnicodeString(name));
    return dynamic_cast<I*>(object.Get()) != nullptr;
}

// The key table of the class registered under the name, as "Key:since "
// rows ("r" after a required key's version); "none" for no typed class.
inline std::string KeyTableRows(const char16_t* name)
{
    Tsl::CPtr<Tsl::IObject> object = Tsl::CreateObject(Tsl::CUnicodeString(name));
    const auto* item = dynamic_cast<const AT::CTypifiedItem*>(object.Get());
    if (!item)
        return "none";
    std::string rows;
    const Tsl::CArray<AT::CTypifiedKeyInfo>& table = item->GetKeyTable();
    for (std::size_t i = 0; i < table.GetSize(); ++i)
        rows += table[i].Key.Std() + ":" + std::to_string(table[i].SinceVersion) + (table[i].Required ? "r " : " ");
    return rows;
}

// An array of the numbers, each a real.
inline Tsl::CPtr<Quillon::CPdfArray> RealArray(ValueTest::CValues& values, std::initializer_list<double> numbers)
{
    Tsl::CPtr<Quillon::CPdfArray> array = values.Array();
    for (double n : numbers)
        array->Add(ValueTest::CValues::Real(n).Get());
    return array;
}

// A document of the value tests with its factory and a cell on it.
struct CTypifiedDocument {
    explicit CTypifiedDocument(Tsl::IObject* fontServices = nullptr)
        : document(ValueTest::MakeDocument(fontServices)), values(document->Creator()), cell(Factory())
    {
    }

    AT::CTypifiedObjectsFactory* Factory() const { return document->GetTypifiedFactory(); }
    ValueTest::CTestObject* AddObject(std::int32_t number, Quillon::CPdfValue* value)
    {
        return document->Objects().AddObject(number, value);
    }
    template <class T> ValueTest::CTestObject* AddObject(std::int32_t number, const Tsl::CPtr<T>& value)
    {
        return AddObject(number, value.Get());
    }
    Tsl::CPtr<Quillon::CPdfObjRef> RefTo(const Quillon::CPdfObject* object) const
    {
        Tsl::CPtr<Quillon::CPdfObjRef> reference;
        Quillon::CPdfObjRef::CreateForObject(reference, object);
        return reference;
    }
    template <class T> Tsl::CPtr<T> Wrap(Quillon::CPdfDictionary* dictionary)
    {
        return Factory()->CreateTypifiedFromDictionary<T>(Tsl::CPtr<Quillon::CPdfDictionary>(dictionary));
    }
    // A wrap of a dictionary made for the new item: its class writes its
    // fixed names.
    template <class T> Tsl::CPtr<T> WrapMade(Quillon::CPdfDictionary* dictionary)
    {
        return Factory()->CreateTypifiedFromDictionary<T>(Tsl::CPtr<Quillon::CPdfDictionary>(dictionary), true);
    }
    template <class T> Tsl::CPtr<T> WrapObject(Quillon::CPdfObject* object)
    {
        return Factory()->CreateTypifiedFromObject<T>(object);
    }
    Tsl::CPtr<Quillon::CPdfDictionary>
    Dict(std::initializer_list<std::pair<const char*, Tsl::CPtr<Quillon::CPdfValue>>> entries = {})
    {
        return values.Dictionary(entries);
    }
    Tsl::CPtr<Quillon::CPdfValue> Name(const char* text)
    {
        return Tsl::CPtr<Quillon::CPdfValue>(values.Name(text).Get());
    }
    Tsl::CPtr<Quillon::CPdfValue> Array(std::initializer_list<Tsl::CPtr<Quillon::CPdfValue>> elements)
    {
        return Tsl::CPtr<Quillon::CPdfValue>(values.Array(elements).Get());
    }
    // A reference to a new object numbered so, holding the value.
    Tsl::CPtr<Quillon::CPdfValue> Ref(std::int32_t number, const Tsl::CPtr<Quillon::CPdfValue>& value)
    {
        return Tsl::CPtr<Quillon::CPdfValue>(RefTo(AddObject(number, value)).Get());
    }
    // A reference to a number no object holds.
    Tsl::CPtr<Quillon::CPdfValue> Dangling(std::int32_t number)
    {
        Tsl::CPtr<Quillon::CPdfObjRef> reference;
        Quillon::CPdfObjRef::CreateForNumber(reference, number, 0, document.Get());
        return Tsl::CPtr<Quillon::CPdfValue>(reference.Get());
    }
    static Quillon::CByteArray Bytes(std::string_view text)
    {
        Quillon::CByteArray bytes;
        for (char c : text)
            bytes.Add(static_cast<unsigned char>(c));
        return bytes;
    }
    static std::string Text(const Quillon::CByteArray& bytes)
    {
        return std::string(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetSize());
    }
    // A value as one line of PDF text, references followed.
    std::string Text(Quillon::CPdfValue* value)
    {
        Tsl::CString text;
        Quillon::CPdfValueToStringConverter(Quillon::CPdfValueToStringConverter::LayoutOneLine, document.Get(), false,
                                            Quillon::CPdfValueToStringConverter::LineBreakLf)
            .Convert(text, value);
        return text.Std();
    }

    Tsl::CPtr<ValueTest::CTestDocument> document;
    ValueTest::CValues values;
    AT::CTypifiedObjectManager cell;
};

// The same rows as KeyTableRows, under the name some tests use.
inline std::string KeyRows(const char16_t* name)
{
    return KeyTableRows(name);
}

// Whether the object is of the class, for the tables of registered names.
template <class T> bool IsA(Tsl::IObject* object)
{
    return dynamic_cast<T*>(object) != nullptr;
}

// A registered name and the class it must create.
struct TRegisteredClass {
    const char16_t* name;
    bool (*isClass)(Tsl::IObject*);
};

// Each name creates an object of its class.
inline void ExpectEachNameCreatesItsClass(std::initializer_list<TRegisteredClass> classes)
{
    for (const TRegisteredClass& c : classes) {
        const std::string name = Tsl::CUnicodeString(c.name).ToUtf8();
        Tsl::CPtr<Tsl::IObject> object = Tsl::CreateObject(Tsl::CUnicodeString(c.name));
        ASSERT_TRUE(object) << name;
        EXPECT_TRUE(c.isClass(object.Get())) << name;
    }
}

// The value under a key of a dictionary as stored, or null.
inline const Quillon::CPdfValue* ValueAt(const Quillon::CPdfDictionary& dictionary, const char* key)
{
    return dictionary.Lookup(Tsl::CString(key));
}

// A class's key table as "Key/since" rows, "/r" marking a required key.
inline std::vector<std::string> KeyRows(const AT::CTypifiedItem& item)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < item.GetKeyTable().GetSize(); ++i) {
        const AT::CTypifiedKeyInfo& row = item.GetKeyTable()[i];
        out.push_back(row.Key.Std() + "/" + std::to_string(row.SinceVersion) + (row.Required ? "/r" : ""));
    }
    return out;
}

// A registered name, the class it must create and that class's key table
// (KeyRows' form), for the tables of a family's registered names.
struct TRegisteredWithKeys {
    const char16_t* name;
    bool (*is)(Tsl::IObject*);
    const char* keyRows;
};

// Each name creates an object of its class, whose key table is the row's.
template <class Table> void ExpectEachNameCreatesItsClassWithItsKeys(const Table& table)
{
    for (const TRegisteredWithKeys& registered : table) {
        SCOPED_TRACE(Tsl::CUnicodeString(registered.name).ToUtf8());
        Tsl::CPtr<Tsl::IObject> object = Tsl::CreateObject(Tsl::CUnicodeString(registered.name));
        EXPECT_TRUE(registered.is(object.Get()));
        EXPECT_EQ(KeyRows(registered.name), registered.keyRows);
    }
}

// The object of the document under the number, wrapped in the class
// registered under the name; null when there is none or it is not an I.
template <class I> Tsl::CPtr<I> ItemOf(Quillon::IPdfDocument& document, const char16_t* name, std::int32_t number)
{
    AT::CTypifiedObjectsFactory* factory = Tsl::CheckedCast<Quillon::IDocument>(&document)->GetTypifiedFactory();
    Tsl::CPtr<Quillon::CPdfObject> object = factory->GetDocument()->GetObjectsManager().GetObject(number, 0);
    if (!object)
        return nullptr;
    Tsl::CPtr<AT::ITypifiedItem> item;
    factory->CreateTypified(item, Tsl::CUnicodeString(name), object.Get());
    return Tsl::CPtr<I>(dynamic_cast<I*>(item.Get()));
}

// The dictionaries whose edits a document is told of, by their ids.
class CEditsHeard final : public Quillon::IValueEditListener {
public:
    void DictionaryEdited(std::int64_t id) override { dictionaries.insert(id); }
    void ArrayEdited(const Quillon::CPdfArray*) override {}
    std::set<std::int64_t> dictionaries;
};

// The name under a key of a dictionary, "" when there is none.
inline std::string NameAt(const Quillon::CPdfDictionary& dictionary, const char* key)
{
    const Quillon::CPdfValue* value = dictionary.Lookup(Tsl::CString(key));
    if (!value || value->GetType() != Quillon::PdfValueName)
        return std::string();
    return value->AsName()->GetName().Std();
}

} // namespace TypifiedTest
