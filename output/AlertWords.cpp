/*
 * Turns an alert event into the words of a desktop notification and into the event log's names for
 * its kind and phase. AlertTextOf builds the summary from the event's title, an end marker and the
 * count of folded events. It then builds a body: for a route change, the hops before and after;
 * otherwise the start time or the duration, the loss and call-quality figures, and where the trace
 * placed the fault. Each helper in the anonymous namespace renders one of these parts.
 */
#include "output/AlertWords.h"

#include <cstdio>

#include "output/IncidentWords.h"
#include "output/VerdictWords.h"
#include "text/Durations.h"
#include "trace/log/LogNames.h"

namespace vq::output {
namespace {

std::string Place(const AlertEvent& event) {
  // Location 0 stands for all locations at once.
  if (event.location == 0) return "every location";
  return std::string(trace::WithoutLocationPrefix(event.label));
}

std::string Title(const AlertEvent& event) {
  switch (event.kind) {
    case AlertKind::LocalOutage:
      // A local outage names no place, since it covers every location.
      return std::string(IncidentKindTitle(trace::IncidentKind::LocalOutage)) +
             ": every location at once";
    case AlertKind::LocationOutage:
      return std::string(IncidentKindTitle(trace::IncidentKind::LocationOutage)) + ": " +
             Place(event);
    case AlertKind::HeavyLoss:
      return "Heavy loss: " + Place(event);
    case AlertKind::RouteChange:
      return "Route change: " + Place(event);
  }
  // Reached only with a value outside the four kinds, giving an empty title.
  return {};
}

std::string ClockTime(trace::LocalSeconds when) {
  const trace::CivilTime civil = trace::CivilFromLocalSeconds(when);
  char text[16];
  // Time of day only, no date: hour 7, minute 5, second 3 give "07:05:03".
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", civil.hour, civil.minute, civil.second);
  return text;
}

std::string Figures(const AlertEvent& event) {
  std::string text;
  if (event.lossPct) {
    char loss[32];
    // "%.0f" rounds to a whole percent: 12.6 gives "13 % of probes lost".
    std::snprintf(loss, sizeof loss, "%.0f %% of probes lost", *event.lossPct);
    text += loss;
  }
  if (event.mos) {
    char mos[48];
    // The comma goes in only when a loss figure came first: loss 40 and MOS 2.3 give "40 % of
    // probes lost, estimated call quality 2.3."
    std::snprintf(mos, sizeof mos, "%sestimated call quality %.1f", text.empty() ? "" : ", ",
                  *event.mos);
    text += mos;
  }
  // The period is added only to a non-empty text, so that AlertTextOf can tell there were no
  // figures and leave them out.
  return text.empty() ? text : text + ".";
}

std::string Where(const AlertEvent& event) {
  if (!event.where) return "Where: not yet known.";
  if (event.where->verdict.kind == trace::PathVerdictKind::Unknown) {
    return "Where: unknown (no trace could tell).";
  }
  return "Where: " + PathVerdictText(event.where->verdict) + ".";
}

// The notification's short form: hops by ">", several answering addresses by "/".
std::string HopsInBrief(const std::vector<trace::RouteHop>& route) {
  std::string text;
  for (const trace::RouteHop& hop : route) {
    if (!text.empty()) text += " > ";
    if (hop.addresses.empty()) {
      // A hop with no answering address shows as "*": hops [a], [], [b, c] give "a > * > b/c".
      text += "*";
      continue;
    }
    for (std::size_t i = 0; i < hop.addresses.size(); ++i) {
      text += (i == 0 ? "" : "/") + hop.addresses[i];
    }
  }
  return text;
}

}  // namespace

const char* AlertKindName(AlertKind kind) {
  switch (kind) {
    case AlertKind::LocalOutage:
      return IncidentKindName(trace::IncidentKind::LocalOutage);
    case AlertKind::LocationOutage:
      return IncidentKindName(trace::IncidentKind::LocationOutage);
    case AlertKind::HeavyLoss:
      return "heavy_loss";
    case AlertKind::RouteChange:
      return "route_change";
  }
  return "";
}

const char* AlertPhaseName(AlertPhase phase) {
  switch (phase) {
    case AlertPhase::Start:
      return "start";
    case AlertPhase::Update:
      return "update";
    case AlertPhase::End:
      return "end";
  }
  return "";
}

AlertText AlertTextOf(const AlertEvent& event, std::size_t folded) {
  AlertText text;
  text.summary = Title(event);
  if (event.phase == AlertPhase::End) text.summary += " \u2014 over";
  // With 2 folded events the summary reads, for example, "Heavy loss: X (and 2 more)".
  if (folded > 0) text.summary += " (and " + std::to_string(folded) + " more)";

  if (event.kind == AlertKind::RouteChange) {
    // A route change's body carries neither figures nor a verdict, hence the early return.
    text.body = "At " + ClockTime(event.started) + " the route changed from " +
                HopsInBrief(event.before) + " to " + HopsInBrief(event.after) + ".";
    return text;
  }
  if (event.phase == AlertPhase::End) {
    // An end event without a duration reads as a zero duration.
    text.body = "Back to normal after " +
                text::DurationText(event.durationS.value_or(0), text::DurationStyle::BothParts) +
                ".";
  } else {
    text.body = "Since " + ClockTime(event.started) + ".";
  }
  // Appended only when non-empty, so that no stray space is left before "Where".
  if (const std::string figures = Figures(event); !figures.empty()) text.body += " " + figures;
  text.body += " " + Where(event);
  return text;
}

}  // namespace vq::output
