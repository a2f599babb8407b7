/*
 * Checks the searches for the nearest object and some small queries of the character against
 * objects laid out at chosen distances. A faked finder hands out a fixed list one object at a
 * time, since the searches continue from the object they got last. The other engine calls are
 * faked with plain answers. Where a test must tell whether a result was written, the output memory
 * is filled with 9s first.
 */
#include "title/game/character_base/character_object.h"

#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

namespace object_search_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kObjA = 0x520000;
constexpr uint32_t kObjB = 0x530000;
constexpr uint32_t kObjC = 0x540000;
constexpr uint32_t kNode = 0x550000;
constexpr uint32_t kOut = 0x560000;

class ObjectSearchTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    // With the character at the origin, the squared length of a position is its squared distance.
    put_floats(kScene + 200, {0, 0, 0, 1});
    place(kObjA, {3, 0, 0, 1});   // 9
    place(kObjB, {0, 2, 0, 1});   // 4
    place(kObjC, {0, 0, -2, 1});  // 4, after B
  }
  void place(uint32_t obj, std::initializer_list<float> pos) {
    st32(obj + 4, obj + 0x1000);
    put_floats(obj + 0x1000 + 200, pos);
  }
  // The third argument is the object to continue after: 0 gives the first, A gives B, and the last
  // one gives 0, which ends the search loop. The list is captured by value because the fake runs
  // after this method has returned.
  FakeGuestFunction& objects(std::vector<uint32_t> list) {
    return fake(guest_addr::AssetManager_FindObjectByKeys, "Find").pops(16).does(
        [list](GuestContext& g, const FakeCall& k) {
          uint32_t next = 0;
          if (k.args[2] == 0) {
            next = list.empty() ? 0 : list[0];
          } else {
            // Written as i + 1 < size() because size() - 1 would wrap around on an empty list.
            for (size_t i = 0; i + 1 < list.size(); ++i) {
              if (list[i] == k.args[2]) next = list[i + 1];
            }
          }
          g.g_eax = next;
        });
  }
};

TEST_F(ObjectSearchTest, NearestWithKey) {
  auto& find = objects({kObjA, kObjB, kObjC});
  EXPECT_EQ(call_this(Character_FindNearestObjectWithKey, kChar, 0x41000010u, 0u), 8);
  EXPECT_EQ(c.g_eax, kObjB);  // B and C tie: the earlier wins
  EXPECT_EQ(find.call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(find.call(0).args[0], 0x41000010u);
  EXPECT_EQ(find.call(0).args[1], 0x42000001u);
  // One call each for A, B and C, and one for the 0 that ends the walk.
  EXPECT_EQ(find.count(), 4u);
  // From a given point.
  put_floats(kOut, {3, 0, 0.5f, 0});
  // Squared distances from (3, 0, 0.5) are 0.25 for A, 13.25 for B and 15.25 for C.
  call_this(Character_FindNearestObjectWithKey, kChar, 0x41000010u, kOut);
  EXPECT_EQ(c.g_eax, kObjA);
  // None, and NaN distances never win.
  objects({});
  call_this(Character_FindNearestObjectWithKey, kChar, 0x41000010u, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  objects({kObjA});
  st32(kObjA + 0x1000 + 200, 0x7FC00000u);
  call_this(Character_FindNearestObjectWithKey, kChar, 0x41000010u, 0u);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(ObjectSearchTest, NearestKind99) {
  auto& find = objects({kObjA, kObjB, kObjC});
  st32(kObjB + 16, kNode);
  st32(kNode + 52, 0x1111);
  st32(kNode + 56, 0x2222);
  put_words(kOut, {9, 9, 9, 9, 9, 9, 9});
  EXPECT_EQ(call_this(Character_FindNearestKind99Object, kChar, kOut, kOut + 16), 8);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(find.call(0).args[0], 0x41000099u);
  EXPECT_EQ(find.call(1).args[2], kObjA);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{0, 2, 0, 1}));
  // The first info word repeats the Y of the found position.
  EXPECT_EQ(ldf32(kOut + 16), 2.0f);
  EXPECT_EQ(ld32(kOut + 20), 0x1111u);
  EXPECT_EQ(ld32(kOut + 24), 0x2222u);
  // The nearest has no ResourceNode: nothing, even though a farther one has.
  st32(kObjB + 16, 0);
  st32(kObjA + 16, kNode);
  put_words(kOut, {9, 9, 9, 9, 9, 9, 9});
  call_this(Character_FindNearestKind99Object, kChar, kOut, kOut + 16);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(kOut), 9u);
  // The first object is taken without a comparison, even at a NaN distance.
  objects({kObjA});
  st32(kObjA + 0x1000 + 200, 0x7FC00000u);
  call_this(Character_FindNearestKind99Object, kChar, kOut, kOut + 16);
  // The search by key answers 0 for this same list. A still has its ResourceNode from the step
  // above; without it AL would be 0 here too.
  EXPECT_EQ(c.al(), 1u);
}

