#pragma once

#include "core/base/progress_check.h"
#include "core/gif/color_reduction.h"
#include "core/run/frame_store.h"
#include "core/run/generation_settings.h"
#include "core/run/prepared_pictures.h"
#include "core/stills/working_image.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fw::video {
class AlignedReader;
class FrameSource;
}
namespace fw::pixel {
class NoiseSource;
}
namespace fw::stills {
class WorkingImage;
}

namespace fw::run {

class MadeFolder;

// Texts of the generation run, as the user sees them.
inline constexpr const char* kSelectFolderMessage = "          Please select output folder!";
inline constexpr const char* kPathDisabledMessage = "          Error! current path is disabled!";
inline constexpr const char* kOverwriteQuestionTail = "already exist,overwrite currently file?";
// The start of the message of a run that stopped on an unexpected failure.
inline constexpr const char* kGenerationFailedText = "The output could not be generated: ";
inline constexpr const char* kFinishedQuestion =
    "                 Generation process finish!\r         Do you want to open destination folder?";

// The stages a run goes through, shown while it works by the output window and by the console.
enum class Stage {
    Reading,         // Best Quality: the frames gathered for one palette
    Writing,         // every other output: the frames written, added or placed on the wall
    BuildingPalette, // Best Quality: one palette for every frame
    ApplyingPalette, // Best Quality: the frames mapped onto it
    Adding,          // Best Quality: the mapped frames added to the GIF
    Optimising,      // the GIF's frames cut down to what changes
    ColourTable,     // the GIF's one shared colour table
    Saving,          // the GIF file written
    Fitting,         // with a size limit: the file made to fit under it
};

// The stage in the user's words: "Writing 12 of 30" for a stage that goes frame by frame
// (`current` is the frame it is at), "Building the palette" for the others.
std::string StageText(Stage stage, int current, int total);
bool StageCountsFrames(Stage stage);

// What a stopped run of numbered files tells: how many it wrote, and in which folder.
std::string StoppedFilesMessage(int written, int toWrite, const std::string& folder);

// Answers of the overwrite question.
enum class AskAnswer { Ok, YesAll, No, Cancel };

// The output size and interpolation of the settings.
OutputShape OutputShapeOf(const GenerationSettings& settings);
// The colour reduction of a GIF quality, and the still writer of a format (the GIF one for both
// GIF formats), as the run uses them.
gif::PaletteMode PaletteModeFor(GifQuality quality);
stills::StillFormat StillFormatFor(OutputFormat format);

// The TV Wall picture: the cells row by row, `spaceInfo` pixels apart and from the edges.
struct WallSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
};
WallSize TvWallSize(const GenerationSettings& settings);
// Draws a 24-bit picture onto a larger one with its top-left corner at (left, top), clipped.
void DrawOnWall(Dib& wall, const Dib& picture, int left, int top);

// What the run needs of the output window (or of the console, or of a test).
class GenerationUi {
public:
    virtual ~GenerationUi() = default;
    virtual void setGaugeRange(int minimum, int maximum) = 0;
    virtual void setGaugeValue(int value) = 0;
    // The stage the run is in and, for a stage that counts frames, the frame it is at.
    virtual void showStage(Stage stage, int current, int total) = 0;
    // Processes pending events; the run and close buttons set the run's CancelRequested here.
    virtual void pumpEvents() = 0;
    // Waits about `ms` milliseconds while processing events.
    virtual void pause(int ms) = 0;
    // A message the user only acknowledges.
    virtual void notice(const std::string& message) = 0;
    // A failure the run reports once, in plain words (a GIF that could not be saved, a size
    // too large to hold).
    virtual void reportError(const std::string& message) = 0;
    // How a stopped run of numbered files ended (StoppedFilesMessage); nothing to answer.
    virtual void reportStopped(const std::string& message) = 0;
    // The overwrite question, answered Ok, Yes to all, No or Cancel; `fullName` is the hint when
    // the text is shortened.
    virtual AskAnswer askOverwrite(const std::string& message, const std::string& fullName) = 0;
    // The closing question, answered Ok or Cancel: true when answered Ok.
    virtual bool askClosing(const std::string& message) = 0;
    virtual void openFolder(const std::string& folder) = 0;
    // The delay between an animation's frames as the user typed it, in seconds; the run writes
    // it back in its shortest form once it has read it.
    virtual std::string delayText() = 0;
    virtual void setDelayText(const std::string& text) = 0;
    // A file was named: LastOutputFile changed and the show-in-folder button is enabled.
    virtual void outputNamed(const std::string& path) = 0;
    virtual void setWindowEnabled(bool enabled) = 0;
};

