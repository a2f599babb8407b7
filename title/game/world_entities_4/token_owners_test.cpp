/*
 * Drives three kinds of entity that own pieces: one with a single embedded piece, one that builds
 * up to 32 from a point list, and one that walks a linked list beside a record. Objects sit at
 * fixed guest addresses, and the piece, list and scene functions are fakes, so a test calls Setup
 * or Update and then reads guest memory and the recorded calls. Status comes back in c.g_eax: 2 to
 * carry on, 0xFFFFFFFF when setup fails or an update is finished, the latter also setting bit 0 at
 * object +952. Renderers and listed pieces made by a Setup are freed by the test.
 */
#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_world_entities_4.h"
#include "title/symbols/game_world_entities_8.h"

namespace piece_owners_test {

constexpr uint32_t kObject = 0x600000;
constexpr uint32_t kScene = 0x610000;
constexpr uint32_t kNode = 0x620000;
constexpr uint32_t kRecord = 0x630000;
constexpr uint32_t kList = 0x640000;
constexpr uint32_t kItem = 0x650000;

// Shared fixture: the fakes kept as pointers are the ones tests reprogram or inspect, while
// appended_ and step_results_ carry data between the fakes and the test body.
class OwnersTest : public FakeTitleHeapTest {
 protected:
  FakeGuestFunction* create_ = nullptr;
  FakeGuestFunction* attach_ = nullptr;
  FakeGuestFunction* step_ = nullptr;
  FakeGuestFunction* choose_ = nullptr;
  std::vector<uint32_t> appended_;
  std::vector<uint32_t> step_results_;
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatHundred, 100.0f);
    stf32(guest_data::LargeDistanceSentinel, 1.0e9f);
    stf32(guest_data::Float_32A9EC, 0.0f);
    put_floats(guest_data::DefaultOrientation, {0, 0, 0, 1});
    st32(kObject + 4, kScene);
    // The fourth float is 9 on purpose: a piece placed here must end with 1 there, which shows
    // that the position's w is not copied through.
    put_floats(kScene + 200, {1, 2, 3, 9});
    st32(kObject + 16, kNode);
    fake(guest_addr::SortedKeyTable_Find, "Find").returns(kRecord);
    create_ = &fake(guest_addr::Piece_CreateItems, "CreateItems").pops(8).returns(kItem);
    fake(guest_addr::Piece_SetMarkerHeight, "Height").pops(4);
    fake(guest_addr::MeshItem_ctor, "ModelItem").does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.ecx; });
    attach_ = &fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
    // A working doubly linked list: a node holds prev at +0 and next at +4, the list holds head at
    // +0 and tail at +4. An append to an empty list also sets the head. The order of appends is
    // kept in appended_, so tests can reach piece n directly.
    fake(guest_addr::List_Append, "List_Append").pops(4).does([this](GuestContext&, const FakeCall& k) {
      uint32_t list = k.ecx, node = k.args[0];
      uint32_t tail = ld32(list + 4);
      st32(node, tail);
      st32(node + 4, 0);
      if (tail != 0) st32(tail + 4, node);
      else st32(list, node);
      st32(list + 4, node);
      appended_.push_back(node);
    });
    // Unlinks the node and then zeroes both of its links, so a loop that removes pieces has to
    // read the next pointer before it calls this.
    fake(guest_addr::List_Remove, "List_Remove").pops(4).does([](GuestContext&, const FakeCall& k) {
      uint32_t list = k.ecx, node = k.args[0];
      uint32_t prev = ld32(node), next = ld32(node + 4);
      if (prev != 0) st32(prev + 4, next);
      else st32(list, next);
      if (next != 0) st32(next, prev);
      else st32(list + 4, prev);
      st32(node, 0);
      st32(node + 4, 0);
    });
    step_ = &fake(guest_addr::Piece_Step, "Step").does([this](GuestContext& g, const FakeCall&) {
      // The current call is already in the record when this runs, hence the minus one. The index
      // counts calls over the whole test, not per Update, and a call past the end of step_results_
      // yields 0.
      size_t n = step_->calls().size() - 1;
      g.g_eax = n < step_results_.size() ? step_results_[n] : 0;
    });
    choose_ = &fake(guest_addr::Piece_ChooseTaker, "Choose").pops(4).returns(0);
  }
  void free_renderer() {
    if (!attach_->calls().empty()) heap_.free(attach_->call(0).args[0]);
  }
};

