// The path log reader over any bytes, read in one piece and again in pieces cut where the
// fuzzer says, as a growing file is read on: both must keep the same traces and count the
// same skipped lines. Then everything worked out from the traces — the verdicts, the route
// changes, an incident over all of them — must hold together, the same whether the traces
// come all at once or piece by piece as a follower takes them, and its JSON must parse back
// as valid UTF-8. Every trace read, written back as the measuring program writes it, must
// read back as the same trace (its round trips to the writer's three decimals) and write the
// same line again. A line read directly in the writer's form reads as JSON reads it.
//
// The input's first byte chooses how many cuts; the bytes after it are the file.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output/PathJson.h"
#include "output/PlaceWords.h"
#include "output/RouteChangeText.h"
#include "output/VerdictWords.h"
#include "text/JsonWriter.h"
#include "trace/analysis/Incidents.h"
#include "trace/paths/PathHistory.h"
#include "trace/paths/PathLog.h"
#include "trace/paths/PathLogFollower.h"
#include "trace/paths/PathRecord.h"
#include "trace/paths/PathVerdict.h"
#include "trace/paths/RouteChanges.h"

namespace {

using namespace vq::trace;
using namespace vq::output;

void Check(bool holds) {
  if (!holds) std::abort();
}

// The bytes in a buffer of exactly their size, so that AddressSanitizer sees a read past them.
std::size_t ReadExactly(PathLogReader& reader, std::string_view bytes) {
  const auto buffer = std::make_unique<char[]>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), buffer.get());
  return reader.ReadLines(std::string_view(buffer.get(), bytes.size()));
}

// Reads `file` in `pieces` cuts, each read on from where the last call stopped.
PathLogReader ReadInPieces(std::string_view file, std::size_t pieces) {
  PathLogReader reader;
  std::string held;
  const std::size_t step = pieces == 0 ? file.size() + 1 : file.size() / pieces + 1;
  for (std::size_t at = 0; at < file.size(); at += step) {
    held.append(file.substr(at, step));
    const std::size_t used = ReadExactly(reader, held);
    Check(used <= held.size());
    held.erase(0, used);
  }
  return reader;
}

// What `write` writes must parse back; parsing throws, and so fails, on anything that is not
// JSON or not UTF-8.
template <class Write>
void CheckJson(Write&& write) {
  std::string text;
  vq::text::JsonWriter json(text);
  write(json);
  const nlohmann::json parsed = nlohmann::json::parse(text);
  Check(!parsed.is_discarded());
}

// The writer keeps round trips to three decimals of a millisecond; all else stays as read.
void CheckWrittenBack(const PathRecord& read) {
  const std::string line = WritePathLine(read);
  const std::optional<PathRecord> back = ParsePathLine(line);
  Check(back.has_value());
  Check(WritePathLine(*back) == line);
  PathRecord rounded = *back;
  Check(rounded.hops.size() == read.hops.size());
  for (std::size_t i = 0; i < read.hops.size(); ++i) {
    Check(rounded.hops[i].rttMs.size() == read.hops[i].rttMs.size());
    for (std::size_t j = 0; j < read.hops[i].rttMs.size(); ++j) {
      const std::optional<double>& was = read.hops[i].rttMs[j];
      std::optional<double>& is = rounded.hops[i].rttMs[j];
      Check(was.has_value() == is.has_value());
      if (was && std::fabs(*is - *was) <= 0.0005 + 1e-9 * *was) is = *was;
    }
  }
  Check(rounded == read);
}

