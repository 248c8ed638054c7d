// Memory that runs out on the extraction's read-ahead worker comes back to the caller as an
// error; nothing the worker does after it may need memory, or the process would end.
#include "core/run/paced_feed.h"
#include "core/video/frame_source.h"
#include "support/refused_allocation.h"
#include "support/scripted_source.h"

#include <gtest/gtest.h>

#include <new>

namespace {

using fw::testsupport::RefuseAllocationsOver;
using fw::testsupport::StopRefusingAllocations;

// Runs out of memory for good while converting frame `failAt`.
class StarvingSource final : public fw::testing_support::ScriptedSource {
public:
    StarvingSource(int frames, int failAt) : ScriptedSource(frames, 10), m_failAt(failAt) {}
    bool PictureToBitmap(fw::Dib& bitmap) override
    {
        if (static_cast<int>(converted.size()) == m_failAt) {
            RefuseAllocationsOver(0);
            throw std::bad_alloc();
        }
        return ScriptedSource::PictureToBitmap(bitmap);
    }

private:
    int m_failAt;
};

TEST(PacedFeedMemory, AWorkerOutOfMemoryReachesTheCaller)
{
    // Each place in the worker's queue: one of them needs a fresh block of the queue.
    for (int failAt = 0; failAt < 12; ++failAt) {
        StarvingSource source(20, failAt);
        fw::video::AlignedReader reader(source);
        ASSERT_TRUE(reader.SeekTo(0));
        int taken = 0;
        bool threw = false;
        {
            fw::run::PacedFeed feed(reader, fw::run::ComputePacing(0, 2000000, fw::video::FrameRate(10), 10), 3);
            try {
                for (;;) {
                    const fw::run::PacedFrame frame = feed.Next();
                    if (frame.kind == fw::run::PacedFrame::Kind::End)
                        break;
                    ++taken;
                }
            } catch (const std::bad_alloc&) {
                threw = true;
            }
            StopRefusingAllocations();
        }
        EXPECT_TRUE(threw) << failAt;
        EXPECT_EQ(taken, failAt) << "the frames made before it come first";
    }
}

} // namespace
