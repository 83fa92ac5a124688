#pragma once

#include <optional>

#include "trace/analysis/Incidents.h"
#include "trace/paths/PathHistory.h"
#include "trace/paths/PathVerdict.h"

namespace vq::trace {

// Whose part of the way the trouble begins in, as the user can act on it.
enum class PathPlace {
  OwnNetwork,       // hop 1: the user's own router and what is behind it
  Line,             // hop 2, or a hop inside the provider's access network (private addresses)
  ProviderNetwork,  // past that, on the part of the way every location's route shares
  BeyondProvider,   // past the hop where the locations' routes part
  OnTheWay,         // a router past the line where no second route tells how far is shared
  Server,
  Unknown,
};

// The routes of different locations leave the user's provider together and part where it
// hands them on. The last TTL at which the routes of the locations known at `at` (each
// location's latest trace by then that reached its server, or failing that its first later
// one) still pass the same router: they differ from the next one on, or one of them has
// reached its server there. None with fewer than two locations' routes.
std::optional<int> SharedHops(const PathHistory& history, LocalSeconds at);

// Where a verdict's hop lies, `sharedHops` as SharedHops tells it. Trouble that hits all
// locations at once lies on the shared part even where no second route tells how far it goes.
PathPlace PlaceOf(const PathVerdict& verdict, std::optional<int> sharedHops, bool allLocations);

// Where the incident's verdict lies on the way.
PathPlace PlaceOfIncident(const Incident& incident, const IncidentPath& path,
                          const PathHistory& history);

}  // namespace vq::trace
