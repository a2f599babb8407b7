/*
 * Runs the creators, the type getters, the model holder's set-up and the chain head's destructor
 * against faked guest functions and checks the guest memory they leave behind. Each fixture's
 * SetUp installs the fakes and lays out objects at fixed addresses; a test then calls the function
 * and compares EAX, fields at literal offsets and the recorded calls. Because the offsets are
 * written as numbers, a changed layout constant shows up as a failure. The order of calls is
 * checked through call_log where it matters.
 */
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"

namespace further_creators_test {

// Fixed guest addresses, spaced so that the object, scene, node and vtable blocks do not overlap.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kNode = 0x520000;
constexpr uint32_t kVt = 0x5D0000;

// The allocator fake hands out kObj and the constructor fake writes only the base vtable, so a
// class vtable found afterwards must have been stored after the constructor ran.
class FurtherCreatorsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    alloc_ = &fake(guest_addr::MemAlloc, "Alloc").returns(kObj);
    ctor_ = &fake(guest_addr::GameObject_Construct, "Ctor").does([](GuestContext&, const FakeCall& k) {
      st32(k.ecx, guest_data::GameObject_vtable);
    });
  }
  FakeGuestFunction* alloc_ = nullptr;
  FakeGuestFunction* ctor_ = nullptr;
};

TEST_F(FurtherCreatorsTest, CreatorsBuildTheirClasses) {
  struct Case {
    const char* what;
    GuestFn fn;
    uint32_t size, vtable;
  };
  // A value other than zero tells the timer's clock word apart from its remaining time, which must
  // be 0.0.
  stf32(guest_data::GameClock, 12.5f);
  for (const Case& k : {Case{"seeker", SeekerObject_Create, 1084, guest_data::SeekerObject_vtable},
                        Case{"seeker stub", SeekerObject_CreateStub, 1084, guest_data::SeekerObject_vtable},
                        Case{"minimal", MinimalGameObject30A3F8_Create, 1032, guest_data::MinimalGameObject30A3F8_vtable},
                        Case{"minimal stub", MinimalGameObject_CreateStub, 1032, guest_data::MinimalGameObject30A3F8_vtable}}) {
    SCOPED_TRACE(k.what);
    clear_calls();
    // Fills the words with 7 so that a later zero proves a write. For the 1032-byte minimal
    // object, +1032 is the first word past its end and must keep the 7.
    put_words(kObj + 1032, {7, 7});
    put_words(kObj + 1060, {7, 7});
    // The word at the FS base is the head of the exception chain; finding it unchanged after the
    // call proves the frame was unlinked.
    uint32_t fs0 = ld32(c.g_fs_base);
    // Needed on each pass, as the second half of the previous case left the allocator returning 0.
    alloc_->returns(kObj);
    EXPECT_EQ(call_std(k.fn), 0);
    EXPECT_EQ(c.g_eax, kObj);
    EXPECT_EQ(ld32(c.g_fs_base), fs0);
    EXPECT_EQ(alloc_->call(0).args[0], k.size);
    EXPECT_EQ(alloc_->call(0).args[1], 0u);
    EXPECT_EQ(ctor_->call(0).ecx, kObj);
    EXPECT_EQ(ld32(kObj), k.vtable);
    if (k.size == 1084) {
      EXPECT_EQ(floats_at(kObj + 1060, 2), (std::vector<float>{0.0f, 12.5f}));
      EXPECT_EQ(ld32(kObj + 1032), 0u);
      EXPECT_EQ(ld32(kObj + 1036), 0u);
    } else {
      EXPECT_EQ(ld32(kObj + 1032), 7u);  // no fields of its own
    }
    // Second half of the case: with a failed allocation the constructor must not run, and the
    // frame must still be unlinked.
    clear_calls();
    alloc_->returns(0);
    EXPECT_EQ(call_std(k.fn), 0);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(ctor_->count(), 0u);
    EXPECT_EQ(ld32(c.g_fs_base), fs0);
  }
}

TEST_F(FurtherCreatorsTest, TypeGetters) {
  struct Case {
    GuestFn fn;
    uint32_t value;
  };
  for (const Case& k : {Case{DescriptorGetterA, guest_data::TypeDescriptor309DB0},
                        Case{ReservableTarget_GetDescriptor, guest_data::ReservableTarget_TypeDescriptor},
                        Case{DescriptorGetterB, guest_data::TypeDescriptor30A5DC},
                        Case{DescriptorGetterC, guest_data::TypeDescriptor30A71C},
                        Case{DescriptorGetterD, guest_data::TypeDescriptor30A75C},
                        Case{DescriptorGetterE, guest_data::TypeDescriptor30A77C}}) {
    // Cleared so that a value left by the previous getter cannot pass for this one's answer.
    c.g_eax = 0;
    EXPECT_EQ(call_this(k.fn, kObj), 0);
    EXPECT_EQ(c.g_eax, k.value);
  }
}

class ModelHolderTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj, kVt);
    // Virtual slot 83 lies 83 * 4 = 332 bytes into the table; it points at the Params fake.
    st32(kVt + 83 * 4, 0x5D1000);
    // The pops value is the bytes of stack arguments the callee removes: 4 for one argument here,
    // 12 for the three of RequestAnimationEx.
    params_ = &fake(0x5D1000, "Params").pops(4);
    st32(kObj + 4, kScene);
    st32(kObj + 16, kNode);
    put_floats(kScene + 200, {1.0f, 5.0f, 2.0f, 1.0f});
    // Starts at 1, so the set-up's clearing of the byte, or its leaving it alone on failure, can
    // be seen.
    st8(kScene + 126, 1);
    put_floats(guest_data::Float_2F61A0, {0.75f});
    model_ = &fake(guest_addr::CreateModelForObject, "Model").pops(4).returns(0x590000);
    anim_ = &fake(guest_addr::RequestAnimationEx, "Anim").pops(12);
    mask_ = &fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
    flags_ = &fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
  }
  FakeGuestFunction* params_ = nullptr;
  FakeGuestFunction* model_ = nullptr;
  FakeGuestFunction* anim_ = nullptr;
  FakeGuestFunction* mask_ = nullptr;
  FakeGuestFunction* flags_ = nullptr;
};

