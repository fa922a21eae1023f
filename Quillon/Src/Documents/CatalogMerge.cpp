// The catalog merge of the operations between documents.
//
// Appending a document merges the source's catalog into the target's after
// every object of the source has been imported, so that the merge relinks
// and renames the target's copies (never the source's objects): the outline
// items of both documents form one list, the name trees and the Dests
// dictionary become one, a name the target holds already being renamed (and
// the imported links, actions and outline items that name it pointed at the
// new name), and the form fields of both documents stand in one form.
// Extracting or inserting a page copies a shorter list of entries and then
// drops those whose objects did not come over.
#include "Documents/MergeTools.h"
#include "Documents/PageListTools.h"
#include "Documents/PdfDocumentImpl.h"
#include "Documents/PdfDocumentsOperations.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectsManager.h"
#include "Tsl/HashTable.h"
#include "Typified.CatalogDict.h"
#include "Typified.FileTrailerDict.h"
#include "Typified.KeyNames.h"
#include "Typified/TypifiedItem.h"

#include <algorithm>
#include <set>
#include <vector>

namespace Quillon {

namespace {

const Tsl::CString OutlinesKey("Outlines");
const Tsl::CString NamesKey("Names");
const Tsl::CString DestsKey("Dests");
const Tsl::CString AcroFormKey("AcroForm");
const Tsl::CString FirstKey("First");
const Tsl::CString LastKey("Last");
const Tsl::CString NextKey("Next");
const Tsl::CString PrevKey("Prev");
const Tsl::CString CountKey("Count");
const Tsl::CString KidsKey("Kids");
const Tsl::CString FieldsKey("Fields");
const Tsl::CString FieldNameKey("T");
const Tsl::CString DefaultResourcesKey("DR");
const Tsl::CString DefaultAppearanceKey("DA");
const Tsl::CString SigFlagsKey("SigFlags");
const Tsl::CString CalculationOrderKey("CO");
const Tsl::CString XfaKey("XFA");
const Tsl::CString DestKey("Dest");
const Tsl::CString ActionKey("A");
const Tsl::CString AdditionalActionsKey("AA");
const Tsl::CString AnnotsKey("Annots");
const Tsl::CString ActionTypeKey("S");
const Tsl::CString ActionDestinationKey("D");

// The rules of the two key lists.
enum class TRule { CopyIfAbsent, AppendArray, Outlines, NameTrees, Destinations, Form };
// One row of a key list. The key is handed on for CopyIfAbsent and AppendArray; the merges behind
// the other four rules look up their own key constants, so changing the string in such a row does
// not change what is merged.
struct TKeyRule {
    const char* key;
    TRule rule;
};

// The rows run from top to bottom, and the order matters for Names, Dests and AcroForm, which
// stand here twice. The early CopyIfAbsent row serves a target without the entry; the late row
// then finds the two values equal and returns. Where the target has its own entry, the early row
// does nothing and the late one merges.
const TKeyRule MergedKeys[] = {
    {"Version", TRule::CopyIfAbsent},        {"PageLabels", TRule::CopyIfAbsent},
    {"Names", TRule::CopyIfAbsent},          {"Dests", TRule::CopyIfAbsent},
    {"ViewerPreferences", TRule::CopyIfAbsent}, {"PageLayout", TRule::CopyIfAbsent},
    {"PageMode", TRule::CopyIfAbsent},       {"Outlines", TRule::Outlines},
    {"Threads", TRule::AppendArray},         {"AA", TRule::CopyIfAbsent},
    {"URI", TRule::CopyIfAbsent},            {"AcroForm", TRule::CopyIfAbsent},
    {"StructTreeRoot", TRule::CopyIfAbsent}, {"MarkInfo", TRule::CopyIfAbsent},
    {"Lang", TRule::CopyIfAbsent},           {"SpiderInfo", TRule::CopyIfAbsent},
    {"OutputIntents", TRule::AppendArray},   {"PieceInfo", TRule::CopyIfAbsent},
    {"OCProperties", TRule::CopyIfAbsent},   {"Perms", TRule::CopyIfAbsent},
    {"Legal", TRule::CopyIfAbsent},          {"Names", TRule::NameTrees},
    {"Dests", TRule::Destinations},          {"AcroForm", TRule::Form},
};

// CopyCatalogEntries tells just AppendArray apart and treats any other rule as CopyIfAbsent, so a
// row with, say, TRule::Form would be copied here and not merged. Outlines, names, destinations
// and forms are left out of this list, while Metadata stands here and not in MergedKeys.
const TKeyRule CopiedKeys[] = {
    {"Version", TRule::CopyIfAbsent},        {"ViewerPreferences", TRule::CopyIfAbsent},
    {"PageLayout", TRule::CopyIfAbsent},     {"PageMode", TRule::CopyIfAbsent},
    {"Threads", TRule::AppendArray},         {"AA", TRule::CopyIfAbsent},
    {"URI", TRule::CopyIfAbsent},            {"Metadata", TRule::CopyIfAbsent},
    {"StructTreeRoot", TRule::CopyIfAbsent}, {"MarkInfo", TRule::CopyIfAbsent},
    {"Lang", TRule::CopyIfAbsent},           {"SpiderInfo", TRule::CopyIfAbsent},
    {"OutputIntents", TRule::AppendArray},   {"PieceInfo", TRule::CopyIfAbsent},
    {"OCProperties", TRule::CopyIfAbsent},   {"Legal", TRule::CopyIfAbsent},
};

// Deeper name trees, action chains and outline levels than this are not
// followed: no file needs them, and a crafted one must not exhaust the stack.
constexpr int MaxDepth = 64;

// The document decides where a reference is looked up: pass m_source for a value read from the
// source and m_target for one of the target. A null value gives a null result, so a failed Lookup
// can be passed in unchecked.
Tsl::CPtr<CPdfValue> Resolved(CPdfValue* value, CDocument* document)
{
    Tsl::CPtr<CPdfValue> resolved;
    if (value)
        value->Resolve(resolved, document);
    return resolved;
}

// The pointer returned holds no reference of its own. Callers often pass a temporary and go on
// using the dictionary after it is gone, so they rely on the object or container that holds the
// dictionary to keep it alive.
CPdfDictionary* AsDictionary(const Tsl::CPtr<CPdfValue>& value)
{
    return value && value->GetType() == PdfValueDictionary ? value->AsDictionary() : nullptr;
}

CPdfArray* AsArray(const Tsl::CPtr<CPdfValue>& value)
{
    return value && value->GetType() == PdfValueArray ? value->AsArray() : nullptr;
}

// A missing entry and one that is no integer both give 0, a real such as 3.0 included. Callers can
// therefore add or combine the result without testing for the entry first.
std::int64_t IntegerOf(CPdfDictionary& dictionary, const Tsl::CString& key, CDocument* document)
{
    Tsl::CPtr<CPdfValue> value = Resolved(dictionary.Lookup(key), document);
    return value && value->GetType() == PdfValueInt ? value->AsInt()->GetValue() : 0;
}

// One name of a name tree with its value, as stored.
struct TNamePair {
    // Held as raw bytes, so names are compared and sorted byte by byte, with no regard to the text
    // they stand for.
    std::string name;
    // Possibly a reference, and then one of the document the tree was read from: a value of the
    // source has to go through Clone before the target may hold it.
    Tsl::CPtr<CPdfValue> value;
};

// The pairs of the name tree under the node, leaves in order; a node met
// again and keys that are no strings are passed over.
void CollectNameTree(CPdfValue* node, CDocument* document, std::vector<TNamePair>& pairs,
                     Tsl::CHashTable<std::int64_t>& seen, int depth)
{
    CPdfDictionary* dictionary = AsDictionary(Resolved(node, document));
    // The depth is tested before the node is marked, so a node reached too deep can still be read
    // when a shorter path leads to it. Marking it before its kids are visited ends a tree that
    // loops back on itself. The root has depth 0, so nodes down to depth 64 are read.
    if (!dictionary || depth > MaxDepth || !seen.Add(dictionary->CObjectUniqueId::Get()))
        return;
    if (CPdfArray* names = AsArray(Resolved(dictionary->Lookup(NamesKey), document))) {
        // Names and values alternate. A last name without a value is dropped: of five elements, 0
        // and 1 form a pair, 2 and 3 form the next, and 4 is ignored.
        for (std::int32_t index = 0; index + 1 < names->GetSize(); index += 2) {
            CPdfString* key = names->GetAt(index)->GetResolvedString(document);
            if (key)
                pairs.push_back({BytesOfString(*key), Tsl::CPtr<CPdfValue>(names->GetAt(index + 1))});
        }
    }
    // A node with both Names and Kids gives its own pairs first and then those of its kids.
    if (CPdfArray* kids = AsArray(Resolved(dictionary->Lookup(KidsKey), document))) {
        for (std::int32_t index = 0; index < kids->GetSize(); ++index)
            CollectNameTree(kids->GetAt(index), document, pairs, seen, depth + 1);
    }
}

// Starts a new set of seen nodes for each tree, so a node that two trees share is read in both. A
// name that occurs twice in one tree is returned twice; it is for the caller to settle which pair
// counts.
std::vector<TNamePair> NameTreePairs(CPdfValue* root, CDocument* document)
{
    std::vector<TNamePair> pairs;
    Tsl::CHashTable<std::int64_t> seen;
    seen.InitHashTable(IdSetSize);
    CollectNameTree(root, document, pairs, seen, 0);
    return pairs;
}

} // namespace

// Values of the two documents

Tsl::CPtr<CPdfValue> CPdfDocumentsOperations::Clone(const CPdfValue* value)
{
    // What this code takes from the source passes through here before the target holds it, because
    // a document's values are made by its own creator. Values of the target are cloned as well
    // when they are put in a second place.
    Tsl::CPtr<CPdfValue> copy;
    GetTargetValueCreator().CloneValue(copy, value);
    return copy;
}

// This is the way from a value of the source to its imported copy: the reference is read from the
// source but resolved in the target. A direct dictionary gives null just as a missing value does,
// and the loops over outline items end on that null.
CPdfDictionary* CPdfDocumentsOperations::TargetDictionary(CPdfValue* value)
{
    if (!value || value->GetType() != PdfValueObjRef)
        return nullptr;
    return value->GetResolvedDictionary(m_target);
}

CPdfArray* CPdfDocumentsOperations::TargetArray(CPdfValue* value)
{
    if (!value || value->GetType() != PdfValueObjRef)
        return nullptr;
    return value->GetResolvedArray(m_target);
}

// A missing document, root or root object is an internal error, whereas a root object that holds
// no dictionary gives null. The callers have to be ready for that null.
CPdfDictionary* CPdfDocumentsOperations::GetCatalogDictionary(CPdfDocument* document)
{
    if (!document)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<AutoTypified::ICatalogDict> catalog = document->GetTrailer()->GetRoot();
    if (!catalog)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<CPdfObject> object = Tsl::CheckedCast<AutoTypified::CTypifiedItem>(catalog.Get())->GetBoundObject();
    if (!object)
        TSL_INTERNAL_ERROR();
    return AsDictionary(object->GetValue());
}

// The key lists

void CPdfDocumentsOperations::MergeCatalogs()
{
    CPdfDictionary* target = GetCatalogDictionary(m_target);
    CPdfDictionary* source = GetCatalogDictionary(m_source);
    // Kept for RewriteRenamedDestinations, which resolves this reference of the source in the
    // target to reach the imported outline items. It is null when the source has no outlines.
    m_sourceOutlines = source ? Tsl::CPtr<CPdfValue>(source->Lookup(OutlinesKey)) : nullptr;
    // A null catalog is not tested here: the first row goes to CopyEntryIfAbsent, which raises an
    // internal error for it.
    for (const TKeyRule& rule : MergedKeys) {
        switch (rule.rule) {
        case TRule::CopyIfAbsent:
            CopyEntryIfAbsent(target, source, rule.key);
            break;
        case TRule::AppendArray:
            AppendArrayEntries(target, source, rule.key);
            break;
        case TRule::Outlines:
            MergeOutlines(target, source);
            break;
        case TRule::NameTrees:
            MergeNameTrees(target, source);
            break;
        case TRule::Destinations:
            MergeDestinations(target, source);
            break;
        case TRule::Form:
            MergeForms(target, source);
            break;
        }
    }
}

void CPdfDocumentsOperations::CopyCatalogEntries()
{
    CPdfDictionary* target = GetCatalogDictionary(m_target);
    CPdfDictionary* source = GetCatalogDictionary(m_source);
    for (const TKeyRule& rule : CopiedKeys) {
        if (rule.rule == TRule::AppendArray)
            AppendArrayEntries(target, source, rule.key);
        else
            CopyEntryIfAbsent(target, source, rule.key);
    }
}

void CPdfDocumentsOperations::CopyEntryIfAbsent(CPdfDictionary* target, CPdfDictionary* source, const Tsl::CString& key)
{
    if (key.IsEmpty() || !target || !source)
        TSL_INTERNAL_ERROR();
    CPdfValue* value = source->Lookup(key);
    // The presence of the key decides, not what it holds: an entry of the target that leads
    // nowhere still keeps the source's out.
    if (!value || target->HasKey(key))
        return;
    target->SetAt(key, Clone(value).Get());
}

// A target without the key gets the source's whole value, two arrays are joined, and in any other
// case the target stays as it is. Elements are not compared, so [1 2] and [2 3] become [1 2 2 3].
void CPdfDocumentsOperations::AppendArrayEntries(CPdfDictionary* target, CPdfDictionary* source,
                                                 const Tsl::CString& key)
{
    if (key.IsEmpty() || !target || !source)
        TSL_INTERNAL_ERROR();
    CPdfValue* value = source->Lookup(key);
    if (!value)
        return;
    if (!target->HasKey(key)) {
        target->SetAt(key, Clone(value).Get());
        return;
    }
    CPdfArray* targetArray = AsArray(Resolved(target->Lookup(key), m_target));
    CPdfArray* sourceArray = AsArray(Resolved(value, m_source));
    if (!targetArray || !sourceArray)
        return;
    // The two values were resolved in different documents, so one shared array means that they
    // were mixed up, and appending would then change the source as well.
    if (targetArray == sourceArray)
        TSL_INTERNAL_ERROR();
    const std::int32_t count = sourceArray->GetSize();
    for (std::int32_t index = 0; index < count; ++index)
        targetArray->Add(Clone(sourceArray->GetAt(index)).Get());
}

// A reference dangles when the target has no object for it. A direct array dangles when all its
// elements do, so one live reference or a plain number among them keeps the whole array, while an
// empty array counts as dangling. An array behind a reference is judged by that reference alone.
bool CPdfDocumentsOperations::IsDanglingValue(CPdfValue* value)
{
    if (!value)
        return false;
    if (value->GetType() == PdfValueObjRef) {
        Tsl::CPtr<CPdfObject> object;
        value->AsObjRef()->GetObject(object, m_target);
        return !object;
    }
    if (value->GetType() != PdfValueArray)
        return false;
    CPdfArray* array = value->AsArray();
    for (std::int32_t index = 0; index < array->GetSize(); ++index) {
        if (!IsDanglingValue(array->GetAt(index)))
            return false;
    }
    return true;
}

void CPdfDocumentsOperations::RemoveDanglingCatalogEntries()
{
    CPdfDictionary* catalog = GetCatalogDictionary(m_target);
    if (!catalog)
        TSL_INTERNAL_ERROR();
    // The keys are gathered first and removed afterwards, because removing an entry inside the
    // loop would change the positions and the count it walks by.
    Tsl::CArray<Tsl::CString> dangling;
    Tsl::CString key;
    for (std::int32_t position = 0; position < catalog->GetCount(); ++position) {
        catalog->GetKeyAt(key, position);
        // The page tree is the target's own.
        if (key != AutoTypified::Key_Pages && IsDanglingValue(catalog->GetValueAt(position)))
            dangling.Add(key);
    }
    for (const Tsl::CString& name : dangling)
        catalog->RemoveKey(name);
}

// Outlines

void CPdfDocumentsOperations::MergeOutlines(CPdfDictionary* target, CPdfDictionary* source)
{
    if (!target || !source)
        TSL_INTERNAL_ERROR();
    CPdfValue* sourceOutlines = source->Lookup(OutlinesKey);
    if (!sourceOutlines)
        return;
    if (!target->HasKey(OutlinesKey)) {
        target->SetAt(OutlinesKey, Clone(sourceOutlines).Get());
        return;
    }
    Tsl::CPtr<CPdfValue> targetOutlinesValue(target->Lookup(OutlinesKey));
    CPdfDictionary* targetOutlines = AsDictionary(Resolved(targetOutlinesValue.Get(), m_target));
    // The source's outline dictionary, read where it is: only its entries are
    // read, its items are changed through their copies.
    CPdfDictionary* sourceRoot = AsDictionary(Resolved(sourceOutlines, m_source));
    // A source entry that leads to no dictionary has nothing to give, and this is settled before
    // the target's entry may be replaced below.
    if (!sourceRoot)
        return;
    if (!targetOutlines) {
        // The target's entry names nothing: the source's outlines take it.
        target->SetAt(OutlinesKey, Clone(sourceOutlines).Get());
        return;
    }
    // Read from the source's dictionary but resolved in the target from here on, so that the links
    // are changed in the copies. Without an imported first item the target's outlines stay as they
    // are.
    CPdfValue* sourceFirst = sourceRoot->Lookup(FirstKey);
    if (!TargetDictionary(sourceFirst))
        return;

    // The target's top-level items, and its last: its Last, or the end of
    // its list. The source's items stand among them already when the source
    // was appended before (its objects come again as the same copies): its
    // list is not linked in a second time, which would make it a ring.
    Tsl::CPtr<CPdfValue> last(targetOutlines->Lookup(LastKey));
    Tsl::CPtr<CPdfValue> end;
    Tsl::CHashTable<std::int64_t> listed;
    listed.InitHashTable(IdSetSize);
    for (Tsl::CPtr<CPdfValue> item(targetOutlines->Lookup(FirstKey)); TargetDictionary(item.Get());) {
        CPdfDictionary* dictionary = TargetDictionary(item.Get());
        // An item met again means that the list loops; the walk stops there, with `end` on the
        // last item that was new.
        if (!listed.Add(dictionary->CObjectUniqueId::Get()))
            break;
        end = item;
        item = dictionary->Lookup(NextKey);
    }
    // With A and B in the target, appending a source of C and D gives A B C D. Appending it again
    // finds C listed and leaves before the links, Last or Count are touched, so its items are not
    // counted twice either.
    if (listed.Contains(TargetDictionary(sourceFirst)->CObjectUniqueId::Get()))
        return;
    // Last is used when it leads to a dictionary, otherwise the item where the walk ended. When
    // the target's list is empty as well, `last` stays null and the source's items become the
    // whole list below.
    if (!TargetDictionary(last.Get()))
        last = end;

    // The source's top-level items, now under the target's outline
    // dictionary; the last of them ends the merged list.
    const bool targetNamed = targetOutlinesValue->GetType() == PdfValueObjRef;
    // Found by following Next and not by reading the source's own Last. It cannot stay null:
    // sourceFirst was seen to have a copy, so the loop runs at least once.
    Tsl::CPtr<CPdfValue> sourceLast;
    Tsl::CHashTable<std::int64_t> seen;
    seen.InitHashTable(IdSetSize);
    for (Tsl::CPtr<CPdfValue> item(sourceFirst); CPdfDictionary* dictionary = TargetDictionary(item.Get());) {
        if (!seen.Add(dictionary->CObjectUniqueId::Get()))
            break;
        // Parent has to be a reference, so it is written only if the target's catalog names its
        // outlines by one. Items further down keep their Parent, since the item above them has not
        // changed.
        if (targetNamed)
            dictionary->SetAt(AutoTypified::Key_Parent, Clone(targetOutlinesValue.Get()).Get());
        sourceLast = item;
        item = dictionary->Lookup(NextKey);
    }

    if (CPdfDictionary* lastItem = TargetDictionary(last.Get())) {
        // Both directions have to be linked. For A B and C D, B gets Next C and C gets Prev B; the
        // Last set further down then becomes D.
        lastItem->SetAt(NextKey, Clone(sourceFirst).Get());
        TargetDictionary(sourceFirst)->SetAt(PrevKey, Clone(last.Get()).Get());
    } else {
        // The target had no items: the source's first item opens the list, and an item that opens
        // a list has no Prev.
        targetOutlines->SetAt(FirstKey, Clone(sourceFirst).Get());
        TargetDictionary(sourceFirst)->RemoveKey(PrevKey);
    }
    targetOutlines->SetAt(LastKey, Clone(sourceLast.Get()).Get());
    // The open items of both lists.
    const std::int64_t count = std::max<std::int64_t>(IntegerOf(*targetOutlines, CountKey, m_target), 0) +
                               std::max<std::int64_t>(IntegerOf(*sourceRoot, CountKey, m_source), 0);
    // A negative Count marks closed outlines and enters the sum as 0: 3 and -2 give 3, while 3 and
    // 2 give 5. The source's number is read from its own dictionary, as that root is not part of
    // the merged list.
    Tsl::CPtr<CPdfInt> total = CPdfInt::Create(count);
    targetOutlines->SetAt(CountKey, total.Get());
}

// Name trees and destinations

void CPdfDocumentsOperations::MergeNameTrees(CPdfDictionary* target, CPdfDictionary* source)
{
    // Each tree of the source takes one of three ways: it is cloned whole if the target lacks that
    // tree, added name by name to the leaf an earlier merge recorded, or joined with the target's
    // pairs into a new leaf. The last way also starts the record that makes the next merge take
    // the second.
    if (!target || !source)
        TSL_INTERNAL_ERROR();
    CPdfValue* sourceNamesValue = source->Lookup(NamesKey);
    CPdfDictionary* sourceNames = AsDictionary(Resolved(sourceNamesValue, m_source));
    if (!sourceNames)
        return;
    CPdfValue* targetNamesValue = target->Lookup(NamesKey);
    // Copied over just now, when the target had none.
    if (targetNamesValue && targetNamesValue->IsEqual(sourceNamesValue))
        return;
    CPdfDictionary* targetNames = AsDictionary(Resolved(targetNamesValue, m_target));
    if (!targetNames) {
        // The target's entry is missing or leads to no dictionary, so there is nothing to keep and
        // the source's takes its place.
        target->SetAt(NamesKey, Clone(sourceNamesValue).Get());
        return;
    }

    Tsl::CString treeKey;
    for (std::int32_t position = 0; position < sourceNames->GetCount(); ++position) {
        sourceNames->GetKeyAt(treeKey, position);
        CPdfValue* sourceTree = sourceNames->GetValueAt(position);
        if (!targetNames->HasKey(treeKey)) {
            targetNames->SetAt(treeKey, Clone(sourceTree).Get());
            continue;
        }
        // Read in the source, so the pairs hold values of the source. A tree without usable pairs
        // leaves the target's tree as it is, without rewriting it.
        std::vector<TNamePair> sourcePairs = NameTreePairs(sourceTree, m_source);
        if (sourcePairs.empty())
            continue;
        // Handed to UniqueName beside the names already taken, so that a new name need not collide
        // with one that the source brings later in the same tree.
        std::set<std::string> sourceNamesTaken;
        for (const TNamePair& pair : sourcePairs)
            sourceNamesTaken.insert(pair.name);
        // Links, actions and outline items name entries of the Dests tree. A clash in another tree
        // renames its entry too, but that name is not noted for rewriting.
        const bool destinations = treeKey == DestsKey;
        const std::string key(treeKey.GetBuffer(), treeKey.GetLength());

        // The leaf an earlier merge wrote, as its record holds it: only the
        // source's names are added.
        CNameTreeRecord& record = m_target->GetNameTreeRecord();
        CPdfDictionary* leaf = AsDictionary(Resolved(targetNames->Lookup(treeKey), m_target));
        // A node with Kids is no leaf that a merge wrote, so it goes the long way. The record is
        // asked with the key, the dictionary's id and the array together, and when it finds no
        // tree for them the pairs are read anew.
        CPdfArray* leafNames = leaf && !leaf->HasKey(KidsKey) ? AsArray(Resolved(leaf->Lookup(NamesKey), m_target))
                                                              : nullptr;
        if (CNameTreeRecord::TTree* tree =
                leafNames ? record.Find(key, leaf->CObjectUniqueId::Get(), leafNames) : nullptr) {
            for (const TNamePair& pair : sourcePairs) {
                std::string name = pair.name;
                const auto same = tree->values.find(name);
                // The same name with an equal value is the same entry, as when a source is
                // appended twice, and is passed over. The same name with another value is a clash,
                // and the source's entry gets a new name.
                if (same != tree->values.end()) {
                    if (same->second->IsEqual(pair.value.Get()))
                        continue;
                    name = CNameTreeRecord::UniqueName(*tree, pair.name, sourceNamesTaken);
                    // emplace keeps the first new name noted for an old one, so a second pair of
                    // that name does not redirect the links again.
                    if (destinations)
                        m_renamedStrings.emplace(pair.name, name);
                } else if (tree->taken.count(name)) {
                    // The name is taken but has no value here to compare with, so it is handled as
                    // a clash.
                    name = CNameTreeRecord::UniqueName(*tree, pair.name, sourceNamesTaken);
                    if (destinations)
                        m_renamedStrings.emplace(pair.name, name);
                }
                Tsl::CPtr<CPdfString> string;
                GetTargetValueCreator().CreateStringFromBytes(string, reinterpret_cast<const BYTE*>(name.data()),
                                                              name.size());
                CNameTreeRecord::Add(*tree, name, string.Get(), Clone(pair.value.Get()).Get());
            }
            continue;
        }

        // Both documents have the tree: one flat tree of both, sorted, a
        // name of the source that the target holds already renamed.
        std::vector<TNamePair> targetPairs = NameTreePairs(targetNames->Lookup(treeKey), m_target);
        m_target->AddListingSteps(static_cast<std::int64_t>(targetPairs.size()));
        // The map brings the names into the order of their bytes, which a reader searching the
        // tree depends on. Where the target's tree holds a name twice, emplace keeps the first
        // value.
        std::map<std::string, Tsl::CPtr<CPdfValue>> merged;
        for (const TNamePair& pair : targetPairs)
            merged.emplace(pair.name, Clone(pair.value.Get()));
        std::set<std::string> taken;
        for (const auto& [name, value] : merged)
            taken.insert(name);
        for (const TNamePair& pair : sourcePairs) {
            std::string name = pair.name;
            if (taken.count(name)) {
                const auto same = merged.find(name);
                if (same != merged.end() && same->second->IsEqual(pair.value.Get()))
                    continue;
                // Say the target holds a and b, and the source holds another b and c: a and the
                // target's b stay, the source's b gets a new name, c comes in unchanged, and the
                // leaf ends with four names.
                name = UniqueName(pair.name, taken, sourceNamesTaken);
                if (destinations)
                    m_renamedStrings.emplace(pair.name, name);
            }
            taken.insert(name);
            merged.emplace(name, Clone(pair.value.Get()));
        }

        // Written as CollectNameTree reads it, a name followed by its value, so the four names of
        // such a tree make eight elements.
        Tsl::CPtr<CPdfArray> names;
        GetTargetValueCreator().CreateArray(names);
        for (const auto& [name, value] : merged) {
            Tsl::CPtr<CPdfString> string;
            GetTargetValueCreator().CreateStringFromBytes(string, reinterpret_cast<const BYTE*>(name.data()),
                                                          name.size());
            names->Add(string.Get());
            names->Add(value.Get());
        }
        Tsl::CPtr<CPdfDictionary> tree;
        GetTargetValueCreator().CreateDictionary(tree);
        tree->SetAt(NamesKey, names.Get());
        // The joined tree gets an object of its own, and the entry is pointed at it; the nodes of
        // the target's former tree are not edited.
        CPdfObject* object = m_target->GetObjectsManager().CreateNewObject();
        object->SetValue(tree.Get());
        Tsl::CPtr<CPdfObjRef> reference;
        CPdfObjRef::CreateForObject(reference, object);
        targetNames->SetAt(treeKey, reference.Get());
        // Resolved through the new reference, so that the id recorded is that of the dictionary
        // the next merge will find under this key. `merged` is moved into the record and must not
        // be read after this.
        if (CPdfDictionary* written = AsDictionary(Resolved(reference.Get(), m_target)))
            record.Start(key, written->CObjectUniqueId::Get(), *names, std::move(merged));
    }
}

void CPdfDocumentsOperations::MergeDestinations(CPdfDictionary* target, CPdfDictionary* source)
{
    if (!target || !source)
        TSL_INTERNAL_ERROR();
    CPdfValue* sourceValue = source->Lookup(DestsKey);
    CPdfValue* targetValue = target->Lookup(DestsKey);
    // A target without the entry was given the source's by the earlier row of MergedKeys, so a
    // missing or equal value leaves nothing to join.
    if (!sourceValue || !targetValue || targetValue->IsEqual(sourceValue))
        return;
    CPdfDictionary* sourceDests = AsDictionary(Resolved(sourceValue, m_source));
    CPdfDictionary* targetDests = AsDictionary(Resolved(targetValue, m_target));
    if (!sourceDests || !targetDests)
        return;
    // The target's names have to be complete before the first entry is added, and the source's
    // before the first new name is made, hence two loops ahead of the one that merges.
    std::set<std::string> taken;
    std::set<std::string> sourceTaken;
    Tsl::CString key;
    for (std::int32_t position = 0; position < targetDests->GetCount(); ++position) {
        targetDests->GetKeyAt(key, position);
        taken.insert(key.Std());
    }
    for (std::int32_t position = 0; position < sourceDests->GetCount(); ++position) {
        sourceDests->GetKeyAt(key, position);
        sourceTaken.insert(key.Std());
    }
    for (std::int32_t position = 0; position < sourceDests->GetCount(); ++position) {
        sourceDests->GetKeyAt(key, position);
        CPdfValue* value = sourceDests->GetValueAt(position);
        std::string name = key.Std();
        if (taken.count(name)) {
            CPdfValue* existing = targetDests->Lookup(key);
            // An equal value under the same key is the same destination and needs neither a second
            // entry nor a new name.
            if (existing && existing->IsEqual(value))
                continue;
            name = UniqueName(key.Std(), taken, sourceTaken);
            // Kept apart from m_renamedStrings because the two kinds of destination are told apart
            // by type: a name object looks in the Dests dictionary, a string in the name tree. The
            // same spelling may be renamed in one and not in the other.
            m_renamedNames.emplace(key.Std(), name);
        }
        taken.insert(name);
        targetDests->SetAt(Tsl::CString(name), Clone(value).Get());
    }
}

void CPdfDocumentsOperations::RewriteRenamedDestinations()
{
    // Has to run after the name trees and the destinations were merged, since they fill these two
    // maps. With both empty no page or outline item is visited.
    if (m_renamedStrings.empty() && m_renamedNames.empty())
        return;
    CPdfObjectsManager& objects = m_target->GetObjectsManager();
    for (const std::int64_t id : m_sourcePageIds) {
        // The id is that of a page in the source, and the copy in the target is what gets changed.
        // A page without a copy is skipped.
        Tsl::CPtr<CPdfObject> page = objects.CopyOf(id);
        if (CPdfDictionary* dictionary = page ? AsDictionary(page->GetValue()) : nullptr)
            RewriteDestinationsOf(*dictionary, true);
    }
    // The source's outline items, depth first.
    Tsl::CHashTable<std::int64_t> seen;
    seen.InitHashTable(IdSetSize);
    // A stack of its own takes the place of recursion. The int is the outline level: siblings
    // share it, so a long list does not run into MaxDepth, which limits nesting alone.
    std::vector<std::pair<Tsl::CPtr<CPdfValue>, int>> pending;
    if (CPdfDictionary* root = TargetDictionary(m_sourceOutlines.Get()))
        pending.emplace_back(Tsl::CPtr<CPdfValue>(root->Lookup(FirstKey)), 0);
    while (!pending.empty()) {
        // Copied out of the vector, because pop_back destroys the element and the pushes below may
        // move the rest.
        auto [item, depth] = pending.back();
        pending.pop_back();
        CPdfDictionary* dictionary = TargetDictionary(item.Get());
        if (!dictionary || depth > MaxDepth || !seen.Add(dictionary->CObjectUniqueId::Get()))
            continue;
        RewriteDestinationsOf(*dictionary, false);
        // The items of another document, from the merged list on, are not
        // this source's.
        if (CPdfValue* next = dictionary->Lookup(NextKey))
            pending.emplace_back(Tsl::CPtr<CPdfValue>(next), depth);
        // Pushed after Next and so taken before it: the children of an item come before its next
        // sibling.
        if (CPdfValue* first = dictionary->Lookup(FirstKey))
            pending.emplace_back(Tsl::CPtr<CPdfValue>(first), depth + 1);
    }
}

// Serves pages, annotations and outline items alike. `annotations` is true for pages and false in
// the call made for each annotation, so the recursion goes one level deep and no further.
void CPdfDocumentsOperations::RewriteDestinationsOf(CPdfDictionary& dictionary, bool annotations)
{
    // A destination named by the source's old name gets the new one.
    auto rewrite = [this](CPdfDictionary& holder, const Tsl::CString& key) {
        CPdfValue* value = holder.Lookup(key);
        if (!value)
            return;
        // The type picks the map, as a string and a name look in different places. An explicit
        // destination, given as an array with its page, carries no name and is left alone.
        if (value->GetType() == PdfValueString) {
            const auto renamed = m_renamedStrings.find(BytesOfString(*value->AsString()));
            if (renamed == m_renamedStrings.end())
                return;
            Tsl::CPtr<CPdfString> string;
            GetTargetValueCreator().CreateStringFromBytes(
                string, reinterpret_cast<const BYTE*>(renamed->second.data()), renamed->second.size());
            holder.SetAt(key, string.Get());
        } else if (value->GetType() == PdfValueName) {
            const auto renamed = m_renamedNames.find(value->AsName()->GetName().Std());
            if (renamed == m_renamedNames.end())
                return;
            Tsl::CPtr<CPdfName> name;
            GetTargetValueCreator().CreateNameFromString(name, Tsl::CString(renamed->second));
            holder.SetAt(key, name.Get());
        }
    };
    // An action and the actions of its Next chain: GoTo actions name their
    // destination under D. A GoToR or GoToE names a destination of another
    // file, which keeps its names: only the merged document's own are
    // renamed.
    Tsl::CHashTable<std::int64_t> seen;
    // Shared by all the actions of this dictionary, so one reached both from A and from AA, or
    // again through Next, is rewritten once, and a chain that loops comes to an end.
    seen.InitHashTable(IdSetSize);
    std::vector<std::pair<Tsl::CPtr<CPdfValue>, int>> actions;
    auto rewriteActions = [&](CPdfValue* first) {
        actions.emplace_back(Tsl::CPtr<CPdfValue>(first), 0);
        while (!actions.empty()) {
            auto [value, depth] = actions.back();
            actions.pop_back();
            Tsl::CPtr<CPdfValue> resolved = Resolved(value.Get(), m_target);
            // Next may hold one action or an array of them, and the array's elements go on the
            // same stack one level deeper. The level limits nested arrays too, which carry no id
            // in `seen`.
            if (CPdfArray* chain = AsArray(resolved)) {
                for (std::int32_t index = 0; index < chain->GetSize() && depth < MaxDepth; ++index)
                    actions.emplace_back(Tsl::CPtr<CPdfValue>(chain->GetAt(index)), depth + 1);
                continue;
            }
            CPdfDictionary* action = AsDictionary(resolved);
            if (!action || depth > MaxDepth || !seen.Add(action->CObjectUniqueId::Get()))
                continue;
            CPdfName* type = action->LookupName(ActionTypeKey);
            // The type governs the rewriting and not the walk: a GoTo that follows a URI action in
            // the chain is still reached through Next below.
            if (type && type->IsName("GoTo"))
                rewrite(*action, ActionDestinationKey);
            if (CPdfValue* next = action->Lookup(NextKey))
                actions.emplace_back(Tsl::CPtr<CPdfValue>(next), depth + 1);
        }
    };

    rewrite(dictionary, DestKey);
    if (CPdfValue* action = dictionary.Lookup(ActionKey))
        rewriteActions(action);
    // The entries of AA are actions keyed by the event that starts them, so the keys do not matter
    // here and each value is walked like A.
    if (CPdfDictionary* additional = AsDictionary(Resolved(dictionary.Lookup(AdditionalActionsKey), m_target))) {
        for (std::int32_t position = 0; position < additional->GetCount(); ++position)
            rewriteActions(additional->GetValueAt(position));
    }
    if (!annotations)
        return;
    CPdfArray* annots = AsArray(Resolved(dictionary.Lookup(AnnotsKey), m_target));
    for (std::int32_t index = 0; annots && index < annots->GetSize(); ++index) {
        if (CPdfDictionary* annotation = AsDictionary(Resolved(annots->GetAt(index), m_target)))
            RewriteDestinationsOf(*annotation, false);
    }
}

// Forms

void CPdfDocumentsOperations::MergeForms(CPdfDictionary* target, CPdfDictionary* source)
{
    if (!target || !source)
        TSL_INTERNAL_ERROR();
    CPdfValue* sourceValue = source->Lookup(AcroFormKey);
    CPdfValue* targetValue = target->Lookup(AcroFormKey);
    // Equal values mean that the form was copied whole by the earlier row of MergedKeys, or that
    // both entries already name the same form.
    if (!sourceValue || !targetValue || targetValue->IsEqual(sourceValue))
        return;
    CPdfDictionary* sourceForm = AsDictionary(Resolved(sourceValue, m_source));
    CPdfDictionary* targetForm = AsDictionary(Resolved(targetValue, m_target));
    if (!sourceForm || !targetForm)
        return;
    CPdfArray* sourceFields = AsArray(Resolved(sourceForm->Lookup(FieldsKey), m_source));
    // Without fields nothing else of the source's form is taken over either: its resources,
    // signature flags and calculation order serve its fields.
    if (!sourceFields || sourceFields->GetSize() == 0)
        return;
    CPdfArray* targetFields = GetOrCreateArrayEntry(*targetForm, FieldsKey, m_target, GetTargetValueCreator());

    // Fields of the same full name are one field: a top-level name of the
    // source that the target uses already is renamed in the copy. The
    // target's names are its record's, read once for many merges. A field
    // the form holds already (the source's, appended before) stays as it
    // is: its widgets on the pages appended again join it.
    CFieldNameRecord& taken = m_target->GetFieldNameRecord();
    // Has to come before the record is asked below, so that HoldsField and GetNames answer for the
    // fields that this array holds now.
    m_target->AddListingSteps(taken.Follow(*targetFields, *m_target));
    std::set<std::string> sourceTaken;
    for (std::int32_t index = 0; index < sourceFields->GetSize(); ++index) {
        if (CPdfDictionary* field = AsDictionary(Resolved(sourceFields->GetAt(index), m_source)))
            sourceTaken.insert(FieldNameOf(*field, m_source));
    }
    CPdfValue* sourceAppearance = sourceForm->Lookup(DefaultAppearanceKey);
    CPdfValue* targetAppearance = targetForm->Lookup(DefaultAppearanceKey);
    // True when the source has a default appearance and the target's is missing or different. With
    // equal ones the fields find the same value in the merged form, and nothing is written into
    // them.
    const bool ownAppearance =
        sourceAppearance && !(targetAppearance && targetAppearance->IsEqual(sourceAppearance));
    for (std::int32_t index = 0; index < sourceFields->GetSize(); ++index) {
        // The clone, resolved in the target, leads to the imported field. The new name and
        // appearance are therefore set on the copy, and the source's form stays untouched.
        Tsl::CPtr<CPdfValue> element = Clone(sourceFields->GetAt(index));
        CPdfDictionary* field = AsDictionary(Resolved(element.Get(), m_target));
        if (field) {
            // Tested before the name: a field the form already holds has its own name among those
            // taken and would otherwise be renamed for clashing with itself.
            if (taken.HoldsField(field->CObjectUniqueId::Get()))
                continue;
            std::string name = FieldNameOf(*field, m_target);
            // A field without a name cannot clash and is added without being given one.
            if (!name.empty() && taken.GetNames().count(name)) {
                name = taken.UniqueName(name, sourceTaken);
                Tsl::CPtr<CPdfString> string;
                GetTargetValueCreator().CreateStringFromBytes(string, reinterpret_cast<const BYTE*>(name.data()),
                                                              name.size());
                // Setting T on the top-level field is enough, because the full names of the fields
                // below it begin with this name.
                field->SetAt(FieldNameKey, string.Get());
            }
            // The form's default appearance the source's fields relied on.
            if (ownAppearance && !field->HasKey(DefaultAppearanceKey))
                field->SetAt(DefaultAppearanceKey, Clone(sourceAppearance).Get());
            // Recorded after the renaming, so that the record holds the name the field really
            // carries.
            taken.Add(field->CObjectUniqueId::Get(), name);
        }
        // An element that leads to no dictionary is added as well. It gets an entry of -1 and an
        // empty name in the record, so that what goes into the array and into the record keeps in
        // step.
        targetFields->Add(element.Get());
        if (!field)
            taken.Add(-1, std::string());
    }

    // The default resources the source's appearances name, where the
    // target's do not use the name already.
    if (CPdfValue* sourceResources = sourceForm->Lookup(DefaultResourcesKey)) {
        CPdfDictionary* targetResources = AsDictionary(Resolved(targetForm->Lookup(DefaultResourcesKey), m_target));
        CPdfDictionary* resources = AsDictionary(Resolved(sourceResources, m_source));
        // Resources are joined at the highest level the target lacks: the whole dictionary, then a
        // kind such as Font, then a single entry. If the target's Font has Helv and the source's
        // has Helv and F1, F1 alone is added and the target's Helv stays.
        if (!targetResources) {
            targetForm->SetAt(DefaultResourcesKey, Clone(sourceResources).Get());
        } else if (resources) {
            Tsl::CString kind;
            Tsl::CString name;
            for (std::int32_t position = 0; position < resources->GetCount(); ++position) {
                resources->GetKeyAt(kind, position);
                CPdfValue* sourceKind = resources->GetValueAt(position);
                CPdfDictionary* sourceEntries = AsDictionary(Resolved(sourceKind, m_source));
                CPdfDictionary* targetEntries = AsDictionary(Resolved(targetResources->Lookup(kind), m_target));
                if (!targetResources->HasKey(kind)) {
                    // The whole kind is cloned here. A kind that both have is joined entry by
                    // entry below, provided both are dictionaries; otherwise the target's stays as
                    // it is.
                    targetResources->SetAt(kind, Clone(sourceKind).Get());
                } else if (sourceEntries && targetEntries) {
                    for (std::int32_t entry = 0; entry < sourceEntries->GetCount(); ++entry) {
                        sourceEntries->GetKeyAt(name, entry);
                        if (!targetEntries->HasKey(name))
                            targetEntries->SetAt(name, Clone(sourceEntries->GetValueAt(entry)).Get());
                    }
                }
            }
        }
    }
    // NeedAppearances stays the target's: asking viewers to draw every field
    // anew would change how the target's own fields look.
    const std::int64_t flags =
        IntegerOf(*targetForm, SigFlagsKey, m_target) | IntegerOf(*sourceForm, SigFlagsKey, m_source);
    // The flags are bits, so those of both forms are kept: 1 and 2 give 3. With none set no entry
    // is written, and a form without SigFlags does not gain one.
    if (flags != 0) {
        Tsl::CPtr<CPdfInt> value = CPdfInt::Create(flags);
        targetForm->SetAt(SigFlagsKey, value.Get());
    }
    // CO lists fields by reference. They are cloned in the same way as the elements of Fields and
    // so lead to the same copies.
    AppendArrayEntries(targetForm, sourceForm, CalculationOrderKey);
    // An XFA form of the target would stand in for the fields and never show
    // the source's.
    targetForm->RemoveKey(XfaKey);
}

} // namespace Quillon
