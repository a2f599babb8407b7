/*
 * Drives the kind choice with scripted random numbers and records where the request ends up. The
 * fixture fakes the random source, the record pool and the pickup creator; choose() pushes the
 * seven arguments by hand and checks the stack afterwards. One test follows the generic kind
 * through its modes, the other compares the words of the pool request for fixed kinds.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_world_entities_4.h"

namespace kind_choice_test {

class KindChoiceTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatThreeTenths, 0.3f);
    stf32(guest_data::FloatHalf, 0.5f);
    random_ = &fake(guest_addr::Random_Int, "Random").does([this](GuestContext& g, const FakeCall&) {
      // An empty script yields 0, the lowest draw; for kind 0x11 in mode 1 that would cancel the
      // request.
      g.g_eax = draws_.empty() ? 0 : draws_.front();
      if (!draws_.empty()) draws_.erase(draws_.begin());
    });
    pool_ = &fake(guest_addr::RecordPool_Add, "Pool").pops(4).returns(0x99).does([this](GuestContext&, const FakeCall& k) {
      req_.clear();
      // The request sits on the callee's stack, so its 17 words (68 bytes) are copied while the
      // call is still running.
      for (uint32_t i = 0; i < 17; ++i) req_.push_back(ld32(k.args[0] + 4 * i));
    });
    create_ = &fake(guest_addr::Pickup_CreateForDropId, "Create").returns(1);
  }
  void choose(uint32_t kind, int32_t mode) {
    clear_calls();
    uint32_t esp0 = c.g_esp;
    // Pushed from last to first, so x ends up nearest the return address. The 7 is the value
    // argument.
    for (uint32_t w : {7u, static_cast<uint32_t>(mode), kind, bits(4.0f), bits(3.0f), bits(2.0f), bits(1.0f)}) c.push(w);
    c.call(kTestReturn, RandomDirectionAndIdChoice);
    // The callee leaves its seven arguments in place, 7 * 4 = 28 bytes, and the next line drops
    // them.
    EXPECT_EQ(c.g_esp, esp0 - 28);
    c.g_esp = esp0;
  }
  std::vector<uint32_t> draws_;
  std::vector<uint32_t> req_;
  FakeGuestFunction* random_;
  FakeGuestFunction* pool_;
  FakeGuestFunction* create_;
};

TEST_F(KindChoiceTest, GenericKindDrawsThenQueuesOrCreates) {
  struct Case {
    int32_t mode;
    std::vector<uint32_t> draws;
    bool queued;
    uint32_t created_kind;
  };
  // 74 is the last draw for kind 0x11 in mode 0, and 175 wraps to 75, the first for 0x12; both are
  // queued. Mode 3 draws nothing and passes the generic kind on unchanged.
  for (const Case& k : {Case{0, {74}, true, 0}, Case{0, {175}, true, 0}, Case{1, {99}, false, 0x5000000E},
                        Case{1, {50}, false, 0x5000000F}, Case{2, {75}, false, 0x5000001B},
                        Case{3, {}, false, 0x50000006}}) {
    draws_ = k.draws;
    choose(0x50000006, k.mode);
    if (k.queued) {
      EXPECT_EQ(call_log(), (std::vector<std::string>{"Random", "Pool"}));
    } else {
      EXPECT_EQ(create_->calls().back().args[0], k.created_kind);
      EXPECT_EQ(create_->calls().back().args[1], bits(1.0f));
      EXPECT_EQ(c.al(), 1u);
    }
  }
}

TEST_F(KindChoiceTest, PoolRequests) {
  // Kind 0x11, mode 0: amount 25, scale 1.5, no secondary.
  choose(0x50000011, 0);
  EXPECT_EQ(c.al(), 0x99u);
  EXPECT_EQ(pool_->call(0).ecx, guest_data::RecordPool);
  // Words 4 to 7 are the unnamed gap. Words 9 to 11 are the scales 0.45, 1.5 and 0.75, and word 16
  // holds the amount alone because the flags are 0 in mode 0.
  EXPECT_EQ(req_, (std::vector<uint32_t>{bits(1.0f), bits(2.0f), bits(3.0f), bits(4.0f), 0, 0, 0, 0, 0,
                                         bits(static_cast<float>(1.5 * static_cast<double>(0.3f))), bits(1.5f),
                                         bits(0.75f), 7, 0x40C90FDB, 0, 0, 25}));
  // Kind 0x11, mode 1: the secondary draw; scale 0 and flags 172.
  draws_ = {96};
  choose(0x50000011, 1);
  EXPECT_EQ(req_[10], bits(0.0f));
  EXPECT_EQ(req_[15], 0x51000014u);
  // Amount and flags are two 16-bit fields in one little-endian word, with the flags in the upper
  // half.
  EXPECT_EQ(req_[16], 25u | (172u << 16));
  draws_ = {80};
  choose(0x50000011, 1);
  EXPECT_EQ(req_[15], 0x5100001Cu);
  EXPECT_EQ(req_[16] & 0xFFFF, 5u);
  // 4 is the highest draw that cancels; the log then ends at the draw, with no pool call.
  draws_ = {4};
  choose(0x50000011, 1);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Random"}));
  EXPECT_EQ(c.al(), 0u);
  // Generic in mode 1 resolving to 0x11: two draws.
  draws_ = {30, 5};
  choose(0x50000006, 1);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Random", "Random", "Pool"}));
  EXPECT_EQ(req_[15], 0x5100001Bu);
  // Kind 0x12 in mode 1: scale 5; kind 0x18: amount 100 with its secondary.
  choose(0x50000012, 1);
  EXPECT_EQ(req_[10], bits(5.0f));
  EXPECT_EQ(req_[16], 50u | (172u << 16));
  choose(0x50000018, 0);
  EXPECT_EQ(req_[15], 0x51000018u);
  // Comparing the whole word also proves that the flags half is 0 outside mode 1.
  EXPECT_EQ(req_[16], 100u);
}

}  // namespace kind_choice_test
