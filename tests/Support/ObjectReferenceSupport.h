// What the logical structure of a document says of the objects it names as a
// whole (by object references, OBJR) and of the keys objects carry, against
// what the pages draw: the check of the tests that write tagged pages back.
#pragma once

#include "Highlevel/HighlevelContentItemsImpl.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/HighlevelRenderer.h"
#include "Structure/ParentTree.h"
#include "Structure/StructureTreeWalk.h"
#include "Typified.CatalogDict.h"
#include "Typified.FileTrailerDict.h"
#include "Typified.ObjectReferenceDict.h"
#include "Typified.PageObject.h"
#include "Typified.ResourceDict.h"
#include "Typified.StructureTreeElementChildrenArray.h"
#include "Typified.StructureTreeElementDict.h"
#include "Typified.StructureTreeRootDict.h"
#include "Typified.Type1FormDict.h"
#include "Typified.XObjectDict.h"
#include "Typified/TypifiedItem.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace ObjectReferenceTest {

inline std::int32_t NumberOf(Quillon::AutoTypified::ITypifiedItem* item)
{
    auto* typed = dynamic_cast<Quillon::AutoTypified::CTypifiedItem*>(item);
    Tsl::CPtr<Quillon::CPdfObject> object = typed ? typed->GetBoundObject() : nullptr;
    return object ? object->GetObjectNumber() : -1;
}

inline std::int32_t NumberOf(Quillon::IPdfObject* object)
{
    return object ? object->GetObjectNumber() : -1;
}

// What does not fit, empty when everything does:
// - a key (the StructParents of a page, the StructParents or StructParent of
//   a form a page draws) that two objects carry;
// - a form of the pages' resources with a StructParent that no page draws;
// - a drawn form whose StructParent has no element as its parent-tree value,
//   or whose element names it by no object reference;
// - an object reference whose page (its Pg, else its element's) does not
//   draw the object it names.
// What a page draws is what the renderer reads of it: the forms of the
// records of its items.
inline std::string ObjectMisfits(Quillon::IPdfDocument& document)
{
    using namespace Quillon::AutoTypified;
    std::string text;
    Tsl::CPtr<ICatalogDict> catalog = document.GetTrailer()->GetRoot();
    Tsl::CPtr<IStructureTreeRootDict> root = catalog ? catalog->GetStructTreeRoot() : nullptr;
    if (!root)
        return "no structure tree";
    std::map<std::int64_t, std::set<std::int32_t>> carriers;
    std::map<std::int32_t, std::set<std::int32_t>> drawn;
    std::map<std::int32_t, Tsl::CPtr<IType1FormDict>> forms;
    std::set<std::int32_t> drawnAnywhere;
    for (std::int32_t i = 0; i < document.GetPageCount(); ++i) {
        IPageObject* page = document.GetPage(i);
        const std::int32_t number = NumberOf(page);
        if (page->HasStructParents())
            carriers[page->GetStructParents()].insert(number);
        // The forms the resources hold, and those they hold in turn.
        std::vector<Tsl::CPtr<IResourceDict>> pending{page->GetResources()};
        while (!pending.empty()) {
            Tsl::CPtr<IResourceDict> resources = pending.back();
            pending.pop_back();
            for (std::int32_t x = 0; resources && x < resources->GetXObjectEntryCount(); ++x) {
                Tsl::CPtr<IXObjectDict> entry = resources->GetXObjectEntryAt(x);
                Tsl::CPtr<IType1FormDict> form = entry ? entry->AsType1Form() : nullptr;
                if (!form || !forms.emplace(NumberOf(form.Get()), form).second)
                    continue;
                pending.push_back(form->GetResources());
            }
        }
        Tsl::CPtr<Quillon::IPdfRenderer> renderer =
            Tsl::CreateObject<Quillon::IPdfRenderer>(Quillon::PdfRendererClassName);
        Tsl::CPtr<HighlevelContent::IContent> content = renderer->RenderPage(page);
        for (std::int32_t at = 0; content && at < content->GetSize(); ++at)
            for (const HighlevelContent::CFormOccurrence* occurrence =
                     HighlevelContent::FormOccurrenceOf(content->GetAt(at));
                 occurrence; occurrence = occurrence->outer.get()) {
                drawn[number].insert(NumberOf(occurrence->form.Get()));
                drawnAnywhere.insert(NumberOf(occurrence->form.Get()));
            }
    }
    Tsl::CPtr<HighlevelContent::CParentTree> tree(new HighlevelContent::CParentTree(root.Get()));
    for (const auto& [number, form] : forms) {
        const bool isDrawn = drawnAnywhere.count(number) > 0;
        if (form->HasStructParents() && isDrawn)
            carriers[form->GetStructParents()].insert(number);
        if (!form->HasStructParent())
            continue;
        const std::int64_t key = form->GetStructParent();
        const std::string at = " form " + std::to_string(number) + " (StructParent " + std::to_string(key) + ")";
        if (!isDrawn) {
            text += at + " is drawn by no page";
            continue;
        }
        carriers[key].insert(number);
        Tsl::CPtr<IStructureTreeElementDict> element =
            key >= 0 && key <= INT32_MAX ? tree->GetObjectEntry(static_cast<std::int32_t>(key)) : nullptr;
        if (!element) {
            text += at + " has no element";
            continue;
        }
        bool named = false;
        Tsl::CPtr<IStructureTreeElementChildrenArray> kids = element->GetK();
        for (std::int32_t k = 0; kids && k < kids->GetCount() && !named; ++k) {
            Tsl::CPtr<IObjectReferenceDict> reference = kids->GetElementKind(k) == 3 ? kids->GetOBJRAt(k) : nullptr;
            Tsl::CPtr<Quillon::IPdfObject> object = reference ? reference->GetObj() : nullptr;
            named = NumberOf(object.Get()) == number;
        }
        if (!named)
            text += at + " is named by no reference of element " + std::to_string(NumberOf(element.Get()));
    }
    for (const auto& [key, objects] : carriers)
        if (objects.size() > 1)
            text += " key " + std::to_string(key) + " on " + std::to_string(objects.size()) + " objects";
    HighlevelContent::WalkStructureTree(root.Get(), [&](const HighlevelContent::TStructureItem& item) {
        if (item.kind != HighlevelContent::TStructureItem::TKind::Element)
            return;
        Tsl::CPtr<IStructureTreeElementChildrenArray> kids = item.element->GetK();
        for (std::int32_t k = 0; kids && k < kids->GetCount(); ++k) {
            Tsl::CPtr<IObjectReferenceDict> reference = kids->GetElementKind(k) == 3 ? kids->GetOBJRAt(k) : nullptr;
            if (!reference)
                continue;
            Tsl::CPtr<IPageObject> pg = reference->HasPg() ? reference->GetPg() : nullptr;
            const std::int32_t page = pg ? NumberOf(pg.Get()) : item.page;
            Tsl::CPtr<Quillon::IPdfObject> object = reference->GetObj();
            const std::int32_t named = NumberOf(object.Get());
            if (!drawn[page].count(named))
                text += " element " + std::to_string(NumberOf(item.element.Get())) + " names object " +
                        std::to_string(named) + " on page " + std::to_string(page) + ", which does not draw it";
        }
    });
    return text;
}

} // namespace ObjectReferenceTest
