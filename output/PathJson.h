#pragma once

#include "text/JsonWriter.h"
#include "trace/paths/PathHistory.h"
#include "trace/paths/RouteChanges.h"

namespace vq::output {

// `{verdict, hop, address, hops_total, loss_pct, traces, ...}`; null without a path log.
void WriteIncidentPath(text::JsonWriter& json, const trace::IncidentPath* path);

// A route change as an entry of the JSON's incident list, its label the series' where it
// names one.
void WriteRouteChange(text::JsonWriter& json, const trace::RouteChange& change,
                      const trace::SeriesLabels& labels);

}  // namespace vq::output
