/*
 * Tests UserDocumentsFolder with HOME and XDG_CONFIG_HOME both pointed into a fresh temporary
 * directory, so the user's real settings never take part. The tests cover four cases: an unusable
 * HOME, the default Documents folder under home, the documents entry in user-dirs.dirs, and a
 * folder whose name is taken by a file. Each call is expected to return the folder's path,
 * creating the folder when it is missing, or nothing when there is no usable folder.
 */
#include "platform/DocumentsFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "tests/support/TempDir.h"

namespace vq {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the life of the object; nullptr unsets it.
class ScopedEnv {
 public:
  // The old value is copied into a std::string before Set runs, because a later setenv may
  // invalidate the pointer that getenv returned.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value);
  }
  // Puts back the saved value, or unsets the variable if it was unset when this object was made.
  ~ScopedEnv() { Set(old_ ? old_->c_str() : nullptr); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void Set(const char* value) {
    if (value == nullptr) {
      unsetenv(name_);
    } else {
      setenv(name_, value, 1);
    }
  }
  // Only the pointer is kept, so the name must outlive the object; every caller shown passes a
  // string literal.
  const char* name_;
  std::optional<std::string> old_;
};

// A home of its own, with the XDG configuration inside it so that the user's real
// user-dirs.dirs is never read.
class DocumentsFolderTest : public ::testing::Test {
 protected:
  fs::path Home() const { return temp_.Path() / "home"; }
  fs::path Config() const { return temp_.Path() / "config"; }
  // Config() is created here because nothing else creates it; each call rewrites the whole file,
  // so the last documents line written is the only one in it.
  void WriteUserDirs(const std::string& documentsLine) {
    fs::create_directories(Config());
    std::ofstream(Config() / "user-dirs.dirs") << "# written by the test\n"
                                               << documentsLine << "\n";
  }

  // Must come before home_ and config_, because members are built in declaration order and those
  // two read temp_.Path(); in reverse order, the variables are restored before the directory goes.
  test::TempDir temp_;
  ScopedEnv home_{"HOME", Home().c_str()};
  ScopedEnv config_{"XDG_CONFIG_HOME", Config().c_str()};
};

TEST_F(DocumentsFolderTest, HomeThatIsUnsetEmptyOrRelativeGivesNothing) {
  // The cast lets the braced list deduce const char* for all three entries, so the unset case can
  // sit beside the two strings.
  for (const char* home : {static_cast<const char*>(nullptr), "", "relative/home"}) {
    SCOPED_TRACE(home ? home : "(unset)");
    // Replaces the fixture's HOME for this pass only; the fixture's value comes back at the end of
    // each pass.
    ScopedEnv unusable("HOME", home);
    EXPECT_EQ(UserDocumentsFolder(), std::nullopt);
  }
}

TEST_F(DocumentsFolderTest, WithoutUserDirsItIsDocumentsInHomeCreatedWhenMissing) {
  fs::create_directories(Home());
  // No user-dirs.dirs has been written, so the Documents folder under home is expected, and it
  // must exist afterwards.
  EXPECT_EQ(UserDocumentsFolder(), (Home() / "Documents").string());
  EXPECT_TRUE(fs::is_directory(Home() / "Documents"));
  // Present already: the same answer, nothing disturbed.
  std::ofstream(Home() / "Documents" / "kept.txt") << "x";
  EXPECT_EQ(UserDocumentsFolder(), (Home() / "Documents").string());
  EXPECT_TRUE(fs::exists(Home() / "Documents" / "kept.txt"));
}

TEST_F(DocumentsFolderTest, FollowsTheDocumentsEntryOfUserDirs) {
  fs::create_directories(Home());
  // $HOME is written literally; the expected result shows it is replaced by the value of HOME.
  WriteUserDirs("XDG_DOCUMENTS_DIR=\"$HOME/Papers\"");
  EXPECT_EQ(UserDocumentsFolder(), (Home() / "Papers").string());
  EXPECT_TRUE(fs::is_directory(Home() / "Papers"));

  // Asked afresh: a changed entry is followed without a restart.
  const fs::path elsewhere = temp_.Path() / "elsewhere" / "Docs";
  // The parent "elsewhere" does not exist yet, so the folder check below shows that missing
  // parents are created as well.
  WriteUserDirs("XDG_DOCUMENTS_DIR=\"" + elsewhere.string() + "\"");
  EXPECT_EQ(UserDocumentsFolder(), elsewhere.string());
  EXPECT_TRUE(fs::is_directory(elsewhere));
}

TEST_F(DocumentsFolderTest, FolderThatCannotBeCreatedGivesNothing) {
  fs::create_directories(Home());
  // A plain file named Documents stands where the folder would be created, so no path may be
  // returned.
  std::ofstream(Home() / "Documents") << "a file where the folder should be";
  EXPECT_EQ(UserDocumentsFolder(), std::nullopt);
}

}  // namespace
}  // namespace vq