// --- SinglePieceEntity ---

TEST_F(OwnersTest, SingleSetupPlacesThePieceAtRestAndAttachesTheRenderer) {
  // The word at the FS base heads the exception handler chain on 32-bit Windows. Setup has to
  // leave it as it found it, so it is compared after each pass.
  uint32_t chain = ld32(c.g_fs_base);
  // Ids and the ones the items must be created with: 0 and 0x02000000, whose low 24 bits are zero,
  // both become 0x02000027, while the other two pass unchanged.
  struct Case {
    uint32_t id, want;
  } cases[] = {{0x02000000, 0x02000027}, {0, 0x02000027}, {0x02000029, 0x02000029}, {0x02000116, 0x02000116}};
  for (const Case& k : cases) {
    st32(kNode + 52, k.id);
    EXPECT_EQ(call_this(SinglePieceEntity_Setup, kObject), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(create_->calls().back().args[1], k.want);
    EXPECT_EQ(create_->calls().back().ecx, kObject + 1028);
    EXPECT_EQ(ld32(c.g_fs_base), chain);
    // Empties the owner's list, head and tail, before the next pass. The piece is embedded at
    // +1028, so every pass uses the same address, and appending it behind itself would link it in
    // a circle.
    put_words(kObject + 1020, {0, 0});
  }
  // 1092 is the piece at 1028 plus its translation at 64; the 9 in the scene object's fourth float
  // has become 1.
  EXPECT_EQ(floats_at(kObject + 1092, 4), (std::vector<float>{1, 2, 3, 1}));
  EXPECT_EQ(ld8(kObject + 1028 + 138), 4u);
  EXPECT_EQ(ld8(kObject + 1028 + 142) & 0x40, 0x40);
  EXPECT_EQ(ld8(kObject + 1164), 0u);
  uint32_t renderer = attach_->call(0).args[0];
  EXPECT_EQ(attach_->call(0).ecx, kScene);
  EXPECT_EQ(ld32(renderer), guest_data::PieceRenderer_vtable);
  EXPECT_EQ(ld32(renderer + 308), kObject + 1020);
  // Squared distances: 45 x 45 = 2025 for the near one, and 100 more for the far one.
  EXPECT_EQ(floats_at(renderer + 312, 2), (std::vector<float>{2025.0f, 2125.0f}));
  // Each of the four passes attached a renderer of its own, so all of them are given back.
  for (const FakeCall& k : attach_->calls()) heap_.free(k.args[0]);
}

// Two separate causes of failure, item creation and a null node. Both must report 0xFFFFFFFF
// before anything is attached or linked.
TEST_F(OwnersTest, SingleSetupFailures) {
  create_->returns(0);
  call_this(SinglePieceEntity_Setup, kObject);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  st32(kObject + 16, 0);
  // Creation works again here, so the second failure can only come from the null node.
  create_->returns(kItem);
  call_this(SinglePieceEntity_Setup, kObject);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_TRUE(attach_->calls().empty());
  EXPECT_EQ(ld32(kObject + 1020), 0u);
}

TEST_F(OwnersTest, SingleUpdate) {
  st8(kObject + 1165, 0);
  // One result for each of the three updates. 0 carries on; 1 ends it; 5 has bit 0 set along with
  // another bit and ends it just the same.
  step_results_ = {0, 1, 5};
  EXPECT_EQ(call_this(SinglePieceEntity_Update, kObject), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(choose_->call(0).ecx, kObject + 1028);
  EXPECT_EQ(choose_->call(0).args[0], 0u);
  st8(kObject + 1165, 1);  // a taker: no choice, but the step
  call_this(SinglePieceEntity_Update, kObject);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kObject + 952) & 1, 1u);
  EXPECT_EQ(choose_->calls().size(), 1u);
  // Clears the finished bit, so that the last update has to set it again by itself.
  st32(kObject + 952, 0);
  call_this(SinglePieceEntity_Update, kObject);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kObject + 952), 1u);
}

// --- PointListPieceEntity ---

