#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"

namespace placed_small_objects_test {

constexpr uint32_t kObj = 0x500000;

class PlacedSmallObjectsTest : public GuestTest {};

TEST_F(PlacedSmallObjectsTest, KeyedConstructorsAndCreators) {
  auto& base = fake(guest_addr::SmallObject_ctor, "SmallObject_ctor");
  struct Case {
    GuestFn ctor, create;
    uint32_t vtable;
  } cases[] = {{KeyedSmallObjectA_Construct, KeyedSmallObjectA_Create, guest_data::KeyedSmallObject302E78_vtable},
               {KeyedSmallObjectB_Construct, KeyedSmallObjectB_Create_5A860, guest_data::KeyedSmallObject3055D8_vtable}};
  for (const Case& k : cases) {
    EXPECT_EQ(call_this(k.ctor, kObj, 0x010000A2u, 4u, 5u, 7u), 16);
    EXPECT_EQ(c.g_eax, kObj);
    EXPECT_EQ(base.calls().back().ecx, kObj);
    EXPECT_EQ(ld32(kObj), k.vtable);
    EXPECT_EQ(ld32(kObj + 220), 0x010000A2u);
    EXPECT_EQ(ld32(kObj + 140), 4u);
    EXPECT_EQ(ld32(kObj + 144), 5u);
    EXPECT_EQ(ld32(kObj + 224), 7u);
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
    size_t before = base.calls().size();
    call_std(k.create);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(alloc.call(0).args[0], 296u);
    EXPECT_EQ(base.calls().size(), before);
    alloc.returns(0x510000);
    st32(0x510000 + 220, 0x99);
    call_std(k.create);
    EXPECT_EQ(c.g_eax, 0x510000u);
    EXPECT_EQ(ld32(0x510000), k.vtable);
    EXPECT_EQ(ld32(0x510000 + 220), 0x99u);
  }
}

TEST_F(PlacedSmallObjectsTest, AccessorsActivationAndDestructor) {
  st32(guest_data::StaticWord349148, 1);
  st32(guest_data::StaticWord34914C, 2);
  st32(guest_data::StaticWord349160, 3);
  struct Case {
    GuestFn fn;
    uint32_t want;
  } cases[] = {{GetStaticWord349148, 1}, {GetStaticWord34914C, 2}, {GetStaticRecord349150, guest_data::StaticRecord349150},
               {GetStaticWord349160, 3}, {GetStaticRecord349164, guest_data::StaticRecord349164}};
  for (const Case& k : cases) {
    EXPECT_EQ(call_this(k.fn, kObj), 0);
    EXPECT_EQ(c.g_eax, k.want);
  }
  auto& flag = fake(guest_addr::SetProgressFlag, "SetProgressFlag").pops(4);
  auto& act = fake(guest_addr::SmallObject_Activate23d90, "Activate").returns(6);
  EXPECT_EQ(call_this(KeyedSmallObject_ActivateWithFlag, kObj), 0);
  EXPECT_EQ(c.g_eax, 6u);
  EXPECT_EQ(flag.call(0).ecx, guest_data::ProgressFlags);
  EXPECT_EQ(flag.call(0).args[0], 0x4400013Cu);
  EXPECT_EQ(act.call(0).ecx, kObj);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"SetProgressFlag", "Activate"}));
  auto& d = fake(guest_addr::GameObject_Destruct, "GameObject_Destruct");
  EXPECT_EQ(call_this(PlacedObject_Destruct, kObj), 0);
  EXPECT_EQ(d.call(0).ecx, kObj);
}

}  // namespace placed_small_objects_test
