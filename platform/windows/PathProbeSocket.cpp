#include "platform/PathProbeSocket.h"

// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <icmpapi.h>
// clang-format on

#include <algorithm>
#include <array>
#include <string>
#include <system_error>

#include "platform/Clock.h"
#include "platform/UdpClient.h"

namespace vq {
namespace {

constexpr DWORD EchoTimeoutMs = 1020;

[[noreturn]] void ThrowSystem(const std::string& what, DWORD code) {
  throw ESocketError(static_cast<int>(code),
                     what + ": " + std::system_category().message(static_cast<int>(code)));
}

}  // namespace

// Each probe is one echo request of its own, answered into its own buffer and signalled on its
// own event; the system's ICMP service sends it, so no administrator rights are needed.
struct PathProbeSocket::State {
  struct Probe {
    int number = 0;
    HANDLE event = nullptr;
    std::vector<unsigned char> reply;
    std::int64_t sentMonoNs = 0;
    std::int64_t sentRealNs = 0;
  };
  IPAddr target = 0;
  std::vector<unsigned char> payload;
  HANDLE icmp = INVALID_HANDLE_VALUE;
  std::vector<std::unique_ptr<Probe>> open;
  // Requests given up on still own their buffers until the handle is closed.
  std::vector<std::unique_ptr<Probe>> abandoned;
  int sent = 0;

  ~State() {
    // Closing the handle ends every request still in flight, so their buffers may go after it.
    if (icmp != INVALID_HANDLE_VALUE) IcmpCloseHandle(icmp);
    for (auto* list : {&open, &abandoned}) {
      for (const auto& probe : *list) CloseHandle(probe->event);
    }
  }
};

bool PathProbeSocket::SendsIcmp() {
  return true;
}

PathProbeSocket::PathProbeSocket(std::uint32_t target, std::uint16_t,
                                 std::span<const std::byte> payload)
    : state_(std::make_unique<State>()) {
  for (const std::byte b : payload) state_->payload.push_back(static_cast<unsigned char>(b));
  state_->target = target;
  state_->icmp = IcmpCreateFile();
  if (state_->icmp == INVALID_HANDLE_VALUE) ThrowSystem("IcmpCreateFile", GetLastError());
}

PathProbeSocket::~PathProbeSocket() = default;

int PathProbeSocket::Send(int ttl) {
  auto probe = std::make_unique<State::Probe>();
  probe->event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (probe->event == nullptr) ThrowSystem("CreateEvent", GetLastError());
  probe->reply.resize(sizeof(ICMP_ECHO_REPLY) + state_->payload.size() + 8 + 64);
  IP_OPTION_INFORMATION options{};
  options.Ttl = static_cast<UCHAR>(ttl);
  probe->sentMonoNs = MonotonicNowNs();
  probe->sentRealNs = RealtimeNowNs();
  const DWORD result =
      IcmpSendEcho2(state_->icmp, probe->event, nullptr, nullptr, state_->target,
                    state_->payload.data(), static_cast<WORD>(state_->payload.size()), &options,
                    probe->reply.data(), static_cast<DWORD>(probe->reply.size()), EchoTimeoutMs);
  if (result == 0 && GetLastError() != ERROR_IO_PENDING) {
    const DWORD code = GetLastError();
    CloseHandle(probe->event);
    ThrowSystem("IcmpSendEcho2", code);
  }
  // An answer already there (the call completed at once) has signalled the event too.
  probe->number = state_->sent++;
  const int number = probe->number;
  state_->open.push_back(std::move(probe));
  return number;
}

std::vector<PathAnswer> PathProbeSocket::Collect(std::int64_t deadlineNs) {
  std::vector<PathAnswer> answers;
  while (answers.empty() && !state_->open.empty()) {
    const std::int64_t remaining = deadlineNs - MonotonicNowNs();
    if (remaining <= 0) break;
    std::vector<HANDLE> events;
    const std::size_t watched = std::min<std::size_t>(state_->open.size(), MAXIMUM_WAIT_OBJECTS);
    for (std::size_t i = 0; i < watched; ++i) events.push_back(state_->open[i]->event);
    const DWORD waited =
        WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(), FALSE,
                               static_cast<DWORD>((remaining + 999'999) / 1'000'000));
    if (waited == WAIT_TIMEOUT) break;
    if (waited == WAIT_FAILED) ThrowSystem("WaitForMultipleObjects", GetLastError());
    std::vector<std::unique_ptr<State::Probe>> still;
    for (auto& probe : state_->open) {
      if (WaitForSingleObject(probe->event, 0) != WAIT_OBJECT_0) {
        still.push_back(std::move(probe));
        continue;
      }
      PathAnswer answer;
      answer.probe = probe->number;
      answer.sentMonoNs = probe->sentMonoNs;
      answer.sentRealNs = probe->sentRealNs;
      answer.seenMonoNs = MonotonicNowNs();
      answer.seenRealNs = RealtimeNowNs();
      const DWORD count =
          IcmpParseReplies(probe->reply.data(), static_cast<DWORD>(probe->reply.size()));
      const auto* reply = reinterpret_cast<const ICMP_ECHO_REPLY*>(probe->reply.data());
      bool known = count > 0;
      if (known) {
        answer.from = reply->Address;
        // The system's figure for an echo reply; for a router's answer its timer is not kept
        // alike by every version, so the wake-up's own clocks are used there. Only the
        // target's own echo reply is its answer. The system names each router's answer by a
        // status, without the ICMP code behind the statuses it folds together (an
        // administrative refusal among them).
        switch (reply->Status) {
          case IP_SUCCESS:
            answer.kind = PathAnswerKind::TargetReply;
            answer.systemRttMs = static_cast<double>(reply->RoundTripTime);
            known = reply->Address == state_->target;
            break;
          case IP_TTL_EXPIRED_TRANSIT:
            answer.kind = PathAnswerKind::TimeExceeded;
            break;
          case IP_DEST_NET_UNREACHABLE:
            answer.kind = PathAnswerKind::NetUnreachable;
            break;
          case IP_DEST_HOST_UNREACHABLE:
            answer.kind = PathAnswerKind::HostUnreachable;
            break;
          case IP_DEST_PORT_UNREACHABLE:
            answer.kind = PathAnswerKind::PortUnreachable;
            break;
          case IP_DEST_PROT_UNREACHABLE:
          case IP_DEST_UNREACHABLE:
            answer.kind = PathAnswerKind::OtherUnreachable;
            break;
          default:
            known = false;  // timed out, or a failure of the request itself
        }
      }
      CloseHandle(probe->event);
      if (known) answers.push_back(answer);
    }
    state_->open = std::move(still);
  }
  return answers;
}

void PathProbeSocket::CreditDatagramsFrom(int) {}

int PathProbeSocket::Unmatched() const {
  return 0;
}

void PathProbeSocket::Forget() {
  for (auto& probe : state_->open) state_->abandoned.push_back(std::move(probe));
  state_->open.clear();
}

int PathProbeSocket::Open() const {
  return static_cast<int>(state_->open.size());
}

}  // namespace vq
