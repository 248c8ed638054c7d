#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The animation timing the user types or picks: the frame delay text and the "Cycle:" choice.
namespace fw::gif {

// The delay text read as decimal seconds (0.1 when it is not a number) in hundredths of a
// second, rounded half to even; the low 16 bits, as the graphic control extension stores it.
std::uint16_t DelayFromText(std::string_view text);

// The delay text as seconds, or nothing when it is not a decimal number.
std::optional<long double> ParseDecimalSeconds(std::string_view text);

// The delay text with the number it holds in its shortest decimal form; "0.1" when it is not a
// number.
std::string ShortestDelayText(std::string_view text);

// The animation preview's timer interval for the delay text: seconds (0.05 when the text is not
// a number, is negative or is beyond a timer's reach) in whole milliseconds, rounded half to even.
int PreviewIntervalMs(std::string_view text);

// Items of the "Cycle:" list, in list order.
enum class CycleChoice { AlwaysCycling = 0, FiveTimes = 1, TwoTimes = 2, OneTime = 3 };

// LoopCount of the looping extension (repeats after the first play, 0 = for ever); nothing for
// "1 Times", which writes no looping extension.
std::optional<std::uint16_t> LoopCountFor(CycleChoice choice);

} // namespace fw::gif
