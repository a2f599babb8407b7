#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_3.h"

namespace placed_creators_test {

constexpr uint32_t kObj = 0x500000;

class PlacedCreatorsTest : public GuestTest {};

TEST_F(PlacedCreatorsTest, EachCreatorAllocatesItsSizeAndStoresItsDefaults) {
  stf32(guest_data::GameClock, 6.5f);
  struct Word {
    uint32_t off, value;
  };
  struct Case {
    GuestFn fn;
    uint32_t size, base, vtable;
    bool timer;
    std::vector<Word> words;
  } cases[] = {
      {TimedPairObject_Create, 1184, guest_addr::TimedObject_Construct, guest_data::TimedPairObject_vtable, false,
       {{1176, 0}, {1180, bits(4.0f)}}},
      {RateObjectA_Create, 1028, guest_addr::GameObject_Construct, guest_data::RateObjectA_vtable, false,
       {{1020, bits(0.02f)}, {1024, 0}}},
      {ArcRateObject_Create, 1032, guest_addr::GameObject_Construct, guest_data::ArcRateObject_vtable, false,
       {{1020, 0xA5A50002u}, {1024, bits(0.05f)}, {1028, bits(3.1415927f)}}},
      {RateObjectB_Create, 1028, guest_addr::GameObject_Construct, guest_data::RateObjectB_vtable, false,
       {{1020, bits(0.01f)}, {1024, 0}}},
      {TimedRateObjectA_Create, 1192, guest_addr::TimedObject_Construct, guest_data::TimedRateObjectA_vtable, false,
       {{1176, bits(0.01f)}, {1180, 0}, {1184, 0}, {1188, bits(2.0f)}}},
      {TimedRateObjectB_Create, 1188, guest_addr::TimedObject_Construct, guest_data::TimedRateObjectB_vtable, false,
       {{1176, 0}, {1180, bits(0.01f)}, {1184, bits(0.5f)}}},
      {TimerArcObject_Create, 1068, guest_addr::GameObject_Construct, guest_data::TimerArcObject_vtable, true,
       {{1060, bits(4.0f)}, {1064, bits(0.7853982f)}}},
      {TimerObjectA_Create, 1060, guest_addr::GameObject_Construct, guest_data::TimerObjectA_vtable, true, {}},
      {IdHolderObjectA_Create, 1028, guest_addr::GameObject_Construct, guest_data::IdHolderObjectA_vtable, false,
       {{1020, 0}, {1024, 0x040000B7u}}},
      {IdHolderObjectB_Create, 1028, guest_addr::GameObject_Construct, guest_data::IdHolderObjectB_vtable, false,
       {{1020, 0}, {1024, 0x040000B7u}}},
      {TimerVariantObject_Create, 1040, guest_addr::GameObject_Construct, guest_data::TimerVariantObject_vtable, true,
       {{1028, 0}, {1032, 0x020000E2u}, {1036, 0}}},
      {TimerIdObjectA_Create, 1032, guest_addr::GameObject_Construct, guest_data::TimerIdObjectA_vtable, true,
       {{1028, 0xFFFFFFFFu}}},
      {TimerIdObjectB_Create, 1036, guest_addr::GameObject_Construct, guest_data::TimerIdObjectB_vtable, true,
       {{1028, 0xFFFFFFFFu}, {1032, bits(8.0f)}}},
  };
  for (const Case& k : cases) {
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
    auto& base = fake(k.base, "Base");
    call_std(k.fn);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_TRUE(base.calls().empty());
    EXPECT_EQ(alloc.call(0).args[0], k.size);
    EXPECT_EQ(alloc.call(0).args[1], 0u);
    alloc.returns(kObj);
    for (uint32_t off = 1020; off < 1200; off += 4) st32(kObj + off, 0xA5A5A5A5u);
    call_std(k.fn);
    EXPECT_EQ(c.g_eax, kObj);
    EXPECT_EQ(base.call(0).ecx, kObj);
    EXPECT_EQ(ld32(kObj), k.vtable);
    for (const Word& w : k.words) EXPECT_EQ(ld32(kObj + w.off), w.value) << k.size << " +" << w.off;
    if (k.timer) {
      EXPECT_EQ(floats_at(kObj + 1020, 2), (std::vector<float>{0.0f, 6.5f})) << k.size;
    }
  }
}

}  // namespace placed_creators_test
