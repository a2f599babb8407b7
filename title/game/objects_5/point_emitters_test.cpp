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

class PointEmittersTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj + 4, kScene);
    put_floats(kScene + 200, {10.0f, 1.0f, 20.0f, 1.0f});
    put_floats(kScene + 220, {0.0f});
    query_ = &fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does(
        [this](GuestContext& g, const FakeCall& k) {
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
        for (uint32_t i = 0; i < 17; ++i) rec.push_back(ld32(k.args[0] + 4 * i));
      });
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
  EXPECT_EQ(rec[16], 25u | (60u << 16));
  point_ = false;
  c.g_eax = 0xFFFFFF55u;
  EXPECT_EQ(call_this(Object_EmitPoolRecordAtPoint, kObj), 0);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(add.count(), 1u);
}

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
  spawn_ = &fake(guest_addr::SpawnConfiguredEntity, "Spawn").does([&](GuestContext&, const FakeCall&) {});
  query_ = &fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does([&](GuestContext& g, const FakeCall& k) {
    slot = k.esp;
    g.g_eax = 1;
    (void)k;
  });
  EXPECT_EQ(call_this(ResourceSpawnerA_SpawnNear, kObj, 13.0f, 0.0f, 24.0f, 1.0f, 0.25f, 0u), 24);
  // a = 0.25 + 0.5 x 2 - 1 = 0.25; the argument slot holds the result.
  EXPECT_EQ(floats_at(c.g_esp - 24 + 16, 1), (std::vector<float>{0.25f}));
  EXPECT_NE(slot, 0u);
}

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

}  // namespace point_emitters_test
