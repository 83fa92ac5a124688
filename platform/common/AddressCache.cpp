/*
 * Keeps one looked-up address with its lookup time, handing it out only while younger than
 * LifetimeNs.
 */
#include "platform/AddressCache.h"

namespace vq {

std::optional<std::uint32_t> TAddressCache::Get(std::int64_t nowNs) const {
  // The limit itself counts as stale: an address kept at 0 ns is gone when read at exactly
  // LifetimeNs.
  if (!address_ || nowNs - resolvedAtNs_ >= LifetimeNs) return std::nullopt;
  return address_;
}

void TAddressCache::Keep(std::uint32_t address, std::int64_t resolvedAtNs) {
  address_ = address;
  resolvedAtNs_ = resolvedAtNs;
}

std::optional<std::int64_t> TAddressCache::ResolvedAtNs() const {
  if (!address_) return std::nullopt;
  return resolvedAtNs_;
}

}  // namespace vq
