#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace vq {

// A thread object that exists before it runs: the constructor creates the system thread held
// at a gate, the owner configures the object and then calls Launch. Creating the thread fails
// with std::system_error when the system refuses one.
//
// An exception that escapes Execute ends the thread quietly; it is kept until the object is
// destroyed.
//
// Destruction is the release: it requests a stop, opens the gate if Launch was never called
// (the thread then ends without running Execute) and waits for the thread to end. A derived
// class whose Execute uses its own members must call WaitForEnd() in its own destructor, since
// those members are gone by the time this base destructor runs.
class TThread {
 public:
  TThread();
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // Lets the thread run Execute, unless a stop was requested first.
  void Launch();
  // Sets the stop flag and returns at once; Execute polls it.
  void RequestStop() { stopRequested_.store(true); }
  bool StopRequested() const { return stopRequested_.load(); }
  // True once the thread body has returned (or never ran).
  bool Finished() const { return finished_.load(); }

 protected:
  virtual void Execute() = 0;
  void WaitForEnd();
  // The stop flag itself, for work that polls it below the thread class.
  const std::atomic<bool>& StopFlag() const { return stopRequested_; }

 private:
  void Body();

  // Written by the owner, read by the thread: stopRequested_. Written by the thread, read by
  // the owner: finished_. The gate is guarded by gateMutex_.
  std::atomic<bool> stopRequested_{false};
  std::atomic<bool> finished_{false};
  std::mutex gateMutex_;
  std::condition_variable gateOpened_;
  bool gateOpen_ = false;
  std::exception_ptr fatalError_;
  std::thread thread_;
};

}  // namespace vq
