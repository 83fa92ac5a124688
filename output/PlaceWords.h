#pragma once

#include <string>

#include "trace/analysis/Incidents.h"
#include "trace/paths/PathHistory.h"
#include "trace/paths/PathPlace.h"
#include "trace/paths/SummaryPaths.h"

namespace vq::output {

// "own_network", "line", "provider_network", "beyond_provider", "on_the_way", "server",
// "unknown": the JSON's names.
const char* PathPlaceName(trace::PathPlace place);

// Where it begins, in the user's terms: "your provider's network, hop 3 of 4 (198.51.100.6)".
std::string PlaceText(trace::PathPlace place, const trace::PathVerdict& verdict);

// What to do about trouble there: "call your provider and send them this report".
const char* NextStepText(trace::PathPlace place);

// An incident where no trace tells where it began: all locations at once is most likely the
// user's own connection; one location's is unknown.
std::string UnplacedText(const trace::Incident& incident);

// Where the incident happened and what to do: "beyond your provider, at hop 6 (203.0.113.9)
// — nothing at your end; choose another location while it lasts". The one sentence the text,
// the report and the window give.
std::string WhereText(const trace::Incident& incident, const trace::IncidentPath& path,
                      const trace::PathHistory& history);
std::string WhereText(const trace::Incident& incident, const trace::SummaryPaths& paths);

}  // namespace vq::output
