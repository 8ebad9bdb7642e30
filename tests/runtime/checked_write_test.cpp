// Checked writes: a stream in error raises IOError with the errno text, the indicator is
// cleared so the stream starts clean, and the trace names checkErr and raiseEIO only.
// writeAll goes on until every byte is on the descriptor and leaves a failed write's errno.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "qor/runtime/checked_write.hpp"
#include "qor/runtime/exceptions.hpp"

namespace qor::runtime {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::string errnoText(int error) {
  return "errno: " + std::to_string(error) + " `" + std::strerror(error) + "`";
}

// /dev/full takes no bytes: every write fails with ENOSPC. Unbuffered, so fwrite sees it.
File fullDevice() {
  File f{std::fopen("/dev/full", "w")};
  if (f) {
    std::setvbuf(f.get(), nullptr, _IONBF, 0);
  }
  return f;
}

TEST(CheckedWrite, FailedWriteRaisesTheErrnoText) {
  const File f = fullDevice();
  ASSERT_TRUE(f);
  try {
    write(f.get(), "text");
    FAIL() << "the write to /dev/full went through";
  } catch (const IOError& e) {
    EXPECT_STREQ(e.name, "IOError");
    EXPECT_EQ(e.message, errnoText(ENOSPC));
  }
  EXPECT_EQ(std::ferror(f.get()), 0) << "the error indicator stays set";
}

TEST(CheckedWrite, StreamWithItsIndicatorSetRaisesOnTheNextCheck) {
  File f{std::fopen("/dev/null", "r")};
  ASSERT_TRUE(f);
  // Writing to a stream opened for reading fails and sets the indicator, with EBADF.
  EXPECT_EQ(std::fwrite("x", 1, 1, f.get()), 0u);
  ASSERT_NE(std::ferror(f.get()), 0);
  const int error = errno;
  try {
    checkErr(f.get());
    FAIL() << "checkErr let the error pass";
  } catch (const IOError& e) {
    EXPECT_EQ(e.message, errnoText(error));
    std::vector<std::string> frames;
    for (const TraceEntry& entry : e.trace) {
      frames.emplace_back(entry.procname);
    }
    EXPECT_EQ(frames, (std::vector<std::string>{"checkErr", "raiseEIO"}));
  }
  EXPECT_EQ(std::ferror(f.get()), 0);
}

TEST(CheckedWrite, HealthyStreamTakesEveryByte) {
  File f{std::tmpfile()};
  ASSERT_TRUE(f);
  write(f.get(), "first ");
  EXPECT_EQ(writeBuffer(f.get(), "second", 6), 6u);
  EXPECT_NO_THROW(checkErr(f.get()));
  std::rewind(f.get());
  char content[32] = {};
  EXPECT_EQ(std::fread(content, 1, sizeof content, f.get()), 12u);
  EXPECT_STREQ(content, "first second");
}

// An empty view may carry a null pointer, which fwrite must never see (UBSan reports it).
TEST(CheckedWrite, EmptyTextWritesNothingAndStillChecksTheStream) {
  File f{std::tmpfile()};
  ASSERT_TRUE(f);
  EXPECT_NO_THROW(write(f.get(), std::string_view{}));
  EXPECT_EQ(std::ftell(f.get()), 0);
  const File full = fullDevice();
  ASSERT_TRUE(full);
  EXPECT_EQ(std::fwrite("x", 1, 1, full.get()), 0u);
  EXPECT_THROW(write(full.get(), std::string_view{}), IOError);
}

TEST(CheckedWrite, RaiseEIOCarriesTheMessage) {
  try {
    raiseEIO("cannot write string to file");
  } catch (const IOError& e) {
    EXPECT_EQ(e.message, "cannot write string to file");
    EXPECT_STREQ(e.name, "IOError");
    return;
  }
  FAIL() << "raiseEIO returned";
}

TEST(CheckedWrite, WriteAllPutsEveryByteOnTheDescriptor) {
  File f{std::tmpfile()};
  ASSERT_TRUE(f);
  const std::string text(100000, 'x');
  EXPECT_TRUE(writeAll(fileno(f.get()), text));
  EXPECT_TRUE(writeAll(fileno(f.get()), std::string_view{}));
  EXPECT_EQ(::lseek(fileno(f.get()), 0, SEEK_END), static_cast<off_t>(text.size()));
}

TEST(CheckedWrite, WriteAllReportsAFailedWriteWithItsErrno) {
  const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  errno = 0;
  EXPECT_FALSE(writeAll(fd, "text"));
  EXPECT_EQ(errno, ENOSPC);
  ::close(fd);
}

}  // namespace
}  // namespace qor::runtime
