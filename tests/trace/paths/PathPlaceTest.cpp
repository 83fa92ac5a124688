// Whose part of the way a verdict's hop lies in: the user's network, the line, the provider's
// network up to where the locations' routes part, or beyond it.

#include "trace/paths/PathPlace.h"

#include <gtest/gtest.h>

#include "tests/trace/PathTestSupport.h"

namespace vq::test {
namespace {

using trace::PathPlace;
using trace::PathVerdict;
using trace::PathVerdictKind;

PathVerdict OnTheWayAt(int hop, bool accessNetwork = false) {
  PathVerdict verdict;
  verdict.kind = PathVerdictKind::OnTheWay;
  verdict.hop = hop;
  verdict.address = "198.51.100.5";
  verdict.accessNetwork = accessNetwork;
  return verdict;
}

PathVerdict Of(PathVerdictKind kind, int hop) {
  PathVerdict verdict;
  verdict.kind = kind;
  verdict.hop = hop;
  return verdict;
}

TEST(PathPlaceTest, TheHopAndWhereTheRoutesPartTellWhoseNetworkItIs) {
  struct Case {
    const char* what;
    PathVerdict verdict;
    std::optional<int> shared;
    bool allLocations;
    PathPlace place;
  };
  const Case cases[] = {
      {"hop 1", Of(PathVerdictKind::LocalNetwork, 1), 5, true, PathPlace::OwnNetwork},
      {"hop 2", OnTheWayAt(2), 5, false, PathPlace::Line},
      {"hop 2, routes parting at once", OnTheWayAt(2), 1, false, PathPlace::Line},
      {"inside the access network", OnTheWayAt(4, true), 2, false, PathPlace::Line},
      {"shared hop", OnTheWayAt(3), 3, false, PathPlace::ProviderNetwork},
      {"past the parting", OnTheWayAt(4), 3, false, PathPlace::BeyondProvider},
      {"past the parting, all at once", OnTheWayAt(4), 3, true, PathPlace::BeyondProvider},
      {"one route known", OnTheWayAt(4), std::nullopt, false, PathPlace::OnTheWay},
      {"one route known, all at once", OnTheWayAt(4), std::nullopt, true,
       PathPlace::ProviderNetwork},
      {"the server", Of(PathVerdictKind::Server, 4), 3, false, PathPlace::Server},
      {"no verdict", Of(PathVerdictKind::Unknown, 0), 3, true, PathPlace::Unknown},
      {"clean", Of(PathVerdictKind::Clean, 0), 3, false, PathPlace::Unknown},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trace::PlaceOf(c.verdict, c.shared, c.allLocations), c.place) << c.what;
  }
}

TEST(PathPlaceTest, TheSharedPartEndsWhereTwoLocationsRoutesFirstDiffer) {
  const auto route = [](const char* third, const char* fourth) {
    return std::vector<std::string>{"192.168.1.1 1 1 1", "100.64.0.1 5 5 5",
                                    std::string(third) + " 10 10 10",
                                    std::string(fourth) + " 20 20 20", "203.0.113.50 30 30 30"};
  };
  const trace::LocalSeconds at = 1000;
  // Apart at hop 4: three hops shared.
  {
    const trace::PathHistory history(
        {MakeTrace(true, route("198.51.100.5", "198.51.100.9"), "Location A", at - 100),
         MakeTrace(true, route("198.51.100.5", "192.0.2.7"), "Location B", at - 50)});
    EXPECT_EQ(trace::SharedHops(history, at), 3);
  }
  // A silent hop says nothing against the others; routes that never part share all but the
  // servers'.
  {
    std::vector<std::string> silent = route("198.51.100.5", "198.51.100.9");
    silent[2] = "- * * *";
    const trace::PathHistory history(
        {MakeTrace(true, route("198.51.100.5", "198.51.100.9"), "Location A", at - 100),
         MakeTrace(true, silent, "Location B", at - 50)});
    EXPECT_EQ(trace::SharedHops(history, at), 4);
  }
  // One location's route, or another's that never reached its server, tells nothing; a later
  // trace stands in where there is no earlier one.
  {
    const trace::PathHistory history(
        {MakeTrace(true, route("198.51.100.5", "198.51.100.9"), "Location A", at - 100),
         MakeTrace(true, route("198.51.100.5", "198.51.100.9"), "Location A", at - 60),
         MakeTrace(false, route("198.51.100.6", "198.51.100.9"), "Location B", at - 50)});
    EXPECT_EQ(trace::SharedHops(history, at), std::nullopt);
    trace::PathHistory later = history;
    later.Append({MakeTrace(true, route("198.51.100.6", "198.51.100.9"), "Location B", at + 50)});
    EXPECT_EQ(trace::SharedHops(later, at), 2);
  }
}

}  // namespace
}  // namespace vq::test
