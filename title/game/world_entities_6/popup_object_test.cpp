/*
 * Runs the pop-up object's routines against guest memory laid out by hand, with fakes in place of
 * the engine calls and virtual slots. The base fixture builds the object, its vtable and its
 * ranges, and records calls in one shared log, so tests can check order as well as arguments. A
 * range fixture adds a scene at the origin and the flag and timer fakes. An update fixture adds
 * the dispatch tables and a settable point, and drives one frame at a time. Fields are addressed
 * by raw offsets, so a change of layout shows up as a failure.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/random_step.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_5.h"
#include "title/symbols/game_world_entities_6.h"

namespace popup_object_test {

// Guest addresses for the hand-made objects, spaced far enough apart that the offsets used in the
// tests cannot overlap.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kModel = 0x530000;
constexpr uint32_t kNode = 0x540000;
constexpr uint32_t kChar = 0x550000;
constexpr uint32_t kPoint = 0x560000;
constexpr uint32_t kRecord = 0x570000;
constexpr uint32_t kMarker = 0x580000;
// Stand-alone code addresses for the faked virtual slots; the number in each name is the vtable
// index it is stored at.
constexpr uint32_t kSlot33 = 0x590000;
constexpr uint32_t kSlot34 = 0x591000;
constexpr uint32_t kSlot37 = 0x592000;
constexpr uint32_t kSlot70 = 0x593000;
constexpr uint32_t kSlot71 = 0x594000;
constexpr uint32_t kSlot72 = 0x595000;
constexpr uint32_t kSlot83 = 0x596000;

// Common ground for all the tests here. The fakes are members, so they are registered during
// construction, before SetUp runs.
class PopUpTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The code reads its constants from guest memory, so they are planted here. The clock value 9
    // later appears as the second word of any timer that gets armed.
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatTwo, 2.0f);
    stf32(guest_data::GameClock, 9.0f);
    put_object(kObj, kVtable);
    put_vtable(kVtable, {});
    const std::pair<uint32_t, uint32_t> slots[] = {{33, kSlot33}, {34, kSlot34}, {37, kSlot37},
                                                   {70, kSlot70}, {71, kSlot71}, {72, kSlot72},
                                                   {83, kSlot83}};
    // Slots are four bytes each, so slot 33 lies at kVtable + 132.
    for (auto [slot, addr] : slots) st32(kVtable + 4 * slot, addr);
    st32(kObj + 4, kScene);
    // Near range 6, far range 14 and guard time 2, in consecutive words at 1164, 1168 and 1172.
    put_floats(kObj + 1164, {6.0f, 14.0f, 2.0f});
  }
  // The pops value is the size of the arguments the callee removes: 4 bytes for one argument, 8
  // for two. A wrong value would unbalance the guest stack.
  FakeGuestFunction& restart_ = fake(guest_addr::GameObject_RestartAnimation, "Restart").pops(4);
  FakeGuestFunction& entry_ = fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
  FakeGuestFunction& broadcast_ = fake(guest_addr::SceneObject_BroadcastSlot19, "Broadcast").pops(8);
  FakeGuestFunction& mask_ = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
};

TEST_F(PopUpTest, AnimationStartersRestartAndBindTheirSpeed) {
  struct Case { void (*fn)(); uint32_t anim; uint32_t at; float speed; };
  const Case cases[] = {{WorldEntity32ECD8_PlayAnim02, 0x09000002, 1196, 10.0f},
                        {WorldEntity32ECD8_PlayAnim2A, 0x0900002A, 1196, 10.0f},
                        {WorldEntity32ECD8_PlayAnim29, 0x09000029, 1196, 1.0f}};
  for (const Case& k : cases) {
    // A value none of the starters writes, so a missing store cannot pass unnoticed.
    stf32(kObj + k.at, 77.0f);
    clear_calls();
    EXPECT_EQ(call_this(k.fn, kObj), 0);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Restart", "Entry"}));
    EXPECT_EQ(restart_.calls()[0].args[0], k.anim);
    // The second call must receive the address of the speed word, while its content is checked
    // separately below.
    EXPECT_EQ(entry_.calls()[0].args[0], kObj + k.at);
    EXPECT_EQ(entry_.calls()[0].args[1], 0u);
    EXPECT_EQ(ldf32(kObj + k.at), k.speed);
  }
}

TEST_F(PopUpTest, AppearAndHideSwitchVisibilityAndGroups) {
  // Starts from a nonzero speed to prove that Appear writes the 0 itself.
  stf32(kObj + 1196, 5.0f);
  EXPECT_EQ(call_this(WorldEntity32ECD8_Appear, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Restart", "Entry", "Broadcast", "Mask"}));
  EXPECT_EQ(restart_.calls()[0].args[0], 0x09000029u);
  EXPECT_EQ(ldf32(kObj + 1196), 0.0f);
  EXPECT_EQ(broadcast_.calls()[0].ecx, kScene);
  EXPECT_EQ(broadcast_.calls()[0].args[0], 0x02000206u);
  EXPECT_EQ(broadcast_.calls()[0].args[1], 1u);
  EXPECT_EQ(mask_.calls()[0].args[0], guest_data::AssetManager);
  EXPECT_EQ(mask_.calls()[0].args[1], 3u);
  clear_calls();
  EXPECT_EQ(call_this(WorldEntity32ECD8_Hide, kObj), 0);
  // Hide must neither restart an animation nor bind a speed; only the two visibility calls are
  // logged.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Broadcast", "Mask"}));
  EXPECT_EQ(broadcast_.calls()[0].args[1], 0u);
  EXPECT_EQ(mask_.calls()[0].args[1], 0u);
}

TEST_F(PopUpTest, RandomSpeedStepsTheSharedSeed) {
  // With this scale the 31-bit draw gives speeds from 0 up to about 2.
  stf32(guest_data::SignedDrawScale, 1.0f / 1073741824.0f);  // 2^-30
  st32(guest_data::RandomSeed, 12345);
  call_this(WorldEntity32ECD8_PlayAnim27Random, kObj);
  // Unsigned arithmetic wraps at 32 bits: 12345 leads to the seed 87628868, half of which is
  // 43814434, so the speed is about 0.0408.
  uint32_t seed = 12345u * 1664525u + 1013904223u;
  EXPECT_EQ(ld32(guest_data::RandomSeed), seed);
  EXPECT_EQ(restart_.calls()[0].args[0], 0x09000027u);
  // Offset 1200 is the random speed's own word, next to the ordinary speed at 1196.
  EXPECT_EQ(entry_.calls()[0].args[0], kObj + 1200);
  EXPECT_EQ(ldf32(kObj + 1200), static_cast<float>(static_cast<double>(seed >> 1) / 1073741824.0));
  EXPECT_GE(ldf32(kObj + 1200), 0.0f);
  float first = ldf32(kObj + 1200);
  call_this(WorldEntity32ECD8_PlayAnim27Random, kObj);
  // A second call must draw again from the stored seed instead of repeating the first speed.
  EXPECT_NE(ldf32(kObj + 1200), first);
}

TEST_F(PopUpTest, AnimationQueryAndContacts) {
  const std::pair<uint32_t, uint32_t> anims[] = {
      {0x09000027, 1}, {0x0900002A, 1}, {0x09000029, 0}, {0x09000002, 0}};
  for (auto [anim, want] : anims) {
    st32(kObj + 964, anim);
    // The routine ignores its argument, but the return value of 4 shows that it is still popped.
    EXPECT_EQ(call_this(WorldEntity32ECD8_IsAnim27Or2A, kObj, 0u), 4);
    EXPECT_EQ(c.al(), want);
  }
  auto& react = fake(kSlot70, "React").pops(4);
  // Each row holds the contact flags, the expected EAX and whether a reaction follows. The first
  // row has low bits set but lacks 0x80000, so it answers 2; in the third, 0x100 is not one of the
  // reacting bits.
  const uint32_t cases[][3] = {{0x00099, 2, 0}, {0x80000, 0, 0}, {0x80100, 0, 0}, {0x80008, 0, 1}};
  for (auto& k : cases) {
    st32(kRecord + 64, k[0]);
    clear_calls();
    EXPECT_EQ(call_this(WorldEntity32ECD8_HandleContact, kObj, kRecord), 4);
    EXPECT_EQ(c.g_eax, k[1]);
    if (k[2]) {
      EXPECT_EQ(call_log(), (std::vector<std::string>{"Restart", "Entry", "React"}));
      EXPECT_EQ(restart_.calls()[0].args[0], 0x09000073u);
      // These are the bits of 0.2f, passed to slot 70 as a raw word.
      EXPECT_EQ(react.calls()[0].args[0], 0x3E4CCCCDu);
    } else {
      EXPECT_TRUE(call_log().empty());
    }
  }
}

// Puts the scene position at the origin, so the distance equals the length of the point vector.
// The flag and timer fakes answer 0 unless a test changes them.
class PopUpRangeTest : public PopUpTest {
 protected:
  void SetUp() override {
    PopUpTest::SetUp();
    put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 0.0f});
  }
  FakeGuestFunction& flags_ = fake(guest_addr::Character_TestFlags, "Flags").pops(4).returns(0);
  FakeGuestFunction& tick_ = fake(guest_addr::CountdownTimer_TickRunning, "Tick").returns(0);
  // Only x and w vary, which is enough to reach any distance and to show that the fourth component
  // takes part.
  uint32_t ask(void (*fn)(), float x, float w) {
    put_floats(kPoint, {x, 0.0f, 0.0f, w});
    EXPECT_EQ(call_this(fn, kObj, kPoint), 4);
    return c.al();
  }
};

TEST_F(PopUpRangeTest, FarTestUsesTheMarginAndTheCharacterFlags) {
  EXPECT_EQ(ask(WorldEntity32ECD8_IsCharacterOutOfRange, 16.0f, 0.0f), 0u);  // 16 = 14 + 2
  // Just past the limit of 16, where the strict comparison turns true.
  EXPECT_EQ(ask(WorldEntity32ECD8_IsCharacterOutOfRange, 16.5f, 0.0f), 1u);
  // Either component alone would be within 16, but the root of 144 + 144 is about 16.97.
  EXPECT_EQ(ask(WorldEntity32ECD8_IsCharacterOutOfRange, 12.0f, 12.0f), 1u);  // w counts
  st32(guest_data::ActiveCharacter, kChar);
  // The low byte of 0x200 is zero, so this passes only if the whole of EAX is tested. The point is
  // at distance 0, so the flag alone decides the answer.
  flags_.returns(0x200);
  EXPECT_EQ(ask(WorldEntity32ECD8_IsCharacterOutOfRange, 0.0f, 0.0f), 1u);
  EXPECT_EQ(flags_.calls().back().args[0], 0x203u);
}

TEST_F(PopUpRangeTest, NearTestAdvancesTheGuardTimerFirst) {
  EXPECT_EQ(ask(WorldEntity32ECD8_IsCharacterInRange, 5.5f, 0.0f), 1u);
  // Offset 1180 is the guard timer, handed over by address.
  EXPECT_EQ(tick_.calls().back().ecx, kObj + 1180);
  // Exactly the near range is not in range, because the comparison is strict.
  EXPECT_EQ(ask(WorldEntity32ECD8_IsCharacterInRange, 6.0f, 0.0f), 0u);
  EXPECT_EQ(tick_.calls().size(), 2u);  // advanced even when the distance fails
  // A running guard timer overrides a distance of 1, which would otherwise be in range.
  tick_.returns(1);
  EXPECT_EQ(ask(WorldEntity32ECD8_IsCharacterInRange, 1.0f, 0.0f), 0u);
  tick_.returns(0);
  st32(guest_data::ActiveCharacter, kChar);
  flags_.returns(0x100);
  EXPECT_EQ(ask(WorldEntity32ECD8_IsCharacterInRange, 1.0f, 0.0f), 0u);
  EXPECT_EQ(flags_.calls().back().args[0], 0x103u);
  // Still three ticks: the flagged character made the routine return before it reached the timer.
  EXPECT_EQ(tick_.calls().size(), 3u);
}

// Both range tests compare the distance as the x87 holds it. From (3.33, -2.65, -8.55, 7.16) to
// (-4.49, 3.34, -3.81, -8.59) the distance is 19.171922117... at 0x037F, below the near range
// 19.1719226837 (0x41996019), and exactly that range at 0x007F. From (4.66, 3.92, -8.44, 0) to the
// origin it is 10.407477700... at 0x037F, beyond 8.4074773788 + 2, and exactly that sum at 0x007F.
// Worked out with exact fractions, each difference, square, sum and the root rounded to 53 or 24
// bits by the control word.
TEST_F(PopUpRangeTest, DistancesComparedUnrounded) {
  // One row for each x87 precision setting, with the expected answer of both tests. At 0x007F each
  // distance equals its limit, so both strict comparisons fail.
  struct Case {
    uint16_t cw;
    uint32_t in_range, out_of_range;
  } cases[] = {{0x037F, 1, 1}, {0x007F, 0, 0}};
  // Ranges are written as bit patterns so that no decimal conversion can shift them by a unit in
  // the last place.
  st32(kObj + 1164, 0x41996019u);
  st32(kObj + 1168, 0x41068507u);
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kScene + 200, {3.33f, -2.65f, -8.55f, 7.16f});
    put_floats(kPoint, {-4.49f, 3.34f, -3.81f, -8.59f});
    EXPECT_EQ(call_this(WorldEntity32ECD8_IsCharacterInRange, kObj, kPoint), 4);
    EXPECT_EQ(c.al(), k.in_range) << k.cw;
    put_floats(kScene + 200, {4.66f, 3.92f, -8.44f, 0.0f});
    put_floats(kPoint, {0.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_EQ(call_this(WorldEntity32ECD8_IsCharacterOutOfRange, kObj, kPoint), 4);
    EXPECT_EQ(c.al(), k.out_of_range) << k.cw;
  }
}

TEST_F(PopUpTest, InitMovesThePlacedRotationToTheModelAndAddsTheMarker) {
  st32(kObj + 16, kNode);
  // The flag word 0x11 leads to both the slot 37 call and the marker, without a refusal.
  put_words(kNode + 36, {0x11, 0});
  // Only the far range is given. The near range keeps its 6, and the marker key falls back to the
  // default checked below.
  put_floats(kNode + 52, {20.0f, 0.0f});
  put_words(kObj + 852, {0x03000001, 0x01000002});
  put_floats(kScene + 216, {0.1f, 0.2f, 0.3f, 0.4f});
  // Init does not set the life word itself; it returns what is stored here, hence the 2 expected
  // in EAX.
  st32(kObj + 944, 2);
  auto& flags = fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
  auto& s37 = fake(kSlot37, "Slot37").pops(8);
  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(kModel);
  auto& rate = fake(guest_addr::RateNode_SetRate, "Rate").pops(4);
  auto& params = fake(kSlot83, "Params").pops(4);
  auto& find = fake(guest_addr::SortedKeyTable_Find, "Find").returns(kRecord);
  auto& create = fake(guest_addr::CreateItemForTypedRecord, "Create").returns(kMarker);
  auto& join = fake(guest_addr::SceneObject_Attach, "Join").pops(4);
  fake(guest_addr::SceneObject_SetPosition, "Position").pops(4);
  fake(guest_addr::SceneObject_SetVector216, "Rotation").pops(4);
  EXPECT_EQ(call_this(WorldEntity32ECD8_Init, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // The closing Broadcast and Mask come from Hide, which must follow the attachment and placing of
  // the marker.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Flags", "Slot37", "Attach", "Rate", "Params",
                                                  "Find", "Create", "Join", "Position",
                                                  "Rotation", "Broadcast", "Mask"}));
  EXPECT_EQ(ld32(kObj + 952), 0x11u);
  EXPECT_EQ(floats_at(kObj + 1164, 2), (std::vector<float>{6.0f, 20.0f}));
  EXPECT_EQ(flags.calls()[0].args[0], 1u);
  EXPECT_EQ(ld32(kObj + 980), 0xFF99u);
  EXPECT_EQ(s37.calls()[0].args[0], 0u);
  EXPECT_EQ(attach.calls()[0].args[0], 0x03000001u);
  EXPECT_EQ(attach.calls()[0].args[1], 0x01000002u);
  EXPECT_EQ(attach.calls()[0].args[4], 1u);
  EXPECT_EQ(ld8(kModel + 124), 19u);
  // The model has the placed rotation and the scene object has zeros, which also proves that the
  // copy was made before the clearing.
  EXPECT_EQ(floats_at(kModel + 216, 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{0, 0, 0, 0}));
  // The bits of 60.0f.
  EXPECT_EQ(rate.calls()[0].args[0], 0x42700000u);
  EXPECT_EQ(params.calls()[0].args[0], kObj + 1020);
  // The set-up animation ID, which the first Update turns into hiding and the hidden animation.
  EXPECT_EQ(ld32(kObj + 964), 0x09000004u);
  EXPECT_EQ(find.calls()[0].args[0], 0x01000164u);
  EXPECT_EQ(create.calls()[0].args[0], kRecord);
  EXPECT_EQ(create.calls()[0].args[1], 0x02000207u);
  EXPECT_EQ(join.calls()[0].args[0], kMarker);
  EXPECT_EQ(broadcast_.calls()[0].args[1], 0u);
  EXPECT_EQ(mask_.calls()[0].args[1], 0u);
}

TEST_F(PopUpTest, InitRefusals) {
  // Returning 0 stands for a model that could not be attached.
  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(0);
  fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
  // Refused by the flags: nothing is called.
  st32(kObj + 16, kNode);
  // The refusal needs this node flag together with the mode bit 0x08 set on the object.
  put_words(kNode + 36, {0x02});
  st32(kObj + 956, 0x08);
  EXPECT_EQ(call_this(WorldEntity32ECD8_Init, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_TRUE(call_log().empty());
  // Without a model.
  st32(kObj + 956, 0);
  // The node flag is still 0x02 but the mode is now 0, so Init gets past the first refusal and
  // fails only at the model.
  EXPECT_EQ(call_this(WorldEntity32ECD8_Init, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Flags", "Attach"}));
  // Without a scene object.
  st32(kObj + 4, 0);
  clear_calls();
  EXPECT_EQ(call_this(WorldEntity32ECD8_Init, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // Without a scene object the attach call is never reached. SetFlags still runs before that
  // check, so the whole log is not expected to be empty.
  EXPECT_TRUE(attach.calls().empty());
}

// Plants both dispatch tables and the point the object reacts to, so that one call of update plays
// one frame for a chosen animation and event.
class PopUpUpdateTest : public PopUpTest {
 protected:
  static constexpr uint32_t kBase = guest_addr::WorldEntity32ECD8_Update;
  void SetUp() override {
    PopUpTest::SetUp();
    // The targets must match the offsets Update compares with; any other value would make it jump
    // away instead of running a case.
    put_words(guest_data::WorldEntity32ECD8_Update_JumpTable,
              {kBase + 0x41, kBase + 0x54, kBase + 0x87, kBase + 0xDA, kBase + 0x143, kBase + 0x1C8,
               kBase + 0x201});
    // Every ID starts out mapped to entry 6, the case that does nothing. The 114 entries cover
    // 0x09000002 to 0x09000073.
    for (uint32_t k = 0; k < 114; ++k) st8(guest_data::WorldEntity32ECD8_Update_CaseIndex + k, 6);
    st8(guest_data::WorldEntity32ECD8_Update_CaseIndex + 2, 0);     // 0x09000004
    st8(guest_data::WorldEntity32ECD8_Update_CaseIndex + 0, 1);     // 0x09000002
    // The index is the ID minus 0x09000002, so 0x29 becomes 0x27.
    st8(guest_data::WorldEntity32ECD8_Update_CaseIndex + 0x27, 2);  // 0x09000029
    st8(guest_data::WorldEntity32ECD8_Update_CaseIndex + 0x25, 3);  // 0x09000027
    st8(guest_data::WorldEntity32ECD8_Update_CaseIndex + 0x28, 4);  // 0x0900002A
    st8(guest_data::WorldEntity32ECD8_Update_CaseIndex + 0x71, 5);  // 0x09000073
    put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 0.0f});
  }
  // Writes the point through the address it is given, as Update expects of slot 33.
  FakeGuestFunction& point_ = fake(kSlot33, "Point").pops(4).does([](GuestContext&, const FakeCall& k) {
    put_point(k.args[0]);
  });
  // Leaves a value on the x87 stack, so the balance check in update has something to catch.
  FakeGuestFunction& turn_ = fake(kSlot34, "Turn").pops(4).returns_st0(1.0);
  FakeGuestFunction& test_ = fake(guest_addr::GameObject_TestActiveCharacterAtPoint, "Test").pops(8);
  FakeGuestFunction& after_ = fake(kSlot71, "After");
  FakeGuestFunction& tick_ = fake(guest_addr::CountdownTimer_TickRunning, "Tick").returns(0);
  // Static because the lambda above captures nothing. The value therefore outlasts a test, and
  // tests that change it set it back to 0.
  static inline float point_x_ = 0.0f;
  static void put_point(uint32_t at) {
    stf32(at, point_x_);
    stf32(at + 4, 0.0f);
    stf32(at + 8, 0.0f);
    stf32(at + 12, 0.0f);
  }
  void update(uint32_t anim, uint32_t message) {
    st32(kObj + 964, anim);
    st32(kObj + 588, message);
    uint32_t top = c.g_fpu_top;
    clear_calls();
    EXPECT_EQ(call_this(WorldEntity32ECD8_Update, kObj), 0);
    // The x87 stack must be as deep after the frame as before it, which fails if the turn slot's
    // result is not popped.
    EXPECT_EQ(c.g_fpu_top, top);
  }
};

TEST_F(PopUpUpdateTest, SetUpHidesAndStartsTheHiddenAnimation) {
  update(0x09000004, 0);
  // Hiding comes before the hidden animation starts, and slot 71 closes the frame.
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"Point", "Broadcast", "Mask", "Restart", "Entry", "After"}));
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(restart_.calls()[0].args[0], 0x09000002u);
}

TEST_F(PopUpUpdateTest, HiddenAppearsAfterTheDelayWhenNear) {
  auto& timer = fake(guest_addr::CountdownTimer_Update, "Timer").returns(0);
  auto& near = fake(guest_addr::EntityE14_IsPointInNearRange, "Near").pops(4).returns(1);
  update(0x09000002, 0);
  // While the delay is running the near test is not even asked.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Point", "Timer", "After"}));
  // Offset 1188 is the reappear timer, separate from the guard timer at 1180.
  EXPECT_EQ(timer.calls()[0].ecx, kObj + 1188);
  timer.returns(1);
  update(0x09000002, 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Point", "Timer", "Near", "Restart", "Entry",
                                                  "Broadcast", "Mask", "After"}));
  // The near test must receive the same stack vector that slot 33 filled in.
  EXPECT_EQ(near.calls()[0].args[0], point_.calls()[0].args[0]);
  near.returns(0);
  update(0x09000002, 0);
  // The delay is over but the point is not near, so the object stays hidden.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Point", "Timer", "Near", "After"}));
}

TEST_F(PopUpUpdateTest, ShownRunsBothRangeTestsInOrder) {
  // A zero scale makes the random speed 0, so the shared seed has no influence on this test.
  stf32(guest_data::SignedDrawScale, 0.0f);
  point_x_ = 20.0f;  // beyond the far range: slow animation
  update(0x09000029, 0);
  // The Tick after Restart and Entry shows that the near test runs even when the far test has
  // already answered 1.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Point", "Turn", "Test", "Restart", "Entry",
                                                  "Tick", "After"}));
  EXPECT_EQ(restart_.calls()[0].args[0], 0x09000029u);
  // The bits of 0.1f.
  EXPECT_EQ(turn_.calls()[0].args[0], 0x3DCCCCCDu);
  EXPECT_EQ(test_.calls()[0].args[0], 32u);
  EXPECT_EQ(test_.calls()[0].args[1], 0u);
  point_x_ = 3.0f;  // within the near range: random speed
  // At 3 the point is within 6 and nowhere near 16, so only the random animation starts.
  update(0x09000029, 0);
  EXPECT_EQ(restart_.calls().back().args[0], 0x09000027u);
  point_x_ = 0.0f;
}

TEST_F(PopUpUpdateTest, ActionMessageStartsTheGuardTime) {
  update(0x09000027, 0);
  // Without the action message the playing case starts nothing.
  EXPECT_TRUE(restart_.calls().empty());
  update(0x09000027, 0x16000001);
  // The guard time 2 is copied into the timer along with the current clock, 9.
  EXPECT_EQ(floats_at(kObj + 1180, 2), (std::vector<float>{2.0f, 9.0f}));
  EXPECT_EQ(restart_.calls()[0].args[0], 0x0900002Au);
  // The event is used up by the frame, so it cannot act twice.
  EXPECT_EQ(ld32(kObj + 588), 0u);
  stf32(kObj + 1172, 0.0f);
  // The time left is cleared first, so that the 2 from the earlier frame cannot be mistaken for a
  // new arming.
  stf32(kObj + 1180, 0.0f);
  update(0x09000027, 0x16000001);
  EXPECT_TRUE(restart_.calls().empty());
  EXPECT_EQ(ldf32(kObj + 1180), 0.0f);
}

TEST_F(PopUpUpdateTest, GuardedActionMessageHidesOrFallsBack) {
  // A nonzero speed selects the hiding branch, whatever the distance.
  stf32(kObj + 1196, 10.0f);
  update(0x0900002A, 0x16000001);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Point", "Turn", "Test", "Restart", "Entry",
                                                  "Broadcast", "Mask", "After"}));
  EXPECT_EQ(restart_.calls()[0].args[0], 0x09000002u);
  // Speed 0 and the point far: the slow animation.
  stf32(kObj + 1196, 0.0f);
  point_x_ = 30.0f;
  // The distance 30 is beyond 14 + 2, so the far test answers first and the near test is not
  // reached.
  update(0x0900002A, 0x16000001);
  EXPECT_EQ(restart_.calls()[0].args[0], 0x09000029u);
  // Speed 0 and the point near: the near test runs and the guarded animation restarts.
  point_x_ = 1.0f;
  // Set to 0 again because the slow animation of the previous frame stored 1.0 here.
  stf32(kObj + 1196, 0.0f);
  update(0x0900002A, 0x16000001);
  // The single tick is the trace left by the near test, since no other routine in this case
  // advances the guard timer.
  EXPECT_EQ(tick_.calls().size(), 1u);
  EXPECT_EQ(restart_.calls()[0].args[0], 0x0900002Au);
  point_x_ = 0.0f;
  update(0x0900002A, 0);
  // Without the action message the guarded case leaves the animation alone.
  EXPECT_TRUE(restart_.calls().empty());
}

TEST_F(PopUpUpdateTest, AfterAContactTheActionMessageHidesAndArmsTheDelay) {
  auto& hidden = fake(kSlot72, "Hidden");
  update(0x09000073, 0);
  // The object waits for the action message, and neither Turn nor Test is called in this case.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Point", "After"}));
  update(0x09000073, 0x16000001);
  // Slot 72 is called between the start of the hidden animation and the hiding itself.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Point", "Restart", "Entry", "Hidden",
                                                  "Broadcast", "Mask", "After"}));
  EXPECT_EQ(hidden.calls()[0].ecx, kObj);
  // A delay of 1 counted from clock 9, which the hidden case then waits for.
  EXPECT_EQ(floats_at(kObj + 1188, 2), (std::vector<float>{1.0f, 9.0f}));
}

TEST_F(PopUpUpdateTest, OtherIdsRunNoCaseButStillCallSlot71) {
  // The first ID wraps below the table, the second gives index 0x72, one past the last filled
  // entry, and the third is inside the table but mapped to the case that does nothing.
  for (uint32_t anim : {0x09000001u, 0x09000074u, 0x09000050u}) {
    update(anim, 0x16000001);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Point", "After"}));
    // The event is cleared even though no case looked at it.
    EXPECT_EQ(ld32(kObj + 588), 0u);
  }
}

}  // namespace popup_object_test
