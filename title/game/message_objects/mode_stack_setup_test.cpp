/*
 * Runs the set-up, end and per-frame update routines of the mode-stack object against faked
 * callees and checks what each one does. A test lays out the object, its scene object and the game
 * globals by hand at raw guest offsets, makes the call through call_this, then compares EAX, the
 * order of logged calls, the captured arguments and the fields written. One fixture serves set-up
 * and end, the other the update. Both install default fakes, which a test replaces when it needs
 * another branch, so the path taken depends on canned return values and seeded fields.
 */
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/engine_vertex_programs.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_state_object.h"
#include "title/symbols/game_class_factories.h"

namespace mode_stack_setup_test {

using Log = std::vector<std::string>;

// The made-up objects lie at least 0x1000 bytes apart, more than the highest offset used here
// (1628), so a write to one cannot land in another.
constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kItem = 0x521000;
constexpr uint32_t kEntry = 0x522000;
constexpr uint32_t kHud = 0x523000;
constexpr uint32_t kOwner = 0x524000;
constexpr uint32_t kSet = 0x525000;
constexpr uint32_t kCharacter = 0x530000;
constexpr uint32_t kCharacterScene = 0x531000;

// Prepares the path on which set-up runs to its end: a model is attached, a package set is found
// and its record value picks mode 19. The number given to pops is the bytes of stack arguments the
// callee removes, four for each argument; a wrong number would leave the guest stack unbalanced
// after the call.
class ModeStackSetupTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kSelf, kVtable);
    st32(kSelf + 4, kScene);
    // Offset 204 is the second float of the position at 200. The value 33 is there to be
    // recognised again in the two height globals after set-up.
    stf32(kScene + 204, 33.0f);
    // Virtual calls go through the table by slot, four bytes each, so slot 83 is read at offset
    // 332 and slot 37 at offset 148.
    st32(kVtable + 4 * 83, 0x600000);
    st32(kVtable + 4 * 37, 0x601000);
    fake(0x600000, "Slot83").pops(4);
    fake(0x601000, "Slot37").pops(8).returns(kEntry);
    st32(guest_data::GameStateInGameScreen, kHud);
    st32(guest_data::CameraOwnerPtr, kOwner);
    // A non-null result is what lets the model steps run; a test that returns 0 here sees them
    // skipped.
    fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(kItem);
    fake(guest_addr::AnimatedModel_SetChannelPruning, "Channel").pops(12);
    fake(guest_addr::RateNode_SetRate, "Rate").pops(4);
    fake(guest_addr::Object_InitIdSlots, "IdSlots").pops(4);
    fake(guest_addr::GameObject_SetControllerParams, "Params").pops(16);
    fake(guest_addr::GameObject_SetControllerValue120, "Value").pops(4);
    fake(guest_addr::RegisteredObject_SetFlag4, "Flag4");
    fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
    fake(guest_addr::EventObjectBase_SetNormalCameraMode, "Normal");
    fake(guest_addr::FindSmallObjectByKeys, "FindSet").pops(8).returns(kSet);
    apply_ = &fake(guest_addr::ApplyToObjectsInIdList, "Apply").pops(8);
    // This value leads to mode 19 without creating an extra object, which is why Create is not in
    // the log of the first test.
    record_ = &fake(guest_addr::SmallObject_GetRecordValue, "Record").returns(0x4A000022);
    set_mode_ = &fake(guest_addr::ModeStackObject_SetMode, "SetMode").pops(8);
    fake(guest_addr::CreateTypedObject, "Create");
    fake(guest_addr::ModeStackObject_AcquireExtraPackages, "Acquire");
    fake(guest_addr::Object_EnsureSub212, "Keys").returns(0x526000);
    keys_ = &fake(guest_addr::KeyValueArray_Set, "SetKey").pops(8);
  }
  FakeGuestFunction* apply_ = nullptr;
  FakeGuestFunction* record_ = nullptr;
  FakeGuestFunction* set_mode_ = nullptr;
  FakeGuestFunction* keys_ = nullptr;
};

