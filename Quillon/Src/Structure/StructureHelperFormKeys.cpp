// The structure helper's keys of forms written anew: when a page is written
// back and the items a kept form gave are changed, the transformer writes a
// new form of them, and the structure's links to the form read (the
// StructParents key of its marked content, the StructParent of the form,
// the marked-content references that name its stream) go to the new form,
// or, while another place still paints the form read, to a key of the new
// form's own beside them.
#include "Highlevel/HighlevelContentItemsImpl.h"
#include "Structure/FormDraws.h"
#include "Structure/StructureHelperInternal.h"
#include "Structure/StructureTreeWalk.h"
#include "Typified.MarkedContentReferenceDict.h"
#include "Typified.ObjectReferenceDict.h"
#include "Typified.Type1FormDict.h"

#include <limits>

namespace HighlevelContent {

namespace {

// Each marked-content reference of the key's elements that names, with
// the MCID of its entry, the stream of a form of the key; a visit that
// answers false removes it. The references are found through the
// document's index of an element's many children.
void ForEachFormReference(
    CParentTree& tree, std::int32_t key,
    const std::function<bool(IStructureTreeElementDict&, IMarkedContentReferenceDict&, std::int32_t)>& visit,
    const std::set<std::int32_t>& skipped = {})
{
    // The key's array is found once; a visit changes the elements' K, not
    // the array.
    Tsl::CPtr<IStructureElementCollection> entries = tree.FindEntries(key);
    for (std::int32_t mcid = 0, count = entries ? entries->GetCount() : 0; mcid < count; ++mcid) {
        if (skipped.count(mcid))
            continue;
        Tsl::CPtr<IStructureTreeElementDict> element = mcid < entries->GetCount() ? entries->GetAt(mcid) : nullptr;
        if (!element)
            continue;
        Tsl::CPtr<CStructureElement> view(new CStructureElement(element.Get()));
        // From the last on: a removal moves none of those still to visit.
        const std::vector<int> found = view->FindChildrenNaming(key, mcid, false);
        if (found.empty())
            continue;
        Tsl::CPtr<IStructureTreeElementChildrenArray> kids = element->GetK();
        for (auto k = found.rbegin(); k != found.rend(); ++k) {
            Tsl::CPtr<IMarkedContentReferenceDict> mcr = kids->GetElementKind(*k) == 2 ? kids->GetMCRAt(*k) : nullptr;
            if (mcr && mcr->HasStm() && !visit(*element, *mcr, mcid))
                view->RemoveChild(*k);
        }
    }
}

std::int64_t FormId(IType1FormDict* form)
{
    Tsl::CPtr<IPdfObject> object = form ? form->GetObject() : nullptr;
    return object ? object->GetUniqueId() : 0;
}

// Whether the write-back's links go with the content: a page written for
// one listing of a page listed twice takes none of the structure, which
// stays with the page read (and its other listing).
bool Linked(const CFormKeyWriteBack& writeBack)
{
    return !writeBack.page || writeBack.structured;
}

// The document's structure tree root, for the write-back: each form written
// anew asks for it more than once.
Tsl::CPtr<IStructureTreeRootDict> RootFor(IPdfDocument* document, CFormKeyWriteBack& writeBack)
{
    if (!writeBack.root)
        writeBack.root = ExistingRoot(document);
    return writeBack.root;
}

} // namespace

CFormKeys CStructureHelper::KeyFormWrittenAnew(IType1FormDict& written, const CFormOccurrence* origin,
                                               std::int32_t first, std::int32_t count, CFormKeyWriteBack& writeBack)
{
    // Marked content of members that the logical structure knows by the
    // form's key stays under that key, or under a key of its own when the
    // form read is still painted elsewhere: what that place draws keeps its
    // entries.
    CFormKeys keys;
    std::int32_t& ownKey = keys.own;
    if (!Linked(writeBack) || !origin)
        return keys;
    if (origin->form->HasStructParents()) {
        // Items an earlier write-back gave a key of their own keep it (the
        // first such key, when runs written apart are joined again); the
        // run's other items come under it.
        std::set<std::int32_t> carried;
        for (std::int32_t i = first; i < first + count; ++i) {
            IContentItem* item = m_content->GetAt(i);
            IMarkedContentItems* marked = FormOccurrenceOf(item) == origin ? item->GetMarkedContentItems() : nullptr;
            const std::int32_t key = marked ? marked->GetFormStructParents() : -1;
            if (key >= 0 && key != origin->GetKey() && ownKey < 0)
                ownKey = key;
            if (key >= 0)
                carried.insert(key);
        }
        // A run written after another of the same items (the items parted
        // in two runs) takes a key of its own too: a key names one stream.
        if (ownKey < 0 && origin->carrier && origin->GetKey() >= 0) {
            const bool elsewhere = FormPaintedElsewhere(*origin, writeBack);
            keys.split = !elsewhere && writeBack.rewritten.count(origin) > 0;
            if (elsewhere || keys.split) {
                Tsl::CPtr<IStructureTreeRootDict> root = RootFor(m_document, writeBack);
                TSL_CHECK_INTERNAL(root);
                Tsl::CPtr<CParentTree> tree(new CParentTree(root.Get()));
                ownKey = tree->AllocateKey();
            }
        }
        written.SetStructParents(ownKey >= 0 ? ownKey : origin->form->GetStructParents());
        if (ownKey >= 0) {
            carried.erase(ownKey);
            keys.rekeyed = std::move(carried);
        }
    }
    KeyObjectWrittenAnew(written, *origin, first, count, writeBack, keys);
    return keys;
}

void CStructureHelper::KeyObjectWrittenAnew(IType1FormDict& written, const CFormOccurrence& origin, std::int32_t first,
                                            std::int32_t count, CFormKeyWriteBack& writeBack, CFormKeys& keys)
{
    // The key the items' form carries now: for a form that holds no marked
    // content of the structure's, the key the items themselves stand under
    // (that of the form read, or the new one an earlier write-back gave
    // them); else the key of the form an earlier write-back wrote, or of
    // the form read.
    IType1FormDict& read = *origin.form;
    std::int32_t before = -1;
    if (!read.HasStructParents()) {
        for (std::int32_t i = first; i < first + count && before < 0; ++i) {
            IContentItem* item = m_content->GetAt(i);
            IMarkedContentItems* marked = FormOccurrenceOf(item) == &origin ? item->GetMarkedContentItems() : nullptr;
            before = marked ? marked->GetFormStructParents() : -1;
        }
        if (before < 0)
            before = origin.GetKey();
    } else if (origin.writtenAs && origin.writtenAs->HasStructParent()) {
        before = static_cast<std::int32_t>(origin.writtenAs->GetStructParent());
    } else if (read.HasStructParent()) {
        before = static_cast<std::int32_t>(read.GetStructParent());
    }
    Tsl::CPtr<IStructureTreeRootDict> root = before >= 0 ? RootFor(m_document, writeBack) : nullptr;
    if (!root)
        return;
    // A key whose value is no element names nothing: the form written
    // carries none.
    Tsl::CPtr<CParentTree> tree(new CParentTree(root.Get()));
    Tsl::CPtr<IStructureTreeElementDict> element = tree->GetObjectEntry(before);
    if (!element)
        return;
    // The form read keeps its key while another place paints it; a key
    // given to a form written before in this write-back (the items parted
    // in two runs) stays with that form.
    const bool readCarries = read.HasStructParent() && read.GetStructParent() == before;
    keys.objectBefore = before;
    keys.objectTwin =
        writeBack.objectKeys.count(before) > 0 || (readCarries && FormPaintedElsewhere(origin, writeBack));
    keys.object = keys.objectTwin ? tree->AllocateObjectKey(element.Get()) : before;
    written.SetStructParent(keys.object);
    writeBack.objectKeys.insert(keys.object);
}

void CStructureHelper::RetargetObjectReferences(const CFormOccurrence& origin, std::int32_t first, std::int32_t count,
                                                IType1FormDict& written, const CFormKeys& keys,
                                                CFormKeyWriteBack& writeBack)
{
    Tsl::CPtr<IStructureTreeRootDict> root = keys.object >= 0 ? RootFor(m_document, writeBack) : nullptr;
    Tsl::CPtr<IPdfObject> object = written.GetObject();
    if (!root || !object)
        return;
    Tsl::CPtr<CParentTree> tree(new CParentTree(root.Get()));
    Tsl::CPtr<IStructureTreeElementDict> element = tree->GetObjectEntry(keys.object);
    if (!element)
        return;
    // The forms that carried the key before: the form read, and the form an
    // earlier write-back wrote in its place.
    std::vector<IType1FormDict*> carriers;
    for (IType1FormDict* form : {origin.form.Get(), origin.writtenAs.Get()}) {
        const std::int64_t id = FormId(form);
        if (id && id != object->GetUniqueId() && form->HasStructParent() &&
            form->GetStructParent() == keys.objectBefore &&
            std::none_of(carriers.begin(), carriers.end(), [id](IType1FormDict* known) { return FormId(known) == id; }))
            carriers.push_back(form);
    }
    auto carrierOf = [&carriers](IObjectReferenceDict& reference) -> IType1FormDict* {
        Tsl::CPtr<IPdfObject> named = reference.GetObj();
        const std::int64_t id = named ? named->GetUniqueId() : 0;
        for (IType1FormDict* form : carriers)
            if (id && FormId(form) == id)
                return form;
        return nullptr;
    };
    IPageObject* page = writeBack.page.Get();
    const std::int64_t pageId = page ? page->GetUniqueId() : 0;
    auto pageOf = [&element](IObjectReferenceDict& reference) {
        Tsl::CPtr<IPageObject> pg = reference.HasPg() ? reference.GetPg() : element->GetPg();
        return pg ? pg->GetUniqueId() : 0;
    };
    // The references that name the forms before, from the last child on
    // (where the one that goes on from page to page stands), one for each
    // form: an element whose object references name each page's form holds
    // one for every page, and is not read whole at each.
    Tsl::CPtr<IStructureTreeElementChildrenArray> kids = element->GetK();
    std::vector<std::pair<std::int32_t, IType1FormDict*>> found;
    std::set<IType1FormDict*> met;
    for (std::int32_t k = kids ? kids->GetCount() : 0; k-- > 0 && met.size() < carriers.size();) {
        Tsl::CPtr<IObjectReferenceDict> reference = kids->GetElementKind(k) == 3 ? kids->GetOBJRAt(k) : nullptr;
        IType1FormDict* named = reference ? carrierOf(*reference) : nullptr;
        if (named && met.insert(named).second)
            found.emplace_back(k, named);
    }
    if (!keys.objectTwin) {
        // The form written alone carries the key: what named the forms
        // before names it, on the page it is painted on.
        for (const auto& [k, named] : found) {
            Tsl::CPtr<IObjectReferenceDict> reference = kids->GetOBJRAt(k);
            reference->SetObj(object.Get());
            if (page && pageOf(*reference) != pageId)
                reference->SetPg(page);
        }
        for (IType1FormDict* form : carriers)
            form->RemoveStructParent();
        return;
    }
    // Found from the last child on: each twin goes in before its reference
    // without moving those found before it.
    Tsl::CPtr<CStructureElement> view(new CStructureElement(element.Get()));
    for (const auto& [k, named] : found) {
        Tsl::CPtr<IObjectReferenceDict> twin = kids->InsertNewOBJR(k);
        TSL_CHECK_INTERNAL(twin);
        twin->SetObj(object.Get());
        if (page)
            twin->SetPg(page);
        view->ChildInserted(k);
        // The reference that stays names a page that paints the form it
        // names.
        Tsl::CPtr<IObjectReferenceDict> reference = kids->GetOBJRAt(k + 1);
        if (!page || !writeBack.draws || pageOf(*reference) != pageId)
            continue;
        const std::int32_t at = writeBack.draws->OtherPageDrawingForm(FormId(named), pageId);
        if (IPageObject* other = at >= 0 ? m_document->GetPage(at) : nullptr)
            reference->SetPg(other);
    }
    // The items of a form that holds no marked content of the structure's
    // stand under the key of the form written.
    if (origin.form->HasStructParents())
        return;
    for (std::int32_t i = first; i < first + count; ++i) {
        IContentItem* item = m_content->GetAt(i);
        IMarkedContentItems* marked = FormOccurrenceOf(item) == &origin ? item->GetMarkedContentItems() : nullptr;
        if (marked && marked->GetFormStructParents() == keys.objectBefore)
            marked->SetFormStructParents(keys.object);
    }
}

void CStructureHelper::RetargetFormReferences(const CFormOccurrence* origin, std::int32_t first, std::int32_t count,
                                              IType1FormDict* written, const CFormKeys& keys,
                                              CFormKeyWriteBack& writeBack)
{
    if (!origin || !Linked(writeBack))
        return;
    if (written && keys.object >= 0) {
        RetargetObjectReferences(*origin, first, count, *written, keys, writeBack);
        origin->writtenAs = written;
    }
    if (!origin->carrier)
        return;
    writeBack.rewritten.insert(origin);
    const std::int32_t readKey = origin->GetKey();
    Tsl::CPtr<IStructureTreeRootDict> root = RootFor(m_document, writeBack);
    Tsl::CPtr<ITypifiedStream> stream = written ? written->GetStream() : nullptr;
    const std::int64_t fromId = FormId(origin->form.Get());
    if (readKey < 0 || !root || !stream || !fromId)
        return;
    Tsl::CPtr<CParentTree> tree(new CParentTree(root.Get()));
    TFormRetarget retarget{*tree, *stream, writeBack.page.Get(), readKey, fromId, {}, {}};
    const bool twinned = RetargetItemLinks(first, count, keys, retarget);
    // The items are painted by the form read no more.
    origin->writtenAs = written;
    if (twinned && retarget.page) {
        // Moved once the page's items are written.
        CFormKeyWriteBack::TStaying& staying = writeBack.staying[{fromId, readKey}];
        staying.references.insert(staying.references.end(), retarget.staying.begin(), retarget.staying.end());
        staying.mcids.insert(retarget.stayingMcids.begin(), retarget.stayingMcids.end());
    }
    if (keys.own >= 0 || KeyPaintedElsewhere(*origin, writeBack))
        return;
    ClearEntriesNoItemCarries(*tree, readKey, CarriedMcids(*origin, readKey, writeBack));
}

bool CStructureHelper::RetargetItemLinks(std::int32_t first, std::int32_t count, const CFormKeys& keys,
                                         TFormRetarget& retarget)
{
    // The items' marks stand under the form read's key, or under the key of
    // their own that an earlier write-back gave them. A reference that
    // names, with the item's MCID, a form of the item's key (the form read,
    // or a form written before) names the form written now; under a key of
    // its own for the form written, a reference that names the form read
    // stays, for the places that still paint that form, and gets a twin that
    // names the form written, under the new key's entry of the same element.
    std::set<std::pair<std::int32_t, std::int32_t>> done;
    bool twinned = false;
    for (std::int32_t i = first; i < first + count; ++i) {
        IMarkedContentItems* marked = m_content->GetAt(i)->GetMarkedContentItems();
        const std::int32_t key = marked ? marked->GetFormStructParents() : -1;
        const bool rekey = keys.rekeyed.count(key) > 0;
        if (key < 0 || (!rekey && key != retarget.readKey && key != keys.own))
            continue;
        // The links of a run an earlier write-back wrote under a key of its
        // own move whole: what this write-back replaces painted that key.
        const TLinkMove move = !rekey                                  ? TLinkMove::Retarget
                               : keys.split || key != retarget.readKey ? TLinkMove::Move
                                                                       : TLinkMove::Twin;
        // The MCIDs of its entries, and of the sequences that painted
        // nothing that it carries, name the form written.
        Tsl::CPtr<IStructureElementCollection> entries;
        bool entriesFound = false;
        const auto retargetMcid = [&](std::int32_t mcid) {
            if (mcid < 0 || done.count({key, mcid}))
                return;
            // The key's array, found once for the item: a re-keying or a
            // retargeting changes other keys' arrays and the elements' K.
            if (!entriesFound) {
                entries = retarget.tree.FindEntries(key);
                entriesFound = true;
            }
            if (!entries || mcid >= entries->GetCount())
                return;
            done.insert({key, mcid});
            Tsl::CPtr<IStructureTreeElementDict> element = entries->GetAt(mcid);
            if (!element)
                return;
            if (rekey)
                RekeyEntry(retarget.tree, key, mcid, *element, keys.own, move == TLinkMove::Move);
            twinned = RetargetElementReferences(retarget, *element, key, mcid, move) || twinned;
        };
        for (IMarkedContentItem* entry : CMarkedContentItems::Read(*marked).entries)
            retargetMcid(entry ? entry->GetMCID() : -1);
        const CCarriedSequences* carried = CarriedSequencesOf(m_content->GetAt(i));
        if (carried)
            for (const CUnpaintedSequences* list : {&carried->before, &carried->after})
                ForEachUnpaintedMcid(*list, [&](std::int32_t at, std::int32_t mcid) {
                    if (at == key)
                        retargetMcid(mcid);
                });
        if (rekey) {
            marked->SetFormStructParents(keys.own);
            if (carried)
                for (const CUnpaintedSequences* list : {&carried->before, &carried->after})
                    for (const CUnpaintedSequence& sequence : *list)
                        if (sequence.enclosing && sequence.enclosing->GetFormStructParents() == key)
                            sequence.enclosing->SetFormStructParents(keys.own);
        }
    }
    return twinned;
}

void CStructureHelper::RekeyEntry(CParentTree& tree, std::int32_t key, std::int32_t mcid,
                                  IStructureTreeElementDict& element, std::int32_t ownKey, bool leaves)
{
    tree.SetEntry(ownKey, mcid, &element);
    // A moved link leaves its key's entry, which names nothing drawn any
    // more.
    if (leaves)
        tree.ClearEntry(key, mcid);
}

bool CStructureHelper::RetargetElementReferences(TFormRetarget& retarget, IStructureTreeElementDict& element,
                                                 std::int32_t key, std::int32_t mcid, TLinkMove move)
{
    Tsl::CPtr<CStructureElement> view(new CStructureElement(&element));
    Tsl::CPtr<IStructureTreeElementChildrenArray> kids = element.GetK();
    bool twinned = false;
    // From the last on: a twin put in after its reference moves none of
    // those still to visit.
    const std::vector<int> found = view->FindChildrenNaming(key, mcid, false);
    for (auto at = found.rbegin(); at != found.rend(); ++at) {
        const int k = *at;
        Tsl::CPtr<IMarkedContentReferenceDict> mcr = kids->GetElementKind(k) == 2 ? kids->GetMCRAt(k) : nullptr;
        if (!mcr || !mcr->HasStm())
            continue;
        if (move == TLinkMove::Retarget) {
            mcr->SetStm(&retarget.stream);
            view->ChildChanged(k);
            continue;
        }
        Tsl::CPtr<ITypifiedStream> stm = mcr->GetStm();
        Tsl::CPtr<IPdfObject> object = stm ? stm->GetObject() : nullptr;
        if (!object || (key == retarget.readKey && object->GetUniqueId() != retarget.fromId))
            continue;
        if (move == TLinkMove::Move) {
            mcr->SetStm(&retarget.stream);
            if (retarget.page)
                mcr->SetPg(retarget.page);
            view->ChildChanged(k);
            continue;
        }
        Tsl::CPtr<IMarkedContentReferenceDict> twin = kids->InsertNewMCR(k + 1);
        TSL_CHECK_INTERNAL(twin);
        twin->SetMCID(mcid);
        twin->SetStm(&retarget.stream);
        if (retarget.page)
            twin->SetPg(retarget.page);
        view->ChildInserted(k + 1);
        twinned = true;
        retarget.staying.emplace_back(Tsl::CPtr<IStructureTreeElementDict>(&element), mcr);
    }
    if (move == TLinkMove::Twin)
        retarget.stayingMcids.insert(mcid);
    return twinned;
}

void CStructureHelper::MoveStayingReferences(CFormKeyWriteBack& writeBack)
{
    if (writeBack.staying.empty())
        return;
    std::map<std::pair<std::int64_t, std::int32_t>, CFormKeyWriteBack::TStaying> staying;
    staying.swap(writeBack.staying);
    IPageObject* page = writeBack.page.Get();
    Tsl::CPtr<IStructureTreeRootDict> root = RootFor(m_document, writeBack);
    if (!page || !writeBack.draws || !root)
        return;
    Tsl::CPtr<CParentTree> tree(new CParentTree(root.Get()));
    for (const auto& [form, references] : staying) {
        const std::int32_t at = writeBack.draws->OtherPageDrawingForm(form.first, page->GetUniqueId());
        if (IPageObject* other = at >= 0 ? m_document->GetPage(at) : nullptr)
            MoveStayingReferencesTo(*tree, form.second, form.first, *page, references, *other);
    }
}

void CStructureHelper::MoveStayingReferencesTo(CParentTree& tree, std::int32_t readKey, std::int64_t fromId,
                                               IPageObject& written, const CFormKeyWriteBack::TStaying& staying,
                                               IPageObject& other)
{
    // A reference that stays names a page that paints the form read: its
    // own Pg, else its element's, names the page written no more.
    const std::int64_t writtenId = written.GetUniqueId();
    auto move = [&](IStructureTreeElementDict& element, IMarkedContentReferenceDict& mcr) {
        Tsl::CPtr<IPageObject> pg = mcr.HasPg() ? mcr.GetPg() : element.GetPg();
        if (pg && pg->GetUniqueId() == writtenId)
            mcr.SetPg(&other);
    };
    // Those the runs' twins stand beside name the form read: each MCID
    // twinned is looked over no more.
    for (const auto& [element, mcr] : staying.references)
        move(*element, *mcr);
    ForEachFormReference(
        tree, readKey,
        [&](auto& element, auto& mcr, std::int32_t) {
            Tsl::CPtr<ITypifiedStream> stm = mcr.GetStm();
            Tsl::CPtr<IPdfObject> object = stm ? stm->GetObject() : nullptr;
            if (object && object->GetUniqueId() == fromId)
                move(element, mcr);
            return true;
        },
        staying.mcids);
}

void CStructureHelper::ClearEntriesNoItemCarries(CParentTree& tree, std::int32_t key,
                                                 const std::set<std::int32_t>& carried)
{
    // The form written is all that paints the key now: an entry whose MCID
    // none of its items carries any more (an item deleted while another
    // place still drew the form, or moved out with its marked content
    // dropped) names nothing drawn, and goes, with the references of its
    // element to the forms of the key.
    ForEachFormReference(tree, key, [&carried](auto&, auto&, std::int32_t mcid) { return carried.count(mcid) > 0; });
    for (std::int32_t mcid = 0, entries = tree.GetEntryCount(key); mcid < entries; ++mcid)
        if (!carried.count(mcid) && tree.GetEntry(key, mcid))
            tree.ClearEntry(key, mcid);
}

void CStructureHelper::DropFormsNoPageDraws()
{
    if (m_namedFormsLeft.empty() || !m_pageId)
        return;
    std::vector<Tsl::CPtr<IType1FormDict>> forms;
    forms.swap(m_namedFormsLeft);
    Guarded([&] {
        // The forms the content still draws (its items put back, or some
        // left): their references stay, or went to the forms written.
        std::set<std::int64_t> drawn;
        for (std::int32_t i = 0, size = m_content->GetSize(); i < size; ++i)
            for (const CFormOccurrence* at = FormOccurrenceOf(m_content->GetAt(i)); at; at = at->outer.get())
                drawn.insert(FormId(at->form.Get()));
        Tsl::CPtr<IStructureTreeRootDict> root = ExistingRoot(m_document);
        if (!root)
            return;
        const std::shared_ptr<const CFormDraws> draws = CFormDraws::Of(*m_document);
        Tsl::CPtr<CParentTree> tree(new CParentTree(root.Get()));
        std::set<std::int64_t> done;
        for (const Tsl::CPtr<IType1FormDict>& form : forms) {
            const std::int64_t id = FormId(form.Get());
            if (!id || !done.insert(id).second || drawn.count(id) || !form->HasStructParent())
                continue;
            // Drawn by another page still, the form is named on that page.
            const std::int32_t other = draws->OtherPageDrawingForm(id, m_pageId);
            const std::int64_t key = form->GetStructParent();
            Tsl::CPtr<IStructureTreeElementDict> dict = key >= 0 && key <= std::numeric_limits<std::int32_t>::max()
                                                            ? tree->GetObjectEntry(static_cast<std::int32_t>(key))
                                                            : nullptr;
            Tsl::CPtr<IStructureElement> element(dict ? new CStructureElement(dict.Get()) : nullptr);
            Tsl::CPtr<IStructureTreeElementChildrenArray> kids = dict ? dict->GetK() : nullptr;
            for (std::int32_t k = kids ? kids->GetCount() : 0; element && k-- > 0;) {
                Tsl::CPtr<IObjectReferenceDict> reference = kids->GetElementKind(k) == 3 ? kids->GetOBJRAt(k) : nullptr;
                Tsl::CPtr<IPdfObject> named = reference ? reference->GetObj() : nullptr;
                if (!named || named->GetUniqueId() != id)
                    continue;
                if (other >= 0) {
                    Tsl::CPtr<IPageObject> pg = reference->HasPg() ? reference->GetPg() : dict->GetPg();
                    if (pg && pg->GetUniqueId() == m_pageId)
                        reference->SetPg(m_document->GetPage(other));
                    continue;
                }
                if (element->GetChildCount() == 1)
                    Detach(element.Get());
                else
                    RemoveChildAt(element.Get(), k);
                break;
            }
            if (other < 0)
                form->RemoveStructParent();
        }
    });
}

bool CStructureHelper::KeyPaintedElsewhere(const CFormOccurrence& origin, CFormKeyWriteBack& writeBack)
{
    // Another form of the key, here or on another page, draws its entries
    // too.
    const std::int32_t key = origin.GetKey();
    for (const auto& [form, records] : writeBack.records)
        for (const CFormOccurrence* record : records)
            if (record != &origin && record->GetKey() == key && !writeBack.rewritten.count(record))
                return true;
    IPageObject* page = writeBack.page.Get();
    return !page || !writeBack.draws || writeBack.draws->PagesDrawingKey(key, page->GetUniqueId()) > 0;
}

const std::set<std::int32_t>& CStructureHelper::CarriedMcids(const CFormOccurrence& origin, std::int32_t key,
                                                             CFormKeyWriteBack& writeBack)
{
    auto known = writeBack.carried.find(&origin);
    if (known != writeBack.carried.end())
        return known->second;
    std::set<std::int32_t>& carried = writeBack.carried[&origin];
    for (std::int32_t i = 0, size = m_content->GetSize(); i < size; ++i) {
        IContentItem* item = m_content->GetAt(i);
        IMarkedContentItems* marked = item ? item->GetMarkedContentItems() : nullptr;
        if (!IsItemWithin(item, &origin) || !marked || marked->GetFormStructParents() != key)
            continue;
        for (IMarkedContentItem* entry : CMarkedContentItems::Read(*marked).entries)
            if (entry && entry->GetMCID() >= 0)
                carried.insert(entry->GetMCID());
        if (const CCarriedSequences* sequences = CarriedSequencesOf(item))
            for (const CUnpaintedSequences* list : {&sequences->before, &sequences->after})
                ForEachUnpaintedMcid(*list, [&](std::int32_t at, std::int32_t mcid) {
                    if (at == key)
                        carried.insert(mcid);
                });
    }
    return carried;
}

bool CStructureHelper::FormPaintedElsewhere(const CFormOccurrence& origin, CFormKeyWriteBack& writeBack)
{
    Tsl::CPtr<IPdfObject> object = origin.form->GetObject();
    if (!object || !RootFor(m_document, writeBack))
        return false;
    const std::int64_t id = object->GetUniqueId();
    if (!writeBack.recordsRead) {
        // One walk over the content: every record of a form that is no
        // group, by its form.
        writeBack.recordsRead = true;
        for (std::int32_t i = 0, size = m_content->GetSize(); i < size; ++i) {
            for (const CFormOccurrence* at = FormOccurrenceOf(m_content->GetAt(i)); at; at = at->outer.get()) {
                Tsl::CPtr<IPdfObject> form = at->carrier ? at->form->GetObject() : nullptr;
                if (form && !writeBack.records[form->GetUniqueId()].insert(at).second)
                    break;
            }
        }
    }
    for (const CFormOccurrence* record : writeBack.records[id]) {
        if (record != &origin && !record->IsWithin(&origin) && !origin.IsWithin(record) &&
            !writeBack.rewritten.count(record))
            return true;
    }
    if (!writeBack.page)
        return false;
    if (!writeBack.draws)
        writeBack.draws = CFormDraws::Of(*m_document);
    return writeBack.draws->PagesDrawingForm(id, writeBack.page->GetUniqueId()) > 0;
}

} // namespace HighlevelContent
