#include "Highlevel/HighlevelContentTransformer.h"

#include "Content/ContentImpl.h"
#include "Content/ContentWriterImpl.h"
#include "Content/PdfResourceNameCreatorImpl.h"
#include "Documents/PdfDocumentImpl.h"
#include "Fonts/PdfFont.h"
#include "Fonts/PdfFontMetrics.h"
#include "Fonts/PdfFontStorage.h"
#include "Highlevel/ExtGStateEntries.h"
#include "Highlevel/HighlevelContentImpl.h"
#include "Highlevel/InheritedResourceNames.h"
#include "Highlevel/PdfResourcesStack.h"
#include "Highlevel/MatrixMath.h"
#include "Objects/DocumentImpl.h"
#include "Objects/PdfObjectStream.h"
#include "Structure/MarkedContentContainer.h"
#include "Typified.PageObject.h"
#include "Typified.ResourceDict.h"
#include "Typified.ResourceDictImpl.h"
#include "Typified.Type1FormDict.h"
#include "Typified/TypifiedItem.h"
#include "Typified/TypifiedObjectsFactory.h"
#include "Values/PdfEntities.h"
#include "Values/PdfValueCreator.h"
#include "Values/PdfValueImpl.h"

#include <algorithm>
#include <cmath>

namespace HighlevelContent {

namespace {

bool IsClippingMode(std::int32_t mode) { return mode >= 4 && mode <= 7; }

Quillon::CPdfDocument* PdfDocumentOf(Quillon::CDocument* document)
{
    Quillon::CPdfDocument* pdf = document ? document->GetPdfDocument() : nullptr;
    TSL_CHECK_INTERNAL(pdf != nullptr);
    return pdf;
}

// The dictionary a typed item stands for; null when it holds none.
Quillon::CPdfDictionary* DictionaryOf(Quillon::AutoTypified::ITypifiedItem* item)
{
    auto* typified = dynamic_cast<Quillon::AutoTypified::CTypifiedItem*>(item);
    return typified ? typified->GetDictionary() : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// The resources a transformation writes into
//
// The new content is built against a working copy of the resources, so that
// an error while the items are written leaves the page's or form's own
// dictionaries untouched. The copy holds a direct copy of every
// sub-dictionary; committing puts each back into the dictionary it came from
// (an indirect sub-dictionary, shared by other pages, stays that object).
class CResourcesDraft {
public:
    // A draft of the given resources (null: none yet), or an empty one.
    CResourcesDraft(Quillon::CDocument& document, Quillon::AutoTypified::IResourceDict* original)
        : m_document(document)
    {
        Tsl::CPtr<Quillon::CPdfDictionary> draft;
        document.GetValueCreator().CreateDictionary(draft);
        if (Quillon::CPdfDictionary* source = original ? DictionaryOf(original) : nullptr) {
            for (std::int32_t i = 0; i < source->GetCount(); ++i) {
                Tsl::CString key;
                source->GetKeyAt(key, i);
                Quillon::CPdfValue* value = source->GetValueAt(i);
                Quillon::CPdfDictionary* sub = value ? value->GetResolvedDictionary(&document) : nullptr;
                Tsl::CPtr<Quillon::CPdfValue> copy;
                if (sub) {
                    Tsl::CPtr<Quillon::CPdfDictionary> subCopy;
                    document.GetValueCreator().CreateDictionary(subCopy);
                    CopyEntries(*sub, *subCopy);
                    copy = Tsl::CPtr<Quillon::CPdfValue>(subCopy.Get());
                } else if (value) {
                    value->Clone(copy, &document.GetValueCreator());
                }
                if (copy)
                    draft->SetAt(key, copy.Get());
            }
        }
        m_draft = Tsl::CPtr<Quillon::AutoTypified::IResourceDict>(
            document.GetTypifiedFactory()
                ->CreateTypifiedFromDictionary<Quillon::AutoTypified::CResourceDictImpl>(draft)
                .Get());
        TSL_CHECK_INTERNAL(m_draft);
    }

    Quillon::AutoTypified::IResourceDict* Get() const { return m_draft.Get(); }

    // The draft's ProcSet becomes the one every content written names (put
    // last, as a removal and a new entry would put it), made as values: the
    // draft is no object yet, and its commit notes the edit.
    void SetProcSets()
    {
        Quillon::CPdfDictionary& draft = *DictionaryOf(m_draft.Get());
        static const Tsl::CString key("ProcSet");
        static const char* const names[] = {"PDF", "Text", "ImageC", "ImageB"};
        Tsl::CPtr<Quillon::CPdfArray> array;
        m_document.GetValueCreator().CreateArray(array);
        for (const char* text : names) {
            Tsl::CPtr<Quillon::CPdfName> name;
            m_document.GetValueCreator().CreateNameFromString(name, Tsl::CString(text));
            array->Add(name.Get());
        }
        draft.RemoveKey(key);
        draft.SetAt(key, array.Get());
    }

    // Copies the entry of a category (such as "Properties") of the other
    // resources into the draft where the draft has none.
    void CarryOver(Quillon::AutoTypified::IResourceDict* other, const Tsl::CString& category,
                   const Tsl::CString& name)
    {
        Quillon::CPdfDictionary* source = other ? DictionaryOf(other) : nullptr;
        Quillon::CPdfValue* map = source ? source->GetResolvedValue(category, &m_document) : nullptr;
        Quillon::CPdfDictionary* from = map ? map->GetResolvedDictionary(&m_document) : nullptr;
        if (!from)
            return;
        Quillon::CPdfValue* value = from->Lookup(name);
        if (!value)
            return;
        Quillon::CPdfDictionary& draft = *DictionaryOf(m_draft.Get());
        Quillon::CPdfValue* target = draft.Lookup(category);
        Quillon::CPdfDictionary* to = target ? target->GetResolvedDictionary(&m_document) : nullptr;
        if (!to) {
            Tsl::CPtr<Quillon::CPdfDictionary> created;
            m_document.GetValueCreator().CreateDictionary(created);
            draft.SetAt(category, created.Get());
            to = created.Get();
        }
        if (to->HasKey(name))
            return;
        Tsl::CPtr<Quillon::CPdfValue> copy;
        value->Clone(copy, &m_document.GetValueCreator());
        if (copy)
            to->SetAt(name, copy.Get());
    }

    // Makes the target dictionary hold what the draft holds.
    void CommitInto(Quillon::AutoTypified::IResourceDict* target)
    {
        Quillon::CPdfDictionary* into = DictionaryOf(target);
        TSL_CHECK_INTERNAL(into != nullptr);
        Quillon::CPdfDictionary& draft = *DictionaryOf(m_draft.Get());
        // Sub-dictionaries held by reference are written in place.
        Tsl::CArray<Tsl::CString> keys;
        for (std::int32_t i = 0; i < into->GetCount(); ++i) {
            Tsl::CString key;
            into->GetKeyAt(key, i);
            keys.Add(key);
        }
        for (const Tsl::CString& key : keys) {
            Quillon::CPdfValue* stored = into->Lookup(key);
            Quillon::CPdfValue* wanted = draft.Lookup(key);
            if (!wanted) {
                into->RemoveKey(key);
                continue;
            }
            if (stored && stored->GetType() == Quillon::PdfValueObjRef &&
                wanted->GetType() == Quillon::PdfValueDictionary) {
                if (Quillon::CPdfDictionary* shared = stored->GetResolvedDictionary(&m_document)) {
                    shared->RemoveAll();
                    CopyEntries(*wanted->AsDictionary(), *shared);
                    m_document.NoteDictionaryEdit(shared->Quillon::CObjectUniqueId::Get());
                    draft.RemoveKey(key);
                    continue;
                }
            }
        }
        for (std::int32_t i = 0; i < draft.GetCount(); ++i) {
            Tsl::CString key;
            draft.GetKeyAt(key, i);
            into->SetAt(key, draft.GetValueAt(i));
        }
        m_document.NoteDictionaryEdit(into->Quillon::CObjectUniqueId::Get());
    }

private:
    static void CopyEntries(const Quillon::CPdfDictionary& from, Quillon::CPdfDictionary& to)
    {
        for (std::int32_t i = 0; i < from.GetCount(); ++i) {
            Tsl::CString key;
            from.GetKeyAt(key, i);
            to.SetAt(key, from.GetValueAt(i));
        }
    }

    Quillon::CDocument& m_document;
    Tsl::CPtr<Quillon::AutoTypified::IResourceDict> m_draft;
};

Tsl::CString CContentTransformerImpl::ShareEqualEntry(const char* category, const Tsl::CString& name)
{
    auto* creator = dynamic_cast<Quillon::CPdfResourceNameCreator*>(m_nameCreator.Get());
    TSL_CHECK_INTERNAL(creator != nullptr);
    return creator->ShareEntry(category, name);
}

// ---------------------------------------------------------------------------
// Construction

// The content built and the name creator are the library's own classes,
// made directly: a page's write-back makes a transformer for each form it
// writes anew.
CContentTransformerImpl::CContentTransformerImpl()
    : m_targetContent(Tsl::MakeObject<Quillon::CContentImpl>()),
      m_nameCreator(Tsl::MakeObject<Quillon::CPdfResourceNameCreator>())
{
    TSL_CHECK_INTERNAL(m_targetContent && m_nameCreator);
}

CContentTransformerImpl::~CContentTransformerImpl() = default;

Quillon::CPdfDocument* CContentTransformerImpl::GetDocument()
{
    Quillon::CPdfDocument* document = m_sourceContent ? m_sourceContent->GetDocument() : nullptr;
    TSL_CHECK_INTERNAL(document != nullptr);
    return document;
}

// ---------------------------------------------------------------------------
// The transformations

Tsl::CPtr<Quillon::IContent> CContentTransformerImpl::TransformContent(IContent* content,
                                                                      Quillon::AutoTypified::IResourceDict* resources)
{
    TSL_CHECK_INTERNAL(content != nullptr);
    m_wholeContent = true;
    return TransformRange(content, 0, content->GetSize(), resources, TBuiltGoes::ToCaller);
}

Tsl::CPtr<Quillon::IContent> CContentTransformerImpl::TransformRange(IContent* content, std::int32_t first,
                                                                    std::int32_t end,
                                                                    Quillon::AutoTypified::IResourceDict* resources,
                                                                    TBuiltGoes goes)
{
    TSL_CHECK_INTERNAL(content != nullptr && resources != nullptr && !m_used);
    m_builtStaysInside = goes == TBuiltGoes::IntoStream;
    // A transformation that failed half-way leaves its records behind: the
    // object is spent from the start.
    m_used = true;
    m_sourceContent = Tsl::CPtr<IContent>(content);
    m_resources = Tsl::CPtr<Quillon::AutoTypified::IResourceDict>(resources);
    m_nameCreator->SetResources(resources);
    // A stream's content is built against a draft of its resources, which
    // sets its ProcSet itself.
    if (goes == TBuiltGoes::ToCaller) {
        resources->RemoveProcSet();
        resources->AppendProcSet(Quillon::ResourceDictProcSet_PDF);
        resources->AppendProcSet(Quillon::ResourceDictProcSet_Text);
        resources->AppendProcSet(Quillon::ResourceDictProcSet_ImageC);
        resources->AppendProcSet(Quillon::ResourceDictProcSet_ImageB);
    }
    TransformItems(first, end);
    return m_targetContent;
}

namespace {

// What the new content needs from the resources it replaces: the forms
// that form items name, the property lists that marked content names, and
// what a form the items were read from, painted again as read, takes from
// the resources it inherits (and the font in effect where it was painted).
void CarryOverNamedResources(IContent& content, std::int32_t first, std::int32_t end,
                             Quillon::AutoTypified::IResourceDict* old, CResourcesDraft& draft)
{
    if (!old)
        return;
    // Each form once, however often it was painted; each font in effect
    // where one was painted.
    std::set<std::int64_t> forms;
    for (std::int32_t i = first; i < end; ++i) {
        IContentItem* item = content.GetAt(i);
        if (!item)
            continue;
        CContentItemCore* core = CoreOf(item);
        for (const CFormOccurrence* origin = core ? core->GetOccurrence() : nullptr; origin; origin = origin->outer.get()) {
            if (!origin->form)
                continue;
            if (forms.insert(origin->form->GetUniqueId()).second) {
                InheritedResourceNames::ForEach(*origin->form, old, [&](const char* category, const Tsl::CString& name) {
                    draft.CarryOver(old, category, name);
                });
            }
            if (!origin->form->GetResources() && !origin->paintedIn.FontName.IsEmpty())
                draft.CarryOver(old, "Font", origin->paintedIn.FontName);
        }
        if (item->GetType() == ContentItemKind_Form)
            draft.CarryOver(old, "XObject", item->AsForm()->GetFormName());
        if (IMarkedContentItems* marked = item->GetMarkedContentItems()) {
            for (IMarkedContentItem* entry : CMarkedContentItems::Read(*marked).entries) {
                Tsl::CPtr<Quillon::IPdfValue> properties = entry ? entry->GetProperties() : nullptr;
                // Most property lists are dictionaries: only a name is
                // looked for as one.
                auto* name = properties && properties->GetType() == Quillon::PdfValueName
                                 ? dynamic_cast<Quillon::IPdfName*>(properties.Get())
                                 : nullptr;
                if (name)
                    draft.CarryOver(old, "Properties", name->GetName());
            }
        }
    }
}

} // namespace

Quillon::CByteArray CContentTransformerImpl::WriteContentText(Quillon::IContent* built,
                                                              Quillon::CPdfDocument* document)
{
    // The library's own writer, made directly (one for each stream written).
    Tsl::CPtr<Quillon::IContentWriter> writer = Tsl::MakeObject<Quillon::CContentWriterImpl>();
    writer->SetContent(built);
    writer->SetDocument(document);
    // The writer's own setting: the process-wide mode stays as it is.
    writer->SetAdaptivePrecision(m_adaptivePrecision);
    Quillon::CByteArray bytes;
    writer->WriteToBytes(bytes);
    return bytes;
}

void CContentTransformerImpl::WriteToPage(IContent* content, Tsl::CPtr<Quillon::AutoTypified::IPageObject> page,
                                          bool replaceResources)
{
    TSL_CHECK_INTERNAL(content != nullptr && page);
    Quillon::CDocument* base = page->GetDocument();
    TSL_CHECK_INTERNAL(base != nullptr);
    Quillon::CPdfDocument* document = PdfDocumentOf(base);
    // A page the tree lists more than once is written for the one listing
    // it was handed out for: that listing is given a page of its own, which
    // the structure tree (naming the page the content was read from) leaves
    // out. The content keeps its structure only on the page whose structure
    // it carries, however the listings parted between its read and now.
    auto* own = dynamic_cast<CContent*>(content);
    std::int64_t readFrom = own ? own->GetStructurePageId() : 0;
    if (readFrom == 0)
        readFrom = page->GetUniqueId();
    if (document)
        page = document->GetPageForWriting(*page);
    const bool structured = page->GetUniqueId() == readFrom;
    m_asRead->page = page;
    m_asRead->structured = structured;

    // Everything is built first; the page changes only at the end.
    Tsl::CPtr<Quillon::AutoTypified::IResourceDict> existing = Quillon::CPdfResourcesStack::FindPageResources(*page);
    CResourcesDraft draft(*base, replaceResources ? nullptr : existing.Get());
    if (replaceResources)
        CarryOverNamedResources(*content, 0, content->GetSize(), existing.Get(), draft);
    m_wholeContent = true;
    draft.SetProcSets();
    Tsl::CPtr<Quillon::IContent> built =
        TransformRange(content, 0, content->GetSize(), draft.Get(), TBuiltGoes::IntoStream);
    // The references that stay with the forms read whose items the page's
    // forms written anew took name another page that still paints them.
    if (!m_asRead->staying.empty() && content->GetDocument())
        CStructureHelper(content).MoveStayingReferences(*m_asRead);
    const Quillon::CByteArray bytes = WriteContentText(built.Get(), document);

    if (replaceResources)
        page->SetResources(nullptr);
    Tsl::CPtr<Quillon::AutoTypified::IResourceDict> resources = page->GetOrCreateResources(true);
    TSL_CHECK_INTERNAL(resources);
    draft.CommitInto(resources.Get());
    const std::int32_t structParents = structured ? content->GetStructParents() : -1;
    if (structParents == -1)
        page->RemoveStructParents();
    else
        page->SetStructParents(structParents);
    if (structured)
        content->SetStructurePage(page);
    else
        // The content now stands on a page the structure leaves out: its
        // later edits keep the structure of the page it was read from.
        content->SetStructParents(-1);
    page->RemoveContents();
    Tsl::CPtr<Quillon::AutoTypified::ITypifiedStream> stream =
        page->InsertNewContentsAt(page->GetContentsCount());
    auto* data = stream ? dynamic_cast<Quillon::CPdfObjectStream*>(stream->GetOrCreateStream()) : nullptr;
    TSL_CHECK_INTERNAL(data != nullptr);
    data->ReplaceDecodedData(bytes);
    if (document) {
        if (built)
            CFormDraws::NoteStreamWritten(*document, *stream, *built, bytes);
        CFormDraws::NotePageWritten(*document, page->GetUniqueId());
    }
}

void CContentTransformerImpl::WriteToForm(IContent* content, Tsl::CPtr<Quillon::AutoTypified::IType1FormDict> form,
                                          bool replaceResources)
{
    TSL_CHECK_INTERNAL(content != nullptr);
    Quillon::CPdfDocument* document = form ? PdfDocumentOf(form->GetDocument()) : nullptr;
    m_wholeContent = true;
    TransformToForm(content, 0, content->GetSize(), true, std::move(form), replaceResources);
    if (document)
        CFormDraws::NoteContentWritten(*document);
}

void CContentTransformerImpl::TransformToForm(IContent* content, std::int32_t first, std::int32_t end,
                                              bool updateStructParent,
                                              Tsl::CPtr<Quillon::AutoTypified::IType1FormDict> form,
                                              bool replaceResources)
{
    TSL_CHECK_INTERNAL(content != nullptr && form);
    Quillon::CDocument* base = form->GetDocument();
    TSL_CHECK_INTERNAL(base != nullptr);
    Quillon::CPdfDocument* document = PdfDocumentOf(base);
    Tsl::CPtr<Quillon::AutoTypified::ITypifiedStream> stream = form->GetStream();
    TSL_CHECK_INTERNAL(stream);

    Tsl::CPtr<Quillon::AutoTypified::IResourceDict> existing = form->GetResources();
    CResourcesDraft draft(*base, replaceResources ? nullptr : existing.Get());
    // A form written anew from items read elsewhere takes what they need from
    // the resources they were read under.
    if (replaceResources)
        CarryOverNamedResources(*content, first, end, existing ? existing.Get() : m_readResources.Get(), draft);
    draft.SetProcSets();
    Tsl::CPtr<Quillon::IContent> built = TransformRange(content, first, end, draft.Get(), TBuiltGoes::IntoStream);
    const Quillon::CByteArray bytes = WriteContentText(built.Get(), document);

    if (replaceResources)
        form->RemoveResources();
    Tsl::CPtr<Quillon::AutoTypified::IResourceDict> resources = form->GetOrCreateResources(true);
    TSL_CHECK_INTERNAL(resources);
    draft.CommitInto(resources.Get());
    if (updateStructParent) {
        const std::int32_t structParents = content->GetStructParents();
        if (structParents == -1)
            form->RemoveStructParent();
        else
            form->SetStructParent(structParents);
    }
    auto* data = dynamic_cast<Quillon::CPdfObjectStream*>(stream->GetOrCreateStream());
    TSL_CHECK_INTERNAL(data != nullptr);
    data->ReplaceDecodedData(bytes);
    if (document && built)
        CFormDraws::NoteStreamWritten(*document, *stream, *built, bytes);
}

// ---------------------------------------------------------------------------
// The item loop

void CContentTransformerImpl::TransformItems(std::int32_t first, std::int32_t end)
{
    TSL_CHECK_INTERNAL(m_sourceContent);
    TSL_CHECK_INTERNAL(first >= 0 && end >= first && end <= m_sourceContent->GetSize());
    // Every font made for new text gets its dictionary, so that it can be
    // named.
    GetDocument()->GetFontStorage()->WriteCreatedFonts();
    for (std::int32_t i = first; i < end; ++i) {
        IContentItem* read = m_sourceContent->GetAt(i);
        TSL_CHECK_INTERNAL(read != nullptr);
        // Items read from a form and unchanged since are painted by the form:
        // the item that stands for the place where it was painted is written.
        const CFormOccurrence* held = HeldFormAt(i, end);
        // Items of a form whose marked content the structure knows by the
        // form's key, changed since: a new form under that key.
        std::int32_t changedCount = 0;
        const CFormOccurrence* changed = held ? nullptr : ChangedFormAt(i, end, changedCount);
        const CFormOccurrence* painted = held ? held : changed;
        IContentItem* item = painted ? painted->carrier.Get() : read;
        const std::int32_t kind = item->GetType();
        if (kind == ContentItemKind_Placeholder && !painted) {
            WriteSequencesBefore(item, false);
            continue;
        }
        if (kind == ContentItemKind_TextRun)
            item->AsTextRun()->NormalizeMatrix();
        LoadItemState(item);
        m_itemIsText = kind == ContentItemKind_TextRun;
        m_itemIsImage = kind == ContentItemKind_Picture || kind == ContentItemKind_InlinePicture;
        WriteSequencesBefore(item, true);
        SyncClipStack(m_itemState, item->GetMarkedContentItems());
        m_sequencesAfterClose = nullptr;
        RecordTextClip(item);
        if (!m_itemIsText) {
            // A form painted as it was read takes the text state from where
            // it is painted, as it did; the font too when the form is painted
            // by its own Do again.
            KeepTextStateInEffect();
            const CFormOccurrence* form = painted ? painted : kind == ContentItemKind_Group ? HeldGroupAt(i) : nullptr;
            if (form) {
                const CGraphicState& own = form->paintedIn;
                m_itemState.CharSpacing = own.CharSpacing;
                m_itemState.WordSpacing = own.WordSpacing;
                m_itemState.HorizontalScaling = own.HorizontalScaling;
                m_itemState.Leading = own.Leading;
                m_itemState.TextRenderingMode = own.TextRenderingMode;
                m_itemState.TextRise = own.TextRise;
                m_itemState.TextKnockout = own.TextKnockout;
            }
            if (const CFormOccurrence* asRead = held ? held : kind == ContentItemKind_Group ? HeldGroupAt(i) : nullptr)
                TakeFontPaintedIn(asRead->paintedIn);
        }
        EmitStateChanges(item->GetMarkedContentItems());
        const bool compatibility = item->IsInCompatibilitySection();
        // BX and EX end the open text object.
        if (compatibility) {
            LiftMarkedContent(m_openMarkedContent.size());
            m_targetContent->OpenCompatibilitySection();
        }
        switch (kind) {
        case ContentItemKind_TextRun:
            WriteTextRun(item->AsTextRun());
            break;
        case ContentItemKind_Picture:
            WritePicture(item->AsPicture());
            break;
        case ContentItemKind_InlinePicture:
            WriteInlinePicture(item->AsInlinePicture());
            break;
        case ContentItemKind_VectorGraphics:
            WriteVectorGraphicsItem(item->AsVectorGraphics());
            break;
        case ContentItemKind_Shading:
            WriteShading(item->AsShading());
            break;
        case ContentItemKind_Form:
            WriteForm(item->AsForm());
            break;
        case ContentItemKind_Group:
            i += WriteGroup(i);
            break;
        case ContentItemKind_Watermark:
            WriteWatermark(item->AsWatermark());
            break;
        case ContentItemKind_Placeholder:
            if (held) {
                m_targetContent->AddDrawExternalObject(HeldFormName(*held->form));
                i += held->count - 1;
            } else {
                m_targetContent->AddDrawExternalObject(WriteItemsAsForm(i, changedCount, nullptr, changed));
                i += changedCount - 1;
            }
            break;
        default:
            TSL_INTERNAL_ERROR();
        }
        if (compatibility) {
            LiftMarkedContent(m_openMarkedContent.size());
            m_targetContent->CloseCompatibilitySection();
        }
        // The last item of a kept form carries what the form read after it.
        const CCarriedSequences* carried = CarriedSequencesOf(item);
        if (carried && !carried->after.empty() && m_sequencesWritten.insert(&carried->after).second)
            WriteUnpaintedSequences(carried->after);
        if (kind == ContentItemKind_TextRun) {
            m_textRunWritten = true;
            Quillon::ITextContent* text = GetOpenTextObject();
            m_textObjectSizeAfterLastRun = text ? text->GetSize() : 0;
            PdfFonts::IPdfFont* font = item->AsTextRun()->GetFont();
            PdfFonts::IPdfFontMetrics* metrics = font ? font->GetMetrics() : nullptr;
            m_lastRunVertical = metrics && metrics->IsVertical();
        }
        m_targetSizeAfterLastItem = m_targetContent->GetSize();
    }
    if (m_wholeContent && first == 0 && end == m_sourceContent->GetSize())
        if (auto* whole = dynamic_cast<CContent*>(m_sourceContent.Get()))
            WriteUnpaintedSequences(whole->GetTrailingSequences());
    CloseMarkedContent(false);
    // The wrapping pairs the first q with the last Q: a content that merely
    // starts with a q and ends with a Q of its own is not wrapped.
    if (m_sourceContent->GetWrapInGraphicsState()) {
        m_targetContent->InsertAt(Tsl::CreateObject<Quillon::IContentItem>(u"Quillon.IPushGraphicsState").Get(), 0);
        m_targetContent->Add(Tsl::CreateObject<Quillon::IContentItem>(u"Quillon.IPopGraphicsState").Get());
    }
}

// ---------------------------------------------------------------------------
// Sequences that painted nothing

void CContentTransformerImpl::WriteSequencesBefore(IContentItem* item, bool untilClipsClose)
{
    const CCarriedSequences* carried = CarriedSequencesOf(item);
    if (!carried || carried->before.empty() || !m_sequencesWritten.insert(&carried->before).second)
        return;
    // Where the sequences around them are open, they are written inside
    // those, before a Q ends any of them; else once the clip levels the item
    // is not in have closed, so that what opens for them stays open for the
    // item.
    IMarkedContentItems* around = carried->before.front().enclosing.Get();
    const std::int32_t open = static_cast<std::int32_t>(m_openMarkedContent.size());
    if (!untilClipsClose || !around ||
        (around->GetSize() <= open && CommonMarkedContentPrefix(around) == around->GetSize()))
        WriteUnpaintedSequences(carried->before);
    else
        m_sequencesAfterClose = &carried->before;
}

void CContentTransformerImpl::WriteUnpaintedSequences(const CUnpaintedSequences& sequences)
{
    for (const CUnpaintedSequence& sequence : sequences) {
        if (sequence.enclosing)
            SyncMarkedContent(sequence.enclosing.Get());
        WriteUnpaintedSequence(sequence);
    }
}

void CContentTransformerImpl::WriteUnpaintedSequence(const CUnpaintedSequence& sequence)
{
    TSL_CHECK_INTERNAL(sequence.sequence);
    // Opened on top of what is open, as the sequences around it were: into
    // the open text object when the item to come is text.
    CloseMarkedContentOfEndedText();
    const std::size_t depth = m_openMarkedContent.size();
    OpenEntry(sequence.sequence.Get(), m_itemIsText ? GetOpenTextObject() : nullptr, false, nullptr);
    for (const CUnpaintedSequence& inner : sequence.inside)
        WriteUnpaintedSequence(inner);
    CloseMarkedContentDownTo(depth);
}

// ---------------------------------------------------------------------------
// Text objects

Quillon::ITextContent* CContentTransformerImpl::GetOpenTextObject()
{
    const std::int32_t size = m_targetContent->GetSize();
    if (size == 0)
        return nullptr;
    Quillon::IContentItem* last = m_targetContent->GetAt(size - 1);
    if (!last || last->GetType() != Quillon::ContentTextObject)
        return nullptr;
    auto* text = dynamic_cast<Quillon::ITextContent*>(last);
    // A text object whose glyphs make a clip ends there.
    if (text == m_sealedTextObject)
        return nullptr;
    return text;
}

void CContentTransformerImpl::EndOpenTextObject(IMarkedContentItems* wanted)
{
    LiftMarkedContent(wanted ? static_cast<std::size_t>(CommonMarkedContentPrefix(wanted)) : 0);
    if (Quillon::ITextContent* earlier = GetOpenTextObject())
        m_sealedTextObject = earlier;
}

Quillon::ITextContent* CContentTransformerImpl::GetOrOpenTextObject()
{
    if (Quillon::ITextContent* open = GetOpenTextObject())
        return open;
    Quillon::ITextContent* text = m_targetContent->AddTextContent();
    TSL_CHECK_INTERNAL(text != nullptr);
    m_stateInEffect.TextMatrix = IdentityMatrix;
    m_stateInEffect.TextLineMatrix = IdentityMatrix;
    return text;
}

// ---------------------------------------------------------------------------
// Clip levels

void CContentTransformerImpl::SyncClipStack(const CGraphicState& itemState)
{
    SyncClipStack(itemState, nullptr);
}

void CContentTransformerImpl::SyncClipStack(const CGraphicState& itemState, IMarkedContentItems* wanted)
{
    SettlePendingTextClip(itemState);
    IClipRegion* region = itemState.ClipRegion.Get();
    const std::size_t regionSize = region ? static_cast<std::size_t>(region->GetSize()) : 0;
    const std::size_t n = std::min(m_clipLevels.size(), regionSize);
    std::size_t keep = 0;
    while (keep < n && KeepsLevel(m_clipLevels[keep], region->GetAt(static_cast<std::int32_t>(keep))))
        ++keep;
    CloseClipLevels(keep, wanted);
    if (const CUnpaintedSequences* sequences = m_sequencesAfterClose) {
        m_sequencesAfterClose = nullptr;
        WriteUnpaintedSequences(*sequences);
    }
    if (keep < regionSize) {
        // The new clip path is written at the CTM it was set at: a turned
        // CTM in effect is left first.
        IClipPath* next = region->GetAt(static_cast<std::int32_t>(keep));
        if (wanted && next && next->GetType() == ClipPathGraphics)
            ReturnToSavedMatrix(wanted, MatrixMath::FromArray(next->AsGraphicsClipPath()->GetMatrix()));
        // Nor may entries the item does not have stay in effect under it.
        ReturnToSavedExtGStateEntries(wanted, itemState.OtherExtGStateEntries.Get());
        OpenClipLevels(keep, region);
    }
}

bool CContentTransformerImpl::KeepsLevel(CClipLevel& level, IClipPath* path)
{
    if (path && path == level.sameAs.Get())
        return true;
    if (!level.clipPath->IsEqual(path, ClipTolerance))
        return false;
    level.sameAs = path;
    return true;
}

void CContentTransformerImpl::CloseClipLevels(std::size_t keep, IMarkedContentItems* wanted)
{
    while (m_clipLevels.size() > keep) {
        CClipLevel& level = m_clipLevels.back();
        if (level.given) {
            m_stateInEffect = level.savedState;
            m_clipLevels.pop_back();
            continue;
        }
        // The sequences opened inside the level that the item to come is not
        // in end before its Q; those open when it opened stay open across
        // it. One opened inside that the item to come is still in is one
        // sequence still: its BDC goes before the q where nothing painted
        // stands before it in the level, else it stays open across the Q.
        const std::size_t inside = OpenSince(level.opened);
        const std::size_t stillIn =
            wanted ? std::max(inside, static_cast<std::size_t>(CommonMarkedContentPrefix(wanted))) : inside;
        CloseMarkedContentDownTo(stillIn);
        // The Q ends the open text object: the sequences opened in it that
        // stay open leave it first.
        LiftMarkedContent(m_openMarkedContent.size());
        DropMatrixLevelsInside(m_clipLevels.size() - 1);
        const std::int32_t start = level.startIndex;
        m_targetContent->InsertAt(Tsl::CreateObject<Quillon::IContentItem>(u"Quillon.IPushGraphicsState").Get(),
                                  start);
        const std::size_t carried = std::min(stillIn, m_openMarkedContent.size());
        if (carried > inside)
            MoveOpenersBeforeLevel(inside, carried, start);
        m_targetContent->Add(Tsl::CreateObject<Quillon::IContentItem>(u"Quillon.IPopGraphicsState").Get());
        // The text matrices follow the text written, which the Q does not
        // restore: the next text opens a new text object anyway.
        m_stateInEffect = level.savedState;
        m_clipLevels.pop_back();
    }
}

namespace {

// An operator that paints nothing and marks nothing: a BDC may move before
// it.
bool PaintsNothing(Quillon::IContentItem& item)
{
    switch (item.GetType()) {
    case Quillon::ContentPath:
        return Tsl::CheckedCast<Quillon::IPathConstruction>(&item)->GetPaintingOperator() == Quillon::PaintNone;
    case Quillon::ContentConcatenateMatrix:
    case Quillon::ContentPushGraphicsState:
    case Quillon::ContentPopGraphicsState:
    case Quillon::ContentColorSpace:
    case Quillon::ContentGrayColor:
    case Quillon::ContentRgbColor:
    case Quillon::ContentCmykColor:
    case Quillon::ContentColorSC:
    case Quillon::ContentColorSCN:
    case Quillon::ContentCharSpacing:
    case Quillon::ContentWordSpacing:
    case Quillon::ContentHorzScaling:
    case Quillon::ContentLeading:
    case Quillon::ContentFont:
    case Quillon::ContentRenderMode:
    case Quillon::ContentTextRise:
    case Quillon::ContentExtGState:
    case Quillon::ContentLineWidth:
    case Quillon::ContentLineDashPattern:
    case Quillon::ContentLineCap:
    case Quillon::ContentLineJoin:
    case Quillon::ContentMiterLimit:
    case Quillon::ContentFlatness:
    case Quillon::ContentRenderingIntent:
        return true;
    default:
        return false;
    }
}

} // namespace

std::size_t CContentTransformerImpl::MoveOpenersBeforeLevel(std::size_t from, std::size_t to, std::int32_t startIndex)
{
    TSL_CHECK_INTERNAL(from <= to && to <= m_openMarkedContent.size());
    // The q stands at the start index; the level's operators follow it.
    std::size_t moved = from;
    std::int32_t at = startIndex + 1;
    while (moved < to && at < m_targetContent->GetSize()) {
        Quillon::IContentItem* item = m_targetContent->GetAt(at);
        COpenMarkedContent& entry = m_openMarkedContent[moved];
        if (entry.contentOpener && item == entry.contentOpener.Get()) {
            // Before the q, after the openers moved before it.
            const Tsl::CPtr<Quillon::IContentItem> opener = entry.contentOpener;
            m_targetContent->DeleteAt(at);
            m_targetContent->InsertAt(opener.Get(), startIndex + static_cast<std::int32_t>(moved - from));
            ++moved;
            ++at;
            continue;
        }
        if (!item || !PaintsNothing(*item))
            break;
        ++at;
    }
    return moved - from;
}

void CContentTransformerImpl::DropMatrixLevelsInside(std::size_t clipIndex)
{
    TSL_CHECK_INTERNAL(clipIndex < m_clipLevels.size());
    // A matrix level opened inside the clip level, or after its start (a
    // text clip level starts at its text object), ends with the clip level's
    // Q; it cannot close any more.
    const std::int32_t start = m_clipLevels[clipIndex].startIndex;
    m_matrixLevels.erase(std::remove_if(m_matrixLevels.begin(), m_matrixLevels.end(),
                                        [clipIndex, start](const CMatrixLevel& level) {
                                            return level.clipDepth > clipIndex || level.startIndex > start;
                                        }),
                         m_matrixLevels.end());
}

void CContentTransformerImpl::ReturnToSavedMatrix(IMarkedContentItems* wanted)
{
    ReturnToSavedMatrix(wanted, m_itemState.Matrix, m_itemIsImage);
}

void CContentTransformerImpl::ReturnToSavedMatrix(IMarkedContentItems* wanted, const Quillon::CPdfMatrix& target,
                                                  bool anyChange)
{
    constexpr double tolerance = 1e-6;
    if (m_matrixLevels.empty() || !m_pendingTextClip.empty() || m_writingTextClip ||
        MatrixMath::NearlyEqual(target, m_stateInEffect.Matrix, tolerance))
        return;
    // The innermost level outside no open clip level from whose CTM the
    // item's lies by a move only.
    std::size_t found = m_matrixLevels.size();
    for (std::size_t i = m_matrixLevels.size(); i-- > 0;) {
        const CMatrixLevel& level = m_matrixLevels[i];
        if (level.clipDepth != m_clipLevels.size())
            break;
        Quillon::CPdfMatrix inverse;
        if (!MatrixMath::Invert(level.savedState.Matrix, inverse))
            continue;
        const Quillon::CPdfMatrix change = MatrixMath::Multiply(target, inverse);
        if (anyChange ||
            MatrixMath::NearlyEqual(
                change, MatrixMath::MakeMatrix(1, 0, 0, 1, change.Elements[4], change.Elements[5]), tolerance)) {
            found = i;
            break;
        }
    }
    if (found != m_matrixLevels.size())
        ReturnToMatrixLevel(found, wanted);
}

void CContentTransformerImpl::ReturnToSavedExtGStateEntries(IMarkedContentItems* wanted,
                                                            const CExtGStateEntries* target)
{
    if (m_matrixLevels.empty() || !m_pendingTextClip.empty() || m_writingTextClip ||
        CExtGStateEntries::CanBecome(m_stateInEffect.OtherExtGStateEntries.Get(), target))
        return;
    // The innermost level outside no open clip level before whose gs the
    // entries in effect were ones a gs can turn into the item's.
    for (std::size_t i = m_matrixLevels.size(); i-- > 0;) {
        const CMatrixLevel& level = m_matrixLevels[i];
        if (level.clipDepth != m_clipLevels.size())
            return;
        if (CExtGStateEntries::CanBecome(level.savedState.OtherExtGStateEntries.Get(), target)) {
            ReturnToMatrixLevel(i, wanted);
            return;
        }
    }
}

void CContentTransformerImpl::ReturnToMatrixLevel(std::size_t found, IMarkedContentItems* wanted)
{
    TSL_CHECK_INTERNAL(found < m_matrixLevels.size());
    // The Q must not end a sequence the item is in that began after the q,
    // nor stand where a sequence open at the q has ended.
    const COpenMark& opened = m_matrixLevels[found].opened;
    const std::int32_t shared = wanted ? CommonMarkedContentPrefix(wanted) : 0;
    if (static_cast<std::size_t>(shared) > opened.depth || OpenSince(opened) != opened.depth)
        return;
    LiftMarkedContent(opened.depth);
    CloseMarkedContentDownTo(opened.depth);
    while (m_matrixLevels.size() > found) {
        CMatrixLevel& level = m_matrixLevels.back();
        m_targetContent->InsertAt(Tsl::CreateObject<Quillon::IContentItem>(u"Quillon.IPushGraphicsState").Get(),
                                  level.startIndex);
        m_targetContent->Add(Tsl::CreateObject<Quillon::IContentItem>(u"Quillon.IPopGraphicsState").Get());
        m_stateInEffect = level.savedState;
        m_matrixLevels.pop_back();
    }
    if (!m_itemIsText)
        KeepTextStateInEffect();
}

void CContentTransformerImpl::RecordTextClip(IContentItem* item)
{
    if (!item || item->GetType() != ContentItemKind_TextRun)
        return;
    ITextRun* run = item->AsTextRun();
    if (!IsClippingMode(run->GetRenderingMode()))
        return;
    // The first clipping run starts a text object of its own: the level's q
    // goes before it, and what an earlier text object painted stays outside.
    // The sequences open in the earlier one that the run shares leave it.
    if (m_pendingTextClip.empty() && GetOpenTextObject())
        EndOpenTextObject(item->GetMarkedContentItems());
    // The sequences the first run is in open before its text object: its
    // clip, whose level starts at the BT, ends inside them, and what they
    // mark after the text object stays in one sequence.
    if (m_pendingTextClip.empty() && !GetOpenTextObject())
        OpenSequencesOutsideText(item->GetMarkedContentItems());
    Tsl::CPtr<IMarkedContentItems> open = CaptureOpenMarkedContent();
    const COpenMark opened = MarkOpenMarkedContent();
    Quillon::ITextContent* text = GetOrOpenTextObject();
    CTextClipRecord record;
    record.run = Tsl::CPtr<ITextRun>(run);
    record.state = m_stateInEffect;
    record.markedContent = open;
    record.opened = opened;
    record.textObject = text;
    m_pendingTextClip.push_back(std::move(record));
}

void CContentTransformerImpl::OpenSequencesOutsideText(IMarkedContentItems* wanted)
{
    if (!wanted)
        return;
    const std::int32_t prefix = CommonMarkedContentPrefix(wanted);
    const CMarkedContentItems::CReadTop read = CMarkedContentItems::ReadFrom(*wanted, prefix);
    // A point stays where the run is: its sequences are written with it.
    for (IMarkedContentItem* entry : read.entries)
        if (!entry || entry->IsPoint())
            return;
    if (read.entries.empty())
        return;
    CloseMarkedContentDownTo(static_cast<std::size_t>(prefix));
    OpenMarkedContentFrom(wanted, prefix, false);
}

void CContentTransformerImpl::SettlePendingTextClip(const CGraphicState& itemState)
{
    if (m_pendingTextClip.empty())
        return;
    IClipRegion* region = itemState.ClipRegion.Get();
    const std::size_t regionSize = region ? static_cast<std::size_t>(region->GetSize()) : 0;
    if (m_clipLevels.size() == regionSize && m_itemIsText && IsClippingMode(itemState.TextRenderingMode))
        return;
    Tsl::CPtr<ITextClipPath> clip = Tsl::CreateObject<ITextClipPath>(TextClipPathClassName);
    Tsl::CPtr<ITextRunsContainer> runs = Tsl::CreateObject<ITextRunsContainer>(TextRunsContainerClassName);
    TSL_CHECK_INTERNAL(clip && runs);
    for (const CTextClipRecord& record : m_pendingTextClip)
        runs->Add(record.run.Get(), record.markedContent.Get());
    clip->SetTextRuns(runs.Get());
    const CTextClipRecord& firstRecord = m_pendingTextClip.front();
    const std::int32_t start = m_targetContent->Find(firstRecord.textObject);
    TSL_CHECK_INTERNAL(start >= 0);
    CClipLevel level;
    level.clipPath = clip->Clone();
    level.startIndex = start;
    level.savedState = firstRecord.state;
    level.opened = firstRecord.opened;
    // The clip takes effect at the end of the text object: whatever follows
    // is drawn in a new one.
    m_sealedTextObject = m_pendingTextClip.back().textObject;
    m_clipLevels.push_back(std::move(level));
    m_pendingTextClip.clear();
}

void CContentTransformerImpl::OpenClipLevels(std::size_t from, IClipRegion* region)
{
    TSL_CHECK_INTERNAL(region != nullptr && m_clipLevels.size() == from);
    for (std::int32_t i = static_cast<std::int32_t>(from); i < region->GetSize(); ++i) {
        IClipPath* clip = region->GetAt(i);
        TSL_CHECK_INTERNAL(clip != nullptr);
        Tsl::CPtr<IMarkedContentItems> own;
        if (clip->GetType() == ClipPathGraphics) {
            IMarkedContentItems* marked = clip->AsGraphicsClipPath()->GetMarkedContentItems();
            own = marked ? marked->Clone()
                         : Tsl::CreateObject<IMarkedContentItems>(MarkedContentItemsClassName);
        } else if (clip->GetType() == ClipPathText) {
            ITextRunsContainer* runs = clip->AsTextClipPath()->GetTextRuns();
            TSL_CHECK_INTERNAL(runs != nullptr && runs->GetSize() > 0);
            IMarkedContentItems* marked = runs->GetMarkedContentItemsAt(0);
            own = marked ? marked->Clone()
                         : Tsl::CreateObject<IMarkedContentItems>(MarkedContentItemsClassName);
        } else {
            TSL_INTERNAL_ERROR();
        }
        TSL_CHECK_INTERNAL(own);
        // The clip path's own sequences open before the level does: a
        // sequence around several clip groups is one sequence, which their
        // Qs leave open (one marked-content id, one sequence).
        CloseMarkedContentDownTo(static_cast<std::size_t>(CommonMarkedContentPrefix(own.Get())));
        SyncMarkedContent(own.Get(), false);
        CClipLevel level;
        level.clipPath = clip->Clone();
        level.sameAs = clip;
        level.opened = MarkOpenMarkedContent();
        level.startIndex = m_targetContent->GetSize();
        level.savedState = m_stateInEffect;
        m_clipLevels.push_back(std::move(level));
        if (clip->GetType() == ClipPathGraphics) {
            // The clip only clips: a path that also painted ("re W f") was
            // painted by its own item, under the clip before it.
            IGraphicsClipPath* graphics = clip->AsGraphicsClipPath();
            Quillon::IPathConstruction* path = graphics->GetPath();
            TSL_CHECK_INTERNAL(path != nullptr);
            if (path->GetPaintingOperator() != Quillon::PaintNone) {
                Tsl::CPtr<IClipPath> copy = clip->Clone();
                IGraphicsClipPath* unpainted = copy->AsGraphicsClipPath();
                Tsl::CPtr<Quillon::IPathConstruction> pathCopy = path->Clone();
                pathCopy->SetPaintingOperator(Quillon::PaintNone);
                unpainted->SetPath(pathCopy.Get());
                WriteVectorGraphics(unpainted);
            } else {
                WriteVectorGraphics(graphics);
            }
        } else {
            WriteTextClip(clip->AsTextClipPath());
        }
    }
}

void CContentTransformerImpl::WriteTextClip(ITextClipPath* clipPath)
{
    TSL_CHECK_INTERNAL(clipPath != nullptr);
    ITextRunsContainer* runs = clipPath->GetTextRuns();
    TSL_CHECK_INTERNAL(runs != nullptr);
    // The glyphs go into a text object of their own, whose end sets the clip.
    if (Quillon::ITextContent* open = GetOpenTextObject())
        m_sealedTextObject = open;
    const bool wasText = m_itemIsText;
    const bool wasWriting = m_writingTextClip;
    m_writingTextClip = true;
    const CGraphicState savedItemState = m_itemState;
    for (std::int32_t i = 0; i < runs->GetSize(); ++i) {
        ITextRun* run = runs->GetAt(i);
        TSL_CHECK_INTERNAL(run != nullptr);
        m_itemIsText = true;
        LoadItemState(run);
        // The glyphs only clip here: the run painted where it was first
        // written. The clip in effect for them is the levels below this one.
        m_itemState.TextRenderingMode = 7;
        EmitStateChanges(runs->GetMarkedContentItemsAt(i));
        WriteTextRun(run);
    }
    m_itemIsText = wasText;
    m_writingTextClip = wasWriting;
    m_itemState = savedItemState;
    if (Quillon::ITextContent* text = GetOpenTextObject())
        m_sealedTextObject = text;
}

// ---------------------------------------------------------------------------
// Marked content

void CContentTransformerImpl::CloseMarkedContentOfEndedText()
{
    if (m_targetContent->GetSize() > 0 && !GetOpenTextObject())
        CloseMarkedContent(true);
}

Tsl::CPtr<IMarkedContentItems> CContentTransformerImpl::CaptureOpenMarkedContent()
{
    CloseMarkedContentOfEndedText();
    Tsl::CPtr<IMarkedContentItems> captured = Tsl::CreateObject<IMarkedContentItems>(MarkedContentItemsClassName);
    TSL_CHECK_INTERNAL(captured);
    for (const COpenMarkedContent& entry : m_openMarkedContent)
        captured->Add(entry.item->Clone());
    return captured;
}

CContentTransformerImpl::COpenMark CContentTransformerImpl::MarkOpenMarkedContent()
{
    CloseMarkedContentOfEndedText();
    COpenMark mark;
    mark.depth = m_openMarkedContent.size();
    mark.top = m_openMarkedContent.empty() ? 0 : m_openMarkedContent.back().serial;
    return mark;
}

std::size_t CContentTransformerImpl::OpenSince(const COpenMark& mark)
{
    CloseMarkedContentOfEndedText();
    // The entries opened since the mark are on top: the walk passes those
    // only.
    std::size_t kept = m_openMarkedContent.size();
    while (kept > 0 && m_openMarkedContent[kept - 1].serial > mark.top)
        --kept;
    return std::min(kept, mark.depth);
}

std::int32_t CContentTransformerImpl::CommonMarkedContentPrefix(IMarkedContentItems* wanted)
{
    TSL_CHECK_INTERNAL(wanted != nullptr);
    CloseMarkedContentOfEndedText();
    // A stack at the place the innermost sequence it could share was opened
    // from shares all of them: found in the steps from its top to there.
    const std::size_t most = std::min(m_openMarkedContent.size(), static_cast<std::size_t>(wanted->GetSize()));
    if (most == 0)
        return 0;
    if (m_openMarkedContent[most - 1].place &&
        CMarkedContentItems::PlaceOf(*wanted, static_cast<std::int32_t>(most - 1)) == m_openMarkedContent[most - 1].place)
        return static_cast<std::int32_t>(most);
    // One entry to compare (an item of a sequence beside the one open) is
    // read alone, in the steps a read of the stack takes.
    if (most == 1) {
        IMarkedContentItem* entry = CMarkedContentItems::EntryBelowTop(*wanted, wanted->GetSize() - 1);
        const COpenMarkedContent& open = m_openMarkedContent.front();
        return (entry && open.source.Get() == entry) || open.item->IsEqual(entry) ? 1 : 0;
    }
    const std::vector<IMarkedContentItem*> entries = CMarkedContentItems::Read(*wanted).entries;
    const std::size_t n = std::min(m_openMarkedContent.size(), entries.size());
    std::size_t prefix = 0;
    for (; prefix < n; ++prefix) {
        const COpenMarkedContent& open = m_openMarkedContent[prefix];
        IMarkedContentItem* entry = entries[prefix];
        if (!(entry && open.source.Get() == entry) && !open.item->IsEqual(entry))
            break;
    }
    return static_cast<std::int32_t>(prefix);
}

void CContentTransformerImpl::CloseMarkedContentDownTo(std::size_t count)
{
    while (m_openMarkedContent.size() > count) {
        COpenMarkedContent& entry = m_openMarkedContent.back();
        if (entry.textObject)
            entry.textObject->CloseMarkedContentSequence();
        else
            m_targetContent->CloseMarkedContentSequence();
        m_openMarkedContent.pop_back();
    }
}

void CContentTransformerImpl::SyncMarkedContent(IMarkedContentItems* wanted)
{
    SyncMarkedContent(wanted, m_itemIsText);
}

void CContentTransformerImpl::SyncMarkedContent(IMarkedContentItems* wanted, bool intoText)
{
    TSL_CHECK_INTERNAL(wanted != nullptr);
    // What is not text is written after the open text object ends, and so are
    // the sequences it needs: those open inside the text object that it
    // shares are taken out of the text object, the others end with it.
    // Sequences open inside a text object are the innermost: with none on
    // top there is nothing to take out.
    if (!intoText && !m_openMarkedContent.empty() && m_openMarkedContent.back().textObject)
        LiftMarkedContent(static_cast<std::size_t>(CommonMarkedContentPrefix(wanted)));
    const std::int32_t prefix = CommonMarkedContentPrefix(wanted);
    CloseMarkedContentDownTo(static_cast<std::size_t>(prefix));
    OpenMarkedContentFrom(wanted, prefix, intoText);
}

void CContentTransformerImpl::OpenMarkedContentFrom(IMarkedContentItems* wanted, std::int32_t first, bool intoText)
{
    TSL_CHECK_INTERNAL(wanted != nullptr && static_cast<std::int32_t>(m_openMarkedContent.size()) == first);
    Quillon::ITextContent* text = intoText ? GetOpenTextObject() : nullptr;
    // The one entry on top (an item's own sequence, most often) is read
    // alone, with its place, as the read of the top would give them.
    if (wanted->GetSize() - first == 1) {
        std::shared_ptr<const void> place = CMarkedContentItems::PlaceOf(*wanted, first);
        const bool shared = place != nullptr;
        OpenEntry(CMarkedContentItems::EntryBelowTop(*wanted, 0), text, shared, std::move(place));
        return;
    }
    const CMarkedContentItems::CReadTop read = CMarkedContentItems::ReadFrom(*wanted, first);
    for (std::size_t i = 0; i < read.entries.size(); ++i)
        OpenEntry(read.entries[i], text, read.shared, read.places[i]);
}

void CContentTransformerImpl::OpenEntry(IMarkedContentItem* item, Quillon::ITextContent* text, bool shared,
                                        std::shared_ptr<const void> place)
{
    TSL_CHECK_INTERNAL(item != nullptr);
    const Tsl::CString tag = item->GetTag();
    const Tsl::CPtr<Quillon::IPdfValue> own = item->GetProperties();
    Tsl::CPtr<Quillon::IPdfValue> properties = NameProperties(tag, own);
    // A content handed out holds properties of no other item.
    if (shared && !m_builtStaysInside && properties && properties.Get() == own.Get())
        properties = properties->Clone();
    if (item->IsPoint()) {
        if (text)
            text->AddMarkedContentPoint(tag, properties.Get());
        else
            m_targetContent->AddMarkedContentPoint(tag, properties.Get());
        return;
    }
    COpenMarkedContent entry;
    // An entry of a shared run never changes: it stands for itself.
    entry.item = shared ? Tsl::CPtr<IMarkedContentItem>(item) : item->Clone();
    entry.serial = ++m_lastSerial;
    entry.place = std::move(place);
    if (shared)
        entry.source = entry.item;
    entry.textObject = text;
    if (text) {
        text->OpenMarkedContentSequence(tag, properties.Get());
        entry.opener = Tsl::CPtr<Quillon::ITextContentItem>(text->GetAt(text->GetSize() - 1));
        entry.textMatrix = m_stateInEffect.TextMatrix;
        entry.textLineMatrix = m_stateInEffect.TextLineMatrix;
        entry.fontSize = m_stateInEffect.FontSize;
        entry.vertical = m_lastRunVertical;
    } else {
        m_targetContent->OpenMarkedContentSequence(tag, properties.Get());
        entry.contentOpener = Tsl::CPtr<Quillon::IContentItem>(m_targetContent->GetAt(m_targetContent->GetSize() - 1));
    }
    m_openMarkedContent.push_back(std::move(entry));
}

// Properties held by reference, and the group or membership dictionary of
// an OC sequence (those of a form of optional content whose items were
// taken into the page), cannot stand in a content: they are named in the
// resources' Properties, under the name that already holds them or a fresh
// one.
Tsl::CPtr<Quillon::IPdfValue> CContentTransformerImpl::NameProperties(const Tsl::CString& tag,
                                                                      Tsl::CPtr<Quillon::IPdfValue> properties)
{
    if (!properties)
        return properties;
    static const Tsl::CString optionalTag("OC");
    const bool optional = tag == optionalTag && properties->GetType() == Quillon::PdfValueDictionary;
    if (!optional && properties->GetType() != Quillon::PdfValueObjRef)
        return properties;
    Quillon::CPdfDocument* document = GetDocument();
    Quillon::CPdfValueConverter converter(document);
    Tsl::CPtr<Quillon::CPdfValue> reference = converter.ToInternalValue(properties.Get());
    Quillon::CPdfDictionary* resources = DictionaryOf(m_resources.Get());
    TSL_CHECK_INTERNAL(reference && resources);
    Quillon::CPdfValue* map = resources->GetResolvedValue("Properties", document);
    Quillon::CPdfDictionary* names = map ? map->GetResolvedDictionary(document) : nullptr;
    if (!names) {
        Tsl::CPtr<Quillon::CPdfDictionary> created;
        document->GetValueCreator().CreateDictionary(created);
        resources->SetAt("Properties", created.Get());
        names = created.Get();
    }
    Tsl::CString name;
    for (std::int32_t i = 0; i < names->GetCount() && name.IsEmpty(); ++i) {
        Quillon::CPdfValue* value = names->GetValueAt(i);
        if (value && value->IsEqual(reference.Get()))
            names->GetKeyAt(name, i);
    }
    for (std::int32_t n = 1; name.IsEmpty(); ++n) {
        const Tsl::CString candidate("OC" + std::to_string(n));
        if (!names->HasKey(candidate)) {
            names->SetAt(candidate, reference.Get());
            name = candidate;
        }
    }
    Tsl::CPtr<Quillon::CPdfName> written;
    document->GetValueCreator().CreateNameFromString(written, name);
    return converter.ToPublicValue(written.Get());
}

namespace {

// The text position at which a text object divided at a sequence's BDC
// resumes: the line matrix by Tm, the text matrix from it by an adjustment
// along the writing direction. False when it cannot be written so.
bool TextPositionOf(const Quillon::CPdfMatrix& line, const Quillon::CPdfMatrix& text, double fontSize, bool vertical,
                    double& adjustment)
{
    adjustment = 0.0;
    if (MatrixMath::NearlyEqual(line, text, 1e-9))
        return true;
    double tx = 0.0, ty = 0.0;
    const double det = line.Elements[0] * line.Elements[3] - line.Elements[1] * line.Elements[2];
    if (det == 0.0 || fontSize == 0.0 || !CContentTransformerImpl::TranslationBetween(line, text, tx, ty))
        return false;
    if (!(std::fabs(vertical ? tx : ty) < 1e-9))
        return false;
    adjustment = -(vertical ? ty : tx) / fontSize * 1000.0;
    return true;
}

} // namespace

void CContentTransformerImpl::LiftMarkedContent(std::size_t keep)
{
    // Sequences opened inside a text object are the innermost ones.
    std::size_t first = m_openMarkedContent.size();
    while (first > 0 && m_openMarkedContent[first - 1].textObject)
        --first;
    if (first == m_openMarkedContent.size())
        return;
    std::size_t lift = std::min(keep, m_openMarkedContent.size());
    if (lift > first) {
        // The text object can be divided only while it is the content's last
        // item and sets no clip (its glyphs would clip in two parts).
        Quillon::ITextContent* text = m_openMarkedContent[first].textObject;
        const std::int32_t size = m_targetContent->GetSize();
        bool possible = size > 0 && dynamic_cast<Quillon::ITextContent*>(m_targetContent->GetAt(size - 1)) == text &&
                        text != m_sealedTextObject;
        for (const CTextClipRecord& record : m_pendingTextClip)
            possible = possible && record.textObject != text;
        for (std::size_t i = first; possible && i < lift; ++i) {
            const COpenMarkedContent& entry = m_openMarkedContent[i];
            double adjustment = 0.0;
            possible =
                entry.textObject == text && entry.opener && text->Find(entry.opener.Get()) >= 0 &&
                TextPositionOf(entry.textLineMatrix, entry.textMatrix, entry.fontSize, entry.vertical, adjustment);
        }
        if (!possible)
            lift = first;
    }
    CloseMarkedContentDownTo(std::max(lift, first));
    for (std::size_t i = first; i < lift; ++i) {
        COpenMarkedContent& entry = m_openMarkedContent[i];
        Quillon::ITextContent* from = entry.textObject;
        const std::int32_t at = from->Find(entry.opener.Get());
        auto* element = dynamic_cast<Quillon::IContentItem*>(entry.opener.Get());
        TSL_CHECK_INTERNAL(at >= 0 && element != nullptr);
        const Tsl::CPtr<Quillon::ITextContentItem> opener = entry.opener;
        from->DeleteAt(at);
        entry.textObject = nullptr;
        entry.opener = nullptr;
        entry.contentOpener = Tsl::CPtr<Quillon::IContentItem>(element);
        if (at == 0) {
            // Nothing of the text object before it: the BDC goes before BT.
            const std::int32_t index = m_targetContent->Find(from);
            TSL_CHECK_INTERNAL(index >= 0);
            m_targetContent->InsertAt(element, index);
            continue;
        }
        m_targetContent->Add(element);
        if (at >= from->GetSize())
            continue;
        // What followed the BDC goes on in a new text object, from the text
        // position it had there (BT starts at the identity).
        Quillon::ITextContent* rest = m_targetContent->AddTextContent();
        TSL_CHECK_INTERNAL(rest != nullptr);
        double adjustment = 0.0;
        TextPositionOf(entry.textLineMatrix, entry.textMatrix, entry.fontSize, entry.vertical, adjustment);
        // What the moved items need of it: nothing before a Tm, the line
        // matrix before a Td, both before a string.
        std::int32_t needs = 0;
        for (std::int32_t k = at; k < from->GetSize() && needs == 0; ++k) {
            const std::int32_t type = from->GetAt(k)->GetTextItemType();
            if (type == Quillon::TextSetMatrix)
                needs = 1;
            else if (type == Quillon::TextChangeMatrix || type == Quillon::TextChangeMatrixByLeading)
                needs = 2;
            else if (type == Quillon::TextString || type == Quillon::TextRaw)
                needs = 3;
        }
        if (needs != 1 && !MatrixMath::NearlyEqual(entry.textLineMatrix, MatrixMath::Identity(), 1e-9))
            rest->AddSetTextMatrix(entry.textLineMatrix);
        if (needs != 1 && needs != 2 && adjustment != 0.0) {
            Quillon::ITextContentString* move = rest->AddTextString();
            TSL_CHECK_INTERNAL(move != nullptr);
            move->SetParent(rest);
            move->AddString(Tsl::CArray<std::uint8_t>(), true);
            move->SetAdjustment(0, adjustment);
        }
        while (from->GetSize() > at) {
            const Tsl::CPtr<Quillon::ITextContentItem> moved(from->GetAt(at));
            from->DeleteAt(at);
            rest->Add(moved.Get());
            if (moved->GetTextItemType() == Quillon::TextString)
                Tsl::CheckedCast<Quillon::ITextContentString>(moved.Get())->SetParent(rest);
        }
        for (std::size_t j = i + 1; j < m_openMarkedContent.size(); ++j)
            m_openMarkedContent[j].textObject = rest;
    }
}

void CContentTransformerImpl::CloseMarkedContent(bool stopAtContentLevel)
{
    while (!m_openMarkedContent.empty()) {
        COpenMarkedContent& entry = m_openMarkedContent.back();
        if (entry.textObject) {
            entry.textObject->CloseMarkedContentSequence();
        } else {
            if (stopAtContentLevel)
                return;
            m_targetContent->CloseMarkedContentSequence();
        }
        m_openMarkedContent.pop_back();
    }
}

// ---------------------------------------------------------------------------
// Registration

void RegisterContentTransformerClass(Tsl::CRegistrationType type)
{
    Tsl::RegisterClass<CContentTransformerImpl>(ContentTransformerClassName, type);
}

} // namespace HighlevelContent
