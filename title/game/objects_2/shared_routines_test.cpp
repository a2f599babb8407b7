/*
 * Runs the small shared routines on guest memory laid out by hand. The tests write the fields a
 * routine reads at raw byte offsets, and recording fakes take the place of the guest functions it
 * calls. Afterwards the recorded arguments, the registers and the memory are compared with the
 * expected ones. The number that the call helpers return is checked against the argument bytes the
 * routine pops. Blocks are filled with 0xCD beforehand where a test must also show which bytes
 * stay untouched.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_objects_2.h"

namespace shared_routines_test {

constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kItem = 0x520000;
constexpr uint32_t kItemVtable = 0x521000;
constexpr uint32_t kItemClass = 0x522000;
constexpr uint32_t kList = 0x530000;
constexpr uint32_t kRecord = 0x540000;
constexpr uint32_t kFn = 0x600000;

class SharedRoutinesTest : public GuestTest {};

TEST_F(SharedRoutinesTest, NotifyWithTheObjectsEntry) {
  st32(kSelf + 568, 0x777000);
  // The fake pops 16 because the routine puts the entry read from offset 568 in front of its own
  // three arguments: four words, with the registry in ECX.
  auto& notify = fake(guest_addr::ListenerRegistry_NotifyKey, "Notify").pops(16);
  EXPECT_EQ(call_this(GameObject_NotifyListenersByKey, kSelf, 1u, 2u, 3u), 12);
  EXPECT_EQ(notify.call(0).ecx, guest_data::ListenerRegistry);
  EXPECT_EQ(notify.call(0).args[0], 0x777000u);
  EXPECT_EQ(notify.call(0).args[1], 1u);
  EXPECT_EQ(notify.call(0).args[2], 2u);
  EXPECT_EQ(notify.call(0).args[3], 3u);
}

TEST_F(SharedRoutinesTest, IdListUpToTheTerminator) {
  struct Case { std::vector<uint32_t> ids; std::vector<uint32_t> asked; std::vector<uint32_t> set; };
  const Case cases[] = {
      {{5, 6, 7, 0}, {5, 6, 7}, {0x5005, 0x5007}},  // 6 answers nothing
      {{0, 0, 9}, {0}, {}},                          // a leading 0 is asked for, then the list ends
      {{0, 9, 0}, {0, 9}, {0x5009}},                 // the end is looked for after each entry
      {{6, 0}, {6}, {}},
  };
  for (const Case& k : cases) {
    for (uint32_t i = 0; i < k.ids.size(); ++i) st32(kList + 4 * i, k.ids[i]);
    auto& query = fake(guest_addr::AssetManager_QueryPackages260, "Query").pops(4).does([](GuestContext& g, const FakeCall& call) {
      // An object's address is made from its ID, so ID 5 gives 0x5005 and the order of the second
      // calls can be checked; 0 and 6 give null, which must skip that call.
      g.g_eax = call.args[0] == 6 || call.args[0] == 0 ? 0 : 0x5000 + call.args[0];
    });
    auto& set = fake(guest_addr::PackageObject_SetDisabled, "Set").pops(4);
    EXPECT_EQ(icall_std(guest_addr::ApplyToObjectsInIdList, kList, 1u), 8);
    std::vector<uint32_t> asked, objs;
    for (const FakeCall& q : query.calls()) {
      asked.push_back(q.args[0]);
      EXPECT_EQ(q.ecx, guest_data::AssetManager);
    }
    for (const FakeCall& s : set.calls()) {
      objs.push_back(s.ecx);
      EXPECT_EQ(s.args[0], 1u);
    }
    EXPECT_EQ(asked, k.asked);
    EXPECT_EQ(objs, k.set);
  }
}

TEST_F(SharedRoutinesTest, ValueToTheFirstModelItem) {
  st32(kSelf + 4, kScene);
  // The scene object's link points 4 bytes into the item, yet the calls below must receive kItem
  // itself.
  st32(kScene + 316, kItem + 4);
  put_object(kItem, kItemVtable);
  st32(kItemVtable + 4, kFn + 1);
  // The first word of a class descriptor links to the next one, so kItemClass reaches the model
  // item descriptor in one step, and the 0 below ends the chain.
  st32(kItemClass, guest_data::ModelItem_TypeDescriptor);
  st32(guest_data::ModelItem_TypeDescriptor, 0);
  for (bool model : {true, false}) {
    fake(kFn + 1, "Class").returns(model ? kItemClass : 0x523000);
    auto& apply = fake(guest_addr::ModelItem_ApplyIfResolved, "Apply").pops(4);
    // A non-zero start value shows whether the routine cleared the field: 0 after a model item,
    // still 3 after any other class.
    stf32(kItem + 248, 3.0f);
    EXPECT_EQ(call_this(GameObject_ApplyToFirstModelItem, kSelf, 0x3F000000u), 4);
    ASSERT_EQ(apply.count(), model ? 1u : 0u);
    EXPECT_EQ(ldf32(kItem + 248), model ? 0.0f : 3.0f);
    if (model) {
      EXPECT_EQ(apply.call(0).ecx, kItem);
      EXPECT_EQ(apply.call(0).args[0], 0x3F000000u);
    }
  }
  // No attachment, no scene object: nothing.
  auto& apply = fake(guest_addr::ModelItem_ApplyIfResolved, "Apply").pops(4);
  st32(kScene + 316, 0);
  EXPECT_EQ(call_this(GameObject_ApplyToFirstModelItem, kSelf, 1u), 4);
  st32(kSelf + 4, 0);
  EXPECT_EQ(call_this(GameObject_ApplyToFirstModelItem, kSelf, 1u), 4);
  EXPECT_EQ(apply.count(), 0u);
}

TEST_F(SharedRoutinesTest, ResetBlock) {
  guest_fill(kSelf + 788, 0xCD, 64);
  // 0xFA | 0x05 = 0xFF, and clearing 0x08 leaves the 0xF7 expected below.
  st8(kSelf + 848, 0xFA);  // bits 1, 3..7
  c.g_eax = 0xAABBCCDD;
  EXPECT_EQ(call_this(GameObject_ResetBlock788, kSelf), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld16(kSelf + 788), 3u);
  EXPECT_EQ(ld8(kSelf + 790), 1u);
  EXPECT_EQ(ld8(kSelf + 791), 0u);
  EXPECT_EQ(ldf32(kSelf + 792), 1.0f);
  for (uint32_t at : {796u, 800u, 804u, 808u, 812u}) EXPECT_EQ(ld32(kSelf + at), 0u) << at;
  EXPECT_EQ(ld32(kSelf + 816), 0xCDCDCDCDu);
  EXPECT_EQ(ld8(kSelf + 848), 0xF7u);
  EXPECT_EQ(ld8(kSelf + 849), 0xCDu);
  EXPECT_EQ(ld8(kSelf + 850), 0u);
}

TEST_F(SharedRoutinesTest, ScalingSpawnerRecordCopy) {
  for (uint32_t i = 0; i < 8; ++i) st32(kRecord + 52 + 4 * i, 0x100 + i);
  guest_fill(kSelf + 1176, 0xCD, 48);
  st32(kSelf + 16, kRecord);
  EXPECT_EQ(call_this(ScalingSpawner_ReadRecord, kSelf), 0);
  // Words 3 and 7 are the cleared fourths. Word 10, at 1216, is not part of the copy and keeps its
  // fill. 0x107 appears twice because one record word goes to both the radius factor and the
  // release radius.
  const uint32_t want[12] = {0x100, 0x101, 0x102, 0, 0x103, 0x104, 0x105, 0, 0x106, 0x107, 0xCDCDCDCD, 0x107};
  for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(ld32(kSelf + 1176 + 4 * i), want[i]) << i;
  st32(kSelf + 16, 0);
  guest_fill(kSelf + 1176, 0xCD, 48);
  EXPECT_EQ(call_this(ScalingSpawner_ReadRecord, kSelf), 0);
  EXPECT_EQ(ld32(kSelf + 1176), 0xCDCDCDCDu);
}

TEST_F(SharedRoutinesTest, FlagPredicates) {
  struct Case { uint32_t flags, mask0b, bit0; };
  // Bits above the low byte must not count: 0x1F4 has the low byte 0xF4, and 0xF4 & 0x0B = 0.
  for (const Case& k : {Case{4, 0, 0}, Case{8, 1, 0}, Case{1, 1, 1}, Case{2, 1, 0}, Case{0xF00, 0, 0},
                        Case{0x1F4, 0, 0}, Case{0x103, 1, 1}}) {
    c.g_eax = 0xAABBCCDD;
    EXPECT_EQ(call_std(FlagsTestMask0B, k.flags), 4);
    EXPECT_EQ(c.al(), k.mask0b) << k.flags;
    c.g_eax = 0xAABBCCDD;
    EXPECT_EQ(call_std(FlagsTestBit0, k.flags), 4);
    EXPECT_EQ(c.al(), k.bit0) << k.flags;
  }
}

}  // namespace shared_routines_test
