/*
 * Runs start-up zeroing of each location's counters and the tick's snapshot of each row into its
 * recent-tick history.
 */
#include "measure/MeasurementBoard.h"

namespace vq {

void ClearCounters(MeasurementBoard& board) {
  for (LocationIndex k = 1; k <= LocationCount; ++k) {
    board.AvgLatency[k].store(0);
    board.LastLatency[k].store(0);
    board.DropCount[k].store(0);
    board.PacketCount[k].store(0);
    board.RoundTripStepSumMs[k].store(0);
    board.RoundTripSteps[k].store(0);
    ClearLatencyHistogram(board.Latency[k]);
    // Tells the recent history that the counts restarted, so the jump back to zero is not read
    // against older totals.
    board.Recent[k].CountsRestarted();
  }
}

void RecordRecentTick(MeasurementBoard& board) {
  for (LocationIndex k = 1; k <= LocationCount; ++k) {
    RowTotals totals;
    // The probe and drop counts are loaded before the last latency, the order the header relies
    // on.
    totals.probes = board.PacketCount[k].load();
    totals.drops = board.DropCount[k].load();
    totals.stepSumMs = board.RoundTripStepSumMs[k].load();
    totals.steps = board.RoundTripSteps[k].load();
    totals.lastLatencyMs = board.LastLatency[k].load();
    board.Recent[k].Record(totals);
  }
}

}  // namespace vq
