/*
 * Writes a trace record as one line of JSON and reads such lines back. WritePathLine puts the keys
 * in a fixed order. ParsePathLine first tries a scanner that takes only that exact form, then, on
 * any doubt, the full JSON reader, which takes any order and spacing. Both readers keep the same
 * rules: TTLs from 1 to 255, round trips from 0 to 60000 ms, plain text of at most 255 bytes,
 * dotted IPv4 addresses, answers only from an address or a reached server, and hops sorted by TTL.
 */
#include "trace/paths/PathRecord.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

#include "text/JsonWriter.h"

namespace vq::trace {
namespace {

using Json = nlohmann::json;

// The only two protocol words either reader takes; a record with icmp false is written as udp.
constexpr const char* UdpName = "udp";
constexpr const char* IcmpName = "icmp";

// No round trip of a probe that the prober waits for comes near this.
constexpr double MaxRttMs = 60000;
constexpr int MaxTtl = 255;
// Labels, names and addresses reach terminals, HTML and JSON: nothing that steers them.
constexpr std::size_t MaxTextBytes = 255;

// Microseconds: what the kernel's stamps resolve on both sides.
constexpr int RttDecimals = 3;

// Rejects an empty string, more than 255 bytes, control bytes and DEL; bytes from 0x80 pass, so
// non-ASCII text can stand in a field read as JSON.
bool PlainText(const std::string& text) {
  return !text.empty() && text.size() <= MaxTextBytes &&
         std::none_of(text.begin(), text.end(), [](char c) {
           const auto byte = static_cast<unsigned char>(c);
           return byte < 0x20 || byte == 0x7f;
         });
}

// Null for a missing, non-string or not plain value, which every caller takes as a rejected line;
// the pointer refers into the JSON tree.
const std::string* TextField(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return nullptr;
  const auto& text = found->get_ref<const std::string&>();
  return PlainText(text) ? &text : nullptr;
}

// Any failure here rejects the whole line: the caller drops the record on a single bad hop.
std::optional<PathHop> HopOf(const Json& entry) {
  if (!entry.is_object()) return std::nullopt;
  PathHop hop;
  const auto ttl = entry.find("ttl");
  if (ttl == entry.end() || !ttl->is_number_integer()) return std::nullopt;
  const auto ttlValue = ttl->get<std::int64_t>();
  if (ttlValue < 1 || ttlValue > MaxTtl) return std::nullopt;
  hop.ttl = static_cast<int>(ttlValue);
  const auto address = entry.find("address");
  // The key must be there; a null value is a hop no router answered for, and then every round trip
  // and any answer must be absent.
  if (address == entry.end()) return std::nullopt;
  if (!address->is_null()) {
    const std::string* text = TextField(entry, "address");
    if (text == nullptr || !DottedIPv4(*text)) return std::nullopt;
    hop.address = *text;
  }
  const auto rtts = entry.find("rtt_ms");
  if (rtts == entry.end() || !rtts->is_array()) return std::nullopt;
  for (const Json& rtt : *rtts) {
    if (rtt.is_null()) {
      // A lost probe keeps its slot, so the array's length counts answered and lost probes alike.
      hop.rttMs.emplace_back();
      continue;
    }
    if (!rtt.is_number()) return std::nullopt;
    const double ms = rtt.get<double>();
    if (!std::isfinite(ms) || ms < 0 || ms > MaxRttMs) return std::nullopt;
    // An answer from nobody cannot be.
    if (!hop.address) return std::nullopt;
    hop.rttMs.emplace_back(ms);
  }
  // An unknown answer word gives no value and rejects the hop.
  if (const auto answer = entry.find("answer"); answer != entry.end()) {
    if (!answer->is_string()) return std::nullopt;
    hop.answer = HopAnswerNamed(answer->get_ref<const std::string&>());
    if (!hop.answer || !hop.address) return std::nullopt;
  }
  return hop;
}

// The line exactly as WritePathLine writes it, read without building a JSON tree: keys in
// its order, no spaces, plain ASCII text without escapes, round trips with three decimals.
// It takes only lines that the JSON reader takes, as the same record; on anything else it
// gives up and the JSON reader decides.
class WrittenLineScanner {
 public:
  // Reads the line once, left to right; each helper fails at the first byte that differs from the
  // written form, and Scan then gives up.
  explicit WrittenLineScanner(std::string_view line)
      : at_(line.data()), end_(line.data() + line.size()) {}

