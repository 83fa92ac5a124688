#include "platform/AppendFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "platform/IoError.h"
#include "platform/PlainFile.h"
#include "tests/support/FileShapes.h"
#include "tests/support/TempDir.h"

namespace vq {
namespace {

namespace fs = std::filesystem;

// One line the way the log writes it: open, write, close.
void AppendWholeLine(const std::string& path, std::string_view line) {
  AppendFile file = AppendFile::Open(path);
  file.WriteWholeLine(line);
  file.Close();
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

int OpenDescriptorCount() {
  const auto entries = fs::directory_iterator("/proc/self/fd");
  return static_cast<int>(std::distance(fs::begin(entries), fs::end(entries)));
}

// The error an append raised, or nothing when it succeeded.
std::optional<EInOutError> AppendError(const fs::path& path, const std::string& line) {
  try {
    AppendWholeLine(path.string(), line);
  } catch (const EInOutError& error) {
    return error;
  }
  return std::nullopt;
}

// A tmpfs of its own for one test, so that a full or read-only disk is real. Needs root.
class ScratchFilesystem {
 public:
  ScratchFilesystem(fs::path at, std::string options)
      : at_(std::move(at)), options_(std::move(options)) {
    fs::create_directory(at_);
    if (geteuid() != 0) {
      whyNot_ = "mounting a tmpfs needs root";
    } else if (::mount("tmpfs", at_.c_str(), "tmpfs", 0, options_.c_str()) != 0) {
      whyNot_ = std::string("mounting a tmpfs failed: ") + std::strerror(errno);
    }
  }
  ~ScratchFilesystem() {
    if (whyNot_.empty()) ::umount2(at_.c_str(), MNT_DETACH);
  }
  ScratchFilesystem(const ScratchFilesystem&) = delete;
  ScratchFilesystem& operator=(const ScratchFilesystem&) = delete;

  bool Mounted() const { return whyNot_.empty(); }
  const std::string& WhyNot() const { return whyNot_; }
  const fs::path& Path() const { return at_; }

  bool RemountReadOnly() {
    return ::mount(nullptr, at_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, options_.c_str()) == 0;
  }

  // Writes a filler file until the filesystem takes no more.
  void Fill() {
    const std::string page(4096, 'f');
    std::ofstream filler(at_ / "filler", std::ios::binary);
    while (filler.write(page.data(), static_cast<std::streamsize>(page.size())).flush()) {
    }
  }
  void Unfill() { fs::remove(at_ / "filler"); }

 private:
  fs::path at_;
  std::string options_;
  std::string whyNot_;
};

// Lowers the process's file-size limit, with the signal that would otherwise end the process
// ignored, so that writes past the limit come back short or failed.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    savedHandler_ = signal(SIGXFSZ, SIG_IGN);
    const rlimit lowered{bytes, saved_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, savedHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  sighandler_t savedHandler_{};
};

class AppendFileTest : public ::testing::Test {
 protected:
  test::TempDir dir_;
  fs::path log_ = dir_.Path() / "log.csv";
};

TEST_F(AppendFileTest, CreatesAMissingFileAndAddsAfterTheLastByte) {
  AppendWholeLine(log_.string(), "first\r\n");
  EXPECT_EQ(ReadAll(log_), "first\r\n");

  WriteAll(log_, "kept\r\nno line end");
  AppendWholeLine(log_.string(), "row\r\n");
  AppendWholeLine(log_.string(), "row\r\n");
  EXPECT_EQ(ReadAll(log_), "kept\r\nno line endrow\r\nrow\r\n");
}

TEST_F(AppendFileTest, AFailedOpenNamesItsCauseAndLeavesNothingOpen) {
  fs::create_directory(dir_.Path() / "folder");
  WriteAll(dir_.Path() / "plain", "");
  const struct {
    const char* what;
    fs::path path;
    int code;
    const char* message;
  } cases[] = {
      {"folder missing", dir_.Path() / "absent" / "log.csv", ENOENT, "File not found"},
      {"folder is a file", dir_.Path() / "plain" / "log.csv", ENOTDIR, "Invalid filename"},
      {"name too long", dir_.Path() / std::string(300, 'n'), ENAMETOOLONG, "Invalid filename"},
      {"name taken by a folder", dir_.Path() / "folder", EISDIR, "File access denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int descriptorsBefore = OpenDescriptorCount();
    const std::optional<EInOutError> error = AppendError(c.path, "row\r\n");
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->ErrorCode(), c.code);
    EXPECT_STREQ(error->what(), c.message);
    EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore);
  }
  EXPECT_FALSE(fs::exists(dir_.Path() / "absent"));
  EXPECT_TRUE(fs::is_directory(dir_.Path() / "folder"));
}

// What stands in the file's place is never written through nor waited on: a pipe, even one
// that is being read, a link to a device, a link to another log.
TEST_F(AppendFileTest, OnlyARegularFileIsWrittenNeverALinkNorAPipe) {
  WriteAll(dir_.Path() / "other.csv", "other\r\n");
  for (const test::FileShapeCase& c : test::NonPlainFileShapes()) {
    if (c.shape == test::FileShape::Folder) continue;  // refused above, as a folder
    SCOPED_TRACE(c.what);
    const fs::path path = dir_.Path() / "log.csv";
    test::PlaceFileShape(c.shape, path, dir_.Path() / "other.csv");
    for (const bool pipeRead : {false, true}) {
      if (pipeRead && c.shape != test::FileShape::Fifo) continue;
      SCOPED_TRACE(pipeRead ? "with a reader" : "without a reader");
      const int reader = pipeRead ? ::open(path.c_str(), O_RDONLY | O_NONBLOCK) : -1;
      const int descriptorsBefore = OpenDescriptorCount();
      const std::optional<EInOutError> error = AppendError(path, "row\r\n");
      ASSERT_TRUE(error.has_value());
      EXPECT_EQ(error->ErrorCode(), NotPlainFileCode);
      EXPECT_STREQ(error->what(), "Not a plain file");
      EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore);
      if (reader >= 0) {
        char byte = 0;
        EXPECT_LE(::read(reader, &byte, 1), 0);
        ::close(reader);
      }
    }
    fs::remove(path);
  }
  EXPECT_EQ(ReadAll(dir_.Path() / "other.csv"), "other\r\n");
}

// Works without root: the file-size limit makes the kernel refuse part or all of the line.
TEST_F(AppendFileTest, AWriteThatDoesNotFitIsCutBackAndTheNextOneLandsWhole) {
  const std::string line(80, 'x');
  const struct {
    const char* what;
    std::string before;
  } cases[] = {
      {"part of the line fits", "row 1\r\n"},
      {"none of the line fits", std::string(64, 'r')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteAll(log_, c.before);
    const int descriptorsBefore = OpenDescriptorCount();
    std::optional<EInOutError> error;
    {
      const FileSizeLimit limit(64);
      error = AppendError(log_, line);
    }
    EXPECT_TRUE(error.has_value());
    EXPECT_EQ(ReadAll(log_), c.before);
    EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore);

    AppendWholeLine(log_.string(), line);
    EXPECT_EQ(ReadAll(log_), c.before + line);
  }
}

TEST_F(AppendFileTest, AReadOnlyFileIsRefusedAndKeepsItsContent) {
  // Root writes through permission bits, so as root the file lies on a read-only mount.
  std::optional<ScratchFilesystem> mount;
  fs::path log = log_;
  if (geteuid() == 0) {
    mount.emplace(dir_.Path() / "ro", "size=64k");
    if (!mount->Mounted()) GTEST_SKIP() << mount->WhyNot();
    log = mount->Path() / "log.csv";
  }
  WriteAll(log, "row 1\r\n");
  if (mount) {
    if (!mount->RemountReadOnly()) GTEST_SKIP() << "remounting read-only failed";
  } else {
    fs::permissions(log, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }

  const int descriptorsBefore = OpenDescriptorCount();
  const std::optional<EInOutError> error = AppendError(log, "row 2\r\n");
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->ErrorCode(), mount ? EROFS : EACCES);
  EXPECT_STREQ(error->what(), "File access denied");
  EXPECT_EQ(ReadAll(log), "row 1\r\n");
  EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore);
}

TEST_F(AppendFileTest, AFullDiskIsReportedAndLeavesNoPartialLine) {
  // tmpfs hands out whole pages: a file ending mid-page takes part of a long line before the
  // disk runs out, a file ending on a page boundary takes none of it.
  const struct {
    const char* what;
    std::string before;
  } cases[] = {
      {"short write", "row 1\r\n"},
      {"failed write", std::string(4096, 'r')},
  };
  const std::string line(3 * 4096, 'x');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFilesystem disk(dir_.Path() / "small", "size=64k");
    if (!disk.Mounted()) GTEST_SKIP() << disk.WhyNot();
    const fs::path log = disk.Path() / "log.csv";
    WriteAll(log, c.before);
    disk.Fill();

    const int descriptorsBefore = OpenDescriptorCount();
    const std::optional<EInOutError> error = AppendError(log, line);
    ASSERT_TRUE(error.has_value());
    EXPECT_STREQ(error->what(), "Disk full");
    EXPECT_EQ(ReadAll(log), c.before);
    EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore);

    disk.Unfill();
    AppendWholeLine(log.string(), line);
    EXPECT_EQ(ReadAll(log), c.before + line);
  }
}

}  // namespace
}  // namespace vq
