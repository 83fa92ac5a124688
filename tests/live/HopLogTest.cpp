/*
 * Tests HopLog, which gathers hop rounds by location and by minute and writes one CSV line per
 * finished minute to vq_hops.csv in the folder its documents lookup returns. A location's minute
 * is written once a later round of that same location arrives. WritePassed with a time still
 * inside the minute writes nothing, and WriteAll writes what is left without writing any line
 * twice. When a write fails, the complaint callback hears about it once, and it hears again only
 * after a line has gone in since.
 */
#include "live/HopLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/live/ReportTestSupport.h"
#include "tests/support/TempDir.h"

namespace vq {
namespace {

const trace::LocalSeconds TenOClock = *trace::ParseIso("2026-12-17T10:00:00");

// Builds one round with a UTC offset of 60 and two hops, where the first hop takes half the round
// trip. For example, rttMs 20 and 22 give first-hop times of 10 and 11, which is why that hop's
// group reads 2,10,10,11.
trace::HopRound Round(trace::LocalSeconds time, int location, double rttMs) {
  return {time,
          60,
          location,
          trace::HopReach::Datagram,
          {{1, 0xc0a80701, rttMs / 2}, {2, 0xcb00710a, rttMs}}};
}

class HopLogFileTest : public ::testing::Test {
 protected:
  HopLog LogIn(const std::filesystem::path& folder) {
    // The lookup returns the folder with a trailing separator, and the log puts its file name
    // after that separator.
    return HopLog([folder] { return (folder / "").string(); },
                  [this](const std::string& line) { told_.push_back(line); });
  }
  std::filesystem::path File() const { return folder_.Path() / "vq_hops.csv"; }

  test::TempDir folder_;
  std::vector<std::string> told_;
};

TEST_F(HopLogFileTest, EachMinuteOfALocationIsOneLineOnceItHasPassed) {
  HopLog log = LogIn(folder_.Path());
  log.Add(Round(TenOClock + 3, 1, 20));
  log.Add(Round(TenOClock + 6, 2, 30));
  log.Add(Round(TenOClock + 23, 1, 22));
  // At 59 s both minutes can still get rounds, so the file must not exist yet.
  log.WritePassed(TenOClock + 59);
  EXPECT_FALSE(std::filesystem::exists(File()));
  // The next minute's round of location 1 closes its minute; location 2's waits for the clock.
  log.Add(Round(TenOClock + 63, 1, 24));
  // Only location 1's minute is written, because only location 1 has had a round from the next
  // minute. Each round adds a token with its second within the minute, such as 03 and 23 for +3
  // and +23.
  EXPECT_EQ(test::ReadAll(File()),
            "2026-12-17 10:00;+60;1;03r2 23r2;2,10,10,11,c0a80701;2,20,20,22,cb00710a\n");
  log.WritePassed(TenOClock + 60);
  log.WriteAll();
  const std::string written = test::ReadAll(File());
  EXPECT_EQ(written,
            "2026-12-17 10:00;+60;1;03r2 23r2;2,10,10,11,c0a80701;2,20,20,22,cb00710a\n"
            "2026-12-17 10:00;+60;2;06r2;1,15,15,15,c0a80701;1,30,30,30,cb00710a\n"
            "2026-12-17 10:01;+60;1;03r2;1,12,12,12,c0a80701;1,24,24,24,cb00710a\n");
  // Nothing is left to write twice.
  log.WriteAll();
  EXPECT_EQ(test::ReadAll(File()), written);
  EXPECT_TRUE(told_.empty());
}

TEST_F(HopLogFileTest, ALinkIsNotFollowedAndAFailureIsToldOnce) {
  const std::filesystem::path elsewhere = folder_.Path() / "elsewhere";
  // The link's target holds a line that must survive every write attempt made through the link.
  std::ofstream(elsewhere, std::ios::binary) << "kept\n";
#ifdef _WIN32
  // Wine makes no symbolic links: there a folder in the file's place stands for every shape
  // that is not a plain file.
  std::filesystem::create_directory(File());
#else
  std::filesystem::create_symlink(elsewhere, File());
#endif
  HopLog log = LogIn(folder_.Path());
  // Three rounds and three writes all hit the link, yet the complaint must come only once.
  for (int minute = 0; minute < 3; ++minute) {
    log.Add(Round(TenOClock + minute * 60, 1, 20));
    log.WriteAll();
  }
  EXPECT_EQ(test::ReadAll(elsewhere), "kept\n");
  ASSERT_EQ(told_.size(), 1u);
  EXPECT_NE(told_[0].find("cannot write the hop history"), std::string::npos);
  // Told again once a line has gone in since.
  std::filesystem::remove(File());
  log.Add(Round(TenOClock + 300, 1, 20));
  log.WriteAll();
  std::filesystem::remove(File());
  // A folder in the file's place makes the following write fail, so it is told a second time.
  std::filesystem::create_directory(File());
  log.Add(Round(TenOClock + 360, 1, 20));
  log.WriteAll();
  EXPECT_EQ(told_.size(), 2u);
}

}  // namespace
}  // namespace vq
