/*
 * Carries bytes into a temporary file and turns it into the target in one rename. Writes reach
 * put() through the base class, which stops calling it after the first failure. commit() then
 * flushes, closes and renames in that order, and discard() cleans up whenever the rename was not
 * reached or failed.
 */
#include "gif/byte_sink.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace fw::gif {

void ByteSink::writeText(const char* text)
{
    write(reinterpret_cast<const std::uint8_t*>(text), std::strlen(text));
}

void ByteSink::fail(std::string message)
{
    if (m_failed)
        return;
    m_failed = true;
    m_error = std::move(message);
}

FileSink::FileSink(std::string path) : m_path(std::move(path))
{
    // mkstemp gives a fresh name in the target's folder, so the final rename stays on one
    // file system and cannot clash with another writer.
    std::string pattern = m_path + ".XXXXXX";
    // Overwrites the six X characters in place, so pattern holds the real name afterwards.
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

FileSink::~FileSink()
{
    if (!m_committed)
        discard();
}

void FileSink::put(const std::uint8_t* data, std::size_t size)
{
    if (std::fwrite(data, 1, size, m_file) != size)
        fail("Cannot write file \"" + m_path + "\": " + std::strerror(errno));
}

Status FileSink::commit()
{
    if (!failed() && m_file) {
        // fflush empties the stdio buffer into the kernel before fsync forces it to disk, so the
        // rename never exposes unwritten data.
        const bool flushed = std::fflush(m_file) == 0 && ::fsync(::fileno(m_file)) == 0;
        // fclose may overwrite errno, so a flush error is kept here.
        const int savedErrno = errno;
        const bool closed = std::fclose(m_file) == 0;
        m_file = nullptr;
        if (!flushed || !closed)
            fail("Cannot write file \"" + m_path + "\": " + std::strerror(flushed ? errno : savedErrno));
    }
    // The mask can only be read by setting it, hence two umask calls; a mask of 022 gives 0644.
    if (!failed()) {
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

void FileSink::discard()
{
    // Clearing both members makes a second call, from the destructor after a failed commit(), do
    // nothing.
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (!m_tempPath.empty()) {
        std::remove(m_tempPath.c_str());
        m_tempPath.clear();
    }
}

} // namespace fw::gif
