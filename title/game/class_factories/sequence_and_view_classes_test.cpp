/*
 * Runs the create, construct, destruct and update routines of four game classes against recording
 * fakes, then checks the call order and the guest memory they leave. The base fixture makes each
 * allocation return the same block and gives the fake constructors visible side effects, so a test
 * can tell a factory's own stores from theirs. Fields are filled with a marker before a call where
 * it matters whether they are cleared or left alone. The derived fixture adds a scene object and
 * view fakes for the update step, which spins the scene object and sets the view up once resource
 * data exists.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_scene_setters.h"

namespace sequence_and_view_classes_test {

constexpr uint32_t kBlock = 0x500000;
constexpr uint32_t kScene = 0x540000;
constexpr uint32_t kData = 0x550000;
constexpr uint32_t kVtable = 0x560000;

class SequenceAndViewClassesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    alloc_ = &fake(guest_addr::MemAlloc, "Alloc").returns(kBlock);
    // Writes a dummy word where the vtable pointer belongs, so a later vtable check passes only if
    // the factory stores its own after the base constructor has run.
    ctor_ = &fake(guest_addr::GameObject_Construct, "GameObjectCtor").does([](GuestContext& g, const FakeCall& k) {
      st32(k.ecx, 0x11111111);
      g.g_eax = k.ecx;
    });
    param_ = &fake(guest_addr::ObjectParamBlock_ctor, "ParamCtor").does([](GuestContext& g, const FakeCall& k) {
      st32(k.ecx, guest_data::ObjectParamBlock_vtable);
      g.g_eax = k.ecx;
    });
  }
  FakeGuestFunction* alloc_;
  FakeGuestFunction* ctor_;
  FakeGuestFunction* param_;
};

TEST_F(SequenceAndViewClassesTest, SequenceObjectIsBuiltWithItsFieldsClearedAndLightingPending) {
  for (GuestFn fn : {SequenceObject_Create, SequenceObject_CreateStub}) {
    clear_calls();
    // Marks the 108 words past the first 1020 bytes, so a cleared field and an untouched one read
    // differently. The fill is repeated for each entry point because both build in the same block.
    for (uint32_t o = 1020; o < 1452; o += 4) st32(kBlock + o, 0xAAAAAAAA);
    // The call helper yields the bytes of stack arguments the guest routine pops, so 0 means it
    // takes none.
    EXPECT_EQ(call_std(fn), 0);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Alloc", "GameObjectCtor", "ParamCtor"}));
    EXPECT_EQ(alloc_->calls().back().args[0], 1452u);
    EXPECT_EQ(param_->calls().back().ecx, kBlock + 1284);
    EXPECT_EQ(ld32(kBlock), guest_data::SequenceObject_vtable);
    for (uint32_t o : {1020u, 1024u, 1028u, 1032u, 1100u, 1104u, 1108u, 1280u, 1428u}) EXPECT_EQ(ld32(kBlock + o), 0u) << o;
    // This is the same byte that SequenceObject_InitLighting sets to 1, so a new object starts
    // with it armed.
    EXPECT_EQ(ld8(kBlock + 1432), 1);
    EXPECT_EQ(ld32(kBlock + 1036), 0xAAAAAAAAu);  // the matrix and the cue words are left
    EXPECT_EQ(ld32(kBlock + 1112), 0xAAAAAAAAu);
  }
}

TEST_F(SequenceAndViewClassesTest, ResourceNodeKind3BuildsItsBaseThenItsOwnValues) {
  auto& query = fake(guest_addr::ModelQuery_Construct, "Query").does([](GuestContext&, const FakeCall& k) {
    // The query member sits at +28, so ecx - 28 is the object itself. The base vtable must already
    // be in place when the member is built.
    EXPECT_EQ(ld32(k.ecx - 28), guest_data::ResourceNode_vtable);
  });
  // Init must see zeroes at +152 and +156. The final values checked below are therefore stored
  // after it returns.
  auto& init = fake(guest_addr::ResourceNode_Init, "Init").does([](GuestContext&, const FakeCall& k) {
    EXPECT_EQ(ld32(k.ecx + 144), 0u);
    EXPECT_EQ(ld32(k.ecx + 152), 0u);
    EXPECT_EQ(ld16(k.ecx + 156), 0u);
  });
  // Covers +144 to +159, so the zeroes seen in Init must come from the constructor.
  put_words(kBlock + 144, {0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA});
  EXPECT_EQ(call_std(ResourceNodeKind3_Create), 0);
  EXPECT_EQ(c.g_eax, kBlock);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Alloc", "Query", "Init"}));
  EXPECT_EQ(alloc_->calls().back().args[0], 200u);
  EXPECT_EQ(query.call(0).ecx, kBlock + 28);
  EXPECT_EQ(init.call(0).ecx, kBlock);
  EXPECT_EQ(ld32(kBlock), guest_data::ResourceNodeKind3_vtable);
  EXPECT_EQ(ld32(kBlock + 152), guest_data::ResourceNodeKind3_Data);
  EXPECT_EQ(ld16(kBlock + 156), 3u);
  // The kind is a 16-bit store at +156, and the upper half of that word keeps the marker. A 32-bit
  // store would wipe it.
  EXPECT_EQ(ld16(kBlock + 158), 0xAAAAu);

  clear_calls();
  // The constructor takes its memory in ecx, so no Alloc may appear in the log.
  EXPECT_EQ(call_this(ResourceNodeKind3_Construct, 0x570000u), 0);  // in memory of the caller
  EXPECT_EQ(c.g_eax, 0x570000u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Query", "Init"}));
}

TEST_F(SequenceAndViewClassesTest, PlainObject1020DiffersFromTheBaseOnlyInItsVtable) {
  for (GuestFn fn : {PlainObject1020_Create, PlainObject1020_CreateStub}) {
    clear_calls();
    EXPECT_EQ(call_std(fn), 0);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Alloc", "GameObjectCtor"}));
    EXPECT_EQ(alloc_->calls().back().args[0], 1020u);
    // The fake base constructor left 0x11111111 here, so the factory must write the vtable after
    // that call.
    EXPECT_EQ(ld32(kBlock), guest_data::PlainObject1020_vtable);
  }
}

TEST_F(SequenceAndViewClassesTest, FailedAllocationRunsNoConstructor) {
  // Replaces the fixture's block with null. Each factory must test the result before constructing,
  // and hand the null back in EAX.
  alloc_->returns(0);
  for (GuestFn fn : {SequenceObject_Create, SequenceObject_CreateStub, ResourceNodeKind3_Create, PlainObject1020_Create,
                     SpinningViewObject_Create, SpinningViewObject_CreateStub}) {
    clear_calls();
    EXPECT_EQ(call_std(fn), 0);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Alloc"}));
  }
}

TEST_F(SequenceAndViewClassesTest, SpinningViewOverridesTheViewRectangleAndSurface) {
  fake(guest_addr::RenderTextureView_Construct, "ViewCtor").does([](GuestContext& g, const FakeCall& k) {
    // The view starts at +1020, so its word 1256 is the object's word 2276, checked below.
    st32(k.ecx + 1256, 0x3F860A92u);  // one of the view's own defaults
    g.g_eax = k.ecx;
  });
  for (GuestFn fn : {SpinningViewObject_Create, SpinningViewObject_CreateStub}) {
    clear_calls();
    // The last word of the 2316-byte object, marked so that the zero expected below has to be
    // written by the factory.
    st32(kBlock + 2312, 0xAAAAAAAA);
    EXPECT_EQ(call_std(fn), 0);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Alloc", "GameObjectCtor", "ViewCtor"}));
    EXPECT_EQ(alloc_->calls().back().args[0], 2316u);
    EXPECT_EQ(ld32(kBlock), guest_data::SpinningViewObject_vtable);
    EXPECT_EQ(ld32(kBlock + 1020), guest_data::SpinningViewObject_View_vtable);
    EXPECT_EQ(ld32(kBlock + 1140), 0x800000F0u);
    // The fake view constructor writes a single word elsewhere, so these six values have to come
    // from the factory.
    EXPECT_EQ(ld32(kBlock + 2252), 256u);
    EXPECT_EQ(ld32(kBlock + 2256), 256u);
    EXPECT_EQ(ld32(kBlock + 2260), 0u);
    EXPECT_EQ(ld32(kBlock + 2264), 0u);
    EXPECT_EQ(ld32(kBlock + 2268), 64u);
    EXPECT_EQ(ld32(kBlock + 2272), 64u);
    EXPECT_EQ(ld32(kBlock + 2276), 0x3F860A92u);  // a view default left alone
    EXPECT_EQ(ld32(kBlock + 2312), 0u);
  }
}

TEST_F(SequenceAndViewClassesTest, SpinningViewIsTornDownMemberFirst) {
  auto& view = fake(guest_addr::RenderTextureView_Destruct, "ViewDtor");
  auto& base = fake(guest_addr::GameObject_Destruct, "BaseDtor");
  fake(guest_addr::MemFree, "Free");
  st32(kBlock, guest_data::SpinningViewObject_vtable);
  expect_deleting_dtor(SpinningViewObject_DestructAndFree, guest_addr::MemFree, kBlock, [&](uint32_t self, uint32_t) {
    ASSERT_EQ(view.count(), 1u);
    ASSERT_EQ(base.count(), 1u);
    EXPECT_EQ(view.call(0).ecx, self + 1020);
    EXPECT_EQ(base.call(0).ecx, self);
    EXPECT_EQ(ld32(self), guest_data::SpinningViewObject_vtable);  // no vtable of its own stored
    // Emptying the records lets the counts of one start from zero if the helper runs this check
    // again.
    view.clear();
    base.clear();
  });
}

TEST_F(SequenceAndViewClassesTest, DescriptorGetters) {
  struct Case {
    GuestFn fn;
    uint32_t descriptor;
  };
  for (const Case& k : {Case{SequenceObject_GetTypeDescriptor, guest_data::SequenceObject_TypeDescriptor},
                        Case{ResourceNodeKind3_GetTypeDescriptor, guest_data::ResourceNodeKind3_TypeDescriptor},
                        Case{PlainObject1020_GetTypeDescriptor, guest_data::PlainObject1020_TypeDescriptor},
                        Case{SpinningViewObject_GetTypeDescriptor, guest_data::SpinningViewObject_TypeDescriptor}}) {
    // Called with a null object: the getter returns a fixed address and must not read through ecx.
    EXPECT_EQ(call_this(k.fn, 0u), 0);
    EXPECT_EQ(c.g_eax, k.descriptor);
  }
}

// ---- the spin step ----------------------------------------------------------------------------

class SpinningViewUpdateTest : public SequenceAndViewClassesTest {
 protected:
  void SetUp() override {
    SequenceAndViewClassesTest::SetUp();
    // The three steps that one update adds to the x, y and z words at scene +216.
    stf32(guest_data::Float_2F7768, 0.125f);
    stf32(guest_data::FloatHundredth, 0.01f);
    stf32(guest_data::Float_2F0AA0, -0.25f);
    st32(kBlock + 4, kScene);
    // The fourth word is not part of the spin; 7.5 shows that it stays as it was.
    put_floats(kScene + 216, {1.0f, 2.0f, 3.0f, 7.5f});
    // Starts at 1 so the test can see the update clear it.
    st8(kScene + 126, 1);
    data_ = &fake(guest_addr::RegisteredObject_GetResourceData, "Data").pops(8).returns(0);
    // Returns no surface, which lets the tests show that setup carries on and is counted
    // regardless.
    surface_ = &fake(guest_addr::RenderTextureView_CreateSurface, "Surface").returns(0);
    bind_ = &fake(guest_addr::RenderTextureView_AttachToObject, "Bind").pops(12);
    st32(kData + 4, 0x580000);
  }
  FakeGuestFunction* data_;
  FakeGuestFunction* surface_;
  FakeGuestFunction* bind_;
};

TEST_F(SpinningViewUpdateTest, WithoutResourceDataItOnlySpins) {
  EXPECT_EQ(call_this(SpinningViewObject_UpdateView, kBlock), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Data"}));
  EXPECT_EQ(data_->call(0).args[0], 0u);
  EXPECT_EQ(data_->call(0).args[1], 0u);
  // One step gives 1 + 0.125, 2 + 0.01 and 3 - 0.25. The spin does not depend on resource data.
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{1.125f, 2.01f, 2.75f, 7.5f}));
  EXPECT_EQ(ld8(kScene + 126), 0);
  // The setup count stays 0 without data, so a later call that finds data can still set the view
  // up.
  EXPECT_EQ(ld32(kBlock + 2312), 0u);
}

TEST_F(SpinningViewUpdateTest, FirstCallWithDataSetsTheViewUpOnce) {
  data_->returns(kData);
  EXPECT_EQ(call_this(SpinningViewObject_UpdateView, kBlock), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Data", "Surface", "Bind"}));
  EXPECT_EQ(surface_->call(0).ecx, kBlock + 1020);
  EXPECT_EQ(bind_->call(0).ecx, kBlock + 1020);
  // The first argument is the word at +4 of the resource data, planted by the fixture.
  EXPECT_EQ(bind_->call(0).args[0], 0x580000u);
  EXPECT_EQ(bind_->call(0).args[1], 0x06000092u);
  EXPECT_EQ(bind_->call(0).args[2], kBlock);
  EXPECT_EQ(ld32(kBlock + 2312), 1u);  // counted although no surface was made

  clear_calls();
  EXPECT_EQ(call_this(SpinningViewObject_UpdateView, kBlock), 0);
  // Data is still returned here; the count of 1 is what keeps Surface and Bind from running again.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Data"}));
  // The y value is added up in two steps as the routine does, because 2.02f could differ from it
  // in the last bit.
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{1.25f, 2.0f + 0.01f + 0.01f, 2.5f, 7.5f}));
}

}  // namespace sequence_and_view_classes_test
