/*
 * Runs the two phase senders, the cycle selector's receiver and its serializer on hand-laid guest
 * memory, with the engine calls around them replaced by fakes. The fixture's list creator hands
 * back a fixed list whose data pointer leads to one pair, and the notify fake copies that pair at
 * every send. The tests then compare the recorded sends, the call log and the words left in the
 * object with values worked out in the test itself.
 */
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_scene_setters.h"

namespace phase_broadcast_test {

// Blocks lie 0x10000 bytes apart, so the object's fields, which reach past offset 1056, cannot run
// into the list or its pair.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kList = 0x510000;
constexpr uint32_t kData = 0x520000;
constexpr uint32_t kStream = 0x530000;

// Shares one list and one object address between the tests; sent_ collects the sends in slot order
// and has to be cleared before a second update in the same test.
class PhaseBroadcastTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The senders read these constants from guest memory, so they must be set before any update
    // runs. The spacing is an eighth of a turn, so eight slots cover one whole turn.
    stf32(guest_data::FloatQuarterPi, 0.7853982f);
    stf32(guest_data::FloatTwoPi, 6.2831855f);
    stf64(guest_data::DoubleTwoPi, 2.0 * std::numbers::pi);
    // The word at offset 24 is the data pointer through which the senders and the receiver reach
    // the pair: key at +0, value at +4.
    st32(kList + 24, kData);
  }
  FakeGuestFunction& create_ =
      fake(guest_addr::SmallRecord28_Create, "Create").pops(4).returns(kList);
  FakeGuestFunction& fill_ = fake(guest_addr::PairArray_AppendIndices, "Fill").pops(4);
  FakeGuestFunction& dtor_ = fake(guest_addr::SmallRecord28_dtor, "Dtor");
  FakeGuestFunction& free_ = fake(guest_addr::MemFree, "MemFree");
  // Each send: slot, message and the pair at the time of the call.
  struct Sent {
    uint32_t slot, message, key;
    float value;
  };
  std::vector<Sent> sent_;
  // All eight sends reuse the same pair, so its key and value are copied during the call; after
  // the loop only slot 7's value would be left. The 16 bytes popped are the four arguments.
  FakeGuestFunction& notify_ =
      fake(guest_addr::ListenerRegistry_NotifyAttachment, "Notify")
          .pops(16)
          .does([this](GuestContext&, const FakeCall& call) {
            EXPECT_EQ(call.ecx, guest_data::ListenerRegistry);
            EXPECT_EQ(call.args[0], kObj);
            EXPECT_EQ(call.args[1], kList);
            sent_.push_back({call.args[2], call.args[3], ld32(kData), ldf32(kData + 4)});
          });
};

