/*
 * Checks how sinks lay out bytes and how they report trouble. A sink keeps its first error and
 * ignores what is written afterwards, so a caller may write on and look at the status once at the
 * end. FileSink gathers bytes in a buffer, which is why a device error can surface at a write or
 * only on close.
 */
#include "core/base/byte_sink.h"

#include <gtest/gtest.h>

#include <fcntl.h>

namespace {

using fw::ByteSink;
using fw::FileSink;
using fw::MemorySink;

TEST(ByteSink, WritesLittleAndBigEndianFields)
{
    MemorySink sink;
    sink.putLe16(0x0102);
    sink.putLe32(0x03040506);
    sink.putBe32(0x0708090A);
    // 2 + 4 + 4 bytes of fields and 70 zeros make the 80 checked below.
    sink.putZeros(70);
    const std::vector<std::uint8_t> head(sink.bytes().begin(), sink.bytes().begin() + 10);
    EXPECT_EQ(head, (std::vector<std::uint8_t>{2, 1, 6, 5, 4, 3, 7, 8, 9, 10}));
    EXPECT_EQ(sink.bytes().size(), 80u) << "zeros beyond one internal block";
    EXPECT_EQ(sink.written(), 80u);
}

TEST(ByteSink, KeepsTheFirstErrorAndDropsLaterWrites)
{
    MemorySink sink;
    sink.put8(1);
    sink.fail("first");
    sink.fail("second");
    sink.put8(2);
    EXPECT_FALSE(sink.status().ok());
    EXPECT_EQ(sink.status().error(), "first");
    EXPECT_EQ(sink.bytes().size(), 1u);
}

TEST(FileSink, ReportsAFullDeviceAtTheLatestOnClose)
{
    // /dev/full accepts the open and fails every write with "No space left on device"; the
    // failure may only show when the buffer is flushed.
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        GTEST_SKIP() << "no /dev/full here";
    FileSink sink(fd, "/dev/full");
    // 100 bytes may still sit in the buffer here, so the test looks at the result of close and not
    // at ok.
    sink.putZeros(100);
    const fw::Status status = sink.close();
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.error().find("/dev/full"), std::string::npos) << status.error();
    EXPECT_NE(status.error().find("No space"), std::string::npos) << status.error();
}

TEST(FileSink, FailsOnTheWriteThatOverflowsTheBuffer)
{
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        GTEST_SKIP() << "no /dev/full here";
    FileSink sink(fd, "/dev/full");
    sink.putZeros(200000);
    EXPECT_FALSE(sink.ok()) << "large writes reach the device before close";
    EXPECT_FALSE(sink.close().ok());
}

} // namespace
