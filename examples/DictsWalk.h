// The typed walk of a document, for quillon-dicts and its corpus test: every
// dictionary reachable from the trailer is wrapped in its typed class and
// read through that class's own generated getters (the readers written from
// the schema, DictsWalkSink.h): each key through its Get<Key>, Has<Key> and,
// for arrays and maps, its count and its Get<Key>At, so that defaults,
// implied arrays and the whole-array wrappers show as a host sees them.
//
// The class of a dictionary is the one its position gives it (the class of
// the getter that handed it out), refined to a subtype only where the
// dictionary names that subtype, or holds keys that subtype alone knows,
// through the getter class's own down-casts; where nothing gives a class, it
// is the class whose Type (or Subtype) it names. A dictionary no class claims
// is counted as untyped. The table of classes and the readers are written
// from the dictionary schema at build time, so a new schema file is walked
// as it lands.
//
// The walk only reads: a save after it writes what a save before it writes.
#pragma once

#include "DictsWalkSink.h"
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
    // The elements of arrays and entries of maps read through the getters
    // (an absent key with a default or implied array counts its elements).
    std::int64_t elementsRead = 0;
    // The keys of another kind, as "Key (kind found)", with their counts.
    std::map<std::string, std::int64_t> wrongKindKeys;
};

struct TWalkResult {
    std::map<std::string, TClassCount> classes;
    std::int64_t internalErrors = 0;
    std::int64_t fileErrors = 0;
    // The first internal error, for the report.
    std::string firstInternalError;
    // Dictionaries filed above the subclass their own kind name tells, as
    // "Class < Subclass", with their counts: none where the walk files each
    // as deep as its names go.
    std::map<std::string, std::int64_t> filedAbove;
};

