#pragma once

namespace vq {

inline constexpr char PathSeparator = '/';

}  // namespace vq
