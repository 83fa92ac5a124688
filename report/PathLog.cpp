/*
 * Turns one path trace into a single JSON line and appends it to the path log in the documents
 * folder. PathTraceJson builds the line with helpers for the local time with its UTC offset, the
 * addresses, the round-trip times and the trigger name. PathLog::Append opens the file afresh for
 * each trace and reports a failure once through its complaint, until a write succeeds again.
 */
#include "report/PathLog.h"

#include <cstdio>
#include <exception>

#include "platform/AppendFile.h"
#include "platform/IoError.h"
#include "trace/SafeText.h"

namespace vq {
namespace {

std::int64_t DaysFromCivil(int year, int month, int day) {
  // The days since 1970-01-01 of a proleptic Gregorian date, counted in 400-year eras.
  year -= month <= 2;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int yearOfEra = year - static_cast<int>(era * 400);
  const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

std::string AddressText(std::uint32_t address) {
  // Prints the four bytes in their memory order, without any byte swap.
  const auto* b = reinterpret_cast<const unsigned char*>(&address);
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  return text;
}

std::string RttText(double ms) {
  char text[32];
  // Negative times print as 0.000.
  std::snprintf(text, sizeof text, "%.3f", ms < 0 ? 0.0 : ms);
  return text;
}

const char* TriggerName(TraceTrigger trigger) {
  switch (trigger) {
    case TraceTrigger::LocationLoss:
      return "location_loss";
    case TraceTrigger::LocalOutage:
      return "local_outage";
    case TraceTrigger::Schedule:
      // Schedule, and any value outside the listed ones, is named schedule.
      break;
  }
  return "schedule";
}

void ToStandardError(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

}  // namespace

std::string PathLogPath(const DocumentsPathFn& documents) {
  return documents() + PathLogFileName;
}

std::string LocalTimeWithOffset(const LocalDateTime& local, std::int64_t realNs) {
  const std::int64_t localSeconds = DaysFromCivil(local.year, local.month, local.day) * 86400 +
                                    local.hour * 3600 + local.minute * 60 + local.second;
  // Floors toward minus infinity for times before 1970, so realNs -1 gives -1 second, not 0.
  const std::int64_t utcSeconds =
      realNs >= 0 ? realNs / 1'000'000'000 : -((-realNs + 999'999'999) / 1'000'000'000);
  // Zones are whole minutes apart from UTC; the two readings may straddle a second.
  const std::int64_t offsetSeconds = localSeconds - utcSeconds;
  // Rounds to the nearest minute away from zero, so 3599 s gives +01:00 and -3601 s gives -01:00.
  const std::int64_t offsetMinutes =
      (offsetSeconds >= 0 ? offsetSeconds + 30 : offsetSeconds - 30) / 60;
  const std::int64_t magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", local.year,
                local.month, local.day, local.hour, local.minute, local.second,
                offsetMinutes < 0 ? '-' : '+', static_cast<int>(magnitude / 60),
                static_cast<int>(magnitude % 60));
  return text;
}

std::string PathTraceJson(const PathTrace& trace) {
  std::string line = "{\"time\":\"" + LocalTimeWithOffset(trace.startedLocal, trace.startedRealNs) +
                     "\",\"location\":";
  trace::AppendJsonString(line, trace.label);
  line += ",\"host\":";
  trace::AppendJsonString(line, trace.host);
  line += ",\"address\":\"" + AddressText(trace.address) + "\"";
  line += ",\"trigger\":\"" + std::string(TriggerName(trace.trigger)) + "\"";
  line += std::string(",\"protocol\":\"") + (trace.icmp ? "icmp" : "udp") + "\"";
  line += std::string(",\"reached\":") + (trace.reached ? "true" : "false");
  line += ",\"hops\":[";
  for (std::size_t i = 0; i < trace.hops.size(); ++i) {
    const TraceHop& hop = trace.hops[i];
    if (i > 0) line += ',';
    line += "{\"ttl\":" + std::to_string(hop.ttl) + ",\"address\":";
    // A hop that did not answer gets a null address, and each missing round trip within a hop is
    // also null.
    line += hop.address ? "\"" + AddressText(*hop.address) + "\"" : "null";
    line += ",\"rtt_ms\":[";
    for (std::size_t j = 0; j < hop.rttMs.size(); ++j) {
      if (j > 0) line += ',';
      line += hop.rttMs[j] ? RttText(*hop.rttMs[j]) : "null";
    }
    line += "]}";
  }
  line += "]}";
  return line;
}

PathLog::PathLog(DocumentsPathFn documents, Complaint complain)
    : documents_(std::move(documents)),
      complain_(complain ? std::move(complain) : Complaint(ToStandardError)) {}

void PathLog::Append(const PathTrace& trace) noexcept {
  std::string path;
  try {
    path = PathLogPath(documents_);
    AppendFile file = AppendFile::Open(path);
    file.WriteWholeLine(PathTraceJson(trace) + "\n");
    file.Close();
    // A success rearms the complaint, so the next failure is told again.
    told_ = false;
  } catch (const std::exception& error) {
    // Later failures stay silent until a write succeeds. If the path lookup itself threw, `path`
    // is still empty in the message.
    if (told_) return;
    told_ = true;
    try {
      // Exceptions from the complaint are swallowed so that Append keeps its noexcept promise.
      complain_("velquor-location-optimizer: cannot write the path log " + path + ": " +
                error.what() + " (the measuring and its log go on)");
    } catch (...) {
    }
  }
}

}  // namespace vq
