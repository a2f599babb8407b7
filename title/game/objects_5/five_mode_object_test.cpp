/*
 * Calls the creation, Setup and Update functions of FiveModeObject on guest memory laid out by
 * hand, with the engine calls they make replaced by fakes. The low bits of a mode word choose
 * spinner, wheel, shuttle, falling or default behaviour: Setup takes it from the resource at +36,
 * Update from the object at +1052. The state word at +956 and the timer at +1024 carry progress
 * between Updates, so the calls inside a test often depend on the ones before. SetUp loads round
 * numbers into the named constants, so work expected values out from those and not from the names.
 */
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"

namespace five_mode_object_test {

// The blocks are spaced wider than the largest offset used in them (the object takes 1120 bytes,
// an item block 4096), so a write to one cannot show up in another.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRes = 0x520000;
constexpr uint32_t kTypeRec = 0x521000;
constexpr uint32_t kItemA = 0x530000;
constexpr uint32_t kItemB = 0x531000;
constexpr uint32_t kRecord = 0x532000;
constexpr uint32_t kLinked = 0x540000;
constexpr uint32_t kChar = 0x550000;
constexpr uint32_t kCharScene = 0x551000;
constexpr uint32_t kVt = 0x5E0000;
constexpr uint32_t kSlot37 = 0x5E1000;
// Reached through the pointer word LinkedEffectCreator, not by a direct call, so the default
// set-up test must store this address there as well as fake it.
constexpr uint32_t kCreator = 0x5E2000;

// Joins one object to its vtable, scene object and resource and fakes the calls shared by several
// modes. A test may register its own fake for the same address, as two wheel tests do for the
// rotation matrix to record its input.
class FiveModeObjectTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj, kVt);
    st32(kObj + 4, kScene);
    st32(kObj + 16, kRes);
    // Slots are four bytes, so slot 37 lies at vtable offset 148.
    st32(kVt + 4 * 37, kSlot37);
    // The position vector; its y, 10.0 at +204, is the height the shuttle and falling tests start
    // from.
    put_floats(kScene + 200, {1.0f, 10.0f, 3.0f, 1.0f});
    // A started timer stores this clock beside its remaining time, so 20.0 is the second float
    // expected at +1024 whenever a wait begins.
    put_floats(guest_data::GameClock, {20.0f});
    // Not a hundredth here: 0.25 is exact in binary, which keeps sums such as 10 + 2 - 0.25 free
    // of rounding.
    put_floats(guest_data::FloatHundredth, {0.25f});
    // A full turn is 8.0 in these tests, so a random draw of 0.5 gives the angle 4.0 and two wheel
    // items stand 4.0 apart.
    put_floats(guest_data::FloatTwoPi, {8.0f});
    st32(guest_data::BaseRate, 60);
    st32(guest_data::ActiveCharacter, kChar);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    // pops is the number of argument bytes the callee takes off the guest stack, here two words. A
    // wrong number would leave the caller's stack pointer off after the call.
    mask_ = &fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
    flags_ = &fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
    fake(guest_addr::Object_SaveModelTransform, "Save");
    // A result of 1 means the time has run out and 0 that it is still running. With 1 as the
    // default, each wait ends the first time it is asked about.
    timer_ = &fake(guest_addr::CountdownTimer_Update, "Timer").returns(1);
    spawn_ = &fake(guest_addr::SpawnTypedObjectAtObject, "Spawn");
    // The rotation matrix is the identity.
    fake(guest_addr::BuildRotationMatrix, "Matrix").pops(8).does([](GuestContext& g, const FakeCall&) {
      // The matrix is written through ECX, and the multiples of 5 (0, 5, 10, 15) are the diagonal
      // of its 16 floats.
      for (uint32_t i = 0; i < 16; ++i) stf32(g.g_ecx + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
    });
  }
  FakeGuestFunction* mask_ = nullptr;
  FakeGuestFunction* flags_ = nullptr;
  FakeGuestFunction* timer_ = nullptr;
  FakeGuestFunction* spawn_ = nullptr;
};

