/*
 * Runs the creators, the timer tick, the drifter's step and the trigger volume's set-up on guest
 * memory laid out by hand. Engine calls are replaced by fakes that return chosen values and record
 * what they were given. The fixture links one object to a scene object and sets the clock and
 * frame time; each test then writes fields at plain byte offsets, calls the function and checks
 * memory, EAX and the bytes popped. Because the offsets are written out here, a changed layout
 * constant makes a test fail instead of moving along with it.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_scene_setters.h"

namespace drifter_volume_objects_test {

constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kBlock = 0x580000;
constexpr uint32_t kFn = 0x600000;
constexpr uint32_t kEntry = 0x590000;

class DrifterVolumeObjectsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kSelf + 4, kScene);
    // With the last clock at 10.0 in the timer cases, this makes 2.0 the elapsed time.
    stf32(guest_data::GameClock, 12.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::BaseOverFrameRate, 0.5f);
  }
};

TEST_F(DrifterVolumeObjectsTest, Creators) {
  struct Case { uint32_t entry; uint32_t size; uint32_t vtable; bool timer; };
  const Case cases[] = {
      {guest_addr::Drifter_Create, 1056, guest_data::DrifterObject_vtable, true},
      {guest_addr::Drifter_Create_Entry51120, 1056, guest_data::DrifterObject_vtable, true},
      {guest_addr::FallingPiece_Create, 1036, guest_data::FallingPieceObject_vtable, false},
      {guest_addr::FallingPiece_Create_Entry511A0, 1036, guest_data::FallingPieceObject_vtable, false},
      {guest_addr::TriggerVolume_Create, 1044, guest_data::TriggerVolumeObject_vtable, false},
      {guest_addr::TriggerVolume_Create_Entry51220, 1044, guest_data::TriggerVolumeObject_vtable, false},
  };
  for (const Case& k : cases) {
    // The fill shows which fields a creator leaves alone: only the drifter writes its timer words
    // at 1024 and 1028. 1100 bytes cover the largest object, 1056.
    guest_fill(kBlock, 0xCD, 1100);
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
    auto& base = fake(guest_addr::GameObject_Construct, "Base");
    EXPECT_EQ(icall_std(k.entry), 0);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(alloc.call(0).args[0], k.size);
    EXPECT_EQ(alloc.call(0).args[1], 0u);
    EXPECT_EQ(base.call(0).ecx, kBlock);
    EXPECT_EQ(ld32(kBlock), k.vtable);
    EXPECT_EQ(ld32(kBlock + 1024), k.timer ? 0u : 0xCDCDCDCDu);
    EXPECT_EQ(ld32(kBlock + 1028), k.timer ? bits(12.0f) : 0xCDCDCDCDu);
    // Second pass with a failed allocation: the creator has to return 0 and must not run the base
    // constructor on a null block.
    fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
    auto& base2 = fake(guest_addr::GameObject_Construct, "Base");
    EXPECT_EQ(icall_std(k.entry), 0);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(base2.count(), 0u);
  }
}

TEST_F(DrifterVolumeObjectsTest, TickTimer) {
  struct Case { float remaining; float last; float want; uint32_t want_last; uint32_t result; };
  const Case cases[] = {
      {5.0f, 10.0f, 3.0f, bits(12.0f), 1},   // 2 seconds gone
      {1.5f, 10.0f, 0.0f, bits(12.0f), 0},   // runs out: clamped at zero
      {2.0f, 10.0f, 0.0f, bits(12.0f), 0},   // exactly out
      {0.0f, 10.0f, 0.0f, bits(10.0f), 0},   // already out: the clock is left alone
  };
  for (const Case& k : cases) {
    stf32(kSelf + 1024, k.remaining);
    stf32(kSelf + 1028, k.last);
    // AL starts as 0xAA, which matches neither result, so a tick that forgot to set EAX would
    // fail.
    c.g_eax = 0xAAAAAAAA;
    // The argument's value has no effect, but its word must still be popped, hence 4.
    EXPECT_EQ(call_this(Drifter_TickTimer, kSelf, 0x1234u), 4);
    EXPECT_EQ(c.al(), k.result) << k.remaining;
    EXPECT_EQ(ldf32(kSelf + 1024), k.want);
    EXPECT_EQ(ld32(kSelf + 1028), k.want_last);
  }
}

TEST_F(DrifterVolumeObjectsTest, StepLeavesItsObjectWhenTheLifetimeRanOut) {
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
  auto& tick = fake(guest_addr::CountdownTimer_TickRunning, "Tick").returns(0);
  std::vector<uint32_t> words;
  // Skips the return address at ESP and keeps the twelve argument words in order.
  fake(guest_addr::CreateTypedObject, "Create").does([&](GuestContext&, const FakeCall& k) {
    for (uint32_t i = 0; i < 12; ++i) words.push_back(ld32(k.esp + 4 + 4 * i));
  });
  auto& move = fake(guest_addr::SceneObject_Translate, "Move").pops(4);
  EXPECT_EQ(call_this(Drifter_Step, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(tick.call(0).ecx, kSelf + 1024);
  EXPECT_EQ(words, (std::vector<uint32_t>{0x010000E5, 0x04000248, bits(1.0f), bits(2.0f), bits(3.0f), bits(4.0f), 0,
                                          0, 0, 0, 0, bits(1.0f)}));
  // The step that ends the drifter returns before the move, so the scene object stays where the
  // left-behind object was created.
  EXPECT_EQ(move.count(), 0u);
}

TEST_F(DrifterVolumeObjectsTest, StepMovesByTheVelocityAndSinksAboveItsBase) {
  fake(guest_addr::CountdownTimer_TickRunning, "Tick").returns(1);
  std::vector<float> moved;
  auto& move = fake(guest_addr::SceneObject_Translate, "Move").pops(4).does([&](GuestContext&, const FakeCall& k) {
    moved = floats_at(k.args[0], 4);
  });
  // The Y of 9.0 must never reach the move, since the step overwrites it first. X, Z and W are
  // halved by the frame time of 0.5: 2, -4 and 6 become 1, -2 and 3.
  put_floats(kSelf + 1032, {2.0f, 9.0f, -4.0f, 6.0f});
  stf32(kSelf + 1052, 5.0f);
  struct Case { float y; float vy; };
  // The limit is base + 1.0 = 6.0, strictly.
  for (const Case& k : {Case{6.5f, -0.1f}, Case{6.0f, 0.0f}, Case{3.0f, 0.0f}}) {
    stf32(kScene + 204, k.y);
    // Put back before each case, so a Y velocity of 0 must come from this step and not from the
    // case before.
    stf32(kSelf + 1036, 9.0f);
    EXPECT_EQ(call_this(Drifter_Step, kSelf), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(ldf32(kSelf + 1036), k.vy) << k.y;
    EXPECT_EQ(move.calls().back().ecx, kScene);
    EXPECT_EQ(moved, (std::vector<float>{1.0f, static_cast<float>(k.vy * 0.5f), -2.0f, 3.0f}));
  }
}

TEST_F(DrifterVolumeObjectsTest, TriggerVolumeInitClearsKeysAndReads) {
  put_object(kSelf, kVtable);
  st32(kVtable + 4 * 37, kFn);
  auto& slot = fake(kFn, "Slot37").pops(8).returns(kEntry);
  auto& read = fake(guest_addr::TriggerVolume_ReadRecord, "Read").returns(2);
  // Covers the fields from 1020 to 1043. The byte at 1029 must keep its 0xCD, which shows that the
  // flag at 1028 is cleared as one byte and not as a word.
  guest_fill(kSelf + 1020, 0xCD, 24);
  EXPECT_EQ(call_this(TriggerVolume_Init, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kSelf + 1020), 0u);
  EXPECT_EQ(ld32(kSelf + 1024), 0u);
  EXPECT_EQ(ld8(kSelf + 1028), 0u);
  EXPECT_EQ(ld8(kSelf + 1029), 0xCDu);
  EXPECT_EQ(ld32(kSelf + 1032), 0x0B000000u);
  EXPECT_EQ(ld32(kSelf + 1036), 0u);
  EXPECT_EQ(ld32(kSelf + 1040), 0u);
  EXPECT_EQ(slot.call(0).args[0], 0u);
  EXPECT_EQ(slot.call(0).args[1], 0u);
  EXPECT_EQ(ld32(kEntry + 16), 0x41000144u);
  EXPECT_EQ(ld32(kEntry + 20), 0x42000001u);
  EXPECT_EQ(read.call(0).ecx, kSelf);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Slot37", "Read"}));
  // Only -1 counts as a failed read; even 0 and -2 give 2.
  for (uint32_t r : {0u, 1u, 5u, 0xFFFFFFFEu}) {
    fake(guest_addr::TriggerVolume_ReadRecord, "Read").returns(r);
    call_this(TriggerVolume_Init, kSelf);
    EXPECT_EQ(c.g_eax, 2u) << r;
  }
  fake(kFn, "Slot37").pops(8).returns(0);
  fake(guest_addr::TriggerVolume_ReadRecord, "Read").returns(0xFFFFFFFFu);
  // With no entry returned, nothing may be written to the keys, so the 1 placed here has to
  // survive.
  put_words(kEntry + 16, {1, 2});
  call_this(TriggerVolume_Init, kSelf);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kEntry + 16), 1u);
}

}  // namespace drifter_volume_objects_test
