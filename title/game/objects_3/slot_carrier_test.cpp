/*
 * Drives the carrier through its life with a hand-built object, scene, node and jump table. Each
 * test writes the state or slot it needs, sends updates or messages through two small helpers, and
 * reads positions, fields and recorded calls. The fixture's numbers are chosen so that one update
 * moves the carrier by exactly one unit, which lets the movement tests compare exact floats. The
 * ring is checked twice, once against ordinary sine and cosine values and once bit by bit.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_3.h"

namespace slot_carrier_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kNode = 0x520000;
constexpr uint32_t kVtable = 0x530000;
constexpr uint32_t kParam = 0x540000;
constexpr uint32_t kPairs = 0x541000;
constexpr uint32_t kData = 0x550000;
constexpr uint32_t kDataVtable = 0x551000;
constexpr uint32_t kDataNode = 0x552000;
constexpr uint32_t kOtherDesc = 0x553000;

class SlotCarrierTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    uint32_t u = guest_addr::SlotCarrierObject_Update;
    // Seven entries for states 0 to 6: state 1 waits, states 2 and 4 move, and the others are
    // idle. They must be in place before any update, since the update dispatches through them.
    put_words(guest_data::SlotCarrierObject_Update_JumpTable,
              {u + 0x35C, u + 0x22, u + 0x63, u + 0x35C, u + 0x63, u + 0x35C, u + 0x35C});
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    stf32(guest_data::GameClock, 30.0f);
    st32(kObj, kVtable);
    st32(kObj + 4, kScene);
    st32(kObj + 16, kNode);
    // The base point of the movement, read from the node at offsets 4 to 12.
    put_floats(kNode + 4, {1.0f, 2.0f, 3.0f});
    stf32(kObj + 1036, 2.0f);  // one unit per update
    stf32(kObj + 1040, 6.25f); // rise 2.5
    notify_ = &fake(guest_addr::ListenerRegistry_NotifySlot, "Notify").pops(12);
    place_ = &fake(guest_addr::SlotCarrierObject_PlaceSlotObject, "Place");
    // The real function leaves its result on the x87 stack, where the update pops it, so the fake
    // has to push exactly one value per call.
    fake(guest_addr::DistanceSquared3D, "Distance3D").does([](GuestContext& g, const FakeCall& k) {
      double s = 0;
      for (uint32_t i = 0; i < 3; ++i) {
        double d = static_cast<double>(ldf32(k.args[0] + 4 * i)) - ldf32(k.args[1] + 4 * i);
        s += d * d;
      }
      g.fpush(s);
    });
    sound_ = &fake(guest_addr::Sound_StartAtObject, "Sound");
  }
  uint32_t update() {
    // Set before each update, so a later 0 proves that this update moved the carrier and a
    // remaining 1 that it did not.
    st8(kScene + 126, 1);
    EXPECT_EQ(call_this(SlotCarrierObject_Update, kObj), 0);
    return c.g_eax;
  }
  uint32_t receive(uint32_t message, uint32_t param = 0) {
    // The result is the number of argument bytes popped, 12 for the three words, not the value in
    // EAX.
    return static_cast<uint32_t>(call_this(SlotCarrierObject_Receive, kObj, message, param, 0u));
  }
  std::vector<float> pos() const { return floats_at(kScene + 200, 4); }
  FakeGuestFunction *notify_ = nullptr, *place_ = nullptr, *sound_ = nullptr;
  // The ring's creations and launches, recorded: positions, directions and the creation record.
  FakeGuestFunction& fake_ring() {
    // Cleared on each call so that a second run starts with empty lists; the creation record is
    // taken only from the first object after that.
    ring_positions_.clear();
    ring_directions_.clear();
    ring_record_.clear();
    auto& create = fake(guest_addr::ObjectFactory_Create, "Create").pops(20).returns(0x570000).does(
        [this](GuestContext&, const FakeCall& k) {
          ring_positions_.push_back(floats_at(k.args[2], 4));
          if (ring_record_.empty()) {
            for (uint32_t i = 0; i < 12; ++i) ring_record_.push_back(ld32(k.args[4] + 4 * i));
          }
        });
    fake(guest_addr::LaunchedObject_Launch, "Launch").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { ring_directions_.push_back(floats_at(k.args[0], 4)); });
    return create;
  }
  std::vector<std::vector<float>> ring_positions_, ring_directions_;
  std::vector<uint32_t> ring_record_;
};

TEST_F(SlotCarrierTest, CreateAndStart) {
  // A zero result from the allocator comes first in each round, so creation must return 0 and do
  // nothing with it.
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  fake(guest_addr::GameObject_Construct, "GameObject_Construct");
  for (GuestFn fn : {SlotCarrierObject_Create, SlotCarrierObject_CreateStub}) {
    alloc.returns(0);
    call_std(fn);
    EXPECT_EQ(c.g_eax, 0u);
    alloc.returns(kObj);
    call_std(fn);
    EXPECT_EQ(c.g_eax, kObj);
    EXPECT_EQ(ld32(kObj), guest_data::SlotCarrierObject_vtable);
    // The timer begins with nothing remaining and with the fixture's clock of 30 as its last
    // reading.
    EXPECT_EQ(floats_at(kObj + 1048, 2), (std::vector<float>{0.0f, 30.0f}));
  }
  EXPECT_EQ(alloc.call(0).args[0], 1056u);
  st32(kObj, kVtable);
  st32(kVtable + 4 * 37, 0x600000);
  fake(0x600000, "Slot37").pops(8);
  auto& model = fake(guest_addr::Object_CreateModelFromMember16, "Model").returns(1);
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  st32(kNode + 36, 0x44);
  // Speed 3.0 is copied as it is, while the rise of 1.5 must be stored as 2.25. The third float
  // checked below is the distance, reset to 0.
  put_floats(kNode + 52, {3.0f, 1.5f});
  EXPECT_EQ(call_this(SlotCarrierObject_Start, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(lds32(kObj + 1024), -1);
  EXPECT_EQ(ld32(kObj + 1032), 0x44u);
  EXPECT_EQ(floats_at(kObj + 1036, 3), (std::vector<float>{3.0f, 2.25f, 0.0f}));
  EXPECT_EQ(mask.call(0).args[1], 3u);
  // Either missing piece alone, first the model and then the node, must turn the result into -1.
  model.returns(0);
  call_this(SlotCarrierObject_Start, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  model.returns(1);
  st32(kObj + 16, 0);
  call_this(SlotCarrierObject_Start, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

TEST_F(SlotCarrierTest, RisesToTheTopAndSinksPastTheBase) {
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 0.0f});
  // State 4 is rising. From height 2 the updates try 3, 4 and 5, and the last is pulled back to
  // 4.5.
  st32(kObj + 1020, 4);
  EXPECT_EQ(update(), 2u);
  EXPECT_EQ(pos(), (std::vector<float>{1.0f, 3.0f, 3.0f, 0.0f}));
  EXPECT_FLOAT_EQ(ldf32(kObj + 1044), 1.0f);
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(place_->call(0).ecx, kObj);
  update();
  update();  // 3 units up: past 2.5, snapped to the top
  EXPECT_EQ(pos(), (std::vector<float>{1.0f, 4.5f, 3.0f, 0.0f}));
  EXPECT_EQ(ld32(kObj + 1020), 5u);
  // The distance belongs to the corrected point, 2.5 squared, and not to the 9 of the step that
  // overshot.
  EXPECT_FLOAT_EQ(ldf32(kObj + 1044), 6.25f);
  update();  // state 5: idle
  EXPECT_EQ(ld8(kScene + 126), 1u);
  // State 2 is sinking, entered here by hand from the top, with the stored distance still at 6.25.
  // Two steps lead from 4.5 to 2.5 without any notification.
  st32(kObj + 1020, 2);
  update();
  update();
  EXPECT_EQ(pos(), (std::vector<float>{1.0f, 2.5f, 3.0f, 0.0f}));
  EXPECT_TRUE(notify_->calls().empty());
  update();  // 1.5: 0.25 is not greater than 0.25... then 0.5 below: greater, snapped
  update();
  EXPECT_EQ(pos(), (std::vector<float>{1.0f, 2.0f, 3.0f, 0.0f}));
  EXPECT_EQ(ld32(kObj + 1020), 3u);
  // The snap stores a distance of exactly 0 along with the base position.
  EXPECT_EQ(ld32(kObj + 1044), 0u);
  ASSERT_EQ(notify_->calls().size(), 1u);
  EXPECT_EQ(notify_->call(0).args[1], 0x20u);
  EXPECT_EQ(notify_->call(0).args[2], 0u);
}

TEST_F(SlotCarrierTest, WaitEndsWithTheArrivalAndHighStatesFail) {
  st32(kObj + 1020, 1);
  // AL at 1 means the timer is still running, so the first update must leave the state at 1.
  auto& tick = fake(guest_addr::CountdownTimer_TickRunning, "Tick").does(
      [](GuestContext& g, const FakeCall&) { g.set_al(1); });
  update();
  EXPECT_EQ(ld32(kObj + 1020), 1u);
  EXPECT_EQ(tick.call(0).ecx, kObj + 1048);
  tick.does([](GuestContext& g, const FakeCall&) { g.set_al(0); });
  update();
  // The end of the wait leads to sinking, with the arrival sound and message 0x10 sent along the
  // way.
  EXPECT_EQ(ld32(kObj + 1020), 2u);
  EXPECT_EQ(sound_->call(0).args[0], 0x1AF005A6u);
  EXPECT_EQ(notify_->call(0).args[1], 0x10u);
  // State 7 is the first one outside the table and must be refused with -1.
  st32(kObj + 1020, 7);
  EXPECT_EQ(update(), 0xFFFFFFFFu);
}

TEST_F(SlotCarrierTest, MessageOneTwentyEightPicksTheSlotAndStartsTheWait) {
  constexpr uint32_t kChild = 0x560000;
  auto& child = fake(guest_addr::RegisteredObject_GetResourceChild, "Child").pops(4).returns(kChild);
  auto& data = fake(guest_addr::RegisteredObject_GetResourceData, "Data").pops(8).returns(0);
  // The message's record holds at offset 24 a pointer to a second block, whose word at offset 4 is
  // the slot number.
  st32(kParam + 24, kPairs);
  st32(kPairs + 4, 3);
  EXPECT_EQ(receive(128, kParam), 12u);
  EXPECT_EQ(ld32(kObj + 1024), 3u);
  EXPECT_EQ(child.call(0).args[0], 3u);
  // The child's word at 16 is its load state, which has to be raised to 1 along with the request
  // for the data.
  EXPECT_EQ(ld32(kChild + 16), 1u);
  EXPECT_EQ(data.call(0).args[0], 3u);
  EXPECT_EQ(data.call(0).args[1], 1u);
  EXPECT_EQ(ld32(kObj + 1020), 1u);
  // The wait lasts 1.0 second and is counted from the present clock of 30.
  EXPECT_EQ(floats_at(kObj + 1048, 2), (std::vector<float>{1.0f, 30.0f}));
  st32(kObj + 1020, 0);
  receive(128, 0);  // null parameter keeps the slot, still waits
  EXPECT_EQ(ld32(kObj + 1024), 3u);
  EXPECT_EQ(ld32(kObj + 1020), 1u);
  EXPECT_EQ(child.calls().size(), 1u);
}

TEST_F(SlotCarrierTest, ReleaseRiseAndRingMessages) {
  // Slot 2 is a carried slot, so message 4096 changes the state to 6 and names that slot in its
  // notification.
  st32(kObj + 1024, 2);
  receive(4096);
  EXPECT_EQ(ld32(kObj + 1020), 6u);
  EXPECT_EQ(notify_->calls().back().args[1], 2u);
  EXPECT_EQ(notify_->calls().back().args[2], 2u);
  // For a carried slot, message 16 means rising and sends nothing.
  receive(16);
  EXPECT_EQ(ld32(kObj + 1020), 4u);
  st32(kObj + 1020, 0);
  // With no slot chosen, message 16 must leave the state at 0 and only send message 32 to slot 0.
  st32(kObj + 1024, 0xFFFFFFFFu);
  receive(16);
  EXPECT_EQ(ld32(kObj + 1020), 0u);
  EXPECT_EQ(notify_->calls().back().args[1], 32u);
  EXPECT_EQ(notify_->calls().back().args[2], 0u);
  // Slot 6: the ring of five launched objects first.
  st32(kObj + 1024, 6);
  // An angle step of 0.5 puts the fifth object at 2.0 radians, and the direction factor of 3
  // differs from the ring radius of 2, so the two cannot be mixed up unnoticed.
  stf32(guest_data::Float_3003A0, 0.5f);
  stf32(guest_data::Float_2F0AA4, 3.0f);
  put_floats(kScene + 200, {10.0f, 1.0f, 20.0f, 1.0f});
  auto& create = fake_ring();
  std::vector<std::vector<float>>& positions = ring_positions_;
  std::vector<std::vector<float>>& directions = ring_directions_;
  std::vector<uint32_t>& record = ring_record_;
  receive(16);
  ASSERT_EQ(create.calls().size(), 5u);
  EXPECT_EQ(create.call(0).args[0], 0x41000175u);
  EXPECT_EQ(create.call(0).args[1], 0x41000001u);
  // Sampled entries of the record: the leading integer, one float compared by its bits, and two
  // IDs from its tail.
  EXPECT_EQ(record[0], 2u);
  EXPECT_EQ(record[1], bits(625.0f));
  EXPECT_EQ(record[9], 0x010000EDu);
  EXPECT_EQ(record[11], 0x02000220u);
  for (uint32_t i = 0; i < 5; ++i) {
    double a = 0.5 * i;
    EXPECT_NEAR(positions[i][0], 10.0 + 2 * std::sin(a), 1e-5);
    EXPECT_FLOAT_EQ(positions[i][1], 1.0f);
    EXPECT_NEAR(positions[i][2], 20.0 + 2 * std::cos(a), 1e-5);
    EXPECT_NEAR(directions[i][0], 3 * std::sin(a), 1e-5);
    EXPECT_FLOAT_EQ(directions[i][1], 0.4f);
    EXPECT_NEAR(directions[i][2], 3 * std::cos(a), 1e-5);
  }
  // The notification has to be the last call, after all five launches.
  EXPECT_EQ(call_log().back(), "Notify");
}

TEST_F(SlotCarrierTest, RingAngleStaysOnTheStackThroughSineAndCosine) {
  // a = i x step stays on the x87 stack into FSIN and FCOS; 2 s and 2 c are kept for the sums. All
  // angles below pi/4. Expected bits from a separate model with exact fractions, each x87 step
  // rounded to 53 or 24 bits, the sine and cosine from the C library, each store to a float.
  stf32(guest_data::Float_3003A0, 0x1.827cdcp-3f);
  stf32(guest_data::Float_2F0AA4, 0x1.a10120p+1f);
  put_floats(kScene + 200, {0x1.3b41bep+0f, 1.0f, 0x1.0c5146p+0f, 1.0f});
  struct Case {
    uint16_t cw;
    uint32_t ring[5][4];  // position x, position z, direction x, direction z
  };
  const Case cases[] = {
      {0x037F, {{0x3f9da0df, 0x40431452, 0x0, 0x40508090}, {0x3fcda733, 0x4040ce90, 0x3f1c750b, 0x404cccec},
                {0x3ffbf8fd, 0x403a11f2, 0x3f99adf3, 0x4041d3a8}, {0x40137898, 0x402f1bb5, 0x3fdfac6f, 0x402ff882},
                {0x4026849b, 0x40204f7d, 0x400edcde, 0x4017ddcb}}},
      {0x007F, {{0x3f9da0df, 0x40431452, 0x0, 0x40508090}, {0x3fcda734, 0x4040ce90, 0x3f1c750b, 0x404cccec},
                {0x3ffbf8fc, 0x403a11f2, 0x3f99adf3, 0x4041d3a8}, {0x40137898, 0x402f1bb5, 0x3fdfac6e, 0x402ff882},
                {0x4026849b, 0x40204f7e, 0x400edcde, 0x4017ddcb}}},
  };
  // Some entries differ in their last bit between the two control words. The second object's x,
  // for instance, ends in 33 under the first and in 34 under the second, so rounding the steps the
  // same way for both would fail.
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    fake_ring();
    EXPECT_EQ(call_this(SlotCarrierObject_SpawnRing, kObj), 0);
    ASSERT_EQ(ring_positions_.size(), 5u);
    ASSERT_EQ(ring_directions_.size(), 5u);
    for (int i = 0; i < 5; ++i) {
      const std::vector<float>& p = ring_positions_[i];
      const std::vector<float>& d = ring_directions_[i];
      // The second components are left out, as they do not depend on the angle.
      EXPECT_EQ((std::vector<uint32_t>{bits(p[0]), bits(p[2]), bits(d[0]), bits(d[2])}),
                (std::vector<uint32_t>{k.ring[i][0], k.ring[i][1], k.ring[i][2], k.ring[i][3]}))
          << std::hex << k.cw << " " << i;
    }
  }
}

TEST_F(SlotCarrierTest, ForwardMessagesReachTheSlotAndSlotSevenOnce) {
  auto& fwd = fake(guest_addr::Object_NotifySlot, "Forward").pops(8);
  // Slot 4 is an ordinary slot, so the message goes first to it and then to slot 7.
  st32(kObj + 1024, 4);
  receive(1);
  ASSERT_EQ(fwd.calls().size(), 2u);
  EXPECT_EQ(fwd.call(0).args[0], 1u);
  EXPECT_EQ(fwd.call(0).args[1], 4u);
  EXPECT_EQ(fwd.call(1).args[1], 7u);
  // The guard has to be down again once the message is done, or later messages would no longer
  // reach slot 7.
  EXPECT_EQ(ld8(kObj + 1028), 0u);
  // Slot 2 is the one the first forward leaves out, so this message adds a single call, the one to
  // slot 7.
  st32(kObj + 1024, 2);
  receive(2);
  EXPECT_EQ(fwd.calls().size(), 3u);
  EXPECT_EQ(fwd.calls().back().args[1], 7u);
  st8(kObj + 1028, 1);  // nested: slot 7 is not reached again
  st32(kObj + 1024, 5);
  receive(2);
  EXPECT_EQ(fwd.calls().size(), 4u);
  EXPECT_EQ(fwd.calls().back().args[1], 5u);
}

TEST_F(SlotCarrierTest, MessageThirtyTwoReleasesALoadedSlotObject) {
  st32(kObj + 1024, 3);
  st32(kData, kDataVtable);
  st32(kDataVtable, 0x600000);
  st32(kData + 16, kDataNode);
  // The first word of this descriptor points to the one being looked for, so the match is found
  // one step up the chain and not at the object's own class.
  st32(kOtherDesc, guest_data::TypeDescriptor2FFEC4);
  // A zero descriptor gives an empty chain, so the object does not count as a member of the class
  // and its state is not asked for.
  auto& desc = fake(0x600000, "Descriptor").returns(0);
  fake(guest_addr::RegisteredObject_GetResourceData, "Data").pops(8).returns(kData);
  auto& release = fake(guest_addr::RegisteredObject_UnloadOrDestroy, "Release");
  auto& state = fake(guest_addr::State956_IsOneOrTwo, "IsOneOrTwo").does(
      [](GuestContext& g, const FakeCall&) { g.set_al(1); });
  // Of the four load states only 2 and 3 may release the object, while the sound plays all four
  // times.
  for (uint32_t load : {1u, 2u, 3u, 4u}) {
    st32(kDataNode + 16, load);
    receive(32);
  }
  EXPECT_EQ(release.calls().size(), 2u);
  EXPECT_EQ(release.call(0).ecx, kData);
  EXPECT_EQ(sound_->calls().size(), 4u);
  EXPECT_EQ(sound_->call(0).args[0], 0x1AF005A7u);
  EXPECT_TRUE(state.calls().empty());
  // The object now belongs to the class. While the state query answers yes it is kept in spite of
  // load state 2; once the answer is no it is released.
  desc.returns(kOtherDesc);
  st32(kDataNode + 16, 2);
  receive(32);
  EXPECT_EQ(release.calls().size(), 2u);
  state.does([](GuestContext& g, const FakeCall&) { g.set_al(0); });
  receive(32);
  EXPECT_EQ(release.calls().size(), 3u);
}

}  // namespace slot_carrier_test
