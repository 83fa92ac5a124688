/*
 * Generates a measuring program's CSV log, one row a second, for a LogRecipe. WriteLog runs an
 * offset clock from 0 and, each second, takes in the plants under way, sets drops, spikes and gaps
 * from them, adds random stray drops and periodic spikes, then updates the running drop counts and
 * last latencies and writes a date;time;latencies;counts row. Dates and times come from
 * RegionalSettings built from the recipe's pattern, and all randomness comes from seeded
 * minstd_rand generators, so one recipe always yields the same bytes. ScatterPlants makes the
 * cycle of outages, spikes and gaps that the command-line tool plants.
 */
#include "loggen/LogGenerator.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <random>
#include <sstream>

#include "platform/Clock.h"
#include "platform/RegionalSettings.h"

namespace vq::loggen {
namespace {

using trace::SeriesCount;

LocalDateTime ToLocal(trace::LocalSeconds when) {
  const trace::CivilTime t = trace::CivilFromLocalSeconds(when);
  LocalDateTime local;
  local.year = t.year;
  local.month = t.month;
  local.day = t.day;
  local.hour = t.hour;
  local.minute = t.minute;
  local.second = t.second;
  return local;
}

// Writes the separator before the number, so a row is the time followed by ";n" fields.
void AppendNumber(std::string& line, std::uint64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  line += ';';
  line.append(digits, end);
}

// Half-open: a plant at 100 for 5 seconds covers offsets 100 to 104.
bool Covers(const Plant& plant, std::int64_t offset) {
  return offset >= plant.at && offset < plant.at + plant.seconds;
}

// Formats dates through the platform's regional settings, as the measuring program does, and
// asks once a day.
class DateWriter {
 public:
  explicit DateWriter(const RegionalSettings& regional) : regional_(regional) {}
  const std::string& Date(trace::LocalSeconds when) {
    // Only a new day index asks the regional settings again. Offsets 86399 and 86400 fall on days
    // 0 and 1.
    const std::int64_t day = when / trace::SecondsPerDay;
    if (day != day_) {
      day_ = day;
      text_ = regional_.FormatShortDate(ToLocal(when));
    }
    return text_;
  }

