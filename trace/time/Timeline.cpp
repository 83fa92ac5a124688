#include "trace/time/Timeline.h"

namespace vq::trace {
namespace {

constexpr unsigned Bit(DateOrder order) {
  return 1u << static_cast<int>(order);
}
// The orders that put the year last, as the usual short date patterns do.
constexpr unsigned YearLast = Bit(DateOrder::DMY) | Bit(DateOrder::MDY);

// The time of a block's last row under one order; nothing where its date is none under it.
std::optional<LocalSeconds> LastRowTime(const TraceColumns& columns, const Block& block,
                                        int order) {
  const std::int64_t day = columns.Dates()[block.date].text.days[order];
  if (day == NoDay) return std::nullopt;
  return (day + block.dayShift) * SecondsPerDay + block.firstSecondOfDay + block.rows - 1;
}

// Of the orders in `open`, those that put `last` (the shape's last block) closest to the time
// the file was last written, and never more than a day after it: a live or freshly copied log
// was written up to that moment. All of them where none fits or nothing tells.
unsigned ClosestToModification(const TraceColumns& columns, const Block* last, unsigned open) {
  const std::optional<LocalSeconds> modified = columns.FileModified();
  if (!modified || last == nullptr) return open;
  unsigned closest = 0;
  LocalSeconds best = 0;
  for (int order = 0; order < DateOrderCount; ++order) {
    if ((open >> order & 1u) == 0) continue;
    const std::optional<LocalSeconds> at = LastRowTime(columns, *last, order);
    if (!at || *at > *modified + SecondsPerDay) continue;
    const LocalSeconds distance = *at > *modified ? *at - *modified : *modified - *at;
    if (closest == 0 || distance < best) {
      closest = 0;
      best = distance;
    }
    if (distance == best) closest |= 1u << order;
  }
  return closest == 0 ? open : closest;
}

DateOrder ChooseOrder(const TraceColumns& columns, std::uint32_t shapeIndex, const Block* last) {
  const DateShape& shape = columns.Shapes()[shapeIndex];
  // First the file's own evidence: the readings that keep its dates going forward most often,
  // and of those the ones whose dates change to the next day most often.
  const auto most = [](unsigned among, const std::array<std::uint32_t, DateOrderCount>& count) {
    unsigned kept = 0;
    std::uint32_t best = 0;
    for (int order = 0; order < DateOrderCount; ++order) {
      if ((among >> order & 1u) == 0) continue;
      if (kept == 0 || count[order] > best) {
        kept = 0;
        best = count[order];
      }
      if (count[order] == best) kept |= 1u << order;
    }
    return kept;
  };
  unsigned open = most(shape.possibleOrders, shape.increasing);
  if (open == 0) return DateOrder::DMY;
  open = most(open, shape.nextDay);
  open = ClosestToModification(columns, last, open);
  if ((open & YearLast) != 0) open &= YearLast;
  if (const auto preferred = columns.PreferredOrder(); preferred && (open & Bit(*preferred))) {
    return *preferred;
  }
  int first = 0;
  while ((open >> first & 1u) == 0) ++first;
  return static_cast<DateOrder>(first);
}

}  // namespace

DateOrder ChosenOrder(const TraceColumns& columns, std::uint32_t shapeIndex) {
  const std::vector<Block>& blocks = columns.Blocks();
  for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) {
    if (columns.Dates()[block->date].shape == shapeIndex) {
      return ChooseOrder(columns, shapeIndex, &*block);
    }
  }
  return ChooseOrder(columns, shapeIndex, nullptr);
}

std::vector<TimedBlock> PlaceOnClock(const TraceColumns& columns) {
  // Each shape's last block, found in one pass however many shapes there are.
  std::vector<const Block*> lastOfShape(columns.Shapes().size(), nullptr);
  for (const Block& block : columns.Blocks())
    lastOfShape[columns.Dates()[block.date].shape] = &block;
  std::vector<DateOrder> orders;
  for (std::uint32_t s = 0; s < columns.Shapes().size(); ++s) {
    orders.push_back(ChooseOrder(columns, s, lastOfShape[s]));
  }
  std::vector<TimedBlock> timed;
  timed.reserve(columns.Blocks().size());
  LocalSeconds lastEnd = 0;
  for (const Block& block : columns.Blocks()) {
    const DateEntry& date = columns.Dates()[block.date];
    const std::int64_t day = date.text.days[static_cast<int>(orders[date.shape])];
    const LocalSeconds start = (day + block.dayShift) * SecondsPerDay + block.firstSecondOfDay;
    const bool newSegment = timed.empty() || start < lastEnd - ClockStepToleranceSeconds;
    timed.push_back({start, block.firstRow, block.rows, newSegment});
    lastEnd = start + block.rows;
  }
  return timed;
}

}  // namespace vq::trace
