#pragma once

namespace vq {

// True when an environment variable's value (null when unset) is 0, no, off or false in any
// letter case: the one way a deployment turns a part of the program off.
bool SwitchedOff(const char* fromEnvironment);

}  // namespace vq
