/*
 * Tests ReplaceFileAtomically: the target ends up with exactly the new content, and no temporary
 * file is left beside it. A failure throws EReplaceFileError, which carries the failed step and a
 * nonzero system code; the test expects the old file to be left as it was.
 */
#include "platform/ReplaceFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/TempDir.h"

namespace vq {
namespace {

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ReplaceFile, WritesANewFileAndReplacesAnOldOneWholeWithNothingLeftBeside) {
  test::TempDir folder;
  const std::filesystem::path file = folder.Path() / "velquor.prom";
  ReplaceFileAtomically(file.string(), "first\n");
  EXPECT_EQ(ReadAll(file), "first\n");

  // 100'000 bytes followed by a short write shows that the shorter content replaces the longer one
  // whole, with no old tail left.
  const std::string longer(100'000, 'x');
  ReplaceFileAtomically(file.string(), longer);
  EXPECT_EQ(ReadAll(file), longer);
  ReplaceFileAtomically(file.string(), "short\n");
  EXPECT_EQ(ReadAll(file), "short\n") << "the old content was not cut away";

  // Only the target may remain in the folder, so any leftover temporary file would make this count
  // 2.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
    ++entries;
  }
  EXPECT_EQ(entries, 1u) << "a temporary file was left behind";
}

TEST(ReplaceFile, AFailureNamesItsStepAndLeavesTheOldFileAsItWas) {
  test::TempDir folder;
  try {
    // The parent folder is missing, so the failure must come at the create step, before anything
    // is written.
    ReplaceFileAtomically((folder.Path() / "missing" / "velquor.prom").string(), "x\n");
    FAIL() << "wrote into a missing folder";
  } catch (const EReplaceFileError& error) {
    EXPECT_EQ(error.Step(), ReplaceStep::Create);
    EXPECT_NE(error.ErrorCode(), 0);
  }

  // A folder in the file's place cannot be renamed over; the temporary file goes away.
  const std::filesystem::path blocked = folder.Path() / "velquor.prom";
  // The subfolder gives the blocking folder content, which must survive the failed replace.
  std::filesystem::create_directories(blocked / "inside");
  try {
    ReplaceFileAtomically(blocked.string(), "x\n");
    FAIL() << "renamed over a folder";
  } catch (const EReplaceFileError& error) {
    EXPECT_EQ(error.Step(), ReplaceStep::Rename);
    EXPECT_STREQ(ReplaceStepName(error.Step()), "rename");
  }
  EXPECT_TRUE(std::filesystem::is_directory(blocked / "inside"));
  // After a failed rename, the temporary file, which sits beside the target with a .tmp suffix,
  // must be gone.
  EXPECT_FALSE(std::filesystem::exists(folder.Path() / "velquor.prom.tmp"));
}

}  // namespace
}  // namespace vq
