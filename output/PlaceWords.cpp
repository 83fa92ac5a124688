/*
 * Puts where a path's trouble begins into the user's words and into JSON names. Each PathPlace
 * gets a JSON name, a sentence naming its router or hop with any refusal, and a next step.
 * WhereText asks PlaceOfIncident for the place and joins the place text and next step with a dash.
 * It falls back to UnplacedText or a bare "unknown" when no place is found.
 */
#include "output/PlaceWords.h"

#include "output/VerdictWords.h"

namespace vq::output {
namespace {

using trace::PathPlace;

// An em dash with a space on each side, joining the place and what to do.
const char* const Dash = " \u2014 ";

// "hop 3 of 4 (198.51.100.6)"
std::string HopText(const trace::PathVerdict& verdict) {
  // Gives e.g. "hop 3 of 4 (...)". " of n" is added only when the total is known, and "address
  // unknown" is used when the address is not.
  std::string text = "hop " + std::to_string(verdict.hop);
  if (verdict.hopsTotal) text += " of " + std::to_string(*verdict.hopsTotal);
  return text + " (" + verdict.address.value_or("address unknown") + ")";
}

std::string Refused(const trace::PathVerdict& verdict) {
  // Empty without a refusal, so callers can append it unconditionally.
  if (!verdict.refusal) return {};
  return std::string(", which refused the traffic (") + RefusalText(*verdict.refusal) + ")";
}

}  // namespace

const char* PathPlaceName(PathPlace place) {
  switch (place) {
    case PathPlace::OwnNetwork:
      return "own_network";
    case PathPlace::Line:
      return "line";
    case PathPlace::ProviderNetwork:
      return "provider_network";
    case PathPlace::BeyondProvider:
      return "beyond_provider";
    case PathPlace::OnTheWay:
      return "on_the_way";
    case PathPlace::Server:
      return "server";
    case PathPlace::Unknown:
      return "unknown";
  }
  return "";
}

std::string PlaceText(PathPlace place, const trace::PathVerdict& verdict) {
  const std::string address = verdict.address.value_or("address unknown");
  switch (place) {
    case PathPlace::OwnNetwork:
      if (verdict.refusal) return "your own network: the router at " + address + Refused(verdict);
      return "your own network: the router at " + address;
    case PathPlace::Line:
      return "your internet line or your provider's first router, " + HopText(verdict) +
             Refused(verdict);
    case PathPlace::ProviderNetwork:
      return "your provider's network, " + HopText(verdict) + Refused(verdict);
    case PathPlace::BeyondProvider:
      return "beyond your provider, at " + HopText(verdict) + Refused(verdict);
    case PathPlace::OnTheWay:
      return "on the way, at " + HopText(verdict) + Refused(verdict);
    case PathPlace::Server:
      // At the server the verdict's own text already says where.
      return PathVerdictText(verdict);
    case PathPlace::Unknown:
      return "unknown";
  }
  return {};
}

const char* NextStepText(PathPlace place) {
  switch (place) {
    case PathPlace::OwnNetwork:
      return "check the cable or Wi-Fi, restart the router";
    case PathPlace::Line:
    case PathPlace::ProviderNetwork:
      return "call your provider and send them this report";
    case PathPlace::BeyondProvider:
    case PathPlace::OnTheWay:
      return "nothing at your end; choose another location while it lasts";
    case PathPlace::Server:
      return "choose another location";
    case PathPlace::Unknown:
      // Empty because WhereText returns before it for Unknown, and the place has no step to
      // suggest.
      return "";
  }
  return "";
}

std::string UnplacedText(const trace::Incident& incident) {
  // A local outage touches all locations at once, so it points at the user's own connection even
  // without a trace.
  if (incident.kind == trace::IncidentKind::LocalOutage) {
    return std::string("all locations at once (most likely your own connection)") + Dash +
           "check the cable or Wi-Fi and the router; if they are fine, call your provider";
  }
  return "unknown (no trace)";
}

std::string WhereText(const trace::Incident& incident, const trace::IncidentPath& path,
                      const trace::PathHistory& history) {
  const PathPlace place = trace::PlaceOfIncident(incident, path, history);
  // A place that cannot be found gives different words. With no traces, or for a local outage, it
  // gives UnplacedText: a location outage without traces reads "unknown (no trace)". When traces
  // exist but still place nothing, it is just "unknown".
  if (place == PathPlace::Unknown) {
    return path.traces.empty() || incident.kind == trace::IncidentKind::LocalOutage
               ? UnplacedText(incident)
               : "unknown";
  }
  return PlaceText(place, path.verdict) + Dash + NextStepText(place);
}

std::string WhereText(const trace::Incident& incident, const trace::SummaryPaths& paths) {
  // Looks the incident's path up in the summary's paths; paths.history is dereferenced, so it must
  // be set.
  return WhereText(incident, paths.Where(incident), *paths.history);
}

}  // namespace vq::output