class PointListTest : public OwnersTest {
 protected:
  FakeGuestFunction* lookup_ = nullptr;
  // Adds the node fields the point list entity reads: flags at +36, list id at +52, item id at
  // +56, margin at +60 and radius at +200.
  void SetUp() override {
    OwnersTest::SetUp();
    lookup_ = &fake(guest_addr::LookupIdOrNone, "Lookup").returns(kList);
    st32(kNode + 36, 0);
    st32(kNode + 52, 0x0B000055);
    st32(kNode + 56, 0x02000028);
    stf32(kNode + 60, 90.0f);
    stf32(kNode + 200, 60.0f);
    st32(kList + 76, 4);  // points from kList + 80
  }
  // Writes n points of 40 bytes each, point i at (i, 10 + i, 0), so a piece's position tells which
  // point it came from.
  void points(int n) {
    st32(kList + 72, static_cast<uint32_t>(n));
    for (int i = 0; i < n; ++i) put_floats(kList + 80 + 40 * i, {float(i), float(10 + i), 0});
  }
  // Frees the pieces and renderers that Setup took from the fake heap. It suits tests in which no
  // appended piece has been freed yet; otherwise a piece would be freed twice.
  void clean() {
    for (uint32_t p : appended_) heap_.free(p);
    for (const FakeCall& k : attach_->calls()) heap_.free(k.args[0]);
  }
};

TEST_F(PointListTest, BuildsAtMostThirtyTwoRestingPieces) {
  // Eight points more than the limit. Taken pieces are tracked in one 32-bit word at +1028, one
  // bit per piece index.
  points(40);
  EXPECT_EQ(call_this(PointListPieceEntity_Setup, kObject), 0);
  EXPECT_EQ(c.g_eax, 2u);
  ASSERT_EQ(appended_.size(), 32u);
  EXPECT_EQ(lookup_->call(0).args[0], 0x0B000055u);
  uint32_t p5 = appended_[5];
  EXPECT_EQ(ld8(p5 + 136), 5u);
  EXPECT_EQ(floats_at(p5 + 64, 4), (std::vector<float>{5, 15, 0, 1}));
  EXPECT_EQ(ld8(p5 + 138), 4u);
  EXPECT_EQ(ld8(p5 + 142), 0x40u);
  EXPECT_EQ(create_->call(5).args[1], 0x02000028u);
  uint32_t renderer = attach_->call(0).args[0];
  EXPECT_EQ(ld32(renderer + 308), kObject + 1020);
  // The node's radius of 60 gives 60 x 60 = 3600 and 3600 + 100 = 3700.
  EXPECT_EQ(floats_at(renderer + 312, 2), (std::vector<float>{3600.0f, 3700.0f}));
  EXPECT_EQ(ldf32(kObject + 1032), 60.0f);
  // The node holds a margin of 90, but its flags are 0, so the object gets 0; with flags 0x05 in a
  // later test it gets the 90.
  EXPECT_EQ(ldf32(kObject + 1036), 0.0f);
  clean();
}

// The far distance is radius x radius + 100 in one piece: for the radius 3.37 the square is
// 11.356899..., stored as 0x4135B5DC for the near distance, and the far distance from the square
// as the x87 stack holds it is 0x42DEB6BB at 0x037F and 0x42DEB6BC at 0x007F (the stored square
// would give 0x42DEB6BC at both). Worked out with exact fractions.
TEST_F(PointListTest, FarDistanceAddsToTheKeptSquare) {
  points(1);
  stf32(kNode + 200, 3.37f);
  // Bits 8 and 9 of the control word select the precision, and 0x007F has both clear, which means
  // 24 bits. The two expected values differ by one unit in the last place, 2^-17 for a float near
  // 111.36.
  struct Case {
    uint16_t cw;
    uint32_t far_sq;
  } cases[] = {{0x037F, 0x42DEB6BBu}, {0x007F, 0x42DEB6BCu}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    call_this(PointListPieceEntity_Setup, kObject);
    // The last attached renderer belongs to this pass; the earlier one stays allocated until
    // clean().
    uint32_t renderer = attach_->calls().back().args[0];
    EXPECT_EQ(bits(ldf32(renderer + 312)), 0x4135B5DCu) << k.cw;
    EXPECT_EQ(bits(ldf32(renderer + 316)), k.far_sq) << k.cw;
  }
  clean();
}

