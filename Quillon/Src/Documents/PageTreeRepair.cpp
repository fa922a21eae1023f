// The walk over the whole tree that makes every Count true, and the same
// walk reading what the tree lists again, writing nothing.
#include "Base/CheckFile.h"
#include "Base/QuillonMessages.h"
#include "Documents/PageTreeKids.h"
#include "Documents/PageTreeTools.h"
#include "Objects/DocumentImpl.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectsManager.h"
#include "Tsl/Array.h"
#include "Tsl/HashTable.h"
#include "Tsl/Map.h"
#include "Typified.KeyNames.h"
#include "Typified.PageTreeNodeDict.h"
#include "Values/PdfEntities.h"

#include <algorithm>
#include <limits>

namespace Quillon {

using AutoTypified::IPageTreeNodeDict;
using namespace PageTree;

namespace {

// The value under a key of a node, references followed; none where the
// object it names cannot be read (an object stream whose header does not say
// where the object stands): a reader passes over it, and a save is not
// refused for it.
CPdfValue* ReadableValueAt(CPdfDictionary& node, const Tsl::CString& key, CDocument& document)
{
    CPdfValue* value = nullptr;
    if (!PassingOverDamage([&] { value = node.GetResolvedValue(key, &document); }))
        value = nullptr;
    return value;
}

// One node of the walks over the raw tree, with what was counted below it so
// far: its pages and its listings (itself, its kids, and theirs).
struct TRepairFrame {
    Tsl::CPtr<CPdfDictionary> node;
    Tsl::CPtr<CPdfArray> kids;
    std::int64_t id = 0;
    std::int32_t next = 0;
    std::int64_t pages = 0;
    std::int64_t listings = 1;
    // The node's object, if it has one (none for a node written straight
    // into Kids until the repair gives it one): a kid the repair gives an
    // object, and every kid of a node given one, names it as its Parent
    // where it names none.
    Tsl::CPtr<CPdfObject> object;
    bool made = false;
};

// A walk over every node of the raw tree, meeting nodes as CNodeMeetings
// does: the repair (which makes each Count true, takes out a node met inside
// itself and gives missing Kids an empty array), or, without writing, the
// count of the listings the tree holds beyond its first listing of each
// node and page: the places a separation of listings gives a copy.
class CPageTreeRepair {
public:
    enum class TMode { Repair, CountOnly };

    CPageTreeRepair(CDocument& document, TMode mode) : m_document(document), m_repair(mode == TMode::Repair)
    {
        m_distinct.InitHashTable(InitialSetSize);
    }

    std::int64_t Run(CPdfDictionary* root, CPdfObject* rootObject)
    {
        // The root lies under no node: a Parent of its own names itself or
        // a node outside the tree, and goes in the repair.
        if (root->HasKey(AutoTypified::Key_Parent)) {
            if (m_repair)
                root->RemoveKey(AutoTypified::Key_Parent);
            else
                m_loops = true;
        }
        m_meetings.Meet(root->CObjectUniqueId::Get());
        m_distinct.Add(root->CObjectUniqueId::Get());
        Enter(root);
        m_stack[0].object = rootObject;
        std::int64_t pages = 0;
        while (!m_stack.IsEmpty()) {
            TRepairFrame& frame = m_stack[m_stack.GetSize() - 1];
            ++m_steps;
            if (frame.kids && frame.next < frame.kids->GetSize()) {
                VisitKid(frame);
                continue;
            }
            pages = frame.pages;
            m_listings = frame.listings;
            if (m_repair)
                SetCount(*frame.node, pages);
            else if (!HasCount(*frame.node, pages))
                m_countsTrue = false;
            m_meetings.Leave(frame.id);
            m_met.SetAt(frame.id, TMet{frame.pages, frame.listings});
            m_stack.RemoveAt(m_stack.GetSize() - 1);
            if (!m_stack.IsEmpty()) {
                TRepairFrame& parent = m_stack[m_stack.GetSize() - 1];
                parent.pages = SaturatedSum(parent.pages, pages);
                parent.listings = SaturatedSum(parent.listings, m_listings);
            }
        }
        return pages;
    }

