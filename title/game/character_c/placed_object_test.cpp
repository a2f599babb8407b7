/*
 * Checks the two model set-up entries and the spin step on one placed object whose scene object
 * and node lie at fixed guest addresses. SetUp gives the node and the scene different
 * orientations, so a copied, kept or zeroed component can be told apart. The engine calls are
 * fakes that record their receiver and arguments. The spin tests also have to set the active
 * character, since the step leaves at once without one.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"

namespace placed_object_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kNode = 0x520000;

class PlacedObjectTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj + 4, kScene);
    st32(kObj + 16, kNode);
    // A nonzero start value shows which of the two entries clears the word.
    st32(kObj + 1020, 0x99);
    // The 9 in W must not reach the scene object, where 0 is expected.
    put_floats(kNode + 132, {0.5f, 1.5f, 2.5f, 9.0f});
    put_floats(kScene + 216, {7, 7, 7, 7});
    // Starts as valid so that the clearing by the set-up is visible.
    st8(kScene + 126, 1);
    model_ = &fake(guest_addr::CreateModelForObject, "Model").pops(4);
    mask_ = &fake(guest_addr::SceneObject_SetGroupMask, "GroupMask").pops(8);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatTenThousandth, 0.0001f);
  }
  FakeGuestFunction* model_;
  FakeGuestFunction* mask_;
};

TEST_F(PlacedObjectTest, SetUpCreatesTheModelTurnsItAndSetsTheGroupMask) {
  for (bool keep : {false, true}) {
    clear_calls();
    st32(kObj + 1020, 0x99);
    EXPECT_EQ(call_this(keep ? GameObject_SetUpModelFromNodeKeep1020 : GameObject_SetUpModelFromNode, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(ld32(kObj + 1020), keep ? 0x99u : 0u);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Model", "GroupMask"}));
    EXPECT_EQ(model_->calls()[0].ecx, kScene);
    EXPECT_EQ(model_->calls()[0].args[0], kNode);
    EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{0.5f, 1.5f, 2.5f, 0}));
    EXPECT_EQ(ld8(kScene + 126), 0u);
    EXPECT_EQ(mask_->calls()[0].args[0], guest_data::AssetManager);
    EXPECT_EQ(mask_->calls()[0].args[1], 0x81u);
  }
}

TEST_F(PlacedObjectTest, SetUpWithoutSceneOrNodeOnlyClearsTheWord) {
  for (bool keep : {false, true}) {
    // The value is the offset of the pointer to null: 4 for the scene object, 16 for the node.
    for (uint32_t which : {4u, 16u}) {
      clear_calls();
      st32(kObj + 4, which == 4 ? 0 : kScene);
      st32(kObj + 16, which == 16 ? 0 : kNode);
      st32(kObj + 1020, 0x99);
      call_this(keep ? GameObject_SetUpModelFromNodeKeep1020 : GameObject_SetUpModelFromNode, kObj);
      EXPECT_EQ(c.g_eax, 2u);
      EXPECT_EQ(ld32(kObj + 1020), keep ? 0x99u : 0u);
      EXPECT_TRUE(call_log().empty());
    }
  }
}

TEST_F(PlacedObjectTest, SpinTurnsTheSelectedComponents) {
  st32(guest_data::ActiveCharacter, 0x1000);
  stf32(kNode + 60, 0.5f);  // step 0.25
  std::vector<float> seen;
  // The vector argument is a local of the spin step, so its floats are copied out while the call
  // is still running.
  auto& set = fake(guest_addr::SceneObject_SetVector216, "SetVector").pops(4).does(
      [&](GuestContext&, const FakeCall& k) { seen = floats_at(k.args[0], 4); });
  struct Case {
    uint32_t flags;
    std::vector<float> want;
  };
  // Each of the first three flags turns one component by 0.25, from 7 to 7.25. 0x1FFF sets the
  // bits below them and turns nothing, but the setter is still called with the unchanged vector.
  const Case cases[] = {{0x8000, {7.25f, 7, 7, 7}},
                        {0x4000, {7, 7.25f, 7, 7}},
                        {0x2000, {7, 7, 7.25f, 7}},
                        {0xE000, {7.25f, 7.25f, 7.25f, 7}},
                        {0x1FFF, {7, 7, 7, 7}}};
  for (const Case& k : cases) {
    // Drops the earlier cases' calls, so the count of one and the index 0 refer to this case.
    set.clear();
    st32(kNode + 36, k.flags);
    EXPECT_EQ(call_this(GameObject_SpinByNodeRate, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    ASSERT_EQ(set.calls().size(), 1u);
    EXPECT_EQ(set.calls()[0].ecx, kScene);
    EXPECT_EQ(seen, k.want) << k.flags;
  }
}

TEST_F(PlacedObjectTest, SpinNeedsACharacterANodeAndAPositiveStep) {
  auto& set = fake(guest_addr::SceneObject_SetVector216, "SetVector").pops(4);
  st32(kObj + 16, 0);
  EXPECT_EQ(call_this(GameObject_SpinByNodeRate, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);  // no active character: the node is not looked at
  st32(guest_data::ActiveCharacter, 0x1000);
  call_this(GameObject_SpinByNodeRate, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  st32(kObj + 16, kNode);
  // Halving a float changes only its exponent, so 0.0002f gives exactly the stored 0.0001f and
  // tests that the bound itself is excluded.
  for (float rate : {0.0f, -1.0f, 0.0002f}) {  // steps 0, -0.5 and exactly the bound 0.0001
    stf32(kNode + 60, rate);
    call_this(GameObject_SpinByNodeRate, kObj);
    EXPECT_EQ(c.g_eax, 2u);
  }
  // Covers the runs above together: none of the early exits may reach the setter.
  EXPECT_TRUE(set.calls().empty());
}

}  // namespace placed_object_test