// Speed is at 1020 and phase at 1024. Running gives 1.0 + 0.5 = 1.5, stopped stays at 1.0; in both
// passes slot 7 is the one that passes a turn, for example 1.5 + 7 * 0.785 = 6.998, sent as 0.715.
TEST_F(PhaseBroadcastTest, BroadcasterAdvancesWhenRunningAndWrapsPastOneTurn) {
  for (bool running : {true, false}) {
    sent_.clear();
    st32(kObj + 956, running ? 1 : 0);
    stf32(kObj + 1020, 0.5f);
    stf32(kObj + 1024, 1.0f);
    clear_calls();
    EXPECT_EQ(call_this(PhaseBroadcaster_Update, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    float a = running ? 1.5f : 1.0f;
    EXPECT_EQ(ldf32(kObj + 1024), a);
    ASSERT_EQ(sent_.size(), 8u);
    for (uint32_t slot = 0; slot < 8; ++slot) {
      EXPECT_EQ(sent_[slot].slot, slot);
      EXPECT_EQ(sent_[slot].message, 0u);
      EXPECT_EQ(sent_[slot].key, 0x48000003u);
      EXPECT_EQ(sent_[slot].value, a) << slot;
      // Repeats the sender's float steps in the same order, so the values can be compared exactly,
      // without a tolerance.
      a = a + 0.7853982f;
      if (a > 6.2831855f) a = a - 6.2831855f;
    }
    EXPECT_EQ(create_.call(0).args[0], 1u);
    EXPECT_EQ(fill_.call(0).ecx, kList);
    EXPECT_EQ(fill_.call(0).args[0], 1u);
    EXPECT_EQ(dtor_.call(0).ecx, kList);
    EXPECT_EQ(free_.call(0).args[0], kList);
  }
  // Running from just under a turn: the second slot wraps to a small phase.
  sent_.clear();
  st32(kObj + 956, 0);
  stf32(kObj + 1024, 6.0f);
  call_this(PhaseBroadcaster_Update, kObj);
  // Bit 0 is clear, so the phase stays 6.0 and slot 1 gets 6.785 - 6.283, about 0.502.
  EXPECT_EQ(sent_[1].value, (6.0f + 0.7853982f) - 6.2831855f);
}

TEST_F(PhaseBroadcastTest, ClockPhasesSendOneWhereASlotWrapped) {
  stf32(guest_data::GameClock, 3.5f);  // a = 7.0: slot 0 is 7 - 2 pi
  // Stored phases from the last update: slot 0 was near the end of a turn, the others low.
  put_floats(kObj + 1028, {6.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 100.0f});
  EXPECT_EQ(call_this(TimerObjectA_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  ASSERT_EQ(sent_.size(), 8u);
  float a = 7.0f;
  for (uint32_t slot = 0; slot < 8; ++slot) {
    float r = static_cast<float>(std::fmod(static_cast<double>(a), 2.0 * std::numbers::pi));
    EXPECT_EQ(sent_[slot].value, r) << slot;
    EXPECT_EQ(ldf32(kObj + 1028 + 4 * slot), r);
    a = a + 0.7853982f;
  }
  std::vector<uint32_t> messages;
  for (const Sent& s : sent_) messages.push_back(s.message);
  EXPECT_EQ(messages, (std::vector<uint32_t>{1, 0, 0, 0, 0, 0, 0, 1}));
  // A negative clock gives negative remainders (the sign of the dividend).
  sent_.clear();
  stf32(guest_data::GameClock, -1.0f);
  call_this(TimerObjectA_Update, kObj);
  EXPECT_EQ(sent_[0].value, -2.0f);
}

// A log holding only Create shows that nothing is filled, sent or freed for a null list, while the
// result is still 2 and the stored 9.0 survives.
TEST_F(PhaseBroadcastTest, WithoutAListNothingIsSent) {
  create_.returns(0);
  stf32(kObj + 1024, 1.0f);
  put_floats(kObj + 1028, {9.0f});
  for (GuestFn fn : {PhaseBroadcaster_Update, TimerObjectA_Update}) {
    clear_calls();
    call_this(fn, kObj);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Create"}));
  }
  EXPECT_EQ(ldf32(kObj + 1028), 9.0f);
}

// With five positions, 4 + 3 = 7 wraps to 2, and 1 - 13 = -12 leaves remainder -2, which becomes
// 3. Steps are cut towards zero, so 2.9 moves by 2 and -2.9 by -2. Messages other than 1, or a
// null list, leave the index alone.
TEST_F(PhaseBroadcastTest, ReceiveMovesTheIndexAndWrapsIntoRange) {
  struct Case {
    uint32_t message;
    bool list;
    uint32_t index;
    float step;
    uint32_t want;
  } cases[] = {
      {1, true, 4, 3.0f, 2},  {1, true, 0, -1.0f, 4},  {1, true, 2, 2.9f, 4},
      {1, true, 2, -2.9f, 0}, {1, true, 0, 5.0f, 0},   {1, true, 0, -5.0f, 0},
      {1, true, 3, 12.0f, 0}, {1, true, 1, -13.0f, 3}, {0, true, 1, 2.0f, 1},
      {2, true, 1, 2.0f, 1},  {1, false, 1, 2.0f, 1},
  };
  for (const Case& k : cases) {
    st32(kObj + 1052, 5);
    st32(kObj + 1056, k.index);
    stf32(kData + 4, k.step);
    EXPECT_EQ(call_this(CycleSelectorObject_Receive, kObj, k.message, k.list ? kList : 0u), 8);
    EXPECT_EQ(ld32(kObj + 1056), k.want) << k.index << " " << k.step;
  }
}

// The fake stream moves no data; what is checked is the mask 15 and that the index's address, not
// its value, is passed, which lets one call serve both saving and loading.
TEST_F(PhaseBroadcastTest, SerializeSavesTheLowFourBitsOfTheIndex) {
  fake(guest_addr::GetBitStream, "GetBitStream").returns(kStream);
  auto& bits = fake(guest_addr::BitStream_SerializeBits, "SerializeBits").pops(8);
  EXPECT_EQ(call_this(CycleSelectorObject_Serialize, kObj), 0);
  EXPECT_EQ(bits.call(0).ecx, kStream);
  EXPECT_EQ(bits.call(0).args[0], 15u);
  EXPECT_EQ(bits.call(0).args[1], kObj + 1056);
}

}  // namespace phase_broadcast_test
