/*
 * Exercises the segment object's lifecycle, reset, height step and mode setter on hand-laid guest
 * memory. The fixture wires an object to a scene object and a table, and each test adds the
 * placement node when it needs one, because a missing node is itself a case. Engine calls are
 * fakes whose log gives the order. Several tests carry state from one call to the next, so their
 * statements cannot be reordered freely.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"

namespace segment_object_test {

constexpr uint32_t kObject = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kNode = 0x520000;
constexpr uint32_t kVtable = 0x530000;
constexpr uint32_t kSlot41 = 0x600000;

class SegmentObjectTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kObject, kVtable);
    // Table slots are 4 bytes wide, so slot 41 lies at byte 164 and leads to the fake set-up
    // function.
    st32(kVtable + 4 * 41, kSlot41);
    st32(kObject + 4, kScene);
    // Limits and step are chosen to be exact in binary, which lets the tests compare heights for
    // equality.
    stf32(guest_data::Float_2F8EBC, 2.0f);
    stf32(guest_data::RaisedPointHeight, -1.0f);
    stf32(guest_data::FloatTenth, 0.5f);
  }
};

TEST_F(SegmentObjectTest, ResetFromPlacement) {
  auto& model = fake(guest_addr::CreateModelForObject, "Model").pops(4);
  fake(kSlot41, "SetUp");
  fake(guest_addr::RegisteredObject_SetFlag4, "Flag4");
  st32(kObject + 16, kNode);
  // The bits of 1.0, 2.0 and 3.0, then a junk word that must not reach the scene's rotation.
  put_words(kNode + 132, {0x3F800000, 0x40000000, 0x40400000, 0x12345678});
  put_words(kScene + 216, {9, 9, 9, 9});
  // Non-zero start values, so that the zeros expected later can only come from the reset.
  put_words(kObject + 1020, {5, 6, 7});
  EXPECT_EQ(call_this(SegmentObject_ResetFromPlacement, kObject), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Model", "SetUp", "Flag4"}));
  EXPECT_EQ(model.call(0).ecx, kScene);
  EXPECT_EQ(model.call(0).args[0], kNode);
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{1, 2, 3, 0}));
  EXPECT_EQ(ld32(kObject + 1020), 0u);
  EXPECT_EQ(ld32(kObject + 1024), 0u);
  EXPECT_EQ(ld32(kObject + 1028), 0u);
  // With the node gone only the flag call is expected, and the direction keeps its seeded 7.
  st32(kObject + 16, 0);
  put_words(kObject + 1020, {5, 6, 7});
  clear_calls();
  call_this(SegmentObject_ResetFromPlacement, kObject);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Flag4"}));
  EXPECT_EQ(ld32(kObject + 1028), 7u);
}

TEST_F(SegmentObjectTest, StepHeightBetweenTheLimits) {
  // The scene has no attach head yet, which gives the -1 answer.
  EXPECT_EQ(call_this(SegmentObject_StepHeight, kObject), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // The head points 4 bytes into its item, so this stands for an item at 0x540000.
  st32(kScene + 316, 0x540004);
  st32(kObject + 16, kNode);
  st8(kNode + 36, 1);
  // The scene's position starts at 200, which puts y at 204.
  stf32(kScene + 204, 1.75f);
  st8(kScene + 126, 1);
  call_this(SegmentObject_StepHeight, kObject);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ldf32(kScene + 204), 2.25f);  // past the limit in one step
  EXPECT_EQ(ld8(kScene + 126), 0u);
  // 2.25 is no longer below 2.0, so a second step upward is refused.
  call_this(SegmentObject_StepHeight, kObject);
  EXPECT_EQ(ldf32(kScene + 204), 2.25f);
  st32(kObject + 1028, 1);
  stf32(kScene + 204, -1.0f);
  call_this(SegmentObject_StepHeight, kObject);
  EXPECT_EQ(ldf32(kScene + 204), -1.0f);  // equal to the limit: no step
  stf32(kScene + 204, 0.0f);
  call_this(SegmentObject_StepHeight, kObject);
  EXPECT_EQ(ldf32(kScene + 204), -0.5f);
  // Direction 2 is neither up nor down: the height holds, yet the answer is still 2.
  st32(kObject + 1028, 2);
  call_this(SegmentObject_StepHeight, kObject);
  EXPECT_EQ(ldf32(kScene + 204), -0.5f);
  EXPECT_EQ(c.g_eax, 2u);
  // Every flag bit except bit 0 is set, which shows that bit 0 alone permits the step.
  st8(kNode + 36, 0xFE);
  st32(kObject + 1028, 1);
  call_this(SegmentObject_StepHeight, kObject);
  EXPECT_EQ(ldf32(kScene + 204), -0.5f);
}

TEST_F(SegmentObjectTest, ModeTogglesTheDirection) {
  st32(kObject + 16, kNode);
  st8(kNode + 36, 1);
  struct Case {
    uint32_t mode, direction;
  };
  // The direction carries over from case to case: it starts at 0, mode 1 turns it to 1 and back to
  // 0, modes 0 and 2 leave it, and the last mode 1 sets it to 1 again.
  for (const Case& k : {Case{1, 1}, Case{1, 0}, Case{0, 0}, Case{2, 0}, Case{1, 1}}) {
    EXPECT_EQ(call_this(Object_SetModeAndToggle, kObject, k.mode), 4);
    EXPECT_EQ(ld32(kObject + 1020), k.mode);
    EXPECT_EQ(ld32(kObject + 1028), k.direction);
  }
  // Without a node the mode setter must leave the direction at the 1 reached above.
  st32(kObject + 16, 0);
  call_this(Object_SetModeAndToggle, kObject, 1u);
  EXPECT_EQ(ld32(kObject + 1028), 1u);
}

TEST_F(SegmentObjectTest, LifecycleFunctions) {
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kObject);
  fake(guest_addr::GameObject_Construct, "Ctor");
  EXPECT_EQ(call_std(SegmentObject_CreateEntry), 0);
  EXPECT_EQ(c.g_eax, kObject);
  EXPECT_EQ(alloc.call(0).args[0], 1032u);
  EXPECT_EQ(ld32(kObject), guest_data::SegmentObject_vtable);
  // The same fake now fails, so the creator must answer 0.
  alloc.returns(0);
  call_std(SegmentObject_Create);
  EXPECT_EQ(c.g_eax, 0u);
  // The table left by the creator is wiped, so the next check proves the constructor's own store.
  st32(kObject, 0);
  call_this(SegmentObject_Construct, kObject);
  EXPECT_EQ(c.g_eax, kObject);
  EXPECT_EQ(ld32(kObject), guest_data::SegmentObject_vtable);
  EXPECT_EQ(call_this(SegmentObject_SetField1024, kObject, 0x55u), 4);
  EXPECT_EQ(ld32(kObject + 1024), 0x55u);
  call_this(SegmentObject_GetTypeDescriptor, kObject);
  EXPECT_EQ(c.g_eax, guest_data::SegmentObject_TypeDescriptor);
  auto& base = fake(guest_addr::GameObject_Destruct, "Base");
  // The callback confirms that the base destructor got the object in ECX and that the class's
  // table had been stored again.
  expect_deleting_dtor(SegmentObject_DeletingDestruct, guest_addr::MemFree, kObject, [&](uint32_t self, uint32_t) {
    EXPECT_EQ(base.calls().back().ecx, self);
    EXPECT_EQ(ld32(self), guest_data::SegmentObject_vtable);
  });
}

}  // namespace segment_object_test
