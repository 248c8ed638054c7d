#include "core/base/byte_sink.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace fw {

void ByteSink::write(const void* data, std::size_t size)
{
    if (m_failed || size == 0)
        return;
    put(static_cast<const std::uint8_t*>(data), size);
    if (!m_failed)
        m_written += size;
}

void ByteSink::putLe16(std::uint32_t v)
{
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
        const std::size_t n = count < sizeof kZeros ? count : sizeof kZeros;
        write(kZeros, n);
        count -= n;
    }
}

void ByteSink::putText(const char* text)
{
    write(text, std::strlen(text));
}

void ByteSink::fail(std::string message)
{
    if (m_failed)
        return;
    m_failed = true;
    m_error = std::move(message);
}

void MemorySink::put(const std::uint8_t* data, std::size_t size)
{
    m_bytes.insert(m_bytes.end(), data, data + size);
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

void FileSink::put(const std::uint8_t* data, std::size_t size)
{
    if (m_fd < 0) {
        fail("Cannot write \"" + m_name + "\": the file is closed");
        return;
    }
    std::string message;
    if (m_buffer.size() + size > kBufferSize && !flush(message)) {
        fail(message);
        return;
    }
    if (size >= kBufferSize) {
        if (!writeAll(data, size, message)) // large blocks skip the copy
            fail(message);
        return;
    }
    m_buffer.insert(m_buffer.end(), data, data + size);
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
    m_fd = -1;
    return status();
}

ReplacingFileSink::ReplacingFileSink(std::string path) : m_path(std::move(path))
{
    // mkstemp gives a fresh name in the target's folder, so the final rename stays on one
    // file system and cannot clash with another writer.
    std::string pattern = m_path + ".XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        fail("Cannot create file \"" + m_path + "\": " + std::strerror(errno));
        return;
    }
    m_tempPath = pattern;
    m_file = ::fdopen(fd, "wb");
    if (!m_file) {
        ::close(fd);
        fail("Cannot create file \"" + m_path + "\": " + std::strerror(errno));
        discard();
    }
}

ReplacingFileSink::~ReplacingFileSink()
{
    if (!m_committed)
        discard();
}

void ReplacingFileSink::put(const std::uint8_t* data, std::size_t size)
{
    if (std::fwrite(data, 1, size, m_file) != size)
        fail("Cannot write file \"" + m_path + "\": " + std::strerror(errno));
}

Status ReplacingFileSink::commit()
{
    if (ok() && m_file) {
        const bool flushed = std::fflush(m_file) == 0 && ::fsync(::fileno(m_file)) == 0;
        const int savedErrno = errno;
        const bool closed = std::fclose(m_file) == 0;
        m_file = nullptr;
        if (!flushed || !closed)
            fail("Cannot write file \"" + m_path + "\": " + std::strerror(flushed ? errno : savedErrno));
    }
    if (ok()) {
        // mkstemp creates the file private to the user; give it the usual permissions.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::chmod(m_tempPath.c_str(), 0666 & ~mask);
        if (std::rename(m_tempPath.c_str(), m_path.c_str()) != 0)
            fail("Cannot write file \"" + m_path + "\": " + std::strerror(errno));
        else
            m_committed = true;
    }
    if (!m_committed)
        discard();
    return status();
}

void ReplacingFileSink::discard()
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (!m_tempPath.empty()) {
        std::remove(m_tempPath.c_str());
        m_tempPath.clear();
    }
}

} // namespace fw
