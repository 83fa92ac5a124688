#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vq::test {

// A loopback IAX2 server stand-in on UDP 4569 of a 127.x.y.z address of its own. It answers
// every datagram as its mode says, on its own thread, until destroyed.
class IaxResponder {
 public:
  enum class Mode {
    Pong,           // a 12-byte answer after `delay`
    Silent,         // never answers
    Empty,          // a zero-length datagram after `delay`
    Oversized,      // a 9000-byte datagram after `delay`
    FromOtherPort,  // answers after `delay`, but from another port
  };

  // The kernel's stamps of one exchange, realtime nanoseconds: when the request reached this
  // responder and when the answer left it. Their difference, plus the loopback transit of a few
  // microseconds, is the true round trip that the prober should have measured.
  struct Exchange {
    std::int64_t requestArrivalNs = 0;
    std::int64_t answerDepartureNs = 0;
  };

  explicit IaxResponder(Mode mode = Mode::Pong,
                        std::chrono::milliseconds delay = std::chrono::milliseconds{0});
  // Listens on the given loopback address, port 4569, instead of one of its own: the address a
  // host name resolves to, for instance. Throws when the address cannot be bound.
  IaxResponder(Mode mode, std::chrono::milliseconds delay, const std::string& host);
  ~IaxResponder();
  IaxResponder(const IaxResponder&) = delete;
  IaxResponder& operator=(const IaxResponder&) = delete;

  // The dotted address the responder listens on, port 4569.
  const std::string& Host() const { return host_; }
  // Datagrams received so far.
  int Received() const { return received_.load(); }
  void SetDelay(std::chrono::milliseconds delay) { delayMs_.store(delay.count()); }
  // The exchanges answered so far, in order.
  std::vector<Exchange> Exchanges() const;
  // The bytes of the last datagram received.
  std::vector<unsigned char> LastRequest() const;

 private:
  struct Pending;
  void Serve();
  void Answer(const Pending& pending);

  Mode mode_;
  std::atomic<std::int64_t> delayMs_;
  std::string host_;
  int fd_ = -1;
  int otherFd_ = -1;
  int wakeFd_ = -1;
  std::atomic<int> received_{0};
  mutable std::mutex exchangesMutex_;
  std::vector<Exchange> exchanges_;
  std::vector<unsigned char> lastRequest_;
  std::thread thread_;
};

// A fresh loopback address on which nothing listens on port 4569: probes to it meet an ICMP
// port-unreachable.
std::string UnusedLoopbackHost();

// A host name that no resolver can answer and that never leaves the machine: its first label is
// longer than a DNS query can carry (63 bytes), so the lookup fails before any query is sent.
inline std::string UnresolvableHost() {
  return std::string(64, 'x') + ".invalid";
}

// What the sockets of the system the tests run on can show.
struct LoopbackFacts {
  bool arrivalsKernelStamped;    // the kernel stamps an answer's arrival
  bool respondersSideBySide;     // several responders can listen at once
  bool portUnreachableReported;  // an ICMP port-unreachable fails the wait
  int portUnreachableError;      // with this error code
};
LoopbackFacts Loopback();

}  // namespace vq::test
