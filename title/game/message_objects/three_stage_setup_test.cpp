/*
 * Runs the three-stage object's set-up against hand-laid guest memory, with every routine it calls
 * replaced by a logging fake. The fixture builds the object, the character, a circle record and
 * six linked objects, and each test then picks a stage and a phase and calls the set-up once or in
 * a loop. Results are checked in two ways: by the order of the logged calls and by the words left
 * in memory. Field offsets and float bits are written as plain numbers, so a changed layout
 * constant makes a test fail instead of moving along with it.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"

namespace three_stage_setup_test {

using Log = std::vector<std::string>;

// The addresses are spaced so that no two blocks overlap: the highest field used in the object
// lies near +1508, far below the next address.
constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kCharacter = 0x530000;
constexpr uint32_t kCharacterVtable = 0x531000;
constexpr uint32_t kCharacterScene = 0x532000;
constexpr uint32_t kOwner = 0x533000;
constexpr uint32_t kItem = 0x534000;
constexpr uint32_t kItemVtable = 0x535000;
constexpr uint32_t kRecord = 0x536000;
// The first five are links 0 to 4 and the last is the strike set. The 0x4000 spacing leaves room
// for each one's scene object at +0x1000.
constexpr uint32_t kLink[6] = {0x540000, 0x544000, 0x548000, 0x54C000, 0x550000, 0x554000};

class ThreeStageSetupTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kSelf, kVtable);
    st32(kSelf + 4, kScene);
    // The character's position is left at zero, so these x and z values are also the differences
    // used for the facing.
    put_floats(kScene + 200, {3.0f, 0.0f, 4.0f, 1.0f});
    st32(guest_data::ActiveCharacter, kCharacter);
    st32(guest_data::ActiveCharacterSceneObject, kCharacterScene);
    put_object(kCharacter, kCharacterVtable);
    st32(guest_data::CameraOwnerPtr, kOwner);
    put_object(kItem, kItemVtable);
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::FloatHalf, {0.5f});
    put_floats(guest_data::Float_3176C8, {2.0f});
    put_floats(guest_data::Float_3176C4, {0.25f});
    // The circle record: its first entry 8 bytes past +76.
    st32(kRecord + 76, 8);
    // The fourth float is the inner width and the one at +52 the outer width, both halved by the
    // set-up.
    put_floats(kRecord + 84, {100.0f, 5.0f, 200.0f, 10.0f});
    stf32(kRecord + 84 + 52, 30.0f);
    for (uint32_t i = 0; i < 6; ++i) {
      st32(kLink[i] + 4, kLink[i] + 0x1000);
      // Every link has its own x and height, so a value taken from the wrong link shows up in the
      // checks.
      put_floats(kLink[i] + 0x1000 + 200, {7.0f + i, 50.0f + i, 9.0f, 1.0f});
    }
    st32(kVtable + 4 * 83, 0x600000);
    st32(kVtable + 4 * 120, 0x601000);
    st32(kItemVtable + 4 * 6, 0x602000);
    st32(kCharacterVtable + 4 * 127, 0x603000);
    // The pop counts are the bytes of stack arguments the callee removes, four for each argument.
    // Fakes without a count are called with the caller cleaning up or with no stack arguments.
    fake(0x600000, "Slot83").pops(4);
    fake(0x601000, "Slot120").pops(4);
    fake(0x602000, "ItemLoad").pops(8);
    fake(0x603000, "CharLeave").pops(4);
    fake(guest_addr::NewObject396, "NewItem").returns(kItem);
    fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x537000);
    fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
    fake(guest_addr::AnimatedModel_SetChannelPruning, "Channel").pops(12);
    fake(guest_addr::RateNode_SetRate, "Rate").pops(4);
    fake(guest_addr::RegisteredObject_SetFlag4, "Flag4");
    fake(guest_addr::CameraCreateByType, "Camera");
    fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
    fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
    fake(guest_addr::Object_EnsureSub212, "Keys").returns(0x538000);
    fake(guest_addr::KeyValueArray_Set, "SetKey").pops(8);
    fake(guest_addr::ThreeStageObject_LoadStageRefs, "Load");
    fake(guest_addr::AssetRefB_Create, "Ref").pops(8).returns(0x539000);
    fake(guest_addr::LookupIdOrNone, "Lookup").returns(kRecord);
    // The draw is larger than the range of 400, so the remainder has an effect: 1001 % 400 = 201.
    fake(guest_addr::Random_Int, "Random").returns(1001);
    // The links are written from inside the fake because the set-up zeroes those fields first;
    // values put there before the call would be lost.
    fake(guest_addr::ThreeStageObject_ResolveLinks, "Resolve").does([](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 5; ++i) st32(k.ecx + 1316 + 4 * i, kLink[i]);
      st32(k.ecx + 1508, kLink[5]);
    });
    // Kept so that the tests can read the height passed in each call.
    height_ = &fake(guest_addr::HeightPlatform_SetHeight, "Height").pops(4);
    fake(guest_addr::ThreeStageObject_EnterMode10, "Enter10");
    fake(guest_addr::ThreeStageObject_EnterMode0, "Enter0");
    fake(guest_addr::ThreeStageObject_SpawnAreaMarker, "Marker");
    fake(guest_addr::GameObject_AttachModelResource, "Model").pops(20);
  }
  FakeGuestFunction* height_ = nullptr;
};

TEST_F(ThreeStageSetupTest, StageZeroPlacesTheCharacterAtLinkZeroAndStartsTheOpening) {
  st32(kSelf + 1344, 0);
  st32(kSelf + 1300, 0);
  EXPECT_EQ(call_this(ThreeStageObject_SetUp, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // The whole order is pinned, including that links are resolved before the first height is set.
  // No mode entry routine appears, since stage 0 stores its mode directly.
  EXPECT_EQ(call_log(), (Log{"NewItem", "Find", "Attach", "ItemLoad", "Channel", "Channel", "Channel", "Rate", "Flag4",
                             "Camera", "Mask", "Slot83", "Flags", "Keys", "SetKey", "Load", "Ref", "Lookup", "Random",
                             "Resolve", "Height", "Marker"}));
  EXPECT_EQ(ld32(kScene + 376), 0x09000004u);
  EXPECT_EQ(ldf32(kScene + 220), static_cast<float>(std::atan2(3.0, 4.0)));
  EXPECT_EQ(ld8(kItem + 124), 0x13u);
  EXPECT_EQ(ld32(kScene + 92), kSelf + 1132);
  // Only this bit is tested because the set-up merges it into whatever the word held.
  EXPECT_EQ(ld16(kScene + 100) & 0x40, 0x40);
  EXPECT_EQ(ld32(kSelf + 1108), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kSelf + 1120), 0x4000u);
  EXPECT_EQ(ld32(kSelf + 1368), 0x539000u);
  // The fourth word is 0, not the 10 found there in the record, since that slot of the entry is a
  // width.
  EXPECT_EQ(floats_at(kSelf + 1436, 4), (std::vector<float>{100.0f, 5.0f, 200.0f, 0.0f}));
  EXPECT_EQ(ldf32(kSelf + 1500), 5.0f);
  EXPECT_EQ(ldf32(kSelf + 1504), 15.0f);
  EXPECT_EQ(ld32(kSelf + 1432), 0x3EC28F5Cu);
  EXPECT_EQ(ld32(kSelf + 1352), 0x3E4CCCCDu);
  // The height is the centre's 5 plus 1, while x and z are still the object's own.
  EXPECT_EQ(floats_at(kSelf + 1452, 4), (std::vector<float>{3.0f, 6.0f, 4.0f, 1.0f}));
  EXPECT_EQ(floats_at(kSelf + 1468, 4), (std::vector<float>{3.0f, 6.0f, 4.0f, 1.0f}));
  EXPECT_EQ(ldf32(kScene + 204), 6.0f);
  EXPECT_EQ(ld32(kSelf + 1360), 100u + 1001 % 400);
  EXPECT_EQ(ld32(kSelf + 1292), 0u);
  EXPECT_EQ(ldf32(kSelf + 1036), 1.0f);
  // Stage 0 lowers nothing, so the character stands at link 0's full height of 50.
  EXPECT_EQ(floats_at(kCharacterScene + 200, 4), (std::vector<float>{7.0f, 50.0f, 9.0f, 1.0f}));
  EXPECT_EQ(ld32(kLink[5] + 1216), 0u);
  EXPECT_EQ(ld32(kSelf + 1300), 1u);
  EXPECT_EQ(ld32(kLink[4] + 0x1000 + 204), 0xC202676Du);
  EXPECT_EQ(height_->call(0).args[0], 0xC202676Du);
}

TEST_F(ThreeStageSetupTest, FacingKeepsTheDifferencesOnTheStack) {
  // dx and dz stay on the x87 stack into FPATAN; only the yaw is stored. Expected bits from a
  // separate model with exact fractions, each x87 step rounded to 53 or 24 bits and the arc tangent
  // from the C library.
  struct Case {
    // The precision bits of the x87 control word differ: 0x037F selects full precision and 0x007F
    // single precision. The two expected yaws are one unit apart in the last place, so rounding at
    // the wrong step would show.
    uint16_t cw;
    uint32_t yaw;
  };
  for (const Case& k : {Case{0x037F, 0x3f00ec3f}, Case{0x007F, 0x3f00ec40}}) {
    c.g_fpu_cw = k.cw;
    st32(kSelf + 1344, 0);
    put_floats(kScene + 200, {0x1.959d06p+3f, 0.0f, 0x1.774842p+4f, 1.0f});
    put_floats(kCharacterScene + 200, {0x1.e14044p-4f, 0.0f, 0x1.53cd62p-1f, 1.0f});
    EXPECT_EQ(call_this(ThreeStageObject_SetUp, kSelf), 0);
    EXPECT_EQ(ld32(kScene + 220), k.yaw) << std::hex << k.cw;
  }
}

TEST_F(ThreeStageSetupTest, StageTwoLowersTheArrangementTwice) {
  st32(kSelf + 1344, 2);
  // The phase is already the opening one, which is why no marker is expected at the end.
  st32(kSelf + 1300, 1);
  EXPECT_EQ(call_this(ThreeStageObject_SetUp, kSelf), 0);
  // Two passes of the loop: 0 + 2 + 2 = 4 for the height step and 1 - 0.25 - 0.25 = 0.5 for the
  // meter.
  EXPECT_EQ(ldf32(kSelf + 1336), 4.0f);
  EXPECT_EQ(ldf32(kSelf + 1036), 0.5f);
  EXPECT_EQ(ldf32(kLink[0] + 1028), 46.0f);
  EXPECT_EQ(floats_at(kCharacterScene + 200, 4), (std::vector<float>{7.0f, 46.0f, 9.0f, 1.0f}));
  EXPECT_EQ(ldf32(kLink[1] + 1028), 47.0f);
  EXPECT_EQ(ldf32(kLink[3] + 1028), 49.0f);
  // Link 4 was sunk to -32.601 first and is then lowered from there.
  EXPECT_EQ(height_->call(1).arg_f32(0), static_cast<float>(static_cast<double>(-32.601f) - 4.0));
  EXPECT_EQ(ldf32(kSelf + 1456), 2.0f);
  EXPECT_EQ(ldf32(kScene + 204), 2.0f);
  // Target and centre both lie one below link 0's lowered height: 46 - 1 = 45.
  EXPECT_EQ(ldf32(kSelf + 1472), 45.0f);
  EXPECT_EQ(ldf32(kSelf + 1440), 45.0f);
  EXPECT_EQ(ldf32(kSelf + 1340), 4.0f);
  EXPECT_EQ(ld32(kSelf + 1292), 0u);
  // The object ends in mode 0, and this neighbouring word still holds 10, the mode it passed
  // through.
  EXPECT_EQ(ld32(kSelf + 1296), 10u);
  EXPECT_EQ(ld32(kLink[5] + 1216), 2u);
  EXPECT_EQ(ld32(kSelf + 1300), 1u);
  std::vector<std::string> modes;
  for (const std::string& n : call_log()) {
    if (n == "Enter10" || n == "Enter0" || n == "Marker") modes.push_back(n);
  }
  EXPECT_EQ(modes, (std::vector<std::string>{"Enter10", "Enter0"}));  // phase already 1: no marker
}

TEST_F(ThreeStageSetupTest, StageFiveKeepsTheEnding) {
  st32(kSelf + 1344, 5);
  st32(kSelf + 1300, 1);
  // The stored pointer addresses four bytes into the model item, whose flags are expected at
  // 0x557000 + 16.
  st32(kLink[4] + 0x1000 + 316, 0x557000 + 4);
  EXPECT_EQ(call_this(ThreeStageObject_SetUp, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // The height call is the sinking of link 4, which happens for every stage. No marker or mode
  // entry follows, because this branch returns before the tail.
  Log tail = call_log().last(5);
  EXPECT_EQ(tail, (Log{"Height", "Slot120", "Model", "CharLeave", "Camera"}));
  EXPECT_EQ(ld8(0x557000 + 16), 0x10u);
  EXPECT_EQ(ld32(kSelf + 1292), 5u);
  EXPECT_EQ(ld32(kSelf + 1300), 0u);
  EXPECT_EQ(ld32(kSelf + 1344), 5u);
}

TEST_F(ThreeStageSetupTest, OtherStagesAreTakenAsStageZero) {
  // The last value is -1 when read as signed. The object is reused between passes, so each pass
  // writes the stage again.
  for (uint32_t stage : {3u, 4u, 6u, 0xFFFFFFFFu}) {
    st32(kSelf + 1344, stage);
    EXPECT_EQ(call_this(ThreeStageObject_SetUp, kSelf), 0);
    EXPECT_EQ(ld32(kSelf + 1344), 0u);
    EXPECT_EQ(ldf32(kSelf + 1036), 1.0f);
  }
}

TEST_F(ThreeStageSetupTest, NoItemNoRecordNoKeys) {
  fake(guest_addr::NewObject396, "NewItem").returns(0);
  fake(guest_addr::LookupIdOrNone, "Lookup").returns(0);
  fake(guest_addr::Object_EnsureSub212, "Keys").returns(0);
  // Recognisable values go into the centre first, so the last check can tell "left alone" from
  // "set to zero".
  put_floats(kSelf + 1436, {1.0f, 2.0f, 3.0f, 4.0f});
  st32(kSelf + 1344, 0);
  EXPECT_EQ(call_this(ThreeStageObject_SetUp, kSelf), 0);
  Log head = call_log().first(6);
  // The camera comes straight after the failed item, which shows that the lookup, attach and load
  // steps were all skipped.
  EXPECT_EQ(head, (Log{"NewItem", "Camera", "Mask", "Slot83", "Flags", "Keys"}));
  EXPECT_EQ(floats_at(kSelf + 1436, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
}

}  // namespace three_stage_setup_test
