// Walks over value trees across references.
//
// A visitor walks a value depth first with a stack of its own, so that deep
// trees and long reference chains cannot exhaust the call stack, and asks its
// hooks what to follow. Each object's value is walked once per visitor (the
// visited set lasts as long as the visitor), so cycles through references
// end. Objects that were in the temporary store when the walk reached them go
// back there once their subtree is done, so a walk over a large document does
// not keep all of it in memory.
#pragma once

#include "Objects/DocumentImpl.h"
#include "Objects/ObjectIdSet.h"
#include "Values/PdfEntities.h"
#include "Tsl/Array.h"
#include "Tsl/HashTable.h"
#include "Tsl/String.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace Quillon {

class CPdfObject;
class IPdfObject;
struct CPdfReferenceScan;

class CPdfValueVisitor {
public:
    explicit CPdfValueVisitor(CDocument* document);
    virtual ~CPdfValueVisitor();
    CPdfValueVisitor(const CPdfValueVisitor&) = delete;
    CPdfValueVisitor& operator=(const CPdfValueVisitor&) = delete;

    // Whether to follow the reference; the base follows every one.
    virtual bool VisitReference(CPdfObjRef* reference);
    // Whether to walk the entries; the base walks every dictionary.
    virtual bool VisitDictionary(CPdfDictionary* dictionary);
    virtual bool VisitArray(CPdfArray* array);

    // Walks one value tree; null walks nothing.
    void Walk(CPdfValue* root);
    // Walks Root and then Info of the document's trailer.
    void WalkFromTrailer();
    // Walks Root and then Info of the trailer dictionary, as they are stored.
    void WalkFromTrailerDictionary(CPdfDictionary* trailer);

    // Keys whose values are never walked.
    Tsl::CArray<Tsl::CString>& GetSkippedKeys() noexcept { return m_skippedKeys; }
    // Dictionaries whose Type is one of these names are not walked at all.
    Tsl::CArray<Tsl::CString>& GetSkippedTypes() noexcept { return m_skippedTypes; }
    CDocument* GetDocument() const noexcept { return m_document; }

    // With this set, an object that was neither in memory nor in the
    // temporary store when the walk reached it is let go (read again from
    // the file on next use) as soon as its value is taken, so that a walk
    // over a large file holds no more than the values being walked.
    void SetReleaseReadObjects(bool release) noexcept { m_releaseRead = release; }
    // The unique ids of the objects reached whose value was null, in the
    // order reached.
    const Tsl::CArray<std::int64_t>& GetEmptyObjects() const noexcept { return m_emptyObjects; }
    // With this set, a target that is damage in the file where it is read
    // walks nothing further, in place of ending the walk: one that cannot be
    // found is reached by nothing, and the host hears of it; one found whose
    // value does not load counts among the empty objects.
    void SetPassOverUnreadable(bool passOver) noexcept { m_passOverUnreadable = passOver; }

protected:
    // Whether the hooks look at references only, every dictionary and array
    // being walked: then an object read from the file for a walk that lets
    // go of what it reads is scanned for its references in place of being
    // loaded (the value is never made).
    virtual bool ReadsReferencesOnly() const { return false; }
    // Whether a reference to a target the walk has met before may be passed
    // over: the hooks would answer no for it and do nothing.
    virtual bool IgnoresRepeatedTargets() const { return false; }
    // The hook for a reference and the object it names (null for none),
    // looked up once for both; the base asks VisitReference.
    virtual bool VisitReferenceTo(CPdfObjRef* reference, CPdfObject* object);

    CDocument* m_document;

private:
    enum class TAction { None, Unload };
    struct CEntry {
        Tsl::CPtr<CPdfValue> value;
        TAction action;
    };

    using CStack = Tsl::CArray<CEntry>;

    void VisitReferenceStep(CPdfObjRef* reference, CStack& stack);
    void VisitDictionaryStep(CPdfDictionary* dictionary, CStack& stack);
    void VisitArrayStep(CPdfArray* array, CStack& stack);
    // The references of an object not in memory, found by a scan of the
    // file and pushed as values; false when only a load can tell.
    bool PushScannedReferences(CPdfObject& object, CStack& stack);
    // The target of the reference, and whether it could be read at all.
    bool FindTarget(CPdfObjRef* reference, Tsl::CPtr<CPdfObject>& holder);
    // Pushes what the object's value reaches: scanned from the file, or
    // loaded; damage of the file where it is read passes.
    void PushValue(CPdfObject& object, bool wasInFile, CStack& stack);
    void UnloadAgain(CPdfValue* value);
    static bool Contains(const Tsl::CArray<Tsl::CString>& list, std::string_view text);
    // Whether the walk goes on below the value: a reference, a dictionary or
    // an array.
    static bool LeadsFurther(const CPdfValue& value);
    // The same, and for a reference whether its target is yet to be met
    // where repeats are passed over (`skipsRepeats`).
    bool LeadsFurther(const CPdfValue& value, bool skipsRepeats) const;

