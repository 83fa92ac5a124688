/*
 * Windows tests of AppendFile: Open creates or opens the file, WriteWholeLine adds a line after
 * its last byte, and Close ends the use. A failure throws EInOutError with the Windows error code;
 * 3 and 5 have texts of their own, while 32 gets the numbered fallback. While the file is open,
 * other handles may read it but not write it. OtherProgramsHandle plays the other program through
 * CreateFileA.
 */
#include "platform/AppendFile.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "platform/IoError.h"
#include "tests/support/TempDir.h"

namespace vq {
namespace {

namespace fs = std::filesystem;

// Opens, writes and closes on each call, so every line goes through a fresh open.
void AppendWholeLine(const fs::path& path, std::string_view line) {
  AppendFile file = AppendFile::Open(path.string());
  file.WriteWholeLine(line);
  file.Close();
}

// Returns the thrown error, or nothing when every step succeeded.
std::optional<EInOutError> AppendError(const fs::path& path, std::string_view line) {
  try {
    AppendWholeLine(path, line);
  } catch (const EInOutError& error) {
    return error;
  }
  return std::nullopt;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Another program's handle on the file, held for the life of the object.
class OtherProgramsHandle {
 public:
  // OPEN_ALWAYS creates the file if it is missing; GetLastError is read straight after the failed
  // call, before anything else can change it.
  OtherProgramsHandle(const fs::path& path, DWORD access, DWORD share)
      : handle_(CreateFileA(path.string().c_str(), access, share, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr)),
        error_(handle_ == INVALID_HANDLE_VALUE ? GetLastError() : 0) {}
  ~OtherProgramsHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  OtherProgramsHandle(const OtherProgramsHandle&) = delete;
  OtherProgramsHandle& operator=(const OtherProgramsHandle&) = delete;

  bool Opened() const { return handle_ != INVALID_HANDLE_VALUE; }
  DWORD Error() const { return error_; }

 private:
  HANDLE handle_;
  DWORD error_;
};

class AppendFileTest : public ::testing::Test {
 protected:
  test::TempDir dir_;
  fs::path log_ = dir_.Path() / "log.csv";
};

TEST_F(AppendFileTest, CreatesAMissingFileAndAddsAfterTheLastByte) {
  AppendWholeLine(log_, "first\r\n");
  EXPECT_EQ(ReadAll(log_), "first\r\n");
  // The content is left without a final line end; the append must follow the last byte directly,
  // giving "no line endrow".
  std::ofstream(log_, std::ios::binary | std::ios::trunc) << "kept\r\nno line end";
  AppendWholeLine(log_, "row\r\n");
  AppendWholeLine(log_, "row\r\n");
  EXPECT_EQ(ReadAll(log_), "kept\r\nno line endrow\r\nrow\r\n");
}

TEST_F(AppendFileTest, WhileOpenOthersMayReadButNotWrite) {
  AppendFile file = AppendFile::Open(log_.string());
  {
    // Write access is expected to be refused with a sharing violation, even though this handle
    // itself allows all sharing.
    const OtherProgramsHandle writer(log_, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    EXPECT_FALSE(writer.Opened());
    EXPECT_EQ(writer.Error(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // This handle allows writing by others, which AppendFile's own handle needs, and it must open.
    const OtherProgramsHandle reader(log_, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    EXPECT_TRUE(reader.Opened()) << reader.Error();
  }
  file.WriteWholeLine("row\r\n");
  file.Close();
  // Neither of the other handles changed the file.
  EXPECT_EQ(ReadAll(log_), "row\r\n");
}

TEST_F(AppendFileTest, AFileThatAnotherProgramHoldsUnsharedIsRefusedWithCode32) {
  AppendWholeLine(log_, "row 1\r\n");
  // Sharing nothing, or reading only, both keep out a writer, so AppendFile must fail both times.
  for (const DWORD share : {DWORD{0}, DWORD{FILE_SHARE_READ}}) {
    SCOPED_TRACE(share);
    {
      const OtherProgramsHandle holder(log_, GENERIC_READ | GENERIC_WRITE, share);
      ASSERT_TRUE(holder.Opened());
      const std::optional<EInOutError> error = AppendError(log_, "row 2\r\n");
      ASSERT_TRUE(error.has_value());
      EXPECT_EQ(error->ErrorCode(), 32);
      // 32 has no text of its own, so it gets the numbered fallback.
      EXPECT_STREQ(error->what(), "I/O error 32");
    }
    // After the holder closes, the file still holds only its first row.
    EXPECT_EQ(ReadAll(log_), "row 1\r\n");
  }
  // Once the other handle is gone, appending works again.
  AppendWholeLine(log_, "row 2\r\n");
  EXPECT_EQ(ReadAll(log_), "row 1\r\nrow 2\r\n");
}

TEST_F(AppendFileTest, AFailedOpenNamesItsCause) {
  fs::create_directory(dir_.Path() / "folder");
  const struct {
    const char* what;
    fs::path path;
    int code;
    const char* message;
  } cases[] = {
      {"folder missing", dir_.Path() / "absent" / "log.csv", 3, "Invalid filename"},
      {"name taken by a folder", dir_.Path() / "folder", 5, "File access denied"},
  };
  // A missing folder gives 3, and a name taken by a folder gives 5, each with its fixed text.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<EInOutError> error = AppendError(c.path, "row\r\n");
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->ErrorCode(), c.code);
    EXPECT_STREQ(error->what(), c.message);
  }
  // A failed open must not create the missing folder.
  EXPECT_FALSE(fs::exists(dir_.Path() / "absent"));
}

TEST_F(AppendFileTest, AReadOnlyFileIsRefusedAndKeepsItsContent) {
  std::ofstream(log_, std::ios::binary) << "kept\r\n";
  SetFileAttributesA(log_.string().c_str(), FILE_ATTRIBUTE_READONLY);
  {
    // Wine keeps the attribute in the Unix permission bits, through which the Unix root user
    // writes all the same; Windows refuses everyone.
    const OtherProgramsHandle probe(log_, GENERIC_WRITE, FILE_SHARE_READ);
    // Where the probe could write, the refusal below cannot be tested, so the test is skipped.
    if (probe.Opened()) GTEST_SKIP() << "this system lets the user write read-only files";
  }
  const std::optional<EInOutError> error = AppendError(log_, "row\r\n");
  ASSERT_TRUE(error.has_value());
  // Refused with 5, and the existing content stays unchanged.
  EXPECT_EQ(error->ErrorCode(), 5);
  EXPECT_STREQ(error->what(), "File access denied");
  EXPECT_EQ(ReadAll(log_), "kept\r\n");
}

}  // namespace
}  // namespace vq
