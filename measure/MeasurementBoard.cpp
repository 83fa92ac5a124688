#include "measure/MeasurementBoard.h"

namespace vq {

void ClearCounters(MeasurementBoard& board) {
  for (LocationIndex k = 1; k <= LocationCount; ++k) {
    board.AvgLatency[k].store(0);
    board.LastLatency[k].store(0);
    board.DropCount[k].store(0);
    board.PacketCount[k].store(0);
    ClearLatencyHistogram(board.Latency[k]);
  }
}

}  // namespace vq