// All node values are usable here, so none of the defaults may appear: the count stays 6 and the
// range 2.5.
TEST_F(ModelHolderTest, SetupReadsTheNode) {
  put_words(kNode + 52, {6, 0x55});
  put_floats(kNode + 60, {2.5f});
  EXPECT_EQ(call_this(ModelHolderObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(model_->call(0).ecx, kScene);
  EXPECT_EQ(model_->call(0).args[0], kNode);
  // Only y changes: 5.0 - 0.75 = 4.25.
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1.0f, 4.25f, 2.0f, 1.0f}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(anim_->call(0).args[0], 0x09000002u);
  EXPECT_EQ(anim_->call(0).args[1], 0u);
  EXPECT_EQ(anim_->call(0).args[2], 0u);
  EXPECT_EQ(params_->call(0).args[0], kObj + 1052);
  EXPECT_EQ(ld32(kObj + 1032), 6u);
  EXPECT_EQ(ld32(kObj + 1036), 0x55u);
  EXPECT_EQ(floats_at(kObj + 1040, 1), (std::vector<float>{2.5f}));
  EXPECT_EQ(mask_->call(0).ecx, kScene);
  EXPECT_EQ(mask_->call(0).args[0], guest_data::AssetManager);
  EXPECT_EQ(mask_->call(0).args[1], 1u);
  EXPECT_EQ(flags_->call(0).args[0], 0x3Fu);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Model", "Anim", "Params", "Mask", "Flags"}));
}

// Zero count and zero range take the fallbacks 3 and 10.0.
TEST_F(ModelHolderTest, SetupDefaults) {
  put_words(kNode + 52, {0, 0});
  put_floats(kNode + 60, {0.0f});
  EXPECT_EQ(call_this(ModelHolderObject_Setup, kObj), 0);
  EXPECT_EQ(ld32(kObj + 1032), 3u);
  EXPECT_EQ(floats_at(kObj + 1040, 1), (std::vector<float>{10.0f}));
}

TEST_F(ModelHolderTest, SetupFails) {
  struct Case {
    uint32_t scene, node, model;
  };
  // One thing is missing in each case: the scene, then the node, then the model. The byte at +126
  // is still 1 from SetUp, as no failing path reaches the write.
  for (const Case& k : {Case{0, kNode, 1}, Case{kScene, 0, 1}, Case{kScene, kNode, 0}}) {
    clear_calls();
    st32(kObj + 4, k.scene);
    st32(kObj + 16, k.node);
    model_->returns(k.model);
    EXPECT_EQ(call_this(ModelHolderObject_Setup, kObj), 0);
    EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
    EXPECT_EQ(anim_->count(), 0u);
    EXPECT_EQ(ld8(kScene + 126), 1u);
  }
}

TEST_F(FurtherCreatorsTest, ChainHeadDestroysOnlyWhatFollows) {
  // before <-> head <-> a <-> b, each link at +884 of its object.
  constexpr uint32_t kBefore = 0x530000, kA = 0x540000, kB = 0x550000;
  // Maps the address of a link to the object that follows it, with 0 at the end of the chain.
  std::map<uint32_t, uint32_t> next{{kBefore + 884, kObj}, {kObj + 884, kA}, {kA + 884, kB}, {kB + 884, 0}};
  std::vector<std::string> log;
  fake(guest_addr::ListNode_NextPayload, "Next").pops(4).does([&](GuestContext& g, const FakeCall& k) {
    g.g_eax = next.at(k.args[0]);
  });
  auto& destroy = fake(guest_addr::RegisteredObject_Destroy, "Destroy").does([&](GuestContext&, const FakeCall& k) {
    // If the destructor asked for the next link after destroying the object, next.at would throw
    // for the erased key.
    next.erase(k.ecx + 884);  // an object deleted at once loses its link
  });
  auto& unlink = fake(guest_addr::ListNode_Unlink, "Unlink");
  auto& base = fake(guest_addr::GameObject_Destruct, "Base");
  uint32_t fs0 = ld32(c.g_fs_base);
  EXPECT_EQ(call_this(ChainHeadObject_Destruct, kObj), 0);
  EXPECT_EQ(ld32(c.g_fs_base), fs0);
  EXPECT_EQ(ld32(kObj), guest_data::ChildSpawner_vtable);
  ASSERT_EQ(destroy.count(), 2u);
  EXPECT_EQ(destroy.call(0).ecx, kA);
  EXPECT_EQ(destroy.call(1).ecx, kB);
  EXPECT_EQ(unlink.call(0).ecx, kObj + 884);
  EXPECT_EQ(base.call(0).ecx, kObj);
  // Next runs three times for two objects: head to a, a to b, and b to the end. Each call comes
  // before the Destroy of the object it was asked about.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Next", "Next", "Destroy", "Next", "Destroy", "Unlink", "Base"}));
  // The object in front of the head kept its link, so the walk went forward only.
  EXPECT_EQ(next.count(kBefore + 884), 1u);
}

}  // namespace further_creators_test
