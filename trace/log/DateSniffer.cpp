/*
 * Gives each distinct date text an index in LogDates and narrows, per shape, the day and month
 * orders its texts allow. Find recognises a text once, caching its index by text and its shape's
 * index by shape string. CountStep tallies which orders read a change of date as going forward.
 * Join folds in a sniffer built over a later part of the file and remaps its indices.
 */
#include "trace/log/DateSniffer.h"

#include <utility>

#include "trace/log/DateText.h"

namespace vq::trace {

std::optional<std::uint32_t> DateSniffer::Find(std::string_view text, LogDates& dates) {
  const std::string key(text);
  // A text met before keeps its index, even where later texts of its shape have since narrowed the
  // orders.
  if (const auto it = dateIndex_.find(key); it != dateIndex_.end()) return it->second;
  std::optional<DateText> date = RecognizeDate(text);
  if (!date) return std::nullopt;
  std::uint8_t valid = 0;
  for (int order = 0; order < DateOrderCount; ++order) {
    // Bit k is set where order k reads the text as a date: valid only as DMY and YMD gives 0b101.
    if (date->days[order] != NoDay) valid |= static_cast<std::uint8_t>(1u << order);
  }
  // Looked up, not searched for: a file may hold as many shapes as rows.
  const auto [found, added] =
      shapeIndex_.emplace(date->shape, static_cast<std::uint32_t>(dates.shapes.size()));
  const std::uint32_t shape = found->second;
  if (added) dates.shapes.push_back({date->shape});
  DateShape& entry = dates.shapes[shape];
  // A text that no order read so far makes a date is not of this file's format.
  if ((entry.possibleOrders & valid) == 0) return std::nullopt;
  entry.possibleOrders &= valid;
  const auto index = static_cast<std::uint32_t>(dates.entries.size());
  dates.entries.push_back({std::move(*date), shape});
  dateIndex_.emplace(key, index);
  return index;
}

void DateSniffer::CountStep(LogDates& dates, std::uint32_t from, std::uint32_t to) {
  const DateEntry& a = dates.entries[from];
  const DateEntry& b = dates.entries[to];
  // Steps between different shapes are not counted.
  if (a.shape != b.shape) return;
  DateShape& shape = dates.shapes[b.shape];
  for (int order = 0; order < DateOrderCount; ++order) {
    const std::int64_t x = a.text.days[order];
    const std::int64_t y = b.text.days[order];
    if (x == NoDay || y == NoDay) continue;
    if (y > x) ++shape.increasing[order];
    if (y == x + 1) ++shape.nextDay[order];
  }
}

// All shapes are checked before any is changed, so a refusal leaves this sniffer and `dates` as
// they were.
std::optional<std::vector<std::uint32_t>> DateSniffer::Join(DateSniffer&& later, LogDates& dates,
                                                            LogDates&& laterDates) {
  // A date format read one way before and another way after is read again whole: which of its
  // texts are dates at all depends on the orders still open when each is met.
  std::vector<std::uint32_t> shapeOf(laterDates.shapes.size());
  for (std::size_t s = 0; s < laterDates.shapes.size(); ++s) {
    const auto same = shapeIndex_.find(laterDates.shapes[s].shape);
    if (same == shapeIndex_.end()) {
      shapeOf[s] = static_cast<std::uint32_t>(dates.shapes.size() + s);  // placed below
    } else if ((dates.shapes[same->second].possibleOrders & laterDates.shapes[s].possibleOrders) ==
               0) {
      return std::nullopt;
    } else {
      shapeOf[s] = same->second;
    }
  }
  for (std::size_t s = 0; s < laterDates.shapes.size(); ++s) {
    DateShape& shape = laterDates.shapes[s];
    if (shapeOf[s] >= dates.shapes.size()) {
      // The marker above only meant new. New shapes now take the next free indices in their order:
      // with 4 shapes here, the first new one becomes 4.
      shapeOf[s] = static_cast<std::uint32_t>(dates.shapes.size());
      shapeIndex_.emplace(shape.shape, shapeOf[s]);
      dates.shapes.push_back(std::move(shape));
      continue;
    }
    DateShape& target = dates.shapes[shapeOf[s]];
    target.possibleOrders &= shape.possibleOrders;
    for (int order = 0; order < DateOrderCount; ++order) {
      target.increasing[order] += shape.increasing[order];
      target.nextDay[order] += shape.nextDay[order];
    }
  }

  std::vector<const std::string*> dateTexts(laterDates.entries.size());
  // Each later entry has exactly one text key, so inverting the map recovers its text.
  for (const auto& [text, index] : later.dateIndex_) dateTexts[index] = &text;
  std::vector<std::uint32_t> dateOf(laterDates.entries.size());
  for (std::size_t d = 0; d < laterDates.entries.size(); ++d) {
    const auto [it, added] =
        dateIndex_.emplace(*dateTexts[d], static_cast<std::uint32_t>(dates.entries.size()));
    // A text already here keeps its index and the later copy is dropped; only new entries get
    // their shape remapped.
    if (added) {
      DateEntry entry = std::move(laterDates.entries[d]);
      entry.shape = shapeOf[entry.shape];
      dates.entries.push_back(std::move(entry));
    }
    dateOf[d] = it->second;
  }
  return dateOf;
}

}  // namespace vq::trace
