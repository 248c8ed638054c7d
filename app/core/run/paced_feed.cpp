#include "core/run/paced_feed.h"

#include "core/run/pacing.h"

#include <algorithm>

namespace fw::run {

PacedFeed::PacedFeed(video::AlignedReader& reader, const Pacing& pacing, int readAhead, Wanted wanted,
                     bool leaveSkipped, UndecodedTail tail)
    : m_reader(reader), m_paced(reader, pacing.Rate, pacing.FrameStep), m_wanted(std::move(wanted)),
      m_capacity(static_cast<std::size_t>(std::max(readAhead, 0)))
{
    m_paced.EndAfter(LastPassFor(pacing));
    if (leaveSkipped)
        m_paced.LeaveSkippedUndecoded();
    m_paced.LeaveTailUndecoded(std::move(tail.cuts), tail.lastLooked);
    m_reader.SetOutputBits(32);
    if (m_capacity > 0)
        m_worker = std::thread([this] { work(); });
}

PacedFeed::~PacedFeed() { Stop(); }

bool PacedFeed::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    // The join must come before the pacing state is read, as the worker may still be changing it.
    // A second Stop finds nothing to join and gives the answer again.
    if (m_worker.joinable())
        m_worker.join();
    return m_paced.irregular();
}

PacedFrame PacedFeed::decodeOne()
{
    PacedFrame frame;
    if (m_ended)
        return frame;
    const PacedReader::Step step = m_paced.Next();
    if (step == PacedReader::Step::End) {
        m_ended = true;
        return frame;
    }
    frame.slot = m_paced.slot();
    if (step == PacedReader::Step::Skip) {
        frame.kind = PacedFrame::Kind::Skip;
        return frame;
    }
    frame.kind = PacedFrame::Kind::Take;
    frame.time = m_reader.PictureTime();
    if (m_wanted && !m_wanted(m_takes++, frame.slot))
        return frame; // no one looks at this picture: it is not converted
    {
        std::lock_guard lock(m_mutex);
        if (!m_spare.empty()) {
            frame.picture = std::move(m_spare.back());
            m_spare.pop_back();
        }
    }
    // Left undecoded for a skip that the stream's turn made a take.
    frame.pictureRead = (!m_reader.PictureTimeOnly() || m_paced.Redecode()) && m_reader.PictureToBitmap(frame.picture);
    if (!frame.pictureRead)
        frame.picture.clear(); // nothing of a recycled picture may show
    return frame;
}

void PacedFeed::work()
{
    try {
        for (;;) {
            {
                std::unique_lock lock(m_mutex);
                // With a read-ahead of 3 the worker sleeps while three frames are waiting, until
                // Next takes one or Stop is called.
                m_changed.wait(lock, [this] { return m_stop || m_ready.size() < m_capacity; });
                if (m_stop)
                    return;
            }
            PacedFrame frame = decodeOne();
            const bool end = frame.kind == PacedFrame::Kind::End;
            {
                std::lock_guard lock(m_mutex);
                m_ready.push_back(std::move(frame));
            }
            m_changed.notify_all();
            if (end)
                return;
        }
    } catch (...) {
        // Nothing here may throw again (an end frame pushed now could itself run out of
        // memory and end the process): the error alone tells Next that the worker stopped.
        {
            std::lock_guard lock(m_mutex);
            m_error = std::current_exception();
        }
        m_changed.notify_all();
    }
}

PacedFrame PacedFeed::Next()
{
    if (m_capacity == 0)
        return decodeOne();
    if (m_endDelivered)
        return {};
    std::unique_lock lock(m_mutex);
    // Frames made before a failure are still delivered, because the error is looked at only when
    // the queue is empty.
    m_changed.wait(lock, [this] { return !m_ready.empty() || m_error; });
    if (m_ready.empty()) {
        // The worker failed after the frames it had made, and has stopped.
        m_endDelivered = true;
        // The error is thrown once; later calls find the end marked as delivered and return End.
        const std::exception_ptr error = m_error;
        m_error = nullptr;
        lock.unlock();
        std::rethrow_exception(error);
    }
    PacedFrame frame = std::move(m_ready.front());
    m_ready.pop_front();
    if (frame.kind == PacedFrame::Kind::End)
        m_endDelivered = true; // the worker has finished
    lock.unlock();
    m_changed.notify_all();
    return frame;
}

void PacedFeed::Recycle(Dib picture)
{
    std::lock_guard lock(m_mutex);
    // Limits the memory held in spare buffers: with a read-ahead of 3 at most five are kept, and a
    // further one is freed here.
    if (m_spare.size() < m_capacity + 2)
        m_spare.push_back(std::move(picture));
}

} // namespace fw::run