TEST_F(ModeStackSetupTest, SetUpTunesTheModelAndResetsTheBehaviour) {
  // The seeds differ from the expected results, so untouched memory cannot pass: the 9 has to
  // become 0 and the three zeros have to become 5.
  put_floats(kItem + 232, {0, 0, 0, 9});
  st32(kItem + 400, 0x527000);
  // All bits are set beforehand so that the clearing of this byte shows.
  st32(kSelf + 1628, 0xFF);
  // Zero at 952 selects the fresh set-up; the restored case below puts 1 here and leaves early
  // with -1.
  st32(kSelf + 952, 0);
  EXPECT_EQ(call_this(ModeStackObject_SetUp, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // The whole order is pinned. The package set is looked up twice, once before the id list is
  // applied and once before the record is read, and the record is read before SetMode because it
  // decides the mode.
  EXPECT_EQ(call_log(), (Log{"Attach", "Channel", "Channel", "Channel", "Rate", "IdSlots", "Params", "Value", "Flag4",
                             "Slot83", "Mask", "Slot37", "Normal", "FindSet", "Apply", "FindSet", "Record", "Acquire",
                             "SetMode", "Keys", "SetKey", "SetKey"}));
  EXPECT_EQ(ld8(kSelf + 1628), 0u);
  EXPECT_EQ(floats_at(kItem + 232, 4), (std::vector<float>{5.0f, 5.0f, 5.0f, 0.0f}));
  EXPECT_EQ(ld8(kItem + 124), 19u);
  // The scene object receives an address inside the object itself, not a copy, so it depends on
  // the object staying where it is.
  EXPECT_EQ(ld32(kScene + 92), kSelf + 1480);
  EXPECT_EQ(ld32(kEntry + 16), 0x41000155u);
  EXPECT_EQ(ld32(kEntry + 20), 0x42000001u);
  EXPECT_EQ(ldf32(kSelf + 1036), 1.0f);
  EXPECT_EQ(ldf32(kHud + 588), 1.0f);
  // -1 here means that no marker exists yet. The tracking step spawns one only when it finds this
  // value, so a leftover id would make it look up an object instead.
  EXPECT_EQ(ld32(kSelf + 1376), 0xFFFFFFFFu);
  // Both globals take the height seeded in the scene position.
  EXPECT_EQ(ldf32(guest_data::MarkerHeight), 33.0f);
  EXPECT_EQ(ldf32(guest_data::SurfaceHeight), 33.0f);
  EXPECT_EQ(ld32(kSelf + 1436), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kSelf + 1108), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kSelf + 1120), 0x4000u);
  EXPECT_EQ(apply_->call(0).args[0], guest_data::KeyedSmallObjectC_RestoreIdList);
  EXPECT_EQ(apply_->call(0).args[1], 1u);
  EXPECT_EQ(set_mode_->call(0).args[0], 19u);
  EXPECT_EQ(set_mode_->call(0).args[1], 1u);
  EXPECT_EQ(keys_->call(0).args[0], 0x17000007u);
  EXPECT_EQ(keys_->call(0).args[1], guest_data::TypeDescriptor_3170C4);
  EXPECT_EQ(keys_->call(1).args[0], 0x1700000Cu);
  EXPECT_EQ(keys_->call(1).args[1], guest_data::TypeDescriptor_3170D4);
}

// Covers the choice of the first mode. 0x4A000021 and 0x4A000025 lie just outside the values that
// give mode 19, and the last case has no package set at all, which falls back to mode 1 like an
// unlisted value.
TEST_F(ModeStackSetupTest, TheRecordValueChoosesModeOneOrNineteen) {
  struct Case { uint32_t value; bool set; uint32_t mode; bool creates; };
  for (const Case& k : {Case{0x4A000021, true, 1, true}, Case{0x4A000022, true, 19, false}, Case{0x4A000024, true, 19, false},
                        Case{0x4A000025, true, 1, true}, Case{0, false, 1, true}}) {
    clear_calls();
    // The fake is installed again in each round because its answer, a set or null, belongs to the
    // case.
    fake(guest_addr::FindSmallObjectByKeys, "FindSet").pops(8).returns(k.set ? kSet : 0);
    record_->returns(k.value);
    auto& create = fake(guest_addr::CreateTypedObject, "Create");
    st32(kSelf + 952, 0);
    EXPECT_EQ(call_this(ModeStackObject_SetUp, kSelf), 0);
    // The newest call is read, so the check does not depend on whether earlier rounds are still
    // recorded.
    EXPECT_EQ(set_mode_->calls().back().args[0], k.mode) << std::hex << k.value;
    // The extra object goes with mode 1 only; the two mode 19 cases must not create it.
    EXPECT_EQ(create.count(), k.creates ? 1u : 0u);
    if (k.creates) {
      EXPECT_EQ(create.call(0).args[0], 0x010000EDu);
      EXPECT_EQ(create.call(0).args[1], 0x04000110u);
    }
  }
}