    CObjectIdSet m_visited;
    // The reference targets met, where repeats are passed over.
    CObjectIdSet m_targets;
    Tsl::CArray<Tsl::CString> m_skippedKeys;
    Tsl::CArray<Tsl::CString> m_skippedTypes;
    Tsl::CArray<std::int64_t> m_emptyObjects;
    bool m_releaseRead = false;
    bool m_passOverUnreadable = false;
    // Made on the first scan, with the skipped keys as it compares them.
    std::unique_ptr<CPdfReferenceScan> m_scan;
};

// Collects the unique ids of the live objects a walk reaches. The id set may
// be shared by several walks; objects already in it are not entered again.
// The set of bits suits a walk over a whole file; the hash table keeps the
// order of its insertions' history, which some callers copy objects in.
class CPdfUsedObjectsFinder : public CPdfValueVisitor {
public:
    CPdfUsedObjectsFinder(CDocument* document, Tsl::CHashTable<std::int64_t>* ids);
    CPdfUsedObjectsFinder(CDocument* document, CObjectIdSet* ids);

    bool VisitReference(CPdfObjRef* reference) override;

protected:
    bool ReadsReferencesOnly() const override { return true; }
    // A target met before is in the ids already, or has no live object.
    bool IgnoresRepeatedTargets() const override { return true; }
    bool VisitReferenceTo(CPdfObjRef* reference, CPdfObject* object) override;

private:
    Tsl::CHashTable<std::int64_t>* m_ids = nullptr;
    CObjectIdSet* m_idSet = nullptr;
};

// Collects the unique ids of the objects of the source document that a copy
// of a value into the target document needs: those not imported there yet.
class CPdfDeepCopyObjectsFinder : public CPdfValueVisitor {
public:
    CPdfDeepCopyObjectsFinder(CDocument* source, Tsl::CHashTable<std::int64_t>* ids, CDocument* target);

    bool VisitReference(CPdfObjRef* reference) override;

private:
    CDocument* m_target;
    Tsl::CHashTable<std::int64_t>* m_ids;
};

// Lists the loaded objects a walk reaches, so that they can be unloaded
// after; objects in the temporary store are neither listed nor loaded.
class CPdfObjectsPackerVisitor : public CPdfValueVisitor {
public:
    CPdfObjectsPackerVisitor(CDocument* document, Tsl::CArray<IPdfObject*>* objects);

    bool VisitReference(CPdfObjRef* reference) override;

private:
    Tsl::CArray<IPdfObject*>* m_objects;
};

// Checks that the objects reached from a signed revision were not changed by
// a later revision that no signature covers: an object outside the signed
// byte ranges must lie in a revision that holds a signature, or be an
// annotation, a signature or a signature value.
class CPdfDigitalSignatureValidator : public CPdfValueVisitor {
public:
    // `byteRanges` holds pairs of offset and length.
    CPdfDigitalSignatureValidator(CDocument* document, const Tsl::CArray<std::int32_t>& byteRanges,
                                  const Tsl::CArray<Tsl::CPtr<IPdfObject>>& signatureObjects);

    bool VisitReference(CPdfObjRef* reference) override;

    // 1 while no object reached failed the revision check, else 0.
    std::int32_t GetValidFlag() const noexcept { return m_valid; }

private:
    enum class TPlacement { Inside, Overlapping, Outside };
    TPlacement PlaceInByteRanges(std::int64_t start, std::int64_t end) const;
    bool CheckObject(CPdfObject& object);
    bool CheckRevision(std::int64_t start, std::int64_t end);

    Tsl::CArray<std::int32_t> m_byteRanges;
    Tsl::CArray<Tsl::CPtr<IPdfObject>> m_signatureObjects;
    Tsl::CArray<CRevisionSpan> m_revisions;
    // The file spans of the signature objects, found on first need.
    Tsl::CArray<CRevisionSpan> m_signatureSpans;
    bool m_signatureSpansKnown = false;
    std::int32_t m_valid = 1;
};

} // namespace Quillon
