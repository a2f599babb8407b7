/*
 * Lays out an entity, its scene object and a linked list of pieces at fixed guest addresses, then
 * runs the point and taker queries against that memory. The fixture supplies a scene position of
 * 1, 2, 3, 4, and a test that needs pieces builds them at the head field its query reads: +1020
 * for the point-list entity, +1024 for the pool entity. Answers are checked in the call's return
 * value (12 or 8, matching the handler's ret), in g_eax, and in the output memory, which is often
 * prefilled to show that a miss leaves it alone.
 */
#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_world_entities_4.h"

namespace entity_points_test {

constexpr uint32_t kEntity = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kPieces = 0x520000;  // pieces at 0x100 strides
constexpr uint32_t kOut = 0x530000;
constexpr uint32_t kOutId = 0x530100;

class EntityPointsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // copy_own_point follows this pointer to the scene object and copies the vector at +200.
    st32(kEntity + 4, kScene);
    put_floats(kScene + 200, {1, 2, 3, 4});
  }
  uint32_t piece(int i) { return kPieces + 0x100 * i; }
  // Links pieces (index, taker, state) into the list at `head`.
  void make_list(uint32_t head, std::initializer_list<std::array<uint8_t, 3>> pieces) {
    uint32_t prev = 0;
    int i = 0;
    for (auto& p : pieces) {
      uint32_t node = piece(i++);
      // Word 0 links back and word 4 links forward; the forward link stays 0 until the next piece
      // is added, so the last one ends the walk.
      put_words(node, {prev, 0});
      if (prev != 0) st32(prev + 4, node);
      else st32(head, node);
      // i was already advanced above, so the first piece gets x = 10, the second 20 and the third
      // 30.
      put_floats(node + 64, {float(10 * i), 0, 0, 1});
      st8(node + 136, p[0]);
      st8(node + 137, p[1]);
      st8(node + 138, p[2]);
      prev = node;
    }
    // With no pieces the loop never touches the head, so it is cleared here.
    if (prev == 0) st32(head, 0);
  }
};

TEST_F(EntityPointsTest, OwnPoint) {
  put_floats(kOut, {9, 9, 9, 9});
  // A non-zero cursor means the single point was already handed out: the ID becomes -1 and the
  // output keeps its nines.
  EXPECT_EQ(call_this(WorldEntity_EnumerateOwnPoint, kEntity, kOut, kOutId, 1u), 12);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kOutId), 0xFFFFFFFFu);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{9, 9, 9, 9}));
  EXPECT_EQ(call_this(WorldEntity_EnumerateOwnPoint, kEntity, kOut, kOutId, 0u), 12);
  EXPECT_EQ(ld32(kOutId), 1u);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(call_this(WorldEntity_GetOwnPoint, kEntity + 0, kOut + 16, 77u), 8);
  EXPECT_EQ(c.g_eax, kOut + 16);
  EXPECT_EQ(floats_at(kOut + 16, 4), (std::vector<float>{1, 2, 3, 4}));
}

TEST_F(EntityPointsTest, RestingWalkSkipsTakenAndMovingPieces) {
  // The first piece has a taker and the second is not in state 4, so the third matches: ID 7, x =
  // 30, and the fourth as the next cursor.
  make_list(kEntity + 1020, {{3, 1, 4}, {5, 0, 2}, {7, 0, 4}, {9, 0, 4}});
  EXPECT_EQ(call_this(PointListPieceEntity_EnumerateRestingPieces, kEntity, kOut, kOutId, 0u), 12);
  EXPECT_EQ(c.g_eax, piece(3));
  EXPECT_EQ(ld32(kOutId), 7u);
  EXPECT_EQ(ldf32(kOut), 30.0f);
  // Continuing from the returned cursor finds the last one and answers 0.
  call_this(PointListPieceEntity_EnumerateRestingPieces, kEntity, kOut, kOutId, piece(3));
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kOutId), 9u);
  EXPECT_EQ(ldf32(kOut), 40.0f);
}

TEST_F(EntityPointsTest, RestingWalkOnEmptyOrUnrestedLists) {
  make_list(kEntity + 1024, {});
  put_floats(kOut, {5, 5, 5, 5});
  EXPECT_EQ(call_this(PoolPieceEntity_EnumerateRestingPieces, kEntity, kOut, kOutId, 0u), 12);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kOutId), 0xFFFFFFFFu);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{5, 5, 5, 5}));
  // One piece rests but is taken, the other is free but in state 5, so neither qualifies.
  make_list(kEntity + 1024, {{1, 2, 4}, {2, 0, 5}});
  call_this(PoolPieceEntity_EnumerateRestingPieces, kEntity, kOut, kOutId, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kOutId), 0xFFFFFFFFu);
}

TEST_F(EntityPointsTest, TakerByKey) {
  // Index 0xFF checks that the all-ones key is refused and does not match a piece whose index byte
  // is 255.
  make_list(kEntity + 1020, {{0xFF, 1, 4}, {4, 2, 4}});
  put_floats(kOut, {5, 5, 5, 5});
  EXPECT_EQ(call_this(PointListPieceEntity_GetPieceTaker, kEntity, 0xFFFFFFFFu, kOut), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{5, 5, 5, 5}));
  call_this(PointListPieceEntity_GetPieceTaker, kEntity, 6u, kOut);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{5, 5, 5, 5}));
  call_this(PointListPieceEntity_GetPieceTaker, kEntity, 4u, kOut);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{20, 0, 0, 1}));
  make_list(kEntity + 1024, {{2, 1, 0}});
  EXPECT_EQ(call_this(PoolPieceEntity_GetPieceTaker, kEntity, 2u, kOut), 8);
  EXPECT_EQ(c.g_eax, 1u);
}

TEST_F(EntityPointsTest, PiecePointAndRecordPoint) {
  make_list(kEntity + 1020, {{1, 0, 0}, {6, 0, 0}});
  EXPECT_EQ(call_this(PointListPieceEntity_GetPiecePoint, kEntity, kOut, 6u), 8);
  EXPECT_EQ(c.g_eax, kOut);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{20, 0, 0, 1}));
  // No index byte can equal this 32-bit key, so the walk runs off the end and zeros are written.
  call_this(PointListPieceEntity_GetPiecePoint, kEntity, kOut, 0xFFFFFFFFu);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{0, 0, 0, 0}));
  constexpr uint32_t kRecord = 0x540000;
  put_floats(kRecord + 4, {7, 8, 9, 1});
  // The pool entity reads +1020 as its record pointer, so the list head stored there earlier is
  // replaced.
  st32(kEntity + 1020, kRecord);
  EXPECT_EQ(call_this(PoolPieceEntity_GetRecordPoint, kEntity, kOut, 123u), 8);
  EXPECT_EQ(c.g_eax, kOut);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{7, 8, 9, 1}));
  st32(kEntity + 1020, 0);  // not yet bound: zeros
  call_this(PoolPieceEntity_GetRecordPoint, kEntity, kOut, 0u);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{0, 0, 0, 0}));
}

TEST_F(EntityPointsTest, SinglePieceTakerGivesTheObjectsPoint) {
  st8(kEntity + 1165, 2);
  // These values must not appear in the answer, which comes from the scene object; the key 3 is
  // ignored.
  put_floats(kEntity + 1092, {50, 50, 50, 50});
  EXPECT_EQ(call_this(SinglePieceEntity_GetPieceTaker, kEntity, 3u, kOut), 8);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{1, 2, 3, 4}));
}

}  // namespace entity_points_test