// With 952 set, the mode field is written directly: SetMode is not called, no keys are set and the
// result is -1 instead of 2.
TEST_F(ModeStackSetupTest, ARestoredObjectGoesStraightToMode22) {
  st32(kSelf + 952, 1);
  EXPECT_EQ(call_this(ModeStackObject_SetUp, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kSelf + 1300), 22u);
  EXPECT_EQ(set_mode_->count(), 0u);
  EXPECT_EQ(keys_->count(), 0u);
  // The id list is still applied, but with 0 as its second argument where the fresh set-up passes
  // 1.
  EXPECT_EQ(apply_->call(0).args[1], 0u);
  // No model: -1 all the same, the model steps skipped.
  clear_calls();
  fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(0);
  st32(kSelf + 952, 0);
  EXPECT_EQ(call_this(ModeStackObject_SetUp, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // Slot83 comes directly after Attach, so the calls from Channel to Flag4 in the full log have
  // all been left out.
  EXPECT_EQ(call_log()[1], "Slot83");
}

// Checks the end routine twice: with a sounding list and a camera owner, then with neither.
TEST_F(ModeStackSetupTest, EndHandsBackTheCameraAndClearsTheEffect) {
  fake(guest_addr::EventObjectBase_LeaveFocusCamera, "Leave");
  fake(guest_addr::ModeStackObject_ReleaseLinkedObjects, "Release");
  // Only the low byte of EAX counts as the answer. 0x101 therefore means active and 0x100, used
  // further down, means not active although the register is not zero.
  auto& active = fake(guest_addr::SoundList_IsAnyActive, "Active").returns(0x101);
  auto& stop = fake(guest_addr::Sound_StopList, "Stop");
  auto& end = fake(guest_addr::EventObjectBase_EndAndRelease, "BaseEnd").returns(2);
  // Starting from 0xF shows that just bit 3 is cleared: 0xF becomes 0x7 and the other bits
  // survive.
  st32(kOwner + 116, 0xF);
  stf32(kOwner + 248, 3.0f);
  EXPECT_EQ(call_this(ModeStackObject_End, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (Log{"Leave", "Release", "Active", "Stop", "BaseEnd"}));
  EXPECT_EQ(active.call(0).ecx, kSelf + 1452);
  EXPECT_EQ(stop.call(0).ecx, kSelf + 1452);
  EXPECT_EQ(end.call(0).ecx, kSelf);
  // The base routine sees the test's own return address, which means it is reached by a jump and
  // not a call. Its EAX, 2 here, is thereby the result of the whole routine.
  EXPECT_EQ(end.call(0).ret, kTestReturn);
  EXPECT_EQ(ld32(kOwner + 116), 0x7u);
  EXPECT_EQ(ldf32(kOwner + 248), 0.0f);
  clear_calls();
  active.returns(0x100);
  // A null camera owner must be skipped without a write through it, and a silent list must not be
  // stopped.
  st32(guest_data::CameraOwnerPtr, 0);
  EXPECT_EQ(call_this(ModeStackObject_End, kSelf), 0);
  EXPECT_EQ(call_log(), (Log{"Leave", "Release", "Active", "BaseEnd"}));
}

// Prepares a frame in which the optional parts are off: the camera sync and the package set lookup
// both return 0, so neither camera parameters nor a mirrored orientation are handed over until a
// test changes that.
class ModeStackUpdateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kSelf + 4, kScene);
    // With the character at x = z = 0 this makes a 3-4-5 triangle, a ground distance of 5. The
    // character's height of 10 must not enter into it.
    put_floats(kScene + 200, {3.0f, 0.0f, 4.0f, 0.0f});
    st32(guest_data::ActiveCharacter, kCharacter);
    st32(kCharacter + 4, kCharacterScene);
    put_floats(kCharacterScene + 200, {0.0f, 10.0f, 0.0f, 1.0f});
    // The routine reads its constants from guest memory, so they have to be written before the
    // call.
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::FloatTwo, {2.0f});
    put_floats(guest_data::Float_31797C, {0.1f});
    put_floats(guest_data::Float_2F1A24, {10.0f});
    put_floats(guest_data::Float_2F1A34, {100.0f});
    // The 0.5 serves as a mark: a yaw of 0.5 seen later shows that the default orientation was
    // used.
    put_floats(guest_data::DefaultOrientation, {0.0f, 0.5f, 0.0f, 0.0f});
    fake(guest_addr::GameObject_ApplyCameraAxes, "Axes").pops(4);
    fake(guest_addr::GameObject_SetControllerTarget, "Target").pops(8);
    fake(guest_addr::GameObject_ReleaseControllerTarget, "Release");
    sync_ = &fake(guest_addr::EventObjectBase_SyncCamera, "Sync").returns(0);
    params_ = &fake(guest_addr::CameraType13_SetFollowGoal, "Params").pops(12);
    fake(guest_addr::FindSmallObjectByKeys, "FindSet").pops(8).returns(0);
    turn_ = &fake(guest_addr::ModeStackObject_UpdateTurnSound, "Turn").pops(8);
    fake(guest_addr::EventObjectBase_DropFinishedSpawns, "Drop");
  }
  FakeGuestFunction* sync_ = nullptr;
  FakeGuestFunction* params_ = nullptr;
  FakeGuestFunction* turn_ = nullptr;
};

