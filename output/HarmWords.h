#pragma once

#include <cstdint>
#include <string>

#include "trace/analysis/IncidentFigures.h"
#include "trace/analysis/Incidents.h"

namespace vq::output {

// A share of probes as the words give it: "30 %", "2.5 %", "0.04 %".
std::string LossPercentText(double lossPct);

// What a call made of a line of that rating, by the E-model's bands of user satisfaction:
// "calls still fine" (R 80 and up) down to "calls break up" (below R 50).
const char* CallWords(double rFactor);

// What the incident meant for a call through it: "a cut (no answers): calls drop",
// "30 % of probes lost: calls break up", or for a latency spike "+60 ms: calls still fine"
// (its median latency over `usualMs`, the minute's before it).
std::string CallEffectText(const trace::Incident& incident, const trace::IncidentFigures& figures,
                           std::uint16_t usualMs);

// The incident measured and said so, with its MOS: "30 % of probes lost: calls break up
// (MOS 2.10)", as the report and the window give it.
std::string HowBadText(const trace::Incident& incident, trace::IncidentMeter& meter);

}  // namespace vq::output
