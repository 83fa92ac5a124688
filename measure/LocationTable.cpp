/*
 * Holds the seven built-in locations' labels and server host names, and copies them into the
 * board's per-location strings at start-up.
 */
#include "measure/LocationTable.h"

#include <string>

namespace vq {

const LocationTable& BuiltInLocationTable() {
  // Each location's IAX2 server answers on UDP 4569; all live under the product's own domain.
  static constexpr LocationTable table{{
      {1, "Location Nordic-1", "nordic-1.iax.velquor.net"},
      {2, "Location Nordic-2", "nordic-2.iax.velquor.net"},
      {3, "Location CEU-5", "ceu-5.iax.velquor.net"},
      {4, "Location Nordic-7", "nordic-7.iax.velquor.net"},
      {5, "Location CEU-8", "ceu-8.iax.velquor.net"},
      {6, "Location CEU-9", "ceu-9.iax.velquor.net"},
      {7, "Location SEM-10", "sem-10.iax.velquor.net"},
  }};
  return table;
}

// Entries are stored at their own index field, not at their position in the table, so each index
// must lie in 1..MaxLocationIndex.
void FillLocationTable(MeasurementBoard& board, const LocationTable& table) {
  for (const LocationEntry& entry : table)
    board.ServerHost[entry.index] = std::string(entry.serverHost);
  for (const LocationEntry& entry : table)
    board.LocationLabel[entry.index] = std::string(entry.label);
}

}  // namespace vq
