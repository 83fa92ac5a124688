#pragma once

#include <cstdint>
#include <optional>

namespace vq {

// The IPv4 address a host resolved to, kept for a while so that not every datagram costs a
// name lookup, and not so long that a server that moved is lost: at most LifetimeNs from the
// lookup. Times are on the monotonic clock. One owner; not shared.
class TAddressCache {
 public:
  static constexpr std::int64_t LifetimeNs = 60'000'000'000;

  // The kept address, in network byte order, while it is younger than LifetimeNs at `nowNs`.
  std::optional<std::uint32_t> Get(std::int64_t nowNs) const;
  void Keep(std::uint32_t address, std::int64_t resolvedAtNs);
  void Forget() { address_.reset(); }
  // When the kept address was looked up; nothing when none is kept.
  std::optional<std::int64_t> ResolvedAtNs() const;

 private:
  std::optional<std::uint32_t> address_;
  std::int64_t resolvedAtNs_ = 0;
};

}  // namespace vq
