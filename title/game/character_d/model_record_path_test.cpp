/*
 * Exercises the entry lookup, the path start, the reset onto a path and the up-vector getter on a
 * record laid out by hand in guest memory. Engine calls are replaced by fakes that log their names
 * and arguments, so the tests can check the order of calls as well as the results. Fields are
 * written and read at literal byte offsets, not through the layout constants, so a layout that
 * shifts by mistake shows up as a failure. Each fixture prepares the successful case, and single
 * tests then change a return value or a field to reach the other branches.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_d/character_d.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_objects_1.h"

namespace model_record_path_test {

// The ranges must not overlap. A record takes 616 bytes, so the 0x1000 between it and the table is
// ample.
constexpr uint32_t kModel = 0x530000;
constexpr uint32_t kTable = 0x531000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kFollower = 0x540000;
constexpr uint32_t kOldFollower = 0x541000;
constexpr uint32_t kFollowerVtable = 0x542000;
constexpr uint32_t kPathRecord = 0x550000;
constexpr uint32_t kFn = 0x600000;

class ModelRecordPathTest : public GuestTest {
 protected:
  // Lays out entries 96 bytes apart with the key in the first word, then stores the count at 348
  // and the table address at 352. Calling it again replaces the earlier entries.
  void put_entries(std::initializer_list<uint32_t> ids) {
    uint32_t i = 0;
    for (uint32_t id : ids) {
      st32(kTable + 96 * i, id);
      st32(kTable + 96 * i + 4, 0x1000 + i);
      ++i;
    }
    st32(kModel + 348, i);
    st32(kModel + 352, kTable);
  }
  uint32_t find(uint32_t key) {
    // call_this returns the number of argument bytes the callee removed, here the single key.
    EXPECT_EQ(call_this(CharacterDModelRecord_FindEntry, kModel, key), 4);
    return c.g_eax;
  }
};

// Covers a hit in the middle and at the end, the fallback to the first entry and, with a repeated
// key, the choice of the earlier entry at index 1, byte 96.
TEST_F(ModelRecordPathTest, FindEntryByKeyOrTheFirst) {
  EXPECT_EQ(find(0x06000001), 0u);  // empty table
  put_entries({0x06000001, 0x06000002, 0x06000003});
  EXPECT_EQ(find(0x06000002), kTable + 96);
  EXPECT_EQ(find(0x06000003), kTable + 192);
  EXPECT_EQ(find(0x06000009), kTable);
  put_entries({0x06000001, 0x06000005, 0x06000005});
  EXPECT_EQ(find(0x06000005), kTable + 96);
}

TEST_F(ModelRecordPathTest, GetVector136CopiesTheUpVector) {
  put_words(kModel + 136, {1, 2, 3, 4});
  EXPECT_EQ(call_this(CharacterDModelRecord_GetVector136, kModel, 0x560000u), 4);
  EXPECT_EQ(ld32(0x560000), 1u);
  EXPECT_EQ(ld32(0x56000C), 4u);
}

// Prepares a start that succeeds: the path is found, the memory is granted and Init answers 1. The
// old follower exists in memory, but a test has to put it into the record itself.
class StartPathTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kOldFollower, kFollowerVtable);
    // Slot 0 of the old follower's vtable is the deleting destructor, so a virtual delete lands in
    // this fake.
    st32(kFollowerVtable, kFn);
    old_delete_ = &fake(kFn, "DeleteFollower").pops(4);
    // The value only has to be nonzero, since StartPath tests it and nothing more.
    find_ = &fake(guest_addr::AssetManager_Find, "Find").pops(4).returns(0x777);
    alloc_ = &fake(guest_addr::MemAlloc, "MemAlloc").returns(kFollower);
    ctor_ = &fake(guest_addr::PathFollower_Construct, "Construct").does(
        [](GuestContext& g, const FakeCall& k) {
          // The head of the exception chain sits at the start of the FS block and the handler
          // follows the link word. It is read here because the frame exists only while StartPath
          // is running.
          handler_ = ld32(ld32(g.g_fs_base) + 4);
          // A marker in the vtable word, which StartPath has to overwrite with the timed
          // follower's table.
          st32(k.ecx, 0x1234);
          g.g_eax = k.ecx;
        });
    init_ = &fake(guest_addr::PathFollower_Init, "Init").pops(12).returns(1);
    stf32(guest_data::GameClock, 7.5f);
  }
  // Static, so that the lambda above can write it without capturing anything.
  static inline uint32_t handler_ = 0;
  FakeGuestFunction* old_delete_ = nullptr;
  FakeGuestFunction* find_ = nullptr;
  FakeGuestFunction* alloc_ = nullptr;
  FakeGuestFunction* ctor_ = nullptr;
  FakeGuestFunction* init_ = nullptr;
};

TEST_F(StartPathTest, ReplacesTheFollower) {
  st32(kModel + 496, kOldFollower);
  // The chain head from before the call; finding it again afterwards proves that the frame was
  // unlinked.
  uint32_t fs0 = ld32(c.g_fs_base);
  EXPECT_EQ(call_this(CharacterDModelRecord_StartPath, kModel, 0x0B000005u), 4);
  EXPECT_EQ(c.al(), 1u);
  // The old follower is deleted after the lookup and before the allocation.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find", "DeleteFollower", "MemAlloc", "Construct", "Init"}));
  EXPECT_EQ(find_->call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(find_->call(0).args[0], 0x0B000005u);
  EXPECT_EQ(old_delete_->call(0).ecx, kOldFollower);
  EXPECT_EQ(old_delete_->call(0).args[0], 1u);
  EXPECT_EQ(alloc_->call(0).args[0], 92u);
  EXPECT_EQ(alloc_->call(0).args[1], 0u);
  EXPECT_EQ(handler_, guest_addr::CharacterDModelRecord_StartPath_Unwind);
  EXPECT_EQ(ld32(c.g_fs_base), fs0);
  EXPECT_EQ(ld32(kFollower), guest_data::PathFollowerTimed_vtable);
  // The timer lies at 60 and 64 in the follower: no time remaining, stamped with the current game
  // clock.
  EXPECT_EQ(ld32(kFollower + 60), 0u);
  EXPECT_EQ(ldf32(kFollower + 64), 7.5f);
  EXPECT_EQ(ld32(kModel + 496), kFollower);
  EXPECT_EQ(init_->call(0).ecx, kFollower);
  EXPECT_EQ(init_->call(0).args[0], 0x0B000005u);
  EXPECT_EQ(init_->call(0).args[1], 0u);
  EXPECT_EQ(init_->call(0).args[2], 1u);
}

// The result reports whether a follower exists, not whether the path started: 1 with the old
// follower, 0 without one. The log holds the two lookups alone, so nothing was deleted or
// allocated.
TEST_F(StartPathTest, MissingAssetKeepsTheFollower) {
  find_->returns(0);
  st32(kModel + 496, kOldFollower);
  EXPECT_EQ(call_this(CharacterDModelRecord_StartPath, kModel, 1u), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld32(kModel + 496), kOldFollower);
  st32(kModel + 496, 0);
  call_this(CharacterDModelRecord_StartPath, kModel, 1u);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find", "Find"}));
}

TEST_F(StartPathTest, FailedAllocationOrInitLeavesNoFollower) {
  alloc_->returns(0);
  EXPECT_EQ(call_this(CharacterDModelRecord_StartPath, kModel, 1u), 4);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(kModel + 496), 0u);
  // Without memory the constructor must not run.
  EXPECT_EQ(ctor_->calls().size(), 0u);

  alloc_->returns(kFollower);
  init_->returns(0);
  st32(kFollower, 0);
  // The constructor leaves another vtable here, so the delete reaches the fake below only if
  // StartPath has installed the timed table.
  ctor_->does([](GuestContext& g, const FakeCall& k) {
    st32(k.ecx, kFollowerVtable);
    g.g_eax = k.ecx;
  });
  // The new follower carries the timed follower table; its deleting destructor sits in slot 0.
  st32(guest_data::PathFollowerTimed_vtable, kFn + 0x10);
  auto& del = fake(kFn + 0x10, "DeleteNew").pops(4);
  EXPECT_EQ(call_this(CharacterDModelRecord_StartPath, kModel, 1u), 4);
  EXPECT_EQ(c.al(), 0u);
  // The follower that failed Init is deleted with the free flag, and the record no longer points
  // to it.
  EXPECT_EQ(del.call(0).ecx, kFollower);
  EXPECT_EQ(del.call(0).args[0], 1u);
  EXPECT_EQ(ld32(kModel + 496), 0u);
}

// Prepares a scene object at (1, 2, 3, 4), a path record there and two table entries, of which the
// second has the key the reset asks for. Tests that need a follower store it at 496 themselves.
class ResetToPathTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kModel + 4, kScene);
    st32(kModel + 348, 2);
    st32(kModel + 352, kTable);
    st32(kTable, 0x06000001);
    st32(kTable + 96, 0x0600004E);
    // Gives each remaining word of the entry its own value, so that a short or shifted block copy
    // is noticed.
    for (uint32_t i = 1; i < 24; ++i) st32(kTable + 96 + 4 * i, 0x500 + i);
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
    st32(kPathRecord, 0x0B000042);
    find_path_ = &fake(guest_addr::AssetManager_FindAssetRecordAt, "FindPath").pops(8).returns(kPathRecord);
    // The path starts with the follower at +496.
    fake(guest_addr::AssetManager_Find, "Find").pops(4).returns(0);
    // Moves the follower's point to values that differ from the scene position, which shows that
    // the record takes the point as it is after placement.
    place_ = &fake(guest_addr::PathFollower_PlaceObject, "PlaceObject").pops(20).does(
        [](GuestContext&, const FakeCall&) {
          stf32(kFollower + 8, 5.0f); stf32(kFollower + 12, 6.0f); stf32(kFollower + 16, 7.0f); stf32(kFollower + 20, 8.0f);
        });
  }
  FakeGuestFunction* find_path_ = nullptr;
  FakeGuestFunction* place_ = nullptr;
};

TEST_F(ResetToPathTest, PutsTheRecordOnTheFollowersPoint) {
  st32(kModel + 496, kFollower);
  st8(kFollower + 59, 0xFF);
  st16(kFollower + 56, 0x0001);
  // Fills the fields with 1.0 so that the zeros checked later must have been written. 65 words
  // from 88 end at 348, just short of the entry count; the next fill ends at 496, before the
  // follower pointer.
  guest_fill32(kModel + 88, 0x3F800000u, 65);
  guest_fill32(kModel + 480, 0x3F800000u, 4);
  guest_fill32(kModel + 560, 0x3F800000u, 14);
  EXPECT_EQ(call_this(CharacterDModelRecord_ResetToPath, kModel), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"FindPath", "Find", "PlaceObject"}));
  EXPECT_EQ(find_path_->call(0).args[0], kScene + 200);
  EXPECT_EQ(find_path_->call(0).args[1], 0u);
  EXPECT_EQ(place_->call(0).ecx, kFollower);
  // The bit patterns of 1.0 and 4.0, the first and last components of the scene position.
  EXPECT_EQ(place_->call(0).args[0], 0x3F800000u);
  EXPECT_EQ(place_->call(0).args[3], 0x40800000u);
  EXPECT_EQ(place_->call(0).args[4], kScene);
  // The reversed follower had mode 1; flipping the backward bit gives 5, and the direction becomes
  // 1.
  EXPECT_EQ(ld16(kFollower + 56), 0x0005u);
  EXPECT_EQ(ld8(kFollower + 59), 1u);
  for (uint32_t i = 0; i < 24; ++i) EXPECT_EQ(ld32(kModel + 356 + 4 * i), ld32(kTable + 96 + 4 * i)) << i;
  // The rest point, the position and the published copy receive the same point.
  for (uint32_t at : {88u, 104u, 576u}) {
    EXPECT_EQ(floats_at(kModel + at, 4), (std::vector<float>{5.0f, 6.0f, 7.0f, 8.0f})) << at;
  }
  EXPECT_EQ(floats_at(kModel + 120, 4), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(ld32(kModel + 480), 0u);
  EXPECT_EQ(ld32(kModel + 484), 0u);
  EXPECT_EQ(ld32(kModel + 492), 0u);
  EXPECT_EQ(ld32(kModel + 488), 0xBC8B4396u);
  EXPECT_EQ(floats_at(kModel + 560, 4), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(floats_at(kModel + 596, 4), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(ld32(kModel + 592), 0x3F800000u);  // between the two cleared vectors: untouched
}

// A direction of 1 is already forward, so neither the mode nor the direction may change.
TEST_F(ResetToPathTest, RunningFollowerKeepsItsDirection) {
  st32(kModel + 496, kFollower);
  st8(kFollower + 59, 1);
  st16(kFollower + 56, 0x0004);
  call_this(CharacterDModelRecord_ResetToPath, kModel);
  EXPECT_EQ(ld16(kFollower + 56), 0x0004u);
  EXPECT_EQ(ld8(kFollower + 59), 1u);
}

// The block still takes the path entry, but the position and the gravity keep the values they had
// before the call.
TEST_F(ResetToPathTest, WithoutAFollowerOnlyTheBlockChanges) {
  put_floats(kModel + 88, {9.0f});
  call_this(CharacterDModelRecord_ResetToPath, kModel);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"FindPath", "Find"}));
  EXPECT_EQ(ld32(kModel + 356), 0x0600004Eu);
  EXPECT_EQ(ldf32(kModel + 88), 9.0f);
  EXPECT_EQ(ld32(kModel + 488), 0u);
}

}  // namespace model_record_path_test
