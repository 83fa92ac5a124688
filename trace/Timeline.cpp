/*
 * Decides how to read each date shape's ambiguous day/month/year order and places each block of
 * rows at an absolute local second. ChosenOrder is run once per shape before any block is placed,
 * and PlaceOnClock then marks a new segment wherever the clock steps back by more than the
 * tolerance.
 */
#include "trace/Timeline.h"

namespace vq::trace {

// Picks the reading under which the most dates of this shape move forward; among equal counts the
// lowest order index wins, unless the reader's preferred order ties the best.
DateOrder ChosenOrder(const TraceColumns& columns, std::uint32_t shapeIndex) {
  const DateShape& shape = columns.Shapes()[shapeIndex];
  // possibleOrders is a bit set indexed by order, e.g. 0b101 allows orders 0 and 2.
  const auto possible = [&](int order) { return (shape.possibleOrders >> order & 1u) != 0; };
  int best = -1;
  for (int order = 0; order < DateOrderCount; ++order) {
    // Strict greater-than, so a later order with the same count never displaces an earlier one.
    if (possible(order) && (best < 0 || shape.increasing[order] > shape.increasing[best])) {
      best = order;
    }
  }
  // No reading fits at all: DMY is used regardless.
  if (best < 0) return DateOrder::DMY;
  // Among readings that keep the file going forward equally well, the reader's own.
  if (const auto preferred = columns.PreferredOrder()) {
    // The preferred order can win only when it is itself possible and scores exactly as high as
    // the best.
    const int p = static_cast<int>(*preferred);
    if (possible(p) && shape.increasing[p] == shape.increasing[best]) return *preferred;
  }
  return static_cast<DateOrder>(best);
}

// One timed block per stored block, in stored order; the orders are chosen first because many
// blocks share one date shape.
std::vector<TimedBlock> PlaceOnClock(const TraceColumns& columns) {
  std::vector<DateOrder> orders;
  for (std::uint32_t s = 0; s < columns.Shapes().size(); ++s) {
    orders.push_back(ChosenOrder(columns, s));
  }
  std::vector<TimedBlock> timed;
  timed.reserve(columns.Blocks().size());
  LocalSeconds lastEnd = 0;
  for (const Block& block : columns.Blocks()) {
    const DateEntry& date = columns.Dates()[block.date];
    // Each date text holds a day number for every order, so the shape's chosen order just selects
    // one of them.
    const std::int64_t day = date.text.days[static_cast<int>(orders[date.shape])];
    // A row is one second: a block starting 3600 s into day 100 sits at 100*SecondsPerDay + 3600.
    const LocalSeconds start = (day + block.dayShift) * SecondsPerDay + block.firstSecondOfDay;
    // Small backward steps up to the tolerance stay in the current segment; a start further before
    // the previous block's end opens a new one.
    const bool newSegment = timed.empty() || start < lastEnd - ClockStepToleranceSeconds;
    timed.push_back({start, block.firstRow, block.rows, newSegment});
    // The end is start plus the row count, because each row is one second.
    lastEnd = start + block.rows;
  }
  return timed;
}

}  // namespace vq::trace