// The fake fills the node buffer in both halves and just the return value changes. On 0 the method
// must ignore the 2.5, answer 1.0 and leave the 7.0 at +1832 alone.
TEST_F(ObjectSearchTest, AttachmentValue) {
  auto& query = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does(
      [](GuestContext&, const FakeCall& k) { stf32(k.args[1] + 4, 2.5f); });
  query.returns(1);
  EXPECT_EQ(call_this(Character_QueryAttachmentValue, kChar), 0);
  EXPECT_EQ(c.fpop(), 2.5);
  EXPECT_EQ(ldf32(kChar + 1832), 2.5f);
  EXPECT_EQ(query.call(0).ecx, kScene);
  EXPECT_EQ(query.call(0).args[0], 0x10000028u);
  EXPECT_EQ(query.call(0).args[2], 4u);
  EXPECT_EQ(query.call(0).args[3], 0u);
  query.returns(0);
  stf32(kChar + 1832, 7.0f);
  call_this(Character_QueryAttachmentValue, kChar);
  EXPECT_EQ(c.fpop(), 1.0);
  EXPECT_EQ(ldf32(kChar + 1832), 7.0f);
}

TEST_F(ObjectSearchTest, ValueToVectorY) {
  auto& value = fake(guest_addr::GameObject_QueryValue836, "Value").returns_st0(4.5);
  put_words(kOut, {9, 9, 9, 9});
  // AL starts at 0, so the 1 checked below must come from the method.
  c.g_eax = 0;
  EXPECT_EQ(call_std(ObjectValueToVectorY, kObjA, kOut), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(value.call(0).ecx, kObjA);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{0, 4.5f, 0, 0}));
}

TEST_F(ObjectSearchTest, SecondAttachment) {
  constexpr uint32_t kFirst = 0x570000;
  constexpr uint32_t kSecond = 0x580000;
  // Links point to the node 4 bytes into an item, so kSecond + 4 means the item kSecond. A head of
  // 4 means item 0 and counts as no item, although its next word is set.
  const struct { uint32_t head, next, want; } cases[] = {
      {0, 0, 0}, {kFirst + 4, 0, 0}, {kFirst + 4, kSecond + 4, kSecond}, {4, kSecond + 4, 0}};
  for (const auto& k : cases) {
    st32(kScene + 316, k.head);
    if (k.head != 0) st32(k.head + 4, k.next);
    c.g_eax = 0x99;
    EXPECT_EQ(call_this(Character_GetSecondAttachment, kChar), 0);
    EXPECT_EQ(c.g_eax, k.want) << k.head;
  }
}

TEST_F(ObjectSearchTest, SmallObjectState) {
  constexpr uint32_t kSmall = 0x590000;
  auto& small = fake(guest_addr::FindSmallObjectAtCharacter, "Small").returns(kSmall);
  // Both words must match: state 3 alone or sub-state 1 alone is not enough.
  const struct { uint32_t state, sub; uint8_t want; } cases[] = {{3, 1, 1}, {3, 0, 0}, {2, 1, 0}};
  for (const auto& k : cases) {
    st32(kSmall + 140, k.state);
    st32(kSmall + 144, k.sub);
    EXPECT_EQ(call_std(IsSceneState3Sub1), 0);
    EXPECT_EQ(c.al(), k.want);
  }
  EXPECT_EQ(small.call(0).args[0], 0u);
  small.returns(0);
  call_std(IsSceneState3Sub1);
  EXPECT_EQ(c.al(), 0u);
}

}  // namespace object_search_test
