// The compression of a full save's object streams on worker threads.
//
// The writer serialises the members of each object stream on its own thread
// as before and hands the data to the pipeline, which deflates it on a
// worker while the writer goes on with the next objects; so too the data of
// a stream that the save compresses, read on the writer's thread. The writer still
// writes every entity itself, in queue order, so the file's bytes and
// offsets are those of a save without workers: a package whose compression
// has not ended yet stays at the head of the queue, and what follows it
// waits behind it.
//
// A worker touches nothing but its job: the data, a Flate stage made on the
// writer's thread over that data, and the bytes it produces. It never sees
// the document, the objects manager or the host's callback. An error of a
// job is carried back and raised on the writer's thread when the bytes are
// taken. The pipeline lives within one save; its destructor ends the
// workers (jobs not started are dropped) and joins them, also when the
// save fails.
#pragma once

#include "Base/PdfTypes.h"
#include "Quillon/Export.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Quillon {

class IPdfStoredEntity;

class QUILLON_API CPdfWritePipeline {
public:
    // The number of workers a save uses: the one set for the process, or
    // with AutomaticWorkers a few, fewer on a machine of few processors.
    // 0 writes without workers.
    static constexpr std::int32_t AutomaticWorkers = -1;
    static constexpr std::int32_t MaxWorkers = 8;
    static void SetWorkerCount(std::int32_t count) noexcept;
    static std::int32_t GetWorkerCount() noexcept;

    // Bounds of the work ahead of the writer: entities whose data waits to
    // be written, their data in bytes, and entities queued behind them. The
    // count lets the writer go on past one long job (an object stream of a
    // large array, whose compression takes as long as that of a hundred
    // short ones) while the other workers take the jobs after it; the bytes
    // bound the memory.
    static constexpr std::size_t MaxJobsPerWorker = 32;
    static constexpr std::size_t MaxPendingBytes = 16 * 1024 * 1024;
    static constexpr std::size_t MaxWaitingEntities = 2048;

    // Starts `workers` threads (1 to MaxWorkers), or as many as the system
    // lets it start (GetThreadCount).
    explicit CPdfWritePipeline(std::int32_t workers);
    ~CPdfWritePipeline();
    CPdfWritePipeline(const CPdfWritePipeline&) = delete;
    CPdfWritePipeline& operator=(const CPdfWritePipeline&) = delete;

    // Queues the stream data of the entity (a package, or an object with a
    // stream) for compression; the data stays with the pipeline until the
    // entity is released. An entity is added once.
    void Add(const IPdfStoredEntity* entity, CByteArray&& data);
    // The data of the entity, or null when it was not added.
    const CByteArray* FindData(const IPdfStoredEntity* entity) const;
    // Whether the writer should write the entity now: its compression has
    // ended, or the work ahead is at one of its bounds (the writer then
    // waits), `waiting` counting the entities queued from it on.
    bool IsReady(const IPdfStoredEntity* entity, std::size_t waiting) const;
    // Waits for the compression of the entity and gives its bytes, or
    // raises here what the job raised. Null when the entity was not added,
    // or when its job failed before: the caller compresses the data itself.
    const std::vector<BYTE>* TakeCompressed(const IPdfStoredEntity* entity);
    // The entity is written: its data and bytes go.
    void Release(const IPdfStoredEntity* entity);
    std::size_t GetPendingCount() const noexcept { return m_jobs.size(); }
    std::size_t GetThreadCount() const noexcept { return m_threads.size(); }

private:
    class CJob;

    CJob* Find(const IPdfStoredEntity* entity) const;
    void RunWorker();

    std::vector<std::thread> m_threads;
    // The jobs in the order they were added, done or not; the writer's thread only.
    std::deque<std::shared_ptr<CJob>> m_jobs;
    std::size_t m_pendingBytes = 0;
    // Guarded by m_mutex: jobs not started, the end of the workers, and the
    // ends of jobs.
    mutable std::mutex m_mutex;
    std::condition_variable m_workAvailable;
    std::condition_variable m_jobDone;
    std::deque<std::shared_ptr<CJob>> m_toStart;
    bool m_stopping = false;
};

} // namespace Quillon
