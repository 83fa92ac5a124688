#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "trace/analysis/Incidents.h"
#include "trace/analysis/WorstIncidents.h"
#include "trace/log/LocalTime.h"
#include "trace/log/TraceColumns.h"
#include "trace/time/TimeRanges.h"
#include "trace/time/Timeline.h"

namespace vq::trace {

struct LocationSummary {
  std::string label;
  std::uint64_t seconds = 0;  // rows in the range
  std::uint64_t samples = 0;  // latencies measured (not stale after a drop, not the first 0)
  std::uint16_t medianMs = 0;
  std::uint16_t p95Ms = 0;
  std::uint16_t maxMs = 0;
  double jitterMs = 0;  // mean absolute difference of samples in consecutive seconds
  std::uint64_t drops = 0;
  double dropsPerHour = 0;
  std::uint64_t lossSeconds = 0;     // seconds in which the drop count rose
  std::uint64_t longestOutageS = 0;  // the longest outage, joined as incidents are
  std::uint64_t strayDrops = 0;      // drops in outages too short to be incidents
  std::uint64_t briefSpikes = 0;     // spikes too short and too low to be incidents
  // The location's own loss, as a call would feel it: per probe, over the seconds that were
  // no local outage (the user's line is no fault of the server's).
  double probesEst = 0;  // probes sent in those seconds, lost or answered
  double lossPct = 0;
  // The estimated quality of a call through it, from the median, jitter and own loss.
  double rFactor = 0;
  double mos = 1;
  int rank = 0;  // 1 is the location to use
  bool Answered() const { return samples > 0; }
};

struct TraceSummary {
  std::array<LocationSummary, SeriesCount> locations;
  std::array<int, SeriesCount> byRank{};  // series, best first
  std::uint64_t runs = 0;
  std::uint64_t coveredS = 0;  // seconds with a row
  std::uint64_t gapS = 0;      // seconds without one between the first row and the last
  // The seconds of the local outages in the range, joined as incidents are; and of those, the
  // seconds in which the quorum of locations dropped.
  std::uint64_t localOutageS = 0;
  std::uint64_t localOutageQuorumS = 0;
  std::uint64_t localOutages = 0;
  std::uint64_t longestLocalOutageS = 0;
  std::uint64_t skippedLines = 0;
  std::optional<std::uint64_t> firstSkippedLine;
  std::optional<LocalSeconds> first;  // the first row's time and the last one's
  std::optional<LocalSeconds> last;
  TimeRange range;
  std::uint64_t incidentCount = 0;  // those that overlap the range
  // Those that overlap the range, in order; or, where `findAgain` is set because there were
  // too many to keep, only the worst of them (WorstIncidentsListed unless asked for another
  // number, as WorstIncidents picks them), in order.
  std::vector<Incident> incidents;
  // Hands every incident of the file to its argument again, in order; the columns and the
  // timeline it was made from must outlive it.
  std::function<void(const std::function<void(const Incident&)>&)> findAgain;
};

// How many incidents a summary lists unless asked for all of them: the worst, by
// Incident::callSecondsLost (the earlier among equals).
inline constexpr std::size_t WorstIncidentsListed = 50;
// A summary that finds its own incidents keeps them while there are no more than this.
inline constexpr std::size_t KeptIncidents = std::size_t{1} << 19;

// One clock hour of the day (0..23), over every day of the range folded together.
struct HourSummary {
  int hour = 0;
  std::uint64_t seconds = 0;  // rows in that hour
  std::uint64_t localOutageS = 0;
  std::array<LocationSummary, SeriesCount> locations;  // in table order, without a rank
};

// The summary of the rows in the range, with the incidents (found over the whole file) that
// touch it; brief spikes among them are counted per location and not listed. Hand the incidents
// over when they are not needed after: they are kept, not copied. `byHour`: where wanted,
// SummarizeByHour's table of the range, from the same pass.
TraceSummary Summarize(const TraceColumns& columns, const std::vector<TimedBlock>& timeline,
                       std::vector<Incident> incidents, TimeRange range = {},
                       std::vector<HourSummary>* byHour = nullptr);

// The median latency of one location over the range, as Summarize gives it, without the
// rest of the summary: what a route change's windows ask for, thousands of times over.
std::optional<std::uint16_t> MedianLatencyMs(const TraceColumns& columns,
                                             const std::vector<TimedBlock>& timeline, int series,
                                             TimeRange range);

// The latency figures of each series (and of each clock hour where wanted), counted from rows
// handed over a stretch at a time in file order: what Summarize takes from whole columns, for
// a file read a piece at a time whose latencies are let go once counted.
class SeriesFiguresSoFar {
 public:
  SeriesFiguresSoFar(TimeRange range, bool byHour);
  ~SeriesFiguresSoFar();
  SeriesFiguresSoFar(const SeriesFiguresSoFar&) = delete;
  SeriesFiguresSoFar& operator=(const SeriesFiguresSoFar&) = delete;

