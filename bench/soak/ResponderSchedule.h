#pragma once

#include <array>
#include <memory>
#include <string>

#include "tests/support/IaxResponder.h"

namespace vq::soak {

constexpr int Locations = 7;

// How a location's server behaves for a while.
enum class Behaviour {
  Answers,  // answers every probe after a delay of its own
  Silent,   // takes the probes and never answers
  Refuses,  // nothing listens: each probe meets a port-unreachable
  Flaps,    // answers and refuses by turns, a few seconds each
};

const char* Name(Behaviour behaviour);

// Each location goes through the behaviours in turn, a phase each: silent, refusing, flapping,
// then answering for four phases; its neighbours are a phase apart, so that at any time one
// location is silent, one refuses, one flaps and four answer (fewer than the five at once that
// make a local outage). Once every ten minutes all of them go silent for a quarter of a
// minute, a local outage as the user's own line would cause it.
struct Schedule {
  int phaseSeconds = 120;
  int flapSeconds = 10;
  int outageEverySeconds = 600;
  int outageSeconds = 15;

  Behaviour At(int location, long second) const;
  // What the location's server does in that second: answer, stay silent, or be absent.
  enum class Server { Answering, Silent, Absent };
  Server ServerAt(int location, long second) const;
};

// Seven loopback servers, one address each, kept to the schedule by Apply().
class ScheduledResponders {
 public:
  explicit ScheduledResponders(const Schedule& schedule);
  ScheduledResponders(const ScheduledResponders&) = delete;
  ScheduledResponders& operator=(const ScheduledResponders&) = delete;

  const std::array<std::string, Locations>& Hosts() const { return hosts_; }
  // Brings every server to what the schedule says for `second`.
  void Apply(long second);
  // Probes that reached the responders so far (answered or not).
  long Received() const;

 private:
  Schedule schedule_;
  std::array<std::string, Locations> hosts_;
  std::array<Schedule::Server, Locations> current_{};
  std::array<std::unique_ptr<test::IaxResponder>, Locations> servers_;
  long receivedByGone_ = 0;
};

}  // namespace vq::soak
