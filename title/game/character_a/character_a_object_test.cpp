/*
 * Runs the constructors, creators, type getter and destructors on guest memory, with the functions
 * they call outside the unit replaced by recording fakes. The fixture installs the constructor's
 * fakes, and a derived fixture adds those for destruction. Tests check three things: the words
 * left in the object, the ECX and arguments each fake received, and the order in the shared call
 * log. Memory is filled with a pattern first where a test must tell cleared words from untouched
 * ones.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/game/character_a/character_a.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_progress_flags.h"

namespace character_a_object_test {

// A fixed guest address used directly as the object. Only the creator and deleting destructor
// tests take a block from the fake heap.
constexpr uint32_t kChar = 0x500000;

class CharacterAObjectTest : public FakeTitleHeapTest {
 protected:
  // The heap fixture must be set up first. The base constructor fake returns its object in EAX,
  // while ModeSubObject_Construct is not faked, so its real code runs and it does not show up in
  // the call log.
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    base_ctor_ = &fake(guest_addr::Character_Construct, "Character_Construct")
                      .does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.ecx; });
    array_ctor_ = &fake(guest_addr::KeyedArray16_ctor, "KeyedArray16_ctor");
    entry_clear_ = &fake(guest_addr::LinkedEntry_Clear, "LinkedEntry_Clear");
    large_ctor_ = &fake(guest_addr::NodeSetChargeSlot_Construct, "LargeModeSubObject_Construct");
  }
  FakeGuestFunction* base_ctor_ = nullptr;
  FakeGuestFunction* array_ctor_ = nullptr;
  FakeGuestFunction* entry_clear_ = nullptr;
  FakeGuestFunction* large_ctor_ = nullptr;
};

TEST_F(CharacterAObjectTest, ConstructBuildsMembersInOrder) {
  // The count is in words: 6824 / 4 = 1706 covers the whole object. Any word that still reads
  // 0xA5A5A5A5 afterwards was not written.
  guest_fill32(kChar, 0xA5A5A5A5u, CharacterA::kSize / 4);
  uint32_t fs0 = ld32(c.g_fs_base);
  uint32_t handler_during_base = 0;
  // Replaces the fixture's behaviour to look at the handler chain while construction is under way.
  // The word at the fs base points to the newest record, whose handler is at +4. EAX must still be
  // set here, since this replaces the earlier lambda.
  base_ctor_->does([&](GuestContext& g, const FakeCall& k) {
    handler_during_base = ld32(ld32(g.g_fs_base) + 4);
    g.g_eax = k.ecx;
  });
  EXPECT_EQ(call_this(CharacterA_Construct, kChar), 0);
  EXPECT_EQ(c.g_eax, kChar);
  // The chain head must be back at its old value, which shows that the link was removed again.
  EXPECT_EQ(ld32(c.g_fs_base), fs0);
  EXPECT_EQ(handler_during_base, guest_addr::CharacterA_Construct_Unwind);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Character_Construct", "KeyedArray16_ctor",
                                                  "LinkedEntry_Clear",
                                                  "LargeModeSubObject_Construct"}));
  EXPECT_EQ(base_ctor_->call(0).ecx, kChar);
  EXPECT_EQ(array_ctor_->call(0).ecx, kChar + 4856);
  EXPECT_EQ(entry_clear_->call(0).ecx, kChar + 5068);
  EXPECT_EQ(large_ctor_->call(0).ecx, kChar + 5272);
  EXPECT_EQ(ld32(kChar), guest_data::CharacterA_vtable);
  // Fourteen words for seven lists: four from +4944, then ten from +4968. The two words between
  // the groups must keep the fill pattern.
  for (uint32_t off : {4944u, 4948u, 4952u, 4956u, 4968u, 4972u, 4976u, 4980u, 4984u, 4988u,
                       4992u, 4996u, 5000u, 5004u}) {
    EXPECT_EQ(ld32(kChar + off), 0u) << off;
  }
  EXPECT_EQ(ld32(kChar + 4960), 0xA5A5A5A5u);
  EXPECT_EQ(ld32(kChar + 4964), 0xA5A5A5A5u);
  // The three small mode sub-objects: class vtables over the base, words +4, +28, +32 cleared.
  struct Sub {
    uint32_t off;
    uint32_t vtable;
  };
  for (Sub s : {Sub{5104, guest_data::ModeSubObjectDefault_vtable},
                Sub{5160, guest_data::ModeSubObjectMode4_vtable},
                Sub{5216, guest_data::ModeSubObjectMode2_vtable}}) {
    SCOPED_TRACE(s.off);
    EXPECT_EQ(ld32(kChar + s.off), s.vtable);
    EXPECT_EQ(ld32(kChar + s.off + 4), 0u);
    EXPECT_EQ(ld32(kChar + s.off + 28), 0u);
    EXPECT_EQ(ld32(kChar + s.off + 32), 0u);
    // The word at +8 keeps the pattern, so the sub-object is not simply zeroed as a whole.
    EXPECT_EQ(ld32(kChar + s.off + 8), 0xA5A5A5A5u);
  }
}

TEST_F(CharacterAObjectTest, ModeSubObjectConstructSetsBaseVtable) {
  // Fourteen words are 56 bytes, the distance between neighbouring small sub-objects (5160 -
  // 5104). The word at +36 then shows that clearing stops after +32.
  guest_fill32(kChar, 0xFFFFFFFFu, 14);
  EXPECT_EQ(call_this(ModeSubObject_Construct, kChar), 0);
  EXPECT_EQ(c.g_eax, kChar);
  EXPECT_EQ(ld32(kChar), guest_data::ModeSubObject_vtable);
  EXPECT_EQ(ld32(kChar + 4), 0u);
  EXPECT_EQ(ld32(kChar + 28), 0u);
  EXPECT_EQ(ld32(kChar + 32), 0u);
  EXPECT_EQ(ld32(kChar + 36), 0xFFFFFFFFu);
}

TEST_F(CharacterAObjectTest, CreateAllocatesAndConstructs) {
  for (GuestFn create : {CharacterA_Create, CharacterA_CreateAlias}) {
    // Without this the second pass would see two allocations and fail the count of one.
    clear_calls();
    EXPECT_EQ(call_std(create), 0);
    uint32_t obj = c.g_eax;
    ASSERT_NE(obj, 0u);
    ASSERT_EQ(alloc_->count(), 1u);
    EXPECT_EQ(alloc_->call(0).args[0], 6824u);
    EXPECT_EQ(alloc_->call(0).args[1], 0u);
    EXPECT_EQ(base_ctor_->call(0).ecx, obj);
    EXPECT_EQ(ld32(obj), guest_data::CharacterA_vtable);
  }
}

TEST_F(CharacterAObjectTest, CreateAnswersZeroWithoutABlock) {
  alloc_->returns(0);
  // A leftover nonzero value in EAX, so the zero checked below has to come from the call.
  c.g_eax = 0x1234;
  EXPECT_EQ(call_std(CharacterA_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  // With no block the constructor must not run, as it would write to address 0.
  EXPECT_EQ(base_ctor_->count(), 0u);
}

TEST_F(CharacterAObjectTest, TypeDescriptor) {
  EXPECT_EQ(call_this(CharacterA_GetTypeDescriptor, kChar), 0);
  EXPECT_EQ(c.g_eax, guest_data::CharacterA_TypeDescriptor);
}

class CharacterADestructTest : public CharacterAObjectTest {
 protected:
  void SetUp() override {
    CharacterAObjectTest::SetUp();
    // SoundList_Stop takes one stack argument and pops it itself, so the fake must pop four bytes
    // to keep the guest stack balanced.
    stop_ = &fake(guest_addr::SoundList_Stop, "SoundList_Stop").pops(4);
    free_data_ = &fake(guest_addr::KeyedArray16_FreeData, "KeyedArray16_FreeData");
    base_dtor_ = &fake(guest_addr::Character_Destruct, "Character_Destruct");
  }
  FakeGuestFunction* stop_ = nullptr;
  FakeGuestFunction* free_data_ = nullptr;
  FakeGuestFunction* base_dtor_ = nullptr;
};

TEST_F(CharacterADestructTest, StopsLargeSubObjectSoundsThenListsDescending) {
  // A marker in place of the vtable makes the destructor's write to that word visible.
  st32(kChar + 5272, 0x1111);
  EXPECT_EQ(call_this(CharacterA_Destruct, kChar), 0);
  EXPECT_EQ(ld32(kChar + 5272), guest_data::NodeSetChargeSlot_vtable);
  // The list inside the large mode sub-object, at +5664, comes first. The character's own seven
  // follow from the highest offset down, skipping the gap between +4968 and +4952.
  const uint32_t lists[] = {5664, 5000, 4992, 4984, 4976, 4968, 4952, 4944};
  ASSERT_EQ(stop_->count(), 8u);
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(stop_->call(i).ecx, kChar + lists[i]) << i;
    EXPECT_EQ(stop_->call(i).args[0], 0u) << i;
  }
  ASSERT_EQ(free_data_->count(), 1u);
  EXPECT_EQ(free_data_->call(0).ecx, kChar + 4856);
  ASSERT_EQ(base_dtor_->count(), 1u);
  EXPECT_EQ(base_dtor_->call(0).ecx, kChar);
  EXPECT_EQ(call_log().back(), "Character_Destruct");
  // The eight stops fill log entries 0 to 7, so the array is freed at entry 8, and the base
  // destructor is the last entry.
  EXPECT_EQ(call_log()[8], "KeyedArray16_FreeData");
}

// The block comes from the fake heap because this path may hand it back to MemFree. The second
// lambda checks that the base destructor ran on that same object.
TEST_F(CharacterADestructTest, DestructAndFreeFreesWithBitZero) {
  uint32_t block = 0;
  expect_deleting_dtor(
      CharacterA_DestructAndFree, guest_addr::MemFree,
      [&] {
        block = heap_.alloc(CharacterA::kSize);
        return block;
      },
      [&](uint32_t self, uint32_t) {
        EXPECT_EQ(base_dtor_->calls().back().ecx, self);
      });
}

}  // namespace character_a_object_test
