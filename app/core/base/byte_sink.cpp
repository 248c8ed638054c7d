/*
 * Implements the sinks that writers send their bytes to: memory, a buffered file descriptor, and a
 * temporary file renamed over its target. The base class filters calls, so a sink's own storing
 * step runs only for non-empty data and only while nothing has failed. Replacing a file goes
 * through creating the temporary, buffered writes, sync, close and rename, and an unfinished one
 * is deleted. Temporaries in progress are listed under a global lock so that they can be removed
 * when the process ends.
 */
#include "core/base/byte_sink.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <set>
#include <unistd.h>

namespace fw {

// The count grows only when put() reports no failure. For a buffered sink, counted bytes may still
// be waiting in memory.
void ByteSink::write(const void* data, std::size_t size)
{
    if (m_failed || size == 0)
        return;
    put(static_cast<const std::uint8_t*>(data), size);
    if (!m_failed)
        m_written += size;
}

// Low byte first: 0x1234 is written as 34 12. Bits above the lowest 16 are dropped.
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

// Written in blocks of at most 64: 150 zeros go out as 64, 64 and 22. The loop ends early once the
// sink has failed.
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

// Closes without flushing, so bytes still buffered are lost unless close() or syncAndClose() ran
// first.
FileSink::~FileSink()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void FileSink::put(const std::uint8_t* data, std::size_t size)
{
    if (m_fd < 0) {
        fail("Cannot write file \"" + m_name + "\": the file is closed");
        return;
    }
    std::string message;
    // Older bytes must leave before newer ones: with 65000 buffered, 1000 more would pass 65536,
    // so the buffer is flushed first. This also keeps the order right for a large block that
    // bypasses the buffer.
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

// write() may take only part of the block: if 60 of 100 bytes go out, the loop continues with the
// other 40. A call interrupted by a signal is repeated.
bool FileSink::writeAll(const std::uint8_t* p, std::size_t left, std::string& message)
{
    while (left > 0) {
        const ssize_t n = ::write(m_fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            message = "Cannot write file \"" + m_name + "\": " + std::strerror(errno);
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

Status FileSink::close()
{
    return finish(false);
}

Status FileSink::syncAndClose()
{
    return finish(true);
}

Status FileSink::finish(bool sync)
{
    // A second close does nothing but return the status already reached.
    if (m_fd < 0)
        return status();
    std::string message;
    if (ok() && !flush(message))
        fail(message);
    if (sync && ok() && ::fsync(m_fd) != 0)
        fail("Cannot write file \"" + m_name + "\": " + std::strerror(errno));
    // The descriptor is closed even after an earlier failure, but a close error is reported only
    // if it is the first.
    if (::close(m_fd) != 0 && ok())
        fail("Cannot write file \"" + m_name + "\": " + std::strerror(errno));
    m_fd = -1;
    return status();
}

namespace {

constexpr int kTempAttempts = 16;
// Must match the width of the %08x suffix, as TemporaryTargetName counts back by it.
constexpr std::size_t kTempSuffixDigits = 8;
constexpr const char* kTempEnding = ".part";

// The temporaries of the writes in progress, for RemoveTemporariesForExit.
std::mutex g_liveLock;
// Callers hold g_liveLock while they use the set.
std::set<std::string>& liveTemporaries()
{
    static std::set<std::string> live;
    return live;
}

void forgetTemporary(const std::string& path)
{
    const std::lock_guard hold(g_liveLock);
    liveTemporaries().erase(path);
}

// A name in the target's folder that no one else uses, created empty and opened for writing.
// The final rename then stays within one file system. The name is hidden and says what it is,
// so a file manager does not show a half-written file.
int createTemporary(const std::string& path, std::string& tempPath, std::string& message)
{
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::random_device random;
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
        // For "out/a.webp" this gives a name such as "out/.a.webp.0012ab3f.part". Without a slash
        // the folder is empty and the name is relative to the current directory.
        tempPath = folder + "." + name + "." + suffix + kTempEnding;
        // O_EXCL never follows a link planted under the name; 0666 lets the system apply the
        // umask and any default ACL of the folder as for an ordinary new file.
        // Made and listed under the lock, so that a process ending by a signal finds it.
        const std::lock_guard hold(g_liveLock);
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            liveTemporaries().insert(tempPath);
            return fd;
        }
        // Only a name already taken is worth another random suffix; other errors end the attempts.
        if (errno != EEXIST)
            break;
    }
    message = "Cannot create file \"" + path + "\": " + std::strerror(errno);
    // An empty path tells discard() that there is nothing to delete.
    tempPath.clear();
    return -1;
}

} // namespace

ReplacingFileSink::ReplacingFileSink(std::string path) : m_path(std::move(path))
{
    std::string message;
    const int fd = createTemporary(m_path, m_tempPath, message);
    if (fd < 0) {
        fail(message);
        return;
    }
    // The inner sink is given the target's name, so its messages name the file the user asked for.
    // After a failed creation m_file stays null, and the recorded failure keeps put() from being
    // reached.
    m_file = std::make_unique<FileSink>(fd, m_path);
}

ReplacingFileSink::~ReplacingFileSink()
{
    if (!m_committed)
        discard();
}

void ReplacingFileSink::put(const std::uint8_t* data, std::size_t size)
{
    m_file->write(data, size);
    if (!m_file->ok())
        fail(m_file->status().error());
}

Status ReplacingFileSink::commit()
{
    if (ok() && m_file) {
        // The data must be on the disk before the rename makes it visible under the target's name.
        if (const Status closed = m_file->syncAndClose(); !closed)
            fail(closed.error());
    }
    if (ok()) {
        if (std::rename(m_tempPath.c_str(), m_path.c_str()) != 0) {
            fail("Cannot write file \"" + m_path + "\": " + std::strerror(errno));
        } else {
            m_committed = true;
            forgetTemporary(m_tempPath);
        }
    }
    if (!m_committed)
        discard();
    return status();
}

// The file is unlinked before it is taken off the list, so an exit in between still finds it.
// Clearing the path makes a repeated call harmless.
void ReplacingFileSink::discard()
{
    m_file.reset(); // closes the descriptor if still open
    if (!m_tempPath.empty()) {
        ::unlink(m_tempPath.c_str());
        forgetTemporary(m_tempPath);
        m_tempPath.clear();
    }
}

std::optional<std::string> TemporaryTargetName(const std::string& fileName)
{
    const std::size_t ending = std::strlen(kTempEnding);
    // "." NAME "." suffix ".part", with a NAME of at least one character.
    if (fileName.size() < 1 + 1 + 1 + kTempSuffixDigits + ending || fileName[0] != '.'
        || fileName.compare(fileName.size() - ending, ending, kTempEnding) != 0)
        return std::nullopt;
    // For ".a.0012ab3f.part", 16 characters long, the suffix starts at 16 - 5 - 8 = 3, the dot
    // before it is at 2, and the result is the single character "a".
    const std::size_t suffixAt = fileName.size() - ending - kTempSuffixDigits;
    if (fileName[suffixAt - 1] != '.')
        return std::nullopt;
    // Upper-case digits are refused because %08x writes lower-case ones.
    for (std::size_t i = suffixAt; i < suffixAt + kTempSuffixDigits; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(fileName[i])) || std::isupper(static_cast<unsigned char>(fileName[i])))
            return std::nullopt;
    return fileName.substr(1, suffixAt - 2);
}

void RemoveTemporariesForExit()
{
    // Never unlocked: a write that starts now waits until the process has ended.
    g_liveLock.lock();
    for (const std::string& path : liveTemporaries())
        ::unlink(path.c_str());
}

} // namespace fw
