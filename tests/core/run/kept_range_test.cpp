/*
 * Checks the edits that move one end of the kept run, on stores filled in by hand so that no video
 * or extraction is needed. An edit changes the store in place and returns a KeptEdit, so the tests
 * look at both: the new indices, and whether the result reports a change or carries a refusal
 * message. The table covers the fixed steps of one and ten, and the last test covers signed counts
 * through WidenBy.
 */
#include "core/run/kept_range.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

using fw::run::KeptEdit;
using fw::run::FrameStore;

// A store of `count` records with records first..last kept, as an extraction leaves it.
FrameStore storeWith(int count, int first, int last)
{
    FrameStore s;
    s.FrameList.resize(static_cast<std::size_t>(count));
    for (int i = first; i <= last; ++i)
        s.FrameList[static_cast<std::size_t>(i)].Kept = true;
    s.ListFirstIndex = 0;
    s.ListLastIndex = count - 1;
    s.FirstKeptIndex = first;
    s.LastKeptIndex = last;
    // Counted from the flags, so this has to follow the loop that sets them.
    s.KeptCount = s.CountKept();
    return s;
}

// The flags and the indices must agree after every edit.
void expectConsistent(const FrameStore& s, const char* why)
{
    EXPECT_EQ(s.KeptCount, s.CountKept()) << why;
    // The kept records form one unbroken run with both ends included, so 5..7 must count 3.
    EXPECT_EQ(s.KeptCount, s.LastKeptIndex - s.FirstKeptIndex + 1) << why;
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(s.FrameList.size()); ++i)
        EXPECT_EQ(s.FrameList[static_cast<std::size_t>(i)].Kept, i >= s.FirstKeptIndex && i <= s.LastKeptIndex)
            << why << " at " << i;
}

// One edit and the inclusive range it must leave; a refused edit repeats the old range.
struct EditCase {
    int count, first, last;
    std::function<KeptEdit(FrameStore&)> edit;
    int newFirst, newLast;
    bool refused;
    const char* why;
};

// GoogleTest finds this by argument-dependent lookup and names a failing case by its reason
// instead of dumping its bytes.
void PrintTo(const EditCase& c, std::ostream* os)
{
    *os << c.why;
}

class KeptRangeEdits : public testing::TestWithParam<EditCase> {};

TEST_P(KeptRangeEdits, MoveOneEndOfTheRun)
{
    const EditCase& c = GetParam();
    FrameStore s = storeWith(c.count, c.first, c.last);
    const KeptEdit e = c.edit(s);
    EXPECT_EQ(s.FirstKeptIndex, c.newFirst) << c.why;
    EXPECT_EQ(s.LastKeptIndex, c.newLast) << c.why;
    // A step cut short is no refusal: +10 with only 3 records left moves the front from 3 to 0 and
    // gives no message.
    EXPECT_EQ(!e.message.empty(), c.refused) << c.why;
    EXPECT_EQ(e.changed(), !c.refused) << c.why;
    expectConsistent(s, c.why);
}

using namespace fw::run;
INSTANTIATE_TEST_SUITE_P(Buttons, KeptRangeEdits,
    testing::Values(
        EditCase{20, 3, 10, AdmitFrontTen, 0, 10, false, "+10 at the front admits the 3 left"},
        EditCase{20, 0, 10, AdmitFrontTen, 0, 10, true, "nothing left to admit"},
        EditCase{20, 0, 10, AdmitFrontOne, 0, 10, true, "a segment from 0 refuses at once"},
        EditCase{20, 5, 10, AdmitFrontOne, 4, 10, false, "+1 at the front"},
        EditCase{20, 5, 7, DropFrontOne, 6, 7, false, "three kept: one may go"},
        EditCase{20, 6, 7, DropFrontOne, 6, 7, true, "the last two stay"},
        EditCase{20, 6, 7, DropBackOne, 6, 7, true, "the last two stay at the end too"},
        EditCase{20, 5, 7, DropFrontTen, 6, 7, false, "-10 with 3 kept drops one"},
        EditCase{20, 6, 7, DropFrontTen, 6, 7, true, "-10 with 2 kept refuses"},
        EditCase{30, 0, 11, DropFrontTen, 10, 11, false, "12 kept: -10 drops 10"},
        EditCase{30, 0, 12, DropFrontTen, 10, 12, false, "13 kept: -10 drops 10"},
        EditCase{30, 0, 10, DropBackTen, 0, 1, false, "11 kept: -10 drops 9"},
        EditCase{20, 0, 19, AdmitBackOne, 0, 19, true, "end of the list"},
        EditCase{20, 0, 15, AdmitBackTen, 0, 19, false, "+10 at the end admits the 4 left"},
        EditCase{20, 0, 5, AdmitBackOne, 0, 6, false, "+1 at the end"}));

TEST(KeptRangeEdits, MessagesAreTheOnesUsersSee)
{
    // Records 0 and 1 are both the minimum of two and the start of the list, so dropping and
    // admitting at the front are each refused.
    FrameStore s = storeWith(5, 0, 1);
    EXPECT_EQ(DropFrontOne(s).message, "You can not delete the last two frames.");
    EXPECT_EQ(AdmitFrontOne(s).message,
              "You can not keep adding frames. If you want to add more frames, \rplease back to main interface to set "
              "time length.");
}

TEST(KeptRangeEdits, WidenAndNarrowByAnyCount)
{
    FrameStore s = storeWith(100, 50, 70);
    // A negative count narrows, and the amount comes back positive in dropped.
    EXPECT_EQ(WidenBy(s, KeptEnd::Front, 13).admitted, 13);
    EXPECT_EQ(s.FirstKeptIndex, 37);
    EXPECT_EQ(WidenBy(s, KeptEnd::Back, -25).dropped, 25);
    EXPECT_EQ(s.LastKeptIndex, 45);
    // The run is now 37..45, nine frames, so only seven can go. Unlike DropFrontTen with three
    // kept, this shortened narrowing does carry the message.
    const KeptEdit tooMuch = WidenBy(s, KeptEnd::Front, -100);
    EXPECT_EQ(s.LastKeptIndex - s.FirstKeptIndex, 1) << "two frames always stay";
    EXPECT_EQ(tooMuch.message, kCannotDeleteMessage);
    expectConsistent(s, "after narrowing");
}

} // namespace
