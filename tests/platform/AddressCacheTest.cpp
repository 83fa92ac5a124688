/*
 * Tests TAddressCache, which holds one resolved address together with the time it was resolved.
 * Get returns the address only while less than LifetimeNs has passed since then. Forget empties
 * the cache, and each Keep starts a new lifetime.
 */
#include "platform/AddressCache.h"

#include <gtest/gtest.h>

#include <optional>

namespace vq {
namespace {

constexpr std::int64_t Second = 1'000'000'000;

TEST(AddressCache, KeepsAnAddressForLessThanAMinute) {
  // Resolved at 7000 s. The cut-off is exact: LifetimeNs − 1 ns later the address is kept, and
  // exactly LifetimeNs later it is not.
  const std::int64_t resolvedAt = 7'000 * Second;
  struct Case {
    const char* name;
    std::int64_t nowNs;
    bool kept;
  };
  const Case cases[] = {
      {"at once", resolvedAt, true},
      {"a second later", resolvedAt + Second, true},
      {"just under a minute", resolvedAt + TAddressCache::LifetimeNs - 1, true},
      {"a minute later", resolvedAt + TAddressCache::LifetimeNs, false},
      {"an hour later", resolvedAt + 3600 * Second, false},
  };
  TAddressCache cache;
  cache.Keep(0x0100007f, resolvedAt);
  for (const Case& c : cases) {
    EXPECT_EQ(cache.Get(c.nowNs), c.kept ? std::optional(0x0100007fu) : std::nullopt) << c.name;
  }
  EXPECT_EQ(TAddressCache::LifetimeNs, 60 * Second);
}

TEST(AddressCache, IsEmptyUntilKeptAndAfterForget) {
  TAddressCache cache;
  // An empty cache answers nothing, even at time 0, and has no resolution time.
  EXPECT_FALSE(cache.Get(0).has_value());
  EXPECT_FALSE(cache.ResolvedAtNs().has_value());

  cache.Keep(0x0200007f, 5 * Second);
  EXPECT_EQ(cache.ResolvedAtNs(), 5 * Second);
  cache.Forget();
  EXPECT_FALSE(cache.Get(5 * Second).has_value());
  EXPECT_FALSE(cache.ResolvedAtNs().has_value());

  // A fresh lookup starts a fresh minute.
  cache.Keep(0x0300007f, 100 * Second);
  // The lifetime counts from the new Keep at 100 s, not from the earlier one at 5 s.
  EXPECT_EQ(cache.Get(100 * Second + TAddressCache::LifetimeNs - 1), 0x0300007fu);
  EXPECT_FALSE(cache.Get(100 * Second + TAddressCache::LifetimeNs).has_value());
}

}  // namespace
}  // namespace vq
