#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <vector>

#include "trace/log/LocalTime.h"
#include "trace/log/TraceColumns.h"
#include "trace/time/Timeline.h"

namespace vq::trace {

// A second in which at least this many of the seven locations had drops is the user's own
// connection failing, not the servers: a local outage second.
inline constexpr int LocalOutageQuorum = 5;
// Spans of the same kind less than this many seconds apart are one incident.
inline constexpr LocalSeconds IncidentJoinSeconds = 3;

// Affected seconds, handed over in order, joined into spans across breaks shorter than
// IncidentJoinSeconds: every duration printed of an incident, an outage or their total follows
// it, so that a probe that waits out its answer across a second boundary splits nothing.
class JoinedSpan {
 public:
  // True when `t` starts a new span rather than joining the open one.
  bool Starts(LocalSeconds t) const {
    return !(open_ && t >= start_ && t - end_ < IncidentJoinSeconds);
  }
  // Returns the seconds the span grew by: the break it bridges and `t` itself.
  LocalSeconds Add(LocalSeconds t) {
    if (Starts(t)) {
      open_ = true;
      start_ = t;
      end_ = t + 1;
      return 1;
    }
    const LocalSeconds grown = std::max<LocalSeconds>(0, t + 1 - end_);
    end_ += grown;
    return grown;
  }
  void Close() { open_ = false; }
  bool Open() const { return open_; }
  LocalSeconds Start() const { return start_; }
  LocalSeconds End() const { return end_; }
  LocalSeconds Duration() const { return open_ ? end_ - start_ : 0; }

 private:
  bool open_ = false;
  LocalSeconds start_ = 0;
  LocalSeconds end_ = 0;
};
// A latency sample is a spike above max(2 x median, median + 50 ms), the median of the
// location's samples in the ten minutes around it: its own clock minute and the five
// minutes before and after it.
inline constexpr LocalSeconds SpikeWindowHalfSeconds = 300;
inline constexpr int SpikeMarginMs = 50;

// A spike shorter than this whose round trip stays below BriefSpikeMaxMs (150 ms one way,
// which a call still takes as good) is a brief spike: counted per location, no incident.
inline constexpr LocalSeconds BriefSpikeMaxSeconds = 3;
inline constexpr std::uint16_t BriefSpikeMaxMs = 300;

// A location's outage with fewer drops than this is a few stray lost probes, which a call
// would not notice: they count in its loss figures but are no incident.
inline constexpr std::uint64_t LocationOutageMinDrops = 3;

// A location's outage that lies within a local outage, or within local outages and the breaks
// no longer than this between them, is part of them: no incident of its own.
inline constexpr LocalSeconds LocalOutageBridgeSeconds = 10;

enum class IncidentKind : std::uint8_t { LocalOutage, LocationOutage, LatencySpike };

// Some of the seven series, a bit each; iterates as the series numbers in order.
class LocationSet {
 public:
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = int;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = int;
    Iterator() = default;
    explicit Iterator(unsigned bits) : bits_(bits) {}
    int operator*() const { return std::countr_zero(bits_); }
    Iterator& operator++() {
      bits_ &= bits_ - 1;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const Iterator&) const = default;

   private:
    unsigned bits_ = 0;
  };

  constexpr LocationSet() = default;
  constexpr explicit LocationSet(std::uint8_t bits) : bits_(bits) {}
  LocationSet(std::initializer_list<int> series) {
    for (const int k : series) Add(k);
  }
  static LocationSet Of(int k) { return LocationSet(static_cast<std::uint8_t>(1u << k)); }
  void Add(int k) { bits_ = static_cast<std::uint8_t>(bits_ | 1u << k); }
  bool Contains(int k) const { return (bits_ >> k & 1u) != 0; }
  std::size_t size() const { return static_cast<std::size_t>(std::popcount(bits_)); }
  bool empty() const { return bits_ == 0; }
  std::uint8_t Bits() const { return bits_; }
  Iterator begin() const { return Iterator(bits_); }
  Iterator end() const { return Iterator(0); }
  bool operator==(const LocationSet&) const = default;
  auto operator<=>(const LocationSet&) const = default;

 private:
  std::uint8_t bits_ = 0;
};

// Kept small: a noisy log has hundreds of thousands of them.
struct Incident {
  IncidentKind kind;
  LocalSeconds start;        // the first second affected
  LocalSeconds end;          // the second after the last one affected
  LocationSet locations;     // for a local outage, those that dropped
  std::uint16_t peakMs = 0;  // latency spikes: the highest sample
  // How much it cost calls, which lists the worst first: over the locations hit, the seconds
  // times the fall of the rating (RatingFall) from the location's usual latency without loss.
  float callSecondsLost = 0;
  LocalSeconds Duration() const { return end - start; }
};

bool IsBriefSpike(const Incident& incident);

// The order of incidents: by start, then kind, then locations; equal ones in file order.
inline bool IncidentBefore(const Incident& a, const Incident& b) {
  if (a.start != b.start) return a.start < b.start;
  if (a.kind != b.kind) return a.kind < b.kind;
  return a.locations < b.locations;
}

// Every incident in the file, in IncidentBefore order; the brief spikes, in the same order,
// into `brief` where given.
std::vector<Incident> FindIncidents(const TraceColumns& columns,
                                    const std::vector<TimedBlock>& timeline,
                                    std::vector<Incident>* brief = nullptr);

// The same incidents handed to `each` in the same order, found a slice of about `sliceRows`
// rows at a time: only one slice's incidents per clock segment are held at once, however many
// the file has. A segment whose clock goes back and forth too far to be cut is one slice.
inline constexpr RowIndex IncidentSliceRows = 1 << 16;
// The brief spikes go to `brief` where given, never to `each`.
void ForEachIncident(const TraceColumns& columns, const std::vector<TimedBlock>& timeline,
                     const std::function<void(const Incident&)>& each,
                     RowIndex sliceRows = IncidentSliceRows,
                     const std::function<void(const Incident&)>& brief = {});

// Searches stretches of the timeline one after another, its working memory (a few megabytes)
// kept from one to the next.
class IncidentSearch {
 public:
  // `twoCores`: half of the series searched on a thread of its own, for a caller that has the
  // second core to spare (not one whose other threads keep it busy).
  explicit IncidentSearch(bool twoCores = true);
  ~IncidentSearch();
  IncidentSearch(const IncidentSearch&) = delete;
  IncidentSearch& operator=(const IncidentSearch&) = delete;

  // The incidents of consecutive blocks of the timeline, searched as one clock segment that
  // begins with the first of them, in IncidentBefore order, brief spikes among them.
  std::vector<Incident> Find(const TraceColumns& columns, const std::vector<TimedBlock>& blocks);

 private:
  struct Windows;
  std::unique_ptr<Windows> windows_;
  bool twoCores_;
};

// Per series, the drops in the range that belong to no incident: outages of a location with
// fewer than LocationOutageMinDrops, judged over the whole file.
std::array<std::uint64_t, SeriesCount> StrayDrops(const TraceColumns& columns,
                                                  const std::vector<TimedBlock>& timeline,
                                                  LocalSeconds from, LocalSeconds to);

// True when at least the quorum of locations had drops in the row.
bool IsLocalOutage(const DropSecond& drops);

}  // namespace vq::trace
