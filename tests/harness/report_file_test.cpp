// Where a report path leads: the spellings that name one of the process's descriptors, on a
// table; the kind of target a path resolves to; and whether two paths lead to one file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "qor/harness/report/detail/report_file.hpp"

namespace qor::harness {
namespace {

struct DescriptorCase {
  std::string path;
  int descriptor;  // -1: names none
};

void PrintTo(const DescriptorCase& c, std::ostream* os) { *os << c.path; }

class NamedDescriptor : public ::testing::TestWithParam<DescriptorCase> {};

TEST_P(NamedDescriptor, ReadsOnlyTheSystemsSpellings) {
  EXPECT_EQ(namedDescriptor(GetParam().path), GetParam().descriptor);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, NamedDescriptor,
    ::testing::Values(DescriptorCase{"/dev/stdin", 0}, DescriptorCase{"/dev/stdout", 1},
                      DescriptorCase{"/dev/stderr", 2}, DescriptorCase{"/dev/fd/1", 1},
                      DescriptorCase{"/dev/fd/17", 17}, DescriptorCase{"/proc/self/fd/1", 1},
                      DescriptorCase{"/proc/thread-self/fd/2", 2},
                      DescriptorCase{"/proc/" + std::to_string(::getpid()) + "/fd/3", 3},
                      // Repeated slashes and "." name the same.
                      DescriptorCase{"//dev/./stdout", 1}, DescriptorCase{"/dev//fd/1/", 1},
                      DescriptorCase{"/dev/fd/2147483647", 2147483647},
                      // Names that the kernel does not read as a descriptor.
                      DescriptorCase{"/dev/fd/01", -1}, DescriptorCase{"/dev/fd/2147483648", -1},
                      DescriptorCase{"/dev/fd/-1", -1}, DescriptorCase{"/dev/fd/1x", -1},
                      DescriptorCase{"/dev/fd/", -1}, DescriptorCase{"/dev/fd", -1},
                      DescriptorCase{"/dev/stdout/x", -1}, DescriptorCase{"/dev/null", -1},
                      DescriptorCase{"dev/stdout", -1}, DescriptorCase{"/proc/1/fd/1", -1},
                      DescriptorCase{"/proc/self/fdinfo/1", -1}, DescriptorCase{"", -1}));

std::string reportScratchFolder() {
  std::string folder = ::testing::TempDir() + "report_file_XXXXXX";
  EXPECT_NE(::mkdtemp(folder.data()), nullptr);
  return folder;
}

TEST(ReportTarget, ADescriptorIsWrittenThroughItWhateverLinkLeadsThere) {
  const std::string folder = reportScratchFolder();
  const std::string link = folder + "/out.tap";
  ASSERT_EQ(::symlink("/dev/stdout", link.c_str()), 0);
  for (const std::string& path : {std::string("/dev/stdout"), link}) {
    const ReportTarget target = reportTarget(path);
    EXPECT_EQ(target.kind, ReportTarget::Kind::Descriptor) << path;
    EXPECT_EQ(target.descriptor, 1) << path;
  }
  EXPECT_EQ(reportTarget("/dev/null").kind, ReportTarget::Kind::Stream);
  EXPECT_EQ(reportTarget(folder + "/none.tap").kind, ReportTarget::Kind::File);
}

TEST(ReportTarget, TwoPathsOfOneFileAreTheSame) {
  const std::string folder = reportScratchFolder();
  const std::string file = folder + "/r.xml";
  std::ofstream(folder + "/other.xml") << "x";
  ASSERT_EQ(::symlink("r.xml", (folder + "/link.xml").c_str()), 0);
  ASSERT_EQ(::link((folder + "/other.xml").c_str(), (folder + "/hard.xml").c_str()), 0);
  // A file that does not exist yet, spelt three ways.
  EXPECT_TRUE(sameReportTarget(file, file));
  EXPECT_TRUE(sameReportTarget(file, folder + "/./r.xml"));
  EXPECT_TRUE(sameReportTarget(file, folder + "/link.xml"));
  EXPECT_TRUE(sameReportTarget("/dev/stdout", "/proc/self/fd/1"));
  EXPECT_TRUE(sameReportTarget("/dev/null", "/dev/./null"));
  EXPECT_FALSE(sameReportTarget(file, folder + "/other.xml"));
  // Two names of one file are two reports: each replaces its own name.
  EXPECT_FALSE(sameReportTarget(folder + "/other.xml", folder + "/hard.xml"));
  EXPECT_FALSE(sameReportTarget("/dev/stdout", "/dev/stderr"));
  EXPECT_FALSE(sameReportTarget("/dev/null", folder + "/null"));
}

}  // namespace
}  // namespace qor::harness