  // Counts the rows of `blocks` (placed on the clock, after every row counted before) that
  // fall into the range; the columns must still hold their latencies.
  void Count(const TraceColumns& columns, const std::vector<TimedBlock>& blocks);

 private:
  friend TraceSummary Summarize(const TraceColumns&, const std::vector<TimedBlock>&,
                                std::vector<Incident>, TimeRange, std::vector<HourSummary>*,
                                const SeriesFiguresSoFar*);
  struct Figures;
  TimeRange range_;
  std::unique_ptr<Figures> figures_;
};

// What a summary keeps of the incidents of a file handed to it in order: their count and the
// local outages' (of those that overlap the range), the brief spikes per location, and the
// incidents while there are no more than `keep`; past that only the `listed` worst.
class IncidentsSoFar {
 public:
  IncidentsSoFar(TimeRange range, std::size_t keep, std::size_t listed);
  void Take(const Incident& incident);
  void TakeBrief(const Incident& spike);
  // Into the summary made without them; `findAgain` becomes its findAgain where too many were
  // found to keep them all.
  void Into(TraceSummary& summary,
            std::function<void(const std::function<void(const Incident&)>&)> findAgain);

 private:
  TraceSummary found_;
  WorstIncidentsKept worst_;
  std::size_t keep_;
  bool keeping_ = true;
};

// Summarize with the latency figures counted before, as the rows were read: `columns` need
// hold no latencies then.
TraceSummary Summarize(const TraceColumns& columns, const std::vector<TimedBlock>& timeline,
                       std::vector<Incident> incidents, TimeRange range,
                       std::vector<HourSummary>* byHour, const SeriesFiguresSoFar* counted);

// The same summary, its incidents found here a slice of the file at a time: past `keep` of
// them only the `listed` worst are kept, so a file of back-to-back incidents takes no more
// memory than a quiet one. `alsoEach` sees every incident of the file as it is found, in order,
// on another thread while the figures are made: it must share nothing with the caller's thread.
TraceSummary SummarizeFile(const TraceColumns& columns, const std::vector<TimedBlock>& timeline,
                           TimeRange range = {}, std::size_t keep = KeptIncidents,
                           std::size_t listed = WorstIncidentsListed,
                           const std::function<void(const Incident&)>& alsoEach = {},
                           std::vector<HourSummary>* byHour = nullptr);

// Every incident of the summary that overlaps its range, in order, however it keeps them.
void ForEachSummaryIncident(const TraceSummary& summary,
                            const std::function<void(const Incident&)>& each);

// The best estimated call quality first. Ratings within RatingTolerance of each other count
// as equal, and the lower p95 (then the lower median) goes first among them. A location that
// never answered comes last.
// Last, no location goes before one whose MOS, as shown (to two decimals), is higher.
inline constexpr double RatingTolerance = 0.1;
std::array<int, SeriesCount> RankLocations(const std::array<LocationSummary, SeriesCount>& l);

// A location's MOS as the product shows it, in hundredths: what the ranking and ties compare.
int ShownMosHundredths(const LocationSummary& location);

// Calls through locations whose shown MOS differs by less than this sound the same.
inline constexpr int AudibleMosHundredths = 5;
// The answered locations, in rank order, whose call quality no user could tell from the best's;
// the best alone where no other comes that close, none where none answered.
std::vector<int> SameCallQualityAsBest(const TraceSummary& summary);

// The hours of the day that have rows in the range, in order, with the figures of each
// location in them (the same figures as Summarize's).
std::vector<HourSummary> SummarizeByHour(const TraceColumns& columns,
                                         const std::vector<TimedBlock>& timeline,
                                         TimeRange range = {});

}  // namespace vq::trace
