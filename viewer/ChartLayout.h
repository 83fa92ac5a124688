#pragma once

namespace vq::viewer {

// One lane per location, each scaled to its own latencies, or every line over one axis.
enum class ChartLayout { Lanes, Overlay };

}  // namespace vq::viewer
