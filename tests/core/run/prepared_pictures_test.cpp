#include "core/run/extraction_run.h"
#include "core/run/kept_range.h"
#include "core/run/prepared_pictures.h"
#include "support/engine_support.h"
#include "support/scripted_source.h"

#include <gtest/gtest.h>

namespace {

using fw::run::ExtractionRun;
using fw::run::FrameStore;
using fw::run::KeptEnd;
using fw::run::OutputShape;
using fw::run::PreparedPictures;
using fw::testing_support::ScriptedSource;

const OutputShape kShape{32, 24, 64, 48, fw::pixel::ResizeFilter::Sawtooth, std::nullopt};

// 2 s from 10 s at 10 per second of a 25 fps video: 131 records, 21 kept from record 50.
// The picture of a record, as the generation takes it.
fw::Result<fw::Dib> taken(PreparedPictures& pictures, std::size_t index)
{
    fw::Dib picture;
    if (fw::Status took = pictures.Take(index, picture); !took)
        return fw::Result<fw::Dib>::failure(took.error());
    return picture;
}

void extract(ScriptedSource& source, FrameStore& store, PreparedPictures& pictures, int readAhead)
{
    fw::enginetest::SilentExtractionUi ui;
    ExtractionRun run(source, store, ui);
    run.HoldPictures(&pictures);
    run.SetReadAhead(readAhead);
    run.Run({10000000, 12000000, 25, 10});
}

// The widening the pictures were kept for finds a picture for every kept frame, at the output
// size, of the frame the record shows; the others are gone.
TEST(PreparedPictures, HoldEveryFrameTheAllowedWideningKeeps)
{
    for (const int readAhead : {0, 2}) {
        ScriptedSource source(750, 25);
        FrameStore store;
        PreparedPictures pictures(kShape, 3, 4);
        extract(source, store, pictures, readAhead);
        ASSERT_EQ(store.KeptCount, 21);
        fw::run::WidenBy(store, KeptEnd::Front, 3);
        fw::run::WidenBy(store, KeptEnd::Back, 4);
        ASSERT_EQ(store.KeptCount, 28);
        ASSERT_TRUE(pictures.KeepOnly(store));
        for (std::size_t i = 0; i < store.FrameList.size(); ++i) {
            auto picture = taken(pictures, i);
            ASSERT_EQ(picture.ok(), store.FrameList[i].Kept) << "record " << i;
            if (!picture)
                continue;
            EXPECT_EQ(picture->width(), 32);
            EXPECT_EQ(picture->height(), 24);
            EXPECT_EQ(picture->bitsPerPixel(), 24);
            EXPECT_EQ(ScriptedSource::frameNumberOf(*picture, 5, 5),
                      ScriptedSource::frameNumberOf(store.FrameList[i].Bitmap, 10, 10)) << "record " << i;
            EXPECT_FALSE(taken(pictures, i)) << "a picture is taken once";
        }
    }
}

// Where no strip shows thumbnails, only the pictures held for the output are converted from
// the decoder's: none of the lead-in before the widest front, none of the lead-out past the
// widest back; and the records and kept range are those of a run with thumbnails.
TEST(PreparedPictures, WithoutThumbnailsOnlyTheHeldPicturesAreConverted)
{
    for (const int readAhead : {0, 3}) {
        FrameStore stores[2];
        std::vector<int> converted[2];
        for (const bool thumbnails : {true, false}) {
            ScriptedSource source(750, 25);
            FrameStore& store = stores[thumbnails ? 0 : 1];
            PreparedPictures pictures(kShape, 3, 4);
            fw::enginetest::SilentExtractionUi ui;
            ExtractionRun run(source, store, ui);
            run.HoldPictures(&pictures);
            run.SetReadAhead(readAhead);
            if (!thumbnails)
                run.SkipThumbnails();
            run.Run({10000000, 12000000, 25, 10});
            converted[thumbnails ? 0 : 1] = source.converted;
            EXPECT_EQ(store.FrameList.front().Bitmap.isEmpty(), !thumbnails);
        }
        ASSERT_EQ(stores[0].FrameList.size(), stores[1].FrameList.size());
        EXPECT_EQ(stores[0].FirstKeptIndex, stores[1].FirstKeptIndex);
        EXPECT_EQ(stores[0].LastKeptIndex, stores[1].LastKeptIndex);
        for (std::size_t i = 0; i < stores[0].FrameList.size(); ++i) {
            EXPECT_EQ(stores[0].FrameList[i].Kept, stores[1].FrameList[i].Kept) << "record " << i;
            EXPECT_EQ(stores[0].FrameList[i].PictureTime, stores[1].FrameList[i].PictureTime) << "record " << i;
        }
        // Records 47 (50 less the front's 3) to 76, the last taken within the back's 4 and the
        // rounding's 2 records past the segment's end (slot 190): 30 pictures of 131 records.
        ASSERT_GE(converted[0].size(), stores[0].FrameList.size());
        ASSERT_EQ(converted[1].size(), 30u) << "read ahead " << readAhead;
        EXPECT_EQ(converted[1].front(), converted[0][47]);
        EXPECT_EQ(converted[1].back(), converted[0][76]);
    }
}

// Widening past what was allowed for, or narrowing, is told apart: only a kept frame without a
// picture asks for a second decode.
TEST(PreparedPictures, AKeptFrameWithoutPictureAsksForTheSecondPass)
{
    struct Case {
        int front, back;       // allowed for
        int widenFront, widenBack;
        bool complete;
    };
    for (const Case& c : {Case{0, 0, 0, 0, true}, Case{0, 0, -5, -5, true}, Case{2, 0, 3, 0, false},
                          Case{0, 1, 0, 4, false}, Case{10, 10, 10, 10, true}}) {
        ScriptedSource source(750, 25);
        FrameStore store;
        PreparedPictures pictures(kShape, c.front, c.back);
        extract(source, store, pictures, 0);
        if (c.widenFront)
            fw::run::WidenBy(store, KeptEnd::Front, c.widenFront);
        if (c.widenBack)
            fw::run::WidenBy(store, KeptEnd::Back, c.widenBack);
        EXPECT_EQ(pictures.KeepOnly(store), c.complete)
            << "allowed " << c.front << "/" << c.back << ", widened " << c.widenFront << "/" << c.widenBack;
    }
}

TEST(PreparedPictures, BudgetCountsTheRecordsThatCanBeKept)
{
    const auto pacing = fw::run::ComputePacing(10000000, 12000000, 25, 10);
    // 21 kept records, 2 past the end for the rounding, none before.
    PreparedPictures small(kShape, 0, 0);
    EXPECT_EQ(small.MaxBytesFor(pacing), std::uint64_t{96} * 24 * 23);
    EXPECT_TRUE(small.FitsBudget(pacing));
    // However far the back may be widened, no record is taken past the frame limit (325).
    PreparedPictures wide(kShape, 0, 1000000);
    EXPECT_EQ(wide.MaxBytesFor(pacing), std::uint64_t{96} * 24 * (130 - 50 + 1));
    // Twenty minutes of 4000 x 3000 pictures would not fit.
    PreparedPictures large({4000, 3000, 4000, 3000, fw::pixel::ResizeFilter::Sharpen, std::nullopt}, 0, 0);
    EXPECT_FALSE(large.FitsBudget(fw::run::ComputePacing(10000000, 1210000000, 25, 25)));
}

// The extraction window holds for the strip editor, which can widen to either end of the list:
// after the widest widening every kept frame still has its picture. Where that would pass the
// budget the pictures of the extracted range are held, and none where even those would.
TEST(PreparedPictures, TheStripHoldsAllItsEditorCanReach)
{
    for (const int readAhead : {0, 3}) {
        ScriptedSource source(750, 25);
        FrameStore store;
        const auto pacing = fw::run::ComputePacing(10000000, 12000000, 25, 10);
        const std::unique_ptr<PreparedPictures> pictures = fw::run::PicturesForStrip(kShape, pacing);
        ASSERT_TRUE(pictures);
        EXPECT_EQ(pictures->shape(), kShape);
        extract(source, store, *pictures, readAhead);
        ASSERT_EQ(store.KeptCount, 21);
        fw::run::WidenBy(store, KeptEnd::Front, 1000);
        fw::run::WidenBy(store, KeptEnd::Back, 1000);
        ASSERT_EQ(store.KeptCount, static_cast<std::int32_t>(store.FrameList.size()));
        ASSERT_TRUE(pictures->KeepOnly(store)) << "read ahead " << readAhead;
        for (std::size_t i = 0; i < store.FrameList.size(); ++i) {
            auto picture = taken(*pictures, i);
            ASSERT_TRUE(picture) << "record " << i;
            EXPECT_EQ(ScriptedSource::frameNumberOf(*picture, 5, 5),
                      ScriptedSource::frameNumberOf(store.FrameList[i].Bitmap, 10, 10)) << "record " << i;
        }
    }

    // 40 kept frames of 2000 x 2000 fit; the strip's lead-in and lead-out besides would not.
    const OutputShape big{2000, 2000, 2000, 2000, fw::pixel::ResizeFilter::Sharpen, std::nullopt};
    const auto pacing = fw::run::ComputePacing(100000000, 102000000, 25, 20);
    PreparedPictures kept(big, 0, 0);
    ASSERT_TRUE(kept.FitsBudget(pacing));
    ASSERT_FALSE(PreparedPictures(big, 100, 100).FitsBudget(pacing));
    const std::unique_ptr<PreparedPictures> narrow = fw::run::PicturesForStrip(big, pacing);
    ASSERT_TRUE(narrow);
    EXPECT_EQ(narrow->MaxBytesFor(pacing), kept.MaxBytesFor(pacing));
    // Ten minutes of them fit in no way: the segment is decoded twice.
    EXPECT_FALSE(fw::run::PicturesForStrip(big, fw::run::ComputePacing(100000000, 700000000, 25, 20)));
}

} // namespace
