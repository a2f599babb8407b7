/*
 * Runs the hit-and-drop functions against simulated guest memory, with the functions they call
 * replaced by recording fakes. The fixture lays out an object, its virtual table, its scene object
 * and the character's scene object, then each test sets fields by raw byte offset and checks the
 * results, the stored words and the order of the logged calls. Virtual slots are fakes too, so a
 * test steers the code by choosing what slots 41, 69 and 122 return. Many tests call a function
 * several times on the same object, so later steps depend on the state left by earlier ones.
 */
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/engine_scene_base.h"

namespace hit_drop_object_test {

// The blocks lie 0x10000 apart, so the offsets used here, up to 1216 in the object, never run into
// the next block.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kVtable = 0x520000;
constexpr uint32_t kHit = 0x530000;
constexpr uint32_t kCharScene = 0x540000;
constexpr uint32_t kItem = 0x550000;

// Gives each test a character 5 units away on the ground plane, a tick of 1.0 and fakes for the
// six virtual slots the code uses.
class HitDropObjectTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kObj, kVtable);
    for (uint32_t slot : {41u, 69u, 70u, 71u, 121u, 122u}) {
      // Each slot gets its own address 16 bytes apart, such as 0x5217A0 for slot 122, so the log
      // can name the slot that was called.
      st32(kVtable + 4 * slot, 0x521000 + 16 * slot);
      // Slots 69 and 70 take one argument and must remove its 4 bytes themselves; the other four
      // take none.
      slots_[slot] = &fake(0x521000 + 16 * slot, "Slot" + std::to_string(slot)).pops(slot == 69 || slot == 70 ? 4 : 0);
    }
    // Offset 4 of the object holds the scene object pointer, and the position starts at offset 200
    // of a scene object.
    st32(kObj + 4, kScene);
    put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    // x 3 and z 4 give a distance of exactly 5, and the y of 1 would show up if height were
    // counted.
    put_floats(kCharScene + 200, {3.0f, 1.0f, 4.0f, 1.0f});
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatPi, std::numbers::pi_v<float>);
    stf32(guest_data::TickOverFrameRate, 1.0f);
    // Pause bound for the hit animation: a countdown of 0.5 or more blocks a hit, a smaller one
    // lets it through.
    stf32(guest_data::Float_2F0AA4, 0.5f);
    base_ = &fake(guest_addr::PhasedObject_BaseUpdate, "Base");
  }
  void hit_bits(uint32_t w) { st32(kHit + 64, w); }
  // Indexed directly by slot number, hence 123 entries to reach slot 122; entries with no fake
  // stay null.
  FakeGuestFunction* slots_[123] = {};
  FakeGuestFunction* base_;
};

TEST_F(HitDropObjectTest, HitWordTests) {
  struct Case {
    uint32_t w;
    uint8_t test909, source;
  };
  // 0x1 and 0x8 separate the two tests, since they pass the wide mask but are no source hit.
  // 0x10000 shows that the upper half of the pair counts for nothing alone.
  for (const Case& k : {Case{0x1, 1, 0}, Case{0x10001, 1, 1}, Case{0x8, 1, 0}, Case{0x100, 1, 1}, Case{0x800, 1, 1},
                        Case{0x10000, 0, 0}, Case{0x2, 0, 0}}) {
    // The object pointer is 0 because neither function reads it. The returned 4 is the number of
    // argument bytes the callee removed.
    EXPECT_EQ(call_this(HitFlags_Test909, 0u, k.w), 4);
    EXPECT_EQ(c.al(), k.test909) << std::hex << k.w;
    hit_bits(k.w);
    EXPECT_EQ(call_this(HitSource_TestFlags, 0u, kHit), 4);
    EXPECT_EQ(c.al(), k.source) << std::hex << k.w;
  }
}

