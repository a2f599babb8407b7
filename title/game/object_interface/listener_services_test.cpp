/*
 * Checks the listener entry, the point emitter update and the counter forwarder against fakes for
 * the routines they call. The fixture gives the object a virtual table with slot 32 filled, and
 * the tests change what the fakes answer between calls to steer a routine into its next branch.
 * State carries over within a test: an entry stored by the first call is what the second call
 * finds.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_interface/object_interface_test_support.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/engine_renderer_front.h"

namespace listener_services_test {

using namespace object_interface_support;

constexpr uint32_t kVt = 0x5F0000;
constexpr uint32_t kSlot32 = 0x5F1000;
constexpr uint32_t kEntry = 0x530000;

class ListenerServicesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object_with_model();
    // The slots other than 32 stay zero, so a virtual call through a wrong slot does not reach the
    // fake.
    std::vector<uint32_t> slots(40, 0);
    slots[32] = kSlot32;
    for (uint32_t i = 0; i < slots.size(); ++i) st32(kVt + 4 * i, slots[i]);
    // Comes after put_object_with_model so that kObj ends up with the table built here.
    put_object(kObj, kVt);
  }
};

TEST_F(ListenerServicesTest, EnsureListenerEntry) {
  auto& add = fake(guest_addr::ListenerRegistry_Add, "Add").pops(8).does(
      [](GuestContext& g, const FakeCall& k) {
        // The routine does not store the entry in the object itself, so the fake does it at +568.
        // Without this store the second call below would find no entry and add another.
        st32(k.args[0] + 568, kEntry);
        g.g_eax = kEntry;
      });
  auto& refresh = fake(kSlot32, "Refresh");
  EXPECT_EQ(call_this(GameObject_EnsureListenerEntry, kObj, 0x77u, 0x0Fu), 8);
  EXPECT_EQ(c.g_eax, kEntry);
  EXPECT_EQ(add.call(0).ecx, guest_data::ListenerRegistry);
  EXPECT_EQ(add.call(0).args[0], kObj);
  EXPECT_EQ(add.call(0).args[1], 0u);
  // The two arguments land in the new entry, the first at +24 and the mask at +32.
  EXPECT_EQ(ld32(kEntry + 24), 0x77u);
  EXPECT_EQ(ld32(kEntry + 32), 0x0Fu);
  // Again: slot 32, words kept, +568 read after the call.
  refresh.does([](GuestContext&, const FakeCall& k) { st32(k.ecx + 568, kEntry + 0x100); });
  EXPECT_EQ(call_this(GameObject_EnsureListenerEntry, kObj, 0x99u, 0xF0u), 8);
  // The refresh moved the entry by 0x100, so this result is possible only if the field is read
  // again after the virtual call.
  EXPECT_EQ(c.g_eax, kEntry + 0x100);
  EXPECT_EQ(refresh.call(0).ecx, kObj);
  EXPECT_EQ(ld32(kEntry + 24), 0x77u);
  EXPECT_EQ(ld32(kEntry + 32), 0x0Fu);
  EXPECT_EQ(add.calls().size(), 1u);
}

TEST_F(ListenerServicesTest, UpdatePoint41) {
  // The query fake captures both variables by reference, so a later assignment changes its next
  // answer without a new fake.
  uint8_t byte46 = 0x10;
  bool answers = true;
  auto& query = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does(
      [&](GuestContext& g, const FakeCall& k) {
        // Argument 1 is the address of the caller's local record, so the byte is written where the
        // routine will look for it.
        st8(k.args[1] + 46, byte46);
        g.g_eax = answers ? 1 : 0;
      });
  constexpr uint32_t kOwner = 0x540000, kEffects = 0x541000;
  st32(guest_data::CameraOwnerPtr, kOwner);
  auto& ensure = fake(guest_addr::Object_EnsureSub216, "EffectSet").returns(kEffects);
  // Any nonzero result counts as a found emitter; the value itself is not used.
  auto& findf = fake(guest_addr::EffectSet_FindEmitter, "Find").pops(8).returns(0x5555);
  auto& addf = fake(guest_addr::GameObject_AddEffectEmitter, "AddEmitter").pops(12);
  auto& notify = fake(guest_addr::GameObject_NotifyCameraOwner, "Notify").pops(4);
  // Present: nothing added.
  EXPECT_EQ(call_this(GameObject_UpdatePoint41, kObj, 0x1900000Au), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Query", "EffectSet", "Find"}));
  EXPECT_EQ(query.call(0).args[0], 0x10000041u);
  EXPECT_EQ(query.call(0).args[2], 16u);
  EXPECT_EQ(ensure.call(0).ecx, kOwner);
  EXPECT_EQ(findf.call(0).ecx, kEffects);
  EXPECT_EQ(findf.call(0).args[0], 0x1900000Au);
  EXPECT_EQ(findf.call(0).args[1], kScene);
  // Missing: added with (0x1900000A, 17, 2).
  findf.returns(0);
  EXPECT_EQ(call_this(GameObject_UpdatePoint41, kObj, 0x1900000Au), 4);
  ASSERT_EQ(addf.calls().size(), 1u);
  EXPECT_EQ(addf.call(0).ecx, kObj);
  EXPECT_EQ(addf.call(0).args[0], 0x1900000Au);
  EXPECT_EQ(addf.call(0).args[1], 17u);
  EXPECT_EQ(addf.call(0).args[2], 2u);
  // Flag clear: the notification.
  byte46 = 0xEF;
  EXPECT_EQ(call_this(GameObject_UpdatePoint41, kObj, 0x1900000Au), 4);
  EXPECT_EQ(notify.call(0).args[0], 0x1900000Au);
  // No point: nothing.
  answers = false;
  // Empties the log, so that the comparison below sees this last call alone.
  clear_calls();
  EXPECT_EQ(call_this(GameObject_UpdatePoint41, kObj, 0x1900000Au), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Query"}));
}

TEST_F(ListenerServicesTest, ForwardCounterValue) {
  // The show routine answers nothing, so neither does the forwarder.
  auto& show = fake(guest_addr::GameObject_ShowScreenCounterValue, "Show").pops(4);
  // The forwarder removes its own two arguments, 8 bytes, although the routine it calls takes only
  // one. With record 0 the value 7 passes through unchanged.
  EXPECT_EQ(call_this(GameObject_ForwardCounterValue, kObj, 7u, 0u), 8);
  EXPECT_EQ(show.call(0).ecx, kObj);
  EXPECT_EQ(show.call(0).args[0], 7u);
  constexpr uint32_t kRec = 0x540000, kHolder = 0x541000;
  st32(kRec + 24, kHolder);
  st32(kHolder + 4, 31);
  EXPECT_EQ(call_this(GameObject_ForwardCounterValue, kObj, 7u, kRec), 8);
  // The record replaces the 7: kRec + 24 leads to kHolder, whose word at +4 holds 31.
  EXPECT_EQ(show.call(1).args[0], 31u);
}

}  // namespace listener_services_test
