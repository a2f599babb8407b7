/*
 * Checks the mode-stack object's service functions one at a time, with their callees replaced by
 * recording fakes. The fixture makes the package set lookup succeed, and tests replace single
 * fakes to reach the failing paths. Most checks look at the order of calls and at the words a
 * service writes before or after them. Repeated calls are part of several tests, because the
 * services guard themselves with state kept in the object.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_scene_setters.h"

namespace mode_stack_services_test {

using Log = std::vector<std::string>;

constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kSet = 0x540000;
constexpr uint32_t kSetVtable = 0x541000;
constexpr uint32_t kDesc = 0x542000;

class ModeStackServicesTest : public GuestTest {
 protected:
  // The lookup has to pass a class check as well as find an object. Slot 0 of the set's vtable is
  // therefore a fake that returns kDesc, and the first word there names the expected descriptor.
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kSet, kSetVtable);
    st32(kSetVtable, 0x600000);
    fake(0x600000, "Descriptor").returns(kDesc);
    st32(kDesc, guest_data::TypeDescriptor2FFE2C);
    fake(guest_addr::FindSmallObjectByKeys, "Find").pops(8).returns(kSet);
  }
};

TEST_F(ModeStackServicesTest, PackagesAreAcquiredAndReleasedOnce) {
  auto& acquire = fake(guest_addr::PackageSet_Acquire, "Acquire");
  auto& release = fake(guest_addr::PackageSet_Release, "Release");
  st8(kSelf + 1628, 0);
  // The second call of each pair finds the byte at +1628 already changed and returns before any
  // lookup, so each service reaches the package set once.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(call_this(ModeStackObject_AcquireExtraPackages, kSelf), 0);
  EXPECT_EQ(acquire.count(), 1u);
  EXPECT_EQ(acquire.call(0).ecx, kSet);
  EXPECT_EQ(ld8(kSelf + 1628), 1u);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(call_this(ModeStackObject_ReleaseExtraPackages, kSelf), 0);
  EXPECT_EQ(release.count(), 1u);
  EXPECT_EQ(ld8(kSelf + 1628), 0u);
  // Release acts only on exactly 1, while acquire acts only on 0. A value of 2 therefore passes
  // through release without a call.
  st8(kSelf + 1628, 2);
  EXPECT_EQ(call_this(ModeStackObject_ReleaseExtraPackages, kSelf), 0);
  EXPECT_EQ(release.count(), 1u);
  // Another class counts as missing, but the byte still changes.
  st32(kDesc, 0);
  st8(kSelf + 1628, 0);
  EXPECT_EQ(call_this(ModeStackObject_AcquireExtraPackages, kSelf), 0);
  EXPECT_EQ(acquire.count(), 1u);
  EXPECT_EQ(ld8(kSelf + 1628), 1u);
}

TEST_F(ModeStackServicesTest, LoadedAnswersFromThePackageSet) {
  // The upper bits are set on purpose: callers may rely on AL only, which is 1 here.
  fake(guest_addr::PackageSet_AreLoaded, "Loaded").returns(0x101);
  EXPECT_EQ(call_this(ModeStackObject_AreExtraPackagesLoaded, kSelf), 0);
  EXPECT_EQ(c.al(), 1);
  // Without a package set the answer is 0, the same as for packages that are still loading.
  fake(guest_addr::FindSmallObjectByKeys, "Find").pops(8).returns(0);
  EXPECT_EQ(call_this(ModeStackObject_AreExtraPackagesLoaded, kSelf), 0);
  EXPECT_EQ(c.al(), 0);
}

TEST_F(ModeStackServicesTest, EventRecordIsNotedBeforeTheBase) {
  constexpr uint32_t kRecord = 0x550000;
  st32(kRecord + 12, 0x16000004);
  // A leftover value, so that the clearing of the word beside the event id can be seen.
  st32(kSelf + 592, 9);
  // The checks run inside the fake because the order matters: both words must already be written
  // when the base handler starts.
  auto& base = fake(guest_addr::EventObjectBase_OnMessage, "Base").pops(8).does([](GuestContext&, const FakeCall&) {
    EXPECT_EQ(ld32(kSelf + 588), 0x16000004u);
    EXPECT_EQ(ld32(kSelf + 592), 0u);
  }).returns(0);
  EXPECT_EQ(call_this(ModeStackObject_OnEventRecord, kSelf, kRecord, 7u), 8);
  // The base handler is entered by a jump, not a call. It sees the test's own return address and
  // the original arguments, and it removes the 8 bytes itself.
  EXPECT_EQ(base.call(0).ret, kTestReturn);
  EXPECT_EQ(base.call(0).args[1], 7u);
  map(guest_addr::EventObjectBase_OnMessage, nullptr);  // nothing there: still removes 8
  EXPECT_EQ(call_this(ModeStackObject_OnEventRecord, kSelf, kRecord, 7u), 8);
}

TEST_F(ModeStackServicesTest, LaunchFillsTheCreationRecord) {
  std::vector<uint32_t> record;
  // The creation record lives in a guest stack local that is gone once the service returns, so its
  // twelve words are copied out during the factory call.
  auto& factory = fake(guest_addr::ObjectFactory_Create, "Factory").pops(20).does([&](GuestContext& g, const FakeCall& k) {
    for (uint32_t i = 0; i < 12; ++i) record.push_back(ld32(k.args[4] + 4 * i));
    g.g_eax = 0x560000;
  });
  auto& velocity = fake(guest_addr::LaunchedObject_Launch, "Velocity").pops(4);  // answers nothing
  EXPECT_EQ(call_this(ModeStackObject_LaunchObject, kSelf, 0x570000u, 0x571000u, 0x572000u), 12);
  EXPECT_EQ(factory.call(0).args[0], 0x41000175u);
  EXPECT_EQ(factory.call(0).args[2], 0x570000u);
  EXPECT_EQ(factory.call(0).args[3], 0x571000u);
  EXPECT_EQ(record, (std::vector<uint32_t>{2, 0x441C4000, 0x44610000, 0x3E800000, 0x3DA3D70A, 0x3DCCCCCD, 0x40800000,
                                           0x3F490FDB, 0x40E00000, 0x010000ED, 0x0400024E, 0x02000220}));
  // ECX is the object the factory made, and the vector argument is passed on unchanged.
  EXPECT_EQ(velocity.call(0).ecx, 0x560000u);
  EXPECT_EQ(velocity.call(0).args[0], 0x572000u);
  fake(guest_addr::ObjectFactory_Create, "Factory").pops(20).returns(0);
  // The 12 argument bytes are removed on the failing path as well.
  EXPECT_EQ(call_this(ModeStackObject_LaunchObject, kSelf, 0u, 0u, 0u), 12);
  EXPECT_EQ(velocity.count(), 1u) << "no object, no launch";
}

TEST_F(ModeStackServicesTest, ReleaseUndoesTheTrackingMode) {
  auto& destroy = fake(guest_addr::RegisteredObject_RequestDestroy, "Destroy");
  fake(guest_addr::SoundList_IsAnyActive, "Active").returns(1);
  auto& stop = fake(guest_addr::Sound_StopList, "Stop");
  fake(guest_addr::AssetManager_FindObjectById, "FindId").pops(8).returns(0x580000);
  // Both linked objects are present, and the marker id below is not 0xFFFFFFFF, so every step of
  // the release has work to do.
  put_words(kSelf + 1340, {0x581000, 0x582000});
  st32(kSelf + 1376, 0x44);
  EXPECT_EQ(call_this(ModeStackObject_ReleaseLinkedObjects, kSelf), 0);
  EXPECT_EQ(call_log(), (Log{"Destroy", "Destroy", "Active", "Stop", "FindId"}));
  EXPECT_EQ(destroy.call(1).ecx, 0x582000u);
  EXPECT_EQ(stop.call(0).ecx, kSelf + 1444);
  // The marker object only gets a flag bit set and is not destroyed here.
  EXPECT_EQ(ld32(0x580000 + 552), 0x20u);
  EXPECT_EQ(ld32(kSelf + 1376), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kSelf + 1340), 0u);
  // The first call cleared both links and set the marker id to 0xFFFFFFFF, so a second one only
  // asks about the sounds. This makes the release harmless to repeat.
  clear_calls();
  fake(guest_addr::SoundList_IsAnyActive, "Active").returns(0);
  EXPECT_EQ(call_this(ModeStackObject_ReleaseLinkedObjects, kSelf), 0);
  EXPECT_EQ(call_log(), (Log{"Active"}));
}

TEST_F(ModeStackServicesTest, SerializeAndNotifications) {
  fake(guest_addr::GetBitStream, "Stream").returns(guest_data::SaveBitStream);
  auto& bits = fake(guest_addr::BitStream_SerializeBits, "Bits").pops(8);
  // An object without a resource node saves nothing, and the bit stream is not even fetched.
  st32(kSelf + 16, 0);
  EXPECT_EQ(call_this(ModeStackObject_Serialize, kSelf), 0);
  EXPECT_TRUE(call_log().empty());
  st32(kSelf + 16, 0x590000);
  EXPECT_EQ(call_this(ModeStackObject_Serialize, kSelf), 0);
  EXPECT_EQ(call_log(), (Log{"Stream", "Bits", "Stream", "Bits"}));
  // The second argument is a mask of the bits to save: bit 0 of the word at +952, then the two low
  // bits of the counter at +1048.
  EXPECT_EQ(bits.call(0).args[0], 1u);
  EXPECT_EQ(bits.call(0).args[1], kSelf + 952);
  EXPECT_EQ(bits.call(1).args[0], 3u);
  EXPECT_EQ(bits.call(1).args[1], kSelf + 1048);
  auto& all = fake(guest_addr::ListenerRegistry_NotifyMaskBits, "All").pops(12);
  auto& key = fake(guest_addr::ListenerRegistry_NotifyKey, "Key").pops(16);
  st32(kSelf + 568, 0x5A0000);
  EXPECT_EQ(call_this(ModeStackObject_NotifyListeners, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_this(ModeStackObject_NotifyListenersAndKey, kSelf), 0);
  // Both notifiers send the broadcast, but only the second adds the keyed announcement, with value
  // 6.
  EXPECT_EQ(all.count(), 2u);
  EXPECT_EQ(all.call(0).args[1], 4096u);
  EXPECT_EQ((std::vector<uint32_t>(key.call(0).args, key.call(0).args + 4)),
            (std::vector<uint32_t>{0x5A0000, 0x41000183, 0x42000001, 6}));
}

}  // namespace mode_stack_services_test
