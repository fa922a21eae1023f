// The typed walk of a document, for quillon-dicts and its corpus test: every
// dictionary reachable from the trailer is wrapped in its typed class and
// every key of the class is read through the class's typed access.
//
// The class of a dictionary is the one its position gives it (the target
// class of the key or array that holds it), refined to a subtype only where
// the dictionary names that subtype, or holds keys that subtype alone knows;
// where nothing gives a class, it is the class whose Type (or Subtype) it
// names. A dictionary no class claims is counted as untyped. The table of
// classes is written from the dictionary schema at build time, so a new
// schema file is walked as it lands.
//
// The walk only reads: a save after it writes what a save before it writes.
#pragma once

#include "Objects/DocumentImpl.h"
#include "Objects/PdfObject.h"
#include "Quillon/PdfDocument.h"
#include "Quillon/TypifiedItem.h"
#include "Quillon/TypifiedValues.h"
#include "Tsl/Exception.h"
#include "Tsl/Registry.h"
#include "Typified.CalGrayColourSpaceDict.h"
#include "Typified.CalRGBColourSpaceDict.h"
#include "Typified.FileTrailerDict.h"
#include "Typified.FilterParamDict.h"
#include "Typified.ICCProfileStreamDict.h"
#include "Typified.LabColourSpaceDict.h"
#include "Typified/TypifiedArray.h"
#include "Typified/TypifiedItem.h"
#include "Values/PdfEntities.h"

#include <cctype>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace QuillonDicts {

struct TSchemaKey {
    const char* key;
    const char* kind;   // the value kinds the schema allows, '|' between them
    const char* group;  // the accessor group
    const char* type;   // the value type of scalars, map entries and union alternatives
    const char* target; // the class of the values it holds ('|' between union alternatives)
};

struct TSchemaClass {
    const char* name;
    const char* base;
    std::vector<std::pair<const char*, const char*>> fixed;
    std::vector<TSchemaKey> keys;
};

struct TSchemaElement {
    const char* value;
    const char* target;
    const char* kindName;
};

struct TSchemaArray {
    const char* name;
    const char* shape;
    const char* valueTarget;
    std::vector<TSchemaElement> elements;
};

#include "DictsSchema.inc"

// What the walk found of one class ("" for untyped dictionaries).
struct TClassCount {
    std::int64_t dictionaries = 0;
    std::int64_t keysRead = 0;
    std::int64_t wrongKind = 0;
    std::int64_t customKeys = 0;
    // The keys of another kind, as "Key (kind found)", with their counts.
    std::map<std::string, std::int64_t> wrongKindKeys;
};

struct TWalkResult {
    std::map<std::string, TClassCount> classes;
    std::int64_t internalErrors = 0;
    std::int64_t fileErrors = 0;
    // The first internal error, for the report.
    std::string firstInternalError;
};

class CDictsWalk {
public:
    // Dictionaries past this many are left unwalked: a file cannot make the
    // walk unbounded.
    static constexpr std::size_t MaxDictionaries = 200000;

    explicit CDictsWalk(Quillon::IPdfDocument& document)
        : m_factory(Tsl::CheckedCast<Quillon::IDocument>(&document)->GetTypifiedFactory()),
          m_document(m_factory->GetDocument())
    {
        for (const TSchemaClass& c : SchemaClasses)
            m_classes[c.name] = &c;
        for (const TSchemaArray& a : SchemaArrays)
            m_arrays[a.name] = &a;
        namespace AT = Quillon::AutoTypified;
        AT::CTypifiedItem* trailer = Tsl::CheckedCast<AT::CTypifiedItem>(document.GetTrailer());
        // The file's encryption dictionary is reached through the trailer.
        m_pending.push_back({Tsl::CPtr<Quillon::CPdfValue>(trailer->GetPdfValue()), "FileTrailerDict"});
    }

