/*
 * Drives game-object methods against hand-built guest memory: a test writes fields at fixed
 * offsets, runs the method through call_this, then checks the stack bytes it popped, EAX, the
 * fields it left and the calls it made. The fixture supplies one object with its scene object and
 * an active character, and puts recording fakes behind the routines and virtual slots the methods
 * reach. Control therefore stops at those fakes, and their recorded arguments and order stand in
 * for the real effects.
 */
#include <bit>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_world_entities_5.h"
#include "title/symbols/game_world_entities_6.h"

namespace placed_object_methods_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kMsg = 0x530000;
constexpr uint32_t kVtable = 0x540000;
constexpr uint32_t kSlot52 = 0x550000;
constexpr uint32_t kSlot54 = 0x550010;
constexpr uint32_t kSlot56 = 0x550020;
constexpr uint32_t kSlot32 = 0x550030;
constexpr uint32_t kChar = 0x560000;
constexpr uint32_t kCharVtable = 0x570000;
constexpr uint32_t kCharReport = 0x580000;
constexpr uint32_t kCharScene = 0x590000;
constexpr uint32_t kPoints = 0x5A0000;

class PlacedObjectMethodsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_vtable(kVtable, {});
    // Guest pointers are 4 bytes, so slot 52 is read at table offset 208; the fake registered at
    // that address answers the virtual call.
    st32(kVtable + 4 * 52, kSlot52);
    st32(kVtable + 4 * 54, kSlot54);
    st32(kVtable + 4 * 56, kSlot56);
    st32(kVtable + 4 * 32, kSlot32);
    put_object(kObj, kVtable);
    st32(kObj + 4, kScene);
    st32(kCharVtable + 4 * 121, kCharReport);
    put_object(kChar, kCharVtable);
    st32(guest_data::ActiveCharacter, kChar);
    // The pops values are the argument bytes the callee removes: 4 for one word, 8 for two. A
    // wrong value would leave the guest stack shifted after the call.
    anim_ = &fake(guest_addr::GameObject_RequestAnimation, "Anim").pops(4);
    restart_ = &fake(guest_addr::GameObject_RestartAnimation, "Restart").pops(4);
    entry_ = &fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
    s52_ = &fake(kSlot52, "Slot52");
    s54_ = &fake(kSlot54, "Slot54");
    s56_ = &fake(kSlot56, "Slot56").pops(4);
  }
  FakeGuestFunction *anim_, *restart_, *entry_, *s52_, *s54_, *s56_;
};

TEST_F(PlacedObjectMethodsTest, FixedAnimation) {
  // Starts nonzero so that the clearing of this word is visible.
  st32(kObj + 588, 0x1234);
  EXPECT_EQ(call_this(GameObject_RequestFixedAnimation, kObj), 0);
  EXPECT_EQ(anim_->call(0).args[0], 0x09000129u);
  EXPECT_EQ(restart_->count(), 0u);
  EXPECT_EQ(ld32(kObj + 588), 0u);
}

