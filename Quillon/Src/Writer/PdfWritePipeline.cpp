#include "Writer/PdfWritePipeline.h"

#include "Base/QuillonMessages.h"
#include "Streams/CommonStreams.h"
#include "Image/StreamsToolkit.h"
#include "Tsl/Registry.h"
#include "Tsl/Exception.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <memory>
#include <system_error>

namespace Quillon {

namespace {

// As a save without workers: the bytes are read from the Flate stage in
// blocks of this size, and at most this much is kept in memory.
constexpr std::size_t ReadSize = 65536;
constexpr std::size_t OutputRoom = 1024;
constexpr std::size_t MaxCompressedSize = std::numeric_limits<std::uint32_t>::max() - 1;
constexpr std::int32_t AutomaticMaxWorkers = 4;

std::atomic<std::int32_t> g_workerCount{CPdfWritePipeline::AutomaticWorkers};

} // namespace

class CPdfWritePipeline::CJob {
public:
    CJob(const IPdfStoredEntity* entity, CByteArray&& bytes)
        : entity(entity), data(std::move(bytes)),
          source(new CHeldBytesReadStream(data.GetData(), data.GetSize(), u"CBytesReadStream")),
          // Found here, on the writer's thread, through the registry.
          toolkit(Tsl::CreateObject<Image::IStreamsToolkit>(Image::StreamsToolkitClassName))
    {
    }

    void Run() noexcept
    {
        try {
            // The Flate stage is made on the worker, whose alone it is: its
            // set-up (the compressor's tables) is no work of the writer's.
            // It ends here too, so that the worker's next job takes its
            // compressor again.
            Image::CReadImageStreamPtr encoder;
            toolkit->CreateZipEncoder(encoder, source.Get());
            // Room for what most data compresses to; the many jobs that may
            // wait hold no more than that each.
            output.reserve(data.GetSize() / 2 + OutputRoom);
            // Read through a block the worker keeps, as it stands (not
            // cleared first), so that a short stream costs the bytes it
            // gives and not two cleared blocks of the read size.
            thread_local const std::unique_ptr<BYTE[]> block = std::make_unique_for_overwrite<BYTE[]>(ReadSize);
            for (;;) {
                if (output.size() > MaxCompressedSize - ReadSize) {
                    tooLarge = true;
                    break;
                }
                const int read = encoder->Read(block.get(), static_cast<int>(ReadSize));
                if (read <= 0)
                    break;
                output.insert(output.end(), block.get(), block.get() + read);
            }
        } catch (...) {
            error = std::current_exception();
        }
    }

    const IPdfStoredEntity* entity;
    CByteArray data;
    Image::CReadImageStreamPtr source;
    Tsl::CPtr<Image::IStreamsToolkit> toolkit;
    std::vector<BYTE> output;
    bool tooLarge = false;
    std::exception_ptr error;
    // Set once the job's error has been raised to the writer.
    bool failed = false;
    std::atomic<bool> done{false};
};

void CPdfWritePipeline::SetWorkerCount(std::int32_t count) noexcept
{
    g_workerCount.store(std::clamp(count, AutomaticWorkers, MaxWorkers));
}

std::int32_t CPdfWritePipeline::GetWorkerCount() noexcept
{
    const std::int32_t count = g_workerCount.load();
    if (count != AutomaticWorkers)
        return count;
    const auto processors = static_cast<std::int32_t>(std::thread::hardware_concurrency());
    return std::clamp(processors - 1, 0, AutomaticMaxWorkers);
}

CPdfWritePipeline::CPdfWritePipeline(std::int32_t workers)
{
    if (workers < 1 || workers > MaxWorkers)
        TSL_INTERNAL_ERROR();
    m_threads.reserve(static_cast<std::size_t>(workers));
    try {
        for (std::int32_t i = 0; i < workers; ++i)
            m_threads.emplace_back([this] { RunWorker(); });
    } catch (const std::system_error&) {
        // The save goes on with the workers that could start, or without
        // the pipeline when none could.
    }
}

CPdfWritePipeline::~CPdfWritePipeline()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_toStart.clear();
    }
    m_workAvailable.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
    // Every job goes here, on the writer's thread, with the errors that
    // were never raised.
    for (const std::shared_ptr<CJob>& job : m_jobs) {
        if (!job->error || job->failed)
            continue;
        try {
            std::rethrow_exception(job->error);
        } catch (Tsl::CException* e) {
            Tsl::CExceptionHolder holder(e);
        } catch (...) {
        }
    }
    m_jobs.clear();
}

