#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_objects_7.h"

namespace child_spawner_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kModel = 0x520000;
constexpr uint32_t kChild = 0x530000;

class ChildSpawnerTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj + 4, kScene);
    put_words(kObj + 1020, {9, 9, 9, 9});
    put_words(kObj + 1044, {9, 9});
    attach_ = &fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(kModel);
    rate_ = &fake(guest_addr::RateNode_SetRate, "Rate").pops(4);
    mask_ = &fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
    create_ = &fake(guest_addr::Pickup_Create4200006D, "Create").returns(kChild).does([this](GuestContext&, const FakeCall& k) {
      seen_ = floats_at(k.args[0], 4);
    });
    link_ = &fake(guest_addr::ListNode_InsertAfterIfUnlinked, "Link").pops(4);
  }
  std::vector<float> seen_;
  FakeGuestFunction* attach_ = nullptr;
  FakeGuestFunction* rate_ = nullptr;
  FakeGuestFunction* mask_ = nullptr;
  FakeGuestFunction* create_ = nullptr;
  FakeGuestFunction* link_ = nullptr;
};

TEST_F(ChildSpawnerTest, SetupWritesTheDefaults) {
  EXPECT_EQ(call_this(ChildSpawner_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(attach_->call(0).ecx, kObj);
  std::vector<uint32_t> args(attach_->call(0).args, attach_->call(0).args + 5);
  EXPECT_EQ(args, (std::vector<uint32_t>{0x0200019C, 0x01000088, 0, 0, 1}));
  EXPECT_EQ(rate_->call(0).ecx, kModel);
  EXPECT_EQ(rate_->call(0).arg_f32(0), 60.0f);
  EXPECT_EQ(mask_->call(0).ecx, kScene);
  EXPECT_EQ(mask_->call(0).args[0], guest_data::AssetManager);
  EXPECT_EQ(mask_->call(0).args[1], 3u);
  EXPECT_EQ(ld32(kObj + 1020), 0u);
  EXPECT_EQ(ld32(kObj + 1024), 0x5000001Bu);
  EXPECT_EQ(ld32(kObj + 1028), 0u);
  EXPECT_EQ(floats_at(kObj + 1032, 1), (std::vector<float>{10.0f}));
  EXPECT_EQ(ld32(kObj + 1044), 0xFFFFFFFFu);
  EXPECT_EQ(ld8(kObj + 1048), 0u);
}

TEST_F(ChildSpawnerTest, SetupFailsWithoutSceneOrModel) {
  st32(kObj + 4, 0);
  EXPECT_EQ(call_this(ChildSpawner_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(attach_->count(), 0u);
  st32(kObj + 4, kScene);
  attach_->returns(0);
  EXPECT_EQ(call_this(ChildSpawner_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(rate_->count(), 0u);
  EXPECT_EQ(ld32(kObj + 1024), 9u);
  EXPECT_EQ(ld8(kObj + 1048), 9u);
}

TEST_F(ChildSpawnerTest, SpawnChild) {
  st32(kObj + 1024, 0x5000001B);
  EXPECT_EQ(call_this(ChildSpawner_SpawnChild, kObj, 1.0f, 2.0f, 3.0f, 4.0f), 16);
  EXPECT_EQ(c.g_eax & 0xFF, 1u);
  EXPECT_EQ(seen_, (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(create_->call(0).args[1], 0x100u);
  EXPECT_EQ(create_->call(0).args[2], 1u);
  EXPECT_EQ(create_->call(0).args[3], 0u);
  EXPECT_EQ(link_->call(0).ecx, kObj + 884);
  EXPECT_EQ(link_->call(0).args[0], kChild + 884);
  create_->returns(0);
  EXPECT_EQ(call_this(ChildSpawner_SpawnChild, kObj, 1.0f, 2.0f, 3.0f, 4.0f), 16);
  EXPECT_EQ(c.g_eax & 0xFF, 0u);
  EXPECT_EQ(link_->count(), 1u);
  st32(kObj + 1024, 0x5000001C);
  EXPECT_EQ(call_this(ChildSpawner_SpawnChild, kObj, 1.0f, 2.0f, 3.0f, 4.0f), 16);
  EXPECT_EQ(c.g_eax & 0xFF, 0u);
  EXPECT_EQ(create_->count(), 2u);
}

TEST_F(ChildSpawnerTest, AddKeyedEntryUsesTheEmbeddedArray) {
  auto& add = fake(guest_addr::KeyedArray16_AddUnique, "Add").pops(12).returns(0x77);
  st16(kScene + 100, 0x0101);
  EXPECT_EQ(call_this(SceneObject_AddKeyedEntry, kScene, 0x11u, 0x22u, 0x33u), 12);
  EXPECT_EQ(c.g_eax, 0x77u);
  EXPECT_EQ(ld32(kScene + 96), kScene + 356);
  EXPECT_EQ(ld16(kScene + 100), 0x0181u);
  EXPECT_EQ(add.call(0).ecx, kScene + 356);
  std::vector<uint32_t> args(add.call(0).args, add.call(0).args + 3);
  EXPECT_EQ(args, (std::vector<uint32_t>{0x11, 0x22, 0x33}));
}

}  // namespace child_spawner_test
