// velquor-trace as its user meets it: options, messages, exit codes, the printed summary.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/TraceRun.h"
#include "tests/trace/TraceTestSupport.h"

namespace vq::test {
namespace {

using Outcome = TraceOutcome;

// Splits on any whitespace, so the table's column padding does not matter: "1   a  b" gives
// {"1","a","b"}.
std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

class TraceCommandTest : public ::testing::Test {
 protected:
  Outcome Trace(const std::vector<std::string>& args) {
    // With no default, the run behaves as if the documents folder could not be found.
    if (!documentsFound) return RunTraceCommand(args, std::nullopt);
    return RunTraceCommand(args, (folder.Path() / "vq_analytics.csv").string());
  }
  // Writes a 30-minute log from 09:00 with a 12 s local outage at 600 s and a 10 s latency spike
  // at 900 s. Those start at 09:10:00 and 09:15:00, the times the summary test looks up. The file
  // sits at the default path, so a run with no file argument reads it too.
  std::string Planted() {
    loggen::LogRecipe recipe;
    recipe.start = At("2026-12-16T09:00:00");
    recipe.seconds = 1800;
    recipe.plants = {{loggen::PlantKind::LocalOutage, 600, 12},
                     {loggen::PlantKind::LatencySpike, 900, 10, 3, 500}};
    const std::string path = (folder.Path() / "vq_analytics.csv").string();
    WriteFile(path, loggen::LogText(recipe));
    return path;
  }
  TempDir folder;
  bool documentsFound = true;
};

// Every failure must exit with 2, print nothing on stdout and write exactly one line to stderr,
// which begins with the expected text.
TEST_F(TraceCommandTest, FailuresExitWithTwoAndOneLine) {
  const std::string missing = (folder.Path() / "nothing.csv").string();
  struct Case {
    std::vector<std::string> args;
    std::string errStart;
  };
  const Case cases[] = {
      {{missing}, "velquor-trace: cannot read " + missing + ": "},
      {{folder.Path().string()}, "velquor-trace: cannot read " + folder.Path().string() + ": "},
      {{"--bogus"}, "velquor-trace: unknown option --bogus"},
      {{"--format", "xml"}, "velquor-trace: unknown format xml"},
      {{"--from", "yesterday"}, "velquor-trace: not an ISO date-time for --from: yesterday"},
      {{"--from"}, "velquor-trace: option --from needs a value"},
      {{"--from=2026-12-16T10:00", "--to=2026-12-16T09:00"}, "velquor-trace: --to must come"},
      {{"a.csv", "b.csv"}, "velquor-trace: more than one file given"},
  };
  // The first argument names the case in failure messages.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const Outcome run = Trace(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // rfind with position 0 matches only at the start, so this is a starts-with check.
    EXPECT_EQ(run.err.rfind(c.errStart, 0), 0u) << run.err;
    // The first newline must be the last character: one line, newline-terminated.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line";
  }
#ifndef _WIN32
  // On non-Windows systems the reason after the colon is the system's error text for a missing
  // file.
  EXPECT_EQ(Trace({missing}).err,
            "velquor-trace: cannot read " + missing + ": No such file or directory\n");
#endif
  // From here on Trace passes no default path, so running without a file must report the folder.
  documentsFound = false;
  EXPECT_EQ(Trace({}).err,
            "velquor-trace: cannot read the log: the documents folder cannot be determined\n");
}

// Help and version go to stdout with status 0. A header followed only by an unreadable line is not
// a failure either.
TEST_F(TraceCommandTest, HelpVersionAndAFileWithoutRows) {
  const Outcome help = Trace({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: velquor-trace [FILE]", 0), 0u);
  const Outcome version = Trace({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("velquor-trace ", 0), 0u);

  const std::string path = (folder.Path() / "vq_analytics.csv").string();
  // One line that is not a row, so the summary reports 1 line skipped.
  WriteFile(path, std::string(Header) + "garbage\r\n");
  // No arguments, so the default path just written is read.
  const Outcome empty = Trace({});
  EXPECT_EQ(empty.status, 0);
  EXPECT_NE(empty.out.find("No data rows (1 lines skipped)."), std::string::npos) << empty.out;
}

// The same checks hold for an explicit --summary, for a file alone and for no arguments at all,
// since the planted log sits at the default path.
TEST_F(TraceCommandTest, TheSummaryIsAnAlignedTableBestFirstWithTheIncidents) {
  const std::string path = Planted();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{path, "--summary"}, std::vector<std::string>{path},
        std::vector<std::string>{}}) {
    const Outcome run = Trace(args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // The fastest location, whose own loss is no worse than the others' (the local outage is
    // the user's line), ranks first, and the text says why.
    EXPECT_NE(run.out.find("Best location: Location Nordic-1\n"), std::string::npos) << run.out;
    // The ranked table's first row, rank 1.
    EXPECT_NE(run.out.find("\n   1  Location Nordic-1 "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\nBest: All seven give the same call quality (MOS 4.38\xE2\x80\x93"
                           "4.39); Location Nordic-1 has the lowest latency (18 ms)\n"),
              std::string::npos)
        << run.out;
    // The user's own line apart, with how bad it was: six of seven cut.
    EXPECT_NE(run.out.find("\nYour own line: 1 local outage, 12 s in all, the longest 12 s; it "
                           "lost 100 % of probes, MOS 1.15\n"),
              std::string::npos)
        << run.out;
    // The worst first and numbered so: twelve seconds with six locations cut cost calls more
    // than ten at one location with a delay that calls still bear.
    const auto line = [&](const std::string& start) {
      // The lambda finds the start time followed by the two spaces of a table column, backs up to
      // that line's start, and returns the whole line, or an empty string when the time is absent.
      const auto at = run.out.find(start + "  ");
      const auto from = run.out.rfind('\n', at) + 1;
      return at == std::string::npos ? std::string()
                                     : run.out.substr(from, run.out.find('\n', at) - from);
    };
    std::vector<std::string> local = Words(line("2026-12-16T09:10:00"));
    std::vector<std::string> spike = Words(line("2026-12-16T09:15:00"));
    // Index 4 must exist before it is read and erased.
    ASSERT_GE(local.size(), 5u);
    ASSERT_GE(spike.size(), 5u);
    // The fifth word is a number between the duration and the kind. Only its order is checked: the
    // local outage must score higher, hence rank 1. It is then erased so the rest can be compared
    // word for word.
    EXPECT_GT(std::stod(local[4]), std::stod(spike[4]));
    local.erase(local.begin() + 4);
    spike.erase(spike.begin() + 4);
    // Without a path log, all at once is most likely the user's own connection; each says
    // how bad it was for calls: its loss, MOS and words.
    EXPECT_EQ(local, Words("1 2026-12-16T09:10:00 2026-12-16T09:10:12 12 local outage 6 of 7 "
                           "locations (most likely your own connection) 100.0 1.15 a cut (no "
                           "answers): calls drop"));
    EXPECT_EQ(spike, Words("2 2026-12-16T09:15:00 2026-12-16T09:15:10 10 latency spike Location "
                           "Nordic-7 500 0.0 3.89 +462 ms: some callers notice"));
  }
}

#ifdef VQ_TRACE_PROGRAM
// Runs the built program through the shell so its real process exit status is seen, not the
// in-process runner's.
TEST_F(TraceCommandTest, TheProgramItselfExitsWithTheStatus) {
  const std::string path = Planted();
  const std::string err = (folder.Path() / "err.txt").string();
  const auto run = [&](const std::string& args) {
    // Stdout is thrown away and stderr goes to a file that is read below.
    const std::string command = std::string(VQ_TRACE_PROGRAM) + " " + args + " >/dev/null 2>" + err;
    const int status = std::system(command.c_str());
    // −1 when the process did not exit normally, for example when it was killed by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  // The path is quoted for the shell.
  EXPECT_EQ(run("'" + path + "' --format json"), 0);
  EXPECT_EQ(run("'" + path + ".missing'"), 2);
  std::ifstream in(err);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "velquor-trace: cannot read " + path + ".missing: No such file or directory");
}
#endif

}  // namespace
}  // namespace vq::test