TEST_F(PointListTest, PointFlagsTakenMaskAndFailedItems) {
  points(4);
  st32(kNode + 36, 0x05);  // no markers, margin
  st32(kList + 80 + 40 * 1 + 28, 0x03);  // point 1: own type, frozen
  // The point's own type 3 leads to item id 0x0200002A, which is 0x02000027 + 3, in place of the
  // node's 0x02000028.
  st16(kList + 80 + 40 * 1 + 20, 3);
  st32(kObject + 1028, 0x4);  // point 2 taken
  // Creation fails for the piece with index 3 alone, which works because the index byte is written
  // before the items are created. The new fake has its own call record, so create_ must point to
  // it.
  create_ = &fake(guest_addr::Piece_CreateItems, "CreateItems").pops(8).does(
      [](GuestContext& g, const FakeCall& k) { g.g_eax = ld8(k.ecx + 136) == 3 ? 0 : kItem; });
  auto& del = fake(guest_addr::Piece_DeletingDestructor, "PieceDelete").pops(4).does(
      [this](GuestContext&, const FakeCall& k) { heap_.free(k.ecx); });
  call_this(PointListPieceEntity_Setup, kObject);
  ASSERT_EQ(appended_.size(), 2u);  // points 0 and 1
  EXPECT_EQ(create_->call(1).args[1], 0x0200002Au);
  // 0x40 as on the other pieces, plus 0x01, the bit that makes Piece_Spin leave the matrix alone.
  EXPECT_EQ(ld8(appended_[1] + 142), 0x41u);
  EXPECT_EQ(ld8(appended_[0] + 142), 0x40u);
  EXPECT_EQ(ld8(appended_[0] + 143), 0x04u);
  // Only point 3 got as far as a piece and then failed, so one piece is deleted, with the argument
  // 1 that also frees its memory. Point 2 was skipped by the mask.
  EXPECT_EQ(del.calls().size(), 1u);
  EXPECT_EQ(del.call(0).args[0], 1u);
  EXPECT_EQ(ldf32(kObject + 1036), 90.0f);
  clean();
}

TEST_F(PointListTest, MissingDataGivesUp) {
  // Three cases in turn: the list is not found, the node is null, and the list is there but every
  // point is taken. Only the last counts as success.
  lookup_->returns(0);
  call_this(PointListPieceEntity_Setup, kObject);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_TRUE(attach_->calls().empty());
  st32(kObject + 16, 0);
  lookup_->returns(kList);
  call_this(PointListPieceEntity_Setup, kObject);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // All points taken: no piece, still a renderer.
  st32(kObject + 16, kNode);
  points(3);
  st32(kObject + 1028, 0xFFFFFFFF);
  call_this(PointListPieceEntity_Setup, kObject);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_TRUE(appended_.empty());
  EXPECT_EQ(attach_->calls().size(), 1u);
  clean();
}

TEST_F(PointListTest, UpdateRemovesCollectedPiecesAndKeepsTheIdleByte) {
  points(3);
  call_this(PointListPieceEntity_Setup, kObject);
  ASSERT_EQ(appended_.size(), 3u);
  // Index 31 makes the collected bit the topmost one of the mask, so the expected word is 1 << 31.
  st8(appended_[2] + 136, 31);
  stf32(kObject + 1036, 0.0f);  // no margin: no distance tests before the loop
  put_floats(kScene + 200, {1000, 0, 0, 1});
  st8(appended_[0] + 137, 1);  // a taker: not idle
  // The third piece reports 1, meaning collected: its bit is set in the mask and its memory is
  // freed. The other two stay.
  step_results_ = {0, 0, 1};
  auto& free = *free_;
  // Setup may already have used the heap's free, so only the increase during Update counts.
  size_t frees = free.calls().size();
  EXPECT_EQ(call_this(PointListPieceEntity_Update, kObject), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObject + 1028), 1u << 31);
  EXPECT_EQ(free.calls().size(), frees + 1);
  EXPECT_EQ(ld8(kNode + 212), 0u);
  EXPECT_EQ(choose_->calls().size(), 2u);  // pieces 1 and 2
  // Far from everything, no taker: idle.
  st8(appended_[0] + 137, 0);
  put_floats(appended_[0] + 64, {500, 0, 0, 1});
  put_floats(appended_[1] + 64, {500, 0, 0, 1});
  step_results_.clear();
  call_this(PointListPieceEntity_Update, kObject);
  // The byte at node +212 becomes 1 once no piece has a taker and both remaining pieces lie 500
  // out, well beyond the radius of 60.
  EXPECT_EQ(ld8(kNode + 212), 1u);
  // A piece within the radius of the viewer clears it.
  put_floats(appended_[1] + 64, {0, 0, 59, 1});
  call_this(PointListPieceEntity_Update, kObject);
  // One piece at 59, just inside the radius of 60, is enough to clear the byte, although the other
  // is still far away.
  EXPECT_EQ(ld8(kNode + 212), 0u);
  // Update has freed the third piece already, so just the first two are released here and clean()
  // is not used.
  for (uint32_t p : {appended_[0], appended_[1]}) heap_.free(p);
  for (const FakeCall& k : attach_->calls()) heap_.free(k.args[0]);
  appended_.clear();
}

