/*
 * Runs a gated system thread: Body waits until Launch opens the gate, then runs Execute unless a
 * stop came first.
 */
#include "platform/Thread.h"

namespace vq {

TThread::TThread() : thread_([this] { Body(); }) {}

TThread::~TThread() {
  WaitForEnd();
}

void TThread::Launch() {
  {
    std::lock_guard lock(gateMutex_);
    gateOpen_ = true;
  }
  gateOpened_.notify_one();
}

void TThread::WaitForEnd() {
  if (!thread_.joinable()) return;
  RequestStop();
  // Opens the gate so that a thread never launched ends instead of waiting forever.
  Launch();
  thread_.join();
}

void TThread::Body() {
  {
    std::unique_lock lock(gateMutex_);
    gateOpened_.wait(lock, [this] { return gateOpen_; });
  }
  if (!StopRequested()) {
    try {
      Execute();
    } catch (...) {
      fatalError_ = std::current_exception();
    }
  }
  finished_.store(true);
}

}  // namespace vq
