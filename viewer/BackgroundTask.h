#pragma once

#include <QMetaObject>
#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

namespace vq::viewer {

// One piece of work at a time on a thread of its own, its result handed to the receiver's
// thread through its event queue, so the window stays responsive while a big file is
// analysed. Destroying the task waits for the piece under way.
class BackgroundTask {
 public:
  explicit BackgroundTask(QObject* receiver) : receiver_(receiver) {}
  ~BackgroundTask() { Wait(); }
  BackgroundTask(const BackgroundTask&) = delete;
  BackgroundTask& operator=(const BackgroundTask&) = delete;

  // From Start until the result has been handed over (or the work failed).
  bool Busy() const { return busy_.load(); }
  // Waits for the work under way; its result may still be queued for the receiver.
  void Wait() {
    if (thread_.joinable()) thread_.join();
  }

  // Runs `work` on the task's thread and then `done(result)` on the receiver's; the task must
  // not be busy. A failure of the work hands nothing over.
  template <typename Work, typename Done>
  void Start(Work work, Done done) {
    Wait();
    busy_ = true;
    thread_ = std::jthread([this, work = std::move(work), done = std::move(done)] {
      using Result = decltype(work());
      std::shared_ptr<Result> result;
      try {
        result = std::make_shared<Result>(work());
      } catch (...) {
        result.reset();
      }
      QMetaObject::invokeMethod(
          receiver_,
          [this, done, result] {
            busy_ = false;
            if (result) done(std::move(*result));
          },
          Qt::QueuedConnection);
    });
  }

 private:
  QObject* receiver_;
  // Set by the receiver's thread when work starts, cleared there when its result arrives.
  std::atomic<bool> busy_{false};
  std::jthread thread_;
};

}  // namespace vq::viewer
