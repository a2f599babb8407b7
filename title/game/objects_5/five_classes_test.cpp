/*
 * Checks the creators, constructors, deleting destructor and small getters of the five object
 * classes against expected sizes, offsets and register results. Allocation, the base constructor
 * and the parameter-block constructor are fakes, so whatever lands in the object was written by
 * the function under test. Each creator is run through both of its entry points, first with a
 * block and then with a failed allocation. The getters are compared with guest addresses or with
 * floats planted just before the call.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/engine_lists.h"

namespace five_classes_test {

constexpr uint32_t kObj = 0x500000;

class FiveClassesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // A nonzero clock lets the checks tell a stamped timer from one that was merely zeroed.
    stf32(guest_data::GameClock, 6.5f);
    alloc_ = &fake(guest_addr::MemAlloc, "Alloc").returns(kObj);
    ctor_ = &fake(guest_addr::GameObject_Construct, "Ctor");
    params_ = &fake(guest_addr::ObjectParamBlock_ctor, "Params");
  }
  FakeGuestFunction* alloc_ = nullptr;
  FakeGuestFunction* ctor_ = nullptr;
  FakeGuestFunction* params_ = nullptr;
};

TEST_F(FiveClassesTest, CreatorsBuildEachClass) {
  // One row per class. The timers and params members are byte offsets within the object, and
  // clears1032 tells whether the word at 1032 must be zeroed or left untouched.
  struct Case {
    const char* what;
    GuestFn create, entry;
    uint32_t size, vtable;
    std::vector<uint32_t> timers;
    uint32_t params;  // 0 = none
    bool clears1032;
  };
  for (const Case& k : {
           Case{"two-mode", TwoModeAttacker_Create, TwoModeAttacker_CreateEntry, 1220, guest_data::TwoModeAttacker_vtable,
                {1044, 1052}, 1076, true},
           Case{"three-timer", ThreeTimerObject_Create, ThreeTimerObject_CreateEntry, 2072,
                guest_data::ThreeTimerObject_vtable, {1056, 1064, 1072}, 1928, true},
           Case{"hazard", FadingPushHazard_Create, FadingPushHazard_CreateEntry, 1028,
                guest_data::FadingPushHazard_vtable, {1020}, 0, false},
           Case{"respawning", RespawningAttacker_Create, RespawningAttacker_CreateEntry, 1196,
                guest_data::RespawningAttacker_vtable, {1044}, 1052, false},
           Case{"child spawner", ChildSpawner_Create, ChildSpawner_CreateEntry, 1052, guest_data::ChildSpawner_vtable,
                {1036}, 0, false},
       }) {
    for (GuestFn fn : {k.create, k.entry}) {
      SCOPED_TRACE(k.what);
      clear_calls();
      // The pattern covers 2200 bytes, more than the largest object of 2072, so a word that
      // construction skips still reads 0x7777.
      guest_fill32(kObj, 0x7777, 2200 / 4);
      alloc_->returns(kObj);
      // The zero is the number of argument bytes popped: creators take nothing from the stack.
      EXPECT_EQ(call_std(fn), 0);
      EXPECT_EQ(c.g_eax, kObj);
      EXPECT_EQ(alloc_->call(0).args[0], k.size);
      EXPECT_EQ(alloc_->call(0).args[1], 0u);
      EXPECT_EQ(ctor_->call(0).ecx, kObj);
      EXPECT_EQ(ld32(kObj), k.vtable);
      // Each timer is a pair of floats, no time remaining followed by the current clock.
      for (uint32_t t : k.timers) EXPECT_EQ(floats_at(kObj + t, 2), (std::vector<float>{0.0f, 6.5f})) << t;
      if (k.params != 0) {
        EXPECT_EQ(params_->call(0).ecx, kObj + k.params);
      } else {
        EXPECT_EQ(params_->count(), 0u);
      }
      // This catches both a missing store and an unwanted one: a class that doesn't own the field
      // must leave the fill pattern in place.
      EXPECT_EQ(ld32(kObj + 1032), k.clears1032 ? 0u : 0x7777u);
      clear_calls();
      // With no block the creator must answer 0 and not run the base constructor on address 0.
      alloc_->returns(0);
      EXPECT_EQ(call_std(fn), 0);
      EXPECT_EQ(c.g_eax, 0u);
      EXPECT_EQ(ctor_->count(), 0u);
    }
  }
}

TEST_F(FiveClassesTest, ConstructorsAnswerThis) {
  EXPECT_EQ(call_this(TwoModeAttacker_Construct, kObj), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(call_this(ThreeTimerObject_Construct, kObj), 0);
  EXPECT_EQ(c.g_eax, kObj);
  // The base constructor has to come before the parameter block, and no allocation appears because
  // the constructors are called directly on an existing object.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Ctor", "Params", "Ctor", "Params"}));
}

TEST_F(FiveClassesTest, ChildSpawnerDeletingDestructor) {
  // Answering 0 at once makes the list look empty, so the destructor has no children to go
  // through.
  fake(guest_addr::ListNode_NextPayload, "Next").pops(4).returns(0);
  fake(guest_addr::ListNode_Unlink, "Unlink");
  // The faked base destructor writes nothing, so the vtable word checked below is still the child
  // spawner's.
  fake(guest_addr::GameObject_Destruct, "Base");
  expect_deleting_dtor(ChildSpawner_DeletingDestructor, guest_addr::MemFree, kObj, [&](uint32_t, uint32_t) {
    EXPECT_EQ(ld32(kObj), guest_data::ChildSpawner_vtable);
    EXPECT_EQ(call_log()[0], "Next");
  });
}

TEST_F(FiveClassesTest, ConstantGetters) {
  struct Case {
    GuestFn fn;
    uint32_t value;
  };
  for (const Case& k : {Case{GetTypeDescriptor_30A72C, guest_data::TypeDescriptor30A72C},
                        Case{GetTitleRecord_323044, guest_data::TitleRecord323044},
                        Case{GetTypedId_04000052, 0x04000052},
                        Case{GetTypeDescriptor_30A74C, guest_data::TypeDescriptor30A74C},
                        Case{GetTitleRecord_3230C4, guest_data::TitleRecord3230C4},
                        Case{GetTitleRecord_323114, guest_data::TitleRecord323114},
                        Case{GetTypeDescriptor_30A76C, guest_data::TypeDescriptor30A76C}}) {
    EXPECT_EQ(call_this(k.fn, kObj), 0);
    EXPECT_EQ(c.g_eax, k.value);
  }
  struct FloatCase {
    GuestFn fn;
    uint32_t addr;
  };
  // The value grows by 1 for each getter, from 2.25 up to 9.25, so one that read an earlier
  // getter's address would answer a smaller number. These steps are exact in binary, which allows
  // an equality check.
  float v = 1.25f;
  for (const FloatCase& k : {FloatCase{GetTitleFloat_30B1D8, guest_data::Float_30B1D8},
                             FloatCase{GetTitleFloat_2F23DC, guest_data::FloatOneAndHalf},
                             FloatCase{GetTitleFloat_2F7764, guest_data::FloatThreeQuarters},
                             FloatCase{GetTitleFloat_30A208, guest_data::Float_30A208},
                             FloatCase{GetTitleFloat_30B5D0, guest_data::TurnTwistWindowEndDefault},
                             FloatCase{GetTitleFloat_30B7E0, guest_data::Float_30B7E0},
                             FloatCase{GetTitleFloat_2EF21C, guest_data::FloatOne},
                             FloatCase{GetTitleFloat_2F1DB8, guest_data::Float_2F1DB8}}) {
    v += 1.0f;
    stf32(k.addr, v);
    // The top is noted before the call and compared after one pop, which proves that the getter
    // pushed exactly one value.
    uint32_t top = c.g_fpu_top;
    EXPECT_EQ(call_this(k.fn, kObj), 0);
    EXPECT_EQ(c.fpop(), static_cast<double>(v));
    EXPECT_EQ(c.g_fpu_top, top);
  }
}

TEST_F(FiveClassesTest, FlagAnswers) {
  // A nonzero low byte is needed here, or a function that did nothing would pass.
  c.g_eax = 0x12345678;
  EXPECT_EQ(call_this(ReturnFalse, kObj), 0);
  EXPECT_EQ(c.al(), 0u);
  struct Case {
    uint32_t word, eax;
  };
  // Only bit 14 decides: 0x3FFF has every bit below it set and still gives 1, while 0xBFFFFFFF
  // lacks a higher bit and still gives 0.
  for (const Case& k : {Case{0, 1}, Case{0x4000, 0}, Case{0xBFFFFFFF, 0x2FF00}, Case{0xFFFFFFFF, 0x3FF00},
                        Case{0x00003FFF, 1}}) {
    st32(kObj + 952, k.word);
    // The 0x99 is a filler for the ignored argument; the result of 4 shows that the callee pops
    // it.
    EXPECT_EQ(call_this(IsFlag4000Clear, kObj, 0x99u), 4);
    EXPECT_EQ(c.al(), k.eax & 0xFF) << std::hex << k.word;
  }
}

}  // namespace five_classes_test
