/*
 * Drives the beam's creation and update against hand-filled guest memory, with fakes standing in
 * for most of the engine calls. The fixture lays out one active beam, 8 units from its target
 * along z, whose fakes report a full-length segment, no character hit and no slot-0 object. Each
 * update test changes a few words or fake answers, runs the update and checks stored fields,
 * arguments and call order. Call lists grow across updates within a test, so later counts include
 * the earlier runs.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_objects_7.h"

namespace beam_chain_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kVtable = 0x520000;
constexpr uint32_t kChar = 0x530000;
constexpr uint32_t kCharScene = 0x531000;
constexpr uint32_t kCharVtable = 0x532000;

// The fakes write their answers at fixed offsets in the query, so they have to follow the layout
// the update reads. pops gives the argument bytes the callee removes; a wrong number would leave
// the guest stack unbalanced.
class BeamChainTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::NormaliseMinLength, 0.001f);
    st32(kObj, kVtable);
    st32(kObj + 4, kScene);
    // The smallest state that passes the entry test: state 1 and a length of 40, above the limit
    // of 1. Count 1 with mask 1 then makes point 0 the single active point.
    st32(kObj + 956, 1);
    stf32(kObj + 1308, 40.0f);
    st16(kObj + 1270, 1);
    st16(kObj + 1272, 1);
    put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
    put_floats(kObj + 1328, {0.0f, 0.0f, 8.0f, 1.0f});
    destroy_ = &fake(guest_addr::BeamEmitter_DestroyEndEffect, "DestroyEnd");
    set_ = &fake(guest_addr::Segment_Set, "Segment_Set").pops(24).does([](GuestContext&, const FakeCall& k) {
      // The fraction at +0x90 is 1.0, which leaves the length uncut, and the zero result byte at
      // +0xC0 keeps the surface branch from running.
      stf32(k.ecx + 0x90, 1.0f);
      st8(k.ecx + 0xC0, 0);
    });
    hit_ = &fake(guest_addr::Segment_HitActiveCharacter, "HitTest").pops(8).returns(0);
    data_ = &fake(guest_addr::RegisteredObject_GetResourceData, "GetData").pops(8).returns(0);
    place_ = &fake(guest_addr::BeamEmitter_PlaceBeam, "Place").pops(12).does([this](GuestContext&, const FakeCall& k) {
      // Copied during the call, because the direction sits in a guest local that is gone once the
      // update returns.
      placed_d_ = floats_at(k.args[1], 4);
    });
  }
  FakeGuestFunction *destroy_ = nullptr, *set_ = nullptr, *hit_ = nullptr, *data_ = nullptr, *place_ = nullptr;
  std::vector<float> placed_d_;
};

// Covers both outcomes of the allocation. With 0 the constructor must not run and 0 is returned;
// with a block, the constructor gets it in ecx and the beam's table ends up in its first word.
TEST_F(BeamChainTest, CreateInstallsTheBeamTable) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  auto& base = fake(guest_addr::BeamEmitter_Construct, "Construct");
  call_std(BeamChainObject_CreateStub);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(alloc.call(0).args[0], 1348u);
  EXPECT_TRUE(base.calls().empty());
  alloc.returns(kObj);
  call_std(BeamChainObject_Create);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(base.call(0).ecx, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::BeamChainObject_vtable);
}

TEST_F(BeamChainTest, InactiveOrShortBeamOnlyRemovesTheEndObject) {
  for (uint32_t i = 0; i < 10; ++i) st8(kObj + 1260 + i, 1);
  // State 2 fails the entry test although the length of 40 would pass it.
  st32(kObj + 956, 2);
  EXPECT_EQ(call_this(BeamChainObject_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"DestroyEnd"}));
  for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(ld8(kObj + 1260 + i), 0u);
  // This is the low byte of the count, directly after the ten placed flags at 1260 to 1269. It
  // shows that the clear does not run past them.
  EXPECT_EQ(ld8(kObj + 1270), 1u);
  st32(kObj + 956, 1);
  // The boundary case: a length of exactly 1 is not greater than 1, so the beam is again treated
  // as too short.
  stf32(kObj + 1308, 1.0f);
  call_this(BeamChainObject_Update, kObj);
  EXPECT_EQ(destroy_->calls().size(), 2u);
  EXPECT_TRUE(set_->calls().empty());
}

TEST_F(BeamChainTest, ReachesTheTargetWithoutSceneTests) {
  EXPECT_EQ(call_this(BeamChainObject_Update, kObj), 0);
  // The 40 from the set-up is replaced by the distance from (0, 0, 0) to (0, 0, 8).
  EXPECT_FLOAT_EQ(ldf32(kObj + 1308), 8.0f);
  ASSERT_EQ(set_->calls().size(), 1u);
  EXPECT_EQ(std::vector<uint32_t>(set_->call(0).args + 2, set_->call(0).args + 6), (std::vector<uint32_t>{0, 0, 0, 0}));
  // D = (0, 0, 8, 0) normalised and scaled by 8 x 1.0.
  EXPECT_EQ(placed_d_, (std::vector<float>{0.0f, 0.0f, 8.0f, 0.0f}));
  EXPECT_EQ(place_->call(0).ecx, kObj);
  EXPECT_EQ(place_->call(0).args[2], 0u);
  // Neither scene query is in the log because the test leaves the flags word at +952 unset. The
  // slot-0 lookup comes after the hit test even though nothing was hit.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Segment_Set", "HitTest", "GetData", "Place"}));
}

TEST_F(BeamChainTest, LengthAndDirectionKeepTheirStepsOnTheX87Stack) {
  // D = T - P stored; the squared length from P - T kept, its root stored at +1308; |D|², |D| and
  // 1 / |D| kept, D × (1 / |D|) stored; +1308 × the query fraction kept, D × that stored. Expected
  // bits from exact fractions, each x87 step (square roots included) rounded to 53 or 24 bits, each
  // store to a float.
  put_floats(kScene + 200, {0x1.c5d21cp+1f, -0x1.0798a6p+1f, -0x1.d05f3ep+0f, 1.0f});
  put_floats(kObj + 1328, {0x1.3a71cep+2f, -0x1.380a1ep+2f, 0x1.fb1398p+0f, 0x1.08722cp-1f});
  set_->does([](GuestContext&, const FakeCall& k) {
    stf32(k.ecx + 0x90, 0x1.e6922ap-2f);
    st8(k.ecx + 0xC0, 0);
  });
  struct Case {
    uint16_t cw;
    // The lengths are compared as bits: the two control words give results one unit apart in the
    // last place, which a tolerant float comparison would accept as equal.
    uint32_t length;
    std::vector<uint32_t> d;
  };
  for (const Case& k : {Case{0x037F, 0x409D6CF0, {0x3F25935C, 0xBFAA77D9, 0x3FE5B184, 0xBE6A2182}},
                        Case{0x007F, 0x409D6CF1, {0x3F25935D, 0xBFAA77DA, 0x3FE5B187, 0xBE6A2185}}}) {
    // The second control word has its precision bits clear, which selects 24-bit rounding. The
    // same inputs then show whether an intermediate was kept or stored at the right step.
    c.g_fpu_cw = k.cw;
    stf32(kObj + 1308, 40.0f);
    EXPECT_EQ(call_this(BeamChainObject_Update, kObj), 0);
    EXPECT_EQ(ld32(kObj + 1308), k.length) << std::hex << k.cw;
    ASSERT_EQ(placed_d_.size(), 4u);
    std::vector<uint32_t> d;
    for (float f : placed_d_) d.push_back(bits(f));
    EXPECT_EQ(d, k.d) << std::hex << k.cw;
  }
}

TEST_F(BeamChainTest, SceneTestsShortenTheBeamAndMaskedPointsAreSkipped) {
  // The fake halves the fraction through the query pointer it receives, as a scene hit half way
  // along would.
  auto& geo = fake(guest_addr::AssetManager_SegmentQueryPackage, "Geometry").pops(8).does(
      [](GuestContext&, const FakeCall& k) { stf32(k.args[0] + 0x90, 0.5f); });
  auto& objs = fake(guest_addr::AssetManager_SegmentQueryObjects, "Objects").pops(4);
  // Both low bits are set, so the package query and the object query run for each active point.
  st32(kObj + 952, 3);
  st16(kObj + 1270, 3);
  st16(kObj + 1272, 5);  // points 0 and 2
  call_this(BeamChainObject_Update, kObj);
  EXPECT_EQ(geo.call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(geo.call(0).args[1], 0u);
  EXPECT_EQ(objs.calls().size(), 2u);
  // One removal, for point 1, whose mask bit is clear.
  EXPECT_EQ(destroy_->calls().size(), 1u);
  ASSERT_EQ(place_->calls().size(), 2u);
  EXPECT_EQ(place_->call(1).args[2], 2u);
  // The second active point starts from the shortened D (4), normalised and scaled by 8 x 0.5 again.
  EXPECT_EQ(placed_d_, (std::vector<float>{0.0f, 0.0f, 4.0f, 0.0f}));
}

// The first update lets the strike through and the second blocks it, with the hit test answering 1
// both times.
TEST_F(BeamChainTest, CharacterHitStrikesUnlessTheSlotObjectBlocks) {
  st32(guest_data::ActiveCharacter, kChar);
  st32(kChar, kCharVtable);
  st32(kChar + 4, kCharScene);
  stf32(kCharScene + 220, 0.7f);
  hit_->returns(1);
  std::vector<float> rot;
  fake(guest_addr::BuildRotationMatrix, "Rotation").pops(8).does([&](GuestContext&, const FakeCall& k) {
    rot = floats_at(k.args[0], 4);
    // An identity matrix: i % 5 == 0 picks elements 0, 5, 10 and 15. The knock-back (0, 0, 2, 0)
    // therefore reaches the strike unturned.
    for (uint32_t i = 0; i < 16; ++i) stf32(k.ecx + 4 * i, (i % 5 == 0) ? 1.0f : 0.0f);
  });
  fake(0x600000, "Slot32").returns(0x55);
  st32(kVtable + 4 * 32, 0x600000);
  std::vector<uint32_t> words;
  fake(0x601000, "Strike").pops(56).does([&](GuestContext&, const FakeCall& k) {
    // The words are read upwards from esp + 4, just past the return address.
    for (uint32_t i = 0; i < 14; ++i) words.push_back(ld32(k.esp + 4 + 4 * i));
  });
  st32(kCharVtable + 4 * 122, 0x601000);
  call_this(BeamChainObject_Update, kObj);
  EXPECT_EQ(ld8(kObj + 1344), 1u);
  EXPECT_EQ(rot, (std::vector<float>{0.0f, 0.7f, 0.0f, 0.0f}));
  // In order: kind, 0, 1, the direction (0, 0, 8, 0), the push (0, 0, 2, 0), the strength 0.3 as
  // bits, the word from slot 32, and 0.
  EXPECT_EQ(words, (std::vector<uint32_t>{0x20, 0, 1, 0, 0, bits(8.0f), 0, 0, 0, bits(2.0f), 0, 0x3E99999Au, 0x55, 0}));
  // A slot-0 object whose slot 51 answers non-zero suppresses the strike; the point is still placed.
  constexpr uint32_t kBlocker = 0x540000, kBlockerVtable = 0x541000;
  st32(kBlocker, kBlockerVtable);
  st32(kBlockerVtable + 4 * 51, 0x602000);
  auto& blocks = fake(0x602000, "Slot51").pops(8).returns(1);
  data_->returns(kBlocker);
  // Reset by hand, so that a 1 found afterwards could only come from a new strike.
  st8(kObj + 1344, 0);
  words.clear();
  call_this(BeamChainObject_Update, kObj);
  EXPECT_EQ(blocks.calls().size(), 1u);
  EXPECT_TRUE(words.empty());
  EXPECT_EQ(ld8(kObj + 1344), 0u);
  EXPECT_EQ(place_->calls().size(), 2u);
}

// The struck object is told only if the hit part's flags include 0x80. The fakes lead from the
// query to the node, from the node to the linked object, and from there to its slot 78.
TEST_F(BeamChainTest, AReactingSurfaceTellsTheStruckObject) {
  constexpr uint32_t kNode = 0x550000, kStruck = 0x560000, kStruckVtable = 0x561000;
  set_->does([](GuestContext&, const FakeCall& k) {
    stf32(k.ecx + 0x90, 1.0f);
    st8(k.ecx + 0xC0, 1);
    st32(k.ecx + 0xAC, kNode);
  });
  auto& surface = fake(guest_addr::EntryRef_GetU16At6, "Surface").returns(0x80);
  auto& find = fake(guest_addr::SceneNode_FindSceneObjectLink, "FindLink").returns(kStruck);
  st32(kStruck, kStruckVtable);
  st32(kStruckVtable + 4 * 78, 0x603000);
  auto& struck = fake(0x603000, "Slot78").pops(4);
  call_this(BeamChainObject_Update, kObj);
  EXPECT_EQ(surface.call(0).ecx, set_->call(0).ecx + 0x94);
  EXPECT_EQ(find.call(0).ecx, kNode);
  EXPECT_EQ(struck.call(0).ecx, kStruck);
  EXPECT_EQ(struck.call(0).args[0], set_->call(0).ecx);
  // Seven low bits set but not 0x80, so the second update adds no call to the struck object.
  surface.returns(0x7F);
  call_this(BeamChainObject_Update, kObj);
  EXPECT_EQ(struck.calls().size(), 1u);
}

}  // namespace beam_chain_test
