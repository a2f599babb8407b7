/*
 * Runs LaunchedObject_Setup on hand-laid guest memory, with the functions it calls replaced by
 * fakes. The fixture writes the object, the scene object and the constants, and gives the fakes
 * answers that make set-up succeed; a case then overrides what it needs before the call. The cases
 * cover an object with a node, a spawned one with and without a parameter record, the exact bits
 * of the tilt, and the two ways to fail. Results are read back from memory at plain byte offsets
 * and from the arguments the fakes recorded.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_state_object.h"

namespace launched_setup_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kNode = 0x520000;
constexpr uint32_t kParams = 0x530000;
constexpr uint32_t kRecord = 0x540000;
constexpr uint32_t kItem = 0x550000;

// Holds the shared memory layout and pointers to the fakes whose calls or answers the cases
// inspect or change.
class LaunchedSetupTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::GameClock, 9.0f);
    stf32(guest_data::MarkerHeight, 1.25f);
    stf32(guest_data::FloatDegreesToRadians, 2.0f);
    stf32(guest_data::Float_2F775C, 0.5f);
    // The object's scene pointer sits at offset 4, and its node pointer at 16 is set by the one
    // case that needs it.
    st32(kObj + 4, kScene);
    // Fills 28 words of the object with a pattern, so a field that set-up clears can be told from
    // one it never touched.
    for (uint32_t off = 1020; off < 1132; off += 4) st32(kObj + off, 0xA5A5A5A5u);
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
    put_floats(kScene + 216, {0.1f, 0.2f, 0.3f, 0.4f});
    // The query answers in two ways: a height of 0.75 at offset 32 of the caller's buffer, and a
    // nonzero AL for success.
    height_ = &fake(guest_addr::InvokeLinked324Slot75, "Height").does([](GuestContext& g, const FakeCall& k) {
      stf32(k.args[0] + 32, 0.75f);
      g.set_al(1);
    });
    attach_marker_ = &fake(guest_addr::GameObject_EnsureAttachment, "EnsureAttachment").pops(16);
    mask_ = &fake(guest_addr::SceneObject_SetGroupMask, "SetGroupMask").pops(8);
    flags_ = &fake(guest_addr::GameObject_SetFlags, "SetFlags").pops(4);
    find_ = &fake(guest_addr::SortedKeyTable_Find, "Find").returns(kRecord);
    item_ = &fake(guest_addr::CreateItemForTypedRecord, "CreateItem").returns(kItem);
    fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
    fake(guest_addr::Random_Float, "Random").returns_st0(0.25);
  }
  FakeGuestFunction *height_ = nullptr, *attach_marker_ = nullptr, *mask_ = nullptr, *flags_ = nullptr,
                    *find_ = nullptr, *item_ = nullptr;
};

TEST_F(LaunchedSetupTest, PlacedObjectLoadsFromItsNodeAndRisesByTheHeight) {
  st32(kObj + 16, kNode);
  // Stands in for the loader by writing flag word 2, which is the lifetime bit, and a lifetime of
  // 0. Set-up must read both after this call.
  auto& load = fake(guest_addr::LoadMotionParameters, "Load").does(
      [](GuestContext&, const FakeCall& k) {
        st32(k.ecx + 1024, 2);
        st32(k.ecx + 1056, 0);
      });
  auto& model = fake(guest_addr::Object_CreateModelFromMember16, "Model").returns(0);
  // The 4 is the number of argument bytes the function pops, as in its closing ret(4).
  EXPECT_EQ(call_this(LaunchedObject_Setup, kObj, 0u), 4);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(load.call(0).ecx, kObj);
  EXPECT_EQ(model.call(0).ecx, kObj);
  EXPECT_TRUE(find_->calls().empty());
  EXPECT_EQ(ld32(kObj + 1020), 0u);
  EXPECT_EQ(floats_at(kObj + 1076, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(floats_at(kObj + 1108, 2), (std::vector<float>{0.0f, 9.0f}));
  EXPECT_EQ(floats_at(kObj + 1124, 2), (std::vector<float>{0.0f, 0.0f}));
  EXPECT_FLOAT_EQ(ldf32(kObj + 1072), 0.75f);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1.0f, 2.75f, 3.0f, 1.0f}));
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));  // no tilt
  EXPECT_EQ(height_->call(0).args[1], kScene);
  // The arguments are compared as raw words, so the marker height appears as the bits of 1.25.
  EXPECT_EQ(std::vector<uint32_t>(attach_marker_->call(0).args, attach_marker_->call(0).args + 4),
            (std::vector<uint32_t>{0x14, bits(1.25f), 0x0200005Fu, 0x0100000Du}));
  EXPECT_EQ(mask_->call(0).ecx, kScene);
  EXPECT_EQ(mask_->call(0).args[1], 1u);
  EXPECT_EQ(flags_->call(0).args[0], 8u);
  EXPECT_EQ(floats_at(kObj + 1116, 2), (std::vector<float>{0.0f, 9.0f}));  // lifetime bit from the node
}

// The tilt 0.0103 x (317.742 x the draw 0.06552885924, answered as a double) rounds once for
// each product and stays on the x87 stack for both sums with the rotation (-0.4813, -0.5313).
// Worked out with exact fractions, each step rounded to 53 or 24 bits and the stores to float.
TEST_F(LaunchedSetupTest, TiltBitExact) {
  stf32(guest_data::FloatDegreesToRadians, 0.0103f);
  stf32(guest_data::Float_2F775C, 317.742f);
  fake(guest_addr::Random_Float, "Random").returns_st0(0.06552885924);
  st32(kParams, 0);
  st32(kParams + 44, 0x02000123u);
  struct Case {
    uint16_t cw;
    uint32_t x, z;
  } cases[] = {{0x037F, 0xBE889F5Fu, 0xBEA238F9u}, {0x007F, 0xBE889F5Eu, 0xBEA238F8u}};
  // Bits 8 and 9 of the control word choose the x87 precision: both are set in 0x037F and both
  // clear, for 24 bits, in 0x007F. The expected words differ by one in the last place.
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    // Set-up adds the tilt to the rotation already there, so the start values must be put back
    // before the second run.
    put_floats(kScene + 216, {-0.4813f, 0.2f, -0.5313f, 0.4f});
    EXPECT_EQ(call_this(LaunchedObject_Setup, kObj, kParams), 4);
    EXPECT_EQ(bits(ldf32(kScene + 216)), k.x) << k.cw;
    EXPECT_EQ(bits(ldf32(kScene + 224)), k.z) << k.cw;
  }
}

TEST_F(LaunchedSetupTest, SpawnedObjectCopiesItsRecordGetsItsItemAndATilt) {
  // Gives the twelve words different values, so a swapped or missed word shows up in the
  // comparison. Words 0, 8 and 11 are then replaced by the flags, the lifetime and the item.
  for (uint32_t i = 0; i < 12; ++i) st32(kParams + 4 * i, 0x100 + i);
  st32(kParams, 0x2);                  // lifetime in use
  stf32(kParams + 32, 6.0f);           // lifetime
  st32(kParams + 44, 0x02000123u);     // item ID
  EXPECT_EQ(call_this(LaunchedObject_Setup, kObj, kParams), 4);
  EXPECT_EQ(c.g_eax, 2u);
  for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(ld32(kObj + 1024 + 4 * i), ld32(kParams + 4 * i)) << i;
  EXPECT_EQ(find_->call(0).args[0], 0x010000EDu);
  EXPECT_EQ(item_->call(0).args[0], kRecord);
  EXPECT_EQ(item_->call(0).args[1], 0x02000123u);
  // k = 2.0 x (0.5 x 0.25) = 0.25 on the first and third angles.
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{0.35f, 0.2f, 0.55f, 0.4f}));
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));  // no rise
  EXPECT_FLOAT_EQ(ldf32(kObj + 1072), 0.75f);
  EXPECT_EQ(floats_at(kObj + 1116, 2), (std::vector<float>{6.0f, 9.0f}));
}

TEST_F(LaunchedSetupTest, SpawnedWithoutARecordUsesTheDefaultItemAndNoLifetime) {
  call_this(LaunchedObject_Setup, kObj, 0u);
  for (uint32_t i = 0; i < 12; ++i) {
    // Word 11 is byte offset 44 of the parameters, where the item ID lies; the others must be
    // zero.
    EXPECT_EQ(ld32(kObj + 1024 + 4 * i), i == 11 ? 0x020001D3u : 0u) << i;
  }
  EXPECT_EQ(item_->call(0).args[1], 0x020001D3u);
  // The pattern survives because the zeroed flags keep the lifetime timer from being written.
  EXPECT_EQ(ld32(kObj + 1116), 0xA5A5A5A5u);
}

TEST_F(LaunchedSetupTest, FailuresAnswerMinusOneButTheMarkerStillFollows) {
  // First failure: no item is made, so the answer is -1 and the rotation keeps its 0.1.
  item_->returns(0);
  call_this(LaunchedObject_Setup, kObj, 0u);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(floats_at(kScene + 216, 1), (std::vector<float>{0.1f}));
  item_->returns(kItem);
  // Second failure: the item works again but the height query answers 0. The pattern is put back
  // at 1072 because the first run stored a height there, and it must now stay.
  height_->does([](GuestContext& g, const FakeCall&) { g.set_al(0); });
  st32(kObj + 1072, 0xA5A5A5A5u);
  clear_calls();
  call_this(LaunchedObject_Setup, kObj, 0u);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log().last(3), (std::vector<std::string>{"EnsureAttachment", "SetGroupMask", "SetFlags"}));
  EXPECT_EQ(ld32(kObj + 1072), 0xA5A5A5A5u);
}

}  // namespace launched_setup_test
