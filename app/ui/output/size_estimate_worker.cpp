/*
 * Runs size estimates one at a time on a single thread that sleeps until a request is pending. A
 * request goes into a one-place slot under the mutex and gets the next ticket; the loop in work()
 * takes it out, estimates without holding the lock and hands over the result if the ticket is
 * still the wanted one. The atomic m_wanted is how a newer request, cancel() or the destructor
 * reaches an estimate already under way.
 */
#include "ui/output/size_estimate_worker.h"

#include "core/video/frame_source.h"
#include "core/video/video_decoder.h"

#include <exception>
#include <new>
#include <utility>

namespace fw::ui::output {

SizeEstimateWorker::SizeEstimateWorker(Answer answer) : m_answer(std::move(answer)), m_thread([this] { work(); })
{
}

SizeEstimateWorker::~SizeEstimateWorker()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
        m_pending.reset();
    }
    // Tickets count from 1, so 0 matches no request and the estimate in progress sees itself as
    // cancelled; join() would otherwise wait for it to finish.
    m_wanted = 0;
    m_wake.notify_all();
    m_thread.join();
}

std::uint64_t SizeEstimateWorker::request(run::SizeEstimateRequest request)
{
    std::uint64_t ticket = 0;
    {
        std::lock_guard lock(m_mutex);
        ticket = ++m_pendingTicket;
        m_pending = std::move(request);
        m_wanted = ticket;
    }
    m_wake.notify_all();
    return ticket;
}

void SizeEstimateWorker::cancel()
{
    std::lock_guard lock(m_mutex);
    m_pending.reset();
    m_wanted = 0;
}

void SizeEstimateWorker::work()
{
    for (;;) {
        run::SizeEstimateRequest request;
        std::uint64_t ticket = 0;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_quit || m_pending.has_value(); });
            if (m_quit)
                return;
            request = std::move(*m_pending);
            m_pending.reset();
            ticket = m_pendingTicket;
        }
        const Result<std::uint64_t> bytes = estimate(request, ticket);
        // If request 2 arrives while 1 runs, m_wanted is 2 and the result of 1 is dropped here.
        if (m_wanted == ticket)
            m_answer(ticket, bytes);
    }
}

Result<std::uint64_t> SizeEstimateWorker::estimate(const run::SizeEstimateRequest& request, std::uint64_t ticket)
{
    using Bytes = Result<std::uint64_t>;
    // Nothing may leave the thread: what goes wrong is the answer.
    try {
        if (!m_decoder || m_openPath != request.settings.path) {
            // Cleared before the attempt, so that after a failed open the next request does not
            // take the video for an open one.
            m_openPath.clear();
            m_decoder = std::make_unique<video::VideoDecoder>();
            if ((!m_decoder->LibrariesReady() && !m_decoder->BindLibraries())
                || !m_decoder->OpenVideo(request.settings.path))
                return Bytes::failure("The video could not be opened again to estimate the size.");
            m_openPath = request.settings.path;
        }
        video::DecoderFrameSource source(*m_decoder);
        return run::EstimateOutputBytes(source, request, [this, ticket] { return m_wanted != ticket; });
    } catch (const std::bad_alloc&) {
        return Bytes::failure("Out of memory for the size estimate.");
    } catch (const std::exception& e) {
        return Bytes::failure(e.what());
    }
}

} // namespace fw::ui::output
