#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_5.h"

namespace resource_spawners_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kList = 0x510000;
constexpr uint32_t kListVt = 0x5E0000;

class ResourceSpawnersTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kList, kListVt);
    put_vtable(kListVt, {0x5E1000});
    del_ = &fake(0x5E1000, "Delete").pops(4);
    base_ = &fake(guest_addr::GameObject_Destruct, "Base");
  }
  FakeGuestFunction* del_ = nullptr;
  FakeGuestFunction* base_ = nullptr;
};

TEST_F(ResourceSpawnersTest, DestructorsDeleteThePointList) {
  uint32_t fs0 = ld32(c.g_fs_base);
  st32(kObj + 1032, kList);
  EXPECT_EQ(call_this(ResourceSpawnerA_Destruct, kObj), 0);
  EXPECT_EQ(ld32(kObj), guest_data::ThreeTimerObject_vtable);
  EXPECT_EQ(del_->call(0).ecx, kList);
  EXPECT_EQ(del_->call(0).args[0], 1u);
  EXPECT_EQ(ld32(kObj + 1032), kList);  // A keeps the word
  EXPECT_EQ(base_->call(0).ecx, kObj);
  EXPECT_EQ(call_this(ResourceSpawnerB_Destruct, kObj), 0);
  EXPECT_EQ(ld32(kObj), guest_data::TwoModeAttacker_vtable);
  EXPECT_EQ(ld32(kObj + 1032), 0u);  // B clears it
  EXPECT_EQ(call_this(ResourceSpawnerB_Destruct, kObj), 0);
  EXPECT_EQ(del_->count(), 2u);
  EXPECT_EQ(base_->count(), 3u);
  EXPECT_EQ(ld32(c.g_fs_base), fs0);
}

TEST_F(ResourceSpawnersTest, DeletingDestructors) {
  st32(kObj + 1032, 0);
  expect_deleting_dtor(ResourceSpawnerA_DeletingDestruct, guest_addr::MemFree, kObj,
                       [&](uint32_t, uint32_t) { EXPECT_EQ(call_log()[0], "Base"); });
  expect_deleting_dtor(ResourceSpawnerB_DeletingDestruct, guest_addr::MemFree, kObj,
                       [&](uint32_t, uint32_t) { EXPECT_EQ(call_log()[0], "Base"); });
}

}  // namespace resource_spawners_test
