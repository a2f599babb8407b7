/*
 * Calls the WorldEntity332270 functions and the data word getter on objects laid out by hand in
 * guest memory, with fakes standing in for the functions they call. The value returned by
 * call_this is checked against the bytes of arguments the function pops, 16 for a position by
 * value and 4 for one pointer. Calls are then judged by their order in the log and by the
 * arguments and ECX each fake recorded, and stores by reading the object back.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_7/creature_fixture.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_world_entities_7.h"

namespace world_entity_332270_test {

using creature_fixture::kObj;
using Log = std::vector<std::string>;

constexpr uint32_t kArea = 0x590000;
constexpr uint32_t kChar = 0x570000;
constexpr uint32_t kCharVt = 0x571000;
constexpr uint32_t kRec = 0x5A0000;
constexpr uint32_t kNode = 0x5B0000;

class W332270Test : public creature_fixture::CreatureTest {};

TEST_F(W332270Test, Word) {
  st32(guest_data::Word34DD88, 0xCAFE);
  EXPECT_EQ(call_std(GetWord34DD88), 0);
  EXPECT_EQ(c.g_eax, 0xCAFEu);
}

TEST_F(W332270Test, AreaTest) {
  auto& test = fake(guest_addr::Character_TestFlags, "Test").pops(4).returns(0);
  auto& above = fake(guest_addr::PointListAsset_IsAboveMeanHeight, "Above")
                    .pops(4)
                    .does([](GuestContext& g, const FakeCall& k) {
                      // Compares the second float of the position, its Y, with a mean height of 5,
                      // so 4.0 goes on to the outline test and 6.0 stops here.
                      g.g_eax = ldf32(k.args[0] + 4) > 5.0f ? 1 : 0;
                    });
  // 0x77 is neither 0 nor 1, which shows that AL is passed on unchanged.
  auto& inside = fake(guest_addr::PointListAsset_TestPosition, "Inside").pops(4).returns(0x77);
  EXPECT_EQ(call_this(WorldEntity332270_TestPositionInArea, kObj, 1.0f, 4.0f, 2.0f, 0.0f), 16);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_TRUE(call_log().empty());
  st32(kObj + 1168, kArea);
  EXPECT_EQ(call_this(WorldEntity332270_TestPositionInArea, kObj, 1.0f, 4.0f, 2.0f, 0.0f), 16);
  EXPECT_EQ(c.al(), 0x77u);
  EXPECT_EQ(above.calls()[0].ecx, kArea);
  EXPECT_EQ(inside.calls()[0].ecx, kArea);
  clear_calls();
  EXPECT_EQ(call_this(WorldEntity332270_TestPositionInArea, kObj, 1.0f, 6.0f, 2.0f, 0.0f), 16);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(call_log(), (Log{"Above"}));
  st32(guest_data::ActiveCharacter, kChar);
  // 0x100 shares a bit with the mask 0x103 but has a zero low byte, so a check of AL alone would
  // miss it.
  test.returns(0x100);
  clear_calls();
  EXPECT_EQ(call_this(WorldEntity332270_TestPositionInArea, kObj, 1.0f, 4.0f, 2.0f, 0.0f), 16);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(call_log(), (Log{"Test"}));
  EXPECT_EQ(test.calls()[0].args[0], 0x103u);
}

TEST_F(W332270Test, ForwardContact) {
  st32(guest_data::ActiveCharacter, kChar);
  st32(kChar, kCharVt);
  st32(kCharVt + 4 * 121, 0x572000);
  auto& call = fake(0x572000, "slot121").pops(20);
  auto& s32 = slot(32, 4).returns(0x66);
  st32(kRec + 60, 0x11);
  EXPECT_EQ(call_this(WorldEntity332270_ForwardContactToCharacter, kObj, kRec), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kRec + 60), 0x13u);
  // Slot 32 must run first because its answer, 0x66, is the last argument of slot 121.
  EXPECT_EQ(call_log(), (Log{"slot32", "slot121"}));
  EXPECT_EQ(s32.calls()[0].args[0], 0u);
  const uint32_t want[5] = {0x20, 0, 1, kRec, 0x66};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(call.calls()[0].args[i], want[i]);
  EXPECT_EQ(call.calls()[0].ecx, kChar);
}

TEST_F(W332270Test, StoreTargetPoint) {
  put_floats(kRec, {1.0f, 2.0f, 3.0f, 4.0f});
  // A marker outside the stored vector, which must survive the call.
  st8(kObj + 560, 0x30);
  EXPECT_EQ(call_this(WorldEntity332270_StoreTargetPoint, kObj, kRec), 4);
  EXPECT_EQ(c.g_eax, kObj + 740);
  EXPECT_EQ(ld32(kObj + 736), kObj + 740);
  EXPECT_EQ(floats_at(kObj + 740, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(ld8(kObj + 560), 0x30);
}

TEST_F(W332270Test, ReadPlacement) {
  EXPECT_EQ(call_this(WorldEntity332270_ReadPlacement, kObj), 0);  // no node
  put_words(kObj + 1176, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
  stf32(kObj + 1200, 0.0f);
  st32(kObj + 16, kNode);
  put_words(kNode + 36, {0x44});
  // The words cross over: 52 goes to 1180, 56 to 1176 and 60 to 1184. The zero at 56 must leave
  // 1176 at its old value.
  put_words(kNode + 52, {0xA, 0, 0xC});
  stf32(kNode + 68, -0.0f);
  EXPECT_EQ(call_this(WorldEntity332270_ReadPlacement, kObj), 0);
  EXPECT_EQ(ld32(kObj + 952), 0x44u);
  EXPECT_EQ(ld32(kObj + 1180), 0xAu);
  EXPECT_EQ(ld32(kObj + 1176), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kObj + 1184), 0xCu);
  EXPECT_EQ(ld32(kObj + 1200), 0u);  // -0.0 equals the zero constant
  stf32(kNode + 68, 2.5f);
  EXPECT_EQ(call_this(WorldEntity332270_ReadPlacement, kObj), 0);
  EXPECT_EQ(ldf32(kObj + 1200), 2.5f);
  // NaN is unequal to zero, so it is copied.
  stf32(kNode + 68, std::nanf(""));
  EXPECT_EQ(call_this(WorldEntity332270_ReadPlacement, kObj), 0);
  EXPECT_TRUE(std::isnan(ldf32(kObj + 1200)));
}

}  // namespace world_entity_332270_test