TEST_F(HitDropObjectTest, OnHitMarksAndAsksTheClass) {
  hit_bits(0x1);  // bit 0 alone: ignored
  EXPECT_EQ(call_this(HitDropObject_OnHit, kObj, kHit), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kObj + 1208), 0u);
  EXPECT_EQ(slots_[69]->count(), 0u);

  hit_bits(0x8);  // refused by slot 69
  slots_[69]->returns(0);
  EXPECT_EQ(call_this(HitDropObject_OnHit, kObj, kHit), 4);
  // The hit bit is set despite the refusal, while the hold bit and the hold byte at 1033 are not.
  EXPECT_EQ(ld32(kObj + 1208), 0x80000000u);
  EXPECT_EQ(slots_[69]->call(0).args[0], 0x8u);
  EXPECT_EQ(slots_[70]->count(), 0u);
  EXPECT_EQ(ld8(kObj + 1033), 0);

  slots_[69]->returns(1);
  EXPECT_EQ(call_this(HitDropObject_OnHit, kObj, kHit), 4);
  EXPECT_EQ(slots_[70]->call(0).arg_f32(0), 0.5f);
  // 0x80000000 for the hit plus 0x04000000 for the hold, which only the accepted hit adds.
  EXPECT_EQ(ld32(kObj + 1208), 0x84000000u);
  EXPECT_EQ(ld8(kObj + 1033), 1);
}

