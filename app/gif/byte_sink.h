#pragma once

#include "base/result.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Where the GIF writer's bytes go. A sink keeps its first error and ignores every write after
// it, so the writer runs straight through and the caller checks once at the end.
namespace fw::gif {

class ByteSink {
public:
    virtual ~ByteSink() = default;

    void write(const std::uint8_t* data, std::size_t size)
    {
        if (!m_failed && size > 0)
            put(data, size);
    }
    void writeByte(std::uint8_t value) { write(&value, 1); }
    void writeWord(std::uint16_t value) // little-endian, as every GIF number
    {
        const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8)};
        write(bytes, 2);
    }
    void writeText(const char* text);

    // Stops the stream: later writes are dropped and status() reports the message.
    void fail(std::string message);
    bool failed() const { return m_failed; }
    Status status() const { return m_failed ? Status::failure(m_error) : Status(); }

protected:
    virtual void put(const std::uint8_t* data, std::size_t size) = 0;

private:
    bool m_failed = false;
    std::string m_error;
};

class MemorySink final : public ByteSink {
public:
    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }

protected:
    void put(const std::uint8_t* data, std::size_t size) override { m_bytes.insert(m_bytes.end(), data, data + size); }

private:
    std::vector<std::uint8_t> m_bytes;
};

// Writes to a temporary file beside the target and renames it over the target on commit(), so
// a failed or abandoned save never leaves a partial file or destroys the previous one.
class FileSink final : public ByteSink {
public:
    explicit FileSink(std::string path);
    ~FileSink() override; // removes the temporary file unless committed
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    // Flushes, closes and renames; returns the first error of the whole write.
    Status commit();

protected:
    void put(const std::uint8_t* data, std::size_t size) override;

private:
    void discard();

    std::string m_path;
    std::string m_tempPath;
    std::FILE* m_file = nullptr;
    bool m_committed = false;
};

} // namespace fw::gif
