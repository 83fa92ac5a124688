#pragma once

#include "text/JsonWriter.h"

// The path log's writer still calls it by the name it had in this folder.
namespace vq::trace {
using text::AppendJsonString;
}  // namespace vq::trace
