#pragma once

#include "core/run/extraction_run.h"
#include "core/run/generation_settings.h"

#include <QPoint>
#include <QString>

namespace fw::run {
class FrameStore;
}
namespace fw::stills {
class WorkingImage;
}
namespace fw::video {
class VideoDecoder;
}

namespace fw::ui::output {

// The window a run starts from, as the extraction and output windows see it: the objects the
// runs share with it, its settings as values, and what it is told back. The main window
// answers; neither run window includes more of it.
class RunHost {
public:
    virtual ~RunHost() = default;

    // The decoder both runs read; null when no video is loaded or the window has closed.
    virtual video::VideoDecoder* decoder() = 0;
    // True once the window is closing: a run in progress stops.
    virtual bool closing() const = 0;
    // Around work that processes events (a run, a handler of the window): a close of the
    // window in between keeps the decoder until the work has ended.
    virtual void beginBusy() = 0;
    virtual void endBusy() = 0;

    // The frame store the extraction fills and the output window edits and writes.
    virtual run::FrameStore& frames() = 0;
    // The 24-bit working picture of the generation run.
    virtual stills::WorkingImage& workingImage() = 0;
    // The segment the extraction takes, read when it starts.
    virtual run::ExtractionSettings extractionSettings() const = 0;
    // What the generation run takes from the window, read when it starts.
    virtual run::ClipSettings clipSettings() const = 0;

    // Where the window stands on the screen; the output window shows beside it.
    virtual QPoint hostPosition() const = 0;
    // A file was written: the window offers to show it in its folder.
    virtual void outputNamed(const QString& path) = 0;
};

// Marks work that processes events on the host for as long as it lives.
class BusyScope {
public:
    explicit BusyScope(RunHost& host) : m_host(host) { m_host.beginBusy(); }
    ~BusyScope() { m_host.endBusy(); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    RunHost& m_host;
};

} // namespace fw::ui::output