TEST_F(PointListTest, FarFromBothTakersSkipsTheChoice) {
  st32(kObject + 1020, 0x660000);
  put_words(0x660000, {0, 0});
  st8(0x660000 + 137, 0);
  // Both faked distances are 50, beyond even the sum of radius, margin and the two pool floats'
  // value: 5 + 1 + 4 = 10.
  stf32(kObject + 1036, 1.0f);
  stf32(kObject + 1032, 5.0f);
  stf32(guest_data::RecordPool + 9612, 4.0f);
  stf32(guest_data::RecordPool + 9644, 4.0f);
  fake(guest_addr::DistanceFromActiveCharacter, "CharDist").returns_st0(50.0);
  fake(guest_addr::Distance3D, "Dist3").returns_st0(50.0);
  st32(guest_data::CurrentThirteenModeObject, 0);  // d2 the sentinel: far too
  call_this(PointListPieceEntity_Update, kObject);
  EXPECT_TRUE(choose_->calls().empty());
  // Skipping the choice does not skip the step: the piece still advances, and the entity is marked
  // idle.
  EXPECT_EQ(step_->calls().size(), 1u);
  EXPECT_EQ(ld8(kNode + 212), 1u);
  // An empty list: done.
  st32(kObject + 1020, 0);
  call_this(PointListPieceEntity_Update, kObject);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kObject + 952) & 1, 1u);
}

// --- PoolPieceEntity ---

class PoolEntityTest : public OwnersTest {
 protected:
  uint32_t pieces_[3] = {0x670000, 0x670100, 0x670200};
  void SetUp() override {
    OwnersTest::SetUp();
    st32(guest_data::ActiveCharacterSceneObject, kScene);
    st32(kObject + 1020, kRecord);
    put_floats(kRecord + 4, {0, 0, 0, 1});
    stf32(guest_data::Float_307ECC, 10.0f);
    for (int i = 0; i < 3; ++i) {
      // Links the pieces as 0, 1, 2 with null at both ends; the zeros after the links are their
      // two item pointers.
      put_words(pieces_[i], {i ? pieces_[i - 1] : 0, i < 2 ? pieces_[i + 1] : 0, 0, 0});
      st8(pieces_[i] + 136, static_cast<uint8_t>(i));
      // 0x1000 is the phase bit: a piece that has it set may choose a taker in the coming update.
      st16(pieces_[i] + 142, 0x1000);
    }
    put_words(kObject + 1024, {pieces_[0], pieces_[2]});
    fake(guest_addr::MemFree, "MemFree");
  }
};

TEST_F(PoolEntityTest, ResultBitsMarkTheRecordAndFreePieces) {
  st8(kObject + 1033, 1);  // near
  // Results for pieces 0, 1 and 2. The results 2 and 1 take the last two off the list, while 4
  // leaves piece 0, which ends up as the sole node with no next.
  step_results_ = {4, 2, 1};
  EXPECT_EQ(call_this(PoolPieceEntity_Update, kObject), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld16(kRecord + 80), 0x1u);
  EXPECT_EQ(ld16(kRecord + 82), 0x4u);
  EXPECT_EQ(ld32(kObject + 1024), pieces_[0]);
  EXPECT_EQ(ld32(pieces_[0] + 4), 0u);
  EXPECT_EQ(choose_->calls().size(), 3u);
  EXPECT_EQ(ld16(pieces_[0] + 142), 0u);  // phase bit cleared after the choice
  // The byte at +1034 is 1 after a pass in which the choices returned 0, and 0 after one in which
  // a choice returned 1.
  EXPECT_EQ(ld8(kObject + 1034), 1u);
}

