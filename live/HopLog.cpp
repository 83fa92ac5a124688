/*
 * Collects hop-watch rounds into one builder per board location and appends each finished minute
 * as one line to the hop history file. Add writes a location's builder first when a round from
 * another minute arrives. WritePassed writes builders whose minute lies a whole minute or more
 * behind the given time, and WriteAll writes every non-empty one. All writes go through Write,
 * which takes the builder's minute and looks the path up again each time. told_ keeps a run of
 * failures to one complaint.
 */
#include "live/HopLog.h"

#include <cstdio>
#include <exception>

#include "platform/AppendFile.h"
#include "trace/log/LogNames.h"

namespace vq {
namespace {

constexpr trace::LocalSeconds SecondsPerMinute = 60;
// A line names its location as the board numbers it.
static_assert(trace::HopLocationCount == LocationCount);

void ToStandardError(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

}  // namespace

std::string HopLogPath(const DocumentsPathFn& documents) {
  return documents() + trace::HopLogFileName;
}

HopLog::HopLog(DocumentsPathFn documents, Complaint complain)
    : documents_(std::move(documents)),
      complain_(complain ? std::move(complain) : Complaint(ToStandardError)) {}

void HopLog::Add(const trace::HopRound& round) noexcept {
  // Rounds naming no board location are dropped here, before minutes_ is indexed.
  if (round.location < 1 || round.location > LocationCount) return;
  trace::HopMinuteBuilder& builder = minutes_[round.location];
  const trace::LocalSeconds minute = trace::MinuteOf(round.time);
  if (!builder.Empty() && builder.Minute() != minute) Write(builder);
  try {
    builder.Add(round);
  } catch (const std::exception&) {
    // Out of memory at worst: the round is lost, the watch goes on.
  }
}

void HopLog::WritePassed(trace::LocalSeconds minute) noexcept {
  for (LocationIndex k = 1; k <= LocationCount; ++k) {
    // With a minute starting at 600, WritePassed(659) keeps it and WritePassed(660) writes it.
    trace::HopMinuteBuilder& builder = minutes_[k];
    // A clock set back leaves the minute to the next round of its location.
    if (!builder.Empty() && builder.Minute() + SecondsPerMinute <= minute) Write(builder);
  }
}

void HopLog::WriteAll() noexcept {
  for (LocationIndex k = 1; k <= LocationCount; ++k) {
    if (!minutes_[k].Empty()) Write(minutes_[k]);
  }
}

void HopLog::Write(trace::HopMinuteBuilder& builder) noexcept {
  std::string path;
  try {
    const trace::HopMinute minute = builder.Take();
    path = HopLogPath(documents_);
    AppendFile file = AppendFile::Open(path);
    file.WriteWholeLine(trace::WriteHopLine(minute) + "\n");
    file.Close();
    told_ = false;
  } catch (const std::exception& error) {
    // Later failures stay silent until a line is written; that success clears told_.
    if (told_) return;
    told_ = true;
    // A complaint that throws is swallowed, so Write stays noexcept.
    try {
      complain_("velquor-location-optimizer: cannot write the hop history " + path + ": " +
                error.what() + " (the measuring and its log go on)");
    } catch (...) {
    }
  }
}

}  // namespace vq
