#pragma once

// What the user is told when a video cannot be loaded: the main window and the console
// commands say the same words.
namespace fw::video {

// The video cannot be read (the main window centres it with leading blanks).
inline constexpr const char* kUnrecognisedVideo = "Can not be recognize the video format!";
// The FFmpeg libraries cannot be bound.
inline constexpr const char* kLaunchError = "Launch error, please reinstall.";

} // namespace fw::video
