/*
 * Maps each incident kind to three wordings: the JSON name, the lowercase text and the capitalised
 * title. All three come from one switch, so they cannot drift apart. Each public function picks
 * one field of the same lookup.
 */
#include "output/IncidentWords.h"

namespace vq::output {
namespace {

// The fields point at string literals, so the pointers the public functions return stay valid for
// the whole run.
struct KindWords {
  const char* name;
  const char* text;
  const char* title;
};

KindWords WordsOf(trace::IncidentKind kind) {
  switch (kind) {
    case trace::IncidentKind::LocalOutage:
      return {"local_outage", "local outage", "Local outage"};
    case trace::IncidentKind::LocationOutage:
      return {"location_outage", "location outage", "Location outage"};
    case trace::IncidentKind::LatencySpike:
      return {"latency_spike", "latency spike", "Latency spike"};
  }
  // A value outside the three named kinds gets empty strings rather than running off the end of
  // the function.
  return {"", "", ""};
}

}  // namespace

const char* IncidentKindName(trace::IncidentKind kind) {
  return WordsOf(kind).name;
}

const char* IncidentKindText(trace::IncidentKind kind) {
  return WordsOf(kind).text;
}

const char* IncidentKindTitle(trace::IncidentKind kind) {
  return WordsOf(kind).title;
}

}  // namespace vq::output
