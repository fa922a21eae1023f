// The runs of a text clip, each with the marked-content stack that enclosed
// it; the stacks live in a run-length array.
#pragma once

#include "Base/EditStamp.h"
#include "Highlevel/RleArrayExt.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/HighlevelTextRuns.h"

#include <vector>

namespace HighlevelContent {

class CTextRunsContainer final : public ITextRunsContainer, public Quillon::IEditStamped {
public:
    CTextRunsContainer() = default;
    ~CTextRunsContainer() override;

    std::int32_t GetSize() override;
    void DeleteAll() override;
    void InsertAt(ITextRun* run, IMarkedContentItems* stack, std::int32_t index) override;
    void DeleteAt(std::int32_t index) override;
    void Add(ITextRun* run, IMarkedContentItems* stack) override;
    ITextRun* GetAt(std::int32_t index) override;
    IMarkedContentItems* GetMarkedContentItemsAt(std::int32_t index) override;
    bool IsSameAs(ITextRunsContainer* other) override;
    Tsl::CPtr<ITextRunsContainer> Clone() override;

    void Serialize(Tsl::CArchive& archive) override;

    // The run-length array, for tests and the clip code.
    const CRleArrayExt<IMarkedContentItems>& GetMarkedContentArray() const noexcept { return m_markedContent; }

    // The latest change of the list or of one of its runs.
    std::int64_t GetEditStamp() const noexcept override;

private:
    std::vector<Tsl::CPtr<ITextRun>> m_runs;
    CRleArrayExt<IMarkedContentItems> m_markedContent;
    Quillon::CEditStamp m_edits;
};

} // namespace HighlevelContent
