/*
 * Checks small object routines one at a time on guest memory, with their callees faked. The values
 * returned by call_this and call_std are compared with the argument bytes each routine removes,
 * such as 8 for two words. Registers and memory are often preset to odd values, so that a missing
 * write, or a write to the wrong place, shows up in the expectations.
 */
#include "title/game/object_core/small_services.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_world_entities_4.h"

namespace small_services_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kNode = 0x510000;
constexpr uint32_t kVtable = 0x530000;
constexpr uint32_t kFn = 0x700000;

class SmallServicesTest : public GuestTest {};

TEST_F(SmallServicesTest, BindResourceNodeTiesBothWays) {
  EXPECT_EQ(call_this(RegisteredObject_BindResourceNode, kObj, kNode), 4);
  EXPECT_EQ(ld32(kObj + 16), kNode);
  EXPECT_EQ(ld32(kNode + 188), kObj);
  // A second object is needed because kObj already holds a node, and binding it again would stop
  // the title. A null node writes only the object's own word at +16.
  constexpr uint32_t kObj2 = 0x500400;
  st32(kNode + 188 + 0x400, 0x77);
  EXPECT_EQ(call_this(RegisteredObject_BindResourceNode, kObj2, 0u), 4);
  EXPECT_EQ(ld32(kObj2 + 16), 0u);
  EXPECT_EQ(ld32(kNode + 188 + 0x400), 0x77u);
}

TEST_F(SmallServicesTest, GetBitStreamAsksTheFactory) {
  auto& get = fake(guest_addr::ObjectFactory_GetBitStream, "Get").returns(0x43);
  EXPECT_EQ(call_std(GetBitStream), 0);
  EXPECT_EQ(c.g_eax, 0x43u);
  EXPECT_EQ(get.calls()[0].ecx, guest_data::ObjectFactory);
}

TEST_F(SmallServicesTest, Object2F1498Creator) {
  constexpr uint32_t kBlock = 0x560000;
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  call_std(Object2F1498_Create);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(alloc.calls()[0].args[0], 820u);
  fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
  auto& ctor = fake(guest_addr::PackageBase_ctor, "Ctor");
  // The faked constructor writes nothing, so the vtable and the cleared word at +816 must come
  // from the creator itself.
  st32(kBlock + 816, 0x99);
  call_std(Object2F1498_Create);
  EXPECT_EQ(c.g_eax, kBlock);
  EXPECT_EQ(ctor.calls()[0].ecx, kBlock);
  EXPECT_EQ(ld32(kBlock), guest_data::Object2F1498_vtable);
  EXPECT_EQ(ld32(kBlock + 816), 0u);
}

TEST_F(SmallServicesTest, LinkAfter) {
  constexpr uint32_t kA = 0x570000, kB = 0x570100, kN = 0x570200, kOwner = 0x580000;
  // The chain starts as A, B. Putting N between them changes A's next and B's previous, while N's
  // owner comes from the argument and not from the neighbours' 1 and 2.
  put_words(kA, {0, kB, 1});
  put_words(kB, {kA, 0, 2});
  EXPECT_EQ(call_this(ListNode_LinkAfter, kN, kA, kOwner), 8);
  EXPECT_EQ(ld32(kA + 4), kN);
  EXPECT_EQ(ld32(kB), kN);
  EXPECT_EQ(ld32(kN), kA);
  EXPECT_EQ(ld32(kN + 4), kB);
  EXPECT_EQ(ld32(kN + 8), kOwner);
  // After the last node: this becomes the last.
  constexpr uint32_t kM = 0x570300;
  // B has no next node, so there is no back link to repair and M ends the chain with a next of 0.
  call_this(ListNode_LinkAfter, kM, kB, kOwner);
  EXPECT_EQ(ld32(kB + 4), kM);
  EXPECT_EQ(ld32(kM + 4), 0u);
  EXPECT_EQ(ld32(kM), kB);
}

TEST_F(SmallServicesTest, EventDispatchByKind) {
  constexpr uint32_t kRecord = 0x590000;
  st32(kObj, kVtable);
  st32(kVtable + 4 * 23, kFn);
  st32(kVtable + 4 * 24, kFn + 0x10);
  struct Case {
    uint8_t kind;
    std::vector<std::string> log;
  } cases[] = {{5, {"Slot23", "Zero"}}, {12, {"Slot24", "Zero"}}, {7, {"Zero"}}};
  for (const Case& k : cases) {
    st8(kRecord, k.kind);
    // The call log keeps growing across the cases, so each one compares only the entries added
    // after this mark.
    size_t mark = call_log().size();
    auto& s23 = fake(kFn, "Slot23").pops(8);
    fake(kFn + 0x10, "Slot24").pops(8);
    auto& zero = fake(guest_addr::ReturnZeroTwoArgs, "Zero").pops(8).returns(0);
    // The preset 0x55 must be replaced by the shared routine's 0, even after a slot has run.
    c.g_eax = 0x55;
    EXPECT_EQ(call_this(EventRecord_Dispatch, kObj, kRecord, 0x66u), 8);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(std::vector<std::string>(call_log().begin() + mark, call_log().end()), k.log);
    EXPECT_EQ(zero.calls()[0].args[0], kRecord);
    EXPECT_EQ(zero.calls()[0].args[1], 0x66u);
    if (!s23.calls().empty()) {
      EXPECT_EQ(s23.calls()[0].ecx, kObj);
      EXPECT_EQ(s23.calls()[0].args[1], 0x66u);
    }
  }
  map(guest_addr::ReturnZeroTwoArgs, nullptr);  // nothing there: the two words still removed
  st8(kRecord, 7);
  EXPECT_EQ(call_this(EventRecord_Dispatch, kObj, kRecord, 0x66u), 8);
}