TEST_F(PoolEntityTest, PhaseAndDistanceGateTheChoice) {
  // Piece 1 starts out of phase with its neighbours. The bit flips in each update, so a piece gets
  // to choose in every second one, provided the distance allows it.
  st16(pieces_[1] + 142, 0);
  // 20 lies beyond the limit of 10 set in the fixture, and 5 further down lies inside it. The
  // steps run in either case.
  fake(guest_addr::DistanceFromActiveCharacter, "CharDist").returns_st0(20.0);
  st32(guest_data::CurrentThirteenModeObject, 0);
  call_this(PoolPieceEntity_Update, kObject);
  EXPECT_TRUE(choose_->calls().empty());
  EXPECT_EQ(ld16(pieces_[1] + 142), 0x1000u);  // set for the next call
  EXPECT_EQ(step_->calls().size(), 3u);
  fake(guest_addr::DistanceFromActiveCharacter, "CharDist").returns_st0(5.0);
  choose_->returns(1);
  call_this(PoolPieceEntity_Update, kObject);
  // Pieces 0 and 2 ran their (skipped) choice last time and wait now; piece 1 chooses.
  ASSERT_EQ(choose_->calls().size(), 1u);
  EXPECT_EQ(choose_->call(0).ecx, pieces_[1]);
  EXPECT_EQ(ld8(kObject + 1034), 0u);
}

TEST_F(PoolEntityTest, SpecialModeAndNoCharacter) {
  st8(kObject + 1033, 1);
  st8(kObject + 1032, 2);
  st32(guest_data::ActiveCharacter, 0x680000);
  // With the state check answering 1, the mode byte goes from 2 to 1 and the choice receives 1 as
  // its argument.
  fake(guest_addr::Character_IsInState17Or18, "State17").returns(1);
  call_this(PoolPieceEntity_Update, kObject);
  EXPECT_EQ(ld8(kObject + 1032), 1u);
  EXPECT_EQ(choose_->call(0).args[0], 1u);
  st32(guest_data::ActiveCharacterSceneObject, 0);
  // 7 is a marker value: without an active character's scene object Update returns 2 early and
  // must leave this byte as it is.
  st8(kObject + 1034, 7);
  call_this(PoolPieceEntity_Update, kObject);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld8(kObject + 1034), 7u);
  st32(guest_data::ActiveCharacterSceneObject, kScene);
  // Head and tail are null, so the entity is finished and sets its bit at +952.
  put_words(kObject + 1024, {0, 0});
  call_this(PoolPieceEntity_Update, kObject);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kObject + 952) & 1, 1u);
}

TEST_F(PoolEntityTest, DestructorReleasesDetachesAndRestoresTheChain) {
  auto& release = fake(guest_addr::PoolEntity_ReleasePieces, "Release");
  auto& detach = fake(guest_addr::RecordPool_DetachEntity, "Detach").pops(4);
  auto& base = fake(guest_addr::GameObject_Destruct, "GameObject_Destruct");
  uint32_t chain = ld32(c.g_fs_base);
  // The base destructor is a fake and writes nothing, so the vtable checked here is the one the
  // entity's own destructor relies on while it releases pieces and detaches from the pool.
  expect_deleting_dtor(PoolPieceEntity_DeletingDestructor, guest_addr::MemFree, kObject, [&](uint32_t self, uint32_t) {
    EXPECT_EQ(ld32(self), guest_data::PoolPieceEntity_vtable);
  });
  EXPECT_EQ(release.call(0).ecx, kObject);
  EXPECT_EQ(detach.call(0).ecx, guest_data::RecordPool);
  EXPECT_EQ(detach.call(0).args[0], kObject);
  EXPECT_EQ(base.call(0).ecx, kObject);
  EXPECT_EQ(ld32(c.g_fs_base), chain);
  call_this(GetTypeDescriptor32A6C0, kObject);
  EXPECT_EQ(c.g_eax, guest_data::TypeDescriptor32A6C0);
}

}  // namespace piece_owners_test