    // After Run: the listings beyond the first of each node and page.
    std::int64_t GetRepeatedListings() const
    {
        return m_listings - static_cast<std::int64_t>(m_distinct.GetCount()) - m_unlisted;
    }
    // After a count: whether every node's Count is the number of its pages.
    bool AreCountsTrue() const { return m_countsTrue; }
    // After a count: whether a Kids entry lists a node it lies under, or the
    // root names a Parent.
    bool HasLoops() const { return m_loops; }
    // After a count: whether a Kids entry is a page or node written straight
    // into it.
    bool HasDirectKids() const { return m_direct; }
    // After a count: whether a Kids entry is neither a page nor a node.
    bool HasKidsOfNeitherKind() const { return m_neither; }
    // The Kids entries visited and the nodes left: the work of the pass.
    std::int64_t GetSteps() const { return m_steps; }

private:
    enum class TKid { Page, Node, Neither };
    struct TMet {
        std::int64_t pages = 0;
        std::int64_t listings = 0;
    };

    void Enter(CPdfDictionary* node)
    {
        TRepairFrame frame;
        frame.node = node;
        frame.id = node->CObjectUniqueId::Get();
        frame.kids = KidsOf(*node);
        m_stack.Add(std::move(frame));
    }

    // The node's Kids array; missing or no array, an empty one made in the
    // repair, none in the count. A single kid written in place of the array
    // (a page or a node, named or direct) becomes the array's only entry in
    // the repair, so that the page it leads to stays in the tree.
    Tsl::CPtr<CPdfArray> KidsOf(CPdfDictionary& node)
    {
        CPdfValue* kids = ReadableValueAt(node, AutoTypified::Key_Kids, m_document);
        if (kids && kids->GetType() == PdfValueArray)
            return Tsl::CPtr<CPdfArray>(kids->AsArray());
        if (!m_repair)
            return nullptr;
        Tsl::CPtr<CPdfArray> repaired;
        m_document.GetValueCreator().CreateArray(repaired);
        if (kids && kids->GetType() == PdfValueDictionary) {
            CPdfValue* written = node.Lookup(AutoTypified::Key_Kids);
            if (written->GetType() == PdfValueObjRef) {
                repaired->Add(written);
            } else {
                Tsl::CPtr<CPdfValue> copy;
                written->Clone(copy, &m_document.GetValueCreator());
                repaired->Add(copy.Get());
            }
        }
        node.SetAt(AutoTypified::Key_Kids, repaired.Get());
        return repaired;
    }

    void VisitKid(TRepairFrame& frame)
    {
        const std::int32_t index = frame.next++;
        const Tsl::CPtr<CPdfValue> kid = KidValue(frame.kids->GetAt(index), m_document);
        if (!kid || kid->GetType() != PdfValueDictionary) {
            CountPage(frame, MakeBlankPage(frame, index));
            return;
        }
        CPdfDictionary* dictionary = kid->AsDictionary();
        const TKid kind = Classify(*dictionary);
        if (kind == TKid::Neither) {
            CountPage(frame, MakeBlankPage(frame, index));
            return;
        }
        // A node's object is wanted only by the repair, as its kids' Parent.
        const bool direct = frame.kids->GetAt(index)->GetType() != PdfValueObjRef;
        Tsl::CPtr<CPdfObject> object;
        if (direct)
            dictionary = GiveObjectOfItsOwn(*frame.kids, index, *dictionary, object);
        else if (!direct && m_repair && kind == TKid::Node)
            frame.kids->GetAt(index)->AsObjRef()->GetObject(object, &m_document);
        const bool made = m_repair && direct && object;
        if ((made || frame.made) && frame.object)
            SetParent(*dictionary, *frame.object);
        if (kind == TKid::Page) {
            CountPage(frame, dictionary);
            return;
        }
        const std::int64_t id = dictionary->CObjectUniqueId::Get();
        switch (m_meetings.Meet(id)) {
        case TNodeMet::InItself:
            // Every node is then below no node of its own: no walk goes
            // round a loop.
            if (m_repair) {
                frame.kids->RemoveAt(index);
                --frame.next;
            } else {
                m_loops = true;
            }
            return;
        case TNodeMet::Again:
            // It stands for its pages here too, counted when it was left.
            if (const TMet* met = m_met.Lookup(id)) {
                frame.pages = SaturatedSum(frame.pages, met->pages);
                frame.listings = SaturatedSum(frame.listings, met->listings);
            }
            return;
        case TNodeMet::First:
            break;
        }
        m_distinct.Add(id);
        Enter(dictionary);
        m_stack[m_stack.GetSize() - 1].object = object;
        m_stack[m_stack.GetSize() - 1].made = made;
    }