TEST_F(HitDropObjectTest, SaveBitAndSetup) {
  auto& stream = fake(guest_addr::GetBitStream, "Stream").returns(0x560000);
  auto& bits = fake(guest_addr::BitStream_SerializeBits, "Bits").pops(8);
  EXPECT_EQ(call_this(HitDropObject_SerializeDoneBit, kObj), 0);
  EXPECT_EQ(stream.count(), 1u);
  // The stream must arrive as the callee's object, which shows that the result of the first call
  // was passed on.
  EXPECT_EQ(bits.call(0).ecx, 0x560000u);
  EXPECT_EQ(bits.call(0).args[0], 1u);
  EXPECT_EQ(bits.call(0).args[1], kObj + 1216);

  auto& reset = fake(guest_addr::PhasedObject_ResetBlock, "Reset");
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  auto& attach = fake(guest_addr::GameObject_EnsureAttachment, "Attach").pops(16);
  auto& flags = fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
  // Fills the words from 1188 to 1204 with nonzero values, so the zeros read later at 1188 and
  // 1196 must come from the set-up.
  put_words(kObj + 1188, {5, 6, 7, 8, 9});
  slots_[41]->returns(2);
  // Drops the two stream calls from the log, so that the comparison below covers the set-up alone.
  clear_calls();
  EXPECT_EQ(call_this(HitDropObject_Init, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // The order matters: the block is reset before the class's own slots run, and the scene and
  // object calls wait for slot 41's result.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Reset", "Slot121", "Slot41", "Mask", "Attach", "Flags"}));
  EXPECT_EQ(reset.call(0).ecx, kObj);
  EXPECT_EQ(mask.call(0).args[1], 1u);
  EXPECT_EQ(attach.call(0).args[2], 0x0200005Fu);
  EXPECT_EQ(attach.call(0).args[3], 0x0100000Du);
  EXPECT_EQ(flags.call(0).args[0], 1u);
  EXPECT_EQ((std::vector<uint32_t>{ld32(kObj + 1188), ld32(kObj + 1196), ld32(kObj + 1208), ld32(kObj + 1212)}),
            (std::vector<uint32_t>{0, 0, 0, 0}));
  clear_calls();
  // Any result but 2 must come back unchanged and stop before the mask, attachment and flags.
  slots_[41]->returns(5);
  EXPECT_EQ(call_this(HitDropObject_Init, kObj), 0);
  EXPECT_EQ(c.g_eax, 5u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Reset", "Slot121", "Slot41"}));
  clear_calls();
  st32(kObj + 1216, 1);
  EXPECT_EQ(call_this(HitDropObject_Init, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // Not even the reset may run once the saved bit is set.
  EXPECT_TRUE(call_log().empty());
}

TEST_F(HitDropObjectTest, RecordFields) {
  constexpr uint32_t kRecord = 0x570000;
  // The record pointer at offset 16 is still null here, so the result must be 0.
  EXPECT_EQ(call_this(HitDropObject_ReadRecordFields, kObj), 0);
  EXPECT_EQ(c.g_eax, 0u);
  st32(kObj + 16, kRecord);
  st32(kRecord + 52, 0x44000000);
  st32(kRecord + 36, 3);
  EXPECT_EQ(call_this(HitDropObject_ReadRecordFields, kObj), 0);
  EXPECT_EQ(c.g_eax, 3u);
  // The bare 0x44000000 is turned into 0, while the option word 3 is both stored and returned.
  EXPECT_EQ(ld32(kObj + 1180), 0u);
  EXPECT_EQ(ld32(kObj + 1188), 3u);
  st32(kRecord + 52, 0x44000007);
  EXPECT_EQ(call_this(HitDropObject_ReadRecordFields, kObj), 0);
  // The same upper byte with a nonzero lower part is a real flag and is kept whole.
  EXPECT_EQ(ld32(kObj + 1180), 0x44000007u);
}

TEST_F(HitDropObjectTest, UpdateMeasuresAndFinishes) {
  stf32(kObj + 1196, 2.5f);
  // Both the hold and the hit bit are set, so one update shows that the first is kept and the
  // second cleared.
  st32(kObj + 1208, 0x84000000);
  st32(kObj + 588, 0x16000009);
  slots_[122]->returns(0);
  EXPECT_EQ(call_this(HitDropObject_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 0u);
  // Slot 71 is called only because the hold bit is set, and it comes before slot 122.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Base", "Slot71", "Slot122"}));
  EXPECT_FLOAT_EQ(ldf32(kObj + 1200), std::atan2(3.0f, 4.0f) + std::numbers::pi_v<float>);
  EXPECT_EQ(ldf32(kObj + 1204), 5.0f);
  // One tick of 1.0 taken from 2.5.
  EXPECT_EQ(ldf32(kObj + 1196), 1.5f);
  EXPECT_EQ(ld32(kObj + 1208), 0x04000000u);
  EXPECT_EQ(ld8(kObj + 1033), 1);
  EXPECT_EQ(ld32(kObj + 588), 0u);

  // The finish: effect at the model, a pool drop, the flag, the HUD count and the saved bit.
  auto& spawn = fake(guest_addr::SpawnAtPosition, "Spawn");
  auto& pool = fake(guest_addr::GameObject_AddBurstRecord, "Pool").pops(8);
  auto& pickup = fake(guest_addr::Pickup_CreateForDropId, "Pickup");
  auto& flag = fake(guest_addr::SetProgressFlag, "Flag").pops(4);
  auto& hud = fake(guest_addr::ScreenCmd_AddValue600, "Hud").pops(4);
  // The head points 4 bytes into the item, so the package word must be found at kItem + 28 after
  // the code steps back.
  st32(kScene + 316, kItem + 4);
  st32(kItem + 28, 0x580000);
  // With no hold bit, slot 71 must be missing from the next log.
  st32(kObj + 1208, 0);
  st32(kObj + 1180, 0x44000003);
  st32(kObj + 1184, 0x50000011);
  // Both low option bits are set, which turns on the HUD count as well as the saved bit.
  st32(kObj + 1188, 3);
  slots_[122]->returns(0xFFFFFFFF);
  clear_calls();
  EXPECT_EQ(call_this(HitDropObject_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Base", "Slot122", "Spawn", "Pool", "Flag", "Hud"}));
  EXPECT_EQ(spawn.call(0).args[0], 0x580000u);
  EXPECT_EQ(spawn.call(0).args[1], 0x0400006Au);
  EXPECT_EQ(pool.call(0).args[0], 10u);
  EXPECT_EQ(pool.call(0).args[1], 20u);
  EXPECT_EQ(flag.call(0).ecx, guest_data::ProgressFlags);
  EXPECT_EQ(flag.call(0).args[0], 0x44000003u);
  EXPECT_EQ(hud.call(0).args[0], 1u);
  EXPECT_EQ(ld32(kObj + 1216), 1u);

  st32(kScene + 316, 4);  // no attachment: no effect; another drop: a pickup
  st32(kObj + 1184, 0x50000012);
  // With no options the HUD call disappears, but the progress flag is still set.
  st32(kObj + 1188, 0);
  clear_calls();
  EXPECT_EQ(call_this(HitDropObject_Update, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Base", "Slot122", "Pickup", "Flag"}));
  EXPECT_EQ(pickup.call(0).args[0], 0x50000012u);
}

TEST_F(HitDropObjectTest, UpdateDistanceFromTheKeptSquares) {
  // √((x - cx)² + (z - cz)²) with the differences, squares and sum kept; the root is stored.
  // Expected bits from exact fractions, each step rounded to 53 or 24 bits, the store to a float.
  put_floats(kScene + 200, {-0x1.0cc1a8p+1f, 0.0f, -0x1.5ee4d4p+1f, 1.0f});
  put_floats(kCharScene + 200, {-0x1.b5cb42p-2f, 1.0f, -0x1.3ed372p-2f, 1.0f});
  slots_[122]->returns(0);
  // The two control words differ in rounding precision, and the expected floats differ by one in
  // the last bit, so a change in where the code rounds can show up here.
  for (auto [cw, want] : {std::pair<uint16_t, uint32_t>{0x037F, 0x403CC871}, {0x007F, 0x403CC872}}) {
    c.g_fpu_cw = cw;
    EXPECT_EQ(call_this(HitDropObject_Update, kObj), 0);
    EXPECT_EQ(ld32(kObj + 1204), want) << std::hex << cw;
  }
}

TEST_F(HitDropObjectTest, HitAnimationCountsDown) {
  auto& request = fake(guest_addr::Object_RequestAnimationWithPhase, "Request").pops(12).returns(1);
  st32(kObj + 1212, 1);
  stf32(kObj + 1196, 0.0f);
  st32(kObj + 1208, 0);
  // Without the hit bit nothing is requested, even though no pause is running.
  EXPECT_EQ(call_this(HitDropObject_UpdateHitAnimation, kObj), 0);
  EXPECT_EQ(c.al(), 0);
  st32(kObj + 1208, 0x80000000);
  EXPECT_EQ(call_this(HitDropObject_UpdateHitAnimation, kObj), 0);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(request.call(0).args[0], 0x09000028u);
  // The draw phase constant must reach the request unchanged as a float argument.
  EXPECT_EQ(request.call(0).arg_f32(1), -1000.0f);
  EXPECT_EQ(ld32(kObj + 1212), 0u);
  EXPECT_EQ(ldf32(kObj + 1196), 240.0f);
  EXPECT_EQ(ld32(kObj + 1208), 0u);
  st32(kObj + 1208, 0x80000000);  // the pause still runs: dropped
  EXPECT_EQ(call_this(HitDropObject_UpdateHitAnimation, kObj), 0);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(ld32(kObj + 1208), 0u);
  // Still above zero but below the bound of 0.5, so the next hit counts.
  stf32(kObj + 1196, 0.25f);
  st32(kObj + 1208, 0x80000000);
  EXPECT_EQ(call_this(HitDropObject_UpdateHitAnimation, kObj), 0);
  EXPECT_EQ(c.al(), 1);
  // Index 1 is the second request in all, which proves that the hit during the pause made none.
  EXPECT_EQ(request.call(1).args[0], 0x09000073u);
  // The count stays at 0 on the last hit and does not wrap.
  EXPECT_EQ(ld32(kObj + 1212), 0u);
}

}  // namespace hit_drop_object_test