    TWalkResult Run()
    {
        while (!m_pending.empty() && m_seen.size() < MaxDictionaries) {
            TPending next = m_pending.front();
            m_pending.pop_front();
            Guarded([&] { Visit(next); });
        }
        return m_result;
    }

private:
    using CValue = Quillon::CPdfValue;
    using CItem = Quillon::AutoTypified::CTypifiedItem;

    struct TPending {
        Tsl::CPtr<CValue> value; // a reference to the dictionary's object, or the direct dictionary
        std::string className;   // the class its place gives it; empty when nothing says
    };

    template <class F> void Guarded(F&& work)
    {
        try {
            work();
        } catch (Tsl::CException* e) {
            Tsl::CExceptionHolder holder(e);
            if (dynamic_cast<Tsl::CCheckException*>(e)) {
                ++m_result.fileErrors;
            } else {
                if (m_result.internalErrors++ == 0)
                    m_result.firstInternalError = e->GetDescription().ToUtf8();
            }
        }
    }

    Quillon::CDocument* Document() const { return m_document; }

    // The dictionary a pending value stands for (through its object); null
    // for anything else.
    Quillon::CPdfDictionary* DictionaryOf(CValue* value, Tsl::CPtr<Quillon::CPdfObject>* object = nullptr) const
    {
        if (!value)
            return nullptr;
        if (value->GetType() == Quillon::PdfValueDictionary)
            return value->AsDictionary();
        if (value->GetType() != Quillon::PdfValueObjRef)
            return nullptr;
        Tsl::CPtr<Quillon::CPdfObject> found;
        value->AsObjRef()->GetObject(found, Document());
        if (!found)
            return nullptr;
        Tsl::CPtr<CValue> content = found->GetValue();
        if (!content || content->GetType() != Quillon::PdfValueDictionary)
            return nullptr;
        if (object)
            *object = found;
        // The object keeps its value alive.
        return content->AsDictionary();
    }

    static std::string NameText(CValue* value)
    {
        if (!value || value->GetType() != Quillon::PdfValueName)
            return std::string();
        return value->AsName()->GetName().Std();
    }

    // The name under a kind key, references followed.
    std::string KindName(const Quillon::CPdfDictionary& dictionary, const char* key) const
    {
        CValue* stored = dictionary.Lookup(Tsl::CString(key));
        if (!stored)
            return std::string();
        Tsl::CPtr<CValue> resolved;
        stored->Resolve(resolved, Document());
        return NameText(resolved.Get());
    }

    // Whether the dictionary's kind names agree with the class's fixed names
    // (a name that is absent agrees); `named` tells whether one was present
    // that the base does not fix as well (every action has Type Action, its
    // S tells the kind).
    bool Agrees(const Quillon::CPdfDictionary& dictionary, const TSchemaClass& c, bool& named,
                const TSchemaClass* base = nullptr) const
    {
        named = false;
        for (const auto& [key, value] : c.fixed) {
            const std::string key_(key);
            if (key_ != "Type" && key_ != "Subtype" && key_ != "S" && key_ != "FT")
                continue;
            const std::string present = KindName(dictionary, key);
            if (present.empty())
                continue;
            if (present != value)
                return false;
            bool shared = false;
            for (const auto& fixed : base ? base->fixed : decltype(c.fixed)())
                shared = shared || (key_ == fixed.first && std::string(value) == fixed.second);
            named = named || !shared;
        }
        return true;
    }

