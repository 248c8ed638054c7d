#pragma once

#include "core/base/progress_check.h"
#include "core/base/result.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fw {

// Where a writer puts its bytes. The first failure is kept and every later write is dropped, so
// a writer emits its whole layout without checking each call and looks at status() once.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    ByteSink(const ByteSink&) = delete;
    ByteSink& operator=(const ByteSink&) = delete;

    void write(const void* data, std::size_t size);
    void put8(std::uint8_t v) { write(&v, 1); }
    void putLe16(std::uint32_t v);
    void putLe32(std::uint32_t v);
    void putBe32(std::uint32_t v);
    void putZeros(std::size_t count);
    void putText(const char* text); // without the terminating zero

    // Records a failure found by the writer itself (a library error); the first one wins.
    void fail(std::string message);

    bool ok() const { return !m_failed; }
    // For a writer between costly parts of its work that write nothing (a colour reduction, a
    // compression held in memory): true when the save is to stop, the sink having failed; a
    // sink that follows a check asks it here. stopCheck() hands this on to such a part.
    virtual bool stopAsked() { return !ok(); }
    ProgressCheck stopCheck()
    {
        return [this](int, int) { return stopAsked(); };
    }
    Status status() const { return m_failed ? Status::failure(m_error) : Status(); }
    // Bytes accepted so far.
    std::uint64_t written() const { return m_written; }

protected:
    ByteSink() = default;
    // Stores the bytes; a sink that cannot calls fail().
    virtual void put(const std::uint8_t* data, std::size_t size) = 0;

private:
    bool m_failed = false;
    std::string m_error;
    std::uint64_t m_written = 0;
};

class MemorySink final : public ByteSink {
public:
    MemorySink() = default;
    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }
    std::vector<std::uint8_t> take() { return std::move(m_bytes); }

protected:
    void put(const std::uint8_t* data, std::size_t size) override;

private:
    std::vector<std::uint8_t> m_bytes;
};

// Buffered writes to a file descriptor this sink owns. close() flushes and reports a failure of
// the last writes, which is where a full disk often shows.
class FileSink final : public ByteSink {
public:
    // Takes ownership of fd; name is used in messages.
    FileSink(int fd, std::string name);
    ~FileSink() override;

    // Flushes and closes; the sink's status then tells whether every byte reached the file.
    Status close();
    // The same, with the bytes forced to the disk before the file is closed.
    Status syncAndClose();

protected:
    void put(const std::uint8_t* data, std::size_t size) override;

private:
    Status finish(bool sync);
    bool flush(std::string& message);
    bool writeAll(const std::uint8_t* data, std::size_t size, std::string& message);

    static constexpr std::size_t kBufferSize = 1 << 16;
    int m_fd;
    std::string m_name;
    std::vector<std::uint8_t> m_buffer;
};

// The one way the program writes a file: the bytes go to a fresh temporary file beside the
// target, which commit() forces to the disk and renames over the target. A failed or abandoned
// save never leaves a partial file or destroys the previous one, and a crash right after the
// rename cannot leave an empty one. The temporary is created as any new file is (mode 0666
// less the umask, applied by the system), so the process umask is never read or changed.
class ReplacingFileSink final : public ByteSink {
public:
    explicit ReplacingFileSink(std::string path);
    ~ReplacingFileSink() override; // removes the temporary file unless committed

    // Flushes, syncs, closes and renames; returns the first error of the whole write.
    Status commit();

protected:
    void put(const std::uint8_t* data, std::size_t size) override;

private:
    void discard();

    std::string m_path;
    std::string m_tempPath;
    std::unique_ptr<FileSink> m_file;
    bool m_committed = false;
};

// The target's file name of a temporary that a ReplacingFileSink makes (".NAME.XXXXXXXX.part"
// gives NAME); nothing for any other name. A run uses it to find what an earlier one left.
std::optional<std::string> TemporaryTargetName(const std::string& fileName);

// For a process that is about to end by a signal: removes the temporary file of every write in
// progress, and keeps any write from making a new one until the process has ended. Takes a lock;
// not for a signal handler, but for a thread that waits for the signal.
void RemoveTemporariesForExit();

} // namespace fw