void CPdfWritePipeline::RunWorker()
{
    for (;;) {
        std::shared_ptr<CJob> job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_workAvailable.wait(lock, [this] { return m_stopping || !m_toStart.empty(); });
            if (m_stopping)
                return;
            job = std::move(m_toStart.front());
            m_toStart.pop_front();
        }
        job->Run();
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            job->done.store(true);
            // The writer holds the job until it is released: the last
            // reference is never the worker's.
            job.reset();
        }
        m_jobDone.notify_all();
    }
}

void CPdfWritePipeline::Add(const IPdfStoredEntity* entity, CByteArray&& data)
{
    if (!entity || Find(entity))
        TSL_INTERNAL_ERROR();
    const std::size_t size = data.GetSize();
    auto job = std::make_shared<CJob>(entity, std::move(data));
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_toStart.push_back(job);
    }
    m_workAvailable.notify_one();
    try {
        m_jobs.push_back(job);
    } catch (...) {
        // A job the writer does not hold never runs, or is waited for.
        std::unique_lock<std::mutex> lock(m_mutex);
        const auto queued = std::find(m_toStart.begin(), m_toStart.end(), job);
        if (queued != m_toStart.end())
            m_toStart.erase(queued);
        else
            m_jobDone.wait(lock, [&job] { return job->done.load(); });
        throw;
    }
    m_pendingBytes += size;
}

CPdfWritePipeline::CJob* CPdfWritePipeline::Find(const IPdfStoredEntity* entity) const
{
    for (const std::shared_ptr<CJob>& job : m_jobs) {
        if (job->entity == entity)
            return job.get();
    }
    return nullptr;
}

const CByteArray* CPdfWritePipeline::FindData(const IPdfStoredEntity* entity) const
{
    const CJob* job = Find(entity);
    return job ? &job->data : nullptr;
}

bool CPdfWritePipeline::IsReady(const IPdfStoredEntity* entity, std::size_t waiting) const
{
    const CJob* job = Find(entity);
    if (!job || job->done.load())
        return true;
    return m_jobs.size() > MaxJobsPerWorker * m_threads.size() || m_pendingBytes > MaxPendingBytes ||
           waiting > MaxWaitingEntities;
}

const std::vector<BYTE>* CPdfWritePipeline::TakeCompressed(const IPdfStoredEntity* entity)
{
    CJob* job = Find(entity);
    if (!job || job->failed)
        return nullptr;
    if (!job->done.load()) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_jobDone.wait(lock, [job] { return job->done.load(); });
    }
    if (job->error) {
        job->failed = true;
        std::rethrow_exception(job->error);
    }
    if (job->tooLarge) {
        job->failed = true;
        GenerateInvalidFileError();
    }
    return &job->output;
}

void CPdfWritePipeline::Release(const IPdfStoredEntity* entity)
{
    const auto found = std::find_if(m_jobs.begin(), m_jobs.end(),
                                    [entity](const std::shared_ptr<CJob>& job) { return job->entity == entity; });
    if (found == m_jobs.end())
        return;
    CJob& job = **found;
    if (!job.done.load()) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // A job not started yet is taken back; a running one is waited for.
        const auto queued = std::find(m_toStart.begin(), m_toStart.end(), *found);
        if (queued != m_toStart.end())
            m_toStart.erase(queued);
        else
            m_jobDone.wait(lock, [&job] { return job.done.load(); });
    }
    m_pendingBytes -= std::min(m_pendingBytes, job.data.GetSize());
    m_jobs.erase(found);
}

} // namespace Quillon
