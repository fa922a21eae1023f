// The structure helper as the content and its items see it. Until the
// structure helper is part of the build, a stand-in answers every operation
// with ERR_QUILLON_FEATURE_NOT_IMPLEMENTED: the content's bookkeeping guard
// consumes it and switches tracking off, so edits of a content go on, while
// a structure operation asked for by a host reports it.
#pragma once

#if __has_include("Structure/StructureHelper.h")
#include "Structure/StructureHelper.h"
#else

#include "Base/QuillonMessages.h"
#include "Quillon/HighlevelContent.h"
#include "Tsl/Exception.h"

namespace HighlevelContent {

struct CStructureUndoRecord {};

class CStructureHelper {
public:
    explicit CStructureHelper(IContent* content)
    {
        TSL_CHECK_INTERNAL(content && content->GetDocument());
    }
    void OnInsert(IContentItem*, int) { Refuse(); }
    void OnReplace(IContentItem*, int) { Refuse(); }
    void OnInsertArray(const Tsl::CArray<Tsl::CPtr<IContentItem>>&, int) { Refuse(); }
    void OnReplaceRange(int, int, const Tsl::CPtr<IContentItem>&) { Refuse(); }
    void OnDelete(int) { Refuse(); }
    bool SaveItemState(IContentItem*, CStructureUndoRecord&) { Refuse(); }
    void RestoreItemState(const CStructureUndoRecord&) { Refuse(); }
    void MarkElements(bool) { Refuse(); }
    void SetElementsPage(const Tsl::CPtr<Quillon::AutoTypified::IPageObject>&) { Refuse(); }
    void SetActualText(IContentItem*, const Tsl::CUnicodeString&) { Refuse(); }
    Tsl::CUnicodeString Dump() { Refuse(); }
    void RemoveElements() { Refuse(); }

private:
    [[noreturn]] static void Refuse() { Tsl::GenerateCheck(Quillon::ERR_QUILLON_FEATURE_NOT_IMPLEMENTED); }
};

} // namespace HighlevelContent

#endif
