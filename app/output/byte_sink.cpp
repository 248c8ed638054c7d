/*
 * Carries a writer's bytes from write() to the put() of the concrete sink. The helpers for numbers
 * and zeros build small blocks and go through write() too, so the failure check and the byte count
 * sit in one place. A file sink gathers blocks in a buffer and has to be finished with close(),
 * because its destructor closes the descriptor without flushing.
 */
#include "output/byte_sink.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace fw::stills {

void ByteSink::write(const void* data, std::size_t size)
{
    if (m_failed || size == 0)
        return;
    std::string message;
    if (!put(static_cast<const std::uint8_t*>(data), size, message)) {
        fail(message);
        return;
    }
    // Counts what put() accepted; for a file sink these bytes may still be in the buffer.
    m_written += size;
}

void ByteSink::putLe16(std::uint32_t v)
{
    // Low byte first whatever the host's order: 0x1234 goes out as 34 12, and bits above 16 are
    // dropped.
    const std::uint8_t b[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
    write(b, 2);
}

void ByteSink::putLe32(std::uint32_t v)
{
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    write(b, 4);
}

void ByteSink::putBe32(std::uint32_t v)
{
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                               static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
    write(b, 4);
}

void ByteSink::putZeros(std::size_t count)
{
    static constexpr std::uint8_t kZeros[64] = {};
    while (count > 0 && !m_failed) {
        // 150 zeros go out as 64, 64 and 22.
        const std::size_t n = count < sizeof kZeros ? count : sizeof kZeros;
        write(kZeros, n);
        count -= n;
    }
}

void ByteSink::fail(std::string message)
{
    if (m_failed)
        return;
    m_failed = true;
    m_error = std::move(message);
}

bool MemorySink::put(const std::uint8_t* data, std::size_t size, std::string&)
{
    m_bytes.insert(m_bytes.end(), data, data + size);
    return true;
}

FileSink::FileSink(int fd, std::string name) : m_fd(fd), m_name(std::move(name))
{
    m_buffer.reserve(kBufferSize);
}

FileSink::~FileSink()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool FileSink::put(const std::uint8_t* data, std::size_t size, std::string& message)
{
    if (m_fd < 0) {
        message = "Cannot write \"" + m_name + "\": the file is closed";
        return false;
    }
    // Flushing first keeps the bytes in order, also when a large block bypasses the buffer. With
    // 65530 bytes held, 10 more would pass 65536, so the 65530 are written before the 10 are
    // stored.
    if (m_buffer.size() + size > kBufferSize && !flush(message))
        return false;
    if (size >= kBufferSize)
        return writeAll(data, size, message); // large blocks skip the copy
    m_buffer.insert(m_buffer.end(), data, data + size);
    return true;
}

bool FileSink::flush(std::string& message)
{
    const bool done = writeAll(m_buffer.data(), m_buffer.size(), message);
    m_buffer.clear();
    return done;
}

bool FileSink::writeAll(const std::uint8_t* p, std::size_t left, std::string& message)
{
    while (left > 0) {
        const ssize_t n = ::write(m_fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            message = "Cannot write \"" + m_name + "\": " + std::strerror(errno);
            return false;
        }
        // A write may take only part of the block, so the loop goes on from where it stopped.
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

Status FileSink::close()
{
    if (m_fd < 0)
        return status();
    std::string message;
    if (ok() && !flush(message))
        fail(message);
    if (::close(m_fd) != 0 && ok())
        fail("Cannot write \"" + m_name + "\": " + std::strerror(errno));
    // Keeps the destructor and a second close() from closing the descriptor again.
    m_fd = -1;
    return status();
}

} // namespace fw::stills
