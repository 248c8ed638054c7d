#pragma once

#include <functional>

// How a long step lets the one who started it follow it and stop it.
namespace fw {

// Called by a long step on the thread that started it, between bounded pieces of its work (a
// frame, a band of rows, a pass), with the pieces done so far and their total. Answering true
// stops the step there: it returns at once, reports kStoppedText where it reports failures, and
// what it leaves behind is only fit to be dropped. The run lets its window breathe in it.
using ProgressCheck = std::function<bool(int done, int total)>;

inline constexpr const char* kStoppedText = "Stopped on request.";

// Rows a picture is worked on between two questions to a check: a few tens of milliseconds of a
// 1920 × 1080 picture, whatever the step.
inline constexpr int kRowsPerCheck = 64;

// True when there is a check and it asks to stop.
inline bool StopAsked(const ProgressCheck& check, int done, int total)
{
    return check && check(done, total);
}

} // namespace fw
