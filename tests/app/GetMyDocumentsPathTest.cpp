/*
 * Tests GetMyDocumentsPath. It reads the documents folder from user-dirs.dirs under
 * XDG_CONFIG_HOME, expands $HOME, and ends the result with one "/". When HOME has no value it
 * throws std::runtime_error with the text checked below.
 */
#include "app/GetMyDocumentsPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "tests/app/AppTestSupport.h"
#include "tests/support/TempDir.h"

namespace vq {
namespace {

TEST(GetMyDocumentsPath, IsTheDocumentsFolderFollowedByOneSeparator) {
  test::TempDir temp;
  const std::filesystem::path papers = temp.Path() / "home" / "My Papers";
  test::ScopedEnv home("HOME", (temp.Path() / "home").c_str());
  test::ScopedEnv config("XDG_CONFIG_HOME", (temp.Path() / "config").c_str());
  std::filesystem::create_directories(temp.Path() / "config");
  std::ofstream(temp.Path() / "config" / "user-dirs.dirs")
      << "XDG_DOCUMENTS_DIR=\"$HOME/My Papers\"\n";

  EXPECT_EQ(GetMyDocumentsPath(), papers.string() + "/");
}

TEST(GetMyDocumentsPath, ThrowsWhenTheFolderCannotBeDetermined) {
  test::ScopedEnv home("HOME", nullptr);
  try {
    GetMyDocumentsPath();
    // Reached only if the call returned instead of throwing.
    FAIL() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Could not determine My Documents path");
  }
}

}  // namespace
}  // namespace vq
