/*
 * Checks on a live Windows session that UserDocumentsFolder returns a path that starts with a
 * drive letter, a colon and a backslash, does not end in a backslash, and names an existing
 * directory, and that PathSeparator is the backslash.
 */
#include "platform/DocumentsFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace vq {
namespace {

TEST(UserDocumentsFolder, IsTheShellsExistingFolderWithoutATrailingSeparator) {
  const std::optional<std::string> folder = UserDocumentsFolder();
  ASSERT_TRUE(folder.has_value());
  // The path needs at least three characters so that substr(1, 2) below can read the colon and
  // backslash after the drive letter.
  ASSERT_GE(folder->size(), 3u);
  EXPECT_EQ(folder->substr(1, 2), ":\\") << *folder;
  EXPECT_NE(folder->back(), '\\');
  EXPECT_TRUE(std::filesystem::is_directory(*folder)) << *folder;
  EXPECT_EQ(PathSeparator, '\\');
}

}  // namespace
}  // namespace vq
