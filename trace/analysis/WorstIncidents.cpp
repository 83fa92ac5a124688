#include "trace/analysis/WorstIncidents.h"

#include <algorithm>
#include <numeric>

namespace vq::trace {

std::vector<std::size_t> WorstIncidents(const std::vector<Incident>& incidents, std::size_t count) {
  std::vector<std::size_t> order(incidents.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  const auto worse = [&](std::size_t a, std::size_t b) {
    if (incidents[a].Weight() != incidents[b].Weight()) {
      return incidents[a].Weight() > incidents[b].Weight();
    }
    return a < b;
  };
  if (order.size() > count) {
    std::nth_element(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(count), order.end(),
                     worse);
    order.resize(count);
  }
  std::sort(order.begin(), order.end());
  return order;
}

}  // namespace vq::trace
