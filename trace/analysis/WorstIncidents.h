#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "trace/analysis/Incidents.h"

namespace vq::trace {

// Whether a did calls more harm than b (Incident::callSecondsLost); among equals, neither.
inline bool DidMoreHarm(const Incident& a, const Incident& b) {
  return a.callSecondsLost > b.callSecondsLost;
}

// The worst `count` incidents, as indices, the worst first (the earlier first among equals).
// The summary keeps the same ones when there are too many to keep.
std::vector<std::size_t> WorstIncidents(const std::vector<Incident>& incidents, std::size_t count);

// The same choice over incidents handed over one at a time, in order, keeping no more than
// `count` of them: the top of the heap is the one to give up first.
class WorstIncidentsKept {
 public:
  explicit WorstIncidentsKept(std::size_t count) : count_(count) {}
  // `index`: the incident's place among all those offered, which decides among equals.
  void Offer(const Incident& incident, std::uint64_t index);
  // The kept ones in the order they were offered; leaves it empty.
  std::vector<Incident> InOfferedOrder();

 private:
  struct Entry {
    float weight;
    std::uint64_t index;
    Incident incident;
  };
  static bool Better(const Entry& a, const Entry& b) {
    return a.weight != b.weight ? a.weight > b.weight : a.index < b.index;
  }
  std::size_t count_;
  std::vector<Entry> heap_;
};

}  // namespace vq::trace