 private:
  const RegionalSettings& regional_;
  std::int64_t day_ = -1;
  std::string text_;
};

// An empty first field, then the labels twice, once for the latency columns and once for the count
// columns. With 7 labels that is 16 fields, matching a row's date, time, 7 latencies and 7 counts,
// with the date and time columns unlabelled.
std::string HeaderLine(const trace::SeriesLabels& labels) {
  std::string line = ";";
  for (int pass = 0; pass < 2; ++pass) {
    for (const std::string& label : labels) line += ";" + label;
  }
  return line + "\r\n";
}

}  // namespace

std::uint64_t WriteLog(const LogRecipe& recipe, std::ostream& out) {
  const RegionalSettings regional =
      RegionalSettings::FromPattern(recipe.datePattern, recipe.timeSeparator);
  DateWriter dates(regional);
  std::minstd_rand random(recipe.seed);
  std::uniform_int_distribution<int> noise(-2, 2);
  // A per-hour rate becomes a per-second chance. For example, 36 an hour gives 0.01, and rates
  // above 3600 an hour are capped at 1.
  std::bernoulli_distribution strayDrop(std::clamp(recipe.randomDropsPerHour / 3600.0, 0.0, 1.0));

  // Shared loss draws from a generator of its own, so that it changes nothing else either.
  std::minstd_rand lossRandom(recipe.seed ^ 0x9e3779b9u);
  std::uniform_real_distribution<double> unit(0, 1);
  // A second with a drop sends that probe alone (it waits out the second), one without sends
  // about 1000 / (latency + 70) answered ones: the share f of seconds with a drop that loses
  // p of the probes solves f = p (f + (1 - f) n).
  const auto lossDrop = [&](const Plant& plant, int k) {
    // Example: with lossPct 10 and base 18 ms, n = 1000 / 88 ≈ 11.36, and the share of seconds
    // dropped is 1.136 / 2.036 ≈ 0.56.
    const double p = std::clamp(plant.lossPct / 100, 0.0, 1.0);
    const double n = 1000.0 / (BaseLatencyMs[k] + 70);
    return unit(lossRandom) < p * n / (1 - p + p * n);
  };
  std::array<std::uint64_t, SeriesCount> counts{};
  std::array<int, SeriesCount> latency{};
  std::uint64_t written = 0;
  std::string buffer;
  const auto flush = [&] {
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    written += buffer.size();
    buffer.clear();
  };
  if (recipe.header) buffer += HeaderLine(recipe.labels);
  // A sorted copy lets plants come in any order. Equal start times keep their given order.
  std::vector<Plant> plants = recipe.plants;
  std::stable_sort(plants.begin(), plants.end(),
                   [](const Plant& a, const Plant& b) { return a.at < b.at; });
  std::size_t nextPlant = 0;
  std::vector<Plant> active;

  for (std::int64_t offset = 0;
       offset < recipe.seconds || written + buffer.size() < recipe.minBytes; ++offset) {
    bool gap = false;
    std::array<bool, SeriesCount> drop{};
    std::array<int, SeriesCount> spike{};
    // Only the plants under way: those that have begun, until they end.
    while (nextPlant < plants.size() && plants[nextPlant].at <= offset) {
      active.push_back(plants[nextPlant++]);
    }
    // A plant leaves once its last second has passed. One of 0 seconds still stays for its own
    // second, so a Restart without a length writes its header.
    std::erase_if(active, [&](const Plant& plant) {
      return plant.at + std::max<std::int64_t>(plant.seconds, 1) <= offset;
    });
    for (const Plant& plant : active) {
      // The restart check comes before the Covers test, so it fires at its start second whatever
      // its length. It writes a new header mid-log and restarts the drop counts from 0.
      if (plant.kind == PlantKind::Restart && plant.at == offset) {
        buffer += HeaderLine(recipe.labels);
        counts.fill(0);
      }
      if (!Covers(plant, offset)) continue;
      switch (plant.kind) {
        case PlantKind::LocalOutage:
          for (int k = 0; k < LocalOutageLocations; ++k) drop[k] = true;
          break;
        case PlantKind::LocationOutage:
          drop[plant.location] = true;
          break;
        case PlantKind::LatencySpike:
          spike[plant.location] = plant.peakMs;
          break;
        case PlantKind::Gap:
          gap = true;
          break;
        case PlantKind::Restart:
          break;
        case PlantKind::SharedLoss:
          for (int k = 0; k < SeriesCount; ++k) drop[k] = lossDrop(plant, k);
          break;
      }
    }
    // The noise is drawn for every second, rows or not, so a plant changes nothing else.
    if (recipe.randomDropsPerHour > 0) {
      for (int k = 0; k < SeriesCount; ++k) drop[k] = drop[k] || strayDrop(random);
    }
    if (recipe.spikeEverySeconds > 0) {
      for (int k = 0; k < SeriesCount; ++k) {
        if ((offset + k) % recipe.spikeEverySeconds == 0) spike[k] = PeriodicSpikeMs;
      }
    }
    for (int k = 0; k < SeriesCount; ++k) {
      // A spike replaces the noisy base sample for that second, and the noise is drawn only when
      // there is no spike.
      const int sample = spike[k] > 0 ? spike[k] : BaseLatencyMs[k] + noise(random);
      // A drop leaves the last latency standing.
      if (drop[k]) {
        ++counts[k];
      } else {
        latency[k] = sample;
      }
    }
    // A gap second still runs the counts and random draws above, so drops that fell in a gap show
    // in the counts of the next written row.
    if (gap) continue;

    const trace::LocalSeconds when = recipe.start + offset;
    const trace::LocalSeconds dateAt =
        recipe.oldDateAtMidnight && when % trace::SecondsPerDay == 0 ? when - 1 : when;
    buffer += dates.Date(dateAt);
    buffer += ';';
    buffer += regional.FormatTime24(ToLocal(when));
    for (int k = 0; k < SeriesCount; ++k)
      AppendNumber(buffer, static_cast<std::uint64_t>(latency[k]));
    for (int k = 0; k < SeriesCount; ++k) AppendNumber(buffer, counts[k]);
    buffer += "\r\n";
    // Output goes out in blocks of about 1 MiB. The loop condition adds the unflushed buffer to
    // the written bytes, so the minimum size counts it.
    if (buffer.size() >= (1u << 20)) flush();
  }
  // The last partial block, and the header alone when no rows were written.
  flush();
  return written;
}

std::string LogText(const LogRecipe& recipe) {
  std::ostringstream out;
  WriteLog(recipe, out);
  return out.str();
}

// Plants cycle through local outage, location outage, latency spike and gap. For example, perDay
// 12 gives a spacing of 7200 s: the first plant starts at 600 to 7200 s, and each next one after
// the previous plant's length plus max(900, 3600 to 10800) s.
std::vector<Plant> ScatterPlants(std::int64_t seconds, double perDay, std::uint32_t seed) {
  std::vector<Plant> plants;
  if (perDay <= 0) return plants;
  std::minstd_rand random(seed);
  const auto between = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  const double spacing = static_cast<double>(trace::SecondsPerDay) / perDay;
  // Plants stay further apart than the spike window, so none hides another.
  const int minimumSpacing = 900;
  std::int64_t at = between(600, static_cast<int>(std::max(spacing, 1200.0)));
  // No plant starts within the last 1200 seconds of the span.
  for (int i = 0; at < seconds - 1200; ++i) {
    Plant plant{PlantKind::LocalOutage, at};
    switch (i % 4) {
      case 0:
        plant = {PlantKind::LocalOutage, at, between(5, 60)};
        break;
      case 1:
        plant = {PlantKind::LocationOutage, at, between(3, 120), between(0, SeriesCount - 1)};
        break;
      case 2:
        plant = {PlantKind::LatencySpike, at, between(5, 60), between(0, SeriesCount - 1),
                 between(200, 900)};
        break;
      default:
        plant = {PlantKind::Gap, at, between(60, 1800)};
        break;
    }
    plants.push_back(plant);
    at += plant.seconds +
          std::max<std::int64_t>(minimumSpacing,
                                 static_cast<std::int64_t>(spacing * between(50, 150) / 100));
  }
  return plants;
}

}  // namespace vq::loggen
