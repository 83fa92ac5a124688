#pragma once

#include <optional>
#include "text/JsonWriter.h"

#include "trace/paths/PathHistory.h"
#include "trace/paths/PathPlace.h"
#include "trace/paths/RouteChanges.h"

namespace vq::output {

// `{verdict, where, hop, address, hops_total, loss_pct, traces, ...}`; null without a path log.
// `where` (PathPlaceName) only where the place is given.
void WriteIncidentPath(text::JsonWriter& json, const trace::IncidentPath* path,
                       std::optional<trace::PathPlace> place = std::nullopt);

// A route change as an entry of the JSON's incident list, its label the series' where it
// names one.
void WriteRouteChange(text::JsonWriter& json, const trace::RouteChange& change,
                      const trace::SeriesLabels& labels);

}  // namespace vq::output
