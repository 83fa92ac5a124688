// The path log followed as it grows: whatever comes in what pieces, and in whatever time order,
// the history and its route changes are those of the whole file read at once.

#include "trace/paths/PathLogFollower.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

#include "tests/trace/PathTestSupport.h"
#include "tests/trace/TraceTestSupport.h"
#include "trace/log/SharedLogFile.h"

namespace vq::test {
namespace {

std::string Line(bool reached, const std::vector<std::string>& hops, const std::string& location,
                 const std::string& clock) {
  return PathLine(MakeTrace(reached, hops, location), "2026-12-16T" + clock + "+01:00") + "\n";
}

const std::vector<std::string> OtherRoute = {"192.168.1.1 1", "100.64.0.1 5", "198.51.100.77 10",
                                             "203.0.113.50 20"};
const std::vector<std::string> CutOff = {"192.168.1.1 1", "- * * *"};

void ExpectAsReadAtOnce(const trace::PathLogFollower& follower) {
  trace::PathLogReader whole;
  if (std::filesystem::exists(follower.Path())) trace::ReadPathLogFile(follower.Path(), whole);
  const trace::PathHistory expected(whole.Traces());
  const trace::PathHistory& history = follower.History();
  ASSERT_EQ(history.Traces().size(), expected.Traces().size());
  for (std::size_t i = 0; i < expected.Traces().size(); ++i) {
    SCOPED_TRACE(i);
    const trace::PathTrace& x = history.Traces()[i];
    const trace::PathTrace& y = expected.Traces()[i];
    EXPECT_EQ(std::tie(x.time, x.location, x.reached, x.line),
              std::tie(y.time, y.location, y.reached, y.line));
    EXPECT_EQ(history.LossVerdict(i).kind, expected.LossVerdict(i).kind);
    EXPECT_EQ(history.LossVerdict(i).hop, expected.LossVerdict(i).hop);
    const std::optional<trace::PathTrace> a = history.LastReachedBefore(i);
    const std::optional<trace::PathTrace> b = expected.LastReachedBefore(i);
    ASSERT_EQ(a.has_value(), b.has_value());
    if (a) {
      EXPECT_EQ(a->line, b->line);
    }
  }
  const auto changes = trace::FindRouteChanges(expected);
  ASSERT_EQ(follower.RouteChanges().size(), changes.size());
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const trace::RouteChange& x = follower.RouteChanges()[i];
    EXPECT_EQ(std::tie(x.location, x.start, x.end),
              std::tie(changes[i].location, changes[i].start, changes[i].end));
  }
}

TEST(PathLogFollowerTest, GrowingFileInPiecesAndOutOfOrder) {
  TempDir folder;
  const auto path = folder.Path() / trace::PathLogFileName;
  trace::PathLogFollower follower(path.string());
  EXPECT_FALSE(follower.ReadOn()) << "not written yet";

  WriteFile(path, Line(true, CleanRoute(), "Location CEU-5", "14:00:00") +
                      Line(false, CutOff, "Location CEU-5", "14:01:00") +
                      Line(true, CleanRoute(), "Location SEM-10", "14:01:00"));
  EXPECT_TRUE(follower.ReadOn());
  ExpectAsReadAtOnce(follower);
  EXPECT_FALSE(follower.ReadOn()) << "nothing new";

  // A route change, and a line torn by the writer: only its whole arrives as a trace.
  const std::string torn = Line(false, CutOff, "Location SEM-10", "14:03:00");
  WriteFile(path,
            Line(true, OtherRoute, "Location CEU-5", "14:02:00") +
                Line(true, OtherRoute, "Location CEU-5", "14:02:30") +
                torn.substr(0, torn.size() / 2),
            true);
  EXPECT_TRUE(follower.ReadOn());
  ExpectAsReadAtOnce(follower);
  ASSERT_EQ(follower.RouteChanges().size(), 1u);

  struct Step {
    const char* name;
    std::string lines;
  };
  const Step steps[] = {
      {"the torn line's rest, at the same second as one before it",
       torn.substr(torn.size() / 2) + Line(true, OtherRoute, "Location SEM-10", "14:03:00") +
           Line(true, OtherRoute, "Location SEM-10", "14:03:30")},
      {"the clock set back: traces earlier than all so far",
       Line(true, OtherRoute, "Location CEU-5", "13:30:00") +
           Line(false, CutOff, "Location CEU-5", "13:31:00")},
      {"on in order after that", Line(true, CleanRoute(), "Location CEU-5", "14:10:00") +
                                     Line(false, CutOff, "Location SEM-10", "14:11:00")},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    WriteFile(path, step.lines, true);
    EXPECT_TRUE(follower.ReadOn());
    ExpectAsReadAtOnce(follower);
  }
  EXPECT_GE(follower.RouteChanges().size(), 1u);

  // Created anew, shorter: followed from its start.
  WriteFile(path, Line(true, OtherRoute, "Location CEU-5", "15:00:00"));
  EXPECT_TRUE(follower.ReadOn());
  ExpectAsReadAtOnce(follower);
  EXPECT_TRUE(follower.RouteChanges().empty());

  std::filesystem::remove(path);
  EXPECT_TRUE(follower.ReadOn()) << "gone: the traces went with it";
  EXPECT_TRUE(follower.History().Traces().empty());
  EXPECT_FALSE(follower.ReadOn());
}

}  // namespace
}  // namespace vq::test