    // The subtype of the class whose names the dictionary carries, and so on
    // down the family: first a subtype told by a name its base does not fix
    // (an action's S); else, of subtypes that carry only the base's names
    // (the kinds of a rendition, a media clip or a media offset), the one
    // that knows most of the dictionary's keys, and of those the one with
    // fewest keys the dictionary lacks. The class itself when no subtype
    // claims it.
    std::string Refine(const Quillon::CPdfDictionary& dictionary, const std::string& className, int depth = 0) const
    {
        const auto base = m_classes.find(className);
        const TSchemaClass* baseClass = base == m_classes.end() ? nullptr : base->second;
        std::string best;
        for (const bool ownName : {true, false}) {
            std::size_t most = 0;
            std::size_t fewestMissing = 0;
            bool named = false;
            for (const TSchemaClass& c : SchemaClasses) {
                if (className != c.base || !Agrees(dictionary, c, named, ownName ? baseClass : nullptr) || !named)
                    continue;
                // A subtype that carries only its base's names claims the
                // dictionary only by a key it alone knows (a plain font
                // descriptor is no CIDFont's).
                if (!ownName && OwnKnownKeys(dictionary, c) == 0)
                    continue;
                const std::size_t known = KnownKeys(dictionary, c.name);
                const std::size_t missing = ClassKeyCount(c.name) - known;
                if (best.empty() || known > most || (known == most && missing < fewestMissing)) {
                    best = c.name;
                    most = known;
                    fewestMissing = missing;
                }
            }
            if (!best.empty())
                break;
        }
        return best.empty() || depth > 8 ? className : Refine(dictionary, best, depth + 1);
    }

    // How many of the dictionary's keys the class itself names (not its bases).
    static std::size_t OwnKnownKeys(const Quillon::CPdfDictionary& dictionary, const TSchemaClass& c)
    {
        std::size_t known = 0;
        for (const TSchemaKey& key : c.keys)
            known += dictionary.HasKey(Tsl::CString(key.key)) ? 1 : 0;
        return known;
    }

    // Whether the dictionary names the class's Type or Subtype.
    bool NamesItsType(const Quillon::CPdfDictionary& dictionary, const TSchemaClass& c) const
    {
        for (const auto& [key, value] : c.fixed) {
            const std::string key_(key);
            if ((key_ == "Type" || key_ == "Subtype") && KindName(dictionary, key) == value)
                return true;
        }
        return false;
    }

    // How many keys the class (with its bases) names.
    std::size_t ClassKeyCount(const std::string& className) const
    {
        std::size_t count = 0;
        for (auto c = m_classes.find(className); c != m_classes.end(); c = m_classes.find(c->second->base))
            count += c->second->keys.size();
        return count;
    }

    // The families told apart by a number rather than a name (functions,
    // shadings, patterns, halftones): "Type<N><Stem>Dict" for the number
    // under "<Stem>Type", when such a class exists; "" otherwise.
    std::string ByTypeNumber(const Quillon::CPdfDictionary& dictionary, const std::string& hint) const
    {
        std::string stem = hint;
        if (stem.size() <= 4 || stem.compare(stem.size() - 4, 4, "Dict") != 0)
            return std::string();
        stem.resize(stem.size() - 4);
        if (stem.compare(0, 4, "Type") == 0) {
            std::size_t digits = 4;
            while (digits < stem.size() && std::isdigit(static_cast<unsigned char>(stem[digits])))
                ++digits;
            stem.erase(0, digits);
        }
        CValue* stored = dictionary.Lookup(Tsl::CString((stem + "Type").c_str()));
        Tsl::CPtr<CValue> resolved;
        if (stored)
            stored->Resolve(resolved, Document());
        if (!resolved || resolved->GetType() != Quillon::PdfValueInt)
            return std::string();
        const std::string name = "Type" + std::to_string(resolved->AsInt()->GetValue()) + stem + "Dict";
        return m_classes.count(name) != 0 ? name : std::string();
    }

