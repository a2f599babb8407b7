// Test support: a stand-in for the title heap's MemAlloc, MemRealloc and MemFree, for tests of
// code that allocates through them without needing the real heap.
#pragma once

#include <cstring>
#include <map>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"

// A bump allocator: every block is 16-aligned, filled with 0x51 like a fresh title heap, and
// followed by a guard area that must stay intact; freed blocks are poisoned with 0xDD. Frees of
// anything but a live block are recorded as faults.
class FakeTitleHeap {
 public:
  static constexpr uint32_t kBase = 0x1000000;
  static constexpr uint32_t kEnd = 0x3000000;
  static constexpr uint32_t kGuard = 32;

  uint32_t alloc(uint32_t size) {
    uint32_t p = next_;
    uint32_t next = (p + size + kGuard + 15) & ~15u;
    if (next > kEnd || next < p) return 0;
    next_ = next;
    std::memset(guest_ptr(p), 0x51, size);
    std::memset(guest_ptr(p + size), 0xFD, kGuard);
    blocks_[p] = {size, true};
    return p;
  }
  void free(uint32_t p) {
    auto it = blocks_.find(p);
    if (it == blocks_.end() || !it->second.live) {
      faults_.push_back(p);
      return;
    }
    it->second.live = false;
    std::memset(guest_ptr(p), 0xDD, it->second.size);
  }
  uint32_t realloc(uint32_t p, uint32_t size) {
    uint32_t q = alloc(size);
    if (p != 0 && q != 0) {
      uint32_t old = blocks_.at(p).size;
      std::memmove(guest_ptr(q), guest_ptr(p), old < size ? old : size);
      free(p);
    }
    return q;
  }
  uint32_t size(uint32_t p) const { return blocks_.at(p).size; }
  bool live(uint32_t p) const {
    auto it = blocks_.find(p);
    return it != blocks_.end() && it->second.live;
  }
  int live_count() const {
    int n = 0;
    for (const auto& [p, b] : blocks_) n += b.live ? 1 : 0;
    return n;
  }
  // Blocks whose guard area was written.
  std::vector<uint32_t> overruns() const {
    std::vector<uint32_t> bad;
    for (const auto& [p, b] : blocks_) {
      for (uint32_t i = 0; i < kGuard; ++i) {
        if (ld8(p + b.size + i) != 0xFD) {
          bad.push_back(p);
          break;
        }
      }
    }
    return bad;
  }
  const std::vector<uint32_t>& faults() const { return faults_; }

 private:
  struct Block {
    uint32_t size;
    bool live;
  };
  uint32_t next_ = kBase;
  std::map<uint32_t, Block> blocks_;
  std::vector<uint32_t> faults_;
};

// A fixture whose MemAlloc (flags must be 0), MemRealloc and MemFree are fakes over a
// FakeTitleHeap; each test ends with a check that no block was overrun and nothing bad was freed.
class FakeTitleHeapTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    alloc_ =
        &fake(guest_addr::MemAlloc, "MemAlloc").does([this](GuestContext& g, const FakeCall& k) {
          EXPECT_EQ(k.args[1], 0u) << "allocation flags";
          g.g_eax = heap_.alloc(k.args[0]);
        });
    realloc_ = &fake(guest_addr::MemRealloc, "MemRealloc")
                    .does([this](GuestContext& g, const FakeCall& k) {
                      g.g_eax = heap_.realloc(k.args[0], k.args[1]);
                    });
    free_ = &fake(guest_addr::MemFree, "MemFree").does([this](GuestContext&, const FakeCall& k) {
      if (k.args[0] != 0) heap_.free(k.args[0]);
    });
  }
  void TearDown() override {
    EXPECT_THAT(heap_.overruns(), ::testing::ElementsAre()) << "blocks written past their end";
    EXPECT_THAT(heap_.faults(), ::testing::ElementsAre()) << "frees of blocks that are not live";
    GuestTest::TearDown();
  }

  FakeTitleHeap heap_;
  FakeGuestFunction* alloc_ = nullptr;
  FakeGuestFunction* realloc_ = nullptr;
  FakeGuestFunction* free_ = nullptr;
};
