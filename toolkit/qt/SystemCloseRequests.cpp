#include "toolkit/SystemCloseRequests.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <atomic>
#include <csignal>
#include <stdexcept>

#include "toolkit/Application.h"
#include "toolkit/Form.h"

namespace vq {

namespace {

constexpr std::array<int, 2> CloseSignals{SIGTERM, SIGINT};

// A signal handler can safely do little more than write to a descriptor, and it reaches
// nothing but process-wide state, so this is all it sees. The main thread sets wakeFd while
// no handler is installed and clears it after the handlers are gone; the handler reads it
// and sets `requested`, which the main thread clears only before installing the handlers.
std::atomic<int> wakeFd{-1};
std::atomic<bool> requested{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "a signal handler may only touch lock-free atomics");

void OnCloseSignal(int signal) {
  if (requested.exchange(true)) {
    // The second request: the user or the system will not wait for the close sequence.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return;
  }
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(wakeFd.load(), &byte, 1);
}

}  // namespace

struct TSystemCloseRequests::Impl {
  std::array<int, 2> pipe{-1, -1};
  std::unique_ptr<QSocketNotifier> notifier;
  std::array<struct sigaction, CloseSignals.size()> previous{};
};

TSystemCloseRequests::TSystemCloseRequests(TApplication& application)
    : impl_(std::make_unique<Impl>()) {
  if (::pipe2(impl_->pipe.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
    throw std::runtime_error("Could not watch for signals");
  }
  wakeFd.store(impl_->pipe[1]);
  requested.store(false);
  // The main thread handles the request between two events, like the user's Close; while it
  // is blocked (in Stop, say), the request waits in the pipe.
  impl_->notifier = std::make_unique<QSocketNotifier>(impl_->pipe[0], QSocketNotifier::Read);
  QObject::connect(impl_->notifier.get(), &QSocketNotifier::activated, [this, &application] {
    std::array<char, 16> drained;
    while (::read(impl_->pipe[0], drained.data(), drained.size()) > 0) {
    }
    if (TForm* main = application.MainForm()) main->Close();
  });
  struct sigaction action {};
  action.sa_handler = OnCloseSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < CloseSignals.size(); ++i) {
    sigaction(CloseSignals[i], &action, &impl_->previous[i]);
  }
}

TSystemCloseRequests::~TSystemCloseRequests() {
  for (std::size_t i = 0; i < CloseSignals.size(); ++i) {
    sigaction(CloseSignals[i], &impl_->previous[i], nullptr);
  }
  wakeFd.store(-1);
  impl_->notifier.reset();
  ::close(impl_->pipe[0]);
  ::close(impl_->pipe[1]);
}

}  // namespace vq
