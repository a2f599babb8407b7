#include <cmath>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_4.h"

namespace pool_tokens_test {

constexpr uint32_t kEntity = 0x600000;
constexpr uint32_t kScene = 0x610000;
constexpr uint32_t kRec = 0x620000;

class PoolPiecesTest : public FakeTitleHeapTest {
 protected:
  FakeGuestFunction* attach_ = nullptr;
  std::vector<uint32_t> appended_;
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatMinusOne, -1.0f);
    stf32(guest_data::FloatHundred, 100.0f);
    stf32(guest_data::Float_2F61A0, 0.5f);
    stf32(guest_data::RandomFloatScale, 0.0f);  // every draw 0
    stf32(guest_data::Float_32A9EC, 0.0f);
    put_floats(guest_data::DefaultOrientation, {0, 0, 0, 1});
    fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x700000);
    fake(guest_addr::FindSmallObjectAtCharacter, "Small").returns(0);
    fake(guest_addr::MeshItem_ctor, "ModelItem").does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.ecx; });
    attach_ = &fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
    fake(guest_addr::List_Append, "List_Append").pops(4).does([this](GuestContext&, const FakeCall& k) {
      uint32_t list = k.ecx, node = k.args[0];
      uint32_t tail = ld32(list + 4);
      put_words(node, {tail, 0});
      if (tail != 0) st32(tail + 4, node);
      else st32(list, node);
      st32(list + 4, node);
      appended_.push_back(node);
    });
    st32(kEntity + 4, kScene);
    st32(guest_data::GameRandomSeed, 0x1111);
    // A fresh group of four: point (10, 2, 20, 1), height 1, ring base 3, ring scatter 2.
    put_floats(kRec + 4, {10, 2, 20, 1});
    put_floats(kRec + 20, {50, 60, 70, 1});
    put_floats(kRec + 40, {400.0f, 3.0f, 2.0f, 0.0f, 1.0f, 0.0f, static_cast<float>(std::numbers::pi)});
    st32(kRec + 68, 5);
    st32(kRec + 72, 0x2222);
    st8(kRec + 94, 2);
    st8(kRec + 95, 2);
  }
  void release_all() {
    fake(guest_addr::List_Remove, "List_Remove").pops(4).does([](GuestContext&, const FakeCall& k) {
      uint32_t next = ld32(k.args[0] + 4);
      st32(k.ecx, next);
      if (next == 0) st32(k.ecx + 4, 0);
      else st32(next, 0);
    });
    call_this(PoolEntity_ReleasePieces, kEntity);
  }
};

TEST_F(PoolPiecesTest, BuildsARingAndARenderer) {
  st16(kRec + 84, 0x0001);  // piece 0 worth 1
  st16(kRec + 90, 0x0002);  // piece 1 worth 100
  auto& load = fake(guest_addr::Random_LoadState, "Load").pops(4);
  auto& save = fake(guest_addr::Random_SaveState, "Save").pops(4);
  EXPECT_EQ(call_this(PoolEntity_BuildPieces, kEntity, kRec), 4);
  EXPECT_EQ(c.g_eax, 1u);
  ASSERT_EQ(appended_.size(), 2u);
  uint32_t p0 = appended_[0], p1 = appended_[1];
  // r = rMin (1) + 0, piece 1 negated; + 3: radii 4 and 2 at angles 0 and pi/2 (range / count).
  EXPECT_EQ(floats_at(p0 + 80, 4), (std::vector<float>{10, 2, 16, 1}));
  std::vector<float> g1 = floats_at(p1 + 80, 4);
  EXPECT_FLOAT_EQ(g1[0], 8.0f);
  EXPECT_NEAR(g1[2], 20.0f, 1e-5f);
  EXPECT_EQ(floats_at(p0 + 96, 4), (std::vector<float>{10, 3, 20, 1}));  // start point, raised
  EXPECT_EQ(ld8(p0 + 136), 0u);
  EXPECT_EQ(ld8(p1 + 136), 1u);
  EXPECT_EQ(ld8(p0 + 139), 0u);
  EXPECT_EQ(ld8(p1 + 139), 3u);
  EXPECT_EQ(ld8(p1 + 138), 0u);
  EXPECT_EQ(ld16(p1 + 140), 1u);
  EXPECT_EQ(ld16(p1 + 142), 0u);
  // The renderer: attached to the scene object, reading the entity's list.
  uint32_t renderer = attach_->call(0).args[0];
  EXPECT_EQ(attach_->call(0).ecx, kScene);
  EXPECT_EQ(ld32(renderer), guest_data::PieceRenderer_vtable);
  EXPECT_EQ(ld32(renderer + 308), kEntity + 1024);
  EXPECT_EQ(ldf32(renderer + 312), 300.0f);
  EXPECT_EQ(ldf32(renderer + 316), 400.0f);
  // GameSeed set from the record and back from the saved copy.
  EXPECT_EQ(load.call(0).args[0], kRec + 72);
  EXPECT_EQ(load.call(1).args[0], save.call(0).args[0]);
  release_all();
  fake(guest_addr::MemFree, "MemFree").does([this](GuestContext&, const FakeCall& k) { heap_.free(k.args[0]); });
  heap_.free(renderer);
}

