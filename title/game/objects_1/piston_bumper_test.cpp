/*
 * Drives the piston bumper's setup, frame update and contact functions over hand-built guest
 * memory, with the engine calls they make replaced by fakes that log a name. Setup turns a
 * resource record into the object's fields, the update tests write those fields directly and step
 * the state machine, and the contact tests inspect the vector handed to the character. Distance,
 * area and clock are fixed by the test, so a result depends on the numbers written beforehand. The
 * states seen here are 0 rising, 1 falling, 2 waiting at the bottom and 4 waiting for the
 * character.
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
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"

namespace piston_bumper_test {

constexpr uint32_t kObj = 0x530000;
constexpr uint32_t kVtable = 0x531000;
constexpr uint32_t kScene = 0x532000;
constexpr uint32_t kRec = 0x533000;
constexpr uint32_t kItem = 0x534000, kItemVtable = 0x535000;
constexpr uint32_t kArea = 0x536000;
constexpr uint32_t kSlot37 = 0x560000, kSlotItem6 = 0x560100, kSlotPush = 0x560200;
// The character's fields at +4908 to +5004 reach past 0x538000 into the block of kCharScene. They
// do not collide because that scene is used at +200 to +212, while kChar + 4908 is 0x53832C. Keep
// this in mind when adding offsets to either.
constexpr uint32_t kChar = 0x537000, kCharScene = 0x538000, kMember = 0x539000,
                   kMemberVtable = 0x53A000;

// Builds one bumper whose scene object and record hang at +4 and +16. The fakes installed here are
// the defaults, and a test changes an answer through the saved pointers.
class PistonBumperTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    std::vector<uint32_t> slots(38, 0);
    // Setup ends with a virtual call through this slot, which shows up as "S37" at the end of the
    // log. The other slots stay null.
    slots[37] = kSlot37;
    for (size_t i = 0; i < slots.size(); ++i) st32(kVtable + 4 * static_cast<uint32_t>(i), slots[i]);
    st32(kObj, kVtable);
    st32(kObj + 4, kScene);
    st32(kObj + 16, kRec);
    put_vtable(kItemVtable, {0, 0, 0, 0, 0, 0, kSlotItem6});
    st32(kItem, kItemVtable);
    std::vector<uint32_t> mslots(20, 0);
    // Index 19 lies at byte offset 76 of the table. The contact push goes through it on the object
    // that the character holds at +4908.
    mslots[19] = kSlotPush;
    for (size_t i = 0; i < mslots.size(); ++i) st32(kMemberVtable + 4 * static_cast<uint32_t>(i), mslots[i]);
    st32(kMember, kMemberVtable);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatTen, 10.0f);
    // A frame rate of 2 makes the scaling of waits visible: 1.5 in the record becomes 3.0 in the
    // object. The frame step of 1 below lets one update move by the full speed and take 1 off a
    // wait.
    stf32(guest_data::FrameRateF, 2.0f);
    stf32(guest_data::BaseOverFrameRate, 1.0f);
    stf32(guest_data::NormaliseMinLength, 0.0001f);
    stf32(guest_data::Float_2F61A0, 3.0f);
    stf32(guest_data::GameClock, 42.0f);
    // The number given to pops is the argument bytes the callee removes, so 8 stands for two
    // words. A wrong count would leave the guest stack unbalanced.
    fake(kSlot37, "S37").pops(8);
    fake(guest_addr::CreateModelForObject, "Model").pops(4);
    fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
    // The distance is answered squared and on the x87 stack, so 100.0 means 10 units away.
    dist_ = &fake(guest_addr::GroundDistanceSqFromActiveCharacter, "Dist").returns_st0(100.0);
    fake(guest_addr::GameObject_SnapshotTransform, "Snap");
    fake(guest_addr::Object_ClearModelSlotA, "A");
    fake(guest_addr::Object_ClearModelSlotB, "B");
    fake(guest_addr::Object_UpdateMotionRecordLoad, "Scale");
    fake(guest_addr::TimedObject_MoveAndCarry, "Carry");
    area_ = &fake(guest_addr::FindSmallObjectAtCharacter, "Area").returns(kArea);
    sound_ = &fake(guest_addr::Sound_StartAtObject, "Sound");
    notify_ = &fake(guest_addr::ListenerRegistry_NotifyMaskBits, "Notify").pops(12);
  }
  // Gives the names logged after mark, so that a test can check the exact order of calls without
  // those of earlier steps.
  std::vector<std::string> since(size_t mark) {
    return std::vector<std::string>(call_log().begin() + mark, call_log().end());
  }
  // The value compared with 0 is the number of argument bytes popped, not the guest result, which
  // is left in c.g_eax.
  void setup() { ASSERT_EQ(call_this(PistonBumper_Setup, kObj), 0); }
  void update() { ASSERT_EQ(call_this(PistonBumper_FrameUpdate, kObj), 0); }
  uint32_t state() { return ld32(kObj + 1176); }
  // This is the second component of the vector that starts at +1096, so the piston travels along
  // y.
  float offset() { return ldf32(kObj + 1100); }
  FakeGuestFunction *dist_, *area_, *sound_, *notify_;
};

TEST_F(PistonBumperTest, SetupWithAZeroRecordKeepsTheDefaults) {
  guest_fill32(kRec, 0, 30);
  setup();
  EXPECT_EQ(c.g_eax, 2u);
  // The top of the travel has a non-zero default, 5.0, which a zero in the record does not
  // replace.
  EXPECT_EQ(ldf32(kObj + 1188), 5.0f);
  // No bottom wait and no radius leave nothing to wait for, so the bumper starts out rising.
  EXPECT_EQ(state(), 0u);
  EXPECT_EQ(offset(), 0.0f);
  for (uint32_t off : {1184u, 1192u, 1196u, 1200u, 1204u, 1208u, 1212u, 1216u, 1236u}) {
    EXPECT_EQ(ld32(kObj + off), 0u) << off;
  }
}

TEST_F(PistonBumperTest, SetupCopiesParametersAndScalesTheWaits) {
  put_floats(kRec + 4, {1.0f, 2.0f});
  st32(kRec + 12, 0x77);
  st32(kRec + 36, 0x3);
  // From +52 the record holds start, bottom, top, rise speed, fall speed, bottom wait, top wait
  // and radius. The object keeps the top (+1188) before the bottom (+1192) and the waits before
  // the speeds, so the copy is not a straight block move.
  put_floats(kRec + 52, {1.5f, -1.0f, 4.0f, 0.5f, 0.25f, 3.0f, 5.0f, 0.0f});
  setup();
  EXPECT_EQ(ldf32(kObj + 1184), 1.5f);
  EXPECT_EQ(ldf32(kObj + 1192), -1.0f);
  EXPECT_EQ(ldf32(kObj + 1188), 4.0f);
  EXPECT_EQ(ldf32(kObj + 1204), 0.5f);
  EXPECT_EQ(ldf32(kObj + 1208), 0.25f);
  // Waits are stored multiplied by the frame rate: 3 x 2 = 6 at the bottom and 5 x 2 = 10 at the
  // top. The speeds above are copied unscaled.
  EXPECT_EQ(ldf32(kObj + 1196), 6.0f);
  EXPECT_EQ(ldf32(kObj + 1200), 10.0f);
  EXPECT_EQ(ld32(kObj + 1212), 0u);
  EXPECT_EQ(ld32(kObj + 1216), 3u);
  EXPECT_EQ(ldf32(kObj + 1220), 1.0f);
  EXPECT_EQ(ldf32(kObj + 1224), 2.0f);
  EXPECT_EQ(ld32(kObj + 1228), 0x77u);
  EXPECT_EQ(offset(), 1.5f);
  // A bottom wait is present here too, but the start is 1.5 and not zero, so the bumper does not
  // begin in the waiting state.
  EXPECT_EQ(state(), 0u);
}

TEST_F(PistonBumperTest, SetupChoosesTheFirstState) {
  struct Case {
    float radius, d2;
    // The radius is squared before the comparison and the edge counts as inside: 25.0 against 5 x
    // 5 gives state 2, while 25.5 gives state 4. A radius of -5 acts like no radius, since a
    // distance of 100 still gives state 2.
    uint32_t state;
  } cases[] = {{0.0f, 100.0f, 2}, {5.0f, 25.0f, 2}, {5.0f, 25.5f, 4}, {-5.0f, 100.0f, 2}};
  for (const Case& k : cases) {
    guest_fill32(kRec, 0, 30);
    put_floats(kRec + 72, {1.5f, 0.0f, k.radius});  // bottom wait, with a zero start
    dist_->returns_st0(k.d2);
    setup();
    EXPECT_EQ(state(), k.state) << k.radius << " " << k.d2;
    // The wait is loaded in each case, 1.5 x 2 = 3, even when the bumper first waits for the
    // character.
    EXPECT_EQ(ldf32(kObj + 1180), 3.0f);
  }
  // The distance is measured from the scene object's position at +200.
  EXPECT_EQ(dist_->calls()[0].args[0], kScene + 200);
}

TEST_F(PistonBumperTest, SetupAttachesTheBaseItem) {
  guest_fill32(kRec, 0, 30);
  // Option bit 2 asks for the separate base item.
  st32(kRec + 36, 0x4);
  auto& create = fake(guest_addr::CreateModelItem, "Create").returns(kItem);
  auto& type = fake(guest_addr::ResourceNode_FindTypeRecord, "Type").returns(0x5555);
  auto& item6 = fake(kSlotItem6, "Item6").pops(8);
  auto& attach = fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
  // A bit that is already set shows that setup adds bit 0 to this byte and keeps the rest: 0x10
  // becomes 0x11.
  st8(kItem + 124, 0x10);
  size_t mark = call_log().size();
  setup();
  EXPECT_EQ(since(mark), (std::vector<std::string>{"Model", "Mask", "Dist", "Create", "Type", "Item6",
                                                   "Attach", "S37"}));
  EXPECT_EQ(ld32(kObj + 1236), kItem);
  EXPECT_EQ(type.calls()[0].ecx, kRec);
  EXPECT_EQ(item6.calls()[0].ecx, kItem);
  EXPECT_EQ(item6.calls()[0].args[0], 0x5555u);
  EXPECT_EQ(item6.calls()[0].args[1], 0x2000203u);
  EXPECT_EQ(attach.calls()[0].ecx, kScene);
  EXPECT_EQ(attach.calls()[0].args[0], kItem);
  EXPECT_EQ(ld8(kItem + 124), 0x11u);
  // When creation fails, the type lookup, the slot 6 call and the attach are skipped, but the
  // final virtual call still happens. The link at +1236 must become 0 even though the first run
  // left kItem there.
  create.returns(0);
  mark = call_log().size();
  setup();
  EXPECT_EQ(ld32(kObj + 1236), 0u);
  EXPECT_EQ(since(mark), (std::vector<std::string>{"Model", "Mask", "Dist", "Create", "S37"}));
}

TEST_F(PistonBumperTest, TravelCycleWithWaitsAndSounds) {
  st32(kArea + 220, 0x0100005B);
  // Option bit 2 of the object's copy turns the travel sounds on.
  st32(kObj + 1216, 0x4);
  // A null base item makes the update skip the step that moves it.
  st32(kObj + 1236, 0);
  put_floats(kObj + 1184, {0.0f, 2.0f, 0.0f, 2.0f, 0.0f, 1.5f, 1.0f});  // start, top, bottom, waits, speeds
  stf32(kObj + 1100, 0.0f);
  st32(kObj + 1176, 0);
  update();  // 1.5
  EXPECT_EQ(offset(), 1.5f);
  EXPECT_EQ(state(), 0u);
  EXPECT_TRUE(sound_->calls().empty());
  // 1.5 + 1.5 = 3.0 passes the top, so the offset is clamped to 2.0 and the overshoot is dropped.
  update();  // 3.0 -> top 2, no top wait: falling in the same frame, fall sound
  EXPECT_EQ(offset(), 2.0f);
  EXPECT_EQ(state(), 1u);
  ASSERT_EQ(sound_->calls().size(), 1u);
  EXPECT_EQ(sound_->calls()[0].args[0], 0x1AF0052Eu);
  EXPECT_EQ(sound_->calls()[0].args[1], kScene);
  update();  // 1.0
  update();  // 0.0 <= bottom: wait 2
  EXPECT_EQ(offset(), 0.0f);
  EXPECT_EQ(state(), 2u);
  EXPECT_EQ(ldf32(kObj + 1180), 2.0f);
  EXPECT_EQ(sound_->calls().size(), 1u);  // reaching the bottom hold plays nothing
  // The wait runs down by the frame step, 2 to 1, and the state holds until it reaches 0.
  update();  // t = 1
  EXPECT_EQ(state(), 2u);
  // The sound depends on the area's word at +220 at the moment of the change, so it can be
  // switched between two updates.
  st32(kArea + 220, 0x01000001);
  update();  // t = 0: rising, the other area's rise sound
  EXPECT_EQ(state(), 0u);
  ASSERT_EQ(sound_->calls().size(), 2u);
  EXPECT_EQ(sound_->calls()[1].args[0], 0x1AF00643u);
}

TEST_F(PistonBumperTest, NoSoundWithoutTheOptionOrAnArea) {
  // A rise speed of 5 over a travel of 1 reaches the top in one update, and with both waits zero
  // the direction flips at once.
  put_floats(kObj + 1184, {0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 5.0f, 1.0f});
  st32(kObj + 1176, 0);
  stf32(kObj + 1100, 0.0f);
  st32(kObj + 1216, 0);
  size_t areas = area_->calls().size();
  update();
  EXPECT_EQ(state(), 1u);
  EXPECT_EQ(area_->calls().size(), areas + 1);  // asked on every change
  EXPECT_TRUE(sound_->calls().empty());
  st32(kObj + 1216, 4);
  // The option is on now, so the null area alone keeps the second change silent.
  area_->returns(0);
  update();
  EXPECT_EQ(state(), 0u);
  EXPECT_TRUE(sound_->calls().empty());
}

TEST_F(PistonBumperTest, AwaitingTheCharacterTriggersAtTheRadius) {
  st32(kObj + 1176, 4);
  stf32(kObj + 1212, 5.0f);
  stf32(kObj + 1188, 2.0f);
  // The offset equals the top at +1188, which decides the direction taken when the character comes
  // near.
  stf32(kObj + 1100, 2.0f);
  dist_->returns_st0(25.5);
  update();
  EXPECT_EQ(state(), 4u);
  EXPECT_TRUE(notify_->calls().empty());
  // 25.0 equals the radius squared and triggers, whereas 25.5 did not. The listeners are told
  // once, on leaving state 4.
  dist_->returns_st0(25.0);
  update();
  EXPECT_EQ(state(), 1u);  // at the top: falls first
  ASSERT_EQ(notify_->calls().size(), 1u);
  EXPECT_EQ(notify_->calls()[0].ecx, guest_data::ListenerRegistry);
  EXPECT_EQ(notify_->calls()[0].args[0], kObj);
  EXPECT_EQ(notify_->calls()[0].args[1], 99u);
  EXPECT_EQ(notify_->calls()[0].args[2], 0u);
  st32(kObj + 1176, 4);
  // Below the top the same trigger starts with a rise.
  stf32(kObj + 1100, 1.0f);
  update();
  EXPECT_EQ(state(), 0u);
}

TEST_F(PistonBumperTest, OutOfRangeStateOnlyRunsTheSharedSteps) {
  st32(kObj + 1176, 7);
  stf32(kObj + 1100, 1.0f);
  st32(kObj + 1236, kItem);
  // The base item gets the negated offset vector as its position, so (1, -2, 3, 0) becomes (-1, 2,
  // -3, -0).
  put_floats(kObj + 1096, {1.0f, -2.0f, 3.0f, 0.0f});
  update();
  EXPECT_EQ(state(), 7u);
  EXPECT_EQ(floats_at(kItem + 200, 4), (std::vector<float>{-1.0f, 2.0f, -3.0f, -0.0f}));
  // Float comparison treats -0.0 and 0.0 as equal, so the sign of w is checked through its bits.
  EXPECT_EQ(ld32(kItem + 212), 0x80000000u);
}

// Sets up a contact that passes the conditions for a push; a test then breaks or varies one part.
// No target is found by default, which selects the push away from the bumper.
class PistonContactTest : public PistonBumperTest {
 protected:
  void SetUp() override {
    PistonBumperTest::SetUp();
    link_ = &fake(guest_addr::Object_AddRider, "Link").pops(8);
    data_ = &fake(guest_addr::RegisteredObject_GetResourceData, "Data").pops(8).returns(0);
    // The argument is the address of a vector, so its floats are copied while the call runs and
    // not read back later.
    set120_ = &fake(guest_addr::Record_SetVector120, "Set120").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { v120_ = floats_at(k.args[0], 4); });
    push_ = &fake(kSlotPush, "Push").pops(8).does(
        [this](GuestContext&, const FakeCall& k) { pushed_ = floats_at(k.args[0], 4); });
    st32(guest_data::ActiveCharacter, kChar);
    st32(kChar + 4, kCharScene);
    st32(kChar + 1352, 6);
    st32(kChar + 4908, kMember);
    st32(kRec + 36, 0x1);
    stf32(kRec + 84, 2.0f);
    stf32(kObj + 1100, 1.0f);
    put_floats(kScene + 200, {0, 0, 0, 0});
    st32(kObj + 1216, 0x4);
    st32(kArea + 220, 0x0100005B);
  }
  int contact(uint32_t other, uint32_t flags) {
    return call_this(PistonBumper_OnContact, kObj, other, flags);
  }
  FakeGuestFunction *link_, *data_, *set120_, *push_;
  std::vector<float> v120_, pushed_;
};

// The first step, linking the other object, happens in each case. A row spoils one condition, and
// the log must then hold nothing but "Link".
TEST_F(PistonContactTest, OnlyLinksWhenAnyConditionFails) {
  struct Case {
    const char* what;
    uint32_t other, flags, kind, rec_options;
    float offset, rise;
  } cases[] = {
      {"not the character", 0x5FF000, 0x80, 6, 1, 1.0f, 0.0f},
      {"bit 7 clear", kChar, 0x7F, 6, 1, 1.0f, 0.0f},
      {"other kind", kChar, 0x80, 5, 1, 1.0f, 0.0f},
      {"no push option", kChar, 0x80, 6, 0, 1.0f, 0.0f},
      {"lowered and travelling", kChar, 0x80, 6, 1, 0.0f, 1.0f},
  };
  for (const Case& k : cases) {
    st32(kChar + 1352, k.kind);
    st32(kRec + 36, k.rec_options);
    stf32(kObj + 1100, k.offset);
    // With a rise speed of 1 and an offset of 0 the piston is down and able to move, so it does
    // not push. With zero speeds the offset does not matter.
    stf32(kObj + 1204, k.rise);
    size_t mark = call_log().size();
    EXPECT_EQ(contact(k.other, k.flags), 8) << k.what;
    EXPECT_EQ(since(mark), (std::vector<std::string>{"Link"})) << k.what;
    EXPECT_EQ(link_->calls().back().ecx, kObj);
    EXPECT_EQ(link_->calls().back().args[0], k.other);
    EXPECT_EQ(link_->calls().back().args[1], 0u);
  }
}

// The character 3 to the side and 4 ahead: d = (3, 9, 4, 0), n = sqrt(81 + 16 + 0 + 9) but only
// x, z, w are scaled: the lift is strength x h whatever the height.
TEST_F(PistonContactTest, AwayPushLiftsAndStartsTheTimer) {
  put_floats(kCharScene + 200, {3.0f, 9.0f, 4.0f, 0.0f});
  stf32(kObj + 1100, 0.0f);  // both speeds zero: pushes at any offset
  size_t mark = call_log().size();
  // Bit 7 is what counts in the flags: 0xFFFFFF80 and 0x80 push, while 0x7F does not.
  EXPECT_EQ(contact(kChar, 0xFFFFFF80u), 8);
  EXPECT_EQ(since(mark), (std::vector<std::string>{"Link", "Data", "Set120", "Push", "Area", "Sound"}));
  const float n = std::sqrt(106.0f);
  // The reciprocal of n is taken first and then multiplied, as in the code under test. With n near
  // 10.296, x is about 0.583 and z about 0.777, while the lift is 2 x 3 = 6.
  std::vector<float> want = {2.0f * (3.0f * (1.0f / n)), 6.0f, 2.0f * (4.0f * (1.0f / n)), 0.0f};
  ASSERT_EQ(v120_.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(v120_[i], want[i], 1e-6) << i;
  EXPECT_EQ(pushed_, v120_);
  EXPECT_EQ(set120_->calls()[0].ecx, kMember);
  EXPECT_EQ(push_->calls()[0].ecx, kMember);
  EXPECT_EQ(push_->calls()[0].args[1], bits(1.0f));
  EXPECT_EQ(data_->calls()[0].args[0], 0u);
  EXPECT_EQ(data_->calls()[0].args[1], 1u);
  EXPECT_EQ(ldf32(kChar + 5000), 0.75f);
  // The timer is stamped with the game clock set in the fixture, so its countdown begins at the
  // contact.
  EXPECT_EQ(ldf32(kChar + 5004), 42.0f);
  EXPECT_EQ(sound_->calls()[0].args[0], 0x1AF00132u);
  EXPECT_EQ(sound_->calls()[0].args[1], kScene);
}

// The away push bit for bit: the offset from the bumper (0.5739, 0.3556, 0.7208) to the character
// (-0.2375, 0.1204, 0.8633), its squared length, root and reciprocal and the unit x and z stay on
// the x87 stack until the strength 2.8516 scales them into the stored vector. Worked out with exact
// fractions, each step rounded to 53 or 24 bits and the stores to float (the offset and the unit
// vector stored as floats would give z = 0x3EF2D7FF at 0x037F).
TEST_F(PistonContactTest, AwayPushBitExact) {
  put_floats(kCharScene + 200, {-0.2375f, 0.1204f, 0.8633f, 0.0f});
  put_floats(kScene + 200, {0.5739f, 0.3556f, 0.7208f, 0.0f});
  stf32(kRec + 84, 2.8516f);
  stf32(kObj + 1100, 0.0f);
  struct Case {
    uint16_t cw;
    uint32_t x, z;
  } cases[] = {{0x037F, 0xC02CD855u, 0x3EF2D800u}, {0x007F, 0xC02CD856u, 0x3EF2D801u}};
  for (const Case& k : cases) {
    // The control word selects the rounding of the x87 steps, 53 bits for 0x037F and 24 for
    // 0x007F. The expected values differ in the last bit, so a tolerance would hide a wrong
    // precision.
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(contact(kChar, 0xFFFFFF80u), 8);
    ASSERT_EQ(v120_.size(), 4u);
    EXPECT_EQ(bits(v120_[0]), k.x) << k.cw;
    EXPECT_EQ(bits(v120_[2]), k.z) << k.cw;
  }
}

TEST_F(PistonContactTest, AtTheBumperItselfTheAwayPushIsAStraightLift) {
  put_floats(kCharScene + 200, {0, 0, 0, 0});
  st32(kArea + 220, 0x01000001);
  contact(kChar, 0x80);
  // A zero offset has no direction; x and z must come out as 0 and not as NaN from a division by
  // zero length.
  EXPECT_EQ(v120_, (std::vector<float>{0.0f, 6.0f, 0.0f, 0.0f}));
  EXPECT_EQ(sound_->calls()[0].args[0], 0x1AF00645u);
}

TEST_F(PistonContactTest, TowardsTargetPushScalesSlot19ByTen) {
  constexpr uint32_t kData = 0x53B000, kTargetScene = 0x53C000;
  data_->returns(kData);
  st32(kData + 4, kTargetScene);
  put_floats(kTargetScene + 200, {0.0f, 0.0f, 4.0f, 0.0f});
  put_floats(kScene + 200, {0.0f, 0.0f, 1.0f, 0.0f});
  // Bit 1 selects the push towards the target and bit 2 keeps the sound on. The direction is (0,
  // 0, 4) - (0, 0, 1), which normalises to (0, 0, 1).
  st32(kObj + 1216, 0x6);
  stf32(kChar + 5000, 0.0f);
  size_t mark = call_log().size();
  contact(kChar, 0x80);
  EXPECT_EQ(since(mark),
            (std::vector<std::string>{"Link", "Data", "Data", "Set120", "Push", "Area", "Sound"}));
  EXPECT_EQ(data_->calls()[1].args[1], 0u);
  EXPECT_EQ(v120_, (std::vector<float>{0.0f, 0.0f, 2.0f, 0.0f}));  // unit (0, 0, 1, 0) x strength 2
  // The stored vector keeps the plain strength, 2, and the one passed to slot 19 is ten times
  // that.
  EXPECT_EQ(pushed_, (std::vector<float>{0.0f, 0.0f, 20.0f, 0.0f}));
  EXPECT_EQ(ldf32(kChar + 5000), 0.0f);  // the timer is not touched
}

}  // namespace piston_bumper_test
