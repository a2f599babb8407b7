/*
 * Runs the projectile's set-up against fakes for every guest call it makes, covering the full
 * sequence, the fallback without an attachment point and three refusals. The fixture builds a
 * creator with a scene object, a model item and a serial, and fakes that imitate the side effects
 * later steps depend on. The cases change one condition, run the set-up through a shared helper,
 * and check the call order, the object's fields and the points given to the path builder.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_1/world_entity_fixture.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_1.h"
#include "title/symbols/game_gameplay_helpers.h"

namespace projectile_setup_test {

using world_entity_fixture::kEnt;
using world_entity_fixture::kScene;

constexpr uint32_t kCreator = 0x580000;
constexpr uint32_t kCreatorScene = 0x581000;
constexpr uint32_t kCreatorItem = 0x582000;
constexpr uint32_t kItem = 0x590000;
constexpr uint32_t kMotion = 0x5A0000;
constexpr uint32_t kMotionVt = 0x5A1000;
constexpr uint32_t kMotionCreator = 0x5B0000;

// Three distinct positions tell the sources apart: the creator's scene object is at (1, 2, 3), the
// projectile's own at (7, 7, 7) and the attachment point at (4, 5, 6).
class ProjectileSetupTest : public world_entity_fixture::WorldEntityTest {
 protected:
  void SetUp() override {
    WorldEntityTest::SetUp();
    st32(guest_data::GameClock, 0x42C80000u);
    st32(kCreator + 4, kCreatorScene);
    st32(kCreator + 8, 0x4242);
    // The head points 4 bytes into the creator's item, so the set-up must step back before it
    // reads the model record at + 28.
    st32(kCreatorScene + 316, kCreatorItem + 4);
    st32(kCreatorItem + 28, 0x5C0000);
    put_floats(kCreatorScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
    put_floats(kScene + 200, {7.0f, 7.0f, 7.0f, 1.0f});
    st32(guest_data::ReturningProjectile_MotionCreator, kMotionCreator);
    st32(kMotion, kMotionVt);
    item_ = &fake(guest_addr::CreateItemForTypedRecord, "Item").returns(kItem);
    // Writes the point to the caller's buffer and answers 1, or leaves the buffer alone and
    // answers 0, depending on point_answers_.
    query_ = &fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does([this](GuestContext& g, const FakeCall& k) {
      if (point_answers_) put_floats(k.args[1], {4.0f, 5.0f, 6.0f, 1.0f});
      g.g_eax = point_answers_ ? 1 : 0;
    });
    // Really moves the scene object, since the set-up reads the position back from there when it
    // seeds the motion record.
    setpos_ = &fake(guest_addr::SceneObject_SetPosition, "SetPos").pops(4).does([](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) st32(kScene + 200 + 4 * i, ld32(k.args[0] + 4 * i));
    });
    fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
    creator_ = &fake(kMotionCreator, "Motion").returns(kMotion);
    fake(guest_addr::SceneObject_SetLink328, "Link").pops(4);
    fake(kMotionVt + 0x1000, "unused");
    // Slot 1 of the motion record's table sits at byte 4, as each entry is a 32-bit address.
    st32(kMotionVt + 4, kMotionVt + 0x100);
    fake(kMotionVt + 0x100, "MotionSlot1");
    fake(guest_addr::MotionRecord_SetFromVector, "FromVector").pops(4);
    vec76_ = &fake(guest_addr::Record_SetVector76, "Vector76").pops(16);
    fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
    // Both points are copied during the call, because the start lies in a guest local that is gone
    // once the set-up returns.
    path_ = &fake(guest_addr::ArcProjectile_BuildArcPath, "Path").pops(8).does([this](GuestContext&, const FakeCall& k) {
      start_ = floats_at(k.args[0], 4);
      target_ = floats_at(k.args[1], 4);
    });
  }
  // Answers the bytes popped: five arguments of 4 bytes make 20.
  int setup(uint32_t creator) { return call_this(Entity322558_Setup, kEnt, creator, 10.0f, 11.0f, 12.0f, 1.0f); }
  FakeGuestFunction *item_ = nullptr, *query_ = nullptr, *setpos_ = nullptr, *creator_ = nullptr, *vec76_ = nullptr,
                    *path_ = nullptr;
  bool point_answers_ = true;
  std::vector<float> start_, target_;
};

TEST_F(ProjectileSetupTest, FullSetup) {
  EXPECT_EQ(setup(kCreator), 20);
  EXPECT_EQ(c.g_eax, 2u);
  // The order matters: SetPos has to come before Vector76, and the link before the motion record's
  // slot is called.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Item", "Query", "SetPos", "Attach", "Motion", "Link", "MotionSlot1",
                                                  "FromVector", "Vector76", "Mask", "Path"}));
  EXPECT_EQ(item_->call(0).args[0], 0x5C0000u);
  EXPECT_EQ(item_->call(0).args[1], 0x0200014Du);
  EXPECT_EQ(query_->call(0).ecx, kCreatorScene);
  EXPECT_EQ(query_->call(0).args[0], 0x1000001Bu);
  EXPECT_EQ(ld32(kEnt + 1088), 0x4242u);
  // The target is checked twice, here as stored in the object and below as handed to the path
  // builder.
  EXPECT_EQ(floats_at(kEnt + 1036, 4), (std::vector<float>{10.0f, 11.0f, 12.0f, 1.0f}));
  EXPECT_EQ(start_, (std::vector<float>{4.0f, 5.0f, 6.0f, 1.0f}));
  EXPECT_EQ(target_, (std::vector<float>{10.0f, 11.0f, 12.0f, 1.0f}));
  EXPECT_EQ(vec76_->call(0).arg_f32(0), 4.0f);  // seeded from the attachment point
  EXPECT_EQ(ld8(kScene + 128), 5u);
  // Masked, because the set-up ors these two bits into whatever the byte held.
  EXPECT_EQ(ld8(kMotion + 8) & 3, 3);
  EXPECT_EQ(ldf32(kEnt + 1096), 0.1f);
  EXPECT_EQ(ldf32(kEnt + 1100), 0.01f);
  EXPECT_EQ(ldf32(kEnt + 1020), 2.5f);
  // The fixture's clock of 100.0, stored beside the 2.5 that remains.
  EXPECT_EQ(ldf32(kEnt + 1024), 100.0f);
  EXPECT_EQ(ldf32(kEnt + 1028), 10.0f);
  EXPECT_EQ(floats_at(kItem + 76, 4), (std::vector<float>{1.0f, 1.0f, 1.0f, 0.1f}));
  EXPECT_EQ(ld8(kItem + 100) & 2, 2);
  EXPECT_EQ(ld8(kItem + 124), 0x13u);
}

TEST_F(ProjectileSetupTest, WithoutThePointTheFlightStartsAtTheCreator) {
  point_answers_ = false;
  // A null motion record is combined with the missing point to show that neither stops the set-up.
  creator_->returns(0);
  setup(kCreator);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(setpos_->count(), 0u);
  // The scene object stays at its own (7, 7, 7), while the path starts at the creator's (1, 2, 3).
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{7.0f, 7.0f, 7.0f, 1.0f}));
  EXPECT_EQ(start_, (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
  EXPECT_EQ(vec76_->count(), 0u);
}

TEST_F(ProjectileSetupTest, Failures) {
  // The nines reveal how far each refusal got: they survive a null creator but not a missing scene
  // object.
  put_floats(kEnt + 1036, {9, 9, 9, 9});
  EXPECT_EQ(setup(0u), 20);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ldf32(kEnt + 1036), 9.0f);
  st32(kEnt + 4, 0);
  setup(kCreator);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // The target was stored before the scene object was checked, but the serial was still 0 at that
  // moment.
  EXPECT_EQ(ldf32(kEnt + 1036), 10.0f);
  EXPECT_EQ(ld32(kEnt + 1088), 0u);
  st32(kEnt + 4, kScene);
  item_->returns(0);
  clear_calls();
  setup(kCreator);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // With a scene object present the serial is copied before the item is requested, so it remains
  // after that request fails.
  EXPECT_EQ(ld32(kEnt + 1088), 0x4242u);
  // Nothing may be attached or moved once the item is missing.
  EXPECT_EQ(call_log(), std::vector<std::string>{"Item"});
}

}  // namespace projectile_setup_test