    // A kid that is neither a page nor a node stands for one page, as the
    // walk reads it: the repair puts a blank page in its place (what the
    // page was is lost, and the host hears of it), so that the Counts it
    // writes are what the kids hold; the count notes it. Answers the page
    // made, null in the count.
    CPdfDictionary* MakeBlankPage(TRepairFrame& frame, std::int32_t index)
    {
        if (!m_repair) {
            m_neither = true;
            return nullptr;
        }
        CPdfValueCreator& creator = m_document.GetValueCreator();
        Tsl::CPtr<CPdfDictionary> page;
        creator.CreateDictionary(page);
        Tsl::CPtr<CPdfName> type;
        creator.CreateNameFromString(type, PageTypeName);
        page->SetAt(AutoTypified::Key_Type, type.Get());
        CPdfObject* object = m_document.GetObjectsManager().CreateNewObject();
        object->SetValue(page.Get());
        Tsl::CPtr<CPdfObjRef> reference;
        CPdfObjRef::CreateForObject(reference, object);
        frame.kids->SetAt(index, reference.Get());
        if (frame.object)
            SetParent(*page, *frame.object);
        m_document.Warning(MSG_QUILLON_BLANK_PAGE_FOR_KID, ERR_QUILLON_INVALID_FILE);
        return page.Get();
    }

    // A page or node written straight into Kids gets an object of its own
    // in the repair; the count notes it.
    CPdfDictionary* GiveObjectOfItsOwn(CPdfArray& kids, std::int32_t index, CPdfDictionary& written,
                                       Tsl::CPtr<CPdfObject>& made)
    {
        if (!m_repair) {
            m_direct = true;
            return &written;
        }
        CPdfDictionary* dictionary = nullptr;
        made = GiveKidObjectOfItsOwn(m_document, kids, index, dictionary);
        return dictionary;
    }

    // A Parent that names an object is left: what it names stays in the
    // file.
    static void SetParent(CPdfDictionary& kid, CPdfObject& parent)
    {
        const CPdfValue* written = kid.Lookup(AutoTypified::Key_Parent);
        if (written && written->GetType() == PdfValueObjRef)
            return;
        Tsl::CPtr<CPdfObjRef> reference;
        CPdfObjRef::CreateForObject(reference, &parent);
        kid.SetAt(AutoTypified::Key_Parent, reference.Get());
    }

    void CountPage(TRepairFrame& frame, CPdfDictionary* page)
    {
        frame.pages = SaturatedSum(frame.pages, 1);
        frame.listings = SaturatedSum(frame.listings, 1);
        if (page)
            m_distinct.Add(page->CObjectUniqueId::Get());
        else
            ++m_unlisted;
    }

    TKid Classify(CPdfDictionary& kid)
    {
        switch (m_repair ? ClassifyKid(m_document, kid) : KindOfKidAsRead(m_document, kid)) {
        case KidIsNode:
            return TKid::Node;
        case KidIsPage:
            return TKid::Page;
        default:
            return TKid::Neither;
        }
    }

    static bool HasCount(CPdfDictionary& node, std::int64_t pages)
    {
        const CPdfInt* count = node.LookupInteger(AutoTypified::Key_Count);
        return count && count->GetValue() == pages;
    }

    void SetCount(CPdfDictionary& node, std::int64_t pages)
    {
        if (!HasCount(node, pages))
            node.SetAt(AutoTypified::Key_Count, CPdfInt::Create(pages).Get());
    }

