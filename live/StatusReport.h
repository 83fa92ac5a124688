#pragma once

#include <string>

#include "measure/MeasurementBoard.h"
#include "live/DocumentsPath.h"

namespace vq {

// The 26-line text the window shows: per location its label and "Packets: P Latency avg: A
// Drop: D", the simultaneous drops and the log file's path. Lines are separated by CR LF, with
// none after the last. Reads the board, changes nothing.
std::string BuildStatusReport(const MeasurementBoard& board, const DocumentsPathFn& documents);

}  // namespace vq