TEST_F(SmallServicesTest, AttachmentCallbackForwardsToTheLinkedObject) {
  constexpr uint32_t kItem = 0x5A0000, kScene = 0x5B0000;
  st32(kObj, kVtable);
  st32(kVtable + 4 * 9, kFn);
  struct Case {
    uint32_t item, scene, link, eax;
  } cases[] = {{0, kScene, kObj, 0}, {kItem, 0, kObj, 0}, {kItem, kScene, 0, 0}, {kItem, kScene, kObj, 0x99}};
  for (const Case& k : cases) {
    fake(guest_addr::EngineObject_GetRootNode, "SceneOf").returns(k.scene);
    fake(guest_addr::SceneObject_GetLink324, "Link").returns(k.link);
    auto& slot = fake(kFn, "Slot9").pops(8).returns(0x99);
    c.g_eax = 0x55;
    EXPECT_EQ(call_std(AttachmentCallback_ForwardToLink, 0x11u, k.item), 0);
    EXPECT_EQ(c.g_eax, k.eax);
    if (k.eax != 0) {
      EXPECT_EQ(slot.calls()[0].ecx, kObj);
      EXPECT_EQ(slot.calls()[0].args[0], 0x11u);
      EXPECT_EQ(slot.calls()[0].args[1], kItem);
    }
  }
}

TEST_F(SmallServicesTest, CameraVectors) {
  constexpr uint32_t kCam = 0x5C0000, kOut = 0x5D0000;
  // The second vector starts 16 bytes after the first, 644 + 16 = 660, so one run of eight floats
  // fills both.
  put_floats(kCam + 644, {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f});
  EXPECT_EQ(call_this(Camera_GetVector644, kCam, kOut), 4);
  EXPECT_EQ(c.g_eax, kOut);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(call_this(Camera_GetVector660, kCam, kOut), 4);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{5.0f, 6.0f, 7.0f, 8.0f}));
}

TEST_F(SmallServicesTest, RemoveKeyPointsTheSceneAtItsArray) {
  constexpr uint32_t kScene = 0x5B0000;
  // A flag bit set beforehand must survive: 0x0001 becomes 0x0081 because the routine ORs its flag
  // in.
  st16(kScene + 100, 0x0001);
  auto& remove = fake(guest_addr::KeyedArray16_RemoveKey, "Remove").pops(4);
  EXPECT_EQ(call_this(RegisteredObjectScene_RemoveKey, kScene, 0x1234u), 4);
  EXPECT_EQ(ld32(kScene + 96), kScene + 356);
  EXPECT_EQ(ld16(kScene + 100), 0x0081u);
  EXPECT_EQ(remove.calls()[0].ecx, kScene + 356);
  EXPECT_EQ(remove.calls()[0].args[0], 0x1234u);
}

TEST_F(SmallServicesTest, VectorRecordsClearOnlyTheirWords) {
  constexpr uint32_t kRec = 0x5E0000;
  // The fill covers 360 bytes, 8 more than the end of the records at 48 + 4 x 76 = 352, so a write
  // just past them is caught too.
  for (uint32_t off = 0; off < 360; off += 4) st32(kRec + off, 0xA5A5A5A5u);
  auto& ctor = fake(guest_addr::ReturnThis, "VecCtor");
  EXPECT_EQ(call_this(VectorRecords4_Construct, kRec), 0);
  EXPECT_EQ(c.g_eax, kRec);
  // Four records of three vectors make twelve calls; the last is for record 3, vector 2, at 48 +
  // 228 + 32.
  EXPECT_EQ(ctor.calls().size(), 12u);
  EXPECT_EQ(ctor.calls()[0].ecx, kRec + 48);
  EXPECT_EQ(ctor.calls()[11].ecx, kRec + 48 + 3 * 76 + 32);
  for (uint32_t off = 0; off < 360; off += 4) {
    // Each offset is 48 + i x 76 + 60, so record 0 gives 108 and record 3 gives 336.
    bool cleared = off == 108 || off == 184 || off == 260 || off == 336;
    EXPECT_EQ(ld32(kRec + off), cleared ? 0u : 0xA5A5A5A5u) << off;
  }
}

}  // namespace small_services_test
