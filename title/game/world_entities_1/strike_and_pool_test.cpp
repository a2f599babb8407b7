/*
 * Runs the strike and pool-record routines of the world entities against faked callees and
 * compares the call order, the arguments and the resulting guest memory. The strike tests plant a
 * character whose vtable leads to a fake. The pool tests build on the same setup and chain four
 * fakes, each supplying what the routine needs for its next step. Records are copied out inside
 * the fakes, because the routines build them in guest locals that live only as long as the
 * routine's own scope.
 */
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_1/world_entity_fixture.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_1.h"
#include "title/symbols/game_world_entities_4.h"

namespace strike_and_pool_test {

using world_entity_fixture::kEnt;
using world_entity_fixture::kScene;

constexpr uint32_t kChar = 0x590000;
constexpr uint32_t kCharVt = 0x591000;
constexpr uint32_t kCharStrike = 0x592000;

class StrikeAndPoolTest : public world_entity_fixture::WorldEntityTest {
 protected:
  void SetUp() override {
    WorldEntityTest::SetUp();
    put_floats(guest_data::FloatThreeTenths, {0.3f});
    put_floats(guest_data::FloatHalf, {0.5f});
    st32(guest_data::ActiveCharacter, kChar);
    st32(kChar, kCharVt);
    // Vtable entries are four bytes wide, so slot 121 lies at byte 484 of the planted table.
    st32(kCharVt + 121 * 4, kCharStrike);
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
  }
};

TEST_F(StrikeAndPoolTest, StrikeHandsThePositionAndEndsTheAction) {
  slot(32).returns(0x44);
  slot(121);
  std::vector<float> pos;
  // Six stack arguments make the 24 bytes popped here. The fourth is the hit record, whose
  // position starts at byte 24.
  auto& strike = fake(kCharStrike, "Strike").pops(24).does([&](GuestContext&, const FakeCall& k) {
    pos = floats_at(k.args[3] + 24, 4);
  });
  EXPECT_EQ(call_this(WorldEntity_StrikeActiveCharacter, kEnt), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot32", "Strike", "slot121"}));
  EXPECT_EQ(strike.call(0).ecx, kChar);
  EXPECT_EQ(strike.call(0).args[0], 32u);
  EXPECT_EQ(strike.call(0).args[1], 0u);
  EXPECT_EQ(strike.call(0).args[2], 1u);
  EXPECT_EQ(strike.call(0).args[4], 0x44u);
  EXPECT_EQ(strike.call(0).args[5], 0u);
  EXPECT_EQ(pos, (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
}

TEST_F(StrikeAndPoolTest, NoStrikeWithoutCharacter) {
  st32(guest_data::ActiveCharacter, 0);
  EXPECT_EQ(call_this(WorldEntity_StrikeActiveCharacter, kEnt), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_TRUE(call_log().empty());
}

class PoolTest : public StrikeAndPoolTest {
 protected:
  void SetUp() override {
    StrikeAndPoolTest::SetUp();
    // Stands in for a successful query: the value 2.0 at byte 32 scales two record fields later,
    // and a nonzero al lets the routine go on.
    s75_ = &slot(75, 4).does([](GuestContext& g, const FakeCall& k) {
      stf32(k.args[0] + 32, 2.0f);
      g.g_eax = 1;
    });
    point_ = &fake(guest_addr::GameObject_GetPointPosition, "Point").pops(4).does([](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, std::vector<float>{5.0f, 6.5f, 7.0f, 1.0f}[i]);
    });
    // When found_ is set, the fake raises 0x40 in the flags byte at 66, so a test can tell whether
    // the routine keeps bits that the callee wrote into the record.
    refresh_ = &fake(guest_addr::TargetPoint_Refresh, "Refresh").does([this](GuestContext& g, const FakeCall& k) {
      st8(k.args[1] + 66, ld8(k.args[1] + 66) | (found_ ? 0x40 : 0));
      g.g_eax = found_ ? 1 : 0;
    });
    add_ = &fake(guest_addr::RecordPool_Add, "Add").pops(4).does([this](GuestContext&, const FakeCall& k) {
      record_.clear();
      for (uint32_t i = 0; i < 17; ++i) record_.push_back(ld32(k.args[0] + 4 * i));
    });
  }
  FakeGuestFunction *s75_ = nullptr, *point_ = nullptr, *refresh_ = nullptr, *add_ = nullptr;
  bool found_ = false;
  std::vector<uint32_t> record_;
};

TEST_F(PoolTest, RecordAtTheModelPoint) {
  EXPECT_EQ(call_this(WorldEntity_EmitPoolRecord, kEnt), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot75", "Point", "Refresh", "Add"}));
  EXPECT_EQ(point_->call(0).ecx, kEnt);
  EXPECT_EQ(refresh_->call(0).args[0], kEnt);
  EXPECT_EQ(add_->call(0).ecx, guest_data::RecordPool);
  ASSERT_EQ(record_.size(), 17u);
  auto f = [&](int i) {
    float v;
    std::memcpy(&v, &record_[i], 4);
    return v;
  };
  EXPECT_EQ(f(0), 5.0f);
  EXPECT_EQ(f(1), 2.0f);   // the scene object's y
  EXPECT_EQ(f(2), 7.0f);
  EXPECT_EQ(f(8), 4.5f);   // 6.5 - 2, from the point's y before it is replaced
  // The query value 2.0 times 0.3 gives 0.6 here, and times 0.5 gives the 1.0 in word 11.
  EXPECT_EQ(f(9), 0.6f);
  EXPECT_EQ(f(10), 2.0f);
  EXPECT_EQ(f(11), 1.0f);
  EXPECT_EQ(record_[12], 0u);
  EXPECT_EQ(record_[13], 0x40C90FDBu);
  EXPECT_EQ(record_[14], 0u);
  EXPECT_EQ(record_[15], 0u);
  EXPECT_EQ(record_[16], 0x00100019u);  // 25, then 16
}

TEST_F(PoolTest, FoundTargetClearsBitFour) {
  found_ = true;
  call_this(WorldEntity_EmitPoolRecord, kEnt);
  // The flags start as 0x10, the fake makes them 0x50, and the routine then clears 0x10, which
  // leaves 0x40 above the unchanged count 0x19.
  EXPECT_EQ(record_[16], 0x00400019u);
}

TEST_F(PoolTest, NoRecordWhenSlot75Refuses) {
  // Only the low byte is zero, so this passes only if the routine tests al and not the whole of
  // eax.
  s75_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0xFFFFFF00u; });
  c.g_eax = 0x12345678u;
  EXPECT_EQ(call_this(WorldEntity_EmitPoolRecord, kEnt), 0);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(call_log(), std::vector<std::string>{"slot75"});
}

}  // namespace strike_and_pool_test