    // The class for a dictionary reached where `hint` is expected.
    std::string ChooseClass(const Quillon::CPdfDictionary& dictionary, const std::string& hint) const
    {
        bool named = false;
        if (!hint.empty()) {
            const auto found = m_classes.find(hint);
            if (found == m_classes.end())
                return std::string(); // a class whose schema has not landed
            const std::string typed = ByTypeNumber(dictionary, hint);
            if (!typed.empty())
                return typed;
            // The position gives the class, refined to a subtype; only a
            // dictionary whose own names contradict it (a stream where a
            // union's dictionary alternative stands) is told by its names.
            const std::string refined = Refine(dictionary, hint);
            if (refined != hint || Agrees(dictionary, *found->second, named))
                return refined;
        }
        // Nothing says: a class whose Type (or Subtype) the dictionary
        // names, or the subtype of it whose names it carries as well (an
        // action's S). An S alone tells no kind: a border style's /S /S is
        // no time span.
        for (const TSchemaClass& c : SchemaClasses) {
            if (!c.fixed.empty() && NamesItsType(dictionary, c) && Agrees(dictionary, c, named) && named)
                return Refine(dictionary, c.name);
        }
        return std::string();
    }

    // How many of the dictionary's keys the class (with its bases) names.
    std::size_t KnownKeys(const Quillon::CPdfDictionary& dictionary, const std::string& className) const
    {
        std::size_t known = 0;
        for (auto c = m_classes.find(className); c != m_classes.end(); c = m_classes.find(c->second->base)) {
            for (const TSchemaKey& key : c->second->keys)
                known += dictionary.HasKey(Tsl::CString(key.key)) ? 1 : 0;
        }
        return known;
    }

    // The kind of a value in the schema's words.
    static const char* KindWord(const CValue* value)
    {
        switch (value->GetType()) {
        case Quillon::PdfValueName:
            return "name";
        case Quillon::PdfValueDictionary:
            return "dictionary";
        case Quillon::PdfValueArray:
            return "array";
        case Quillon::PdfValueString:
            return "string";
        case Quillon::PdfValueBool:
            return "boolean";
        case Quillon::PdfValueInt:
            return "integer";
        case Quillon::PdfValueFloat:
            return "real";
        case Quillon::PdfValueNull:
            return "null";
        default:
            return "other";
        }
    }

    // Whether each value kind is one the schema allows.
    bool KindAgrees(const std::string& kinds, const CValue* stored, const CValue* resolved) const
    {
        if (kinds.empty() || !resolved)
            return true;
        std::size_t start = 0;
        while (start <= kinds.size()) {
            const std::size_t end = std::min(kinds.find('|', start), kinds.size());
            const std::string kind = kinds.substr(start, end - start);
            start = end + 1;
            const std::int32_t type = resolved->GetType();
            if ((kind == "name" && type == Quillon::PdfValueName) ||
                (kind == "dictionary" && type == Quillon::PdfValueDictionary) ||
                (kind == "array" && type == Quillon::PdfValueArray) ||
                (kind == "string" && type == Quillon::PdfValueString) ||
                (kind == "boolean" && type == Quillon::PdfValueBool) ||
                (kind == "integer" && type == Quillon::PdfValueInt) ||
                ((kind == "real" || kind == "number") &&
                 (type == Quillon::PdfValueInt || type == Quillon::PdfValueFloat)) ||
                ((kind == "reference" || kind == "stream") && stored->GetType() == Quillon::PdfValueObjRef) ||
                (kind != "name" && kind != "dictionary" && kind != "array" && kind != "string" &&
                 kind != "boolean" && kind != "integer" && kind != "real" && kind != "number" &&
                 kind != "reference" && kind != "stream"))
                return true;
        }
        return false;
    }

    void Push(CValue* value, const std::string& hint)
    {
        if (value && (value->GetType() == Quillon::PdfValueDictionary || value->GetType() == Quillon::PdfValueObjRef))
            m_pending.push_back({Tsl::CPtr<CValue>(value), hint});
    }