  std::optional<PathRecord> Scan() {
    PathRecord record;
    std::string_view time, trigger, protocol, answer;
    if (!Take("{\"time\":") || !Text(time) || !Take(",\"location\":") || !Text(record.location) ||
        !Take(",\"host\":") || !Text(record.host) || !Take(",\"address\":") ||
        !Text(record.address) || !Take(",\"trigger\":") || !Text(trigger) ||
        !Take(",\"protocol\":") || !Text(protocol) || !Take(",\"reached\":")) {
      return std::nullopt;
    }
    if (Take("true")) {
      record.reached = true;
    } else if (!Take("false")) {
      return std::nullopt;
    }
    // Time, trigger and protocol are checked only after the fixed part is scanned; a bad value
    // rejects the line here just as the JSON reader would.
    const auto when = ParseZonedIso(time);
    const auto triggerValue = PathTriggerNamed(trigger);
    if (!when || !triggerValue || (protocol != UdpName && protocol != IcmpName))
      return std::nullopt;
    record.time = when->first;
    record.utcOffsetMinutes = when->second;
    record.trigger = *triggerValue;
    record.icmp = protocol == IcmpName;
    // Optional: Take moves nothing when the key is absent, so the hops key is tried next from the
    // same place. A server answer with reached false is refused, as the JSON reader refuses it.
    if (Take(",\"answer\":")) {
      if (!Text(answer)) return std::nullopt;
      record.answer = ServerAnswerNamed(answer);
      if (!record.answer || !record.reached) return std::nullopt;
    }
    if (!Take(",\"hops\":[")) return std::nullopt;
    if (!Take("]")) {
      do {
        if (!Hop(record.hops.emplace_back())) return std::nullopt;
      } while (Take(","));
      if (!Take("]")) return std::nullopt;
    }
    // Written only when above zero. Whole refuses "0", so a line holding "unmatched":0 falls to
    // the JSON reader, which takes it. Ten digits cannot overflow 64 bits, and the int bound is
    // checked next.
    if (Take(",\"unmatched\":")) {
      std::uint64_t count = 0;
      if (!Whole(count, 10) || count > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
        return std::nullopt;
      record.unmatched = static_cast<int>(count);
    }
    // Anything after the closing brace, even a space, leaves the line to the JSON reader.
    if (!Take("}") || at_ != end_) return std::nullopt;
    // The sort is stable, as in the JSON reader, so hops of equal TTL keep their line order and
    // both readers give the same record.
    std::stable_sort(record.hops.begin(), record.hops.end(),
                     [](const PathHop& x, const PathHop& y) { return x.ttl < y.ttl; });
    return record;
  }

 private:
  // Advances only on a full match, so a failed optional key leaves the position for the next try.
  bool Take(std::string_view expected) {
    if (static_cast<std::size_t>(end_ - at_) < expected.size() ||
        std::memcmp(at_, expected.data(), expected.size()) != 0)
      return false;
    at_ += expected.size();
    return true;
  }

  // Printable ASCII but for the quote and the backslash: what needs no escape nor UTF-8 check.
  bool Text(std::string_view& text) {
    // The view points into the line. Empty text and text over 255 bytes fail, as PlainText makes
    // the JSON reader fail them.
    if (at_ == end_ || *at_ != '"') return false;
    const char* start = ++at_;
    while (at_ != end_ && *at_ != '"') {
      const auto byte = static_cast<unsigned char>(*at_);
      if (byte < 0x20 || byte >= 0x7f || byte == '\\') return false;
      ++at_;
    }
    if (at_ == end_) return false;
    text = std::string_view(start, static_cast<std::size_t>(at_ - start));
    ++at_;
    return !text.empty() && text.size() <= MaxTextBytes;
  }
  bool Text(std::string& text) {
    std::string_view view;
    if (!Text(view)) return false;
    text.assign(view);
    return true;
  }

  // A number without sign, fraction nor leading zero, of at most `digits` digits.
  bool Whole(std::uint64_t& value, int digits) {
    // Reads up to `digits` digits, and a further digit fails, so the value stays below 10^10. No
    // digit, or a first digit 0, also fails: "0" itself is refused, and callers that allow it take
    // it first.
    const char* start = at_;
    value = 0;
    while (at_ != end_ && *at_ >= '0' && *at_ <= '9' && at_ - start < digits) {
      value = value * 10 + static_cast<std::uint64_t>(*at_ - '0');
      ++at_;
    }
    if (at_ != end_ && *at_ >= '0' && *at_ <= '9') return false;
    return at_ != start && *start != '0';
  }

  // Milliseconds with three decimals, as Fixed writes them: whole microseconds, whose double
  // is the one the JSON reader makes of the same text, both being the nearest to it.
  bool Rtt(std::optional<double>& rtt) {
    // Example: "12.345" gives 12345 microseconds and 12.345 ms. A minus sign fails Whole, which
    // leaves negative values to the JSON reader, and that reader refuses them.
    if (Take("null")) {
      rtt.reset();
      return true;
    }
    std::uint64_t ms = 0;
    // Taken alone because Whole refuses a leading zero: "0.250" is 250 microseconds.
    if (Take("0")) {
      ms = 0;
    } else if (!Whole(ms, 5)) {
      return false;
    }
    if (!Take(".")) return false;
    std::uint64_t us = ms;
    for (int digit = 0; digit < 3; ++digit) {
      if (at_ == end_ || *at_ < '0' || *at_ > '9') return false;
      us = us * 10 + static_cast<std::uint64_t>(*at_++ - '0');
    }
    // A fourth decimal or an exponent would give another value than three decimals do, so such
    // text goes to the JSON reader.
    if (at_ != end_ && ((*at_ >= '0' && *at_ <= '9') || *at_ == 'e' || *at_ == 'E')) return false;
    // Five digits allow up to 99999.999 ms; this bound keeps to MaxRttMs as HopOf does.
    if (static_cast<double>(us) > MaxRttMs * 1000) return false;
    rtt = static_cast<double>(us) / 1000;
    return true;
  }

  bool Hop(PathHop& hop) {
    std::uint64_t ttl = 0;
    // Three digits allow up to 999, and the bound cuts that to 255; TTL 0 already fails in Whole,
    // matching HopOf's lower bound.
    if (!Take("{\"ttl\":") || !Whole(ttl, 3) || ttl > MaxTtl || !Take(",\"address\":"))
      return false;
    hop.ttl = static_cast<int>(ttl);
    if (!Take("null")) {
      std::string_view address;
      if (!Text(address) || !DottedIPv4(address)) return false;
      hop.address.emplace(address);
    }
    if (!Take(",\"rtt_ms\":[")) return false;
    if (!Take("]")) {
      do {
        if (!Rtt(hop.rttMs.emplace_back())) return false;
        // An answer from nobody cannot be.
        if (hop.rttMs.back() && !hop.address) return false;
      } while (Take(","));
      if (!Take("]")) return false;
    }
    if (Take(",\"answer\":")) {
      std::string_view answer;
      if (!Text(answer)) return false;
      hop.answer = HopAnswerNamed(answer);
      if (!hop.answer || !hop.address) return false;
    }
    return Take("}");
  }

  const char* at_;
  const char* end_;
};

}  // namespace

// A new trigger needs a case here and an entry in PathTriggerNamed's list.
const char* PathTriggerName(PathTrigger trigger) {
  switch (trigger) {
    case PathTrigger::Schedule:
      return "schedule";
    case PathTrigger::LocationLoss:
      return "location_loss";
    case PathTrigger::LocalOutage:
      return "local_outage";
  }
  return "";
}

// Inverts the name table by trying each value, so names stay in step with PathTriggerName.
std::optional<PathTrigger> PathTriggerNamed(std::string_view name) {
  for (const PathTrigger trigger :
       {PathTrigger::Schedule, PathTrigger::LocationLoss, PathTrigger::LocalOutage}) {
    if (name == PathTriggerName(trigger)) return trigger;
  }
  return std::nullopt;
}

const char* HopAnswerName(HopAnswer answer) {
  switch (answer) {
    case HopAnswer::PortUnreachable:
      return "port_unreachable";
    case HopAnswer::HostUnreachable:
      return "host_unreachable";
    case HopAnswer::NetUnreachable:
      return "net_unreachable";
    case HopAnswer::AdminProhibited:
      return "admin_prohibited";
    case HopAnswer::Other:
      return "unreachable";
  }
  return "";
}

std::optional<HopAnswer> HopAnswerNamed(std::string_view name) {
  for (const HopAnswer answer :
       {HopAnswer::PortUnreachable, HopAnswer::HostUnreachable, HopAnswer::NetUnreachable,
        HopAnswer::AdminProhibited, HopAnswer::Other}) {
    if (name == HopAnswerName(answer)) return answer;
  }
  return std::nullopt;
}

const char* ServerAnswerName(ServerAnswer answer) {
  return answer == ServerAnswer::Datagram ? "datagram" : "port_unreachable";
}

std::optional<ServerAnswer> ServerAnswerNamed(std::string_view name) {
  for (const ServerAnswer answer : {ServerAnswer::Datagram, ServerAnswer::PortUnreachable}) {
    if (name == ServerAnswerName(answer)) return answer;
  }
  return std::nullopt;
}

// The key order and number form here are what WrittenLineScanner expects; a line that strays from
// them still reads, but through the slower JSON reader.
std::string WritePathLine(const PathRecord& record) {
  std::string line;
  text::JsonWriter json(line);
  json.BeginObject()
      .Key("time")
      .String(FormatZonedIso(record.time, record.utcOffsetMinutes))
      .Key("location")
      .String(record.location)
      .Key("host")
      .String(record.host)
      .Key("address")
      .String(record.address)
      .Key("trigger")
      .String(PathTriggerName(record.trigger))
      .Key("protocol")
      .String(record.icmp ? IcmpName : UdpName)
      .Key("reached")
      .Bool(record.reached);
  // Written only when set; both readers refuse it on a trace that did not reach its server.
  if (record.answer) json.Key("answer").String(ServerAnswerName(*record.answer));
  json.Key("hops").BeginArray();
  for (const PathHop& hop : record.hops) {
    json.BeginObject().Key("ttl").Number(hop.ttl).Key("address").StringOrNull(hop.address);
    json.Key("rtt_ms").BeginArray();
    for (const std::optional<double>& rtt : hop.rttMs) {
      // Never the locale's decimal comma: the measuring program runs under the user's locale.
      if (rtt) {
        // A negative round trip is written as 0, which both readers accept.
        json.Fixed(*rtt < 0 ? 0.0 : *rtt, RttDecimals);
      } else {
        json.Null();
      }
    }
    json.EndArray();
    if (hop.answer) json.Key("answer").String(HopAnswerName(*hop.answer));
    json.EndObject();
  }
  json.EndArray();
  // Left out unless above zero.
  if (record.unmatched > 0) json.Key("unmatched").Number(record.unmatched);
  json.EndObject();
  return line;
}

std::optional<PathRecord> ParseWrittenPathLine(std::string_view line) {
  return WrittenLineScanner(line).Scan();
}

std::optional<PathRecord> ParsePathLine(std::string_view line) {
  // For a line the scanner takes, both readers give the same record, so trying the scanner first
  // only saves building a JSON tree.
  if (std::optional<PathRecord> written = ParseWrittenPathLine(line)) return written;
  return ParsePathLineAsJson(line);
}

std::optional<PathRecord> ParsePathLineAsJson(std::string_view line) {
  // The parser would end the text at a NUL and take what stands before it for the line.
  if (line.find('\0') != std::string_view::npos) return std::nullopt;
  // Without exceptions, a parse error yields a discarded value, which is not an object and so is
  // refused next.
  const Json root = Json::parse(line.begin(), line.end(), nullptr, false);
  if (!root.is_object()) return std::nullopt;
  PathRecord record;
  const std::string* time = TextField(root, "time");
  const std::string* location = TextField(root, "location");
  const std::string* host = TextField(root, "host");
  const std::string* address = TextField(root, "address");
  const std::string* trigger = TextField(root, "trigger");
  const std::string* protocol = TextField(root, "protocol");
  if (!time || !location || !host || !address || !trigger || !protocol) return std::nullopt;
  const auto when = ParseZonedIso(*time);
  const auto triggerValue = PathTriggerNamed(*trigger);
  if (!when || !triggerValue || (*protocol != UdpName && *protocol != IcmpName))
    return std::nullopt;
  record.time = when->first;
  record.utcOffsetMinutes = when->second;
  record.location = *location;
  record.host = *host;
  record.address = *address;
  record.trigger = *triggerValue;
  record.icmp = *protocol == IcmpName;
  const auto reached = root.find("reached");
  if (reached == root.end() || !reached->is_boolean()) return std::nullopt;
  record.reached = reached->get<bool>();
  if (const auto answer = root.find("answer"); answer != root.end()) {
    if (!answer->is_string()) return std::nullopt;
    record.answer = ServerAnswerNamed(answer->get_ref<const std::string&>());
    if (!record.answer || !record.reached) return std::nullopt;
  }
  if (const auto unmatched = root.find("unmatched"); unmatched != root.end()) {
    // Negative numbers and fractions are refused; the bound keeps the cast to int in range.
    if (!unmatched->is_number_unsigned()) return std::nullopt;
    const auto count = unmatched->get<std::uint64_t>();
    if (count > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
    record.unmatched = static_cast<int>(count);
  }
  const auto hops = root.find("hops");
  if (hops == root.end() || !hops->is_array()) return std::nullopt;
  for (const Json& entry : *hops) {
    std::optional<PathHop> hop = HopOf(entry);
    if (!hop) return std::nullopt;
    record.hops.push_back(std::move(*hop));
  }
  std::stable_sort(record.hops.begin(), record.hops.end(),
                   [](const PathHop& x, const PathHop& y) { return x.ttl < y.ttl; });
  return record;
}

std::optional<std::uint32_t> DottedIPv4(std::string_view text) {
  std::uint32_t address = 0;
  std::size_t at = 0;
  for (int octet = 0; octet < 4; ++octet) {
    if (octet > 0) {
      if (at >= text.size() || text[at] != '.') return std::nullopt;
      ++at;
    }
    const std::size_t start = at;
    unsigned value = 0;
    // The three-digit cap keeps the value below 1000; a fourth digit is left unread and then fails
    // the dot or end check.
    while (at < text.size() && at - start < 3 && text[at] >= '0' && text[at] <= '9') {
      value = value * 10 + static_cast<unsigned>(text[at] - '0');
      ++at;
    }
    const bool leadingZero = at - start > 1 && text[start] == '0';
    if (at == start || leadingZero || value > 255) return std::nullopt;
    address = address << 8 | value;
  }
  if (at != text.size()) return std::nullopt;
  return address;
}

std::string DottedIPv4Text(std::uint32_t address) {
  return std::to_string(address >> 24) + '.' + std::to_string(address >> 16 & 0xFF) + '.' +
         std::to_string(address >> 8 & 0xFF) + '.' + std::to_string(address & 0xFF);
}

}  // namespace vq::trace
