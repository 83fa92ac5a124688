/*
 * Maps a location and a second to a behaviour, then to what its server does, and keeps seven
 * loopback responders in step. ServerAt gives the periodic outage precedence over the rotation.
 * Apply is meant to run once per scheduled second. It replaces a location's responder only when
 * the wanted state differs, and always on that location's fixed host, so the prober's addresses
 * never change. Received keeps counting probes across these replacements by adding each destroyed
 * responder's count to receivedByGone_.
 */
#include "bench/soak/ResponderSchedule.h"

#include <chrono>
#include <cstdio>
#include <exception>

namespace vq::soak {

const char* Name(Behaviour behaviour) {
  switch (behaviour) {
    case Behaviour::Answers:
      return "answers";
    case Behaviour::Silent:
      return "silent";
    case Behaviour::Refuses:
      return "refuses";
    case Behaviour::Flaps:
      return "flaps";
  }
  return "?";
}

Behaviour Schedule::At(int location, long second) const {
  // With phaseSeconds 120 at second 300, the phase is 2. Location 5 gives (2+5)%7 = 0, so it is
  // silent; location 2 gives 4, so it answers.
  switch ((second / phaseSeconds + location) % Locations) {
    case 0:
      return Behaviour::Silent;
    case 1:
      return Behaviour::Refuses;
    case 2:
      return Behaviour::Flaps;
    default:
      return Behaviour::Answers;
  }
}

Schedule::Server Schedule::ServerAt(int location, long second) const {
  // With the defaults, this covers seconds 300 to 314 of every 600.
  if (second % outageEverySeconds >= outageEverySeconds / 2 &&
      second % outageEverySeconds < outageEverySeconds / 2 + outageSeconds) {
    return Server::Silent;
  }
  switch (At(location, second)) {
    case Behaviour::Answers:
      return Server::Answering;
    case Behaviour::Silent:
      return Server::Silent;
    case Behaviour::Refuses:
      return Server::Absent;
    case Behaviour::Flaps:
      // With flapSeconds 10, seconds 0 to 9 answer and seconds 10 to 19 are absent.
      return (second / flapSeconds) % 2 == 0 ? Server::Answering : Server::Absent;
  }
  return Server::Absent;
}

ScheduledResponders::ScheduledResponders(const Schedule& schedule) : schedule_(schedule) {
  for (int k = 0; k < Locations; ++k) {
    // Each host is picked once here, and Apply keeps reusing it.
    hosts_[k] = test::UnusedLoopbackHost();
    current_[k] = Schedule::Server::Absent;
  }
}

void ScheduledResponders::Apply(long second) {
  for (int k = 0; k < Locations; ++k) {
    const Schedule::Server wanted = schedule_.ServerAt(k, second);
    if (wanted == current_[k]) continue;
    // The count is taken before reset destroys the responder.
    if (servers_[k]) receivedByGone_ += servers_[k]->Received();
    servers_[k].reset();
    // Marked absent first, so that a failed start below leaves current_ true to fact, and the next
    // Apply tries again.
    current_[k] = Schedule::Server::Absent;
    if (wanted == Schedule::Server::Absent) continue;
    const auto mode = wanted == Schedule::Server::Answering ? test::IaxResponder::Mode::Pong
                                                            : test::IaxResponder::Mode::Silent;
    try {
      servers_[k] = std::make_unique<test::IaxResponder>(
          mode, std::chrono::milliseconds{20 + 10 * k}, hosts_[k]);
      current_[k] = wanted;
    } catch (const std::exception& error) {
      // Tried again the next second.
      std::fprintf(stderr, "responder %s: %s\n", hosts_[k].c_str(), error.what());
    }
  }
}

long ScheduledResponders::Received() const {
  // Adds the live responders' counts to those saved from responders already destroyed.
  long received = receivedByGone_;
  for (const auto& server : servers_) {
    if (server) received += server->Received();
  }
  return received;
}

}  // namespace vq::soak