    // The parameter dictionary of a CIE-based or ICC-based space, through
    // the space's own getter, walked in its class.
    void ReadColourSpace(Quillon::AutoTypified::IColourSpace& space)
    {
        switch (space.GetFamily()) {
        case Quillon::ColourSpaceFamily_CalGray:
            return PushItem(space.GetCalGray().Get(), "CalGrayColourSpaceDict");
        case Quillon::ColourSpaceFamily_CalRGB:
            return PushItem(space.GetCalRGB().Get(), "CalRGBColourSpaceDict");
        case Quillon::ColourSpaceFamily_Lab:
            return PushItem(space.GetLab().Get(), "LabColourSpaceDict");
        case Quillon::ColourSpaceFamily_ICCBased:
            return PushItem(space.GetICCBased().Get(), "ICCProfileStreamDict");
        default:
            return;
        }
    }
    void PushItem(Quillon::AutoTypified::ITypifiedItem* item, const std::string& className)
    {
        if (item)
            Push(Tsl::CheckedCast<CItem>(item)->GetPdfValue().Get(), className);
    }

    // Every dictionary a value holds, through arrays, each reached untyped.
    void PushHeld(CValue* value, int depth = 0)
    {
        if (!value || depth > 32)
            return;
        if (value->GetType() == Quillon::PdfValueArray) {
            const Quillon::CPdfArray* array = value->AsArray();
            for (std::int32_t i = 0; i < array->GetSize(); ++i)
                PushHeld(array->GetAt(i), depth + 1);
            return;
        }
        Push(value, std::string());
    }

    // The typed item of the class over the value, created by its registered
    // name; null when the class is not registered.
    Tsl::CPtr<CItem> Wrap(CValue* value, const std::string& className) const
    {
        Tsl::CPtr<Tsl::IObject> created =
            Tsl::CreateObject<Tsl::IObject>(Tsl::CUnicodeString::FromUtf8("Typified." + className));
        CItem* item = dynamic_cast<CItem*>(created.Get());
        if (!item)
            return nullptr;
        if (value->GetType() == Quillon::PdfValueObjRef) {
            Tsl::CPtr<Quillon::CPdfObject> object;
            value->AsObjRef()->GetObject(object, Document());
            Tsl::CPtr<Quillon::AutoTypified::ITypifiedItem> typed;
            m_factory->CreateTypified(typed, Tsl::CUnicodeString::FromUtf8("Typified." + className), object.Get());
            return Tsl::CPtr<CItem>(dynamic_cast<CItem*>(typed.Get()));
        }
        item->Initialize(m_factory, value);
        return Tsl::CPtr<CItem>(item);
    }

    void Visit(const TPending& pending)
    {
        Tsl::CPtr<Quillon::CPdfObject> object;
        Quillon::CPdfDictionary* dictionary = DictionaryOf(pending.value.Get(), &object);
        if (!dictionary)
            return;
        // Each object once, each direct dictionary once.
        const std::int64_t id = object ? -object->GetReferenceKey() - 1 : dictionary->CObjectUniqueId::Get();
        if (!m_seen.insert(id).second)
            return;
        const std::string className = ChooseClass(*dictionary, pending.className);
        Tsl::CPtr<CItem> item = className.empty() ? nullptr : Wrap(pending.value.Get(), className);
        TClassCount& count = m_result.classes[item ? className : std::string()];
        ++count.dictionaries;
        std::set<std::string> known;
        if (item) {
            for (const TSchemaClass* c = m_classes.at(className); c;) {
                for (const TSchemaKey& key : c->keys) {
                    known.insert(key.key);
                    ++count.keysRead;
                    Guarded([&] { ReadKey(*item, *dictionary, key, count); });
                }
                for (const auto& fixed : c->fixed)
                    known.insert(fixed.first);
                const auto base = m_classes.find(c->base);
                c = base == m_classes.end() ? nullptr : base->second;
            }
        }
        for (std::int32_t i = 0; i < dictionary->GetCount(); ++i) {
            Tsl::CString key;
            dictionary->GetKeyAt(key, i);
            if (known.count(key.Std()) != 0)
                continue;
            if (item)
                ++count.customKeys;
            // What a key the class does not know holds is walked untyped.
            PushHeld(dictionary->GetValueAt(i));
        }
    }

