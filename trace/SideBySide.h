#pragma once

#include <exception>
#include <thread>

namespace vq::trace {

// Runs `beside` on a thread of its own while `here` runs on the calling one, and returns when
// both are done; a failure in either is thrown here. The two must share nothing they write.
template <typename Beside, typename Here>
void RunSideBySide(Beside beside, Here here) {
  std::exception_ptr besideFailure;
  {
    std::jthread thread([&] {
      try {
        beside();
      } catch (...) {
        besideFailure = std::current_exception();
      }
    });
    here();  // a failure here still joins the thread on the way out
  }
  if (besideFailure) std::rethrow_exception(besideFailure);
}

}  // namespace vq::trace
