/*
 * Checks the setup, per-update step and creation of a hanging object by running the guest
 * functions on hand-filled memory with their callees replaced by fakes. Setup turns the resource
 * record into object fields such as speeds, squared radii and a path follower; the update reads
 * those fields, so its tests write them directly instead of running setup first. The word at +956
 * holds the state bits, and +1072 picks path mode (0) or drop mode (1) for the update. Results are
 * judged by EAX, the fields left in memory, and the order and arguments of the faked calls.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_scene_setters.h"

namespace hanging_drop_object_test {

// The blocks lie at least 0x1000 bytes apart, more than the 1084 bytes of the object, so fields
// written in one do not land in the next.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRes = 0x520000;
constexpr uint32_t kItem = 0x530000;     // first attachment item (node at +4)
constexpr uint32_t kItemRes = 0x531000;
constexpr uint32_t kItemInner = 0x532000;
constexpr uint32_t kTether = 0x540000;
constexpr uint32_t kFollowerBlock = 0x550000;
constexpr uint32_t kChar = 0x560000;
constexpr uint32_t kVt = 0x5E0000;
// The number is the index in the virtual table, so slot 34 is read at kVt + 136.
constexpr uint32_t kSlot34 = 0x5E1000;
constexpr uint32_t kSlot58 = 0x5E2000;
constexpr uint32_t kSlot60 = 0x5E3000;
constexpr uint32_t kSlot121 = 0x5E4000;

class HangingDropTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj, kVt);
    st32(kObj + 4, kScene);
    st32(kObj + 16, kRes);
    // The scene points at the node inside the item, four bytes past its start, so code that wants
    // the item's own fields has to subtract 4.
    st32(kScene + 316, kItem + 4);
    put_floats(kScene + 200, {1.0f, 10.0f, 3.0f, 1.0f});
    put_floats(guest_data::GameClock, {50.0f});
    put_floats(guest_data::DefaultOrientation, {0.5f, 0.25f, 0.125f, 1.0f});
    fake(guest_addr::ReturnTwo, "ReturnTwo").returns(2);
  }
};

class HangingDropSetupTest : public HangingDropTest {
 protected:
  void SetUp() override {
    HangingDropTest::SetUp();
    fake(guest_addr::Object_CreateModelFromMember16, "Model");
    // pops gives the bytes of arguments the callee takes off the stack; 8 means two words.
    mask_ = &fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
    fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
    fake(guest_addr::Object_SaveModelTransform, "Save");
    // Speed (or drop distance) 0.75, followed by the trigger radius 3.0.
    put_floats(kRes + 56, {0.75f, 3.0f});
    st32(kRes + 64, 4);
    put_floats(kRes + 68, {6.0f});
    st32(kRes + 72, 0x50000003);
    // Setup follows item + 28, then + 36, then + 4 to reach this ID, and is expected to copy it to
    // kObj + 856.
    st32(kItem + 28, kItemRes);
    st32(kItemRes + 36, kItemInner);
    st32(kItemInner + 4, 0x01000077);
  }
  FakeGuestFunction* mask_ = nullptr;
};

// A path ID makes setup allocate 60 bytes, construct a follower there and start it with that ID;
// the pointer is kept at kObj + 1036.
TEST_F(HangingDropSetupTest, PathModeTakesTheRecordAndAFollower) {
  st32(kRes + 36, 0);
  st32(kRes + 52, 0x0B000010);
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kFollowerBlock);
  auto& ctor = fake(guest_addr::PathFollower_Construct, "Ctor").returns(kFollowerBlock);
  auto& init = fake(guest_addr::PathFollower_Init, "Init").pops(12).returns(1);
  // Old state bits are planted so that the later zero proves setup clears them.
  st32(kObj + 956, 9);
  EXPECT_EQ(call_this(HangingDropObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Model", "Mask", "Flags", "Save", "Alloc", "Ctor", "Init", "ReturnTwo"}));
  EXPECT_EQ(ld8(kItem + 124), 1u);
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{0.5f, 0.25f, 0.125f, 1.0f}));
  EXPECT_EQ(mask_->call(0).args[0], guest_data::AssetManager);
  EXPECT_EQ(mask_->call(0).args[1], 0x41u);
  EXPECT_EQ(ld32(kObj + 956), 0u);
  EXPECT_EQ(ld32(kObj + 856), 0x01000077u);
  EXPECT_EQ(alloc.call(0).args[0], 60u);
  EXPECT_EQ(alloc.call(0).args[1], 0u);
  EXPECT_EQ(ctor.call(0).ecx, kFollowerBlock);
  EXPECT_EQ(init.call(0).ecx, kFollowerBlock);
  EXPECT_EQ(init.call(0).args[0], 0x0B000010u);
  EXPECT_EQ(init.call(0).args[1], 2u);
  EXPECT_EQ(init.call(0).args[2], 1u);
  EXPECT_EQ(ld32(kObj + 1036), kFollowerBlock);
  // Speed 0.75 copied; radii squared; count and kind copied.
  EXPECT_EQ(floats_at(kObj + 1040, 2), (std::vector<float>{0.75f, 0.75f}));
  // Squared radii let the update compare against a squared distance without a square root: 3.0
  // gives 9.0 and 6.0 gives 36.0.
  EXPECT_EQ(floats_at(kObj + 1056, 2), (std::vector<float>{9.0f, 36.0f}));
  EXPECT_EQ(ld32(kObj + 1076), 4u);
  EXPECT_EQ(ld32(kObj + 1080), 0x50000003u);
  EXPECT_EQ(ld32(kObj + 1032), 0u);
}

// Zero in the record selects a default: speed 0.2, action radius 25 (stored as 625) and count 1.
TEST_F(HangingDropSetupTest, PathModeDefaultsAndNoPath) {
  st32(kRes + 36, 0);
  put_floats(kRes + 56, {0.0f});
  put_floats(kRes + 68, {0.0f});
  st32(kRes + 64, 0);
  // Both of these IDs mean that there is no path, and the follower pointer ends up null.
  for (uint32_t id : {0x0B000000u, 0xFFFFFFFFu}) {
    st32(kRes + 52, id);
    EXPECT_EQ(call_this(HangingDropObject_Setup, kObj), 0);
    EXPECT_EQ(floats_at(kObj + 1040, 2), (std::vector<float>{0.2f, 0.2f}));
    EXPECT_EQ(floats_at(kObj + 1060, 1), (std::vector<float>{625.0f}));
    EXPECT_EQ(ld32(kObj + 1076), 1u);
    EXPECT_EQ(ld32(kObj + 1036), 0u);
  }
  // A negative speed and a negative radius: the speed stays, the radius becomes 25.
  put_floats(kRes + 56, {-1.5f});
  put_floats(kRes + 68, {-3.0f});
  EXPECT_EQ(call_this(HangingDropObject_Setup, kObj), 0);
  EXPECT_EQ(floats_at(kObj + 1040, 2), (std::vector<float>{-1.5f, -1.5f}));
  EXPECT_EQ(floats_at(kObj + 1060, 1), (std::vector<float>{625.0f}));
}

// Drop mode takes the bottom height from a path point when the asset resolves, and otherwise from
// the scene's height minus the distance.
TEST_F(HangingDropSetupTest, DropModeBottomFromTheAssetOrTheDistance) {
  st32(kRes + 36, 1);
  auto& ctor = fake(guest_addr::AssetRef_Construct, "RefCtor");
  auto& acquire = fake(guest_addr::AssetRef_Acquire, "Acquire").pops(4).returns(1);
  // The fake writes just the second float of the output point, so finding -4.5 at kObj + 1052
  // shows that the height is what is kept.
  auto& point = fake(guest_addr::PathFollower_GetPoint, "Point").pops(8).does([](GuestContext&, const FakeCall& k) {
    stf32(k.args[0] + 4, -4.5f);
  });
  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(kTether);
  auto& anim = fake(guest_addr::RequestAnimationEx, "Anim").pops(12);
  auto& destroy = fake(guest_addr::AssetRef_Destroy, "Destroy");
  st32(kRes + 52, 0x0B000011);
  EXPECT_EQ(call_this(HangingDropObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(floats_at(kObj + 1052, 1), (std::vector<float>{-4.5f}));
  // Constructor, acquire, point lookup and destroy must share one ECX, because they work on a
  // single temporary reference.
  EXPECT_EQ(acquire.call(0).ecx, ctor.call(0).ecx);
  EXPECT_EQ(acquire.call(0).args[0], 0x0B000011u);
  EXPECT_EQ(point.call(0).ecx, ctor.call(0).ecx);
  EXPECT_EQ(point.call(0).args[1], 1u);
  EXPECT_EQ(destroy.call(0).ecx, ctor.call(0).ecx);
  EXPECT_EQ(attach.call(0).args[0], 0x02000143u);
  EXPECT_EQ(attach.call(0).args[1], 0x01000077u);
  EXPECT_EQ(ld32(kObj + 1032), kTether);
  EXPECT_EQ(ld8(kTether + 124), 3u);
  EXPECT_EQ(anim.call(0).ecx, kObj);
  EXPECT_EQ(anim.call(0).args[0], 0x09000002u);
  EXPECT_EQ(anim.call(0).args[1], 0u);
  EXPECT_EQ(anim.call(0).args[2], 1u);
  // The fall starts from speed 0.0, and +1044 keeps 0.75 as the distance; path mode stores its
  // speed in both words.
  EXPECT_EQ(floats_at(kObj + 1040, 2), (std::vector<float>{0.0f, 0.75f}));
  EXPECT_EQ(ld32(kObj + 1036), 0u);

  // No asset, or one that does not resolve: y - distance.
  acquire.returns(0);
  // Height 10.0 less distance 0.75 gives 9.25.
  EXPECT_EQ(call_this(HangingDropObject_Setup, kObj), 0);
  EXPECT_EQ(floats_at(kObj + 1052, 1), (std::vector<float>{9.25f}));
  st32(kRes + 52, 0x0B000000);
  // A zero distance falls back to 2.0, so the bottom is 10.0 - 2.0 = 8.0.
  put_floats(kRes + 56, {0.0f});
  EXPECT_EQ(call_this(HangingDropObject_Setup, kObj), 0);
  EXPECT_EQ(floats_at(kObj + 1044, 1), (std::vector<float>{2.0f}));
  EXPECT_EQ(floats_at(kObj + 1052, 1), (std::vector<float>{8.0f}));
  // The ID 0x0B000000 skips the lookup altogether: the count still stands at the two earlier
  // calls.
  EXPECT_EQ(acquire.count(), 2u);
}

TEST_F(HangingDropSetupTest, SetupNeedsSceneAndResource) {
  for (uint32_t which : {4u, 16u}) {
    // Both pointers are restored first, so that each pass lacks just the one at offset which.
    st32(kObj + 4, kScene);
    st32(kObj + 16, kRes);
    st32(kObj + which, 0);
    EXPECT_EQ(call_this(HangingDropObject_Setup, kObj), 0);
    EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  }
  EXPECT_TRUE(call_log().empty());
}

// The preset answers hold the action back: the character is in front and far away, and the
// cooldown has not run out. A test changes the answers it needs.
class HangingDropUpdateTest : public HangingDropTest {
 protected:
  void SetUp() override {
    HangingDropTest::SetUp();
    st32(kVt + 4 * 34, kSlot34);
    st32(kVt + 4 * 58, kSlot58);
    st32(kVt + 4 * 60, kSlot60);
    st32(kVt + 4 * 121, kSlot121);
    fake(kSlot34, "Step").pops(4).returns_st0(0.0);
    act_ = &fake(kSlot121, "Act").pops(36);
    ahead_ = &fake(guest_addr::GameObject_IsPointAheadOfCharacter, "Ahead").pops(16).returns(1);
    dist_ = &fake(guest_addr::DistanceSquaredFromActiveCharacter, "Dist").returns_st0(1000.0);
    timer_ = &fake(guest_addr::CountdownTimer_Update, "Timer").returns(0);
    anim_ = &fake(guest_addr::RequestAnimationEx, "Anim").pops(12);
    put_floats(kItem + 216, {0.1f, 0.2f, 0.3f, 0.4f});
    put_floats(kObj + 672, {1.0f, 10.0f, 3.0f, 1.0f});
    // The tuning constants are read from guest data and get test values that need not fit their
    // names: FloatTenth holds 0.5 and FloatTwoPi 1.0, which lets the bobbing phase wrap within
    // three updates.
    put_floats(guest_data::Float_2F0AA0, {0.25f});
    put_floats(guest_data::FloatSixTenths, {0.6f});
    put_floats(guest_data::FloatOneAndHalf, {1.5f});
    put_floats(guest_data::FloatTenth, {0.5f});
    put_floats(guest_data::FloatTwoPi, {1.0f});
    put_floats(guest_data::Float_3090D0, {0.5f});
  }
  std::vector<std::string> names_without(std::vector<std::string> skip) {
    std::vector<std::string> out;
    for (const auto& n : call_log()) {
      bool drop = false;
      for (const auto& s : skip) drop = drop || n == s;
      if (!drop) out.push_back(n);
    }
    return out;
  }
  FakeGuestFunction* act_ = nullptr;
  FakeGuestFunction* ahead_ = nullptr;
  FakeGuestFunction* dist_ = nullptr;
  FakeGuestFunction* timer_ = nullptr;
  FakeGuestFunction* anim_ = nullptr;
};

// A nonzero answer from slot 60 ends the update early with 2. Slot 58 answers 0x100, whose low
// byte is 0, so testing the whole register instead of AL would stop one call too soon.
TEST_F(HangingDropUpdateTest, AskedSlotsCanStopTheUpdate) {
  auto& s58 = fake(kSlot58, "Ask58").returns(0x100);  // AL = 0: go on
  auto& s60 = fake(kSlot60, "Ask60").returns(1);
  // This byte is set here together with the fakes for slots 58 and 60; the other update tests set
  // neither.
  st8(kObj + 608, 0x11);
  EXPECT_EQ(call_this(HangingDropObject_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Ask58", "Ask60"}));
  EXPECT_EQ(s58.call(0).ecx, kObj);
  EXPECT_EQ(s60.call(0).ecx, kObj);
  // Without a first attachment item: nothing else either.
  s60.returns(0);
  st32(kScene + 316, 0);
  EXPECT_EQ(call_this(HangingDropObject_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // The log runs on from the first update, so four entries mean that the two questions were asked
  // again and nothing followed.
  EXPECT_EQ(call_log().size(), 4u);
}

// The tether spans from the current scene position to the one stored at +672. The offset is (1 -
// 2, 10 - 4, 3 - 3.5, 1 - 1) = (-1, 6, -0.5, 0), and half its height, 6 / 2 = 3, becomes the y
// scale.
TEST_F(HangingDropUpdateTest, TetherFollowsTheObject) {
  st32(kObj + 1032, kTether);
  put_floats(kScene + 200, {2.0f, 4.0f, 3.5f, 1.0f});
  std::vector<float> pos, scale;
  // The vector is copied during the call, since the pointer may refer to guest stack that is
  // reused afterwards. The ECX check keeps a move of another object from overwriting the tether's
  // value.
  fake(guest_addr::SceneObject_SetPosition, "Pos").pops(4).does([&](GuestContext& g, const FakeCall& k) {
    if (g.g_ecx == kTether) pos = floats_at(k.args[0], 4);
  });
  fake(guest_addr::SceneObject_SetScale, "Scale").pops(4).does([&](GuestContext&, const FakeCall& k) {
    scale = floats_at(k.args[0], 4);
  });
  EXPECT_EQ(call_this(HangingDropObject_Update, kObj), 0);
  EXPECT_EQ(pos, (std::vector<float>{-1.0f, 6.0f, -0.5f, 0.0f}));
  EXPECT_EQ(scale, (std::vector<float>{1.0f, 3.0f, 1.0f, 0.0f}));
}

// With bit 0x8 of the state set, the update spawns through two calls and answers -1 instead of 2,
// and no other faked call is made.
TEST_F(HangingDropUpdateTest, FinishRequestSpawnsAndEnds) {
  auto& spawn = fake(guest_addr::SpawnTypedObjectAtObject, "Spawn");
  auto& kind = fake(guest_addr::RandomDirectionAndIdChoice, "Kind");
  st32(kObj + 956, 0x8);
  st32(kObj + 1080, 0x50000009);
  st32(kScene + 220, 0x3F000000u);
  EXPECT_EQ(call_this(HangingDropObject_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Spawn", "Kind"}));
  EXPECT_EQ(spawn.call(0).args[0], 0x0400006Au);
  EXPECT_EQ(spawn.call(0).args[1], kScene);
  EXPECT_EQ(kind.call(0).arg_f32(1), 10.0f);
  EXPECT_EQ(kind.call(0).args[4], 0x50000009u);
  EXPECT_EQ(kind.call(0).args[5], 1u);
  EXPECT_EQ(kind.call(0).args[6], 0x3F000000u);
}

// A squared distance of 15.0 lies below the stored 16.0, so the trigger fires; what it does
// depends on the mode.
TEST_F(HangingDropUpdateTest, TriggerByMode) {
  put_floats(kObj + 1056, {16.0f});
  dist_->returns_st0(15.0);
  // Path mode: the triggered bit.
  EXPECT_EQ(call_this(HangingDropObject_Update, kObj), 0);
  EXPECT_EQ(ld32(kObj + 956) & 1u, 1u);
  EXPECT_EQ(dist_->call(0).args[1], 0u);
  // Drop mode: the warning animation, once.
  st32(kObj + 956, 0);
  st32(kObj + 1072, 1);
  EXPECT_EQ(call_this(HangingDropObject_Update, kObj), 0);
  ASSERT_EQ(anim_->count(), 1u);
  EXPECT_EQ(anim_->call(0).args[0], 0x09000029u);
  EXPECT_EQ(ld32(kObj + 956), 0u);
  // The word at +964 is the current animation. Once that is the warning, the update does not
  // request it again, so it is not restarted while it plays.
  st32(kObj + 964, 0x09000029);
  EXPECT_EQ(call_this(HangingDropObject_Update, kObj), 0);
  EXPECT_EQ(anim_->count(), 1u);
  // Out of range, or no trigger radius: nothing.
  st32(kObj + 964, 0);
  // The compare is strict: 16.0 against 16.0 is already out of range.
  dist_->returns_st0(16.0);
  EXPECT_EQ(call_this(HangingDropObject_Update, kObj), 0);
  put_floats(kObj + 1056, {0.0f});
  dist_->returns_st0(0.0);
  EXPECT_EQ(call_this(HangingDropObject_Update, kObj), 0);
  EXPECT_EQ(anim_->count(), 1u);
}

// The squared distance is compared as the x87 answers it: at 0x037F the distance routine answers
// the double 0.3, below the trigger 0.3f, and the object is triggered; at 0x007F it answers 0.3
// at single precision, 0.3f itself, which is not below.
TEST_F(HangingDropUpdateTest, TriggerComparesTheUnroundedDistance) {
  // 0.3f is about 0.300000012, so the double 0.3 lies just under it. Rounding the answer to a
  // float before the compare would make both equal and lose the trigger.
  const struct {
    uint16_t cw;
    double dist;
    uint32_t state;
  } cases[] = {{0x037F, 0.3, 1u}, {0x007F, static_cast<double>(0.3f), 0u}};
  put_floats(kObj + 1056, {0.3f});
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    st32(kObj + 956, 0);
    dist_->returns_st0(k.dist);
    call_this(HangingDropObject_Update, kObj);
    EXPECT_EQ(ld32(kObj + 956) & 1u, k.state) << std::hex << k.cw;
  }
}

// An event word at +588 moves drop mode on to another animation, chosen by the one now playing.
TEST_F(HangingDropUpdateTest, EventsByAnimation) {
  st32(kObj + 1072, 1);
  struct Case {
    uint32_t anim;
    uint32_t want;  // animation requested, 0 none
  } cases[] = {{0x09000029, 0x09000005}, {0x0900000C, 0x0900002A}, {0x09000027, 0x0900002A},
               {0x09000028, 0x0900002A}, {0x09000129, 0x0900002A}, {0x09000002, 0}};
  for (const Case& k : cases) {
    anim_->clear();
    // With the landed bit 0x80 already set, the fall step stays out of these updates.
    st32(kObj + 956, 0x80);
    st32(kObj + 964, k.anim);
    st32(kObj + 588, 0x16000004);
    EXPECT_EQ(call_this(HangingDropObject_Update, kObj), 0);
    // The event is used up even when the current animation leads to no request, as with
    // 0x09000002.
    EXPECT_EQ(ld32(kObj + 588), 0u);
    if (k.want == 0) {
      EXPECT_EQ(anim_->count(), 0u);
    } else {
      ASSERT_EQ(anim_->count(), 1u);
      EXPECT_EQ(anim_->call(0).args[0], k.want);
    }
    // Leaving the warning 0x09000029 also sets bit 0, the one that starts the fall: 0x80 becomes
    // 0x81.
    EXPECT_EQ(ld32(kObj + 956), k.anim == 0x09000029 ? 0x81u : 0x80u);
  }
}

// This event does not wait for the cooldown: the timer answers 0, yet slot 121 is called as long
// as the character is behind.
TEST_F(HangingDropUpdateTest, HitEventActsOnACharacterBehind) {
  st32(kObj + 588, 0x16000008);
  ahead_->returns(0xFFFFFF00u);  // AL = 0: behind
  timer_->returns(0);
  uint32_t last = 0;
  // On entry ESP points at the return address, so argument 8 lies at ESP + 4 + 8 x 4. It is the
  // last of the nine words that pops(36) removes.
  act_ = &fake(kSlot121, "Act").pops(36).does([&](GuestContext&, const FakeCall& k) { last = ld32(k.esp + 4 + 32); });
  EXPECT_EQ(call_this(HangingDropObject_Update, kObj), 0);
  ASSERT_EQ(act_->count(), 1u);
  const FakeCall& k = act_->call(0);
  EXPECT_EQ(k.ecx, kObj);
  EXPECT_EQ(k.arg_f32(1), 10.0f);
  EXPECT_EQ(k.arg_f32(4), 0.1f);
  EXPECT_EQ(k.arg_f32(7), 0.4f);
  EXPECT_EQ(last, 0xFFFFFFFFu);
  EXPECT_EQ(ahead_->call(0).arg_f32(0), 1.0f);
  EXPECT_EQ(ld32(kObj + 588), 0u);
  // In front: no action.
  ahead_->returns(1);
  st32(kObj + 588, 0x16000008);
  EXPECT_EQ(call_this(HangingDropObject_Update, kObj), 0);
  EXPECT_EQ(act_->count(), 1u);
}

// The speed grows by 0.25 before it is applied, up to 0.6: 10.0 - 0.5 = 9.5, then 9.5 - 0.6 = 8.9,
// then 8.3, which is under the bottom 8.5 and is pulled up to it.
TEST_F(HangingDropUpdateTest, DropFallsWithGrowingSpeedAndLands) {
  st32(kObj + 1072, 1);
  st32(kObj + 956, 1);
  put_floats(kObj + 1040, {0.25f});
  put_floats(kObj + 1052, {8.5f});
  EXPECT_EQ(call_this(HangingDropObject_Update, kObj), 0);
  EXPECT_EQ(floats_at(kObj + 1040, 1), (std::vector<float>{0.5f}));
  EXPECT_EQ(floats_at(kScene + 204, 1), (std::vector<float>{9.5f}));
  // 0.75 passes the limit: 0.6.
  EXPECT_EQ(call_this(HangingDropObject_Update, kObj), 0);
  EXPECT_EQ(ld32(kObj + 1040), bits(0.6f));
  EXPECT_EQ(floats_at(kScene + 204, 1), (std::vector<float>{9.5f - 0.6f}));
  EXPECT_EQ(ld32(kObj + 956), 1u);
  // Below the bottom: landed.
  EXPECT_EQ(call_this(HangingDropObject_Update, kObj), 0);
  EXPECT_EQ(floats_at(kScene + 204, 1), (std::vector<float>{8.5f}));
  // Bit 0x80 joins bit 0 rather than replacing it, and from then on it blocks the fall.
  EXPECT_EQ(ld32(kObj + 956), 0x81u);
  ASSERT_EQ(anim_->count(), 1u);
  EXPECT_EQ(anim_->call(0).args[0], 0x0900000Cu);
  // Landed: no more movement.
  EXPECT_EQ(call_this(HangingDropObject_Update, kObj), 0);
  EXPECT_EQ(floats_at(kScene + 204, 1), (std::vector<float>{8.5f}));
}

// With a follower, the scene takes the position held at follower + 8 and the follower is advanced
// by the speed; without one, the object bobs around its height.
TEST_F(HangingDropUpdateTest, PathModeRidesOrBobs) {
  st32(kObj + 1036, kFollowerBlock);
  put_floats(kObj + 1040, {0.3f});
  auto& adv = fake(guest_addr::PathFollower_Advance, "Advance").pops(8);
  auto& pos = fake(guest_addr::SceneObject_SetPosition, "Pos").pops(4);
  EXPECT_EQ(call_this(HangingDropObject_Update, kObj), 0);
  EXPECT_EQ(adv.call(0).ecx, kFollowerBlock);
  EXPECT_EQ(adv.call(0).arg_f32(0), 0.3f);
  EXPECT_EQ(adv.call(0).args[1], 1u);
  EXPECT_EQ(pos.call(0).ecx, kScene);
  EXPECT_EQ(pos.call(0).args[0], kFollowerBlock + 8);

  // Without a follower: y = 10 - sin(phase) x 1.5; the phase steps by 0.5 and wraps past 1.0.
  st32(kObj + 1036, 0);
  put_floats(kObj + 1048, {0.0f});
  EXPECT_EQ(call_this(HangingDropObject_Update, kObj), 0);
  // The height uses the phase from before the step, so the first update has sin(0) and stays at
  // 10.0.
  EXPECT_EQ(floats_at(kScene + 204, 1), (std::vector<float>{10.0f}));
  EXPECT_EQ(floats_at(kObj + 1048, 1), (std::vector<float>{0.5f}));
  EXPECT_EQ(call_this(HangingDropObject_Update, kObj), 0);
  // Floats near 9.28 lie about 1e-6 apart, so this tolerance allows one unit in the last place
  // between the two sine results.
  EXPECT_NEAR(floats_at(kScene + 204, 1)[0], 10.0f - std::sin(0.5f) * 1.5f, 1e-6);
  EXPECT_EQ(floats_at(kObj + 1048, 1), (std::vector<float>{1.0f}));  // not past 1.0
  EXPECT_EQ(call_this(HangingDropObject_Update, kObj), 0);
  EXPECT_EQ(floats_at(kObj + 1048, 1), (std::vector<float>{0.5f}));  // 1.5 - 1.0
}

// The conditions must hold together; each refused row changes one of them from the first row.
TEST_F(HangingDropUpdateTest, ActivationNeedsCooldownBehindRangeAndAFreeCharacter) {
  put_floats(kObj + 1060, {25.0f});
  st32(guest_data::ActiveCharacter, kChar);
  auto& flags = fake(guest_addr::Character_TestFlags, "CharFlags").pops(4).returns(0);
  struct Case {
    uint32_t timer, ahead;
    double dist;
    uint32_t char_flags;
    bool acts;
  } cases[] = {
      {1, 0, 24.0, 0, true},
      {0, 0, 24.0, 0, false},        // cooling down
      {1, 1, 24.0, 0, false},        // in front
      {1, 0, 25.0, 0, false},        // out of range
      {1, 0, 25.0 - 0x1p-30, 0, true},  // in range unrounded, though it rounds to 25.0f
      {1, 0, 24.0, 0x200, false},    // character busy
  };
  for (const Case& k : cases) {
    act_->clear();
    timer_->returns(k.timer);
    ahead_->returns(k.ahead);
    dist_->returns_st0(k.dist);
    flags.returns(k.char_flags);
    // Fresh timer words in each pass make a restart visible: an action leaves 5.0 to wait and the
    // clock's 50.0, a refusal leaves 0.0 and 1.0.
    put_floats(kObj + 1064, {0.0f, 1.0f});
    EXPECT_EQ(call_this(HangingDropObject_Update, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(act_->count(), k.acts ? 1u : 0u) << k.timer << k.ahead << k.dist << k.char_flags;
    EXPECT_EQ(floats_at(kObj + 1064, 2), k.acts ? (std::vector<float>{5.0f, 50.0f}) : (std::vector<float>{0.0f, 1.0f}));
  }
  EXPECT_EQ(timer_->call(0).ecx, kObj + 1064);
  EXPECT_EQ(flags.call(0).ecx, kChar);
  EXPECT_EQ(flags.call(0).args[0], 0x203u);
  // No active character: acts.
  st32(guest_data::ActiveCharacter, 0);
  timer_->returns(1);
  ahead_->returns(0);
  dist_->returns_st0(1.0);
  act_->clear();
  EXPECT_EQ(call_this(HangingDropObject_Update, kObj), 0);
  // The flag fake still answers 0x200 from the last row, so an action here shows that a null
  // character is not asked.
  EXPECT_EQ(act_->count(), 1u);
}

// In drop mode readiness also depends on the current animation: 0x09000005 holds the action back,
// 0x0900002A lets it through.
TEST_F(HangingDropUpdateTest, DropModeActsOnlyWhenReady) {
  st32(kObj + 1072, 1);
  st32(kObj + 956, 0x80);
  put_floats(kObj + 1060, {25.0f});
  timer_->returns(1);
  ahead_->returns(0);
  dist_->returns_st0(1.0);
  st32(kObj + 964, 0x09000005);
  EXPECT_EQ(call_this(HangingDropObject_Update, kObj), 0);
  EXPECT_EQ(anim_->count(), 0u);
  EXPECT_EQ(floats_at(kObj + 1064, 1), (std::vector<float>{0.0f}));
  st32(kObj + 964, 0x0900002A);
  EXPECT_EQ(call_this(HangingDropObject_Update, kObj), 0);
  ASSERT_EQ(anim_->count(), 1u);
  EXPECT_EQ(anim_->call(0).args[0], 0x09000027u);
  // Drop mode requests an animation and restarts the cooldown, but slot 121 is not called in this
  // update.
  EXPECT_EQ(act_->count(), 0u);
  EXPECT_EQ(floats_at(kObj + 1064, 2), (std::vector<float>{5.0f, 50.0f}));
}

// The 1084 bytes requested end right after the word at +1080, the last field that setup fills.
TEST_F(HangingDropTest, CreateBuildsTheObject) {
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kObj);
  auto& ctor = fake(guest_addr::GameObject_Construct, "Ctor");
  // A leftover value shows that the creator clears the follower pointer itself and does not count
  // on zeroed memory.
  st32(kObj + 1036, 5);
  EXPECT_EQ(call_std(HangingDropObject_CreateStub), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(alloc.call(0).args[0], 1084u);
  EXPECT_EQ(ctor.call(0).ecx, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::HangingDropObject_vtable);
  EXPECT_EQ(floats_at(kObj + 1064, 2), (std::vector<float>{0.0f, 50.0f}));
  EXPECT_EQ(ld32(kObj + 1036), 0u);
  // A failed allocation is answered with 0, and the unchanged constructor count shows that nothing
  // was built on the null block.
  alloc.returns(0);
  EXPECT_EQ(call_std(HangingDropObject_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ctor.count(), 1u);
}

}  // namespace hanging_drop_object_test