    void ReadStream(const Tsl::CPtr<Quillon::AutoTypified::ITypifiedStream>& stream)
    {
        if (!stream)
            return;
        const std::int32_t filters = stream->GetFilterCount();
        for (std::int32_t i = 0; i < filters; ++i) {
            stream->GetFilter(i);
            stream->GetFilterParams(i);
        }
        stream->GetLength();
        Push(stream->GetObject() ? ReferenceTo(stream->GetObject().Get()).Get() : nullptr, std::string());
    }

    Tsl::CPtr<CValue> ReferenceTo(Quillon::IPdfObject* object) const
    {
        Tsl::CPtr<Quillon::CPdfObjRef> reference;
        Quillon::CPdfObjRef::CreateForObject(reference, Tsl::CheckedCast<Quillon::CPdfObject>(object));
        return Tsl::CPtr<CValue>(reference.Get());
    }

    void ReadScalar(CItem& item, const Tsl::CString& key, const std::string& type)
    {
        if (type == "bool") {
            bool value = false;
            item.GetBool(key, value);
        } else if (type == "integer") {
            std::int64_t value = 0;
            item.GetInteger(key, value);
        } else if (type == "number") {
            double value = 0;
            item.GetNumber(key, value);
        } else if (type == "name" || type == "enum") {
            Tsl::CString value;
            item.GetName(key, value);
        } else if (type == "text") {
            Tsl::CUnicodeString value;
            item.GetTextString(key, value);
        } else if (type == "ascii") {
            Tsl::CString value;
            item.GetAsciiString(key, value);
        } else if (type == "bytes") {
            Quillon::CByteArray value;
            item.GetByteString(key, value);
        } else if (type == "rect") {
            Quillon::CPdfRect value;
            item.GetRectangle(key, value);
        } else if (type == "matrix") {
            Quillon::CPdfMatrix value;
            item.GetMatrix(key, value);
        } else if (type == "matrix3x3") {
            Quillon::CPdfMatrix3x3 value;
            item.GetMatrix3x3(key, value);
        } else if (type == "rgb") {
            std::uint32_t value = 0;
            item.GetRgbColour(key, value);
        } else if (type == "uri") {
            Tsl::CUnicodeString value;
            item.GetUri(key, value);
        } else if (type == "utf8") {
            Tsl::CUnicodeString value;
            item.GetUtf8String(key, value);
        } else {
            item.GetValue(key);
        }
    }

    void ReadScalarAt(CItem& item, const Tsl::CString& key, std::int32_t index, const std::string& type)
    {
        if (type == "integer") {
            std::int64_t value = 0;
            item.GetIntegerAt(key, index, value);
        } else if (type == "number") {
            double value = 0;
            item.GetNumberAt(key, index, value);
        } else if (type == "name" || type == "enum") {
            Tsl::CString value;
            item.GetNameAt(key, index, value);
        } else if (type == "text") {
            Tsl::CUnicodeString value;
            item.GetTextStringAt(key, index, value);
        } else if (type == "ascii") {
            Tsl::CString value;
            item.GetAsciiStringAt(key, index, value);
        } else if (type == "bytes") {
            Quillon::CByteArray value;
            item.GetByteStringAt(key, index, value);
        } else if (type == "bool") {
            bool value = false;
            item.GetBoolAt(key, index, value);
        } else {
            item.GetArrayElement(key, index);
        }
    }