TEST_F(ModeStackUpdateTest, StepHandlerEndsTheFrameUnlessItAnswers2) {
  // A table row has 12 bytes with the step handler at offset 4, so the handler of mode 5 is at
  // offset 64.
  st32(guest_data::ModeStackObject_ModeTable + 12 * 5 + 4, 0x602000);
  for (uint32_t answer : {2u, 0u, 0xFFFFFFFFu}) {
    clear_calls();
    fake(0x602000, "Step").returns(answer);
    st32(kSelf + 1300, 5);
    // Nines mark the stored point as untouched. Only an answer of 2 lets the frame go on and
    // overwrite them with the character's position.
    put_floats(kSelf + 1324, {9, 9, 9, 9});
    EXPECT_EQ(call_this(ModeStackObject_Update, kSelf), 0);
    EXPECT_EQ(c.g_eax, answer);
    if (answer == 2) {
      EXPECT_EQ(call_log(), (Log{"Axes", "Release", "Sync", "Step", "FindSet", "Turn", "Drop"}));
      EXPECT_EQ(floats_at(kSelf + 1324, 4), (std::vector<float>{0.0f, 10.0f, 0.0f, 1.0f}));
    } else {
      EXPECT_EQ(call_log(), (Log{"Axes", "Release", "Sync", "Step"}));
      EXPECT_EQ(ldf32(kSelf + 1324), 9.0f);
    }
  }
  // A mode without a step handler goes on.
  clear_calls();
  st32(kSelf + 1300, 6);
  EXPECT_EQ(call_this(ModeStackObject_Update, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
}

TEST_F(ModeStackUpdateTest, TrackFlagSetsTheControllerTargetAboveTheCharacter) {
  std::vector<float> point;
  // The point is read inside the fake, while the memory behind the argument is sure to hold it.
  fake(guest_addr::GameObject_SetControllerTarget, "Target").pops(8).does([&](GuestContext&, const FakeCall& k) {
    for (uint32_t i = 0; i < 4; ++i) point.push_back(ldf32(k.args[0] + 4 * i));
    EXPECT_EQ(k.args[1], 1u);
  });
  st8(kSelf + 1621, 1);
  EXPECT_EQ(call_this(ModeStackObject_Update, kSelf), 0);
  // The target is the character's position with its height raised by two, from 10 to 12.
  EXPECT_EQ(point, (std::vector<float>{0.0f, 12.0f, 0.0f, 1.0f}));
  // Target stands in the log where Release stands when the flag is off, so one replaces the other.
  EXPECT_EQ(call_log()[1], "Target");
}

// The third parameter is 10 + 100 x (1 - j), with j the ground distance times 0.1 and at most 1. A
// distance of 5 gives 60, a distance of 50 would give j = 5 and is held at 1, giving 10. The angle
// depends on the mode alone: 70 for modes 2 and 12, 90 for modes 0 and 5.
TEST_F(ModeStackUpdateTest, FocusCameraParametersFollowTheDistance) {
  sync_->returns(0x540000);
  struct Case { int32_t mode; float x, z; float angle, u; };
  const Case cases[] = {
      {0, 3.0f, 4.0f, 90.0f, 10.0f + 100.0f * (1.0f - 0.5f)},  // distance 5: j = 0.5
      {2, 30.0f, 40.0f, 70.0f, 10.0f},                          // j clamped to 1
      {12, 0.0f, 0.0f, 70.0f, 110.0f},                          // j = 0
      {5, 0.0f, 0.0f, 90.0f, 110.0f},
  };
  for (const Case& k : cases) {
    // Earlier calls are dropped so that call(0) is the one made in this round.
    params_->clear();
    st32(kSelf + 1300, static_cast<uint32_t>(k.mode));
    stf32(kScene + 200, k.x);
    stf32(kScene + 208, k.z);
    EXPECT_EQ(call_this(ModeStackObject_Update, kSelf), 0);
    const FakeCall& p = params_->call(0);
    EXPECT_EQ(p.ecx, 0x540000u);
    EXPECT_EQ(p.arg_f32(0), 2.0f);
    EXPECT_EQ(p.arg_f32(1), k.angle);
    EXPECT_FLOAT_EQ(p.arg_f32(2), k.u);
  }
}

TEST_F(ModeStackUpdateTest, FocusHeightKeepsTheDistanceOnTheX87Stack) {
  // u = K1 + K2 × (1 - K × √(dx² + dz²)) with every step kept; u is handed over as a float.
  // Expected bits from exact fractions, each step rounded to 53 or 24 bits, the store to a float.
  sync_->returns(0x540000);
  // Hexadecimal floats fix the exact input bits, since the test is about the last bits of the
  // result.
  put_floats(kScene + 200, {0x1.f559aep+1f, 0.0f, 0x1.f85f7ep+1f, 0.0f});
  put_floats(kCharacterScene + 200, {-0x1.5e9e58p+0f, 10.0f, -0x1.39269ap+0f, 1.0f});
  put_floats(guest_data::Float_31797C, {0x1.0c8154p-3f});
  put_floats(guest_data::Float_2F1A24, {0x1.c5588ep+2f});
  put_floats(guest_data::Float_2F1A34, {0x1.cfb08ep+6f});
  st32(kSelf + 1300, 0);
  // The two control words differ only in the precision bits 8 and 9. The results are two units in
  // the last place apart, so the comparison is on raw bits; a float tolerance would hide the
  // difference.
  for (auto [cw, want] : {std::pair<uint16_t, uint32_t>{0x037F, 0x412B1CB3}, {0x007F, 0x412B1CB1}}) {
    params_->clear();
    c.g_fpu_cw = cw;
    EXPECT_EQ(call_this(ModeStackObject_Update, kSelf), 0);
    EXPECT_EQ(params_->call(0).args[2], want) << std::hex << cw;
  }
}

// Follows the chain from the package set to the node, from its field 188 to the object and from
// that object's field 4 to the scene object whose vector at 216 is read and then set.
TEST_F(ModeStackUpdateTest, OrientationIsMirroredOntoThePackageSetsObject) {
  constexpr uint32_t kNode = 0x541000, kObject = 0x542000, kG = 0x543000;
  fake(guest_addr::FindSmallObjectByKeys, "FindSet").pops(8).returns(kSet);
  auto& with = fake(guest_addr::SmallObject_CallMember240WithId, "WithId").pops(12).returns(4);
  fake(guest_addr::SmallObject_CallMember240, "Node").pops(4).returns(kNode);
  st32(kNode + 188, kObject);
  st32(kObject + 4, kG);
  put_floats(kG + 216, {0.0f, 1.5f, 0.0f, 0.0f});
  // Only the yaw is written, and the output address is returned in EAX. The value 2.5 differs from
  // the linked object's 1.5, so the two orientations can be told apart.
  fake(guest_addr::Object_GetModelVector216, "Model").pops(4).does([](GuestContext& g, const FakeCall& k) {
    stf32(k.args[0] + 4, 2.5f);
    g.g_eax = k.args[0];
  });
  auto& set = fake(guest_addr::SceneObject_SetVector216, "Set").pops(4);
  std::vector<float> yaws;
  fake(guest_addr::ModeStackObject_UpdateTurnSound, "Turn").pops(8).does([&](GuestContext&, const FakeCall& k) {
    yaws.push_back(ldf32(k.args[0] + 4));
    yaws.push_back(ldf32(k.args[1] + 4));
  });
  st32(kSelf + 1300, 5);
  EXPECT_EQ(call_this(ModeStackObject_Update, kSelf), 0);
  EXPECT_EQ((std::vector<uint32_t>(with.call(0).args, with.call(0).args + 3)),
            (std::vector<uint32_t>{0x410000C9, 0x42000001, 0xFFFFFFFF}));
  EXPECT_EQ(set.call(0).ecx, kG);
  EXPECT_EQ(yaws, (std::vector<float>{1.5f, 2.5f}));
  // Modes 1, 12 and 13 hand over equal orientations; a missing link keeps the default point.
  yaws.clear();
  st32(kSelf + 1300, 12);
  EXPECT_EQ(call_this(ModeStackObject_Update, kSelf), 0);
  EXPECT_EQ(yaws, (std::vector<float>{2.5f, 2.5f}));
  yaws.clear();
  st32(kSelf + 1300, 5);
  // Cuts the last link of the chain. Both yaws then come out as the default 0.5.
  st32(kObject + 4, 0);
  EXPECT_EQ(call_this(ModeStackObject_Update, kSelf), 0);
  EXPECT_EQ(yaws, (std::vector<float>{0.5f, 0.5f}));
}

}  // namespace mode_stack_setup_test
