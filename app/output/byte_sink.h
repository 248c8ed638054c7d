#pragma once

#include "base/result.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fw::stills {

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

    // Records a failure found by the writer itself (a library error); the first one wins.
    void fail(std::string message);

    bool ok() const { return !m_failed; }
    Status status() const { return m_failed ? Status::failure(m_error) : Status(); }
    // Bytes accepted so far.
    std::uint64_t written() const { return m_written; }

protected:
    ByteSink() = default;
    // Returns false and fills message on failure.
    virtual bool put(const std::uint8_t* data, std::size_t size, std::string& message) = 0;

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
    bool put(const std::uint8_t* data, std::size_t size, std::string& message) override;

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

protected:
    bool put(const std::uint8_t* data, std::size_t size, std::string& message) override;

private:
    bool flush(std::string& message);
    bool writeAll(const std::uint8_t* data, std::size_t size, std::string& message);

    static constexpr std::size_t kBufferSize = 1 << 16;
    int m_fd;
    std::string m_name;
    std::vector<std::uint8_t> m_buffer;
};

} // namespace fw::stills