struct GenerationOutcome {
    bool cancelled = false;
    bool validationFailed = false; // stopped at a destination message; nothing written
    int FramesToWrite = 0;
    int FramesDone = 0;
    int FramesRefused = 0;
    int framesFailed = 0;          // frames abandoned by an error
    int framesMissing = 0;         // kept frames the decoder did not give again
    std::vector<std::string> written; // files created or replaced, in order
    std::string fitted;            // what the fit under the size limit changed, as the user was told
    std::string error;             // the first error met, for the caller's report
    bool fromPreparedPictures = false; // the pictures came from the extraction pass, not a decode
    bool wroteSomething() const { return !written.empty(); }
};

// Writes the kept frames of the frame store: decodes the segment again at full size with the
// extraction's pacing (or takes the pictures the extraction pass prepared), pairs the frames
// with the store by position, and hands each kept one to the animation (GIF, WebP, APNG), a
// still writer or the TV Wall.
class GenerationRun {
public:
    GenerationRun(video::FrameSource& source, const run::FrameStore& store, stills::WorkingImage& image,
                  pixel::NoiseSource& noise, GenerationUi& ui);

    // Never throws: whatever stops the run comes back as its error, reported once, with the
    // run ended and the window enabled again.
    GenerationOutcome GenerateOutput(const GenerationSettings& settings);

    // Takes the kept frames' pictures from the extraction pass instead of decoding the segment
    // again; they must have been prepared for the same output shape, and `pictures` must hold
    // every kept record (PreparedPictures::KeepOnly). The pictures are freed as they are used.
    void UsePreparedPictures(PreparedPictures* pictures) { m_pictures = pictures; }

    // Shared state of the output window.
    bool Generating = false;
    bool CancelRequested = false;
    bool YesToAll = false;
    std::string LastOutputFile;

private:
    struct State;
    enum class Step { Next, Stop };

    GenerationOutcome generate(const GenerationSettings& settings);

    // The request: false, or a failed status, when the run stops before writing, the user told why.
    bool chooseFolder(State& st, MadeFolder& madeFolder);
    Status startOutput(State& st); // sizes checked, the GIF and the wall made ready
    GenerationOutcome stopBeforeWriting(State& st);

    // Pairing the store's kept frames with their pictures: the prepared ones by record, or the
    // decoded ones as they come; true when the video ended before every kept frame came again.
    void writePrepared(State& st);
    bool pairDecoded(State& st, video::AlignedReader& reader);
    void noteMissing(State& st, std::size_t index, const std::string& why);

    // Writing one kept frame, then finishing the output.
    Step processFrame(State& st, int n);
    Status prepareFrame(State& st);
    bool placeOnWall(State& st); // true when the wall is to be written now
    Status writeFrame(State& st);
    Status holdFrame(State& st); // a one-file output with a size limit waits for the fit
    void fitHeld(State& st);
    Status addAnimationFrame(State& st, const Dib& picture);
    void addWayBack(State& st); // "Forward and back": the held frames again, last to second
    Status saveStill(State& st);
    void addLoopExtension(State& st, int index);
    void addDelayExtension(State& st, int index);
    std::uint16_t readDelay(); // the delay box in hundredths, rewritten in its shortest form
    void finish(State& st);
    Status finishAnimation(State& st);
    Status finishGif(State& st);

    // Asked by the long steps between their pieces: the window breathes and the answer is
    // CancelRequested. stageCheck also shows the stage, and moves the gauge unless the stage
    // has a gauge of its own.
    ProgressCheck pumpCheck();
    ProgressCheck stageCheck(Stage stage, bool movesGauge = true);

    video::FrameSource& m_source;
    const run::FrameStore& m_store;
    stills::WorkingImage& m_image;
    pixel::NoiseSource& m_noise;
    GenerationUi& m_ui;
    pixel::OutputResampler m_resampler;
    Dib m_decoded;
    Dib m_spare; // the buffer of the frame before, which the next one is made in
    PreparedPictures* m_pictures = nullptr;
};

} // namespace fw::run
