/*
 * Walks PDF values and, through references, the objects they name, while derived visitors decide
 * at each reference whether to go on. Walk pops an entry from its stack and hands it to the step
 * for its type; the step asks a hook, then pushes what lies below for later turns. The sets of
 * visited objects and met targets belong to the visitor and outlast a single Walk, so a second
 * walk passes over what the first one covered. Skip lists and flags are read during the walk and
 * so have to be set before it. The visitors at the end use the reference hook to collect ids, list
 * loaded objects or check file spans against signed revisions.
 */
#include "Objects/PdfValueVisitors.h"

#include "Base/CheckFile.h"
#include "Base/QuillonMessages.h"

#include "Documents/FdfDocumentImpl.h"
#include "Documents/PdfDocumentImpl.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectsManager.h"
#include "Syntax/GeneralObjectsParser.h"
#include "Typified.FDFTrailerDict.h"
#include "Typified.FileTrailerDict.h"
#include "Typified/TypifiedItem.h"

namespace Quillon {

namespace {

const Tsl::CString TypeKey("Type");
const Tsl::CString RootKey("Root");
const Tsl::CString InfoKey("Info");
const Tsl::CString ByteRangeKey("ByteRange");
// Types of dictionaries a signed file may gain in a later revision without
// invalidating its signatures: annotations and signatures.
const char* const TypesFreeToChange[] = {"Annot", "Sig"};

// The trailer of a PDF document is its typed file trailer, that of an FDF
// document its typed FDF trailer; a document that is neither has no trailer
// to walk.
CPdfDictionary* GetTrailerDictionary(CDocument* document)
{
    if (!document)
        TSL_INTERNAL_ERROR();
    AutoTypified::ITypifiedItem* trailer = nullptr;
    if (CPdfDocument* pdf = document->GetPdfDocument())
        trailer = pdf->GetTrailer();
    else if (CFdfDocument* fdf = document->GetFdfDocument())
        trailer = fdf->GetTrailer();
    else
        TSL_INTERNAL_ERROR();
    if (!trailer)
        TSL_INTERNAL_ERROR();
    return Tsl::CheckedCast<AutoTypified::CTypifiedItem>(trailer)->GetDictionary();
}

// The returned pointer is kept alive by `holder` alone, so the caller keeps `holder` in scope for
// as long as it uses the object. The result is null when the reference leads to no object.
CPdfObject* FindObject(CPdfObjRef* reference, CDocument* document, Tsl::CPtr<CPdfObject>& holder)
{
    reference->GetObject(holder, document);
    return holder.Get();
}

// Both ends may touch: the span 0 to 100 lies within 0 to 100, while 0 to 101 does not.
bool SpanLiesWithin(std::int64_t start, std::int64_t end, const CRevisionSpan& span)
{
    return span.start <= start && end <= span.end;
}

} // namespace

// The walk

CPdfValueVisitor::CPdfValueVisitor(CDocument* document) : m_document(document) {}

// Defined here and not in the header, where CPdfReferenceScan is only declared: destroying
// `m_scan` needs the complete type.
CPdfValueVisitor::~CPdfValueVisitor() = default;

bool CPdfValueVisitor::VisitReference(CPdfObjRef*)
{
    return true;
}

bool CPdfValueVisitor::VisitDictionary(CPdfDictionary*)
{
    return true;
}

bool CPdfValueVisitor::VisitArray(CPdfArray*)
{
    return true;
}

bool CPdfValueVisitor::Contains(const Tsl::CArray<Tsl::CString>& list, std::string_view text)
{
    for (const Tsl::CString& entry : list) {
        if (std::string_view(entry.GetBuffer(), entry.GetLength()) == text)
            return true;
    }
    return false;
}

// Only asks the set and enters nothing; a target is entered when its reference is popped. Two
// references to object 7 in one array are therefore both pushed if 7 is new, and the second ends
// at the Add in VisitReferenceStep.
bool CPdfValueVisitor::LeadsFurther(const CPdfValue& value, bool skipsRepeats) const
{
    const TPdfValueType type = value.GetType();
    // A reference to a target met before ends at once where repeats pass.
    if (type == PdfValueObjRef)
        return !skipsRepeats || !m_targets.Contains(static_cast<const CPdfObjRef&>(value).GetTargetId());
    return LeadsFurther(value);
}

bool CPdfValueVisitor::LeadsFurther(const CPdfValue& value)
{
    switch (value.GetType()) {
    case PdfValueNull:
    case PdfValueString:
    case PdfValueFloat:
    case PdfValueInt:
    case PdfValueName:
    case PdfValueBool:
        return false;
    // A type not listed above counts as leading further, so that a new one runs into the internal
    // error in Walk instead of being silently passed over.
    default:
        return true;
    }
}

// Last in, first out: a dictionary with the entries A, B, C has C and everything below it walked
// before B is looked at.
void CPdfValueVisitor::Walk(CPdfValue* root)
{
    // The stack holds counted values, so that a subtree stays valid even when
    // a hook lets the object that holds it go.
    CStack stack;
    stack.Add(CEntry{Tsl::CPtr<CPdfValue>(root), TAction::None});
    while (!stack.IsEmpty()) {
        // Moved out before the entry is removed, because the steps below add to the same stack
        // while the value is still in use.
        CEntry entry = std::move(stack.GetLast());
        stack.RemoveLast();
        if (entry.action == TAction::Unload) {
            UnloadAgain(entry.value.Get());
            continue;
        }
        CPdfValue* value = entry.value.Get();
        // Null comes from a null root or from PushValue, which also pushes the missing value of an
        // empty object.
        if (!value || !LeadsFurther(*value))
            continue;
        switch (value->GetType()) {
        case PdfValueObjRef:
            VisitReferenceStep(value->AsObjRef(), stack);
            break;
        case PdfValueDictionary:
            VisitDictionaryStep(value->AsDictionary(), stack);
            break;
        case PdfValueArray:
            VisitArrayStep(value->AsArray(), stack);
            break;
        default:
            TSL_INTERNAL_ERROR();
        }
    }
}

bool CPdfValueVisitor::VisitReferenceTo(CPdfObjRef* reference, CPdfObject*)
{
    return VisitReference(reference);
}

// The order matters: repeated targets first, then the lookup, the object's state, the hook, the
// unload entry and last the visited set. The hook thus hears of a reference even if the object's
// value was walked before, unless repeated targets are passed over.
void CPdfValueVisitor::VisitReferenceStep(CPdfObjRef* reference, CStack& stack)
{
    // Met before, the target is answered by the set before any lookup.
    if (IgnoresRepeatedTargets() && !m_targets.Add(reference->GetTargetId()))
        return;
    Tsl::CPtr<CPdfObject> holder;
    if (!FindTarget(reference, holder))
        return;
    CPdfObject* object = holder.Get();
    // Both states are read before the hook runs, since the hook or the later GetValue may load the
    // object and change the answer.
    const bool wasStored = object && object->IsSerialized();
    const bool wasInFile = object && !wasStored && !object->IsLoaded();
    if (!VisitReferenceTo(reference, object)) {
        // The hook may have loaded it.
        if (wasStored)
            object->Unload();
        return;
    }
    if (!object)
        return;
    // Pushed first, so that it runs once everything below is walked.
    if (wasStored)
        stack.Add(CEntry{Tsl::CPtr<CPdfValue>(reference), TAction::Unload});
    // The id is entered before the value is pushed, so a reference back to this object from its
    // own subtree stops here.
    if (!m_visited.Add(object->GetUniqueId()))
        return;
    if (!m_passOverUnreadable) {
        PushValue(*object, wasInFile, stack);
        return;
    }
    // Damage met while loading or scanning ends only this branch; the entries already on the stack
    // are still walked.
    if (!PassingOverDamage([&] { PushValue(*object, wasInFile, stack); }))
        m_emptyObjects.Add(object->GetUniqueId());
}

// False means damage was met and passed over. A reference that simply names no object returns true
// with an empty holder, so the hook is still asked, with null.
bool CPdfValueVisitor::FindTarget(CPdfObjRef* reference, Tsl::CPtr<CPdfObject>& holder)
{
    if (!m_passOverUnreadable) {
        FindObject(reference, m_document, holder);
        return true;
    }
    if (PassingOverDamage([&] { FindObject(reference, m_document, holder); }))
        return true;
    m_document->Warning(MSG_QUILLON_NULL_OBJECT, ERR_QUILLON_INVALID_FILE);
    return false;
}

// Tries the scan first, as it spares making the value, and loads the object when the scan is not
// allowed or cannot tell.
void CPdfValueVisitor::PushValue(CPdfObject& object, bool wasInFile, CStack& stack)
{
    if (m_releaseRead && wasInFile && PushScannedReferences(object, stack))
        return;
    Tsl::CPtr<CPdfValue> value = object.GetValue();
    if (!value)
        m_emptyObjects.Add(object.GetUniqueId());
    // The stack holds the value: the content may go.
    if (m_releaseRead && wasInFile)
        object.DropFileContent();
    stack.Add(CEntry{std::move(value), TAction::None});
}

bool CPdfValueVisitor::PushScannedReferences(CPdfObject& object, CStack& stack)
{
    // A scan yields bare references without the dictionaries around them, so it can serve neither
    // hooks that look at dictionaries nor a test of their Type.
    if (!ReadsReferencesOnly() || !m_skippedTypes.IsEmpty())
        return false;
    // The skipped keys are copied over once, at the first scan; the list has to be complete by
    // then.
    if (!m_scan) {
        m_scan = std::make_unique<CPdfReferenceScan>();
        for (const Tsl::CString& key : m_skippedKeys)
            m_scan->skippedKeys.emplace_back(key.GetBuffer(), key.GetLength());
    }
    CPdfReferenceScan& scan = *m_scan;
    if (!object.ScanFileReferences(scan))
        return false;
    if (!scan.hasValue)
        m_emptyObjects.Add(object.GetUniqueId());
    // The references a load would have made, so that they bind to their
    // targets alike.
    for (const auto& [number, generation] : scan.references) {
        Tsl::CPtr<CPdfObjRef> reference;
        CPdfObjRef::CreateForNumber(reference, number, generation, m_document);
        stack.Add(CEntry{Tsl::CPtr<CPdfValue>(reference), TAction::None});
    }
    return true;
}

void CPdfValueVisitor::VisitDictionaryStep(CPdfDictionary* dictionary, CStack& stack)
{
    // Tested before the hook, so VisitDictionary is not asked about a skipped dictionary. One
    // without a Type name is not skipped.
    if (!m_skippedTypes.IsEmpty()) {
        const CPdfName* type = dictionary->LookupName(TypeKey);
        // Kept in a local because the view passed to Contains points into its buffer.
        const Tsl::CString name = type ? type->GetName() : Tsl::CString();
        if (type && Contains(m_skippedTypes, std::string_view(name.GetBuffer(), name.GetLength())))
            return;
    }
    if (!VisitDictionary(dictionary))
        return;
    // Values that lead nowhere (numbers, names, strings), and references to
    // targets met before where they are passed over, are not pushed: the
    // walk would pass them over.
    const bool skipsKeys = !m_skippedKeys.IsEmpty();
    const bool skipsRepeats = IgnoresRepeatedTargets();
    std::string_view key;
    for (std::int32_t position = 0; position < dictionary->GetCount(); ++position) {
        CPdfValue* value = dictionary->GetEntryAt(position, key);
        // The type test comes first, so keys are compared with the list only for values that would
        // be pushed.
        if (LeadsFurther(*value, skipsRepeats) && (!skipsKeys || !Contains(m_skippedKeys, key)))
            stack.Add(CEntry{Tsl::CPtr<CPdfValue>(value), TAction::None});
    }
}

void CPdfValueVisitor::VisitArrayStep(CPdfArray* array, CStack& stack)
{
    if (!VisitArray(array))
        return;
    const bool skipsRepeats = IgnoresRepeatedTargets();
    for (std::int32_t index = 0; index < array->GetSize(); ++index) {
        CPdfValue* element = array->GetAt(index);
        // A PDF null in an array is a value of its own type, which LeadsFurther passes over; a
        // null pointer here is an internal error.
        if (!element)
            TSL_INTERNAL_ERROR();
        if (LeadsFurther(*element, skipsRepeats))
            stack.Add(CEntry{Tsl::CPtr<CPdfValue>(element), TAction::None});
    }
}

// The stack entry holds the reference and not the object, so the object is looked up again. It was
// found when the entry was pushed, hence the error if it is gone now.
void CPdfValueVisitor::UnloadAgain(CPdfValue* value)
{
    if (!value)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<CPdfObject> holder;
    CPdfObject* object = FindObject(value->AsObjRef(), m_document, holder);
    if (!object)
        TSL_INTERNAL_ERROR();
    object->Unload();
}

void CPdfValueVisitor::WalkFromTrailer()
{
    WalkFromTrailerDictionary(GetTrailerDictionary(m_document));
}

void CPdfValueVisitor::WalkFromTrailerDictionary(CPdfDictionary* trailer)
{
    if (!trailer)
        TSL_INTERNAL_ERROR();
    // A trailer without Root walks nothing here. Objects reached from Root are in the visited set
    // by the time Info is walked, so their values are not walked twice.
    Walk(trailer->Lookup(RootKey));
    if (CPdfValue* info = trailer->Lookup(InfoKey))
        Walk(info);
}

// Used objects

CPdfUsedObjectsFinder::CPdfUsedObjectsFinder(CDocument* document, Tsl::CHashTable<std::int64_t>* ids)
    : CPdfValueVisitor(document), m_ids(ids)
{
    // The caller keeps ownership of the ids, which have to outlive the walks. Each constructor
    // sets one of the two containers and leaves the other null, which is how VisitReferenceTo
    // chooses.
    if (!document || !ids)
        TSL_INTERNAL_ERROR();
}

CPdfUsedObjectsFinder::CPdfUsedObjectsFinder(CDocument* document, CObjectIdSet* ids)
    : CPdfValueVisitor(document), m_idSet(ids)
{
    if (!document || !ids)
        TSL_INTERNAL_ERROR();
}

// The walk itself calls VisitReferenceTo with the object already found; this override gives a
// direct caller the same answer after its own lookup.
bool CPdfUsedObjectsFinder::VisitReference(CPdfObjRef* reference)
{
    if (!reference)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<CPdfObject> holder;
    return VisitReferenceTo(reference, FindObject(reference, m_document, holder));
}

bool CPdfUsedObjectsFinder::VisitReferenceTo(CPdfObjRef*, CPdfObject* object)
{
    if (!object || object->IsDeleted())
        return false;
    // Add tells whether the id is new. An id entered beforehand, by the caller or by another walk,
    // therefore also keeps the walk out of that object's subtree.
    return m_ids ? m_ids->Add(object->GetUniqueId()) : m_idSet->Add(object->GetUniqueId());
}

// Deep copies

CPdfDeepCopyObjectsFinder::CPdfDeepCopyObjectsFinder(CDocument* source, Tsl::CHashTable<std::int64_t>* ids,
                                                     CDocument* target)
    : CPdfValueVisitor(source), m_target(target), m_ids(ids)
{
    if (!source || !target || !ids)
        TSL_INTERNAL_ERROR();
}

bool CPdfDeepCopyObjectsFinder::VisitReference(CPdfObjRef* reference)
{
    if (!reference)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<CPdfObject> holder;
    CPdfObject* object = FindObject(reference, m_document, holder);
    // Imported copies keep their source's unique id.
    if (!object || m_target->GetObjectsManager().GetObjectByUniqueId(object->GetUniqueId()))
        return false;
    return m_ids->Add(object->GetUniqueId());
}

// Packing

CPdfObjectsPackerVisitor::CPdfObjectsPackerVisitor(CDocument* document, Tsl::CArray<IPdfObject*>* objects)
    : CPdfValueVisitor(document), m_objects(objects)
{
    if (!document || !objects)
        TSL_INTERNAL_ERROR();
}

bool CPdfObjectsPackerVisitor::VisitReference(CPdfObjRef* reference)
{
    if (!reference)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<CPdfObject> holder;
    CPdfObject* object = FindObject(reference, m_document, holder);
    // A reference to nothing is damage of the file, not of the walk.
    if (!object || object->IsSerialized())
        return false;
    m_objects->Add(object);
    return true;
}

// Signature validation

CPdfDigitalSignatureValidator::CPdfDigitalSignatureValidator(CDocument* document,
                                                             const Tsl::CArray<std::int32_t>& byteRanges,
                                                             const Tsl::CArray<Tsl::CPtr<IPdfObject>>& signatureObjects)
    : CPdfValueVisitor(document), m_byteRanges(byteRanges), m_signatureObjects(signatureObjects)
{
    // An odd count would leave an offset without its length.
    if (!document || byteRanges.GetSize() % 2 != 0)
        TSL_INTERNAL_ERROR();
    document->ScanForEndOfFile(m_revisions);
}

// Ends are inclusive. With the ranges {0, 100, 200, 50} the signed bytes are 0 to 99 and 200 to
// 249: a span 210 to 240 is Inside, 90 to 120 is Overlapping and 120 to 150 is Outside. The first
// range that holds or touches the span decides.
CPdfDigitalSignatureValidator::TPlacement CPdfDigitalSignatureValidator::PlaceInByteRanges(std::int64_t start,
                                                                                           std::int64_t end) const
{
    for (std::size_t i = 0; i + 1 < m_byteRanges.GetSize(); i += 2) {
        // The ends of a range wrap as 32-bit numbers do.
        const auto offset = static_cast<std::uint32_t>(m_byteRanges[i]);
        const auto length = static_cast<std::uint32_t>(m_byteRanges[i + 1]);
        const std::int64_t low = static_cast<std::int32_t>(offset);
        // Added as unsigned numbers, where wrapping is defined, unlike signed overflow. An empty
        // range at offset 0 ends at -1 and so holds no byte.
        const std::int64_t high = static_cast<std::int32_t>(offset + length - 1U);
        if (low <= start && end <= high)
            return TPlacement::Inside;
        if (high >= start && end >= low)
            return TPlacement::Overlapping;
    }
    return TPlacement::Outside;
}

bool CPdfDigitalSignatureValidator::VisitReference(CPdfObjRef* reference)
{
    if (!reference)
        return false;
    Tsl::CPtr<CPdfObject> holder;
    CPdfObject* object = FindObject(reference, m_document, holder);
    if (!object)
        return false;
    std::int64_t start = 0;
    std::int64_t end = 0;
    object->GetFileSpan(start, end);
    // A signed object needs no check of its own but is still followed, since it may refer to
    // objects outside the ranges. An overlapping span is treated like one outside.
    if (PlaceInByteRanges(start, end) == TPlacement::Inside)
        return true;
    return CheckObject(*object);
}

// False stops the walk below the object but does not by itself mean a failure: for the free types
// the valid flag stays as it is. Only CheckRevision clears it.
bool CPdfDigitalSignatureValidator::CheckObject(CPdfObject& object)
{
    std::int64_t start = 0;
    std::int64_t end = 0;
    object.GetFileSpan(start, end);
    Tsl::CPtr<CPdfValue> value = object.GetValue();
    Tsl::CPtr<CPdfValue> resolved;
    if (value)
        value->Resolve(resolved, m_document);
    if (resolved && resolved->GetType() == PdfValueDictionary) {
        const CPdfDictionary* dictionary = resolved->AsDictionary();
        // ByteRange is consulted only when there is no Type name; a dictionary with another Type
        // goes on to the revision check even if it has that key.
        if (const CPdfName* type = dictionary->LookupName(TypeKey)) {
            for (const char* free : TypesFreeToChange) {
                if (type->IsName(free))
                    return false;
            }
        } else if (dictionary->HasKey(ByteRangeKey)) {
            // A signature value without a Type.
            return false;
        }
    }
    return CheckRevision(start, end);
}

// With revisions 0 to 999 and 1000 to 1499, an object at 1100 to 1200 belongs to the second. It
// passes if a signature object lies wholly in 1000 to 1499, say at 1300 to 1400, and clears the
// flag if the only signature is at 500 to 600.
bool CPdfDigitalSignatureValidator::CheckRevision(std::int64_t start, std::int64_t end)
{
    const CRevisionSpan* revision = nullptr;
    for (const CRevisionSpan& span : m_revisions) {
        // No break: where several revisions hold the span, the last one in the list is taken.
        if (SpanLiesWithin(start, end, span))
            revision = &span;
    }
    // An object that no revision holds (a file without "%%EOF", bytes after
    // the last marker) is a change that no signature covers.
    if (!revision) {
        m_valid = 0;
        return false;
    }
    if (!m_signatureSpansKnown) {
        for (const Tsl::CPtr<IPdfObject>& signature : m_signatureObjects) {
            CRevisionSpan span{0, 0};
            if (auto* handle = Tsl::TryCast<CPdfObject>(signature.Get()))
                handle->GetFileSpan(span.start, span.end);
            m_signatureSpans.Add(span);
        }
        m_signatureSpansKnown = true;
    }
    for (const CRevisionSpan& span : m_signatureSpans) {
        if (SpanLiesWithin(span.start, span.end, *revision))
            return true;
    }
    // The flag is never set back to 1, so one failed object decides the result for the visitor's
    // whole life.
    m_valid = 0;
    return false;
}

} // namespace Quillon
