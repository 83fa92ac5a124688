// An IAX2 server stand-in for the server's namespace: answers every datagram on ADDRESS port
// 4569 with a 12-byte answer (each DELAY_MS after it came, whatever else is waiting), until
// SIGTERM or SIGINT, then prints how many it answered. The test support's responder keeps to
// loopback; this one serves an address of a namespace that the case itself made.
//   vq_iax_responder ADDRESS [DELAY_MS]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <deque>
#include <string>

namespace {

std::atomic<bool> stopping{false};

void Stop(int) {
  stopping.store(true);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: vq_iax_responder ADDRESS [DELAY_MS]\n");
    return 2;
  }
  const int delayMs = argc > 2 ? std::stoi(argv[2]) : 0;
  struct sigaction action {};
  action.sa_handler = Stop;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);

  sockaddr_in self{};
  self.sin_family = AF_INET;
  self.sin_port = htons(4569);
  if (inet_pton(AF_INET, argv[1], &self.sin_addr) != 1) {
    std::fprintf(stderr, "vq_iax_responder: not an address: %s\n", argv[1]);
    return 2;
  }
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&self), sizeof self) != 0) {
    std::perror("vq_iax_responder: bind");
    return 1;
  }
  std::printf("listening %s\n", argv[1]);
  std::fflush(stdout);
  // A PONG full frame: source call 0 with the full-frame bit, control frame, subclass 3.
  const std::array<unsigned char, 12> pong{0x80, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0x06, 0x03};
  int answered = 0;
  using Clock = std::chrono::steady_clock;
  struct Due {
    Clock::time_point at;
    sockaddr_in peer;
    socklen_t length;
  };
  std::deque<Due> waiting;  // in arrival order, so in the order they fall due
  while (!stopping.load()) {
    int waitMs = 200;
    if (!waiting.empty()) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(waiting.front().at - Clock::now());
      waitMs = static_cast<int>(std::max<long long>(0, left.count()));
    }
    pollfd watch{fd, POLLIN, 0};
    if (poll(&watch, 1, waitMs) > 0) {
      std::array<unsigned char, 2048> request;
      Due due{Clock::now() + std::chrono::milliseconds{delayMs}, {}, sizeof(sockaddr_in)};
      if (recvfrom(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&due.peer),
                   &due.length) >= 0)
        waiting.push_back(due);
    }
    while (!waiting.empty() && waiting.front().at <= Clock::now()) {
      const Due& due = waiting.front();
      sendto(fd, pong.data(), pong.size(), 0, reinterpret_cast<const sockaddr*>(&due.peer),
             due.length);
      ++answered;
      waiting.pop_front();
    }
  }
  close(fd);
  std::fprintf(stderr, "answered %d\n", answered);
  return 0;
}
