#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_world_entities_6.h"

namespace wandering_shooter_test {

constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kCharScene = 0x530000;
constexpr uint32_t kFn = 0x600000;

class ShooterTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kSelf, kVtable);
    st32(kSelf + 4, kScene);
    st32(kVtable + 4 * 41, kFn + 41);
    request = &fake(guest_addr::Object_RequestAnimationWithPhase, "Request").pops(12).returns(1);
  }
  FakeGuestFunction* request;
};

TEST_F(ShooterTest, CreateAndInit) {
  for (uint32_t entry : {guest_addr::WanderingShooter_Create, guest_addr::WanderingShooter_Create_Entry4C890}) {
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0x580000);
    fake(guest_addr::GameObject_Construct, "Ctor");
    auto& block = fake(guest_addr::ObjectParamBlock_ctor, "Block");
    st32(0x580000 + 1216, 9);
    EXPECT_EQ(icall_std(entry), 0);
    EXPECT_EQ(alloc.call(0).args[0], 1224u);
    EXPECT_EQ(block.call(0).ecx, 0x580000u + 1036);
    EXPECT_EQ(ld32(0x580000), guest_data::WanderingShooter_vtable);
    EXPECT_EQ(ld32(0x580000 + 1216), 0u);
  }
  fake(guest_addr::PhasedObject_ResetBlock, "Reset");
  auto& slot41 = fake(kFn + 41, "Slot41").returns(2);
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  auto& attach = fake(guest_addr::GameObject_EnsureAttachment, "Attach").pops(16);
  fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
  st32(kSelf + 16, kRecord);
  st8(kRecord + 36, 1);
  st32(kRecord + 52, 0x0B000000);
  put_words(kSelf + 1180, {9, 9, 9, 9});
  st32(kSelf + 1220, 9);
  EXPECT_EQ(call_this(WanderingShooter_Init, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kSelf + 1196), 0u);
  EXPECT_EQ(ld32(kSelf + 1180), 0u);
  EXPECT_EQ(ld32(kSelf + 1220), 0u);
  EXPECT_EQ(floats_at(kSelf + 1200, 4), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(mask.call(0).args[1], 1u);
  EXPECT_EQ(attach.call(0).args[2], 0x0200005Fu);
  st32(kRecord + 52, 0x0B000012);
  slot41.returns(7);
  put_floats(kSelf + 1200, {0, 0, 0, 0});
  EXPECT_EQ(call_this(WanderingShooter_Init, kSelf), 0);
  EXPECT_EQ(c.g_eax, 7u);
  EXPECT_EQ(ld32(kSelf + 1196), 0x0B000012u);
  EXPECT_EQ(floats_at(kSelf + 1200, 1)[0], 0.0f);
  st32(kSelf + 1216, 1);  // finished and kept finished by the record
  EXPECT_EQ(call_this(WanderingShooter_Init, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

TEST_F(ShooterTest, StrikesCountDownThenFinish) {
  stf32(guest_data::Float_2F0AA4, 0.5f);
  st32(kSelf + 1220, 1);
  struct Case { float recovery; uint32_t flags; uint8_t taken; uint32_t flags_after; uint32_t anim; };
  const Case cases[] = {
      {0.0f, 0x4, 1, 0x0, 0x09000028},  // one strike left: counted
      {0.0f, 0x4, 1, 0x1, 0x09000073},  // none left: finished
      {0.0f, 0x0, 0, 0x0, 0},
      {240.0f, 0x4, 0, 0x0, 0},         // still recovering: the strike is dropped
  };
  for (const Case& k : cases) {
    request->clear();
    stf32(kSelf + 1180, k.recovery);
    st32(kSelf + 1216, k.flags);
    EXPECT_EQ(call_this(WanderingShooter_ApplyStrike, kSelf), 0);
    EXPECT_EQ(c.al(), k.taken);
    EXPECT_EQ(ld32(kSelf + 1216), k.flags_after);
    ASSERT_EQ(request->count(), k.anim ? 1u : 0u);
    if (k.anim) {
      EXPECT_EQ(request->call(0).args[0], k.anim);
      EXPECT_EQ(request->call(0).arg_f32(1), -1000.0f);
      EXPECT_EQ(request->call(0).args[2], 0u);
    }
  }
  EXPECT_EQ(ld32(kSelf + 1220), 0u);
  EXPECT_EQ(call_this(WanderingShooter_MarkStruck, kSelf, 0u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kSelf + 1216) & 4, 4u);
}

TEST_F(ShooterTest, SmallRoutines) {
  auto& timer = fake(guest_addr::PhasedObject_RandomizeCountdown, "Timer");
  EXPECT_EQ(call_this(WanderingShooter_BeginAnim27, kSelf), 0);
  EXPECT_EQ(request->call(0).args[0], 0x09000027u);
  EXPECT_EQ(request->call(0).arg_f32(1), 1.0f);
  EXPECT_EQ(timer.call(0).ecx, kSelf);
  for (uint32_t flags : {0u, 2u}) {
    request->clear();
    fake(guest_addr::ActiveCharacter_TestFlags3, "Flags3").returns(flags);
    EXPECT_EQ(call_this(WanderingShooter_CheckCharacterFlags, kSelf), 0);
    EXPECT_EQ(c.al(), flags ? 1 : 0);
    EXPECT_EQ(request->count(), flags ? 1u : 0u);
  }
  struct Case { int32_t code; float phase; };
  for (const Case& k : {Case{0, 0}, Case{1, 1.0f}, Case{-2, -2.0f}}) {
    request->clear();
    auto& turn = fake(guest_addr::Object_HeadingSectorToPoint, "Turn").pops(16).returns(static_cast<uint32_t>(k.code));
    EXPECT_EQ(call_this(WanderingShooter_TurnTowards, kSelf, 1.0f, 2.0f, 3.0f, 4.0f), 16);
    EXPECT_EQ(c.al(), k.code ? 1 : 0);
    EXPECT_EQ(turn.call(0).arg_f32(2), 3.0f);
    ASSERT_EQ(request->count(), k.code ? 1u : 0u);
    if (k.code) {
      EXPECT_EQ(request->call(0).args[0], 0x09000085u);
      EXPECT_EQ(request->call(0).arg_f32(1), k.phase);
    }
  }
  constexpr uint32_t kMessage = 0x590000;
  for (uint32_t event : {0x16000004u, 0x16000023u}) {
    st32(kMessage + 12, event);
    st32(kSelf + 592, 5);
    EXPECT_EQ(call_this(Object_StoreEventId, kSelf, kMessage, 0u), 8);
    EXPECT_EQ(c.g_eax, event == 0x16000004u ? 2u : 0u);
    EXPECT_EQ(ld32(kSelf + 588), event);
    EXPECT_EQ(ld32(kSelf + 592), 0u);
  }
}

TEST_F(ShooterTest, FiresFromTheLaunchPointOrAhead) {
  st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  put_floats(kCharScene + 200, {7.0f, 8.0f, 9.0f, 1.0f});
  put_floats(kScene + 200, {10.0f, 1.0f, 20.0f, 1.0f});
  stf32(kScene + 220, 0.0f);  // yaw 0: ahead is -z
  stf32(guest_data::Float_2FD954, 3.0f);
  stf32(guest_data::FloatFour, 4.0f);
  std::vector<float> launch;
  std::vector<uint32_t> words;
  auto& spawn = fake(guest_addr::SpawnConfiguredEntity, "Spawn").does([&](GuestContext&, const FakeCall& q) {
    launch = floats_at(q.args[0] + 4, 4);
    words.clear();
    for (uint32_t i = 0; i < 16; ++i) words.push_back(ld32(q.args[0] + 4 * i));
  });
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(0);
  EXPECT_EQ(call_this(WanderingShooter_FireAtCharacter, kSelf), 0);
  EXPECT_EQ(spawn.call(0).args[1], 0x28u);
  EXPECT_EQ(launch, (std::vector<float>{10.0f, 5.0f, 17.0f, 1.0f}));
  EXPECT_EQ(words[0], kScene);
  EXPECT_EQ(std::bit_cast<float>(words[5]), 200.0f);
  EXPECT_EQ(std::bit_cast<float>(words[6]), 7.0f);
  EXPECT_EQ(words[10], 0x010000EBu);
  EXPECT_EQ(words[11], 0x0200009Du);
  EXPECT_EQ(words[12], 0x01000040u);
  EXPECT_EQ(words[13], 0x04000098u);
  EXPECT_EQ(words[14], 0u);
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does([](GuestContext& g, const FakeCall& q) {
    stf32(q.args[1], 1.0f);
    stf32(q.args[1] + 4, 2.0f);
    stf32(q.args[1] + 8, 3.0f);
    stf32(q.args[1] + 12, 0.5f);
    g.g_eax = 1;
  });
  call_this(WanderingShooter_FireAtCharacter, kSelf);
  EXPECT_EQ(launch, (std::vector<float>{1.0f, 2.0f, 3.0f, 0.5f}));
}

}  // namespace wandering_shooter_test
