#pragma once

#include "core/base/dib.h"
#include "core/run/pacing.h"
#include "core/video/frame_source.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace fw::run {

// One decoded frame of a paced pass: skipped, taken (with its picture at 32 bits), or the end
// of the pass (the stream ended or a take could not be decoded).
struct PacedFrame {
    enum class Kind { Skip, Take, End };
    Kind kind = Kind::End;
    Dib picture;               // Take only
    bool pictureRead = false;  // PictureToBitmap succeeded (false as well when it was not wanted)
    std::int64_t time = 0;     // the decoder's time of a taken picture
    std::int64_t slot = 0;     // frames counted before this one, at the video's rate
};

// Cut points from TailCuts, past the slot after which no picture is looked at.
struct UndecodedTail {
    std::vector<std::int64_t> cuts;
    std::int64_t lastLooked = 0;
};

// The decoding side of the extraction pass: steps through the stream with the take/skip rule
// and converts only the taken pictures. With a read-ahead it runs on a worker thread that
// decodes up to `readAhead` frames before the caller asks for them, so decoding overlaps with
// what the caller does with each picture; without one, every frame is decoded when asked for.
// Either way the frames come in the same order with the same pictures.
//
// The reader (and the decoder behind it) belongs to the worker from the construction to the
// destruction of the feed: the caller must not touch it in between.
class PacedFeed {
public:
    // wanted(take, slot): whether the take-th taken picture (from 0), counted `slot` frames in,
    // is converted; none converts every one. A take not converted comes without a picture. It
    // is called on the worker.
    using Wanted = std::function<bool(std::int64_t take, std::int64_t slot)>;
    // The passes follow `pacing` and end at its last pass (LastPassFor).
    // `leaveSkipped`: the non-reference pictures the passes skip are not decoded where the
    // decoder can leave them out (PacedReader::LeaveSkippedUndecoded).
    // `tail`: where the decoding may stop (PacedReader::LeaveTailUndecoded).
    PacedFeed(video::AlignedReader& reader, const Pacing& pacing, int readAhead, Wanted wanted = {},
              bool leaveSkipped = false, UndecodedTail tail = {});
    ~PacedFeed();
    PacedFeed(const PacedFeed&) = delete;
    PacedFeed& operator=(const PacedFeed&) = delete;

    // The next frame; End for ever after the first End. Rethrows what the worker threw.
    PacedFrame Next();
    // Hands a picture buffer back for the next take, which saves a fresh allocation per frame.
    void Recycle(Dib picture);
    // Stops the decoding (the reader is the caller's again) and tells whether the pictures
    // came one per slot of the rate (see PacedReader::irregular).
    bool Stop();

private:
    PacedFrame decodeOne();
    void work();

    video::AlignedReader& m_reader;
    PacedReader m_paced;
    Wanted m_wanted;
    std::int64_t m_takes = 0;
    bool m_ended = false;        // the decoding side's
    bool m_endDelivered = false; // the caller's

    const std::size_t m_capacity;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<PacedFrame> m_ready;
    std::vector<Dib> m_spare;
    bool m_stop = false;
    std::exception_ptr m_error;
    std::thread m_worker;
};

} // namespace fw::run