TEST_F(PoolPiecesTest, FlagsRemovedPiecesAndRecreation) {
  fake(guest_addr::Random_LoadState, "Load").pops(4);
  fake(guest_addr::Random_SaveState, "Save").pops(4);
  st8(kRec + 94, 4);
  st16(kRec + 82, 0x0005);  // pieces 0 and 2 removed
  st16(kRec + 80, 0x0008);  // piece 3 keeps a start point
  st8(kRec + 95, 4);        // recreated from parked
  st16(kRec + 92, 0x0016);  // 0x02, 0x04, 0x10
  st32(guest_data::ActiveCharacter, 0x630000);
  fake(guest_addr::Character_IsInState17Or18, "State17").returns(1);
  call_this(PoolEntity_BuildPieces, kEntity, kRec);
  ASSERT_EQ(appended_.size(), 2u);
  uint32_t p1 = appended_[0], p3 = appended_[1];
  EXPECT_EQ(ld8(p1 + 136), 1u);
  EXPECT_EQ(ld8(p3 + 136), 3u);
  EXPECT_EQ(ld16(p1 + 142), 0x0482u | 0x200u);
  EXPECT_EQ(ld16(p1 + 140), 1u);
  EXPECT_EQ(ld16(p3 + 142), 0x0482u);
  EXPECT_EQ(ld16(p3 + 140), 15u);  // 3 x 5
  EXPECT_EQ(ld8(kEntity + 1032), 1u);
  EXPECT_EQ(ld8(kEntity + 1033), 1u);
  // Angles: the step pi/4 counts the removed pieces too; piece 1 (radius 2) at pi/4, piece 3
  // (radius 2) at 3 pi/4.
  std::vector<float> g1 = floats_at(p1 + 80, 4);
  EXPECT_NEAR(g1[0], 10.0f - 2.0f * std::sqrt(0.5f), 1e-5f);
  std::vector<float> g3 = floats_at(p3 + 80, 4);
  EXPECT_NEAR(g3[2], 20.0f + 2.0f * std::sqrt(0.5f), 1e-5f);
  release_all();
  heap_.free(attach_->call(0).args[0]);
}

// The two draws and the sine and cosine stay unrounded until the offsets are stored: one piece
// at angle 0.7 round (0.3, 2.1, 0.3), ring base 0.1, scatter 0.7 (inner radius 0.35), start
// scatter 0.3, height 1.3, RandomSeed 0x12345678 and draws scaled by 2^-31. Worked out with exact
// fractions from the host's sin and cos of 0.7f, each step rounded to 53 or 24 bits, the radius
// and the start offset to float. Rounding the draws gives start x 0x3E14938F and z 0x3DEDC037 at
// 0x037F; rounding the sine and cosine gives ring x 0xBDBED470 and z 0xBE2ACD22 (0xBE2ACD26 at
// 0x007F).
TEST_F(PoolPiecesTest, DrawsAndAngleStayUnroundedUntilStored) {
  fake(guest_addr::Random_LoadState, "Load").pops(4);
  fake(guest_addr::Random_SaveState, "Save").pops(4);
  stf32(guest_data::RandomFloatScale, 0x1p-31f);
  put_floats(kRec + 4, {0.3f, 2.1f, 0.3f, 1});
  put_floats(kRec + 40, {400.0f, 0.1f, 0.7f, 0.3f, 1.3f, 0.7f, 0.7f});
  st8(kRec + 94, 1);
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> ring, start;
  };
  const Case cases[] = {
      {0x037F, {0xBDBED471u, 0x40066666u, 0xBE2ACD21u}, {0x3E14938Eu, 0x40599999u, 0x3DEDC035u}},
      {0x007F, {0xBDBED474u, 0x40066666u, 0xBE2ACD24u}, {0x3E14938Fu, 0x40599999u, 0x3DEDC036u}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    put_floats(kRec + 4, {0.3f, 2.1f, 0.3f, 1});
    st32(guest_data::RandomSeed, 0x12345678);
    appended_.clear();
    put_words(kEntity + 1024, {0, 0});
    call_this(PoolEntity_BuildPieces, kEntity, kRec);
    ASSERT_EQ(appended_.size(), 1u);
    uint32_t p = appended_[0];
    EXPECT_EQ((std::vector<uint32_t>{bits(ldf32(p + 80)), bits(ldf32(p + 84)), bits(ldf32(p + 88))}), k.ring);
    EXPECT_EQ((std::vector<uint32_t>{bits(ldf32(p + 96)), bits(ldf32(p + 100)), bits(ldf32(p + 104))}), k.start);
    release_all();
    heap_.free(attach_->calls().back().args[0]);
  }
}

TEST_F(PoolPiecesTest, NoItemEntryBuildsNothing) {
  fake(guest_addr::SortedKeyTable_Find, "Find").returns(0);
  EXPECT_EQ(call_this(PoolEntity_BuildPieces, kEntity, kRec), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_TRUE(appended_.empty());
  EXPECT_EQ(ld8(kEntity + 1033), 0u);
}

TEST_F(PoolPiecesTest, ReleaseOnAnEmptyListDoesNothing) {
  put_words(kEntity + 1024, {0, 0});
  EXPECT_EQ(call_this(PoolEntity_ReleasePieces, kEntity), 0);
  EXPECT_TRUE(call_log().empty());
}

}  // namespace pool_tokens_test
