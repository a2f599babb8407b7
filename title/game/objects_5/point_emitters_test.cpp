/*
 * Drives the guest functions that build a record or spawn an entity around an object, and checks
 * what they hand to their callees. The callees are fakes, so the inputs are the words written to
 * guest memory and the values the fakes return. The base fixture supplies the object, its scene
 * object and the attachment query; the derived one adds fixed random draws and a spawn fake that
 * copies the record it is given. The tests then compare that copy word by word, floats by their
 * bits, so a difference in the last place fails.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_world_entities_4.h"
#include "title/symbols/game_world_entities_6.h"

namespace point_emitters_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;

// Every test here starts with the object at (10, 1, 20) and a yaw of 0 in its scene object. The
// query fake is set up once but reads point_ at each call, so a test can switch from "point found"
// to "no point" halfway through.
class PointEmittersTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj + 4, kScene);
    put_floats(kScene + 200, {10.0f, 1.0f, 20.0f, 1.0f});
    put_floats(kScene + 220, {0.0f});
    query_ = &fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does(
        [this](GuestContext& g, const FakeCall& k) {
          // The query writes through its second argument: four words that the spawn tests find
          // again in the record from word 1 on, and the float 2.0 at byte 32, which is the factor
          // behind words 9 to 11 of the pool record.
          put_words(k.args[1], {0x11, 0x22, 0x33, 0x44});
          put_floats(k.args[1] + 32, {2.0f});
          g.g_eax = point_ ? 1 : 0;
        });
  }
  bool point_ = true;
  FakeGuestFunction* query_ = nullptr;
};

TEST_F(PointEmittersTest, PoolRecordAtThePoint) {
  put_floats(guest_data::FloatThreeTenths, {0.25f});
  put_floats(guest_data::FloatHalf, {0.5f});
  put_floats(kScene + 220, {0.75f});
  fake(guest_addr::GameObject_GetPointPosition, "Pos").pops(4).does([](GuestContext&, const FakeCall& k) {
    stf32(k.args[0], 5.0f);
    stf32(k.args[0] + 4, 6.0f);
    stf32(k.args[0] + 8, 7.0f);
    stf32(k.args[0] + 12, 1.0f);
  });
  std::vector<uint32_t> rec;
  auto& add = fake(guest_addr::RecordPool_Add, "Add").pops(4).returns(0x77).does(
      [&](GuestContext&, const FakeCall& k) {
        // The 17 words are copied while the call is running, so the checks after it do not depend
        // on what later happens to the memory the argument points to.
        for (uint32_t i = 0; i < 17; ++i) rec.push_back(ld32(k.args[0] + 4 * i));
      });
  // call_this gives the number of argument bytes the callee popped: 0 here because the function
  // takes no stack arguments, 24 for six words and 20 for five further down.
  EXPECT_EQ(call_this(Object_EmitPoolRecordAtPoint, kObj), 0);
  EXPECT_EQ(c.al(), 0x77u);
  EXPECT_EQ(query_->call(0).ecx, kScene);
  EXPECT_EQ(query_->call(0).args[0], 0x10000005u);
  EXPECT_EQ(query_->call(0).args[2], 0u);
  EXPECT_EQ(add.call(0).ecx, guest_data::RecordPool);
  ASSERT_EQ(rec.size(), 17u);
  EXPECT_EQ(rec[0], bits(5.0f));
  EXPECT_EQ(rec[8], bits(0.0f));
  EXPECT_EQ(rec[9], bits(0.5f));    // 2 x 0.25
  EXPECT_EQ(rec[10], bits(2.0f));   // the raw word
  EXPECT_EQ(rec[11], bits(1.0f));   // 2 x 0.5
  EXPECT_EQ(rec[12], bits(0.75f));
  EXPECT_EQ(rec[13], 0x40C90FDBu);
  EXPECT_EQ(rec[14], 0u);
  EXPECT_EQ(rec[15], 0u);
  // One word holds two 16-bit halves, 25 low and 60 high, which is 0x003C0019.
  EXPECT_EQ(rec[16], 25u | (60u << 16));
  // Without a point the function reports 0 in AL and must not reach the pool, so the count stays
  // at the one call made above.
  point_ = false;
  c.g_eax = 0xFFFFFF55u;
  EXPECT_EQ(call_this(Object_EmitPoolRecordAtPoint, kObj), 0);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(add.count(), 1u);
}

// Replaces the constants in guest memory with small round numbers so that positions can be worked
// out by hand. With every draw at 0.5, A's angle offset is 0.5 x 2 - 1 = 0 and its extra distance
// is 0.5 x 4 = 2.
class SpawnNearTest : public PointEmittersTest {
 protected:
  void SetUp() override {
    PointEmittersTest::SetUp();
    put_floats(guest_data::Float_30ABEC, {2.0f});
    put_floats(guest_data::FloatFive, {1.0f});
    put_floats(guest_data::FloatThree, {4.0f});
    put_floats(guest_data::FloatTwoPi, {0.0f});   // no turn: A = yaw
    put_floats(guest_data::Float_2F619C, {1.0f});
    put_floats(guest_data::FloatTwo, {1.0f});
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::Float_2FD954, {0.5f});
    fake(guest_addr::Random_Float, "RandomF").returns_st0(0.5);
    spawn_ = &fake(guest_addr::SpawnConfiguredEntity, "Spawn").does([this](GuestContext&, const FakeCall& k) {
      // Cleared on each spawn, so rec_ holds the record of the latest one; a call that spawns
      // nothing leaves the previous record in place.
      rec_.clear();
      for (uint32_t i = 0; i < 22; ++i) rec_.push_back(ld32(k.args[0] + 4 * i));
    });
  }
  FakeGuestFunction* spawn_ = nullptr;
  std::vector<uint32_t> rec_;
};

TEST_F(SpawnNearTest, SpawnerAOnTheCircle) {
  // P 3 and 4 away: dist 5; D = 5 + 0.5 x 4 = 7; heading 0: X = 10, Z = 20 - 7.
  st8(kObj + 1080, 0);
  EXPECT_EQ(call_this(ResourceSpawnerA_SpawnNear, kObj, 13.0f, 0.0f, 24.0f, 1.0f, 0.25f, 0u), 24);
  ASSERT_EQ(spawn_->count(), 1u);
  EXPECT_EQ(query_->call(0).args[0], 0x1000000Eu);
  EXPECT_EQ(query_->call(0).args[2], 0x10u);
  EXPECT_EQ(spawn_->call(0).args[1], 0x4368u);
  EXPECT_EQ(rec_[0], kScene);
  EXPECT_EQ(rec_[1], 0x11u);
  EXPECT_EQ(rec_[4], 0x44u);
  EXPECT_EQ(rec_[5], bits(200.0f));
  EXPECT_EQ(rec_[6], bits(10.0f));
  EXPECT_EQ(rec_[7], bits(1.0f));
  EXPECT_EQ(rec_[8], bits(13.0f));
  EXPECT_EQ(rec_[10], 0x010000EEu);
  EXPECT_EQ(rec_[11], 0x02000108u);
  EXPECT_EQ(rec_[12], 0x010000EEu);
  EXPECT_EQ(rec_[13], 0x040002A3u);
  EXPECT_EQ(rec_[16] & 0xFFFFu, 32u);
  EXPECT_EQ(rec_[17], 0x3E0F5C29u);
  // Keyed: the other variant, the key pair and the flag word.
  st8(kObj + 1080, 1);
  EXPECT_EQ(call_this(ResourceSpawnerA_SpawnNear, kObj, 10.0f, 0.0f, 20.0f, 1.0f, 0.25f, 0u), 24);
  EXPECT_EQ(spawn_->call(1).args[1], 0x6368u);
  EXPECT_EQ(rec_[11], 0x02000185u);
  EXPECT_EQ(rec_[20], 0x41000146u);
  EXPECT_EQ(rec_[21], 0x42000001u);
  EXPECT_EQ(rec_[8], bits(18.0f));  // dist 0: D = 2
  // No point: nothing.
  point_ = false;
  EXPECT_EQ(call_this(ResourceSpawnerA_SpawnNear, kObj, 13.0f, 0.0f, 24.0f, 1.0f, 0.25f, 0u), 24);
  EXPECT_EQ(spawn_->count(), 2u);
}

TEST_F(SpawnNearTest, SpawnerAWritesItsAngleBack) {
  uint32_t slot = 0;
  // Both fakes are replaced for this test: the spawn one records nothing, and the query reports a
  // point without filling the output buffer.
  spawn_ = &fake(guest_addr::SpawnConfiguredEntity, "Spawn").does([&](GuestContext&, const FakeCall&) {});
  query_ = &fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does([&](GuestContext& g, const FakeCall& k) {
    // The stack pointer is kept just as proof that the query ran; the last check needs it to be
    // non-zero and nothing more.
    slot = k.esp;
    g.g_eax = 1;
    (void)k;
  });
  EXPECT_EQ(call_this(ResourceSpawnerA_SpawnNear, kObj, 13.0f, 0.0f, 24.0f, 1.0f, 0.25f, 0u), 24);
  // a = 0.25 + 0.5 x 2 - 1 = 0.25; the argument slot holds the result.
  EXPECT_EQ(floats_at(c.g_esp - 24 + 16, 1), (std::vector<float>{0.25f}));
  EXPECT_NE(slot, 0u);
}

// B takes no angle, hence five argument words. Its distance grows by the bare draw, not by the
// draw times FloatThree, so Z = 20 - 5.5 = 14.5.
TEST_F(SpawnNearTest, SpawnerBRaisedWithItsIds) {
  EXPECT_EQ(call_this(ResourceSpawnerB_SpawnNear, kObj, 13.0f, 0.0f, 24.0f, 1.0f, 0u), 20);
  ASSERT_EQ(spawn_->count(), 1u);
  EXPECT_EQ(spawn_->call(0).args[1], 0x4160u);
  EXPECT_EQ(rec_[7], bits(1.5f));    // own y + 0.5
  EXPECT_EQ(rec_[8], bits(14.5f));   // D = 5 + 0.5
  EXPECT_EQ(rec_[10], 0x0100014Fu);
  EXPECT_EQ(rec_[11], 0x04000289u);
  EXPECT_EQ(rec_[12], 0x0100014Fu);
  EXPECT_EQ(rec_[13], 0x0400028Au);
}

// The angle, the radius and the products with its sine and cosine stay on the x87 stack until X
// and Z are stored. Expected bits from a model with exact fractions, each x87 step rounded to 53
// or 24 bits and each store to a float; sine and cosine from the C library (arguments below pi/4).
TEST_F(SpawnNearTest, SpawnersRoundTheirStepsAsTheControlWordSays) {
  // Fractions such as 0.3 have no exact binary form, so the intermediate products must be rounded
  // and the precision setting can show in the result.
  put_floats(guest_data::Float_30ABEC, {0.3f});
  put_floats(guest_data::FloatThree, {0.6f});
  put_floats(guest_data::FloatTwoPi, {6.2831855f});
  put_floats(guest_data::Float_2F619C, {0.1f});
  put_floats(guest_data::FloatTwo, {0.2f});
  const double draws[2] = {0.4, 0.7};
  size_t next = 0;
  // The first draw of a call is 0.4 and the second 0.7. The order matters because the angle uses
  // the first and the distance the second; next is set back to 0 for each case to keep them in
  // step.
  fake(guest_addr::Random_Float, "RandomF").does([&](GuestContext& g, const FakeCall&) { g.fpush(draws[next++ % 2]); });
  struct Case {
    bool b;
    float px, pz, yaw;
    uint16_t cw;
    uint32_t x, z;
  };
  // The rows come in pairs with the same inputs. 0x037F sets both precision-control bits and
  // 0x007F clears them, which selects 24 bits. Within each pair X, Z or both differ by one unit in
  // the last place, for example 0x417F162B against 0x417F162C.
  const Case cases[] = {
      {false, 0x1.933a1ap+3f, 0x1.732c4ap+4f, 0x1.2feb82p-2f, 0x037F, 0x40FEA1E2, 0x417F162B},
      {false, 0x1.933a1ap+3f, 0x1.732c4ap+4f, 0x1.2feb82p-2f, 0x007F, 0x40FEA1E2, 0x417F162C},
      {false, 0x1.afaef6p+3f, 0x1.702cb6p+4f, 0x1.01b984p-3f, 0x037F, 0x41089107, 0x41730471},
      {false, 0x1.afaef6p+3f, 0x1.702cb6p+4f, 0x1.01b984p-3f, 0x007F, 0x41089108, 0x41730471},
      {true, 0x1.92035ap+3f, 0x1.64700ap+4f, 0x1.1fa0d4p-2f, 0x037F, 0x4110E68F, 0x417FB13D},
      {true, 0x1.92035ap+3f, 0x1.64700ap+4f, 0x1.1fa0d4p-2f, 0x007F, 0x4110E690, 0x417FB13E},
      {true, 0x1.71c9p+3f, 0x1.74dabap+4f, 0x1.df53f6p-5f, 0x037F, 0x411F6D06, 0x417A6129},
      {true, 0x1.71c9p+3f, 0x1.74dabap+4f, 0x1.df53f6p-5f, 0x007F, 0x411F6D07, 0x417A6128},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << (k.b ? "B " : "A ") << std::hex << k.cw << " " << k.px);
    // A: a = 0.35 + 0.4 x 0.3 - 0.2 (FloatFive), D = dist + 0.7 x 0.6. B: r = 0.4 x 0.3 (FloatFive)
    // - 0.2, D = dist + 0.7.
    put_floats(guest_data::FloatFive, {k.b ? 0.3f : 0.2f});
    put_floats(kScene + 220, {k.yaw});
    next = 0;
    // The control word is set for each case before the call, since the function under test rounds
    // by whatever it finds there.
    c.g_fpu_cw = k.cw;
    if (k.b) {
      EXPECT_EQ(call_this(ResourceSpawnerB_SpawnNear, kObj, k.px, 0.0f, k.pz, 1.0f, 0u), 20);
    } else {
      EXPECT_EQ(call_this(ResourceSpawnerA_SpawnNear, kObj, k.px, 0.0f, k.pz, 1.0f, 0.35f, 0u), 24);
    }
    ASSERT_FALSE(rec_.empty());
    EXPECT_EQ(rec_[6], k.x);
    EXPECT_EQ(rec_[8], k.z);
  }
}

}  // namespace point_emitters_test
