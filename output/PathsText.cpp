/*
 * Builds the --paths text. Traces in the range are grouped by location in the order each was first
 * traced, optionally kept to one location. For each location the traces are merged into one for a
 * hop table, and the majority verdict over the same trace indices is stated. Route changes for
 * that location that end in the range are then listed. Merged feeds HopTable, VerdictLines words
 * MajorityVerdict's vote, and RouteChangeWhere words each change.
 */
#include "output/PathsText.h"

#include <algorithm>

#include "output/RouteChangeText.h"
#include "output/VerdictWords.h"
#include "text/Numbers.h"
#include "text/TextTable.h"
#include "text/Utf8.h"
#include "trace/paths/PathVerdict.h"

namespace vq::output {
namespace {

// The location's traces in the range as one: every probe at its TTL, each trace's hops up to
// its own server.
trace::PathTrace Merged(const trace::PathHistory& history, const std::vector<std::size_t>& traces) {
  // The last trace supplies the host, address and probe kind, so the indices must not be empty.
  // Callers pass only locations that hold at least one trace.
  trace::PathTrace merged = history.Traces()[traces.back()];
  merged.hops.clear();
  // Reached if any of the traces reached its server.
  merged.reached = false;
  for (const std::size_t i : traces) {
    const trace::PathTrace& trace = history.Traces()[i];
    merged.reached |= trace.reached;
    int server = 0;
    if (trace.reached) {
      // Keeps the TTL of the last hop HopsOf yields for a reached trace, and takes that as its
      // server's TTL.
      for (const trace::HopFigures& hop : trace::HopsOf(trace)) server = hop.ttl;
    }
    for (const trace::PathHop& hop : trace.hops) {
      // Drops hops past a trace's own server. An unreached trace (server 0) keeps every hop.
      if (server > 0 && hop.ttl > server) break;
      trace::PathHop copy = hop;
      // The server of another trace answers for the server of this one.
      if (trace.reached && hop.ttl == server && hop.address) copy.address = merged.address;
      merged.hops.push_back(std::move(copy));
    }
  }
  // Stable, so probes at the same TTL keep their order of trace and then probe.
  std::stable_sort(merged.hops.begin(), merged.hops.end(),
                   [](const trace::PathHop& x, const trace::PathHop& y) { return x.ttl < y.ttl; });
  return merged;
}

// The address column to the left, the figures to the right.
std::string HopTable(const trace::PathTrace& merged) {
  // The header row goes first, so the column widths also fit the titles.
  std::vector<text::TextTable::Row> rows = {
      {"Hop", "Address", "Loss %", "Best ms", "Median ms", "Worst ms", "Probes"}};
  for (const trace::HopFigures& hop : trace::HopsOf(merged)) {
    std::string addresses;
    for (const std::string& address : hop.addresses) {
      addresses += (addresses.empty() ? "" : ", ") + address;
    }
    // A hop with no answers shows "*" and dashes, but keeps its loss (100.0) and probe count. Best
    // and worst are read from the first and last of rttMs.
    const bool any = hop.Answered() > 0;
    rows.push_back({std::to_string(hop.ttl), any ? text::TerminalText(addresses) : "*",
                    text::FixedText(hop.LossPct(), 1),
                    any ? text::FixedText(hop.rttMs.front(), 1) : "-",
                    any ? text::FixedText(hop.MedianMs(), 1) : "-",
                    any ? text::FixedText(hop.rttMs.back(), 1) : "-", std::to_string(hop.probes)});
  }
  const text::Align L = text::Align::Left;
  const text::Align R = text::Align::Right;
  text::TextTable table({R, L, R, R, R, R, R}, "  ");
  // Two passes: all rows are measured before any is written, so every line uses the same widths.
  for (const auto& row : rows) table.Measure(row);
  std::string lines;
  for (const auto& row : rows) table.AppendLine(lines, row);
  return lines;
}

std::string VerdictLines(const trace::PathVerdict& verdict, std::size_t agreeing,
                         std::size_t traces) {
  std::string lines = "  Where: " + PathVerdictText(verdict);
  // Without a located hop there is no loss or agreement to tell. With one, it reads e.g. "(loss
  // 12.5 %; 3 of 4 traces)".
  if (verdict.hop > 0) {
    lines += " (loss " + text::FixedText(verdict.lossPct, 1) + " %; " + std::to_string(agreeing) +
             " of " + std::to_string(traces) + " traces)";
  }
  lines += "\n";
  if (!verdict.partlyAnswering.empty()) {
    lines += "  Answering only partly, which is no fault (it limits its own answers): hop";
    // "hop 5" for one, "hops 5, 7" for more.
    lines += verdict.partlyAnswering.size() > 1 ? "s " : " ";
    for (std::size_t i = 0; i < verdict.partlyAnswering.size(); ++i) {
      lines += (i > 0 ? ", " : "") + std::to_string(verdict.partlyAnswering[i]);
    }
    lines += "\n";
  }
  return lines;
}

}  // namespace

std::string PathsAsText(const PathsReportInput& input) {
  // Both history and routeChanges are dereferenced, so they must be set.
  const trace::PathHistory& history = *input.history;
  // Indices first up to but not including last are the traces in the range.
  const auto [first, last] = history.Between(input.range.from, input.range.to);
  // Locations in the order they were first traced.
  std::vector<std::pair<std::string, std::vector<std::size_t>>> locations;
  for (std::size_t i = first; i < last; ++i) {
    const trace::PathTrace& trace = history.Traces()[i];
    // Filtering uses SameLocation, but grouping below uses exact equality of the label.
    if (input.location && !trace::SameLocation(trace.location, *input.location)) continue;
    auto found = std::find_if(locations.begin(), locations.end(),
                              [&](const auto& entry) { return entry.first == trace.location; });
    if (found == locations.end()) {
      locations.push_back({trace.location, {}});
      // Re-pointed after push_back, which may have moved the vector's elements.
      found = locations.end() - 1;
    }
    found->second.push_back(i);
  }

  // Counts every trace in the range, including those of locations the filter leaves out.
  std::string text = "Paths from " + input.fileName + ": " + std::to_string(last - first) +
                     " traces in the range; lines skipped: " + std::to_string(input.skippedLines) +
                     "\n";
  if (locations.empty()) {
    return text + (input.location ? "No trace of " + text::TerminalText(*input.location) + ".\n"
                                  : "No trace.\n");
  }
  for (const auto& [label, traces] : locations) {
    const trace::PathTrace merged = Merged(history, traces);
    const auto reached = std::count_if(traces.begin(), traces.end(),
                                       [&](std::size_t i) { return history.Traces()[i].reached; });
    text += "\n" + text::TerminalText(label) + " (" + text::TerminalText(merged.host) + ", " +
            text::TerminalText(merged.address) + "): " + std::to_string(traces.size()) +
            (traces.size() == 1 ? " trace, " : " traces, ") + std::to_string(reached) +
            " reached the server, " + (merged.icmp ? "ICMP echo" : "UDP") + " probes\n";
    text += HopTable(merged);
    const trace::PathVote vote = trace::MajorityVerdict(history, traces, false);
    text += VerdictLines(vote.verdict, vote.agreeing, traces.size());
    std::string changes;
    std::size_t count = 0;
    for (const trace::RouteChange& change : *input.routeChanges) {
      // Matches only the exact label, and only changes whose end lies in the range.
      if (change.location != label || !input.range.Contains(change.end)) continue;
      ++count;
      changes += "    " + trace::FormatIso(change.start) + " -> " + trace::FormatIso(change.end) +
                 ": " + RouteChangeWhere(change) + "\n";
    }
    // The count line comes first and the change lines follow it, so "0" stands alone when there
    // are none.
    text += "  Route changes: " + std::to_string(count) + "\n" + changes;
  }
  return text;
}

}  // namespace vq::output