    // A whole-array class over the key: the elements read by their kinds.
    void ReadWholeArray(CItem& item, const Tsl::CString& key, const std::string& arrayClass)
    {
        const auto found = m_arrays.find(arrayClass);
        // The wrapper the class's getter hands out: it stands for the key.
        Tsl::CPtr<Quillon::CPdfArray> view;
        Quillon::CPdfArray* held = item.GetArray(key);
        if (!held) {
            view = item.GetSingleValueView(key);
            held = view.Get();
        }
        Quillon::AutoTypified::CTypifiedArray array(held, item.GetFactory());
        array.StandFor(item, key, view.Get());
        if (found == m_arrays.end()) {
            PushHeld(array.GetArray());
            return;
        }
        const TSchemaArray& schema = *found->second;
        if (std::string(schema.shape) == "pairs") {
            for (std::int32_t pair = 0; pair < array.PairCount(); ++pair) {
                array.PairKeyAt(pair);
                Push(array.PairValueAt(pair), schema.valueTarget);
            }
            return;
        }
        for (std::int32_t i = 0; i < array.Count(); ++i) {
            CValue* element = array.ElementAt(i);
            Tsl::CPtr<CValue> resolved;
            element->Resolve(resolved, Document());
            if (resolved && resolved->GetType() == Quillon::PdfValueDictionary) {
                // The element class whose kind name the dictionary carries;
                // without one, the class that knows most of its keys.
                std::string target;
                std::size_t best = 0;
                for (const TSchemaElement& e : schema.elements) {
                    if (std::string(e.value) != "dict")
                        continue;
                    if (KindName(*resolved->AsDictionary(), "Type") == e.kindName) {
                        target = e.target;
                        break;
                    }
                    const std::size_t known = KnownKeys(*resolved->AsDictionary(), e.target);
                    if (target.empty() || known > best) {
                        target = e.target;
                        best = known;
                    }
                }
                Push(element, target);
                continue;
            }
            Quillon::CByteArray bytes;
            array.BytesAt(i, bytes);
            array.TextAt(i);
            array.DestinationAt(i);
            array.ObjectAt(i);
            array.ReadIntegerAt(i);
            array.ReadNumberAt(i);
            array.ReadBoolAt(i);
        }
    }

    void ReadEntries(CItem& item, const Quillon::CPdfDictionary* map, const std::string& entry,
                     const std::string& target, const char* skip)
    {
        if (!map)
            return;
        for (std::int32_t i = 0; i < map->GetCount(); ++i) {
            Tsl::CString name;
            map->GetKeyAt(name, i);
            if (skip && name.Std() == skip)
                continue;
            item.GetResolvedEntry(map, name);
            if (entry == "destination") {
                Tsl::CPtr<Quillon::AutoTypified::ITypifiedDestination> destination;
                item.GetObjectManager().ReadDestination(map->GetValueAt(i), destination);
            }
            if (!target.empty())
                Push(map->GetValueAt(i), target);
            else
                PushHeld(map->GetValueAt(i));
        }
    }

