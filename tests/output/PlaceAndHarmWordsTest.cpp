// The plain words the text, the report and the window share: where along the way, with what to
// do about it, and what an incident meant for calls.

#include <gtest/gtest.h>

#include "output/HarmWords.h"
#include "output/PlaceWords.h"

namespace vq::output {
namespace {

using trace::PathPlace;
using trace::PathVerdict;
using trace::PathVerdictKind;

// Only kind, hop, address and the optional total are set; every other field keeps its default.
PathVerdict At(PathVerdictKind kind, int hop, const char* address,
               std::optional<int> total = std::nullopt) {
  PathVerdict verdict;
  verdict.kind = kind;
  verdict.hop = hop;
  verdict.address = address;
  verdict.hopsTotal = total;
  return verdict;
}

TEST(PlaceWordsTest, EachPlaceSaysWhereAndWhatToDo) {
  // A hop that refused the traffic; its words add the refusal after the address.
  PathVerdict refused = At(PathVerdictKind::OnTheWay, 2, "192.0.2.2");
  refused.refusal = trace::HopAnswer::AdminProhibited;
  PathVerdict serviceDown = At(PathVerdictKind::Server, 4, "203.0.113.10", 4);
  serviceDown.serviceDown = true;
  struct Case {
    PathPlace place;
    PathVerdict verdict;
    const char* words;
  };
  // Line and Server each appear twice, with and without the extra fact. "of 9" appears only when
  // hopsTotal is set.
  const Case cases[] = {
      {PathPlace::OwnNetwork, At(PathVerdictKind::LocalNetwork, 1, "192.168.1.1"),
       "your own network: the router at 192.168.1.1 \u2014 check the cable or Wi-Fi, restart "
       "the router"},
      {PathPlace::Line, At(PathVerdictKind::OnTheWay, 2, "100.64.0.1", 9),
       "your internet line or your provider's first router, hop 2 of 9 (100.64.0.1) \u2014 call "
       "your provider and send them this report"},
      {PathPlace::Line, refused,
       "your internet line or your provider's first router, hop 2 (192.0.2.2), which refused "
       "the traffic (administratively prohibited) \u2014 call your provider and send them this "
       "report"},
      {PathPlace::ProviderNetwork, At(PathVerdictKind::OnTheWay, 3, "198.51.100.6", 4),
       "your provider's network, hop 3 of 4 (198.51.100.6) \u2014 call your provider and send "
       "them this report"},
      {PathPlace::BeyondProvider, At(PathVerdictKind::OnTheWay, 6, "203.0.113.9"),
       "beyond your provider, at hop 6 (203.0.113.9) \u2014 nothing at your end; choose another "
       "location while it lasts"},
      {PathPlace::OnTheWay, At(PathVerdictKind::OnTheWay, 5, "192.0.2.1"),
       "on the way, at hop 5 (192.0.2.1) \u2014 nothing at your end; choose another location "
       "while it lasts"},
      {PathPlace::Server, At(PathVerdictKind::Server, 4, "203.0.113.10", 4),
       "the server (hop 4, 203.0.113.10) \u2014 choose another location"},
      {PathPlace::Server, serviceDown,
       "the server (hop 4, 203.0.113.10): the server's host answers, its telephony service does "
       "not \u2014 choose another location"},
  };
  for (const Case& c : cases) {
    // Each full sentence is the place text and the next-step text joined by an em dash.
    EXPECT_EQ(PlaceText(c.place, c.verdict) + " \u2014 " + NextStepText(c.place), c.words);
  }
}

TEST(PlaceWordsTest, WithoutATraceAllAtOnceIsMostLikelyTheUsersOwnConnection) {
  trace::Incident local{trace::IncidentKind::LocalOutage, 0, 10, trace::LocationSet(0x7F)};
  trace::Incident one{trace::IncidentKind::LocationOutage, 0, 10, trace::LocationSet::Of(2)};
  const trace::PathHistory none;
  const trace::IncidentPath untraced;
  // With no trace, a local outage is put down to the user's own connection, while a single
  // location's outage stays unknown.
  EXPECT_EQ(WhereText(local, untraced, none),
            "all locations at once (most likely your own connection) \u2014 check the cable or "
            "Wi-Fi and the router; if they are fine, call your provider");
  EXPECT_EQ(WhereText(one, untraced, none), "unknown (no trace)");
  EXPECT_STREQ(PathPlaceName(PathPlace::ProviderNetwork), "provider_network");
  EXPECT_STREQ(PathPlaceName(PathPlace::BeyondProvider), "beyond_provider");
}

TEST(HarmWordsTest, ACutLossAndDelayInCallTerms) {
  // lossPct is 0 when there are no probes, which avoids a division by zero. Quality is estimated
  // from the median and the loss.
  const auto figures = [](double lost, double probes, std::uint16_t medianMs, bool answered) {
    trace::IncidentFigures f;
    f.lost = lost;
    f.probes = probes;
    f.lossPct = probes > 0 ? 100 * lost / probes : 0;
    f.medianMs = medianMs;
    f.answered = answered;
    f.quality = trace::EstimateCallQuality(medianMs, 0, f.lossPct);
    return f;
  };
  const trace::Incident outage{trace::IncidentKind::LocalOutage, 0, 60, trace::LocationSet(0x7F)};
  const trace::Incident spike{trace::IncidentKind::LatencySpike, 0, 5, trace::LocationSet::Of(1)};
  struct Case {
    const trace::Incident& incident;
    trace::IncidentFigures figures;
    std::uint16_t usual;
    const char* words;
  };
  // Decimals shrink as the share grows: 1 of 1000 reads 0.10 %, 1 of 100 reads 1.0 %, and 30 of
  // 100 reads 30 %. Unanswered figures read as a cut. A spike reads as median minus usual, e.g.
  // 700 − 20 = +680 ms, and its call rating follows that rise.
  const Case cases[] = {
      {outage, figures(60, 60, 20, false), 20, "a cut (no answers): calls drop"},
      {outage, figures(30, 100, 20, true), 20, "30 % of probes lost: calls break up"},
      {outage, figures(5, 100, 20, true), 20, "5.0 % of probes lost: some callers notice"},
      {outage, figures(10, 100, 20, true), 20, "10 % of probes lost: calls sound impaired"},
      {outage, figures(1, 100, 20, true), 20, "1.0 % of probes lost: calls still fine"},
      {outage, figures(1, 1000, 20, true), 20, "0.10 % of probes lost: calls still fine"},
      {spike, figures(0, 50, 80, true), 20, "+60 ms: calls still fine"},
      // Half of it one way is past what G.114 calls good, yet the rating holds up.
      {spike, figures(0, 50, 420, true), 20, "+400 ms: calls still fine"},
      {spike, figures(0, 50, 700, true), 20, "+680 ms: calls sound impaired"},
      {spike, figures(0, 50, 900, true), 20, "+880 ms: calls break up"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CallEffectText(c.incident, c.figures, c.usual), c.words) << c.words;
  }
}

}  // namespace
}  // namespace vq::output
