// The work behind the services' operations between two PDF documents: append
// a whole document, extract one page into a new document, insert one page of
// a document into another, and import the objects one page needs.
//
// Objects come across through the target's objects manager, which copies an
// object of another document under a new number and keeps its unique id and
// reference key, so that references copied from the source resolve in the
// target once the objects they name are there. Nothing is written into the
// source itself, except what reading its pages through its page cache brings
// onto them (the inherited boxes and resources, a repaired tree).
//
// Every operation checks what it can before it changes the target: a refused
// operation leaves the target as it was.
//
// The catalog merge is in CatalogMerge.cpp, the moves of pages between the
// trees in PageTransfer.cpp.
#pragma once

#include "Documents/KidsWriteWatch.h"
#include "Quillon/Export.h"
#include "Tsl/Array.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace Quillon {

class CDocument;
class CPdfArray;
class CPdfDictionary;
class CPdfDocument;
class CPdfObject;
class CPdfValue;
class CPdfValueCreator;
class IPdfDocument;

namespace AutoTypified {
class IPageObject;
class IPageTreeNodeDict;
} // namespace AutoTypified

class QUILLON_API CPdfDocumentsOperations {
public:
    // The object is held for the call and used for nothing else.
    explicit CPdfDocumentsOperations(Tsl::IObject* object);
    ~CPdfDocumentsOperations();
    CPdfDocumentsOperations(const CPdfDocumentsOperations&) = delete;
    CPdfDocumentsOperations& operator=(const CPdfDocumentsOperations&) = delete;

    // The source's pages become the last pages of the target, its catalog
    // merged into the target's (outlines, name trees, form fields and the
    // rest), every object of the source imported. False, with nothing
    // changed, when either document is missing.
    bool AppendDocument(IPdfDocument* target, IPdfDocument* source);
    // A new document holding a copy of the page with what it needs, of plain
    // objects: the source's security handler and passwords are not carried
    // over (the host encrypts on save if it wants to).
    Tsl::CPtr<IPdfDocument> ExtractPage(IPdfDocument* source, std::int32_t pageIndex);
    // A copy of the source's page becomes page `position` of the target
    // (0 to the target's page count).
    bool InsertPage(IPdfDocument* target, std::int32_t position, IPdfDocument* source, std::int32_t pageIndex);
    // The page and what it needs arrive in the target, outside its page tree.
    bool ImportPageObjects(IPdfDocument* target, IPdfDocument* source, std::int32_t pageIndex);

    // Internal steps, shared by the operations.
    bool SetDocuments(CPdfDocument* target, IPdfDocument* source);
    void RaiseTargetVersion();
    CPdfValueCreator& GetTargetValueCreator();

    // The catalog merge (CatalogMerge.cpp).
    void MergeCatalogs();
    void CopyCatalogEntries();
    void RemoveDanglingCatalogEntries();
    void CopyEntryIfAbsent(CPdfDictionary* target, CPdfDictionary* source, const Tsl::CString& key);
    void AppendArrayEntries(CPdfDictionary* target, CPdfDictionary* source, const Tsl::CString& key);
    void MergeOutlines(CPdfDictionary* target, CPdfDictionary* source);
    void MergeNameTrees(CPdfDictionary* target, CPdfDictionary* source);
    void MergeDestinations(CPdfDictionary* target, CPdfDictionary* source);
    void MergeForms(CPdfDictionary* target, CPdfDictionary* source);
    bool IsDanglingValue(CPdfValue* value);
    CPdfDictionary* GetCatalogDictionary(CPdfDocument* document);

    // The moves of pages (PageTransfer.cpp).
    Tsl::CPtr<AutoTypified::IPageObject> ImportPage(AutoTypified::IPageObject* page);
    // Answers the copy of the source's root, now the target root's last kid.
    Tsl::CPtr<AutoTypified::IPageTreeNodeDict> AppendPageTree();
    void AppendExtractedPage(std::int32_t pageIndex);
    void InsertPageAt(std::int32_t position, AutoTypified::IPageObject* page);
    // The form fields of the source that the page's widgets belong to come
    // over with the page and join the target's form (PageFields.cpp).
    void ImportPageFields(AutoTypified::IPageObject* sourcePage);
    // Each widget copied anew joins its field, or the form (PageTransfer.cpp).
    void JoinFieldsOfCopiedWidgets();

private:
    // Names of destinations renamed by the merge because the target held
    // them already: string names (the Dests name tree) and name objects (the
    // catalog's Dests dictionary), old to new.
    using TRenames = std::map<std::string, std::string>;

    // The copy in the target of a value of the source, resolved there: the
    // dictionary or array a reference of the source names once imported.
    CPdfDictionary* TargetDictionary(CPdfValue* value);
    CPdfArray* TargetArray(CPdfValue* value);
    // The clone of a source value for the target.
    Tsl::CPtr<CPdfValue> Clone(const CPdfValue* value);
    // Points the imported pages' links, actions and the imported outline
    // items at the renamed destinations.
    void RewriteRenamedDestinations();
    void RewriteDestinationsOf(CPdfDictionary& dictionary, bool annotations);

    CPdfDocument* m_target = nullptr;
    CPdfDocument* m_source = nullptr;
    // The operation's edits of the target's tree are its own: they keep
    // every listing a page of its own.
    std::optional<CKidsWriteWatch::COwnEdits> m_ownEdits;
    Tsl::CPtr<IPdfDocument> m_created;
    Tsl::CPtr<Tsl::IObject> m_object;
    // The unique ids of the source's pages and outline items (their copies
    // in the target are the ones to rewrite).
    Tsl::CArray<std::int64_t> m_sourcePageIds;
    // The objects the operation copied anew (CPdfObjectsManager::BringObjects).
    Tsl::CArray<Tsl::CPtr<CPdfObject>> m_copiedAnew;
    Tsl::CPtr<CPdfValue> m_sourceOutlines;
    TRenames m_renamedStrings;
    TRenames m_renamedNames;
};

} // namespace Quillon
