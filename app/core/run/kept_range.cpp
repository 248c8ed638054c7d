/*
 * Moves either end of the kept run of frames by one or by up to ten, and keeps the end index, the
 * Kept flags and the kept count of the same store in step. Each edit checks its limit first and
 * returns a refusal before it has touched anything. WidenBy builds larger moves from these edits,
 * so the limits are enforced in the single edits alone.
 */
#include "core/run/kept_range.h"

#include <algorithm>

namespace fw::run {

using run::FrameStore;

namespace {

// An index outside the frame list is ignored, so the flag write stays inside the list.
void setKept(FrameStore& s, std::int64_t i, bool kept)
{
    if (s.validIndex(i))
        s.FrameList[static_cast<std::size_t>(i)].Kept = kept;
}

KeptEdit refusal(const char* message, KeptEnd end)
{
    KeptEdit e;
    e.message = message;
    e.end = end;
    return e;
}

// At least two frames stay kept: with d = last - first, the ten-frame drop takes d - 1 when
// fewer than twelve are kept.
std::int64_t tenDropCount(const FrameStore& s)
{
    const std::int64_t d = s.LastKeptIndex - s.FirstKeptIndex;
    // With frames 5 to 9 kept, d is 4 and 3 are dropped, which leaves 2. At d = 11 both branches
    // give 10. With two frames kept d is 1 and the result 0, which the callers refuse.
    return d < 12 ? d - 1 : 10;
}

} // namespace

KeptEdit AdmitFrontOne(FrameStore& s)
{
    if (s.FirstKeptIndex == s.ListFirstIndex)
        return refusal(kCannotAddMessage, KeptEnd::Front);
    s.FirstKeptIndex = std::max<std::int64_t>(s.FirstKeptIndex - 1, 0);
    setKept(s, s.FirstKeptIndex, true);
    s.KeptCount += 1;
    return {1, 0, {}, KeptEnd::Front};
}

KeptEdit DropFrontOne(FrameStore& s)
{
    // A difference of 2 means three kept frames, the fewest from which one may go.
    if (s.LastKeptIndex - s.FirstKeptIndex < 2)
        return refusal(kCannotDeleteMessage, KeptEnd::Front);
    // The flag is cleared before the index moves, because the index still names the frame to drop;
    // when admitting, the index moves first and then names the new frame.
    setKept(s, s.FirstKeptIndex, false);
    s.FirstKeptIndex += 1;
    s.KeptCount -= 1;
    return {0, 1, {}, KeptEnd::Front};
}

KeptEdit AdmitFrontTen(FrameStore& s)
{
    // Takes what is left when fewer than ten frames remain: with 4 in front of the run it admits 4
    // and reports 4.
    const std::int64_t n = std::min<std::int64_t>(s.FirstKeptIndex - s.ListFirstIndex, 10);
    if (n <= 0)
        return refusal(kCannotAddMessage, KeptEnd::Front);
    for (std::int64_t k = 0; k < n; ++k) {
        s.FirstKeptIndex -= 1;
        setKept(s, s.FirstKeptIndex, true);
    }
    s.KeptCount += static_cast<std::int32_t>(n);
    return {static_cast<int>(n), 0, {}, KeptEnd::Front};
}

KeptEdit DropFrontTen(FrameStore& s)
{
    const std::int64_t n = tenDropCount(s);
    if (n <= 0)
        return refusal(kCannotDeleteMessage, KeptEnd::Front);
    for (std::int64_t k = 0; k < n; ++k) {
        setKept(s, s.FirstKeptIndex, false);
        s.FirstKeptIndex += 1;
    }
    s.KeptCount -= static_cast<std::int32_t>(n);
    return {0, static_cast<int>(n), {}, KeptEnd::Front};
}

KeptEdit AdmitBackOne(FrameStore& s)
{
    if (s.LastKeptIndex == s.ListLastIndex)
        return refusal(kCannotAddMessage, KeptEnd::Back);
    // The end of the list is taken afresh from the number of records, and the clamp below then
    // holds the kept end to the last of them.
    s.ListLastIndex = static_cast<std::int64_t>(s.FrameList.size()) - 1;
    s.LastKeptIndex = std::min(s.LastKeptIndex + 1, s.ListLastIndex);
    setKept(s, s.LastKeptIndex, true);
    s.KeptCount += 1;
    return {1, 0, {}, KeptEnd::Back};
}

KeptEdit DropBackOne(FrameStore& s)
{
    if (s.LastKeptIndex - s.FirstKeptIndex < 2)
        return refusal(kCannotDeleteMessage, KeptEnd::Back);
    setKept(s, s.LastKeptIndex, false);
    s.LastKeptIndex -= 1;
    s.KeptCount -= 1;
    return {0, 1, {}, KeptEnd::Back};
}

KeptEdit AdmitBackTen(FrameStore& s)
{
    const std::int64_t n = std::min<std::int64_t>(s.ListLastIndex - s.LastKeptIndex, 10);
    if (n <= 0)
        return refusal(kCannotAddMessage, KeptEnd::Back);
    for (std::int64_t k = 0; k < n; ++k) {
        s.LastKeptIndex += 1;
        setKept(s, s.LastKeptIndex, true);
    }
    s.KeptCount += static_cast<std::int32_t>(n);
    return {static_cast<int>(n), 0, {}, KeptEnd::Back};
}

KeptEdit DropBackTen(FrameStore& s)
{
    const std::int64_t n = tenDropCount(s);
    if (n <= 0)
        return refusal(kCannotDeleteMessage, KeptEnd::Back);
    for (std::int64_t k = 0; k < n; ++k) {
        setKept(s, s.LastKeptIndex, false);
        s.LastKeptIndex -= 1;
    }
    s.KeptCount -= static_cast<std::int32_t>(n);
    return {0, static_cast<int>(n), {}, KeptEnd::Back};
}

KeptEdit WidenBy(FrameStore& s, KeptEnd end, int n)
{
    const bool front = end == KeptEnd::Front;
    KeptEdit total;
    total.end = end;
    while (n != 0) {
        KeptEdit step;
        // Tens are tried only while at least ten are still asked for, so n comes to zero without
        // changing sign. For n = 12 with 4 frames available, the first step admits 4 and leaves n
        // = 8, then the single step refuses; the result carries both the 4 admitted and the
        // message.
        if (n >= 10)
            step = front ? AdmitFrontTen(s) : AdmitBackTen(s);
        else if (n > 0)
            step = front ? AdmitFrontOne(s) : AdmitBackOne(s);
        else if (n <= -10)
            step = front ? DropFrontTen(s) : DropBackTen(s);
        else
            step = front ? DropFrontOne(s) : DropBackOne(s);
        if (!step.changed()) {
            total.message = step.message;
            break;
        }
        total.admitted += step.admitted;
        total.dropped += step.dropped;
        // Admissions bring a positive n down and drops bring a negative n up, by what the step
        // really did rather than by ten.
        n += step.dropped - step.admitted;
    }
    return total;
}

} // namespace fw::run
