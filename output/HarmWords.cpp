/*
 * Turns an incident's measured figures into the few words that say how a call through it fared.
 * Loss shares get more decimals the smaller they are, and R-factors are mapped to bands of
 * phrases. A latency spike without loss is told as its rise over the usual latency instead.
 * HowBadText is the path the others take: it measures the incident once through the meter, then
 * words the result and adds the MOS.
 */
#include "output/HarmWords.h"

#include "text/Numbers.h"

namespace vq::output {

std::string LossPercentText(double lossPct) {
  // Worked cases: 12.34 has 0 decimals, 5.67 has 1, and 0.123 has 2. Exactly 0 prints as "0 %"
  // rather than "0.00 %".
  const int decimals = lossPct >= 10 || lossPct == 0 ? 0 : lossPct >= 1 ? 1 : 2;
  return text::FixedText(lossPct, decimals) + " %";
}

const char* CallWords(double r) {
  if (r >= 80) return "calls still fine";
  if (r >= 70) return "some callers notice";
  if (r >= 60) return "calls sound impaired";
  if (r >= 50) return "calls are hard to follow";
  return "calls break up";
}

std::string CallEffectText(const trace::Incident& incident, const trace::IncidentFigures& figures,
                           std::uint16_t usualMs) {
  if (figures.Cut()) return "a cut (no answers): calls drop";
  const char* call = CallWords(figures.quality.rFactor);
  // Only a spike with no lost probe is told by its rise; any loss makes the loss share the figure
  // given.
  if (incident.kind == trace::IncidentKind::LatencySpike && figures.lost == 0) {
    // Both values are taken as int so the difference may be negative: median 40 and usual 55 give
    // "-15 ms". The "+" is added only for zero or more.
    const int rise = static_cast<int>(figures.medianMs) - static_cast<int>(usualMs);
    return (rise >= 0 ? "+" : "") + std::to_string(rise) + " ms: " + call;
  }
  return LossPercentText(figures.lossPct) + " of probes lost: " + call;
}

std::string HowBadText(const trace::Incident& incident, trace::IncidentMeter& meter) {
  const trace::IncidentFigures figures = meter(incident);
  return CallEffectText(incident, figures, meter.UsualLatency(incident)) + " (MOS " +
         text::FixedText(figures.quality.mos, 2) + ")";
}

}  // namespace vq::output
