/*
 * Runs the rider handling, scene link and variant creation against a small object laid out in
 * guest memory, with fakes in place of the functions they call. The fixture starts from a rider
 * aboard, a button not pressed and a timer still running, and each test changes only the fields
 * and return values it needs. Checks are made on the fakes' recorded arguments, on the order of
 * names in the call log and on the words left in memory. Field offsets are written as plain
 * numbers, so a change of layout shows up as a failure.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_world_entities_8.h"

namespace ride_platform_rider_test {

// The objects and fake functions have separate address ranges, so a write to one object's fields
// does not land in another.
constexpr uint32_t kObj = 0x530000, kVtable = 0x531000, kScene = 0x532000, kChar = 0x533000;
constexpr uint32_t kLink = 0x534000, kCreate = 0x560300;
constexpr uint32_t kSlot41 = 0x560000, kSlot44 = 0x560100, kSlot121 = 0x560200;

// Holds pointers to the fakes whose results or calls the tests look at; the others are only
// registered by address so that calls to them are caught.
class RidePlatformRiderTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Table entries are four bytes wide, so slot 41 lies at offset 164. Only the slots reached by
    // the tested code are filled.
    st32(kVtable + 4 * 41, kSlot41);
    st32(kVtable + 4 * 44, kSlot44);
    st32(kVtable + 4 * 121, kSlot121);
    st32(kObj, kVtable);
    st32(kObj + 4, kScene);
    st32(kObj + 8, 0x4444);
    st32(guest_data::ActiveCharacter, kChar);
    stf32(guest_data::RaisedPointHeight, 2.0f);
    // pops gives the bytes of stack arguments the callee removes: 4 for one word, 12 for three.
    // Fakes without it leave their arguments to the caller.
    in_ = &fake(guest_addr::Object_IsInLinkList, "In").pops(4).returns(1);
    show_ = &fake(guest_addr::CallObjectSlot480ById, "Show");
    fake(guest_addr::SetObjectPositionById, "MoveMarker");
    create_ = &fake(guest_addr::CreateLinkedObject41000176, "Create").returns(0);
    press_ = &fake(guest_addr::Input_TakeNewlyPressed, "Press").returns(0);
    notify_ = &fake(guest_addr::ListenerRegistry_NotifyMaskBits, "Notify").pops(12);
    engage_ = &fake(guest_addr::Character_SetModelLockAndNotify, "Engage").pops(4);
    request_ = &fake(kSlot44, "Request").pops(4);
    tick_ = &fake(guest_addr::CountdownTimer_TickRunning, "Tick").returns(1);
    // With no children in any slot, the children pass of a start makes no further calls, which
    // keeps the logs short.
    fake(guest_addr::RegisteredObject_GetResourceChild, "Child").pops(4).returns(0);
  }
  // Returns the names logged after mark, so calls made before the step under test do not count.
  std::vector<std::string> since(size_t mark) {
    return std::vector<std::string>(call_log().begin() + mark, call_log().end());
  }
  FakeGuestFunction *in_, *show_, *create_, *press_, *notify_, *engage_, *request_, *tick_;
};

TEST_F(RidePlatformRiderTest, NothingWithoutTheButtonFlag) {
  // 0x1000 is the auto-dock flag without the button flag 0x800, so the function must return before
  // its first call.
  st32(kObj + 1248, 0x1000);
  size_t mark = call_log().size();
  EXPECT_EQ(call_this(RidePlatform_UpdateRider, kObj), 0);
  EXPECT_TRUE(since(mark).empty());
}

TEST_F(RidePlatformRiderTest, AFailedMarkerIsNotCreatedAgain) {
  st32(kObj + 1248, 0x800);
  st32(kObj + 1252, 1);
  // 0xFFFFFFFF means no marker yet. The create fake returns 0, so the first call stores 0 and the
  // second must not create again.
  st32(kObj + 1296, 0xFFFFFFFFu);
  call_this(RidePlatform_UpdateRider, kObj);
  call_this(RidePlatform_UpdateRider, kObj);
  EXPECT_EQ(create_->calls().size(), 1u);
  EXPECT_EQ(ld32(kObj + 1296), 0u);
  EXPECT_EQ(create_->calls()[0].args[0], 0x4444u);
}

TEST_F(RidePlatformRiderTest, ButtonStartNotifiesBeforeTheRequestAndTimedStartAfter) {
  // Both flags are set, the button reads as pressed and the timer as run out, so either start
  // could happen in this one call.
  st32(kObj + 1248, 0x1800);
  st32(kObj + 1252, 1);
  // A marker id that is already valid keeps creation out of this test.
  st32(kObj + 1296, 7);
  press_->returns(1);
  tick_->returns(0);
  size_t mark = call_log().size();
  call_this(RidePlatform_UpdateRider, kObj);
  auto log = since(mark);
  std::vector<std::string> starts;
  for (const auto& n : log) {
    // Tick is collected too: its absence from the expected list shows that the timed block was not
    // entered after the button start.
    if (n == "Notify" || n == "Request" || n == "Tick") starts.push_back(n);
  }
  EXPECT_EQ(starts, (std::vector<std::string>{"Notify", "Request"}));  // started once
  EXPECT_EQ(engage_->calls()[0].ecx, kChar);
  EXPECT_EQ(ld32(kObj + 1252), 0u);
  // Timed start: the request first, then the listeners.
  press_->returns(0);
  // The first start cleared kReady; it has to be set again before the timed start can happen.
  st32(kObj + 1252, 1);
  mark = call_log().size();
  call_this(RidePlatform_UpdateRider, kObj);
  log = since(mark);
  starts.clear();
  for (const auto& n : log) {
    if (n == "Notify" || n == "Request") starts.push_back(n);
  }
  EXPECT_EQ(starts, (std::vector<std::string>{"Request", "Notify"}));
  EXPECT_EQ(tick_->calls().back().ecx, kObj + 1224);
  EXPECT_EQ(request_->calls().back().args[0], 0x020001D4u);
}

TEST_F(RidePlatformRiderTest, SceneLinkCreation) {
  // The creator is reached through a pointer at offset 12 of the class descriptor, not by a fixed
  // address.
  st32(guest_data::ClassDescriptor_313810 + 12, kCreate);
  auto& create = fake(kCreate, "Make").returns(kLink);
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  auto& link = fake(guest_addr::SceneObject_SetLink328, "Link").pops(4);
  fake(kSlot121, "S121");
  fake(kSlot41, "S41").returns(0x29);
  // Fills the word at offset 32 of the buffer passed as second argument and reports success, so
  // the value must reach offset 260 of the link.
  auto& query = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does(
      [](GuestContext& g, const FakeCall& k) { st32(k.args[1] + 32, 0xABCD); g.g_eax = 1; });
  put_floats(kScene + 200, {1, 2, 3, 4});
  // Bit 0 here switches on the attachment query; without it the checks on query would have no call
  // to read.
  st32(kObj + 1180, 1);
  EXPECT_EQ(call_this(RidePlatform_CreateSceneLink, kObj), 0);
  // The query fake leaves 1 in EAX, so 0x29 shows that the stored result was loaded again at the
  // end.
  EXPECT_EQ(c.g_eax, 0x29u);
  EXPECT_EQ(ld32(kObj + 944), 0x29u);
  EXPECT_EQ(create.calls()[0].ecx, kObj);
  EXPECT_EQ(ld8(kLink + 8) & 2, 2u);
  EXPECT_EQ(mask.calls()[0].args[1], 3u);
  EXPECT_EQ(link.calls()[0].args[0], kLink);
  EXPECT_EQ(floats_at(kObj + 1024, 4), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(ld32(kScene + 384), 1u);
  EXPECT_EQ(query.calls()[0].args[0], 0x1000001Au);
  EXPECT_EQ(ld32(kLink + 260), 0xABCDu);
  // Without a scene object: -1, nothing else.
  st32(kObj + 4, 0);
  // The nines would be overwritten if the position were still copied without a scene object.
  put_floats(kObj + 1024, {9, 9, 9, 9});
  call_this(RidePlatform_CreateSceneLink, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(floats_at(kObj + 1024, 4), (std::vector<float>{9, 9, 9, 9}));
  EXPECT_EQ(create.calls().size(), 1u);
}

TEST_F(RidePlatformRiderTest, VariantCreationAndDeletion) {
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kObj);
  fake(guest_addr::RidePlatform_Construct, "Ctor");
  // Both entry points must give the same block and the same table.
  for (GuestFn fn : {RidePlatformVariant_Create, RidePlatformVariant_CreateJump}) {
    EXPECT_EQ(call_std(fn), 0);
    EXPECT_EQ(c.g_eax, kObj);
    EXPECT_EQ(ld32(kObj), guest_data::RidePlatformVariant_vtable);
  }
  EXPECT_EQ(alloc.calls()[0].args[0], 1300u);
  fake(guest_addr::RampValueObject_Destruct, "Dtor");
  expect_deleting_dtor(RidePlatformVariant_DeletingDtor, guest_addr::MemFree, kObj, [](uint32_t, uint32_t) {});
}

}  // namespace ride_platform_rider_test
