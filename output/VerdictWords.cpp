/*
 * Puts path verdicts into words. PathVerdictName gives fixed underscore names for machine output,
 * RefusalText gives the phrase for how a router refused, and PathVerdictText builds the sentence.
 * PathVerdictText checks a refusal first, then a down service, and only then the verdict kind.
 */
#include "output/VerdictWords.h"

namespace vq::output {

using trace::PathVerdictKind;

const char* PathVerdictName(PathVerdictKind kind) {
  switch (kind) {
    case PathVerdictKind::Clean:
      return "clean";
    case PathVerdictKind::LocalNetwork:
      return "local_network";
    case PathVerdictKind::OnTheWay:
      return "on_the_way";
    case PathVerdictKind::Server:
      return "server";
    case PathVerdictKind::Unknown:
      return "unknown";
  }
  // Reached only for a value outside the listed enumerators, which yields an empty name.
  return "";
}

const char* RefusalText(trace::HopAnswer answer) {
  switch (answer) {
    case trace::HopAnswer::AdminProhibited:
      return "administratively prohibited";
    case trace::HopAnswer::HostUnreachable:
      return "host unreachable";
    case trace::HopAnswer::NetUnreachable:
      return "network unreachable";
    case trace::HopAnswer::PortUnreachable:
      return "port unreachable";
    case trace::HopAnswer::Other:
      return "unreachable";
  }
  return "";
}

std::string PathVerdictText(const trace::PathVerdict& verdict) {
  // A verdict without an address still gets a readable phrase in the address slot.
  const std::string address = verdict.address.value_or("address unknown");
  // A refusal overrides both serviceDown and the kind. Clean, OnTheWay and Unknown all fall to the
  // "on the way" wording.
  if (verdict.refusal) {
    const std::string refused = "hop " + std::to_string(verdict.hop) + ", " + address +
                                " refused the traffic (" + RefusalText(*verdict.refusal) + ")";
    switch (verdict.kind) {
      case PathVerdictKind::LocalNetwork:
        return "your own network \u2014 " + refused;
      case PathVerdictKind::Server:
        return "the server: " + refused;
      default:
        return "on the way: " + refused;
    }
  }
  // The host answered but the service did not, so the text names the hop and address with that
  // distinction.
  if (verdict.serviceDown) {
    return "the server (hop " + std::to_string(verdict.hop) + ", " + address +
           "): the server's host answers, its telephony service does not";
  }
  switch (verdict.kind) {
    case PathVerdictKind::Clean:
      return "no loss on the path";
    case PathVerdictKind::LocalNetwork:
      return "your own network \u2014 the router at " + address;
    case PathVerdictKind::OnTheWay: {
      std::string text = "on the way: hop " + std::to_string(verdict.hop);
      // The total is added only when known, e.g. "hop 4 of 9"; otherwise it reads just "hop 4".
      if (verdict.hopsTotal) text += " of " + std::to_string(*verdict.hopsTotal);
      text += ", " + address;
      if (verdict.accessNetwork) text += ", inside your provider's access network";
      return text;
    }
    case PathVerdictKind::Server:
      return "the server (hop " + std::to_string(verdict.hop) + ", " + address + ")";
    case PathVerdictKind::Unknown:
      return "unknown";
  }
  return {};
}

}  // namespace vq::output
