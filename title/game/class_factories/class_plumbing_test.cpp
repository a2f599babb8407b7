/*
 * Runs the creators, descriptor getters and destructors of the first class group, then a set of
 * small object methods, over guest memory with their callees replaced by fakes. The fixture's fake
 * heap hands out one fixed block and its fake base constructor marks that block, so a test can
 * tell from memory what a creator stored itself, and from the call log in which order it called
 * out. The table-driven creator tests reuse that block for each case, so a pass clears the log and
 * plants fresh values before it calls.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_small_classes.h"

namespace class_plumbing_test {

// Each successful allocation gives this same address, so bytes stored by one case are still there
// when the next one starts.
constexpr uint32_t kBlock = 0x500000;

// Replaces the heap, the base constructor and the member constructor before each test; a test that
// needs another answer overrides the fake, as the failed allocation does.
class ClassPlumbingTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    alloc_ = &fake(guest_addr::MemAlloc, "Alloc").returns(kBlock);
    // The marks written here are what a creator must overwrite: 0x11111111 left at the block's
    // start would mean that the class's vtable was stored before the base constructor ran, or not
    // at all.
    ctor_ = &fake(guest_addr::GameObject_Construct, "GameObjectCtor").does([](GuestContext& g, const FakeCall& k) {
      st32(k.ecx, 0x11111111);  // the base's vtable
      st32(k.ecx + 956, 0);     // the base's state word
      g.g_eax = k.ecx;
    });
    // The member sits 1044 bytes into the object, so ecx - 1044 leads back to the start of the
    // block: 0x500414 - 0x414 = 0x500000.
    param_ = &fake(guest_addr::ObjectParamBlock_ctor, "ParamCtor").does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.ecx;
      // the vtable of the object is already the class's when its member is built
      EXPECT_EQ(ld32(k.ecx - 1044), guest_data::LaunchingObject_vtable);
    });
  }
  FakeGuestFunction* alloc_;
  FakeGuestFunction* ctor_;
  FakeGuestFunction* param_;
};

TEST_F(ClassPlumbingTest, CreatorsAllocateConstructAndStoreTheirVtable) {
  // param_block marks the class that makes a third call, to the constructor of an embedded member,
  // which has to come last in the log.
  struct Case {
    GuestFn fn;
    uint32_t size;
    uint32_t vtable;
    bool param_block;
  };
  // A creator and its stub expect the same row, because the stub does nothing but call the
  // creator.
  for (const Case& k : {Case{TwinTurretObject_Create, 1068, guest_data::TwinTurretObject_vtable, false},
                        Case{TwinTurretObject_CreateStub, 1068, guest_data::TwinTurretObject_vtable, false},
                        Case{PlainObject1140A_Create, 1140, guest_data::PlainObject1140A_vtable, false},
                        Case{PlainObject1140A_CreateStub, 1140, guest_data::PlainObject1140A_vtable, false},
                        Case{PlainObject1024_Create, 1024, guest_data::PlainObject1024_vtable, false},
                        Case{PlainObject1024_CreateStub, 1024, guest_data::PlainObject1024_vtable, false},
                        Case{PlainObject1140B_Create, 1140, guest_data::PlainObject1140B_vtable, false},
                        Case{PlainObject1140B_CreateStub, 1140, guest_data::PlainObject1140B_vtable, false},
                        Case{LaunchingObject_Create, 1188, guest_data::LaunchingObject_vtable, true},
                        Case{LaunchingObject_CreateStub, 1188, guest_data::LaunchingObject_vtable, true}}) {
    clear_calls();
    // Offset 1020 is the last word of the smallest block, 1024 bytes, so the mark fits each size
    // in the table.
    st32(kBlock + 1020, 0xAAAAAAAA);
    EXPECT_EQ(call_std(k.fn), 0);
    EXPECT_EQ(c.g_eax, kBlock);
    std::vector<std::string> log{"Alloc", "GameObjectCtor"};
    if (k.param_block) log.push_back("ParamCtor");
    EXPECT_EQ(call_log(), log);
    EXPECT_EQ(alloc_->calls().back().args[0], k.size);
    EXPECT_EQ(alloc_->calls().back().args[1], 0u);
    EXPECT_EQ(ctor_->calls().back().ecx, kBlock);
    EXPECT_EQ(ld32(kBlock), k.vtable);
    EXPECT_EQ(ld32(kBlock + 1020), 0xAAAAAAAAu);  // own words keep what the heap gave
    if (k.param_block) {
      EXPECT_EQ(param_->calls().back().ecx, kBlock + 1044);
    }
  }
}

TEST_F(ClassPlumbingTest, EmitterRowCreatorsClearTheSoundListAndSetTheirState) {
  // Both classes have the same size and clear the same two words; they differ in the vtable and in
  // the state word, which the plain creator leaves as the base constructor set it.
  struct Case {
    GuestFn fn;
    uint32_t vtable;
    uint32_t state;
  };
  for (const Case& k : {Case{EmitterRowObject_Create, guest_data::EmitterRowObject_vtable, 0},
                        Case{EmitterRowObject_CreateStub, guest_data::EmitterRowObject_vtable, 0},
                        Case{EmitterRowObjectState2_Create, guest_data::EmitterRowObjectState2_vtable, 2},
                        Case{EmitterRowObjectState2_CreateStub, guest_data::EmitterRowObjectState2_vtable, 2}}) {
    clear_calls();
    // Both list words start as garbage that the fake base constructor doesn't touch, so zeros
    // found later must come from the creator.
    put_words(kBlock + 1048, {0xAAAAAAAA, 0xBBBBBBBB});
    EXPECT_EQ(call_std(k.fn), 0);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Alloc", "GameObjectCtor"}));
    EXPECT_EQ(alloc_->calls().back().args[0], 1392u);
    EXPECT_EQ(ld32(kBlock), k.vtable);
    // The 2 has to be written after the base constructor, which puts 0 here; in the other order
    // the state would end as 0.
    EXPECT_EQ(ld32(kBlock + 956), k.state);
    EXPECT_EQ(ld32(kBlock + 1048), 0u);
    EXPECT_EQ(ld32(kBlock + 1052), 0u);
  }
}

// With a null block the creator must skip the constructor and its own stores, which would
// otherwise write from guest address 0 upwards. Some entries are stubs, so the null result is also
// checked through them.
TEST_F(ClassPlumbingTest, FailedAllocationBuildsNothing) {
  alloc_->returns(0);
  for (GuestFn fn : {EmitterRowObject_Create, EmitterRowObjectState2_CreateStub, TwinTurretObject_Create,
                     PlainObject1140A_Create, PlainObject1024_Create, LaunchingObject_Create,
                     PlainObject1140B_CreateStub}) {
    clear_calls();
    uint32_t esp0 = c.g_esp;
    // A stale non-zero eax makes the 0 expected below a result of the call and not a leftover.
    c.g_eax = 0x1234;
    EXPECT_EQ(call_std(fn), 0);
    EXPECT_EQ(c.g_esp, esp0);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Alloc"}));
  }
}

TEST_F(ClassPlumbingTest, DescriptorGettersAnswerTheirClassesDescriptor) {
  struct Case {
    GuestFn fn;
    uint32_t descriptor;
  };
  for (const Case& k : {Case{EmitterRowObject_GetTypeDescriptor, guest_data::EmitterRowObject_TypeDescriptor},
                        Case{EmitterRowObjectState2_GetTypeDescriptor, guest_data::EmitterRowObjectState2_TypeDescriptor},
                        Case{TwinTurretObject_GetTypeDescriptor, guest_data::TwinTurretObject_TypeDescriptor},
                        Case{PlainObject1140A_GetTypeDescriptor, guest_data::PlainObject1140A_TypeDescriptor},
                        Case{PlainObject1024_GetTypeDescriptor, guest_data::PlainObject1024_TypeDescriptor},
                        Case{LaunchingObject_GetTypeDescriptor, guest_data::LaunchingObject_TypeDescriptor},
                        Case{PlainObject1140B_GetTypeDescriptor, guest_data::PlainObject1140B_TypeDescriptor}}) {
    // The object pointer is a made-up address, since a getter answers with a constant and doesn't
    // read through ecx.
    EXPECT_EQ(call_this(k.fn, 0x12345678u), 0);
    EXPECT_EQ(c.g_eax, k.descriptor);
  }
  // The loop compares a getter with the same constant it returns, so it can't notice a wrong
  // constant; these distances tie the addresses to one another.
  EXPECT_EQ(guest_data::EmitterRowObjectState2_TypeDescriptor - guest_data::EmitterRowObject_TypeDescriptor, 16u);
  EXPECT_EQ(guest_data::PlainObject1140B_TypeDescriptor - guest_data::TwinTurretObject_TypeDescriptor, 64u);
}

// The base class names HelixColumn_Destruct directly, while the subclass goes through
// EmitterRowObjectState2_Destruct, which jumps on to it, so one fake sees both.
TEST_F(ClassPlumbingTest, EmitterRowDeletingDestructorsRunTheBaseDestructor) {
  auto& dtor = fake(guest_addr::HelixColumn_Destruct, "Dtor");
  fake(guest_addr::MemFree, "Free");
  for (GuestFn fn : {EmitterRowObject_DestructAndFree, EmitterRowObjectState2_DestructAndFree}) {
    dtor.clear();
    // Clearing the fake at the end of the check lets it demand exactly one destructor call each
    // time it runs.
    expect_deleting_dtor(fn, guest_addr::MemFree, kBlock, [&](uint32_t self, uint32_t) {
      ASSERT_EQ(dtor.count(), 1u);
      EXPECT_EQ(dtor.call(0).ecx, self);
      dtor.clear();
    });
  }
}

// The jump must keep ecx, so that the base destructor works on the same object the subclass was
// given.
TEST_F(ClassPlumbingTest, SubclassDestructorContinuesInTheBase) {
  auto& dtor = fake(guest_addr::HelixColumn_Destruct, "Dtor");
  EXPECT_EQ(call_this(EmitterRowObjectState2_Destruct, kBlock), 0);
  ASSERT_EQ(dtor.count(), 1u);
  EXPECT_EQ(dtor.call(0).ecx, kBlock);
  EXPECT_EQ(dtor.call(0).ret, kTestReturn);  // a jump: the base returns to our caller
}

// ---- small methods ----------------------------------------------------------------------------

constexpr uint32_t kObj = 0x510000;
constexpr uint32_t kScene = 0x520000;
// The value is 0x200100. Both query functions answer 0 to it even in state 0, where 0x100 alone
// gets 1.
constexpr uint32_t kQuery2001 = 0x200000 | 0x100;  // an exclusion bit and the match bit

// The answer is 2 whether or not the step ran, and the step's own result, 7 here, is dropped. The
// expected return address, the function's address plus 1, identifies its first call site.
TEST_F(ClassPlumbingTest, StateGateRunsTheStepOnlyInState1) {
  auto& step = fake(guest_addr::HelixColumn_Update, "Step").returns(7);
  for (uint32_t state : {0u, 1u, 2u, 0xFFFFFFFFu}) {
    step.clear();
    st32(kObj + 956, state);
    EXPECT_EQ(call_this(EmitterRowObject_StepIfState1, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(step.count(), state == 1 ? 1u : 0u);
    if (state == 1) {
      EXPECT_EQ(step.call(0).ecx, kObj);
      EXPECT_EQ(step.call(0).ret, guest_addr::EmitterRowObject_StepIfState1 + 1);
    }
    EXPECT_EQ(ld32(kObj + 956), state);
  }
}

// The setter finds the caller's return address and argument still in place, so the entry jumps to
// it, and the 4 bytes removed are the setter's own pop.
TEST_F(ClassPlumbingTest, MotionEntryPassesOnToTheMotionSetter) {
  auto& setter = fake(guest_addr::Character_SetMotionFromVector, "Setter").pops(4);
  EXPECT_EQ(call_this(Object_SetMotionFromVector, kObj, 0x530000u), 4);
  ASSERT_EQ(setter.count(), 1u);
  EXPECT_EQ(setter.call(0).ecx, kObj);
  EXPECT_EQ(setter.call(0).args[0], 0x530000u);
  EXPECT_EQ(setter.call(0).ret, kTestReturn);
  map(guest_addr::Character_SetMotionFromVector, nullptr);  // nothing there: still removes 4
  EXPECT_EQ(call_this(Object_SetMotionFromVector, kObj, 0x530000u), 4);
}

TEST_F(ClassPlumbingTest, IdFieldsGetThePartKeys) {
  // The preset eax must survive: the method writes four words from +1052 to +1064 and gives no
  // result.
  c.g_eax = 0x5555;
  EXPECT_EQ(call_this(Object_InitIdFields1052, kObj), 0);
  EXPECT_EQ(ld32(kObj + 1052), 0x010000BDu);
  EXPECT_EQ(ld32(kObj + 1056), 0x0200009Au);
  EXPECT_EQ(ld32(kObj + 1060), 0x02000099u);
  EXPECT_EQ(ld32(kObj + 1064), 0x0200013Eu);
  EXPECT_EQ(c.g_eax, 0x5555u);
}

// A slot is armed when its state is 0: it gets the fixed vector and state 2. A busy slot, or
// number 2, changes nothing, and the answer is 0 in each case.
TEST_F(ClassPlumbingTest, ArmSlotStartsOnlyAnIdleSlotOfTheGivenNumber) {
  struct Case {
    uint32_t slot, state0, state1;
    bool arms0, arms1;
  };
  for (const Case& k : {Case{0, 0, 0, true, false}, Case{1, 0, 0, false, true}, Case{0, 2, 0, false, false},
                        Case{1, 0, 3, false, false}, Case{2, 0, 0, false, false}, Case{0, 3, 0, false, false}}) {
    // The eight words from +1020 are slot 0's vector, slot 1's vector at +1032, then the two
    // states at +1044 and +1048. The small integers serve as marks for a vector left alone.
    put_words(kObj + 1020, {0x1, 0x2, 0x3, 0x4, 0x5, 0x6, k.state0, k.state1});
    c.g_eax = 0x77;
    EXPECT_EQ(call_this(Object_ArmSlotVector, kObj, k.slot), 4);
    EXPECT_EQ(c.g_eax, 0u);
    if (k.arms0) {
      EXPECT_EQ(floats_at(kObj + 1020, 3), (std::vector<float>{-0.5f, 0.0f, 0.75f}));
      EXPECT_EQ(ld32(kObj + 1044), 2u);
    } else {
      EXPECT_EQ(ld32(kObj + 1020), 0x1u);
      EXPECT_EQ(ld32(kObj + 1044), k.state0);
    }
    if (k.arms1) {
      EXPECT_EQ(floats_at(kObj + 1032, 3), (std::vector<float>{-0.5f, 0.0f, 0.75f}));
      EXPECT_EQ(ld32(kObj + 1048), 2u);
    } else {
      EXPECT_EQ(ld32(kObj + 1032), 0x4u);
      EXPECT_EQ(ld32(kObj + 1048), k.state1);
    }
  }
}

TEST_F(ClassPlumbingTest, QueryTestsAnswerByStateAndFilterBits) {
  struct Case {
    GuestFn fn;
    uint32_t field;
    uint32_t state;
    uint32_t query;
    uint8_t answer;
  };
  // State 3 refuses and bit 0x100 is required, so queries 0 and 0xFF fail. The two functions part
  // over 0x100100: the one reading +1044 accepts it, the one reading +1020 doesn't.
  for (const Case& k : {Case{Object_MatchQuery1044, 1044, 0, 0x100, 1}, Case{Object_MatchQuery1044, 1044, 2, 0x100, 1},
                        Case{Object_MatchQuery1044, 1044, 3, 0x100, 0}, Case{Object_MatchQuery1044, 1044, 0, kQuery2001, 0},
                        Case{Object_MatchQuery1044, 1044, 0, 0x100100, 1}, Case{Object_MatchQuery1044, 1044, 0, 0, 0},
                        Case{Object_MatchQuery1020, 1020, 0, 0x100, 1}, Case{Object_MatchQuery1020, 1020, 3, 0x100, 0},
                        Case{Object_MatchQuery1020, 1020, 0, 0x100100, 0}, Case{Object_MatchQuery1020, 1020, 0, kQuery2001, 0},
                        Case{Object_MatchQuery1020, 1020, 2, 0xFF, 0}}) {
    // Both state fields are reset first, so a state from the case before can't affect the function
    // that reads the other field.
    st32(kObj + 1020, 0);
    st32(kObj + 1044, 0);
    st32(kObj + k.field, k.state);
    // The answer is just the low byte; it starts as 0 here, so a 1 must have been written by the
    // call.
    c.g_eax = 0xABCDEF00;
    EXPECT_EQ(call_this(k.fn, kObj, k.query), 4);
    EXPECT_EQ(c.al(), k.answer) << k.field << " " << k.state << " " << std::hex << k.query;
  }
}

// The method follows the pointer at +4 and compares the word at +376 there. Only 0x09000073 gives
// 0; its neighbour 0x09000072 and 0 both give 1, whatever the query holds.
TEST_F(ClassPlumbingTest, NotAnimation73IgnoresTheQueryWord) {
  st32(kObj + 4, kScene);
  for (uint32_t anim : {0x09000073u, 0x09000072u, 0u}) {
    st32(kScene + 376, anim);
    for (uint32_t q : {0u, 0x100u, 0xFFFFFFFFu}) {
      EXPECT_EQ(call_this(Object_MatchNotAnimation73, kObj, q), 4);
      EXPECT_EQ(c.al(), anim == 0x09000073u ? 0 : 1);
    }
  }
}

}  // namespace class_plumbing_test
