// Something other than a readable file where the path log should be: reading it refuses at
// once, never waits nor reads on without end; velquor-trace leaves the one beside the log out
// with one line and goes on, and fails with one line on a path log it was told to read.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/FileShapes.h"
#include "tests/support/TraceRun.h"
#include "tests/trace/PathTestSupport.h"
#include "tests/trace/TraceTestSupport.h"
#include "trace/log/SharedLogFile.h"
#include "trace/paths/PathLog.h"

namespace vq::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A hung read would never end; a sound run takes milliseconds. The bound leaves a loaded
// machine room and still tells the two apart.
constexpr auto WellWithin = std::chrono::seconds(5);

class PathLogShapesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    loggen::LogRecipe recipe;
    recipe.start = At("2026-12-16T09:00:00");
    recipe.seconds = 600;
    recipe.plants = {{loggen::PlantKind::LocalOutage, 300, 12}};
    WriteFile(LogPath(), loggen::LogText(recipe));
  }
  fs::path LogPath() const { return folder.Path() / "vq_analytics.csv"; }
  fs::path PathsPath() const { return folder.Path() / trace::PathLogFileName; }
  // A path log that can be read, to link to or to name.
  fs::path GoodPaths() const {
    const fs::path good = folder.Path() / "good.jsonl";
    WriteFile(good, PathLine(MakeTrace(true, CleanRoute()), "2026-12-16T09:01:00+01:00") + "\n");
    return good;
  }
  TraceOutcome Trace(std::vector<std::string> args) {
    args.insert(args.begin(), LogPath().string());
    return RunTraceCommand(args);
  }
  TempDir folder;
};

TEST_F(PathLogShapesTest, ReadingRefusesAtOnce) {
  for (const FileShapeCase& c : NonPlainFileShapes()) {
    SCOPED_TRACE(c.what);
    PlaceFileShape(c.shape, PathsPath(), GoodPaths());
    trace::PathLogReader reader;
    const auto start = Clock::now();
    try {
      trace::ReadPathLogFile(PathsPath().string(), reader);
      ADD_FAILURE() << "read";
    } catch (const trace::LogReadError& error) {
      EXPECT_STREQ(error.what(),
                   c.shape == FileShape::Folder ? "Is a directory" : "not a regular file");
    }
    EXPECT_LT(Clock::now() - start, WellWithin);
    EXPECT_EQ(reader.Offset(), 0u);
    fs::remove(PathsPath());
  }
}

TEST_F(PathLogShapesTest, BesideTheLogItIsLeftOutWithOneLineNamedItIsAnError) {
  const TraceOutcome without = Trace({"--summary"});
  ASSERT_EQ(without.status, 0) << without.err;
  ASSERT_EQ(without.err, "");
  for (const FileShapeCase& c : NonPlainFileShapes()) {
    SCOPED_TRACE(c.what);
    PlaceFileShape(c.shape, PathsPath(), c.shape == FileShape::LinkToFile ? LogPath() : fs::path());
    for (const char* mode : {"--summary", "--format"}) {
      SCOPED_TRACE(mode);
      const auto start = Clock::now();
      const TraceOutcome run =
          std::string(mode) == "--summary" ? Trace({"--summary"}) : Trace({"--format", "json"});
      EXPECT_LT(Clock::now() - start, WellWithin);
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.err,
                "velquor-trace: left out the path log " + PathsPath().string() + ": " +
                    (c.shape == FileShape::Folder ? "Is a directory" : "not a regular file") +
                    "\n");
      if (std::string(mode) == "--summary") {
        EXPECT_EQ(run.out, without.out);
      }
    }
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--paths"},
          std::vector<std::string>{"--summary", "--paths-file", PathsPath().string()}}) {
      const auto start = Clock::now();
      const TraceOutcome run = Trace(args);
      EXPECT_LT(Clock::now() - start, WellWithin);
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.out, "");
      EXPECT_TRUE(run.err.starts_with("velquor-trace: cannot read " + PathsPath().string() + ": "))
          << run.err;
    }
    fs::remove(PathsPath());
  }
}

// Root reads through permission bits, so there the run is made as an ordinary user, in a
// child process of its own.
TEST_F(PathLogShapesTest, AnUnreadablePathLogBesideTheLogIsLeftOut) {
  const TraceOutcome without = Trace({"--summary"});
  fs::copy_file(GoodPaths(), PathsPath());
  fs::permissions(PathsPath(), fs::perms::none);
  fs::permissions(folder.Path(), fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
  int status = 0;
  std::FILE* said = std::tmpfile();
  ASSERT_NE(said, nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const uid_t nobody = 65534;
    if (::geteuid() == 0 && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) ::_exit(3);
    const TraceOutcome run = Trace({"--summary"});
    std::fputs(run.err.c_str(), said);
    std::fflush(said);
    ::_exit(run.status != 0 ? 1 : run.out != without.out ? 2 : 0);
  }
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: failed, 2: another summary, 3: no ordinary user";
  std::rewind(said);
  char line[512] = {};
  const std::size_t length = std::fread(line, 1, sizeof line - 1, said);
  std::fclose(said);
  EXPECT_EQ(std::string(line, length), "velquor-trace: left out the path log " +
                                           PathsPath().string() + ": Permission denied\n");
}

}  // namespace
}  // namespace vq::test
