/*
 * Builds small element records, layouts and screen objects by hand in guest memory, then runs the
 * ScreenItemB functions on them and checks registers, memory and the calls they make. Object
 * methods and engine services are fakes, so the call log shows both which services ran and in what
 * order. Fields are written through literal byte offsets, which ties the expectations to the guest
 * layout rather than to the named constants. The value returned by call_this is compared with the
 * stack bytes the function pops, 4 per argument.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_classes.h"

namespace group_elements_test {

// Base addresses of the guest objects; they lie far enough apart that the hand-written structures
// do not overlap.
constexpr uint32_t kGroup = 0x500000;
constexpr uint32_t kSet = 0x510000;
constexpr uint32_t kArray = 0x520000;
constexpr uint32_t kVtable = 0x530000;
constexpr uint32_t kDeleteSlot = 0x531000;
constexpr uint32_t kCloseSlot = 0x532000;
constexpr uint32_t kExtra = 0x540000;
constexpr uint32_t kBlock = 0x550000;

// Sets up the two virtual slots and the memory release that the group code calls, and offers
// helpers that lay out records, layouts and objects.
class GroupElementsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The table needs 29 words because the delete method sits in slot 28; the unused slots hold 0.
    guest_fill32(kVtable, 0u, 29);
    st32(kVtable + 4 * 4, kCloseSlot);
    st32(kVtable + 4 * 28, kDeleteSlot);
    // Delete and Close each take one stack argument and pop it themselves, hence 4 bytes; MemFree
    // is called as cdecl, so its fake pops nothing.
    delete_ = &fake(kDeleteSlot, "Delete").pops(4);
    close_ = &fake(kCloseSlot, "Close").pops(4);
    free_ = &fake(guest_addr::MemFree, "MemFree");
  }
  // Writes a record with tracks of the given keyframe counts at p; returns the address past it.
  uint32_t put_record(uint32_t p, const std::vector<uint8_t>& tracks) {
    // Only the fields that decide a record's size are written: the track count at 52 and, 4 bytes
    // into each track, its keyframe count.
    st32(p + 52, static_cast<uint32_t>(tracks.size()));
    uint32_t t = p + 56;
    for (uint8_t n : tracks) {
      st8(t + 4, n);
      // A track takes an 8-byte head plus 24 bytes per keyframe, so one with 3 keyframes spans 80
      // bytes.
      t += 8 + 24u * n;
    }
    return t;
  }
  // A layout with ID id and records of the given track shapes at p; returns the end.
  uint32_t put_layout(uint32_t p, uint32_t id, const std::vector<std::vector<uint8_t>>& records) {
    // The layout head is 8 bytes, ID then record count, and the records follow without gaps, so
    // the returned end is also where a next layout starts.
    st32(p, id);
    st32(p + 4, static_cast<uint32_t>(records.size()));
    uint32_t r = p + 8;
    for (const auto& tracks : records) r = put_record(r, tracks);
    return r;
  }
  // Gives an object the shared vtable and its two readiness fields; it counts as ready with state
  // 4 and a nonzero ready word.
  void element(uint32_t obj, int32_t state, uint32_t ready) {
    st32(obj, kVtable);
    st32(obj + 88, static_cast<uint32_t>(state));
    st32(obj + 92, ready);
  }
  FakeGuestFunction* delete_;
  FakeGuestFunction* close_;
  FakeGuestFunction* free_;
};

TEST_F(GroupElementsTest, ElementRecordsAreWalkedBySize) {
  constexpr uint32_t kLayout = 0x560000;
  uint32_t end = put_layout(kLayout, 7, {{3, 1}, {}, {2}});
  // Record 0 spans 56 + (8 + 72) + (8 + 24) = 168 bytes; record 1 has no tracks and spans its
  // 56-byte head alone.
  const uint32_t r0 = kLayout + 8, r1 = r0 + 168, r2 = r1 + 56;
  ASSERT_EQ(end, r2 + 56 + 8 + 48);
  // Index 3 equals the count, so it yields the end address while the building flag is set and 0
  // otherwise; index 4 and negative ones fail either way.
  struct Case {
    int32_t index;
    uint8_t building;
    uint32_t want;
  } cases[] = {{0, 0, r0}, {1, 0, r1}, {2, 0, r2}, {3, 0, 0},  {3, 1, end},
               {4, 1, 0},  {-1, 0, 0}, {-1, 1, 0}, {0, 1, r0}};
  for (const Case& k : cases) {
    st8(kGroup + 361, k.building);
    EXPECT_EQ(call_this(ScreenItemB_GetElementRecord, kGroup, kLayout, static_cast<uint32_t>(k.index)), 8);
    EXPECT_EQ(c.g_eax, k.want) << k.index << " " << int(k.building);
  }
  // No layout, or a layout without elements.
  call_this(ScreenItemB_GetElementRecord, kGroup, 0u, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  // The building flag is still 1 from the last case and index 0 equals the count 0, so it is the
  // check for a nonzero count that gives 0 here.
  put_layout(kLayout, 7, {});
  call_this(ScreenItemB_GetElementRecord, kGroup, kLayout, 0u);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(GroupElementsTest, FindLayoutStepsPastEachLayoutWhileBuilding) {
  // The layout count is a 16-bit field at offset 6 of the set, and the first layout begins at
  // offset 12.
  st16(kSet + 6, 3);
  uint32_t l0 = kSet + 12;
  uint32_t l1 = put_layout(l0, 0x61000001u, {{1}, {2, 2}});
  // Even the smallest layout gets one record: stepping past a layout with no elements yields
  // address 0, which would end the search.
  uint32_t l2 = put_layout(l1, 0x61000002u, {{}});
  put_layout(l2, 0x61000003u, {{4}});
  st32(kGroup + 352, kSet);
  st8(kGroup + 361, 1);
  for (auto [id, want] : {std::pair{0x61000001u, l0}, {0x61000002u, l1}, {0x61000003u, l2},
                          {0x61000009u, 0u}}) {
    EXPECT_EQ(call_this(ScreenItemB_FindLayout, kGroup, id), 4);
    EXPECT_EQ(c.g_eax, want) << std::hex << id;
  }
  // Outside the build only the first layout can be reached.
  st8(kGroup + 361, 0);
  // The first layout is compared before any step is made. Reaching the second needs the record at
  // index == count, which is refused without the building flag.
  call_this(ScreenItemB_FindLayout, kGroup, 0x61000001u);
  EXPECT_EQ(c.g_eax, l0);
  call_this(ScreenItemB_FindLayout, kGroup, 0x61000002u);
  EXPECT_EQ(c.g_eax, 0u);
  // No set loaded.
  st32(kGroup + 352, 0);
  call_this(ScreenItemB_FindLayout, kGroup, 0x61000001u);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(GroupElementsTest, FindLayoutStopsAfterCountLayouts) {
  // A second layout with the wanted ID lies directly behind the first, but the count of 1 ends the
  // search before it is compared.
  st16(kSet + 6, 1);
  uint32_t l1 = put_layout(kSet + 12, 1, {{}});
  put_layout(l1, 2, {{}});
  st32(kGroup + 352, kSet);
  st8(kGroup + 361, 1);
  call_this(ScreenItemB_FindLayout, kGroup, 2u);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(GroupElementsTest, DeleteElementsDestroysEachThenFreesArray) {
  element(0x570000, 4, 1);
  element(0x571000, 0, 0);
  // The empty middle entry must be skipped, and the second object is deleted although it is not
  // ready.
  put_words(kArray, {0x570000, 0, 0x571000});
  st32(kGroup + 376, kArray);
  st32(kGroup + 380, 3);
  EXPECT_EQ(call_this(ScreenItemB_DeleteElements, kGroup), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Delete", "Delete", "MemFree"}));
  EXPECT_EQ(delete_->calls()[0].ecx, 0x570000u);
  EXPECT_EQ(delete_->calls()[0].args[0], 1u);
  EXPECT_EQ(delete_->calls()[1].ecx, 0x571000u);
  EXPECT_EQ(free_->calls()[0].args[0], kArray);
  EXPECT_EQ(ld32(kGroup + 376), 0u);
  EXPECT_EQ(ld32(kGroup + 380), 0u);
  // With the array pointer and the count both cleared, a repeated call finds nothing to delete or
  // free.
  clear_calls();
  call_this(ScreenItemB_DeleteElements, kGroup);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(GroupElementsTest, ReadinessChecksEveryElementAndKicksOnlyTheBusyOnes) {
  element(0x570000, 4, 1);
  element(0x571000, 4, 0);  // idle but not ready
  element(0x572000, 2, 1);
  put_words(kArray, {0x570000, 0x571000, 0, 0x572000});
  st32(kGroup + 376, kArray);
  st32(kGroup + 380, 4);
  // Without the kick argument the busy elements are reported but neither closed nor flagged.
  EXPECT_EQ(call_this(ScreenItemB_AllElementsReady, kGroup, 0u), 4);
  EXPECT_EQ(c.al(), 0u);  // one element idle but not ready
  EXPECT_TRUE(call_log().empty());

  st32(0x571000 + 60, 0x1);
  EXPECT_EQ(call_this(ScreenItemB_AllElementsReady, kGroup, 1u), 4);
  EXPECT_EQ(c.al(), 0u);
  ASSERT_EQ(close_->calls().size(), 2u);
  EXPECT_EQ(close_->calls()[0].ecx, 0x571000u);
  EXPECT_EQ(close_->calls()[0].args[0], 0u);
  EXPECT_EQ(close_->calls()[1].ecx, 0x572000u);
  // The kick bits are ORed in: 0x1 | 0x28 = 0x29, so the bit that was already set survives.
  EXPECT_EQ(ld32(0x571000 + 60), 0x29u);
  EXPECT_EQ(ld32(0x572000 + 60), 0x28u);
  EXPECT_EQ(ld32(0x570000 + 60), 0u);

  element(0x571000, 4, 1);
  element(0x572000, 4, 1);
  call_this(ScreenItemB_AllElementsReady, kGroup, 1u);
  EXPECT_EQ(c.al(), 1u);
  // A group with no elements counts as ready, because no entry can clear the result.
  st32(kGroup + 380, 0);
  call_this(ScreenItemB_AllElementsReady, kGroup, 1u);
  EXPECT_EQ(c.al(), 1u);
}

TEST_F(GroupElementsTest, FreeContentReleasesInOrder) {
  auto& release = fake(guest_addr::AssetRefManager_ReleaseFileByKey, "Release").pops(4);
  element(0x570000, 4, 1);
  put_words(kArray, {0x570000});
  st32(kGroup + 376, kArray);
  st32(kGroup + 380, 1);
  st32(kGroup + 352, kSet);
  st32(kGroup + 348, kBlock);
  st32(kGroup + 356, 0x01000042u);
  st8(kGroup + 360, 1);
  element(kExtra, 4, 1);
  st32(kGroup + 392, kExtra);
  EXPECT_EQ(call_this(ScreenItemB_FreeContent, kGroup), 0);
  // The elements and their array go first, then the owned block, the package reference and last
  // the extra child.
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"Delete", "MemFree", "MemFree", "Release", "Delete"}));
  EXPECT_EQ(free_->calls()[1].args[0], kBlock);
  EXPECT_EQ(release.calls()[0].ecx, guest_data::AssetRefManager);
  EXPECT_EQ(release.calls()[0].args[0], 0x01000042u);
  EXPECT_EQ(delete_->calls()[1].ecx, kExtra);
  for (uint32_t off : {352u, 348u, 376u, 392u}) EXPECT_EQ(ld32(kGroup + off), 0u) << off;
  EXPECT_EQ(ld8(kGroup + 360), 0u);
  // Only the hold flag is cleared; the key stays, and ScreenItemB_RequestAsset still polls by it.
  EXPECT_EQ(ld32(kGroup + 356), 0x01000042u);

  // A second time there is nothing left to release.
  clear_calls();
  call_this(ScreenItemB_FreeContent, kGroup);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(GroupElementsTest, FreeContentClosesBusyExtraChildAndKeepsIt) {
  element(kExtra, 3, 1);
  st32(kExtra + 60, 0x1);
  st32(kGroup + 392, kExtra);
  st32(kGroup + 356, 0x01000042u);  // a key without a held reference stays alone
  // The fake Close leaves the child busy, so the second round closes it again; ORing 0x8 into 0x1
  // gives 0x9 both times.
  for (int round = 0; round < 2; ++round) {
    clear_calls();
    call_this(ScreenItemB_FreeContent, kGroup);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Close"}));
    EXPECT_EQ(close_->calls()[0].ecx, kExtra);
    EXPECT_EQ(ld32(kExtra + 60), 0x9u);
    EXPECT_EQ(ld32(kGroup + 392), kExtra);
  }
}

TEST_F(GroupElementsTest, AssetRequestWaitsForThePackage) {
  auto& poll = fake(guest_addr::AssetRefManager_IsFileLoadedByKey, "Poll").pops(4).returns(0);
  auto& ready = fake(guest_addr::TaskNode_AssetsReady, "Ready").returns(5);
  st32(kGroup + 356, 0x01000042u);
  // While the package is not loaded the function returns 0 without asking the task node.
  EXPECT_EQ(call_this(ScreenItemB_RequestAsset, kGroup), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Poll"}));
  EXPECT_EQ(poll.calls()[0].ecx, guest_data::AssetRefManager);
  EXPECT_EQ(poll.calls()[0].args[0], 0x01000042u);

  poll.returns(1);
  call_this(ScreenItemB_RequestAsset, kGroup);
  EXPECT_EQ(c.g_eax, 5u);
  ASSERT_EQ(ready.calls().size(), 1u);
  EXPECT_EQ(ready.calls()[0].ecx, kGroup);

  // A key of 0 means there is no package to wait for, so the poll is skipped.
  st32(kGroup + 356, 0);
  clear_calls();
  call_this(ScreenItemB_RequestAsset, kGroup);
  EXPECT_EQ(c.g_eax, 5u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Ready"}));
}

}  // namespace group_elements_test
