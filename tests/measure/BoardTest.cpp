/*
 * Checks the built-in table of seven locations and the start-up steps that copy it onto a
 * MeasurementBoard and clear its counters. Board arrays are indexed by LocationIndex from 1, and
 * start-up leaves untouched the slots past LocationCount and the drop flags.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "measure/LocationTable.h"
#include "measure/MeasurementBoard.h"

namespace vq {
namespace {

TEST(LocationTable, SevenLocationsInOrder) {
  const char* labels[] = {"Location Nordic-1", "Location Nordic-2", "Location CEU-5",
                          "Location Nordic-7", "Location CEU-8",    "Location CEU-9",
                          "Location SEM-10"};
  const LocationTable& table = BuiltInLocationTable();
  std::set<std::string_view> hosts;
  for (LocationIndex k = 1; k <= LocationCount; ++k) {
    EXPECT_EQ(table[k - 1].index, k);
    EXPECT_EQ(table[k - 1].label, labels[k - 1]);
    EXPECT_TRUE(table[k - 1].serverHost.ends_with(".iax.velquor.net"));
    hosts.insert(table[k - 1].serverHost);
  }
  // Seven distinct hosts: no two locations share a server.
  EXPECT_EQ(hosts.size(), 7u);
}

TEST(MeasurementBoard, StartUpFillsTheTableAndClearsCountersButNotFlags) {
  MeasurementBoard board;
  for (LocationIndex k = 1; k <= LocationCount; ++k) {
    board.PacketCount[k].store(5);
    board.DropCount[k].store(2);
    board.AvgLatency[k].store(40);
    board.LastLatency[k].store(41);
  }
  // A drop flag and a slot past the seventh are set, so the test can show which values the
  // start-up calls leave alone.
  board.DropFlag[3].store(true);
  board.PacketCount[8].store(9);

  // The table is filled before the counters are cleared; the checks below read labels and hosts
  // back from the same built-in table.
  FillLocationTable(board, BuiltInLocationTable());
  ClearCounters(board);

  for (LocationIndex k = 1; k <= LocationCount; ++k) {
    EXPECT_EQ(board.LocationLabel[k], BuiltInLocationTable()[k - 1].label);
    EXPECT_EQ(board.ServerHost[k], BuiltInLocationTable()[k - 1].serverHost);
    EXPECT_EQ(board.PacketCount[k].load(), 0u);
    EXPECT_EQ(board.DropCount[k].load(), 0u);
    EXPECT_EQ(board.AvgLatency[k].load(), 0);
    EXPECT_EQ(board.LastLatency[k].load(), 0);
  }
  EXPECT_TRUE(board.DropFlag[3].load());
  EXPECT_EQ(board.PacketCount[8].load(), 9u) << "only locations 1..7 are in use";
  EXPECT_TRUE(board.LocationLabel[8].empty());
}

}  // namespace
}  // namespace vq
