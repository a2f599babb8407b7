/*
 * Runs the guest routines that link an object to a scene object, change the linked object's flag
 * word and turn a code or flag into a slot number. The fixture lays out guest memory, and fakes
 * stand at the addresses the routines call, logging names in call order and keeping arguments. A
 * test fills memory and tables, calls a routine through call_this or call_std, then compares EAX
 * or AL, the changed memory and the log. The number these helpers return is compared with the
 * argument bytes the routine must remove, 4 per argument.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_interface/object_interface_test_support.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_scene_setters.h"

namespace linked_objects_test {

using namespace object_interface_support;

constexpr uint32_t kLinked = 0x530000;
constexpr uint32_t kMade = 0x531000;
constexpr uint32_t kDefaultCreator = 0x5E0000;
constexpr uint32_t kModeCreator = 0x5E0100;

// The body of case k of LinkSlotFromCode (bodies lie in the order 0..7, none).
uint32_t body(uint32_t k) { return guest_addr::LinkSlotFromCode + 0x10 + 4 * k; }

// Gives the tests an object with a model, two creator addresses, a filled jump table and a link
// setter whose effect can be read back from the scene object.
class LinkedObjectsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object_with_model();
    // The two globals hold addresses, so a test reaches a creator by placing a fake at
    // kDefaultCreator or kModeCreator.
    st32(guest_data::LinkedObjectDefaultCreator, kDefaultCreator);
    st32(guest_data::LinkedObjectModeCreator, kModeCreator);
    // Table entry i names the body of case 8 - i: the case is the body's rank, not the index.
    for (uint32_t i = 0; i < 9; ++i) st32(guest_data::LinkSlotFromCode_JumpTable + 4 * i, body(8 - i));
    link_ = &fake(guest_addr::SceneObject_SetLink328, "Link").pops(4).does(
        [](GuestContext& g, const FakeCall& k) {
          // The fake does the store itself, because the tests read the link back from +328 of the
          // scene object. It also answers with the linked object, which LinkObject is expected to
          // pass on in EAX.
          st32(k.ecx + 328, k.args[0]);
          g.g_eax = k.args[0];
        });
  }
  uint8_t slot_of_code(uint32_t code) {
    EXPECT_EQ(call_std(LinkSlotFromCode, code), 4);
    return c.al();
  }
  FakeGuestFunction* link_;
};

TEST_F(LinkedObjectsTest, LinkObjectMakesADefaultOneOnlyForZero) {
  auto& creator = fake(kDefaultCreator, "Creator").returns(kMade);
  EXPECT_EQ(call_this(GameObject_LinkObject, kObj, kLinked), 4);
  EXPECT_EQ(c.g_eax, kLinked);
  EXPECT_TRUE(creator.calls().empty());
  EXPECT_EQ(ld32(kScene + 328), kLinked);
  // A zero argument asks for the default creator, whose result then goes through the same setter,
  // so the log gains "Creator" before the second "Link".
  EXPECT_EQ(call_this(GameObject_LinkObject, kObj, 0u), 4);
  EXPECT_EQ(c.g_eax, kMade);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Link", "Creator", "Link"}));
  EXPECT_EQ(link_->call(1).ecx, kScene);
  EXPECT_EQ(ld32(kScene + 328), kMade);
}

TEST_F(LinkedObjectsTest, FlagCalls) {
  st32(kScene + 328, kLinked);
  st16(kLinked + 8, 0x0101);
  put_words(kLinked + 124, {5, 6});
  EXPECT_EQ(call_this(GameObject_ResetLinkedObject, kObj), 0);
  // The reset adds bit 0x20 and keeps the bits already there: 0x0101 becomes 0x0121.
  EXPECT_EQ(ld16(kLinked + 8), 0x0121u);
  EXPECT_EQ(ld32(kLinked + 124), 0u);
  EXPECT_EQ(ld32(kLinked + 128), 0u);
  EXPECT_EQ(call_this(GameObject_SetLinkedWordBits, kObj, 0xFFFF8400u), 4);
  // Only the low 16 bits of the argument count: 0x0121 | 0x8400 = 0x8521.
  EXPECT_EQ(ld16(kLinked + 8), 0x8521u);
  EXPECT_EQ(call_this(GameObject_ClearLinkedWordBits, kObj, 0x00010501u), 4);
  // Clearing 0x0501 from 0x8521 leaves 0x8020; the word at +10 must stay untouched by the upper
  // half of either argument.
  EXPECT_EQ(ld16(kLinked + 8), 0x8020u);
  EXPECT_EQ(ld16(kLinked + 10), 0u);
  // Without a linked object nothing is written.
  st32(kScene + 328, 0);
  EXPECT_EQ(call_this(GameObject_ResetLinkedObject, kObj), 0);
  EXPECT_EQ(call_this(GameObject_SetLinkedWordBits, kObj, 0xFFFFu), 4);
  EXPECT_EQ(call_this(GameObject_ClearLinkedWordBits, kObj, 0xFFFFu), 4);
  EXPECT_EQ(ld16(8), 0u);
}

TEST_F(LinkedObjectsTest, SlotFromCodeFollowsTheTables) {
  // Code c reads the byte table at c; entry i names case 8 - i.
  st8(guest_data::LinkSlotFromCode_CaseIndex + 1, 8);    // case 0
  st8(guest_data::LinkSlotFromCode_CaseIndex + 2, 1);    // case 7
  st8(guest_data::LinkSlotFromCode_CaseIndex + 128, 5);  // case 3
  st8(guest_data::LinkSlotFromCode_CaseIndex + 64, 0);   // case 8: none
  EXPECT_EQ(slot_of_code(1), 0u);
  EXPECT_EQ(slot_of_code(2), 7u);
  // The low byte of 0x7780 is 0x80 = 128, whose table byte 5 leads to case 8 - 5 = 3.
  EXPECT_EQ(slot_of_code(0x7780), 3u);  // only the low byte counts
  EXPECT_EQ(slot_of_code(64), 0xFFu);
  EXPECT_EQ(slot_of_code(0), 0xFFu);
  EXPECT_EQ(slot_of_code(129), 0xFFu);
  EXPECT_EQ(slot_of_code(255), 0xFFu);
}

// Exactly one bit among bits 8 to 15 gives a slot, the bit number less 8: 0x0800 is bit 11, so
// slot 3. Bits outside that byte are ignored (0x80FF gives 7, 0x10100 gives 0), while two bits
// (0x0300) or none give 0xFF.
TEST_F(LinkedObjectsTest, SlotFromHighByteFlag) {
  struct Case {
    uint32_t flag;
    uint8_t slot;
  } cases[] = {{0x0100, 0}, {0x0200, 1}, {0x0400, 2}, {0x0800, 3}, {0x1000, 4}, {0x2000, 5},
               {0x4000, 6}, {0x8000, 7}, {0x80FF, 7}, {0x10100, 0}, {0x0300, 0xFF}, {0x00FF, 0xFF},
               {0, 0xFF}};
  for (const Case& k : cases) {
    EXPECT_EQ(call_std(SlotFromHighByteFlag, k.flag), 4);
    EXPECT_EQ(c.al(), k.slot) << std::hex << k.flag;
  }
}

TEST_F(LinkedObjectsTest, CreateLinkedObject) {
  st8(guest_data::LinkSlotFromCode_CaseIndex + 3, 2);  // case 6
  auto& def = fake(kDefaultCreator, "Default").returns(kMade);
  auto& mode = fake(kModeCreator, "Mode").returns(kMade);
  auto& place = fake(guest_addr::MotionBody_QueryShape, "Place").pops(4);
  // A code without a slot: 1, the link stays.
  st32(kScene + 328, kLinked);
  EXPECT_EQ(call_this(GameObject_CreateLinkedObject, kObj, 0u, 0u), 8);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kScene + 328), kLinked);
  EXPECT_TRUE(call_log().empty());
  // Mode 0: the default creator.
  st8(kMade + 8, 0x01);
  // The mode 0x100 still counts as mode 0, so bit 8 plays no part in the choice of creator.
  EXPECT_EQ(call_this(GameObject_CreateLinkedObject, kObj, 3u, 0x100u), 8);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Default", "Link", "Place"}));
  EXPECT_EQ(ld32(kScene + 328), kMade);
  // Bit 0x08 is added to the 0x01 stored before the call, and the slot 6 found for code 3 goes to
  // +140.
  EXPECT_EQ(ld8(kMade + 8), 0x09u);
  EXPECT_EQ(ld16(kMade + 140), 6u);
  EXPECT_EQ(place.call(0).ecx, kMade);
  EXPECT_EQ(place.call(0).args[0], 4u);
  // Another mode: the second creator; a failing creator clears the link.
  mode.returns(0);
  EXPECT_EQ(call_this(GameObject_CreateLinkedObject, kObj, 3u, 1u), 8);
  // EAX tells the three outcomes apart: 1 for no slot, 2 for an object made, 0 for a creator that
  // gave none. In the last case nothing is placed, so the "Place" count stays at 1.
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(mode.calls().size(), 1u);
  EXPECT_EQ(def.calls().size(), 1u);
  EXPECT_EQ(ld32(kScene + 328), 0u);
  EXPECT_EQ(place.calls().size(), 1u);
}

}  // namespace linked_objects_test
