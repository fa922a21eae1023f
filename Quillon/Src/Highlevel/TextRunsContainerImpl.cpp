/*
 * Keeps a list of text runs in step with a run-length array that gives each position the
 * marked-content stack around its run. Insertions and deletions change both parts and then touch
 * the edit stamp. GetSize compares the two lengths, and since the index checks go through it, each
 * access by index tests that agreement as well. Loading builds both parts aside and takes them
 * over only once they agree.
 */
#include "Highlevel/TextRunsContainerImpl.h"

#include "Highlevel/HighlevelContentItemsImpl.h"
#include "Tsl/Archive.h"

#include <algorithm>

namespace HighlevelContent {

ITextRunsContainer::~ITextRunsContainer() = default;

CTextRunsContainer::~CTextRunsContainer() = default;

std::int32_t CTextRunsContainer::GetSize()
{
    const auto size = static_cast<std::int32_t>(m_runs.size());
    // Reading refuses an archive whose total disagrees with its runs, so a
    // difference here is the container's own fault.
    TSL_CHECK_INTERNAL(size == m_markedContent.GetTotal());
    return size;
}

void CTextRunsContainer::DeleteAll()
{
    m_runs.clear();
    m_markedContent.Clear();
    m_edits.Touch();
}

void CTextRunsContainer::InsertAt(ITextRun* run, IMarkedContentItems* stack, std::int32_t index)
{
    TSL_CHECK_INTERNAL(run != nullptr);
    TSL_CHECK_INTERNAL(index >= 0 && index <= GetSize());
    // The stack is cloned, while the run itself is held as it is and stays shared with the caller.
    // Cloning comes before the first insertion: should it fail, both parts still have equal
    // lengths.
    Tsl::CPtr<IMarkedContentItems> copy;
    if (stack)
        copy = stack->Clone();
    m_runs.insert(m_runs.begin() + index, Tsl::CPtr<ITextRun>(run));
    m_markedContent.Insert(index, 1, copy.Get());
    m_edits.Touch();
}

void CTextRunsContainer::DeleteAt(std::int32_t index)
{
    TSL_CHECK_INTERNAL(index >= 0 && index < GetSize());
    m_runs.erase(m_runs.begin() + index);
    m_markedContent.Delete(index, 1);
    m_edits.Touch();
}

std::int64_t CTextRunsContainer::GetEditStamp() const noexcept
{
    // The list's own stamp covers what the runs cannot show: a deleted run takes its stamp with
    // it, and the maximum over the rest could fall back.
    std::int64_t stamp = m_edits.Get();
    for (const Tsl::CPtr<ITextRun>& run : m_runs)
        stamp = std::max(stamp, ItemEditStamp(*run));
    return stamp;
}

void CTextRunsContainer::Add(ITextRun* run, IMarkedContentItems* stack) { InsertAt(run, stack, GetSize()); }

ITextRun* CTextRunsContainer::GetAt(std::int32_t index)
{
    TSL_CHECK_INTERNAL(index >= 0 && index < GetSize());
    return m_runs[static_cast<std::size_t>(index)].Get();
}

IMarkedContentItems* CTextRunsContainer::GetMarkedContentItemsAt(std::int32_t index)
{
    TSL_CHECK_INTERNAL(index >= 0 && index < GetSize());
    return m_markedContent.GetAt(index);
}

bool CTextRunsContainer::IsSameAs(ITextRunsContainer* other)
{
    if (!other)
        return false;
    const std::int32_t size = GetSize();
    if (other->GetSize() != size)
        return false;
    // Order counts, and the marked-content stacks are not part of the comparison.
    for (std::int32_t i = 0; i < size; ++i)
        if (!m_runs[static_cast<std::size_t>(i)]->IsSameAs(other->GetAt(i)))
            return false;
    return true;
}

Tsl::CPtr<ITextRunsContainer> CTextRunsContainer::Clone()
{
    Tsl::CPtr<CTextRunsContainer> copy(new CTextRunsContainer());
    // This copies pointers: both containers then hold the same run objects, so an edit to a run
    // shows in both, while inserting or deleting a run changes one list only.
    copy->m_runs = m_runs;
    copy->m_markedContent = m_markedContent;
    return Tsl::CPtr<ITextRunsContainer>(copy.Get());
}

void CTextRunsContainer::Serialize(Tsl::CArchive& archive)
{
    if (archive.IsStoring()) {
        archive << static_cast<std::int32_t>(m_runs.size());
        for (const Tsl::CPtr<ITextRun>& run : m_runs)
            archive.WriteObject(run.Get());
        archive << m_markedContent.GetTotal();
        archive << m_markedContent.GetEntryCount();
        for (std::int32_t i = 0; i < m_markedContent.GetEntryCount(); ++i) {
            const auto& entry = m_markedContent.GetEntry(i);
            archive << entry.Length;
            archive.WriteObject(entry.Value.Get());
        }
        return;
    }
    // What follows is read into locals, so a refused archive leaves the container empty and not
    // half filled.
    DeleteAll();
    std::int32_t runCount = 0;
    archive >> runCount;
    if (runCount < 0)
        archive.GenerateArchiveError();
    std::vector<Tsl::CPtr<ITextRun>> runs;
    for (std::int32_t i = 0; i < runCount; ++i) {
        archive.CheckRemaining(1);
        Tsl::CPtr<ITextRun> run = archive.ReadObjectOf<ITextRun>();
        // Every position holds a run.
        if (!run)
            archive.GenerateArchiveError();
        runs.push_back(std::move(run));
    }
    std::int32_t total = 0;
    std::int32_t entryCount = 0;
    archive >> total >> entryCount;
    if (entryCount < 0 || total < 0)
        archive.GenerateArchiveError();
    CRleArrayExt<IMarkedContentItems> entries;
    for (std::int32_t i = 0; i < entryCount; ++i) {
        std::int32_t length = 0;
        archive >> length;
        // Entries cover one position or more.
        if (length < 1)
            archive.GenerateArchiveError();
        Tsl::CPtr<IMarkedContentItems> stack = archive.ReadObjectOf<IMarkedContentItems>();
        // A null stack is accepted here, as it is what InsertAt stores for a run given without
        // one.
        entries.AppendEntry(length, std::move(stack));
    }
    // Three runs with entries of length 2 and 1 need a stored total of 3; a total of 4 would be
    // refused below.
    entries.SetTotal(total);
    // The total, the entries and the runs must agree: a disagreeing archive
    // is refused here instead of failing a later GetSize.
    if (entries.SumOfLengths() != total || total != runCount)
        archive.GenerateArchiveError();
    m_runs = std::move(runs);
    m_markedContent = std::move(entries);
}

} // namespace HighlevelContent
