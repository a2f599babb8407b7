/*
 * Checks the creators, getters and short methods of the registry classes with the heap and the
 * constructors replaced by fakes. The allocation fake notes the head of the exception chain and
 * the constructor fake reads the frame found there, so a test can inspect a frame that is unlinked
 * again by the time the creator returns. Creators are run from a table of sizes, vtables, handlers
 * and expected call orders, then once more with a heap that has no block. The remaining tests
 * cover the constant answers, the state choice and the deleting destructor.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_5.h"

namespace registry_classes_test {

constexpr uint32_t kBlock = 0x500000;

// block_ is what the fake heap answers: kBlock by default, or 0 to play a failed allocation.
class RegistryClassesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    alloc_ = &fake(guest_addr::MemAlloc, "Alloc").does([this](GuestContext& g, const FakeCall&) {
      // Taken during the allocation because the creator has linked its frame by then; afterwards
      // the head is the caller's again.
      fs_during_ = ld32(g.g_fs_base);
      g.g_eax = block_;
    });
    ctor_ = &fake(guest_addr::GameObject_Construct, "GameObjectCtor").does([this](GuestContext& g, const FakeCall& k) {
      // Word 2 of the frame is its state, read while the constructor runs. It relies on
      // fs_during_, so the allocation must have come first.
      state_during_ = ld32(fs_during_ + 8);
      g.g_eax = k.ecx;
    });
    param_ = &fake(guest_addr::ObjectParamBlock_ctor, "ParamCtor");
    node_ = &fake(guest_addr::DefaultNode_ctor, "NodeCtor");
  }
  uint32_t block_ = kBlock;
  uint32_t fs_during_ = 0;
  // Starts at a value no creator sets, so the final check for 0 also proves that the constructor
  // fake ran.
  uint32_t state_during_ = 0xDEAD;
  FakeGuestFunction *alloc_, *ctor_, *param_, *node_;
};

TEST_F(RegistryClassesTest, CreatorsUnderTheirExceptionFrame) {
  struct Case {
    GuestFn fn;
    uint32_t size, vtable, handler;
    std::vector<std::string> log;
  };
  // The two stub rows expect exactly the results of the creators they forward to, including a
  // single allocation.
  for (const Case& k :
       {Case{CreateGameObject_316ad0, 1020, guest_data::GameObject_316ad0_vtable, guest_addr::CreateGameObject_316ad0_Unwind,
             {"Alloc", "GameObjectCtor"}},
        Case{CreateGameObject_316ad0_Stub, 1020, guest_data::GameObject_316ad0_vtable,
             guest_addr::CreateGameObject_316ad0_Unwind, {"Alloc", "GameObjectCtor"}},
        Case{CreateGameObject_316ea0, 1020, guest_data::GameObject_316ea0_vtable, guest_addr::CreateGameObject_316ad0_Unwind,
             {"Alloc", "GameObjectCtor"}},
        Case{CreateGameObject_316ea0_Stub, 1020, guest_data::GameObject_316ea0_vtable,
             guest_addr::CreateGameObject_316ad0_Unwind, {"Alloc", "GameObjectCtor"}},
        Case{CreatePhasedObject_2fd968, 1180, guest_data::PhasedObject_2fd968_vtable,
             guest_addr::CreatePhasedObject_2fd968_Unwind, {"Alloc", "GameObjectCtor", "ParamCtor"}},
        Case{CreateHitDropObject_30d968, 1220, guest_data::AnimationKeyedSpawner_vtable,
             guest_addr::CreateHitDropObject_30d968_Unwind, {"Alloc", "GameObjectCtor", "ParamCtor"}},
        Case{CreateEffectObject_3171a0, 644, guest_data::EffectObject_3171a0_vtable, guest_addr::CreateEffectObject_Unwind,
             {"Alloc", "NodeCtor"}},
        Case{CreateEffectObject_3171d4, 644, guest_data::EffectObject_3171d4_vtable, guest_addr::CreateEffectObject_Unwind,
             {"Alloc", "NodeCtor"}},
        Case{CreateEffectObject_317208, 644, guest_data::EffectObject_317208_vtable, guest_addr::CreateEffectObject_Unwind,
             {"Alloc", "NodeCtor"}}}) {
    clear_calls();
    // Fills the words from 1180 on with marks before each creator: the phased object ends there
    // and must leave them alone, while the hit-and-drop object must zero its own.
    put_words(kBlock + 1180, {0xAA, 0xBB, 0xCC});
    st32(kBlock + 1216, 0xDD);
    uint32_t fs_before = ld32(c.g_fs_base);
    EXPECT_EQ(call_std(k.fn), 0);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(call_log(), k.log);
    EXPECT_EQ(alloc_->calls().back().args[0], k.size);
    EXPECT_EQ(alloc_->calls().back().args[1], 0u);
    EXPECT_EQ(ld32(kBlock), k.vtable);
    // Word 1 of the frame is the handler. The frame lies on the guest stack, and its words can
    // still be read there after the return.
    EXPECT_EQ(ld32(fs_during_ + 4), k.handler);
    EXPECT_EQ(ld32(c.g_fs_base), fs_before);
    if (k.size == 1180) {
      // The parameter block is built inside the object, at 1036, and not at its start.
      EXPECT_EQ(param_->calls().back().ecx, kBlock + 1036);
      EXPECT_EQ(ld32(kBlock + 1180), 0xAAu);
    }
    if (k.size == 1220) {
      EXPECT_EQ((std::vector<uint32_t>{ld32(kBlock + 1180), ld32(kBlock + 1184), ld32(kBlock + 1188), ld32(kBlock + 1216)}),
                (std::vector<uint32_t>{0, 0, 0, 0}));
    }
    if (k.size == 644) {
      EXPECT_EQ(node_->calls().back().ecx, kBlock);
    }
  }
  // Holds the state from the last row that ran GameObject_Construct, the hit-and-drop object,
  // since the effect rows use the other constructor.
  EXPECT_EQ(state_during_, 0u);
}

// With no block the creators must still unlink their frame and balance the stack, answer 0 and
// call no constructor, which would otherwise write through address 0.
TEST_F(RegistryClassesTest, FailedAllocationLeavesTheChainAsItWas) {
  block_ = 0;
  for (GuestFn fn : {CreateGameObject_316ad0, CreatePhasedObject_2fd968, CreateHitDropObject_30d968, CreateEffectObject_317208}) {
    clear_calls();
    uint32_t fs_before = ld32(c.g_fs_base);
    uint32_t esp0 = c.g_esp;
    EXPECT_EQ(call_std(fn), 0);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(c.g_esp, esp0);
    EXPECT_EQ(ld32(c.g_fs_base), fs_before);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Alloc"}));
  }
}

TEST_F(RegistryClassesTest, GettersAndOneLineMethods) {
  struct Case {
    GuestFn fn;
    uint32_t value;
  };
  for (const Case& k : {Case{GetTypeDescriptor_3168a4, guest_data::TypeDescriptor_3168A4},
                        Case{GetTypeDescriptor_3188fc, guest_data::TypeDescriptor_3188FC},
                        Case{GetTypeDescriptor_31890c, guest_data::TypeDescriptor_31890C},
                        Case{GetTypeDescriptor_3170e4, guest_data::TypeDescriptor_3170E4},
                        Case{GetTypeDescriptor_3170c4, guest_data::TypeDescriptor_3170C4},
                        Case{GetTypeDescriptor_3170d4, guest_data::TypeDescriptor_3170D4}}) {
    // A null `this` is enough, as the getters never read it.
    EXPECT_EQ(call_this(k.fn, 0u), 0);
    EXPECT_EQ(c.g_eax, k.value);
  }
  // The 4 returned is the one argument word popped; neither 0x47A000 nor 0x55 affects the answer.
  EXPECT_EQ(call_this(ReturnOne, 0x47A000u, 0x55u), 4);
  EXPECT_EQ(c.g_eax, 1u);

  struct State {
    uint32_t stage, state;
  };
  // Values on both sides of stage 1 and the all-ones word show that only an exact 1 selects state
  // 3.
  for (const State& k : {State{1, 3}, State{0, 4}, State{2, 4}, State{0xFFFFFFFF, 4}}) {
    st32(kBlock + 1028, k.stage);
    // A nonzero start makes the clearing of this byte visible in every round.
    st8(kBlock + 1296, 7);
    EXPECT_EQ(call_this(TwentyFiveStateObject_EnterState3Or4, kBlock), 0);
    EXPECT_EQ(c.g_eax, k.state);
    EXPECT_EQ(ld32(kBlock + 956), k.state);
    EXPECT_EQ(ld8(kBlock + 1296), 0);
  }
}

TEST_F(RegistryClassesTest, EffectObjectDeletingDestructor) {
  auto& dtor = fake(guest_addr::EntityE9_Destruct, "Dtor");
  fake(guest_addr::MemFree, "Free");
  // The helper drives the destructor and calls this lambda to check each run: the destructor chain
  // must have been entered once, with the object as `this`.
  expect_deleting_dtor(EffectObject_DeletingDestructor, guest_addr::MemFree, kBlock, [&](uint32_t self, uint32_t) {
    ASSERT_EQ(dtor.count(), 1u);
    EXPECT_EQ(dtor.call(0).ecx, self);
    // Resets the count so that the check for exactly one call holds again if the lambda is run
    // another time.
    dtor.clear();
  });
}

}  // namespace registry_classes_test