    void ReadKey(CItem& item, const Quillon::CPdfDictionary& dictionary, const TSchemaKey& schemaKey,
                 TClassCount& count)
    {
        const Tsl::CString key(schemaKey.key);
        const std::string group(schemaKey.group);
        const std::string type(schemaKey.type);
        const std::string target(schemaKey.target);
        CValue* stored = dictionary.Lookup(key);
        if (stored) {
            Tsl::CPtr<CValue> resolved;
            stored->Resolve(resolved, Document());
            // A key of an array group may hold its single element.
            const bool single = (group == "streamarray" || group == "dictarray" || group == "scalararray") &&
                                resolved && resolved->GetType() != Quillon::PdfValueArray;
            if (!single && !KindAgrees(schemaKey.kind, stored, resolved.Get())) {
                ++count.wrongKind;
                ++count.wrongKindKeys[schemaKey.key + std::string(" (") + KindWord(resolved.Get()) + ")"];
            }
        }
        item.HasKey(key);
        if (group == "fixed" || group == "presence") {
            Tsl::CString name;
            item.GetName(key, name);
        } else if (group == "scalar") {
            ReadScalar(item, key, type);
        } else if (group == "date") {
            Tsl::CTime time;
            item.GetDate(key, time);
            Tsl::CUnicodeString text;
            item.GetTextString(key, text);
        } else if (group == "subdict" || group == "tree") {
            Push(item.GetValue(key).Get(), target);
        } else if (group == "stream") {
            Tsl::CPtr<Quillon::AutoTypified::ITypifiedStream> stream;
            item.GetStreamValue(key, stream);
            ReadStream(stream);
        } else if (group == "streamarray") {
            for (std::int32_t i = 0; i < item.GetArraySize(key); ++i) {
                Tsl::CPtr<Quillon::AutoTypified::ITypifiedStream> stream;
                item.GetStreamAt(key, i, stream);
                ReadStream(stream);
            }
        } else if (group == "dictarray") {
            for (std::int32_t i = 0; i < item.GetArraySize(key); ++i) {
                item.GetDictionaryAt(key, i);
                Push(item.GetArrayElement(key, i).Get(), target);
            }
        } else if (group == "scalararray") {
            for (std::int32_t i = 0; i < item.GetArraySize(key); ++i)
                ReadScalarAt(item, key, i, type);
        } else if (group == "typedarray" || group == "arraylist") {
            ReadWholeArray(item, key, target);
        } else if (group == "map" || group == "selfmap") {
            const Quillon::CPdfDictionary* map =
                group == "selfmap" ? item.GetDictionary() : item.GetConstDictionaryValue(key);
            ReadEntries(item, map, type, target, group == "selfmap" ? "Type" : nullptr);
        } else if (group == "customkeys") {
            // The class's own dictionary: the keys it does not name are
            // counted as custom keys by the visit.
        } else if (group == "destination") {
            Tsl::CPtr<Quillon::AutoTypified::ITypifiedDestination> destination;
            item.GetTypifiedDestination(key, destination);
        } else if (group == "colourspace") {
            Tsl::CPtr<Quillon::AutoTypified::IColourSpace> colourSpace;
            if (item.GetColourSpace(key, colourSpace))
                ReadColourSpace(*colourSpace);
        } else if (group == "dashpattern") {
            Tsl::CPtr<Quillon::AutoTypified::IDashPattern> pattern;
            item.GetDashPattern(key, pattern);
        } else if (group == "union") {
            item.GetValueKind(key);
            Tsl::CPtr<Quillon::AutoTypified::ITypifiedDestination> destination;
            if (type.find("destination") != std::string::npos)
                item.GetTypifiedDestination(key, destination);
            // The dictionary alternative's class, when the union has one; the
            // elements of an array alternative of dictionaries (the actions of
            // a Next chain) in the class of that alternative.
            std::string dictionaryTarget;
            std::size_t typeStart = 0;
            for (std::size_t start = 0; start <= target.size();) {
                const std::size_t end = std::min(target.find('|', start), target.size());
                const std::size_t typeEnd = std::min(type.find('|', typeStart), type.size());
                const std::string alternative = target.substr(start, end - start);
                if (type.compare(typeStart, typeEnd - typeStart, "dictarray") == 0) {
                    for (std::int32_t i = 0; i < item.GetArraySize(key); ++i)
                        Push(item.GetArrayElement(key, i).Get(), alternative);
                } else if (dictionaryTarget.empty()) {
                    dictionaryTarget = alternative;
                }
                start = end + 1;
                typeStart = typeEnd + 1;
            }
            Push(item.GetValue(key).Get(), dictionaryTarget);
        } else {
            PushHeld(item.GetValue(key).Get());
        }
    }

    Quillon::AutoTypified::CTypifiedObjectsFactory* m_factory;
    Quillon::CDocument* m_document;
    std::map<std::string, const TSchemaClass*> m_classes;
    std::map<std::string, const TSchemaArray*> m_arrays;
    std::deque<TPending> m_pending;
    std::set<std::int64_t> m_seen;
    TWalkResult m_result;
};

} // namespace QuillonDicts
