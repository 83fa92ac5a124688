/*
 * Picks the incidents that did calls the most harm, more call seconds lost first and the earlier
 * among equals, either from a whole vector or from a stream. WorstIncidentsKept keeps a bounded
 * heap whose top is the mildest entry kept, so each offer fills a free place, displaces that top
 * or is dropped.
 */
#include "trace/analysis/WorstIncidents.h"

#include <algorithm>
#include <numeric>

namespace vq::trace {

std::vector<std::size_t> WorstIncidents(const std::vector<Incident>& incidents, std::size_t count) {
  std::vector<std::size_t> order(incidents.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // The index breaks ties, so the order is total and the same incidents are picked on every run.
  const auto worse = [&](std::size_t a, std::size_t b) {
    if (DidMoreHarm(incidents[a], incidents[b])) return true;
    if (DidMoreHarm(incidents[b], incidents[a])) return false;
    return a < b;
  };
  if (order.size() > count) {
    // nth_element only moves the worst `count` to the front, unordered; the sort below then orders
    // just those.
    std::nth_element(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(count), order.end(),
                     worse);
    order.resize(count);
  }
  std::sort(order.begin(), order.end(), worse);
  return order;
}

}  // namespace vq::trace

namespace vq::trace {

void WorstIncidentsKept::Offer(const Incident& incident, std::uint64_t index) {
  if (count_ == 0) return;
  const Entry entry{incident.callSecondsLost, index, incident};
  if (heap_.size() < count_) {
    heap_.push_back(entry);
    std::push_heap(heap_.begin(), heap_.end(), Better);
  } else if (Better(entry, heap_.front())) {
    std::pop_heap(heap_.begin(), heap_.end(), Better);
    heap_.back() = entry;
    std::push_heap(heap_.begin(), heap_.end(), Better);
  }
}

std::vector<Incident> WorstIncidentsKept::InOfferedOrder() {
  std::sort(heap_.begin(), heap_.end(),
            [](const Entry& a, const Entry& b) { return a.index < b.index; });
  std::vector<Incident> worst;
  worst.reserve(heap_.size());
  for (const Entry& entry : heap_) worst.push_back(entry.incident);
  // Swapping with an empty vector frees the heap's memory, not just its contents.
  std::vector<Entry>().swap(heap_);
  return worst;
}

}  // namespace vq::trace
