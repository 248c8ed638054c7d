#pragma once

#include "core/base/result.h"

#include <cstdint>
#include <optional>
#include <string>

// Setup.ini: the output window's destination, format, GIF quality, "Dither Color", "Smaller
// file", "Forward and back" and size limit choices, remembered between program starts.
// The file is INI text that other programs and the installer may also write; only our keys of
// section "Setup" are touched, every other byte is kept as it was.
namespace fw::run {

inline constexpr const char* kSetupSection = "Setup";

struct SetupValues {
    std::string OutputDir;  // the chosen destination folder
    bool toFolder = false;  // OutputOption: "0" is the video's folder, anything else "To Folder "
    int OutputFormat = 0;   // position in the format list, 0 ... 10
    bool OptimizeFrames = false; // SmallerFile: as OutputOption, "0" unticked, anything else ticked
    // ForwardAndBack: as OptimizeFrames. Written only once it was ticked, so that a file of a
    // user who never ticked it keeps the bytes it had.
    bool ForwardAndBack = false;
    // SizeLimit: the "Fit under" choice in bytes, written as the list shows it ("8 MB"); 0, or
    // anything that is no size, for "No limit". Added only once a limit was chosen, as above.
    std::uint64_t SizeLimit = 0;
    // GifQuality: the GIF quality list's position, 0 ... 6; DitherColor: as OptimizeFrames.
    // Each added only once it differs from the window's first choice, as above.
    int GifQuality = 1;
    bool DitherColor = true;
};

// The main window's choices, in the same section under keys of their own, so that the next
// start begins where the last one left off. Each value that is missing or out of its control's
// range gives that control's value at start.
struct MainChoices {
    int SizeMode = 0;          // SizeMode: 0 "Original Size", 1 "User-defined"
    int OutputWidth = 0;       // OutputWidth, OutputHeight: 0 ... 10000
    int OutputHeight = 0;
    bool Constrain = true;     // ConstrainProportion: "0" unticked, anything else ticked
    int Interpolation = 1;     // Interpolation: 0 "Smooth", 1 "Sharpen", 2 "Sawtooth"
    double ImagesPerSecond = 1; // ImagesPerSecond: 0.1 ... 10000, a decimal with a point
    std::string Effect = "None"; // Effect: the effect's name as the main window shows it
    bool TvWall = false;       // Layout: "0" General, "1" TV Wall
    int Rows = 5;              // Rows, Columns: 1 ... 10000
    int Columns = 5;
    int Space = 8;             // Space: 0 ... 10000
    friend bool operator==(const MainChoices&, const MainChoices&) = default;
};

// $XDG_CONFIG_HOME/Corvalith/Framewick/Setup.ini, or ~/.config/... when it is unset.
std::string SetupIniPath();

// The values of the file; a missing file or missing keys give the defaults, a format that is
// not a whole number from 0 to 10 gives 0. Fails, saying why, when the name holds something else
// than a regular file (a folder, a FIFO, a device) or more than 1 MB, or cannot be read.
Result<SetupValues> LoadSetupIni(const std::string& path);
// The same with the defaults in place of a failure, for callers that have no one to tell.
SetupValues ReadSetupIni(const std::string& path);

// Writes the keys, creating the folder, the file, the section or a key when missing
// (ForwardAndBack, SizeLimit, GifQuality and DitherColor only when off their defaults or
// already there).
// The new text goes to a temporary file that replaces the old one only once it is complete.
// A linked file is written where its links lead; a name holding anything else than a regular
// file is refused as when reading.
Status WriteSetupIni(const std::string& path, const SetupValues& values);

MainChoices ReadMainChoices(const std::string& path);
// Writes the main window's keys as WriteSetupIni writes its own: every other byte kept.
Status WriteMainChoices(const std::string& path, const MainChoices& choices);

// Text-level access, as the platform's profile functions: section and key names match without
// regard to case, blanks around keys and values are ignored, a value in double quotes loses them.
std::optional<std::string> IniValue(const std::string& text, const std::string& section, const std::string& key);
// Replaces the key's value in place (its line ending kept) or adds the key at the end of the
// section, or the section at the end of the text; added lines end in CR LF.
std::string WithIniValue(const std::string& text, const std::string& section, const std::string& key,
                         const std::string& value);

} // namespace fw::run
