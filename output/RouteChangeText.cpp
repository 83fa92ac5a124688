/*
 * Puts a route change into words. It finds the first hop where both routes answered at the same
 * TTL through different routers, and adds the median change when one is known. The same wording
 * fills a row of the text's incident list, and a whole route can also be written on one line.
 */
#include "output/RouteChangeText.h"

#include "text/Utf8.h"
#include "trace/paths/SummaryPaths.h"

namespace vq::output {
namespace {

using trace::RouteChange;
using trace::RouteHop;

std::string Addresses(const std::vector<std::string>& addresses) {
  std::string text;
  // Several answering routers at one hop are joined with "|".
  for (const std::string& address : addresses) text += (text.empty() ? "" : "|") + address;
  return text;
}

// The first TTL answered on both routes by different routers.
std::string FirstDifference(const RouteChange& change) {
  // Compares every hop before with every hop after at the same TTL, skipping silent ones. The
  // first differing pair in the order of the old route wins. With none, the result is empty and
  // the text stays "new route".
  for (const RouteHop& old : change.before) {
    for (const RouteHop& now : change.after) {
      if (now.ttl != old.ttl || old.addresses.empty() || now.addresses.empty()) continue;
      // Each hop is wrapped as a one-hop route, so SameRoute's rules decide when two routers count
      // as alike.
      if (!trace::SameRoute({old}, {now})) {
        return " from hop " + std::to_string(old.ttl) + ": " + Addresses(old.addresses) + " -> " +
               Addresses(now.addresses);
      }
    }
  }
  return {};
}

}  // namespace

std::string RouteChangeWhere(const RouteChange& change) {
  std::string text = "new route" + FirstDifference(change);
  // Both medians are read only where LatencyChangeMs gives a value: e.g. ", median 31 -> 44 ms".
  if (change.LatencyChangeMs()) {
    text += ", median " + std::to_string(*change.medianBeforeMs) + " -> " +
            std::to_string(*change.medianAfterMs) + " ms";
  }
  return text;
}

std::vector<std::string> RouteChangeRow(const RouteChange& change,
                                        const trace::SeriesLabels& labels) {
  // The empty cell stands for peak, which a route change does not have.
  return {trace::FormatIso(change.start),
          trace::FormatIso(change.end),
          std::to_string(change.end - change.start),
          "route change",
          text::TerminalText(trace::LabelOfChange(change, labels)),
          "",
          RouteChangeWhere(change)};
}

std::string RouteText(const std::vector<RouteHop>& route) {
  std::string text;
  for (const RouteHop& hop : route) {
    // Silent hops are left out. A route with no answering hop at all reads "(silent)".
    if (hop.addresses.empty()) continue;
    if (!text.empty()) text += ", ";
    text += std::to_string(hop.ttl) + " ";
    for (std::size_t i = 0; i < hop.addresses.size(); ++i) {
      if (i > 0) text += '|';
      text += hop.addresses[i];
    }
  }
  return text.empty() ? "(silent)" : text;
}

}  // namespace vq::output