void CheckVerdict(const PathVerdict& verdict) {
  Check(verdict.lossPct >= 0 && verdict.lossPct <= 100);
  const bool located = verdict.kind == PathVerdictKind::LocalNetwork ||
                       verdict.kind == PathVerdictKind::OnTheWay ||
                       verdict.kind == PathVerdictKind::Server;
  Check(located == (verdict.hop > 0));
  Check(verdict.kind != PathVerdictKind::LocalNetwork || verdict.hop == 1);
  if (verdict.hopsTotal && located) Check(verdict.hop <= *verdict.hopsTotal);
  Check(std::is_sorted(verdict.partlyAnswering.begin(), verdict.partlyAnswering.end()));
  Check(!PathVerdictText(verdict).empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t pieces = data[0] % 16;
  const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);

  PathLogReader whole;
  const std::size_t used = ReadExactly(whole, file);
  Check(used <= file.size());
  Check(whole.Offset() == used);
  // What is left unread is the last line, still without its end.
  Check(file.substr(used).find('\n') == std::string_view::npos);

  // Each line the writer's form is read from directly reads as the JSON reader reads it.
  for (std::size_t at = 0; at < file.size();) {
    const std::size_t end = std::min(file.find('\n', at), file.size());
    const std::string_view line = file.substr(at, end - at);
    if (const auto direct = ParseWrittenPathLine(line)) Check(direct == ParsePathLineAsJson(line));
    at = end + 1;
  }

  const PathLogReader cut = ReadInPieces(file, pieces);
  Check(cut.Offset() == whole.Offset());
  Check(cut.SkippedLines() == whole.SkippedLines());
  Check(cut.FirstSkippedLine() == whole.FirstSkippedLine());
  Check(cut.Traces().size() == whole.Traces().size());
  for (std::size_t i = 0; i < whole.Traces().size(); ++i) {
    const PathTrace& x = whole.Traces()[i];
    const PathTrace& y = cut.Traces()[i];
    Check(x.line == y.line && x.time == y.time && x.location == y.location &&
          x.hops.size() == y.hops.size());
    Check(std::is_sorted(x.hops.begin(), x.hops.end(),
                         [](const PathHop& a, const PathHop& b) { return a.ttl < b.ttl; }));
    CheckWrittenBack(x);
  }

  const PathHistory history(whole.Traces());
  // Followed as it grows: the history and route changes of the pieces appended one by one
  // are those of the whole, whatever order the pieces' times come in.
  const std::vector<RouteChange> changes = FindRouteChanges(history);
  {
    PathLogFollower follower("");
    PathLogReader reader;
    std::string held;
    const std::size_t step = pieces == 0 ? file.size() + 1 : file.size() / pieces + 1;
    for (std::size_t at = 0; at < file.size(); at += step) {
      held.append(file.substr(at, step));
      held.erase(0, ReadExactly(reader, held));
      follower.Add(reader.TakeTraces());
    }
    const PathHistory& followed = follower.History();
    Check(followed.Traces().size() == history.Traces().size());
    for (std::size_t i = 0; i < history.Traces().size(); ++i) {
      Check(followed.Traces()[i].line == history.Traces()[i].line);
      Check(followed.LossVerdict(i).kind == history.LossVerdict(i).kind);
      Check(followed.LossVerdict(i).hop == history.LossVerdict(i).hop);
      const std::optional<PathTrace> a = followed.LastReachedBefore(i);
      const std::optional<PathTrace> b = history.LastReachedBefore(i);
      Check(a.has_value() == b.has_value() && (!a || a->line == b->line));
    }
    Check(follower.RouteChanges().size() == changes.size());
    for (std::size_t i = 0; i < changes.size(); ++i) {
      const RouteChange& x = follower.RouteChanges()[i];
      Check(x.location == changes[i].location && x.start == changes[i].start &&
            x.end == changes[i].end);
    }
  }
  std::vector<std::size_t> all;
  for (std::size_t i = 0; i < history.Traces().size(); ++i) {
    CheckVerdict(history.LossVerdict(i));
    CheckVerdict(history.DelayVerdict(i));
    for (const HopFigures& hop : HopsOf(history.Traces()[i])) {
      Check(hop.Answered() <= hop.probes && hop.LossPct() >= 0 && hop.LossPct() <= 100);
    }
    all.push_back(i);
  }
  CheckVerdict(MajorityVerdict(history, all, false).verdict);

  const SeriesLabels labels = BuiltInSeriesLabels();
  if (!history.Traces().empty()) {
    const Incident incident{IncidentKind::LocalOutage,
                            history.Traces().front().time,
                            history.Traces().back().time + 1,
                            {0, 1, 2, 3, 4},
                            0};
    const IncidentPath path = JudgeIncident(incident, history, labels);
    Check(path.traces.size() == history.Traces().size());
    CheckJson([&](vq::text::JsonWriter& json) { WriteIncidentPath(json, &path); });
    Check(!WhereText(incident, path, history).empty());
  }
  for (const RouteChange& change : changes) {
    Check(change.start <= change.end);
    Check(!change.after.empty());
    CheckJson([&](vq::text::JsonWriter& json) { WriteRouteChange(json, change, labels); });
    Check(!RouteChangeRow(change, labels).empty());
  }
  return 0;
}
