/*
 * Shares one count of bytes held in memory and one nameless temporary file among the spools. A
 * spool calls Reserve first; on false it writes through SpillFile::Shared() and keeps the returned
 * offset for Read and Free. The file's lock covers opening, size and free list, while the
 * transfers run outside it, each on a range handed to one item.
 */
#include "core/base/spool.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace fw {

namespace {

std::atomic<std::uint64_t> g_held{0};
std::atomic<std::uint64_t> g_budget{kHeldPictureBudget};

std::string temporaryFolder()
{
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir ? std::string(dir) : std::string("/tmp");
}

} // namespace

std::uint64_t HeldPictureBytes()
{
    return g_held;
}

void SetHeldPictureBudget(std::uint64_t bytes)
{
    g_budget = bytes;
}

std::uint64_t HeldPictureBudget()
{
    return g_budget;
}

namespace spool_detail {

bool Reserve(std::uint64_t bytes)
{
    // A failed exchange reloads `held`, so the budget is checked again against the new count and
    // two threads cannot both take the last bytes. With a budget of 100 and 90 held, 10 more fit
    // and 11 do not.
    std::uint64_t held = g_held.load();
    do {
        if (held + bytes > g_budget.load())
            return false;
    } while (!g_held.compare_exchange_weak(held, held + bytes));
    return true;
}

void Release(std::uint64_t bytes)
{
    g_held -= bytes;
}

Status NoMemory()
{
    return Status::failure("Out of memory for a picture set aside.");
}

} // namespace spool_detail

std::shared_ptr<SpillFile> SpillFile::Shared()
{
    static std::mutex lock;
    // Weak, so the file closes with the last spool using it and the next call makes a new one.
    static std::weak_ptr<SpillFile> current;
    const std::lock_guard<std::mutex> held(lock);
    if (std::shared_ptr<SpillFile> file = current.lock())
        return file;
    auto file = std::make_shared<SpillFile>();
    current = file;
    return file;
}

SpillFile::~SpillFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

Status SpillFile::open()
{
    const std::string folder = temporaryFolder();
    // Without a name from the start where the system allows it; else named and removed at once.
    m_fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // These errors can mean that O_TMPFILE is not supported here; others, such as a missing
    // folder, are reported at once.
    if (m_fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        std::string name = folder + "/framewick-XXXXXX";
        m_fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (m_fd >= 0)
            ::unlink(name.c_str());
    }
    if (m_fd < 0)
        return Status::failure("Cannot make a temporary file in \"" + folder + "\" for the pictures set aside: "
                               + std::strerror(errno));
    return {};
}

Result<std::uint64_t> SpillFile::Write(const std::uint8_t* data, std::size_t size)
{
    std::uint64_t start = 0;
    int fd = -1;
    {
        const std::lock_guard<std::mutex> held(m_lock);
        // A failed open leaves m_fd at -1, so the next Write tries again.
        if (m_fd < 0)
            if (Status opened = open(); !opened)
                return Result<std::uint64_t>::failure(opened.error());
        fd = m_fd;
        // The smallest space given back that the bytes fit in; the rest of it stays free.
        if (auto fit = m_free.lower_bound(size); fit != m_free.end()) {
            start = fit->second;
            // 100 bytes put into a free 150 at 4000 start at 4000 and leave 50 free at 4100.
            // Neighbouring free pieces are not joined.
            const std::size_t rest = fit->first - size;
            m_free.erase(fit);
            if (rest > 0)
                m_free.emplace(rest, start + size);
        } else {
            start = m_size;
            // Claimed before the lock is released, so a Write on another thread gets a range of
            // its own.
            m_size += size;
        }
    }
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(start + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A return of 0 sets no errno, so it is reported as a full disk. The code is saved
            // before later calls can change errno.
            const int error = n < 0 ? errno : ENOSPC;
            Free(start, size);
            return Result<std::uint64_t>::failure("Cannot write the pictures set aside to the temporary folder \""
                                                  + temporaryFolder() + "\": " + std::strerror(error));
        }
        done += static_cast<std::size_t>(n);
    }
    return start;
}

Status SpillFile::Read(std::uint64_t offset, std::uint8_t* data, std::size_t size) const
{
    std::size_t done = 0;
    while (done < size) {
        // pread takes its own offset and moves no shared file position, so parallel reads do not
        // disturb each other.
        const ssize_t n = ::pread(m_fd, data + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Status::failure(std::string("Cannot read back the pictures set aside in the temporary folder: ")
                                   + (n < 0 ? std::strerror(errno) : "the file ended early"));
        done += static_cast<std::size_t>(n);
    }
    return {};
}

void SpillFile::Free(std::uint64_t offset, std::size_t size)
{
    if (size == 0)
        return;
    const std::lock_guard<std::mutex> held(m_lock);
    m_free.emplace(size, offset);
}

std::uint64_t SpillFile::Size() const
{
    const std::lock_guard<std::mutex> held(m_lock);
    return m_size;
}

} // namespace fw
