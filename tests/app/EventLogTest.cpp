/*
 * Tests EventLog, which is built from a function giving the folder with a trailing separator and a
 * function that receives warnings. Append must add whole newline-ended lines to vq_events.jsonl in
 * that folder. It must refuse a link or a pipe at that name, and warn only once for a run of
 * failures until a write succeeds.
 */
#include "app/EventLog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace vq {
namespace {

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class EventLogTest : public ::testing::Test {
 protected:
  EventLog NewLog() {
    // Appending "" to the path gives the folder with one trailing separator. Warnings are
    // collected in told_ for the test to inspect.
    return EventLog([folder = (folder_.Path() / "").string()] { return folder; },
                    [this](const std::string& line) { told_.push_back(line); });
  }
  std::filesystem::path File() const { return folder_.Path() / "vq_events.jsonl"; }

  test::TempDir folder_;
  std::vector<std::string> told_;
};

TEST_F(EventLogTest, AppendsWholeLines) {
  EventLog log = NewLog();
  log.Append(R"({"id":1})");
  log.Append(R"({"id":2})");
  EXPECT_EQ(ReadAll(File()), "{\"id\":1}\n{\"id\":2}\n");
  EXPECT_TRUE(told_.empty());
}

// Nothing but a plain file is written: never through a link, never into a pipe, which would
// block the measuring until someone read it.
TEST_F(EventLogTest, WritesOnlyAPlainFileAndSaysSoOnce) {
  const std::filesystem::path target = folder_.Path() / "elsewhere";
  // Gives the link target known content, so any write made through the link would show up.
  std::ofstream(target) << "kept\n";
  std::filesystem::create_symlink(target, File());
  EventLog log = NewLog();
  log.Append("{}");
  log.Append("{}");
  EXPECT_EQ(ReadAll(target), "kept\n");
  ASSERT_EQ(told_.size(), 1u);
  EXPECT_NE(told_[0].find("cannot write the event log " + File().string()), std::string::npos);

  std::filesystem::remove(File());
  // Swapping the link for a pipe causes a second, different failure, which must not be told again.
  ASSERT_EQ(::mkfifo(File().c_str(), 0600), 0);
  log.Append("{}");
  EXPECT_EQ(told_.size(), 1u) << "told again before a write succeeded";

  // After a line is written, the next failure is told again.
  std::filesystem::remove(File());
  // With nothing at that name, this Append creates a plain file and succeeds, which rearms the
  // warning.
  log.Append("{}");
  std::filesystem::remove(File());
  ASSERT_EQ(::mkfifo(File().c_str(), 0600), 0);
  log.Append("{}");
  ASSERT_EQ(told_.size(), 2u);
  EXPECT_NE(told_[1].find("cannot write the event log"), std::string::npos);
}

}  // namespace
}  // namespace vq