TEST_F(PlacedObjectMethodsTest, HitMessageRoutes) {
  struct Case {
    uint32_t f;
    uint8_t hit_flags, mode;
    int32_t count_in, count_out;
    std::vector<std::string> log;
    bool done;
  };
  // Rows 1 to 3 show the precedence: 0x0E reaches only Slot56 although bits 0x4 and 0x2 are set
  // too, and 0x06 reaches Slot52 rather than the animation. None of them touches the counter. With
  // hit_flags 1 the counter also holds still, and 0x100 adds Slot54. The last four rows count down
  // by one: 1 to 0 in mode 1 finishes, 0 to -1 plays the animation instead, 3 to 2 in mode 0 does
  // neither, and 0x1000000 in mode 1 finishes with 2 left.
  for (const Case& k : {Case{0x0E, 0, 1, 5, 5, {"Slot56"}, false},
                        Case{0x06, 0, 1, 5, 5, {"Slot52"}, false},
                        Case{0x02, 0, 0, 5, 5, {"Anim", "Entry"}, false},
                        Case{0x00, 1, 1, 5, 5, {}, false},
                        Case{0x100, 1, 1, 5, 5, {"Slot54"}, false},
                        Case{0x800, 1, 1, 5, 5, {}, false},
                        Case{0x00, 0, 1, 1, 0, {}, true},
                        Case{0x00, 0, 1, 0, -1, {"Anim", "Entry"}, false},
                        Case{0x00, 0, 0, 3, 2, {}, false},
                        Case{0x1000000, 0, 1, 3, 2, {}, true}}) {
    // The rows share one object and one call log, so the log and the fields a row depends on are
    // reset here.
    clear_calls();
    st32(kMsg + 64, k.f);
    st8(kObj + 608, k.hit_flags);
    st8(kObj + 1072, k.mode);
    st32(kObj + 1076, static_cast<uint32_t>(k.count_in));
    // A bit other than 0x8 is preset: finishing must give 0x10 | 0x8 = 0x18, which proves the word
    // is merged and not overwritten.
    st32(kObj + 956, 0x10);
    EXPECT_EQ(call_this(GameObject_HandleHitMessage, kObj, kMsg), 4);
    EXPECT_EQ(c.g_eax, 1u);
    EXPECT_EQ(call_log(), k.log) << std::hex << k.f;
    EXPECT_EQ(static_cast<int32_t>(ld32(kObj + 1076)), k.count_out) << std::hex << k.f;
    EXPECT_EQ(ld32(kObj + 956), k.done ? 0x18u : 0x10u) << std::hex << k.f;
    if (k.log == std::vector<std::string>{"Slot56"}) {
      // The slot gets the whole message word, 0x0E, not just the bit that selected it.
      EXPECT_EQ(s56_->call(0).args[0], k.f);
      EXPECT_EQ(s56_->call(0).ecx, kObj);
    }
    if (!k.log.empty() && k.log[0] == "Anim") {
      EXPECT_EQ(anim_->call(0).args[0], 0x09000028u);
    }
  }
}

