// The runtime's reader/writer lock: what each mode lets in beside it, and many locks used at once
// by exclusive and shared holders, with try-locks, from their first use on.
#include "runtime/core/shared_mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/testing/test_wait.h"

namespace {

// What another thread's try-locks get beside a hold of this thread.
struct Beside {
  bool exclusive = false;
  bool shared = false;
};

Beside try_beside(SharedMutex& lock) {
  Beside got;
  std::thread([&] {
    got.exclusive = lock.try_lock();
    if (got.exclusive) lock.unlock();
    got.shared = lock.try_lock_shared();
    if (got.shared) lock.unlock_shared();
  }).join();
  return got;
}

TEST(SharedMutexTest, AnExclusiveHoldKeepsEveryOtherOutAndASharedHoldOnlyExclusiveOnes) {
  SharedMutex lock;
  Beside got = try_beside(lock);
  EXPECT_TRUE(got.exclusive) << "a free lock";
  EXPECT_TRUE(got.shared) << "a free lock";
  {
    const std::unique_lock<SharedMutex> hold(lock);
    got = try_beside(lock);
    EXPECT_FALSE(got.exclusive) << "beside an exclusive hold";
    EXPECT_FALSE(got.shared) << "beside an exclusive hold";
  }
  {
    const std::shared_lock<SharedMutex> hold(lock);
    got = try_beside(lock);
    EXPECT_FALSE(got.exclusive) << "beside a shared hold";
    EXPECT_TRUE(got.shared) << "beside a shared hold";
  }
  got = try_beside(lock);
  EXPECT_TRUE(got.exclusive) << "a lock freed again";
  EXPECT_TRUE(got.shared) << "a lock freed again";
}

constexpr int kLocks = 128;
constexpr int kRounds = 100;  // each over fresh locks, first used by all holders at once
constexpr int kPasses = 10;   // over every lock of a round
constexpr int kHolders = 3;   // two exclusive, one shared

// One lock and the holders that are inside it.
struct Guarded {
  SharedMutex lock;
  std::atomic<int> exclusive{0};
  std::atomic<int> shared{0};
};

// What the holders share. On the heap and theirs too: a holder that never gets its lock outlives
// the test.
struct Stress {
  std::vector<Guarded> locks{static_cast<size_t>(kLocks) * kRounds};
  std::atomic<int> arrived{0};  // holders at the start of a round, summed over the rounds
  std::atomic<int> rounds_done[kHolders] = {};
  std::atomic<int> done{0};
  std::atomic<int> overlaps{0};  // holds seen beside an exclusive hold of the same lock
  std::atomic<bool> abandoned{false};
};

// Inside an exclusive hold: nobody else is, for a few looks.
void inside_exclusive(Stress& s, Guarded& g) {
  if (g.exclusive.fetch_add(1) != 0) s.overlaps.fetch_add(1);
  for (int look = 0; look < 4; ++look) {
    if (g.shared.load() != 0) {
      s.overlaps.fetch_add(1);
      break;
    }
  }
  g.exclusive.fetch_sub(1);
}

// Inside a shared hold: no exclusive holder is, for a few looks.
void inside_shared(Stress& s, Guarded& g) {
  g.shared.fetch_add(1);
  for (int look = 0; look < 4; ++look) {
    if (g.exclusive.load() != 0) {
      s.overlaps.fetch_add(1);
      break;
    }
  }
  g.shared.fetch_sub(1);
}

// Holder `id` (0 and 1 exclusive, 2 shared) goes round after round over the round's locks, each
// holder in an order of its own, every third take a try-lock.
void hold_in_turn(Stress& s, int id) {
  const bool exclusive = id < 2;
  const int step = 2 * id + 1;  // odd: every lock once a pass
  for (int round = 0; round < kRounds; ++round) {
    s.arrived.fetch_add(1);
    while (s.arrived.load() < kHolders * (round + 1)) {
      if (s.abandoned.load()) return;
      std::this_thread::yield();
    }
    Guarded* locks = &s.locks[static_cast<size_t>(round) * kLocks];
    for (int pass = 0; pass < kPasses; ++pass) {
      for (int i = 0; i < kLocks; ++i) {
        Guarded& g = locks[(i * step + id * 37) % kLocks];
        const bool attempt = (pass + i + id) % 3 == 0;
        if (exclusive && attempt) {
          const std::unique_lock<SharedMutex> hold(g.lock, std::try_to_lock);
          if (hold.owns_lock()) inside_exclusive(s, g);
        } else if (exclusive) {
          const std::unique_lock<SharedMutex> hold(g.lock);
          inside_exclusive(s, g);
        } else if (attempt) {
          const std::shared_lock<SharedMutex> hold(g.lock, std::try_to_lock);
          if (hold.owns_lock()) inside_shared(s, g);
        } else {
          const std::shared_lock<SharedMutex> hold(g.lock);
          inside_shared(s, g);
        }
      }
    }
    s.rounds_done[id].fetch_add(1);
  }
  s.done.fetch_add(1);
}

TEST(SharedMutexTest, ManyLocksHeldExclusiveAndSharedAtOnceExcludeAndAllEnd) {
  const auto s = std::make_shared<Stress>();
  std::vector<std::thread> holders;
  for (int id = 0; id < kHolders; ++id) holders.emplace_back([s, id] { hold_in_turn(*s, id); });
  const ::testing::AssertionResult ended = wait_until([&](std::string& seen) {
    seen = "rounds done by the holders:";
    for (const auto& r : s->rounds_done) seen += " " + std::to_string(r.load());
    seen += " of " + std::to_string(kRounds);
    return s->done.load() == kHolders;
  });
  EXPECT_TRUE(ended) << "a holder waits for a lock that nobody holds";
  if (!ended) {
    // The holders stuck in a lock keep what they share; the others stop.
    s->abandoned = true;
    for (auto& h : holders) h.detach();
  } else {
    for (auto& h : holders) h.join();
  }
  EXPECT_EQ(s->overlaps.load(), 0) << "holds beside an exclusive hold of the same lock";
}

}  // namespace