    CDocument& m_document;
    const bool m_repair;
    Tsl::CArray<TRepairFrame> m_stack;
    CNodeMeetings m_meetings;
    // What each node left stands for, for its listings met again.
    Tsl::CMap<std::int64_t, TMet> m_met;
    // The nodes and pages listed, each once; kids that are no dictionary
    // are listings of nothing listed before.
    Tsl::CHashTable<std::int64_t> m_distinct;
    std::int64_t m_unlisted = 0;
    std::int64_t m_listings = 0;
    bool m_countsTrue = true;
    std::int64_t m_steps = 0;
    bool m_loops = false;
    bool m_direct = false;
    bool m_neither = false;
};

} // namespace

bool CountAgreesWithKids(CDocument& document, CPdfDictionary& node, const Tsl::CHashTable<std::int64_t>* above,
                         std::int64_t& steps, Tsl::CArray<Tsl::CPtr<CPdfDictionary>>* nodeKids)
{
    const auto countOf = [&document](CPdfDictionary& dictionary, std::int64_t& count) {
        CPdfValue* value = ReadableValueAt(dictionary, AutoTypified::Key_Count, document);
        if (!value || value->GetType() != PdfValueInt)
            return false;
        count = value->AsInt()->GetValue();
        return count >= 0;
    };
    std::int64_t count = 0;
    CPdfValue* kidsValue = ReadableValueAt(node, AutoTypified::Key_Kids, document);
    if (!countOf(node, count) || !kidsValue || kidsValue->GetType() != PdfValueArray)
        return false;
    const Tsl::CPtr<CPdfArray> kids(kidsValue->AsArray());
    const std::int64_t id = node.CObjectUniqueId::Get();
    std::int64_t pages = 0;
    for (std::int32_t index = 0; index < kids->GetSize(); ++index) {
        ++steps;
        const Tsl::CPtr<CPdfValue> kid = KidValue(kids->GetAt(index), document);
        if (!kid || kid->GetType() != PdfValueDictionary ||
            KindOfKidAsRead(document, *kid->AsDictionary()) != KidIsNode) {
            pages = SaturatedSum(pages, 1);
            continue;
        }
        CPdfDictionary& dictionary = *kid->AsDictionary();
        const std::int64_t kidId = dictionary.CObjectUniqueId::Get();
        std::int64_t below = 0;
        if (kidId == id || (above && above->Contains(kidId)) || !countOf(dictionary, below))
            return false;
        pages = SaturatedSum(pages, below);
        if (nodeKids)
            nodeKids->Add(Tsl::CPtr<CPdfDictionary>(&dictionary));
    }
    return pages == count;
}

namespace PageTree {

bool CountsAgreeDown(CDocument& document, CPdfDictionary& root)
{
    // Depth first, each node's kids read in one pass that also finds the
    // nodes among them (pages are not fetched, only their Type read).
    struct TLevel {
        Tsl::CPtr<CPdfDictionary> node;
        Tsl::CArray<Tsl::CPtr<CPdfDictionary>> kids;
        std::size_t next = 0;
    };
    Tsl::CHashTable<std::int64_t> read;
    read.InitHashTable(InitialSetSize);
    Tsl::CHashTable<std::int64_t> onWay;
    onWay.InitHashTable(InitialSetSize);
    Tsl::CArray<TLevel> stack;
    std::int64_t steps = 0;
    // Enters the node unless it was read before; false where it disagrees
    // with its kids.
    const auto enter = [&](CPdfDictionary& node) {
        const std::int64_t id = node.CObjectUniqueId::Get();
        if (!read.Add(id))
            return true;
        onWay.Add(id);
        TLevel level;
        level.node = Tsl::CPtr<CPdfDictionary>(&node);
        if (!CountAgreesWithKids(document, node, &onWay, steps, &level.kids))
            return false;
        stack.Add(std::move(level));
        return true;
    };
    if (!enter(root))
        return false;
    while (!stack.IsEmpty()) {
        TLevel& level = stack[stack.GetSize() - 1];
        if (level.next >= level.kids.GetSize()) {
            onWay.Remove(level.node->CObjectUniqueId::Get());
            stack.RemoveAt(stack.GetSize() - 1);
            continue;
        }
        Tsl::CPtr<CPdfDictionary> kid = level.kids[level.next++];
        if (!enter(*kid))
            return false;
    }
    return true;
}

} // namespace PageTree

TTreeListings ReadTreeListings(CDocument& document, IPageTreeNodeDict* root)
{
    if (!root)
        TSL_INTERNAL_ERROR();
    TTreeListings listings;
    CPdfDictionary* dictionary = DictionaryOf(root);
    if (!dictionary)
        return listings;
    Tsl::CPtr<CPdfDictionary> held(dictionary);
    CPageTreeRepair count(document, CPageTreeRepair::TMode::CountOnly);
    count.Run(dictionary, nullptr);
    listings.repeated = count.GetRepeatedListings();
    listings.countsTrue = count.AreCountsTrue();
    listings.loops = count.HasLoops();
    listings.direct = count.HasDirectKids();
    listings.neither = count.HasKidsOfNeitherKind();
    listings.steps = count.GetSteps();
    return listings;
}

std::int32_t RepairPageTree(CDocument& document, IPageTreeNodeDict* root)
{
    if (!root)
        TSL_INTERNAL_ERROR();
    CPdfDictionary* dictionary = DictionaryOf(root);
    if (!dictionary)
        return 0;
    Tsl::CPtr<CPdfDictionary> held(dictionary);
    const std::int64_t pages = CPageTreeRepair(document, CPageTreeRepair::TMode::Repair).Run(dictionary, ObjectOf(*root).Get());
    return static_cast<std::int32_t>(std::min<std::int64_t>(pages, std::numeric_limits<std::int32_t>::max()));
}

} // namespace Quillon