class CDictsWalk final : private CWalkSink {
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
        namespace AT = Quillon::AutoTypified;
        AT::CTypifiedItem* trailer = Tsl::CheckedCast<AT::CTypifiedItem>(document.GetTrailer());
        // The file's encryption dictionary is reached through the trailer.
        m_pending.push_back({Tsl::CPtr<Quillon::CPdfValue>(trailer->GetPdfValue()), nullptr, "FileTrailerDict"});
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
        // The typed item a getter handed out, in the class its place gives it;
        // null for a value reached untyped.
        Tsl::CPtr<Quillon::AutoTypified::ITypifiedItem> item;
        std::string className; // the class its place gives it; empty when nothing says
    };

    template <class F> void Guarded(F&& work)
    {
        try {
            work();
        } catch (Tsl::CException* e) {
            Raised(e);
        }
    }

    // What the readers hand on.
    void Raised(Tsl::CException* e) override
    {
        Tsl::CExceptionHolder holder(e);
        if (dynamic_cast<Tsl::CCheckException*>(e)) {
            ++m_result.fileErrors;
        } else {
            if (m_result.internalErrors++ == 0)
                m_result.firstInternalError = e->GetDescription().ToUtf8();
        }
    }
    void Dictionary(Quillon::AutoTypified::ITypifiedItem* item, const char* className) override
    {
        if (item)
            m_pending.push_back({nullptr, Tsl::CPtr<Quillon::AutoTypified::ITypifiedItem>(item), className});
    }
    bool OneOf(Quillon::AutoTypified::ITypifiedItem* const* items, const char* const* classNames, int count) override
    {
        int best = -1;
        std::size_t most = 0;
        for (int i = 0; i < count; ++i) {
            const Quillon::CPdfDictionary* dictionary =
                items[i] ? Tsl::CheckedCast<CItem>(items[i])->GetDictionary() : nullptr;
            if (!dictionary)
                continue;
            const std::size_t known = KnownKeys(*dictionary, classNames[i]);
            if (best < 0 || known > most) {
                best = i;
                most = known;
            }
        }
        if (best < 0)
            return false;
        Dictionary(items[best], classNames[best]);
        return true;
    }
    void Stream(Quillon::AutoTypified::ITypifiedStream* stream) override
    {
        ReadStream(Tsl::CPtr<Quillon::AutoTypified::ITypifiedStream>(stream));
    }
    void ColourSpace(Quillon::AutoTypified::IColourSpace* space) override
    {
        if (space)
            ReadColourSpace(*space);
    }
    void Object(Quillon::IPdfObject* object) override
    {
        if (object)
            Push(ReferenceTo(object).Get(), std::string());
    }
    void Value(CValue* value) override { PushHeld(value); }
    void ElementRead() override
    {
        if (m_current)
            ++m_current->elementsRead;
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
            if (!IsKindKey(key_))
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
    // (an action's S), or one that names no kind of its own and passes the
    // walk on to its own subtype so told (a simple font, for a Type1 font's
    // Subtype, though the dictionary holds none of a simple font's keys);
    // else, of subtypes that carry only the base's names (the kinds of a
    // rendition, a media clip or a media offset), or that fix no kind name at
    // all where the dictionary names no kind, the one that knows most of the
    // dictionary's keys, and of those the one with fewest keys the dictionary
    // lacks. The class itself when no subtype claims it.
    std::string Refine(const Quillon::CPdfDictionary& dictionary, const std::string& className, int depth = 0) const
    {
        const auto base = m_classes.find(className);
        const TSchemaClass* baseClass = base == m_classes.end() ? nullptr : base->second;
        const bool namesAKind = NamesAKind(dictionary);
        std::string best;
        for (const bool ownName : {true, false}) {
            std::size_t most = 0;
            std::size_t fewestMissing = 0;
            bool named = false;
            for (const TSchemaClass& c : SchemaClasses) {
                if (className != c.base || !Agrees(dictionary, c, named, ownName ? baseClass : nullptr))
                    continue;
                const bool passesOn =
                    ownName && !named && !NamesAKindOfItsOwn(c, baseClass) && HasNamedSubtype(dictionary, c);
                // A subtype without a kind name claims a dictionary that
                // names none by keys it alone knows, where no other name it
                // fixes says otherwise (a Filter). That reaches every family
                // whose subtypes fix no kind name: the handlers of an
                // encryption dictionary (R, O, U and P a Standard handler's,
                // Recipients a public-key handler's), a field that inherits
                // its FT, filter parameters, additional actions, embedded font
                // programs, functions and shadings where no number tells them,
                // outline items, layout attributes, and the streams told by
                // their keys (ICC profiles, patterns, type 16 halftones).
                const bool byKeysAlone = !ownName && !named && !namesAKind && !FixesAKindName(c) &&
                                         FixedNamesAgree(dictionary, c);
                if (!named && !byKeysAlone && !passesOn)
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

    static bool IsKindKey(const std::string& key) { return Quillon::AutoTypified::IsKindKey(key); }

    // Whether the dictionary has a name under a kind key.
    bool NamesAKind(const Quillon::CPdfDictionary& dictionary) const
    {
        for (const std::string_view key : Quillon::AutoTypified::KindKeys) {
            if (!KindName(dictionary, std::string(key).c_str()).empty())
                return true;
        }
        return false;
    }

    // Whether the class fixes a kind name its base does not fix as well.
    static bool NamesAKindOfItsOwn(const TSchemaClass& c, const TSchemaClass* base)
    {
        for (const auto& [key, value] : c.fixed) {
            if (!IsKindKey(key))
                continue;
            bool shared = false;
            for (const auto& fixed : base ? base->fixed : decltype(c.fixed)())
                shared = shared || (std::string(key) == fixed.first && std::string(value) == fixed.second);
            if (!shared)
                return true;
        }
        return false;
    }

    // Whether one of the class's own subtypes is told by a kind name of its
    // own that the dictionary holds (a Type1 font's Subtype, under a simple
    // font).
    bool HasNamedSubtype(const Quillon::CPdfDictionary& dictionary, const TSchemaClass& c) const
    {
        for (const TSchemaClass& sub : SchemaClasses) {
            bool named = false;
            if (c.name == sub.base && Agrees(dictionary, sub, named, &c) && named)
                return true;
        }
        return false;
    }

    static bool FixesAKindName(const TSchemaClass& c)
    {
        for (const auto& fixed : c.fixed) {
            if (IsKindKey(fixed.first))
                return true;
        }
        return false;
    }

    // Whether every name the class fixes that the dictionary holds a name
    // under is the one it fixes.
    bool FixedNamesAgree(const Quillon::CPdfDictionary& dictionary, const TSchemaClass& c) const
    {
        for (const auto& [key, value] : c.fixed) {
            const std::string present = KindName(dictionary, key);
            if (!present.empty() && present != value)
                return false;
        }
        return true;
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

    // A class below `className` whose own kind name (one its base does not
    // fix) the dictionary holds, its other kind names agreeing; "" for none.
    std::string SubclassNamed(const Quillon::CPdfDictionary& dictionary, const std::string& className) const
    {
        for (const TSchemaClass& c : SchemaClasses) {
            bool below = false;
            for (auto base = m_classes.find(c.base); !below && base != m_classes.end();
                 base = m_classes.find(base->second->base))
                below = base->first == className;
            if (!below)
                continue;
            bool named = false;
            if (Agrees(dictionary, c, named, m_classes.at(c.base)) && named)
                return c.name;
        }
        return std::string();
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

    // The class for a dictionary reached where `hint` is expected; with
    // `handedOut` a getter of that class handed the dictionary out.
    std::string ChooseClass(const Quillon::CPdfDictionary& dictionary, const std::string& hint,
                            bool handedOut) const
    {
        bool named = false;
        if (!hint.empty()) {
            const auto found = m_classes.find(hint);
            if (found == m_classes.end())
                return std::string(); // a class whose schema has not landed
            const std::string typed = ByTypeNumber(dictionary, hint);
            if (!typed.empty())
                return typed;
            // The position gives the class, refined to a subtype. A getter's
            // wrapper is filed under the getter's class whatever the
            // dictionary's own names say (an /EF stream that says
            // /EmbeddedFiles); only a dictionary reached untyped whose own
            // names contradict its position (a stream where a union's
            // dictionary alternative stands) is told by its names.
            const std::string refined = Refine(dictionary, hint);
            if (handedOut || refined != hint || Agrees(dictionary, *found->second, named))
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
            m_pending.push_back({Tsl::CPtr<CValue>(value), nullptr, hint});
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
    void PushItem(Quillon::AutoTypified::ITypifiedItem* item, const char* className) { Dictionary(item, className); }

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

    // The typed item of the class chosen for the dictionary: the getter's
    // own item where the class is the getter's, else the getter's item down
    // cast step by step to the subtype chosen (a down-cast that refuses
    // leaves the class reached), else a new item of the class over the
    // value. `className` becomes the class of the item given.
    Tsl::CPtr<Quillon::AutoTypified::ITypifiedItem> Typify(const TPending& pending, CValue* value,
                                                           std::string& className) const
    {
        using TItem = Quillon::AutoTypified::ITypifiedItem;
        if (pending.item && className == pending.className)
            return pending.item;
        if (pending.item && !pending.className.empty()) {
            std::vector<std::string> path; // the classes below the getter's, the chosen one first
            std::string at = className;
            for (auto c = m_classes.find(at); c != m_classes.end() && at != pending.className; c = m_classes.find(at)) {
                path.push_back(at);
                at = c->second->base;
            }
            Tsl::CPtr<TItem> current = at == pending.className ? pending.item : nullptr;
            for (auto step = path.rbegin(); current && step != path.rend(); ++step) {
                const TClassWalk* walk = ClassWalkOf(at);
                Tsl::CPtr<TItem> next;
                if (!walk || !walk->downCast || !walk->downCast(*current, *step, next))
                    current = nullptr; // no down-cast to that subtype: a new item of the class
                else if (!next)
                    break; // the down-cast refuses the dictionary: the class reached
                else
                    current = next, at = *step;
            }
            if (current) {
                className = at;
                return current;
            }
        }
        Tsl::CPtr<CItem> made = Wrap(value, className);
        return Tsl::CPtr<TItem>(made ? dynamic_cast<TItem*>(made.Get()) : nullptr);
    }

    void Visit(const TPending& pending)
    {
        Tsl::CPtr<CValue> value = pending.value;
        if (pending.item)
            value = Tsl::CheckedCast<CItem>(pending.item.Get())->GetPdfValue();
        Tsl::CPtr<Quillon::CPdfObject> object;
        Quillon::CPdfDictionary* dictionary = DictionaryOf(value.Get(), &object);
        if (!dictionary)
            return;
        // Each object once, each direct dictionary once.
        const std::int64_t id = object ? -object->GetReferenceKey() - 1 : dictionary->CObjectUniqueId::Get();
        if (!m_seen.insert(id).second)
            return;
        std::string className = ChooseClass(*dictionary, pending.className, static_cast<bool>(pending.item));
        Tsl::CPtr<Quillon::AutoTypified::ITypifiedItem> item =
            className.empty() ? nullptr : Typify(pending, value.Get(), className);
        const TClassWalk* walk = item ? ClassWalkOf(className) : nullptr;
        TClassCount& count = m_result.classes[walk ? className : std::string()];
        ++count.dictionaries;
        if (walk) {
            const std::string below = SubclassNamed(*dictionary, className);
            if (!below.empty())
                ++m_result.filedAbove[className + " < " + below];
        }
        std::set<std::string> known;
        if (walk) {
            for (const TSchemaClass* c = m_classes.at(className); c;) {
                for (const TSchemaKey& key : c->keys) {
                    known.insert(key.key);
                    ++count.keysRead;
                    Guarded([&] { CheckKind(*dictionary, key, count); });
                }
                for (const auto& fixed : c->fixed)
                    known.insert(fixed.first);
                const auto base = m_classes.find(c->base);
                c = base == m_classes.end() ? nullptr : base->second;
            }
            m_current = &count;
            Guarded([&] { walk->walk(*this, *item); });
            m_current = nullptr;
        }
        for (std::int32_t i = 0; i < dictionary->GetCount(); ++i) {
            Tsl::CString key;
            dictionary->GetKeyAt(key, i);
            if (known.count(key.Std()) != 0)
                continue;
            if (walk)
                ++count.customKeys;
            // What a key the class does not know holds is walked untyped.
            PushHeld(dictionary->GetValueAt(i));
        }
    }

    // Whether the key holds a value of a kind the schema allows; a key of
    // an array group may hold its single element.
    void CheckKind(const Quillon::CPdfDictionary& dictionary, const TSchemaKey& schemaKey, TClassCount& count) const
    {
        CValue* stored = dictionary.Lookup(Tsl::CString(schemaKey.key));
        if (!stored)
            return;
        const std::string group(schemaKey.group);
        Tsl::CPtr<CValue> resolved;
        stored->Resolve(resolved, Document());
        const bool single = (group == "streamarray" || group == "dictarray" || group == "scalararray") && resolved &&
                            resolved->GetType() != Quillon::PdfValueArray;
        if (!single && !KindAgrees(schemaKey.kind, stored, resolved.Get())) {
            ++count.wrongKind;
            ++count.wrongKindKeys[schemaKey.key + std::string(" (") + KindWord(resolved.Get()) + ")"];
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

    Quillon::AutoTypified::CTypifiedObjectsFactory* m_factory;
    Quillon::CDocument* m_document;
    std::map<std::string, const TSchemaClass*> m_classes;
    std::deque<TPending> m_pending;
    std::set<std::int64_t> m_seen;
    TWalkResult m_result;
    // The class count of the dictionary whose keys are being read.
    TClassCount* m_current = nullptr;
};

} // namespace QuillonDicts
