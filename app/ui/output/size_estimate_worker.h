#pragma once

#include "core/base/result.h"
#include "core/run/size_estimate.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace fw::video {
class VideoDecoder;
}

namespace fw::ui::output {

// Runs the output window's size estimates on a thread of its own, with a decoder of its own, so
// that the window never waits for one. A new request takes the place of the one before: an
// estimate in progress stops at its next frame and only the newest is answered.
class SizeEstimateWorker {
public:
    // Called on the worker's thread with the ticket of the request and its result; the window
    // hands it on to its own thread.
    using Answer = std::function<void(std::uint64_t ticket, const Result<std::uint64_t>& bytes)>;

    explicit SizeEstimateWorker(Answer answer);
    // Stops the estimate in progress and waits for the thread.
    ~SizeEstimateWorker();
    SizeEstimateWorker(const SizeEstimateWorker&) = delete;
    SizeEstimateWorker& operator=(const SizeEstimateWorker&) = delete;

    // Starts an estimate in place of any earlier one; the ticket its answer will carry.
    std::uint64_t request(run::SizeEstimateRequest request);
    // The estimate in progress stops unanswered and none waiting starts.
    void cancel();

private:
    void work();
    Result<std::uint64_t> estimate(const run::SizeEstimateRequest& request, std::uint64_t ticket);

    Answer m_answer;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<run::SizeEstimateRequest> m_pending;
    std::uint64_t m_pendingTicket = 0;
    std::atomic<std::uint64_t> m_wanted{0}; // the only ticket still worth answering
    bool m_quit = false;
    // The worker's own decoder, kept open for the next estimate of the same video.
    std::unique_ptr<video::VideoDecoder> m_decoder;
    std::string m_openPath;
    std::thread m_thread; // last: it starts once everything above is made
};

} // namespace fw::ui::output
