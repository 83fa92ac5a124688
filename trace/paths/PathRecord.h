#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "trace/log/LocalTime.h"

namespace vq::trace {

// What made the measuring program trace the route.
enum class PathTrigger { Schedule, LocationLoss, LocalOutage };

// The path log's names of the triggers: "schedule", "location_loss", "local_outage".
const char* PathTriggerName(PathTrigger trigger);
std::optional<PathTrigger> PathTriggerNamed(std::string_view name);

// How a hop answered instead of passing the probe on, where it did: a router's or the server
// host's ICMP "unreachable" of one kind. A plain "time exceeded" (and the server's own datagram)
// is no such answer. The path log's names: "port_unreachable", "host_unreachable",
// "net_unreachable", "admin_prohibited", "unreachable".
enum class HopAnswer { PortUnreachable, HostUnreachable, NetUnreachable, AdminProhibited, Other };
const char* HopAnswerName(HopAnswer answer);
std::optional<HopAnswer> HopAnswerNamed(std::string_view name);

// Which part of the server answered a trace that reached it: the telephony service with its
// datagram ("datagram"), or only its host, with a port-unreachable ("port_unreachable").
enum class ServerAnswer { Datagram, PortUnreachable };
const char* ServerAnswerName(ServerAnswer answer);
std::optional<ServerAnswer> ServerAnswerNamed(std::string_view name);

// One TTL's answers from one address; a TTL answered by several routers appears once per
// address. `rttMs` holds one entry per probe sent, empty where none answered.
struct PathHop {
  int ttl = 0;
  // As the log writes it, a dotted IPv4 address; none: nothing answered at this TTL.
  std::optional<std::string> address;
  std::vector<std::optional<double>> rttMs;
  // Written only where it is one; lines without it read as before.
  std::optional<HopAnswer> answer;

  bool operator==(const PathHop&) const = default;
};

// One trace of the route to one location: one line of vq_paths.jsonl. The addresses are kept
// as text, as the line has them, so that whatever the reader accepts is written back the same.
struct PathRecord {
  LocalSeconds time = 0;  // when the trace started, on the local wall clock
  int utcOffsetMinutes = 0;
  std::string location;  // the location's label
  std::string host;
  std::string address;  // the server's
  PathTrigger trigger = PathTrigger::Schedule;
  bool icmp = false;     // the probes were ICMP echoes rather than UDP
  bool reached = false;  // the server itself answered
  // How, where the trace says (older lines do not): written beside `reached` when set.
  std::optional<ServerAnswer> answer;
  std::vector<PathHop> hops;  // ordered by TTL
  // ICMP errors that named the trace's flow but no probe of it: ignored, and written only
  // where there were some.
  int unmatched = 0;

  bool operator==(const PathRecord&) const = default;
};

// The record as one JSON object on one line, without the line end. Round trips are written in
// milliseconds to three decimals with a point whatever the locale (a negative one as 0); the
// texts may hold any bytes (see text::AppendJsonString).
std::string WritePathLine(const PathRecord& record);

// One line of the path log as a record; nothing when it is not one (torn, garbage, a field
// missing or of the wrong type, text that is not valid UTF-8 or holds control characters).
// Hops come back in TTL order whatever the line's.
std::optional<PathRecord> ParsePathLine(std::string_view line);
// The two ways ParsePathLine reads: the line exactly as WritePathLine writes it, read
// directly (nothing for any other line, even one that is a record), and any JSON line.
std::optional<PathRecord> ParseWrittenPathLine(std::string_view line);
std::optional<PathRecord> ParsePathLineAsJson(std::string_view line);

// The address, first octet in the high byte, when `text` is a dotted IPv4 address as the
// prober writes it: four decimal octets without leading zeros, so that the number and the
// text stand for each other one to one.
std::optional<std::uint32_t> DottedIPv4(std::string_view text);
// The address as DottedIPv4 reads it.
std::string DottedIPv4Text(std::uint32_t address);

}  // namespace vq::trace