TEST_F(PlacedObjectMethodsTest, ReportUnlessQuiet) {
  fake(kSlot32, "Value").returns(0x55);
  std::vector<float> seen;
  auto& report = fake(kCharReport, "Report").pops(24).does([&](GuestContext&, const FakeCall& k) {
    // The position is copied while the call runs, so the later check does not depend on the record
    // outliving the method.
    for (uint32_t i = 0; i < 4; ++i) seen.push_back(ldf32(k.args[3] + 24 + 4 * i));
  });
  put_floats(kScene + 200, {5.0f, 6.0f, 7.0f, 8.0f});
  // Bit 0x02 alone silences the report; 0xFD below sets the other seven bits and must still send.
  st8(kObj + 1072, 0x02);
  EXPECT_EQ(call_this(GameObject_ReportToCharacterUnlessFlagged, kObj, 0u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_TRUE(call_log().empty());
  st8(kObj + 1072, 0xFD);
  uint32_t esp = c.g_esp;
  EXPECT_EQ(call_this(GameObject_ReportToCharacterUnlessFlagged, kObj, 0u), 4);
  EXPECT_EQ(c.g_eax, 4u);
  EXPECT_EQ(c.g_esp, esp);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Value", "Report"}));
  EXPECT_EQ(report.call(0).ecx, kChar);
  // The record's address is not fixed, so it is compared with itself here and its contents are
  // checked through `seen`.
  EXPECT_EQ(std::vector<uint32_t>(report.call(0).args, report.call(0).args + 6),
            (std::vector<uint32_t>{0, 0, 1, report.call(0).args[3], 0x55, 0}));
  EXPECT_EQ(seen, (std::vector<float>{5.0f, 6.0f, 7.0f, 8.0f}));
}

TEST_F(PlacedObjectMethodsTest, DoneBit) {
  // 0x21 | 0x8 = 0x29: the bits already there survive, and the argument is popped without
  // affecting the result.
  st32(kObj + 956, 0x21);
  EXPECT_EQ(call_this(GameObject_SetDoneBit, kObj, 0xABCDu), 4);
  EXPECT_EQ(c.g_eax, 8u);
  EXPECT_EQ(ld32(kObj + 956), 0x29u);
}

TEST_F(PlacedObjectMethodsTest, LinkedPointsHalvedForQuietObjects) {
  // AL is zero while the upper bytes are set, so a test of the full EAX would wrongly take this as
  // success and halve the points.
  auto& shape = fake(guest_addr::GameObject_GetShape, "Shape").pops(4).returns(0xFFFFFF00);
  stf32(guest_data::FloatHalf, 0.5f);
  put_floats(kPoints + 32, {3.0f, 5.0f, 7.0f});
  st8(kObj + 1072, 0x02);
  EXPECT_EQ(call_this(GameObject_UpdateLinkedPointsScaled, kObj, kPoints), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(shape.call(0).args[0], kPoints);
  EXPECT_EQ(floats_at(kPoints + 32, 3), (std::vector<float>{3.0f, 5.0f, 7.0f}));
  shape.returns(1);
  EXPECT_EQ(call_this(GameObject_UpdateLinkedPointsScaled, kObj, kPoints), 4);
  EXPECT_EQ(c.g_eax, 1u);
  // Only the first two floats are halved, 3 to 1.5 and 5 to 2.5; the third stays 7.
  EXPECT_EQ(floats_at(kPoints + 32, 3), (std::vector<float>{1.5f, 2.5f, 7.0f}));
  // With bit 0x02 clear the shape call still succeeds but the values stay; a second halving would
  // show 0.75 and 1.25.
  st8(kObj + 1072, 0x01);
  EXPECT_EQ(call_this(GameObject_UpdateLinkedPointsScaled, kObj, kPoints), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(floats_at(kPoints + 32, 3), (std::vector<float>{1.5f, 2.5f, 7.0f}));
}

TEST_F(PlacedObjectMethodsTest, SetupWithLargeScale) {
  auto& setup = fake(guest_addr::ChainLeader_SetUp, "Setup").returns(2);
  // Set beforehand so that the method's clearing of the byte can be seen.
  st8(kScene + 126, 1);
  EXPECT_EQ(call_this(GameObject_SetupWithLargeScale, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(setup.call(0).ecx, kObj);
  EXPECT_EQ(ld32(kObj + 944), 2u);
  EXPECT_EQ(floats_at(kScene + 232, 4), (std::vector<float>{1.5f, 1.5f, 1.5f, 1.0f}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
}

TEST_F(PlacedObjectMethodsTest, SpawnTowardsCharacter) {
  std::vector<uint32_t> rec;
  auto& spawn = fake(guest_addr::SpawnConfiguredEntity, "Spawn").returns(0x777).does([&](GuestContext& g, const FakeCall& k) {
    // Emptied on each call because the test spawns twice and expects exactly 18 words each time.
    rec.clear();
    for (uint32_t i = 0; i < 18; ++i) rec.push_back(ld32(k.args[0] + 4 * i));
    g.g_eax = 0x777;
  });
  st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  put_floats(kCharScene + 200, {10.0f, 11.0f, 12.0f, 13.0f});
  st32(kObj + 856, 0x010000AB);
  // The record is captured as raw words, so expected floats are compared by bit pattern.
  auto f = [](float v) { return std::bit_cast<uint32_t>(v); };
  // An explicit type is passed on as given, while 0xFFFFFFFF makes the method take the object's
  // own word at +856, here 0x010000AB.
  for (uint32_t type : {0x01000077u, 0xFFFFFFFFu}) {
    uint32_t esp = c.g_esp;
    // Nine argument words make the 36 bytes popped; the four 9s do not appear in the checked
    // record words.
    EXPECT_EQ(call_this(GameObject_SpawnConfiguredTowardsCharacter, kObj, 1.0f, 2.0f, 3.0f, 4.0f, 9u, 9u, 9u, 9u, type),
              36);
    EXPECT_EQ(c.g_esp, esp);
    EXPECT_EQ(spawn.call(0).args[1], 0x4320u);
    ASSERT_EQ(rec.size(), 18u);
    EXPECT_EQ(rec[0], kScene);
    EXPECT_EQ(std::vector<uint32_t>(rec.begin() + 1, rec.begin() + 5),
              (std::vector<uint32_t>{f(1.0f), f(2.0f), f(3.0f), f(4.0f)}));
    EXPECT_EQ(rec[5], f(200.0f));
    EXPECT_EQ(std::vector<uint32_t>(rec.begin() + 6, rec.begin() + 10),
              (std::vector<uint32_t>{f(10.0f), f(11.0f), f(12.0f), f(13.0f)}));
    EXPECT_EQ(rec[10], type == 0xFFFFFFFFu ? 0x010000ABu : type);
    EXPECT_EQ(rec[11], 0x02000108u);
    EXPECT_EQ(rec[12], 0x01000040u);
    EXPECT_EQ(rec[13], 0x04000068u);
    EXPECT_EQ(rec[17], f(0.2f));
  }
}

}  // namespace placed_object_methods_test
