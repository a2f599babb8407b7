/*
 * Checks the path offset object's initialisation, its set-up and its two finishing calls against
 * fake engine functions and hand-built virtual tables. The fixture gives the object and the active
 * character a table each, then every test fills fields by raw offset, calls a method and compares
 * EAX, the bytes popped, the call log and the fields left behind. Fields are given wrong or marker
 * values first, so that a missing write shows as clearly as a bad one. The finishing tests make
 * each call twice, since the second must do nothing.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"

namespace path_offset_methods_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kRes = 0x530000;
constexpr uint32_t kOwner = 0x540000;
constexpr uint32_t kItem = 0x550000;
constexpr uint32_t kEntry = 0x560000;
constexpr uint32_t kVtable = 0x570000;
constexpr uint32_t kChar = 0x580000;
constexpr uint32_t kCharVtable = 0x590000;
// These last three are code addresses for fakes placed in the tables, not data blocks.
constexpr uint32_t kSlot41 = 0x5A0000;
constexpr uint32_t kSlot32 = 0x5A0010;
constexpr uint32_t kCharReport = 0x5A0020;

class PathOffsetMethodsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    std::vector<uint32_t> slots(122, 0);
    slots[41] = kSlot41;
    slots[32] = kSlot32;
    put_vtable(kVtable, std::initializer_list<uint32_t>{});
    // Slots other than 32 and 41 stay zero, so those two are the only virtual methods the object
    // offers here.
    for (size_t i = 0; i < slots.size(); ++i) st32(kVtable + 4 * static_cast<uint32_t>(i), slots[i]);
    put_object(kObj, kVtable);
    st32(kCharVtable + 4 * 121, kCharReport);
    put_object(kChar, kCharVtable);
    st32(guest_data::ActiveCharacter, kChar);
    // The number given to pops is the argument bytes the fake removes: one word here, two for the
    // mask call. A wrong number would leave the guest stack pointer off.
    anim_ = &fake(guest_addr::GameObject_RequestAnimation, "Anim").pops(4);
    mask_ = &fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
    leave_ = &fake(guest_addr::GameObject_LeaveFlaggedList, "Leave");
  }
  FakeGuestFunction* anim_;
  FakeGuestFunction* mask_;
  FakeGuestFunction* leave_;
};

TEST_F(PathOffsetMethodsTest, InitFromResourceTakesIdsAboveTheFloors) {
  // 0x33 is not a value the method makes itself, so finding it in EAX proves the slot's answer was
  // passed through.
  auto& init = fake(kSlot41, "Slot41").returns(0x33);
  // The 7 fills the ignored first argument, and the 8 expected back is both arguments popped, even
  // on the failing path.
  EXPECT_EQ(call_this(PathOffsetObject_InitFromResource, kObj, 7u, 0u), 8);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(init.count(), 0u);
  struct Case {
    uint32_t type, owner, variant;
    uint32_t want1104, want1100;
  };
  // In turn: both IDs above their floors; both equal to their floors, which gives the owner's key
  // and the old variant; a low type without an owner, which keeps the old type; and both far
  // below.
  for (const Case& k : {Case{0x01000095, kOwner, 0x02000001, 0x01000095, 0x02000001},
                        Case{0x01000000, kOwner, 0x02000000, 0x01009999, 0x020000E9},
                        Case{0x00000005, 0, 0x02000002, 0x01000094, 0x02000002},
                        Case{0x00000000, kOwner, 0x00000001, 0x01009999, 0x020000E9}}) {
    clear_calls();
    // Put back for each case, because the method leaves an ID alone when it has nothing better and
    // an earlier result would pass for the old value.
    st32(kObj + 1100, 0x020000E9);
    st32(kObj + 1104, 0x01000094);
    st32(kOwner + 220, 0x01009999);
    put_words(kRes + 40, {k.type, k.variant});
    st32(kRes + 168, k.owner);
    EXPECT_EQ(call_this(PathOffsetObject_InitFromResource, kObj, 7u, kRes), 8);
    EXPECT_EQ(c.g_eax, 0x33u);
    EXPECT_EQ(init.call(0).ecx, kObj);
    EXPECT_EQ(ld32(kObj + 1104), k.want1104) << std::hex << k.type;
    EXPECT_EQ(ld32(kObj + 1100), k.want1100) << std::hex << k.variant;
  }
}

TEST_F(PathOffsetMethodsTest, SetupAttachesPicksTheVariantAndResets) {
  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(kItem);
  auto& flags = fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
  auto& entry = fake(guest_addr::PackageRef_Get108, "Entry").returns(kEntry);
  // The tail jump goes to this fake, so Two at the end of a log shows that the method left that
  // way.
  fake(guest_addr::ReturnTwo, "Two").returns(2);
  st32(kObj + 4, kScene);
  put_words(kObj + 1100, {0x020000E9, 0x01000094});
  struct Case {
    uint32_t item, variant;
    std::vector<std::string> log;
    uint32_t anim;
  };
  // The third variant matches neither known one and so requests no animation. The fourth case
  // attaches nothing, which leaves only the attach call and the tail jump.
  for (const Case& k : {Case{kItem, 0x03000056, {"Attach", "Mask", "Flags", "Entry", "Anim", "Two"}, 0x09000025},
                        Case{kItem, 0x03000057, {"Attach", "Mask", "Flags", "Entry", "Anim", "Two"}, 0x09000168},
                        Case{kItem, 0x03000058, {"Attach", "Mask", "Flags", "Entry", "Two"}, 0},
                        Case{0, 0x03000056, {"Attach", "Two"}, 0}}) {
    clear_calls();
    attach.returns(k.item);
    st32(kEntry, k.variant);
    // The marker tells a variant that was left alone from one that was written.
    put_words(kObj + 1108, {0xAAAA});
    // These three start different from their final values, so the resets are seen to happen even
    // when nothing was attached.
    st32(kObj + 956, 3);
    st32(kObj + 1080, 1);
    st32(kObj + 556, 0);
    EXPECT_EQ(call_this(PathOffsetObject_Setup, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(call_log(), k.log);
    EXPECT_EQ(attach.call(0).ecx, kObj);
    EXPECT_EQ(std::vector<uint32_t>(attach.call(0).args, attach.call(0).args + 5),
              (std::vector<uint32_t>{0x020000E9, 0x01000094, 0, 0, 1}));
    if (k.item != 0) {
      EXPECT_EQ(mask_->call(0).ecx, kScene);
      EXPECT_EQ(mask_->call(0).args[0], guest_data::AssetManager);
      EXPECT_EQ(mask_->call(0).args[1], 0x41u);
      EXPECT_EQ(flags.call(0).args[0], 0x3Fu);
      EXPECT_EQ(entry.call(0).ecx, kItem + 28);
      EXPECT_EQ(ld32(kObj + 1108), k.variant);
    } else {
      EXPECT_EQ(ld32(kObj + 1108), 0xAAAAu);
    }
    if (k.anim != 0) {
      EXPECT_EQ(anim_->call(0).args[0], k.anim);
    }
    EXPECT_EQ(ld32(kObj + 956), 0u);
    EXPECT_EQ(ld32(kObj + 1080), 0u);
    EXPECT_EQ(ld32(kObj + 556), 0x0B0000CCu);
  }
  clear_calls();
  st32(kObj + 4, 0);
  // The state must still be 1 afterwards: the failing path may not reach the resets.
  st32(kObj + 1080, 1);
  EXPECT_EQ(call_this(PathOffsetObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld32(kObj + 1080), 1u);
}

TEST_F(PathOffsetMethodsTest, EnterState5Once) {
  struct Case {
    uint32_t scene, variant;
    std::vector<std::string> log;
    uint32_t anim;
  };
  // The last case has neither a scene object nor a known variant, so only the step off the flagged
  // list remains, and the state still becomes 5.
  for (const Case& k : {Case{kScene, 0x03000056, {"Anim", "Mask", "Leave"}, 0x09000073},
                        Case{kScene, 0x03000057, {"Anim", "Mask", "Leave"}, 0x09000169},
                        Case{0, 0x01, {"Leave"}, 0}}) {
    clear_calls();
    st32(kObj + 4, k.scene);
    st32(kObj + 1108, k.variant);
    st32(kObj + 1080, 1);
    EXPECT_EQ(call_this(PathOffsetObject_EnterState5, kObj, 0u), 4);
    EXPECT_EQ(c.g_eax, 1u);
    EXPECT_EQ(call_log(), k.log);
    EXPECT_EQ(ld32(kObj + 1080), 5u);
    if (k.anim != 0) {
      EXPECT_EQ(anim_->call(0).args[0], k.anim);
    }
    if (k.scene != 0) {
      EXPECT_EQ(mask_->call(0).args[0], guest_data::AssetManager);
      EXPECT_EQ(mask_->call(0).args[1], 0u);
    }
    // The log is emptied between the two calls, so anything found in it now would come from the
    // second.
    clear_calls();
    EXPECT_EQ(call_this(PathOffsetObject_EnterState5, kObj, 0u), 4);
    EXPECT_EQ(c.g_eax, 1u);
    EXPECT_TRUE(call_log().empty());
  }
}

TEST_F(PathOffsetMethodsTest, FinishAndReportSendsThePositionOnce) {
  fake(kSlot32, "Value").returns(0x77);
  std::vector<float> seen;
  // The position is read inside the fake because the record is on the guest stack only while the
  // call runs. It is the fourth argument, with the vector at +24.
  auto& report = fake(kCharReport, "Report").pops(24).does([&](GuestContext&, const FakeCall& k) {
    for (uint32_t i = 0; i < 4; ++i) seen.push_back(ldf32(k.args[3] + 24 + 4 * i));
  });
  st32(kObj + 4, kScene);
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
  st32(kObj + 1108, 0x03000056);
  st32(kObj + 1080, 0);
  // The method pushes six words by hand and makes a stack record, so the pointer is compared to
  // show that both were given back.
  uint32_t esp = c.g_esp;
  EXPECT_EQ(call_this(PathOffsetObject_FinishAndReport, kObj, 0u), 4);
  EXPECT_EQ(c.g_eax, 4u);
  EXPECT_EQ(c.g_esp, esp);
  // The object is already finishing, its mask and list handled, before the value is asked for and
  // the report goes out.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Anim", "Mask", "Leave", "Value", "Report"}));
  EXPECT_EQ(report.call(0).ecx, kChar);
  EXPECT_EQ(report.call(0).args[0], 0x20u);
  EXPECT_EQ(report.call(0).args[1], 0u);
  EXPECT_EQ(report.call(0).args[2], 1u);
  EXPECT_EQ(report.call(0).args[4], 0x77u);
  EXPECT_EQ(report.call(0).arg_f32(5), 0.0f);
  EXPECT_EQ(seen, (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(ld32(kObj + 1080), 5u);

  clear_calls();
  EXPECT_EQ(call_this(PathOffsetObject_FinishAndReport, kObj, 0u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_TRUE(call_log().empty());
}

}  // namespace path_offset_methods_test
