#pragma once

#include "core/run/frame_store.h"

#include <string>

// The strip editor's edits: they widen or narrow the kept run of frames at either end, one or
// ten frames at a time, inside the records the extraction already decoded.
namespace fw::run {

inline constexpr const char* kCannotAddMessage =
    "You can not keep adding frames. If you want to add more frames, \rplease back to main interface to set time "
    "length.";
inline constexpr const char* kCannotDeleteMessage = "You can not delete the last two frames.";

enum class KeptEnd { Front, Back };

struct KeptEdit {
    int admitted = 0;  // frames newly kept
    int dropped = 0;   // frames no longer kept
    std::string message; // shown in a message box when not empty; then nothing changed
    KeptEnd end = KeptEnd::Front;
    bool changed() const { return admitted != 0 || dropped != 0; }
};

KeptEdit AdmitFrontOne(run::FrameStore& store);  // +1 at the front
KeptEdit DropFrontOne(run::FrameStore& store);   // -1 at the front
KeptEdit AdmitFrontTen(run::FrameStore& store);  // +10 at the front
KeptEdit DropFrontTen(run::FrameStore& store);   // -10 at the front
KeptEdit AdmitBackOne(run::FrameStore& store);   // +1 at the end
KeptEdit DropBackOne(run::FrameStore& store);    // -1 at the end
KeptEdit AdmitBackTen(run::FrameStore& store);   // +10 at the end
KeptEdit DropBackTen(run::FrameStore& store);    // -10 at the end

// Widens (n > 0) or narrows (n < 0) the kept run at one end by repeating the edits, ten at a
// time then one at a time; stops at the first refusal, whose message it returns.
KeptEdit WidenBy(run::FrameStore& store, KeptEnd end, int n);

} // namespace fw::run