TEST_F(FiveModeObjectTest, CreateStartsTheTimer) {
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kObj);
  auto& ctor = fake(guest_addr::GameObject_Construct, "Ctor");
  // The timer is filled with 9.0 first, so the 0.0 and 20.0 expected below must have been written
  // by the creation.
  put_floats(kObj + 1024, {9.0f, 9.0f});
  EXPECT_EQ(call_std(FiveModeObject_CreateStub), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(alloc.call(0).args[0], 1120u);
  EXPECT_EQ(ctor.call(0).ecx, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::FiveModeObject_vtable);
  EXPECT_EQ(floats_at(kObj + 1024, 2), (std::vector<float>{0.0f, 20.0f}));
  // A failed allocation has to come back as a null object. This half enters Create directly, while
  // the first half went through the stub.
  alloc.returns(0);
  EXPECT_EQ(call_std(FiveModeObject_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(FiveModeObjectTest, SetupSpinner) {
  st32(kRes + 36, 0x1 | 0x2);  // the spinner wins
  // A speed of 0 in the resource selects the built-in 4.0 per second; the second half of the test
  // supplies 1.0 and gets that instead.
  put_floats(kRes + 68, {0.0f});
  fake(guest_addr::Object_CreateModelFromMember16, "Model").returns(kItemA);
  fake(guest_addr::Random_Float, "RandomF").returns_st0(0.5);
  EXPECT_EQ(call_this(FiveModeObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(floats_at(kObj + 1040, 1), (std::vector<float>{4.0f / 60.0f}));  // 4.0 per 60 ticks
  EXPECT_EQ(floats_at(kScene + 224, 1), (std::vector<float>{4.0f}));        // 8.0 x 0.5
  // The mode word is copied whole, with the losing wheel bit still in it, so Update has to apply
  // the same order of precedence again.
  EXPECT_EQ(ld32(kObj + 1052), 3u);
  EXPECT_EQ(mask_->count(), 1u);
  // An unsigned tick word above 2^31.
  st32(guest_data::BaseRate, 0x80000000u);
  // Loaded as signed, 0x80000000 is -2^31; adding this 2^32 brings it back to +2^31, so the
  // constant must be in memory before Setup runs.
  put_floats(guest_data::FloatTwoPow32, {4294967296.0f});
  put_floats(kRes + 68, {1.0f});
  EXPECT_EQ(call_this(FiveModeObject_Setup, kObj), 0);
  EXPECT_EQ(floats_at(kObj + 1040, 1), (std::vector<float>{1.0f / 2147483648.0f}));
}

// TICKS of the word 0x80000081 is 2^31 + 129: at 0x007F the addition of 2^32 rounds it to
// 2^31 + 256, and 1.75 / TICKS is 0x305FFFFE; at 0x037F it is exact and the quotient stores as
// 0x305FFFFF. Worked out with exact fractions.
TEST_F(FiveModeObjectTest, SetupSpinnerTicksRoundAtTheControlWord) {
  st32(kRes + 36, 0x1);
  fake(guest_addr::Object_CreateModelFromMember16, "Model").returns(kItemA);
  fake(guest_addr::Random_Float, "RandomF").returns_st0(0.5);
  st32(guest_data::BaseRate, 0x80000081u);
  put_floats(guest_data::FloatTwoPow32, {4294967296.0f});
  // 0x007F clears both x87 precision-control bits and so rounds each arithmetic result to 24 bits;
  // 0x037F sets both, the widest precision.
  const struct {
    uint16_t cw;
    uint32_t speed;
  } cases[] = {{0x007F, 0x305FFFFEu}, {0x037F, 0x305FFFFFu}};
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kRes + 68, {1.75f});
    EXPECT_EQ(call_this(FiveModeObject_Setup, kObj), 0);
    // The two expected values are neighbouring floats, so the bits are compared; a tolerance would
    // hide the difference.
    EXPECT_EQ(ld32(kObj + 1040), k.speed) << std::hex << k.cw;
  }
}

TEST_F(FiveModeObjectTest, SetupWheelAttachesItsModels) {
  st32(kRes + 36, 0x2);
  st32(kRes + 52, 0x03000010);
  st32(kRes + 64, 3);
  // The second attachment argument is found in two steps: the resource points to a type record at
  // +168, and the word is at +220 of that record.
  st32(kRes + 168, kTypeRec);
  st32(kTypeRec + 220, 0x01000020);
  // The null in the middle stands for an attachment that could not be made.
  std::vector<uint32_t> items = {kItemA, 0, kItemB};
  size_t n = 0;
  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).does(
      [&](GuestContext& g, const FakeCall&) { g.g_eax = items[n++]; });
  auto& slot37 = fake(kSlot37, "Start").pops(8);
  EXPECT_EQ(call_this(FiveModeObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(attach.count(), 3u);
  EXPECT_EQ(attach.call(0).args[0], 0x03000010u);
  EXPECT_EQ(attach.call(0).args[1], 0x01000020u);
  // Both real items are marked at +124. Since kItemB came after the null, a failed attachment is
  // skipped and does not end the loop.
  EXPECT_EQ(ld8(kItemA + 124), 1u);
  EXPECT_EQ(ld8(kItemB + 124), 1u);
  EXPECT_EQ(ld32(kObj + 1044), bits(-0.02f));
  EXPECT_EQ(ld32(kObj + 1032), bits(3.1f));
  EXPECT_EQ(ld32(kScene + 224), bits(-3.8f));
  // The wheel makes two mask calls where the spinner made one.
  EXPECT_EQ(mask_->count(), 2u);
  EXPECT_EQ(slot37.call(0).args[0], 0u);
  EXPECT_EQ(slot37.call(0).args[1], 0u);
  // No attachments for a count of 0.
  st32(kRes + 64, 0);
  // The count must be tested before the first attachment: one more call would raise the count
  // above 3 and index past the end of items.
  EXPECT_EQ(call_this(FiveModeObject_Setup, kObj), 0);
  EXPECT_EQ(attach.count(), 3u);
}

TEST_F(FiveModeObjectTest, SetupShuttleAndFalling) {
  fake(guest_addr::Object_CreateModelFromMember16, "Model").returns(kItemA);
  st32(kRes + 36, 0x4);
  // The second value is 0.0, yet +1044 ends up as 2.0, so a zero in the resource is replaced by a
  // default, as with the spinner's speed.
  put_floats(kRes + 56, {3.0f, 0.0f});
  EXPECT_EQ(call_this(FiveModeObject_Setup, kObj), 0);
  EXPECT_EQ(floats_at(kObj + 1032, 4), (std::vector<float>{3.0f, 0.0f, 0.0f, 2.0f}));
  // Call 1 is the second mask call of this shuttle set-up; the falling set-up has not run yet.
  EXPECT_EQ(mask_->call(1).args[1], 3u);

  st32(kRes + 36, 0x8);
  put_floats(kRes + 56, {3.0f, 7.9f});
  st32(kRes + 64, 5);
  put_floats(guest_data::Float_2F0A98, {0.5f});
  // The fake's 6.0 times the 0.5 in Float_2F0A98 gives the 3.0 expected as the first wait.
  auto& scale = fake(guest_addr::FramesUntilCyclePoint, "Scale").returns_st0(6.0);
  auto& ensure = fake(guest_addr::GameObject_EnsureAttachment, "Ensure").pops(16);
  EXPECT_EQ(call_this(FiveModeObject_Setup, kObj), 0);
  EXPECT_EQ(scale.call(0).args[0], 5u);
  EXPECT_EQ(scale.call(0).args[1], 7u);  // 7.9 truncated
  EXPECT_EQ(floats_at(kObj + 1024, 2), (std::vector<float>{3.0f, 20.0f}));
  // The falling mode keeps the resource's value from +64 in the word that the wheel's Update reads
  // as its item count, so the meaning of +1048 depends on the mode.
  EXPECT_EQ(ld32(kObj + 1048), 5u);
  EXPECT_EQ(flags_->call(0).args[0], 0x3Fu);
  EXPECT_EQ(ensure.call(0).args[0], 1u);
  EXPECT_EQ(ensure.call(0).args[1], 0u);
  EXPECT_EQ(ensure.call(0).args[2], 0x0200005Fu);
  EXPECT_EQ(ensure.call(0).args[3], 0x0100000Du);
}

TEST_F(FiveModeObjectTest, SetupDefaultLinksTheEffect) {
  st32(kRes + 36, 0);
  // The chain followed here is item +28 to the record, then record +36 to the table that is
  // searched for the key held at item +32.
  st32(kItemA + 28, kRecord);
  st32(kRecord + 36, 0x5A0000);
  st32(kItemA + 32, 0x07000001);
  st32(guest_data::LinkedEffectCreator, kCreator);
  fake(guest_addr::Object_CreateModelFromMember16, "Model").returns(kItemA);
  fake(kCreator, "Creator").returns(kLinked);
  // The fake stores the link at +328 of the scene object, the same word from which Update's
  // default mode gets the linked object.
  auto& link = fake(guest_addr::SceneObject_SetLink328, "Link").pops(4).does(
      [](GuestContext& g, const FakeCall& k) { st32(g.g_ecx + 328, k.args[0]); });
  auto& ref = fake(guest_addr::PackageRef_SetPackage, "Ref").pops(4);
  // The search takes just one argument off the stack. The 0 below it stays there and becomes the
  // second argument of the configure call, which is why both calls see it.
  auto& find = fake(guest_addr::DataTable20_FindEntryB, "Find").pops(4).returns(0x5B0000);
  auto& configure = fake(guest_addr::Cloth_BuildFromModel, "Configure").pops(8);
  EXPECT_EQ(call_this(FiveModeObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(link.call(0).ecx, kScene);
  EXPECT_EQ(link.call(0).args[0], kLinked);
  EXPECT_EQ(ref.call(0).ecx, kScene + 28);
  EXPECT_EQ(ref.call(0).args[0], kRecord);
  EXPECT_EQ(find.call(0).ecx, 0x5A0000u);
  EXPECT_EQ(find.call(0).args[0], 0x07000001u);
  EXPECT_EQ(find.call(0).args[1], 0u);  // the 0 already pushed
  EXPECT_EQ(configure.call(0).ecx, kLinked);
  EXPECT_EQ(configure.call(0).args[0], 0x5B0000u);
  EXPECT_EQ(configure.call(0).args[1], 0u);
  EXPECT_EQ(ld32(kLinked + 148), 1u);
  EXPECT_EQ(ld32(kLinked + 164), bits(0.002725f));
  // Catches any imbalance left by the interleaved pushes and pops above.
  EXPECT_EQ(c.g_esp, kStackTop);
}

TEST_F(FiveModeObjectTest, UpdateSpinnerWrapsItsAngle) {
  // The shuttle bit is set too, and the spinner still wins.
  st32(kObj + 1052, 0x1 | 0x4);
  put_floats(kScene + 224, {1.5f});
  put_floats(kObj + 1040, {0.25f});
  // The result -2.0 has no relation to the input 1.75, so finding it at +224 proves that the
  // wrapped value is what gets stored.
  auto& wrap = fake(guest_addr::WrapAngle, "Wrap").returns_st0(-2.0);
  EXPECT_EQ(call_this(FiveModeObject_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(wrap.call(0).arg_f32(0), 1.75f);
  EXPECT_EQ(floats_at(kScene + 224, 1), (std::vector<float>{-2.0f}));
}

TEST_F(FiveModeObjectTest, UpdateShuttleRunsOutAndReturns) {
  put_floats(guest_data::Float_2F7768, {0.5f});
  put_floats(guest_data::Float_2F61A0, {1.0f});
  put_floats(guest_data::Float_2FCE58, {1.0f});
  put_floats(guest_data::FloatMinusOne, {-1.0f});
  put_floats(kObj + 672, {1.0f, 10.0f, 3.0f, 1.0f});
  // The shuttle's reach is 2.0 above the home height of 10.0 held at +676, and the 1.5 at +1044 is
  // its wait at the top.
  put_floats(kObj + 1032, {2.0f});
  put_floats(kObj + 1044, {1.5f});
  st32(kObj + 1052, 0x4);
  st32(kObj + 956, 0x2);
  auto& sound = fake(guest_addr::Sound_StartAtObject, "Sound");
  // Timer running: nothing.
  timer_->returns(0);
  EXPECT_EQ(call_this(FiveModeObject_Update, kObj), 0);
  EXPECT_EQ(sound.count(), 0u);
  timer_->returns(1);
  // Speed 0: the sound; speed 0.5; y 10.5; not yet out of the band.
  EXPECT_EQ(call_this(FiveModeObject_Update, kObj), 0);
  EXPECT_EQ(sound.call(0).args[0], 0x1AF0013Fu);
  EXPECT_EQ(sound.call(0).args[1], kScene);
  EXPECT_EQ(floats_at(kObj + 1040, 1), (std::vector<float>{0.5f}));
  // The speed is raised before the move: 0 + 0.5 = 0.5, then 10.0 + 0.5 = 10.5.
  EXPECT_EQ(floats_at(kScene + 204, 1), (std::vector<float>{10.5f}));
  EXPECT_EQ(ld32(kObj + 956), 0x2u);
  // Speed 1.0; y 11.5: top = 10 + 2 - 0.25 = 11.75 not reached; the band was tested before the move.
  EXPECT_EQ(call_this(FiveModeObject_Update, kObj), 0);
  EXPECT_EQ(floats_at(kScene + 204, 1), (std::vector<float>{11.5f}));
  EXPECT_EQ(ld32(kObj + 956), 0x2u);
  // Speed 1.5 > 1.0: 0.2; y 11.7 ... then the top.
  put_floats(kObj + 1040, {1.0f});
  EXPECT_EQ(call_this(FiveModeObject_Update, kObj), 0);
  // The step that would pass the speed limit drops the speed to 0.2 and does not hold it at 1.0,
  // hence 11.5 + 0.2.
  EXPECT_EQ(floats_at(kScene + 204, 1), (std::vector<float>{11.7f}));
  EXPECT_EQ(ld32(kObj + 956), 0u);  // 11.5 >= 10 + 1: out of the band
  EXPECT_EQ(call_this(FiveModeObject_Update, kObj), 0);
  // The speed is now 0.2 + 0.5 = 0.7 and would give 12.4, so the height is held at the top, 11.75,
  // and the speed is cleared for the next run.
  EXPECT_EQ(floats_at(kScene + 204, 1), (std::vector<float>{11.75f}));
  EXPECT_EQ(ld32(kObj + 956), 1u);
  EXPECT_EQ(floats_at(kObj + 1024, 2), (std::vector<float>{1.5f, 20.0f}));
  EXPECT_EQ(floats_at(kObj + 1040, 1), (std::vector<float>{0.0f}));
  // Returning: speed -1.0, y 10.75; then -1 again: 9.75 <= 10.25: home.
  EXPECT_EQ(call_this(FiveModeObject_Update, kObj), 0);
  EXPECT_EQ(floats_at(kScene + 204, 1), (std::vector<float>{10.75f}));
  // Bit 0x20 joins bit 0x1 on the first step back; arriving home replaces both with 0x2, ready to
  // go out again.
  EXPECT_EQ(ld32(kObj + 956), 0x21u);
  EXPECT_EQ(call_this(FiveModeObject_Update, kObj), 0);
  // Home is restored exactly to 10.0 and not left at the 9.75 the step reached, so no error builds
  // up over repeated runs.
  EXPECT_EQ(floats_at(kScene + 204, 1), (std::vector<float>{10.0f}));
  EXPECT_EQ(ld32(kObj + 956), 0x2u);
  EXPECT_EQ(floats_at(kObj + 1024, 2), (std::vector<float>{0.5f, 20.0f}));
  ASSERT_EQ(spawn_->count(), 1u);
  EXPECT_EQ(spawn_->call(0).args[0], 0x0400016Au);
}

TEST_F(FiveModeObjectTest, UpdateWheelPlacesItsItems) {
  st32(kObj + 1052, 0x2);
  st32(kObj + 1048, 2);
  put_floats(kObj + 1032, {3.0f});
  put_floats(kScene + 224, {2.0f});
  put_floats(guest_data::Float_3090D4, {0.5f});
  put_floats(guest_data::FloatQuarterPi, {0.125f});
  // List links point 4 bytes into an item and the next link is 4 bytes further on. kItemB has no
  // next link, which ends the walk.
  st32(kScene + 316, kItemA + 4);
  st32(kItemA + 4 + 4, kItemB + 4);
  std::vector<float> angles;
  fake(guest_addr::BuildRotationMatrix, "Matrix").pops(8).does([&](GuestContext& g, const FakeCall& k) {
    // Records the third float of the rotation vector, the item's angle around the wheel, before
    // the identity matrix is written.
    angles.push_back(floats_at(k.args[0], 4)[2]);
    for (uint32_t i = 0; i < 16; ++i) stf32(g.g_ecx + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
  });
  EXPECT_EQ(call_this(FiveModeObject_Update, kObj), 0);
  EXPECT_EQ(angles, (std::vector<float>{0.0f, 4.0f}));  // a steps by 8 / 2
  // With an identity matrix the offset stays (0, radius, 0), so the position shows the radius of
  // 3.0 unrotated.
  EXPECT_EQ(floats_at(kItemA + 200, 4), (std::vector<float>{0.0f, 3.0f, 0.0f, 0.0f}));
  // 1.125 is the scene angle 2.0 x 0.5 plus 0.125, on top of the item's own angle 0; the next item
  // adds its 4.0 and gets 5.125.
  EXPECT_EQ(floats_at(kItemA + 216, 4), (std::vector<float>{0.0f, 0.0f, 1.125f, 0.0f}));
  EXPECT_EQ(floats_at(kItemB + 216, 4), (std::vector<float>{0.0f, 0.0f, 5.125f, 0.0f}));
  // Radius changing: the step is held to the limits.
  put_floats(guest_data::Float_308ED0, {2.5f});
  put_floats(guest_data::Float_2F7754, {4.0f});
  st32(kObj + 956, 1);
  put_floats(kObj + 1044, {-1.0f});
  EXPECT_EQ(call_this(FiveModeObject_Update, kObj), 0);
  // 3.0 - 1.0 = 2.0 falls below the limit 2.5, so the step is cut to 2.5 - 3.0 = -0.5. The scene
  // angle turns by twice the step actually taken: 2.0 - 1.0 = 1.0.
  EXPECT_EQ(floats_at(kObj + 1032, 1), (std::vector<float>{2.5f}));
  EXPECT_EQ(floats_at(kObj + 1044, 1), (std::vector<float>{-0.5f}));
  EXPECT_EQ(floats_at(kScene + 224, 1), (std::vector<float>{1.0f}));
}

// The wheel's step is TURN / the count read as unsigned: the signed load plus 2^32 under the
// precision control, so 0x80000081 is 2^31 + 256 at 0x007F and the second item's angle
// 8 / (2^31 + 256) is 0x317FFFFE there (0x317FFFFF with the exact count, and at 0x037F).
// Worked out with exact fractions.
TEST_F(FiveModeObjectTest, UpdateWheelReadsTheCountAsUnsigned) {
  st32(kObj + 1052, 0x2);
  // Read as signed this count is negative, and the angle between the items would change sign.
  st32(kObj + 1048, 0x80000081u);
  stf32(guest_data::FloatTwoPow32, 0x1p32f);
  st32(kScene + 316, kItemA + 4);
  st32(kItemA + 4 + 4, kItemB + 4);
  std::vector<uint32_t> angles;
  fake(guest_addr::BuildRotationMatrix, "Matrix").pops(8).does([&](GuestContext& g, const FakeCall& k) {
    angles.push_back(ld32(k.args[0] + 8));
    for (uint32_t i = 0; i < 16; ++i) stf32(g.g_ecx + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
  });
  for (auto [cw, angle] : {std::pair<uint16_t, uint32_t>{0x037F, 0x317FFFFFu}, {0x007F, 0x317FFFFEu}}) {
    c.g_fpu_cw = cw;
    // The vector is shared by both passes, so it must be emptied or the second comparison would
    // see four angles.
    angles.clear();
    EXPECT_EQ(call_this(FiveModeObject_Update, kObj), 0);
    EXPECT_EQ(angles, (std::vector<uint32_t>{0, angle})) << std::hex << cw;
  }
}

// The changing radius s = radius + step is tested against the lower limit unrounded: 3.3f + 0.1f
// lies just above the limit 0x40599999, its float, so at 0x037F the step 0.1 is kept, while at
// 0x007F s rounds to the limit and the step becomes limit - radius = 0x3DCCCCC0. The radius ends
// at the limit either way. Worked out with exact fractions.
TEST_F(FiveModeObjectTest, UpdateWheelTestsTheRadiusUnrounded) {
  const struct {
    uint16_t cw;
    uint32_t step, angle;
  } cases[] = {{0x037F, 0x3DCCCCCDu, 0x3E4CCCCDu}, {0x007F, 0x3DCCCCC0u, 0x3E4CCCC0u}};
  st32(kObj + 1052, 0x2);
  // No items are linked in this test, so only the radius, step and scene angle are at work.
  st32(kObj + 1048, 0);
  st32(guest_data::Float_308ED0, 0x40599999u);
  put_floats(guest_data::Float_2F7754, {4.0f});
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    // Update overwrites the radius, the step and the angle, so each pass has to start from fresh
    // values to compare just the control words.
    st32(kObj + 956, 1);
    put_floats(kObj + 1032, {3.3f});
    put_floats(kObj + 1044, {0.1f});
    put_floats(kScene + 224, {0.0f});
    call_this(FiveModeObject_Update, kObj);
    // At 0x007F the sum equals the limit exactly and the step is still replaced, so equality
    // counts as having reached the limit.
    EXPECT_EQ(ld32(kObj + 1044), k.step) << std::hex << k.cw;
    EXPECT_EQ(ld32(kObj + 1032), 0x40599999u) << std::hex << k.cw;
    EXPECT_EQ(ld32(kScene + 224), k.angle) << std::hex << k.cw;
  }
}

TEST_F(FiveModeObjectTest, UpdateFallingCycle) {
  st32(kObj + 1052, 0x8);
  put_floats(kObj + 672, {1.0f, 10.0f, 3.0f, 1.0f});
  put_floats(kObj + 1032, {2.0f});
  auto& first = fake(guest_addr::Object_GetFirstModelAttachment, "First").returns(kItemA);
  fake(guest_addr::SceneObject_FindAttachmentByKey, "Keyed").pops(4).returns(kItemB);
  auto& pos = fake(guest_addr::SceneObject_SetPosition, "Pos").pops(4);
  auto& vec = fake(guest_addr::SceneObject_SetVector216, "Vec").pops(4);
  // Two draws are supplied for one restart. A third would index past the end, so no later Update
  // in this test may draw again.
  std::vector<uint32_t> draws = {4, 17};
  size_t n = 0;
  fake(guest_addr::Random_Int, "Random").does([&](GuestContext& g, const FakeCall&) { g.g_eax = draws[n++]; });
  // Waiting, timer out: placed back, falling with wobble (1 + 4 % 3) << 8 and 17 % 10 > 5.
  EXPECT_EQ(call_this(FiveModeObject_Update, kObj), 0);
  EXPECT_EQ(pos.call(0).args[0], kObj + 672);
  EXPECT_EQ(vec.call(0).args[0], guest_data::DefaultOrientation);
  // 4 % 3 = 1 gives (1 + 1) << 8 = 0x200, 17 % 10 = 7 is above 5 and adds 0x400, and 0x2 marks the
  // fall.
  EXPECT_EQ(ld32(kObj + 956), 0x602u);
  EXPECT_EQ(ld16(kItemA + 16) & 1u, 1u);
  EXPECT_EQ(ld16(kItemB + 16) & 1u, 1u);
  EXPECT_EQ(first.count(), 1u);
  // Falling: slot 40 for the shown keyed attachment; speed grows; y falls; wobble negative on +224.
  put_floats(guest_data::Float_2FCE70, {0.5f});
  st32(kVt + 4 * 40, 0x5E3000);
  auto& s40 = fake(0x5E3000, "Slot40");
  EXPECT_EQ(call_this(FiveModeObject_Update, kObj), 0);
  EXPECT_EQ(s40.count(), 1u);
  // Each Update adds 0.5 to the fall speed before moving, so the drops are 0.5, 1.0 and 1.5.
  EXPECT_EQ(floats_at(kScene + 204, 1), (std::vector<float>{9.5f}));
  EXPECT_EQ(floats_at(kScene + 224, 1), (std::vector<float>{-0.25f}));
  // 9.5 - 1.0 = 8.5 >= 8: falls on; then 8.5 - 1.5 < 8: lands.
  EXPECT_EQ(call_this(FiveModeObject_Update, kObj), 0);
  EXPECT_EQ(floats_at(kScene + 204, 1), (std::vector<float>{8.5f}));
  put_floats(guest_data::Float_2F0A98, {1.0f});
  fake(guest_addr::FramesUntilCyclePoint, "Scale").returns_st0(4.0);
  EXPECT_EQ(call_this(FiveModeObject_Update, kObj), 0);
  // The landing step is dropped, not clamped: the height stays at 8.5 and not at the floor of 8.0
  // (10.0 less the 2.0 at +1032).
  EXPECT_EQ(floats_at(kScene + 204, 1), (std::vector<float>{8.5f}));
  // Landing clears only the falling bit; the wobble bits stay in the word while the object waits.
  EXPECT_EQ(ld32(kObj + 956), 0x600u);
  EXPECT_EQ(floats_at(kObj + 1024, 2), (std::vector<float>{4.0f, 20.0f}));
  EXPECT_EQ(spawn_->call(0).args[0], 0x0400006Au);
  EXPECT_EQ(ld8(kItemA + 16) & 1u, 0u);
  EXPECT_EQ(ld8(kItemB + 16) & 1u, 0u);
  // The vanish request: spawn and hide at once; the at-rest bit then stops the rest.
  st32(kObj + 956, 0x11);
  EXPECT_EQ(call_this(FiveModeObject_Update, kObj), 0);
  EXPECT_EQ(spawn_->count(), 2u);
  // The request bit 0x10 is used up by the one spawn, so the next Update would not spawn again.
  EXPECT_EQ(ld32(kObj + 956), 0x1u);
}

TEST_F(FiveModeObjectTest, UpdateDefaultPushesAndFinishes) {
  st32(kObj + 1052, 0);
  st32(kObj + 956, 1);
  put_floats(kObj + 1036, {6.0f, 0.5f, 0.1f});  // slow-down, speed, divisor
  st32(kScene + 328, kLinked);
  std::vector<float> moved;
  auto& translate = fake(guest_addr::SceneObject_Translate, "Translate").pops(4).does(
      [&](GuestContext&, const FakeCall& k) { moved = floats_at(k.args[0], 4); });
  auto& move = fake(guest_addr::Cloth_MoveGrabbed, "Move").pops(4);
  auto& release = fake(guest_addr::Cloth_ReleaseGrab, "Release");
  auto& state = fake(guest_addr::CharacterB_EnterState102Or103, "State").pops(4);
  timer_->returns(0);
  EXPECT_EQ(call_this(FiveModeObject_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(translate.call(0).ecx, kCharScene);
  // The push is along z at the speed held before this Update; the slow-down is applied after the
  // move.
  EXPECT_EQ(moved, (std::vector<float>{0.0f, 0.0f, -0.5f, 0.0f}));
  // 0.5 - 6 / (0.1 x 60) = -0.5: held at 0.
  EXPECT_EQ(floats_at(kObj + 1040, 1), (std::vector<float>{0.0f}));
  EXPECT_EQ(move.call(0).ecx, kLinked);
  EXPECT_EQ(state.count(), 0u);
  // Timer out: the character released, finishing for 2 seconds.
  timer_->returns(1);
  EXPECT_EQ(call_this(FiveModeObject_Update, kObj), 0);
  // One Update can therefore go from pushing through finishing to done: -1 reports the end where 2
  // means carry on.
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);  // the finish timer is asked at once and has run out too
  EXPECT_EQ(state.call(0).ecx, kChar);
  EXPECT_EQ(state.call(0).args[0], 0u);
  EXPECT_EQ(ld32(kObj + 956), 2u);
  EXPECT_EQ(release.call(0).ecx, kLinked);
}

}  // namespace five_mode_object_test
