// Giving every listing of the tree a page, or a node, of its own.
#include "Documents/PageTreeKids.h"
#include "Documents/PageTreeTools.h"
#include "Objects/DocumentImpl.h"
#include "Tsl/Array.h"
#include "Typified.KeyNames.h"
#include "Typified.PageObject.h"
#include "Typified.PageTreeItemArray.h"
#include "Typified.PageTreeNodeDict.h"
#include "Typified.PageTreeNodeDictImpl.h"
#include "Typified/TypifiedArray.h"
#include "Typified/TypifiedObjectManager.h"
#include "Values/PdfEntities.h"

namespace Quillon {

using AutoTypified::IPageObject;
using AutoTypified::IPageTreeItemArray;
using AutoTypified::IPageTreeNodeDict;
using namespace PageTree;

namespace {

// A node of its own in the place of the entry at the index, which lists the
// node again: a new object holding the node's entries but Parent, its Kids a
// new array naming the same kids, each of which is then met again in turn.
Tsl::CPtr<IPageTreeNodeDict> CopyNodeIntoEntry(IPageTreeItemArray& kids, std::int32_t index, IPageTreeNodeDict& node)
{
    auto& array = *Tsl::CheckedCast<AutoTypified::CTypifiedArray>(&kids);
    const AutoTypified::CTypifiedObjectManager& manager = array.GetObjectManager();
    CDocument* document = manager.GetDocument();
    CPdfDictionary* dictionary = DictionaryOf(&node);
    if (!document || !dictionary)
        return nullptr;
    const Tsl::CPtr<CPdfDictionary> held(dictionary);
    Tsl::CPtr<CPdfValue> reference = manager.CreateIndirectDictionary();
    Tsl::CPtr<IPageTreeNodeDict> copy;
    if (!manager.TryGetTypifiedNew<AutoTypified::CPageTreeNodeDictImpl>(reference.Get(), copy) || !copy)
        TSL_INTERNAL_ERROR();
    CPdfDictionary* entries = DictionaryOf(copy.Get());
    if (!entries)
        TSL_INTERNAL_ERROR();
    CPdfValueCreator& creator = document->GetValueCreator();
    Tsl::CString key;
    for (std::int32_t position = 0; position < dictionary->GetCount(); ++position) {
        dictionary->GetKeyAt(key, position);
        if (key == AutoTypified::Key_Parent)
            continue;
        CPdfValue* value = dictionary->GetValueAt(position);
        Tsl::CPtr<CPdfValue> resolved;
        if (key == AutoTypified::Key_Kids) {
            // Kids held in an object of their own would be shared by both.
            value->Resolve(resolved, document);
            if (!resolved || resolved->GetType() != PdfValueArray)
                continue;
            value = resolved.Get();
        }
        Tsl::CPtr<CPdfValue> clone;
        creator.CloneValue(clone, value);
        entries->SetAt(key, clone.Get());
    }
    array.Store(AutoTypified::CTypifiedArray::TPlace::Replace, index, reference);
    return copy;
}

} // namespace

std::int32_t ReplacePageListings(IPageTreeNodeDict& root,
                                 const std::function<Tsl::CPtr<IPageObject>(IPageObject& listed)>& replacement,
                                 const std::function<void(std::int64_t id)>& nodeListedAgain, std::int64_t* steps)
{
    struct TFrame {
        Tsl::CPtr<IPageTreeNodeDict> node;
        Tsl::CPtr<IPageTreeItemArray> kids;
        std::int64_t id = 0;
        // The node a copy stands for, which lies on the way with it (-1 for
        // none): a Kids entry of the copy naming that node is a loop.
        std::int64_t copyOf = -1;
        std::int32_t next = 0;
    };
    CNodeMeetings meetings;
    // Every page the walk has met, and every page it put in: a listing met
    // again is parted wherever it stands, in a copy of a node made on the
    // way too, at any depth.
    Tsl::CHashTable<std::int64_t> listed;
    listed.InitHashTable(InitialSetSize);
    Tsl::CArray<TFrame> stack;
    const auto leave = [&](const TFrame& frame) {
        meetings.Leave(frame.id);
        if (frame.copyOf >= 0)
            meetings.Leave(frame.copyOf);
    };
    const auto enter = [&](Tsl::CPtr<IPageTreeNodeDict> node, std::int64_t copyOf) {
        TFrame frame;
        frame.id = node->GetUniqueId();
        frame.kids = node->GetKids();
        frame.node = std::move(node);
        frame.copyOf = copyOf;
        if (copyOf >= 0)
            meetings.PutOnWay(copyOf);
        if (frame.kids)
            stack.Add(std::move(frame));
        else
            leave(frame);
    };
    meetings.Meet(root.GetUniqueId());
    enter(Tsl::CPtr<IPageTreeNodeDict>(&root), -1);
    std::int32_t replaced = 0;
    // A kid listed by two nodes may name either as its Parent: the one that
    // lists it now is its node.
    const auto claim = [](auto& kid, const TFrame& frame) {
        if (!CanBeNamed(*frame.node))
            return;
        Tsl::CPtr<IPageTreeNodeDict> parent = kid.GetParent();
        if (!parent || parent->GetUniqueId() != frame.id)
            kid.SetParent(frame.node.Get());
    };
    while (!stack.IsEmpty()) {
        TFrame& frame = stack[stack.GetSize() - 1];
        if (frame.next >= frame.kids->GetCount()) {
            leave(frame);
            stack.RemoveLast();
            continue;
        }
        const std::int32_t index = frame.next++;
        if (steps)
            ++*steps;
        const std::int32_t kind = KindOfKid(*frame.kids, index);
        if (kind == KidIsNode) {
            Tsl::CPtr<IPageTreeNodeDict> node = frame.kids->GetPageTreeNodeDictAt(index);
            if (!node)
                continue;
            std::int64_t copyOf = -1;
            switch (meetings.Meet(node->GetUniqueId())) {
            case TNodeMet::InItself:
                // A loop: the edits repair the tree (which takes it out)
                // before they part its listings.
                continue;
            case TNodeMet::Again:
                copyOf = node->GetUniqueId();
                nodeListedAgain(copyOf);
                node = CopyNodeIntoEntry(*frame.kids, index, *node);
                if (!node)
                    continue;
                ++replaced;
                meetings.Meet(node->GetUniqueId());
                break;
            case TNodeMet::First:
                break;
            }
            claim(*node, frame);
            enter(std::move(node), copyOf);
            continue;
        }
        Tsl::CPtr<IPageObject> page = kind == KidIsPage ? frame.kids->GetPageObjectAt(index) : nullptr;
        if (!page)
            continue;
        if (!listed.Add(page->GetUniqueId())) {
            if (Tsl::CPtr<IPageObject> other = replacement(*page)) {
                frame.kids->SetPageObjectAt(index, other.Get());
                listed.Add(other->GetUniqueId());
                ++replaced;
                page = other;
            }
        }
        claim(*page, frame);
    }
    return replaced;
}

} // namespace Quillon
