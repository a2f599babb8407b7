/*
 * Checks the record's creation, table loading, destruction, accessors, jump impulse and forwarders
 * on guest memory with faked engine calls. The fixture supplies a two-entry package item and an
 * allocator whose answer a test can change, so the same setup serves the successful and the
 * failing loads. Game constants are written into guest memory by the tests, so the expected
 * numbers follow from values visible here. Fields are addressed by literal byte offsets, which
 * makes an accidental layout change fail a test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_d/character_d.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_objects_5.h"

namespace model_record_test {

constexpr uint32_t kModel = 0x530000;
constexpr uint32_t kTable = 0x540000;
constexpr uint32_t kOldTable = 0x548000;
constexpr uint32_t kSource = 0x550000;  // the package item: count word, then the entries
constexpr uint32_t kFollower = 0x560000;
constexpr uint32_t kFollowerVtable = 0x561000;
constexpr uint32_t kFn = 0x600000;

// Stands in for the package reader and the memory functions. bound_ and alloc_result_ are read
// when the fakes are called, so a test can switch them between two loads.
class ModelRecordTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The scale factor for loaded entries and velocities; at 2 the expected results are plain
    // doubles of the input.
    put_floats(guest_data::Float_2F0A98, {2.0f});
    bind_ = &fake(guest_addr::PackageEntryRef_BindByKey, "Bind").pops(8).does(
        [this](GuestContext& g, const FakeCall& k) {
          // The reference must already have its vtable and its initial word 8 when the bind is
          // made, so both are checked from inside the call.
          EXPECT_EQ(ld32(k.ecx), guest_data::PackageEntryRef_vtable);
          EXPECT_EQ(ld32(k.ecx + 8), 0xFFFFFFFFu);
          g.g_eax = bound_ ? 0x777 : 0;
        });
    fake(guest_addr::PackageEntryRef_GetItemWord, "GetItemWord").pops(4).does(
        [](GuestContext& g, const FakeCall&) { g.g_eax = ld32(kSource); });
    // The entries begin after the count word, hence the 4.
    fake(guest_addr::PackageEntryRef_GetItem, "GetItem").pops(4).returns(kSource + 4);
    alloc_ = &fake(guest_addr::MemAlloc, "MemAlloc").does([this](GuestContext& g, const FakeCall&) {
      g.g_eax = alloc_result_;
    });
    free_ = &fake(guest_addr::MemFree, "MemFree");
    st32(kSource, 2);
    for (uint32_t i = 0; i < 2; ++i) {
      // Word w of entry i holds 100 * i + w, so a misplaced word gives itself away; word 20 of the
      // second entry is 120. The key then replaces word 0.
      for (uint32_t w = 0; w < 24; ++w) put_floats(kSource + 4 + 96 * i + 4 * w, {static_cast<float>(100 * i + w)});
      st32(kSource + 4 + 96 * i, 0x06000001 + i);
    }
  }
  bool bound_ = true;
  uint32_t alloc_result_ = kTable;
  FakeGuestFunction* bind_ = nullptr;
  FakeGuestFunction* alloc_ = nullptr;
  FakeGuestFunction* free_ = nullptr;
};

// The old table is freed, two entries of 96 bytes are requested, and the copies differ from the
// source in just two words.
TEST_F(ModelRecordTest, LoadMoveTableCopiesAndAdjustsTheEntries) {
  st32(kModel + 352, kOldTable);
  EXPECT_EQ(call_this(CharacterDModelRecord_LoadMoveTable, kModel), 0);
  EXPECT_EQ(bind_->call(0).args[0], 0x010000A8u);
  EXPECT_EQ(bind_->call(0).args[1], 0x14000014u);
  EXPECT_EQ(free_->call(0).args[0], kOldTable);
  EXPECT_EQ(alloc_->call(0).args[0], 192u);
  EXPECT_EQ(alloc_->call(0).args[1], 0u);
  EXPECT_EQ(ld32(kModel + 352), kTable);
  EXPECT_EQ(ld32(kModel + 348), 2u);
  for (uint32_t i = 0; i < 2; ++i) {
    uint32_t e = kTable + 96 * i;
    EXPECT_EQ(ld32(e), 0x06000001 + i);
    // The first parameter is a fixed 1.5 whatever the source holds; it was 1 and 101 here.
    EXPECT_EQ(ldf32(e + 4), 1.5f);
    // Byte 80 is word 20, so the source values 20 and 120 become 40 and 240.
    EXPECT_EQ(ldf32(e + 80), 2.0f * (100 * i + 20));
    // A sample of words on both sides of the two changed ones, which must arrive as they were.
    for (uint32_t w : {2u, 3u, 10u, 19u, 21u, 23u}) EXPECT_EQ(ldf32(e + 4 * w), static_cast<float>(100 * i + w)) << w;
  }
  // The current block is compared with the finished table, not the source, so it has to be copied
  // after the changes.
  for (uint32_t w = 0; w < 24; ++w) EXPECT_EQ(ld32(kModel + 356 + 4 * w), ld32(kTable + 4 * w)) << w;
}

TEST_F(ModelRecordTest, LoadWithoutTheEntryOrMemory) {
  bound_ = false;
  st32(kModel + 356, 0x06000009);
  call_this(CharacterDModelRecord_LoadMoveTable, kModel);
  // A failed bind still leads to an allocation, of zero bytes. It succeeds here, so the count is
  // stored as 0 while the current block keeps its old key.
  EXPECT_EQ(alloc_->call(0).args[0], 0u);
  EXPECT_EQ(ld32(kModel + 348), 0u);
  EXPECT_EQ(ld32(kModel + 356), 0x06000009u);
  bound_ = true;
  alloc_result_ = 0;
  st32(kModel + 348, 5);
  call_this(CharacterDModelRecord_LoadMoveTable, kModel);
  EXPECT_EQ(ld32(kModel + 352), 0u);
  EXPECT_EQ(ld32(kModel + 348), 5u);
}

// Follows one record from allocation through construction and the table load, then repeats the
// call with no memory.
TEST_F(ModelRecordTest, CreateConstructsAndInitialises) {
  // The requested size tells the two allocations apart: 616 bytes is the record, anything else the
  // table.
  alloc_->does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0] == 616 ? kModel : kTable; });
  stf32(guest_data::GameClock, 4.5f);
  // Fills the block with a pattern, so that a field counts as cleared only if the code wrote it.
  guest_fill32(kModel, 0xA5A5A5A5u, 616 / 4);
  uint32_t handler = 0;
  auto& base = fake(guest_addr::RollingBody_ctor, "BaseCtor").does([&](GuestContext& g, const FakeCall& k) {
    handler = ld32(ld32(g.g_fs_base) + 4);
    // The base leaves flag 0x10, and Init must add its two bits without losing it, giving 0x15.
    st32(k.ecx + 340, 0x10);
    st32(k.ecx + 352, 0);
    g.g_eax = k.ecx;
  });
  EXPECT_EQ(call_std(CharacterDModelRecord_Create), 0);
  EXPECT_EQ(c.g_eax, kModel);
  EXPECT_EQ(base.call(0).ecx, kModel);
  EXPECT_EQ(handler, guest_addr::CharacterDModelRecord_Construct_Unwind);
  EXPECT_EQ(alloc_->call(0).args[0], 616u);
  EXPECT_EQ(ld32(kModel), guest_data::CharacterDModelRecord_vtable);
  EXPECT_EQ(ld32(kModel + 452), 0u);
  EXPECT_EQ(ldf32(kModel + 456), 4.5f);
  EXPECT_EQ(ld32(kModel + 496), 0u);
  EXPECT_EQ(ld8(kModel + 504), 0u);
  EXPECT_EQ(ld8(kModel + 592), 0u);
  EXPECT_EQ(ld8(kModel + 476), 1u);
  EXPECT_EQ(ld8(kModel + 612), 0u);
  EXPECT_EQ(ld32(kModel + 340), 0x15u);
  // Mostly the first and last words of the cleared ranges, which catches a fill that starts late
  // or stops early.
  for (uint32_t off : {88u, 92u, 96u, 100u, 104u, 116u, 528u, 560u, 572u, 596u, 608u}) {
    EXPECT_EQ(ld32(kModel + off), 0u) << off;
  }
  // The five path slots run from 508 to 524; the word at 528 checked above starts the next field.
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(ld32(kModel + 508 + 4 * i), 0x0B000000u);
  EXPECT_EQ(ld32(kModel + 352), kTable);
  EXPECT_EQ(ld32(kModel + 348), 2u);
  EXPECT_EQ(ld32(kModel + 356), 0x06000001u);
  EXPECT_EQ(ld32(kModel + 592) & 0xFFFFFF00u, 0xA5A5A500u);  // the bytes after +592 are untouched

  alloc_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  // The base constructor's call count must not move, since a failed allocation has to skip
  // construction.
  size_t mark = base.calls().size();
  EXPECT_EQ(call_std(CharacterDModelRecord_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(base.calls().size(), mark);
}

// Gives the record a table and a follower, and expects both to be released and their fields zeroed
// before the record's own memory is freed.
TEST_F(ModelRecordTest, DestructFreesTheTableAndTheFollower) {
  put_object(kFollower, kFollowerVtable);
  st32(kFollowerVtable, kFn);
  auto& del = fake(kFn, "DeleteFollower").pops(4);
  // Builds the owned state anew each time it is called, because destruction clears it.
  auto place = [&]() {
    st32(kModel + 352, kTable);
    st32(kModel + 348, 3);
    st32(kModel + 496, kFollower);
    return kModel;
  };
  expect_deleting_dtor(CharacterDModelRecord_DeletingDestruct, guest_addr::MemFree, place,
                       [&](uint32_t self, uint32_t) {
                         // The destructor leaves a different vtable in word 0 from the one this
                         // class installs.
                         EXPECT_EQ(ld32(self), guest_data::Object2f0a74_vtable);
                         EXPECT_EQ(ld32(self + 352), 0u);
                         EXPECT_EQ(ld32(self + 348), 0u);
                         EXPECT_EQ(ld32(self + 496), 0u);
                       });
  EXPECT_EQ(del.call(0).ecx, kFollower);
  EXPECT_EQ(del.call(0).args[0], 1u);
}

// Calls the small methods in turn on one record; the velocity getter reads what the scaled setter
// has just stored.
TEST_F(ModelRecordTest, Accessors) {
  EXPECT_EQ(call_this(CharacterDModelRecord_GetTypeDescriptor, kModel), 0);
  EXPECT_EQ(c.g_eax, guest_data::CharacterDModelRecord_TypeDescriptor);
  put_floats(0x570000, {1.0f, -2.0f, 3.0f, 0.5f});
  EXPECT_EQ(call_this(CharacterDModelRecord_SetVelocityScaled, kModel, 0x570000u), 4);
  // W is doubled like the others, from 0.5 to 1.
  EXPECT_EQ(floats_at(kModel + 120, 4), (std::vector<float>{2.0f, -4.0f, 6.0f, 1.0f}));
  EXPECT_EQ(call_this(CharacterDModelRecord_GetVelocity, kModel, 0x571000u), 4);
  EXPECT_EQ(c.g_eax, 0x571000u);
  EXPECT_EQ(floats_at(0x571000, 4), (std::vector<float>{2.0f, -4.0f, 6.0f, 1.0f}));
  st32(kModel + 68, 9);
  EXPECT_EQ(call_this(CharacterDModelRecord_SetWord68, kModel, 0u), 4);
  // EAX returns the zero that was passed in, although the field keeps its 9.
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kModel + 68), 9u);
  call_this(CharacterDModelRecord_SetWord68, kModel, 5u);
  EXPECT_EQ(c.g_eax, 5u);
  EXPECT_EQ(ld32(kModel + 68), 5u);
  EXPECT_EQ(call_this(CharacterDModelRecord_SetPosition, kModel, 0x570000u), 4);
  EXPECT_EQ(floats_at(kModel + 88, 4), (std::vector<float>{1.0f, -2.0f, 3.0f, 0.5f}));
  EXPECT_EQ(floats_at(kModel + 104, 4), (std::vector<float>{1.0f, -2.0f, 3.0f, 0.5f}));
}

// Runs the impulse against a rise limit of 0.5, with starting speeds and surfaces chosen to reach
// each branch.
TEST_F(ModelRecordTest, JumpImpulseCutAtTheRiseLimit) {
  put_floats(guest_data::FloatHundredth, {0.01f});
  put_floats(guest_data::FloatZero, {0.0f});
  put_floats(guest_data::FloatThreeTenths, {0.3f});
  stf32(guest_data::GameClock, 8.0f);
  st32(kModel + 4, 0x510000);
  auto& sound = fake(guest_addr::Sound_StartAtObject, "Sound");
  struct Case {
    float impulse, vy, up_y, vy_after;
    bool sound;
  };
  // In row two 0 + 1 passes the limit by 0.5, which leaves 0.5 to add. In row three the excess of
  // 0.5 is larger than the impulse, so nothing is added. The last two rows sit exactly on a
  // threshold, and equality does not pass either test.
  for (Case k : {Case{0.25f, 0.0f, 1.0f, 0.25f, true}, Case{1.0f, 0.0f, 1.0f, 0.5f, true},  // cut to the limit
                 Case{0.25f, 0.75f, 1.0f, 0.75f, true},                                      // above already
                 Case{0.25f, 0.0f, 0.3f, 0.0f, true},                                        // steep surface
                 Case{0.01f, 0.0f, 1.0f, 0.0f, false}}) {
    put_floats(kModel + 120, {1.0f, k.vy, 2.0f, 3.0f});
    put_floats(kModel + 136, {0.0f, k.up_y, 0.0f, 0.0f});
    put_floats(kModel + 216, {k.impulse});
    put_floats(kModel + 224, {0.5f});
    put_floats(kModel + 452, {0.0f});
    size_t sounds = sound.calls().size();
    EXPECT_EQ(call_this(CharacterDModelRecord_ApplyJumpImpulse, kModel), 0);
    // X, Z and W must come through unchanged whatever happens to Y.
    EXPECT_EQ(floats_at(kModel + 120, 4), (std::vector<float>{1.0f, k.vy_after, 2.0f, 3.0f})) << k.impulse;
    EXPECT_EQ(sound.calls().size() - sounds, k.sound ? 1u : 0u);
    if (k.sound) {
      EXPECT_EQ(ld32(kModel + 216), 0u);
      // The contact timer is set to 0.5 and stamped with the clock even in the rows where the
      // speed did not change.
      EXPECT_EQ(ldf32(kModel + 452), 0.5f);
      EXPECT_EQ(ldf32(kModel + 456), 8.0f);
    } else {
      // An impulse that was not spent remains stored.
      EXPECT_EQ(ldf32(kModel + 216), 0.01f);
    }
  }
  EXPECT_EQ(sound.call(0).args[0], 0x1AF000A6u);
  EXPECT_EQ(sound.call(0).args[1], 0x510000u);
}

// Each forwarder must reach its base method with the same ECX and arguments, and remove as many
// bytes as that method does.
TEST_F(ModelRecordTest, ForwardersKeepTheStack) {
  struct Case {
    GuestFn fn;
    uint32_t target;
    int pops;
  };
  for (Case k : {Case{CharacterDModelRecord_ForwardJump, guest_addr::RollingBody_SetRiseSpeed, 12},
                 Case{CharacterDModelRecord_ForwardSetMoveDirection, guest_addr::RollingBody_SetSteering, 8},
                 Case{CharacterDModelRecord_ForwardStep, guest_addr::RollingBody_Step, 0},
                 Case{CharacterDModelRecord_ForwardReturnTrue, guest_addr::ReturnTrue, 0}}) {
    auto& target = fake(k.target, "Target").pops(k.pops).returns(0x55);
    // Three arguments are passed in each case, even to methods that take fewer; only the number of
    // bytes removed differs.
    EXPECT_EQ(call_this(k.fn, kModel, 1u, 2u, 3u), k.pops);
    ASSERT_EQ(target.calls().size(), 1u);
    EXPECT_EQ(target.call(0).ecx, kModel);
    EXPECT_EQ(target.call(0).args[0], 1u);
    // The base methods answer nothing, but the last one: its AL comes back.
    if (k.target == guest_addr::ReturnTrue) {
      EXPECT_EQ(c.al(), 0x55u);
    }
    // Nothing at the base method: the forwarder still removes what the method would.
    map(k.target, nullptr);
    EXPECT_EQ(call_this(k.fn, kModel, 1u, 2u, 3u), k.pops);
  }
}

}  // namespace model_record_test
