/*
 * Checks the creators, start operations, launch and companion release of three object classes,
 * with the engine calls around them faked. Each test lays out its object, scene, node or record at
 * fixed guest addresses and calls one function. It then compares fields at their byte offsets, the
 * arguments the fakes received and, where order matters, the call log. Several tests call the same
 * function again with one input changed to reach the failure or repeat path.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"

namespace class_objects_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kNode = 0x520000;
constexpr uint32_t kVtable = 0x530000;
constexpr uint32_t kDir = 0x540000;
constexpr uint32_t kRecord = 0x550000;

// There is no shared setup: each test writes the pointers and guest constants its function reads.
class ClassObjectsTest : public GuestTest {};

TEST_F(ClassObjectsTest, CreatorsAllocateConstructAndInstall) {
  stf32(guest_data::GameClock, 4.0f);
  struct Case {
    GuestFn fn, stub;
    uint32_t size, vtable;
  } cases[] = {{LaunchedObject_Create, LaunchedObject_CreateStub, 1132, guest_data::LaunchedObject_vtable},
               {CompanionSpawnerObject_Create, CompanionSpawnerObject_CreateStub, 1088,
                guest_data::CompanionSpawnerObject_vtable},
               {DirectedMoverObject_Create, DirectedMoverObject_CreateStub, 1056, guest_data::DirectedMoverObject_vtable}};
  auto& base = fake(guest_addr::GameObject_Construct, "GameObject_Construct");
  for (const Case& k : cases) {
    // The stub must behave exactly like the creator it forwards to, so both go through the same
    // checks.
    for (GuestFn fn : {k.fn, k.stub}) {
      auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
      size_t before = base.calls().size();
      call_std(fn);
      EXPECT_EQ(c.g_eax, 0u);
      EXPECT_EQ(alloc.call(0).args[0], k.size);
      // An unchanged count shows that the base constructor is not run on a null block.
      EXPECT_EQ(base.calls().size(), before);
      alloc.returns(kObj);
      // Junk over the four timer words tells the classes apart: the launched object must overwrite
      // them, the other two must leave them alone.
      for (uint32_t off = 1108; off < 1124; off += 4) st32(kObj + off, 0xA5A5A5A5u);
      call_std(fn);
      EXPECT_EQ(c.g_eax, kObj);
      EXPECT_EQ(ld32(kObj), k.vtable);
      if (k.size == 1132) {
        // Two timers in a row, each with 0 remaining and the clock value 4 as its last reading.
        EXPECT_EQ(floats_at(kObj + 1108, 4), (std::vector<float>{0.0f, 4.0f, 0.0f, 4.0f}));
      } else {
        EXPECT_EQ(ld32(kObj + 1108), 0xA5A5A5A5u);
      }
    }
  }
}

TEST_F(ClassObjectsTest, LaunchKeepsTheVelocityAndNormalisesTheTurnDirection) {
  stf32(guest_data::NormaliseMinLength_2F03A0, 0.001f);
  // The factor is this guest constant divided by the length, so it has to hold 1 for the result to
  // have unit length.
  stf32(guest_data::FloatOne, 1.0f);
  std::vector<float> passed;
  auto& axis = fake(guest_addr::BuildTurnAxis, "TurnAxis").pops(4).does(
      [&](GuestContext&, const FakeCall& k) { passed = floats_at(k.args[0], 4); });
  put_floats(kDir, {3.0f, 0.0f, 4.0f, 0.0f});
  EXPECT_EQ(call_this(LaunchedObject_Launch, kObj, kDir), 4);
  EXPECT_EQ(floats_at(kObj + 1076, 4), (std::vector<float>{3.0f, 0.0f, 4.0f, 0.0f}));
  // The length is 5, so 3 and 4 scale to 0.6 and 0.8.
  EXPECT_EQ(passed, (std::vector<float>{0.6f, 0.0f, 0.8f, 0.0f}));
  EXPECT_EQ(axis.call(0).ecx, kObj);
  // A different address shows that the scaled copy was passed and not the caller's record.
  EXPECT_NE(axis.call(0).args[0], kDir);
  EXPECT_EQ(ld32(kObj + 1020), 1u);
  // A length of 0.0005 is under the 0.001 minimum, so the direction must arrive unscaled.
  put_floats(kDir, {0.0005f, 0.0f, 0.0f, 0.0f});
  call_this(LaunchedObject_Launch, kObj, kDir);
  EXPECT_EQ(passed, (std::vector<float>{0.0005f, 0.0f, 0.0f, 0.0f}));
}

TEST_F(ClassObjectsTest, LaunchKeepsTheLengthAndFactorOnTheStack) {
  // s, its root and 1 / len stay on the x87 stack until each scaled component is stored. Expected
  // bits from a separate model with exact fractions, each x87 step (the root included) rounded to 53
  // or 24 bits and each store to a float.
  stf32(guest_data::NormaliseMinLength_2F03A0, 0.001f);
  stf32(guest_data::FloatOne, 1.0f);
  std::vector<uint32_t> passed;
  fake(guest_addr::BuildTurnAxis, "TurnAxis").pops(4).does(
      [&](GuestContext&, const FakeCall& k) { passed = words_at(k.args[0], 4); });
  put_floats(kDir, {0x1.59ae0ap-1f, 0x1.ce794cp-4f, 0x1.236b3ap-2f, -0x1.41a1cap-1f});
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> unit;
  };
  // The control words differ only in the two precision bits. The first three components then
  // differ by one unit in the last place, while the fourth comes out the same.
  for (const Case& k : {Case{0x037F, {0x3f31dfd7, 0x3dedf8ec, 0x3e95f421, 0xbf25800f}},
                        Case{0x007F, {0x3f31dfd8, 0x3dedf8ed, 0x3e95f422, 0xbf25800f}}}) {
    c.g_fpu_cw = k.cw;
    call_this(LaunchedObject_Launch, kObj, kDir);
    EXPECT_EQ(passed, k.unit) << std::hex << k.cw;
  }
}

TEST_F(ClassObjectsTest, CompanionStartWithoutARecordAsksSlotFourteen) {
  st32(kObj, kVtable);
  // The start without a record calls through table entry 14, four bytes per entry.
  st32(kVtable + 4 * 14, 0x600000);
  fake(0x600000, "Slot14").returns(0xFFFFFFFFu);
  // A marker in the first word of the object's record area; finding it unchanged at the end shows
  // that nothing was copied.
  st32(kObj + 1024, 0x1234);
  EXPECT_EQ(call_this(CompanionSpawnerObject_Start, kObj, 0u), 4);
  // The virtual call's own answer is passed through as the result.
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Slot14"}));
  EXPECT_EQ(ld32(kObj + 1024), 0x1234u);
}

TEST_F(ClassObjectsTest, CompanionStartCopiesAttachesLinksAndBinds) {
  st32(kObj + 4, kScene);
  // The serial number, expected below as the companion's third argument.
  st32(kObj + 8, 0x31);
  // The fake really copies the 14 words, because the later steps read their arguments from the
  // object's copy.
  auto& copy = fake(guest_addr::CopyRecord56, "Copy").pops(4).does([](GuestContext& g, const FakeCall& k) {
    for (uint32_t i = 0; i < 14; ++i) st32(k.ecx + 4 * i, ld32(k.args[0] + 4 * i));
    g.g_eax = k.ecx;
  });
  // Each word holds 0x100 plus its index, so an argument shows which word it came from: 0x104 is
  // word 4.
  for (uint32_t i = 0; i < 14; ++i) st32(kRecord + 4 * i, 0x100 + i);
  // Find and CreateItem must both answer nonzero, or the attachment is skipped.
  auto& find = fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x560000);
  auto& item = fake(guest_addr::CreateItemForTypedRecord, "CreateItem").returns(0x570000);
  auto& attach = fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
  auto& link = fake(guest_addr::GameObject_LinkObject, "Link").pops(4);
  auto& clear = fake(guest_addr::GameObject_ClearLinkedWordBits, "ClearBits").pops(4);
  auto& set = fake(guest_addr::GameObject_SetLinkedWordBits, "SetBits").pops(4);
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  auto& bind = fake(guest_addr::CreateBoundCompanion, "Companion").pops(16).returns(0x580000);
  auto& sound = fake(guest_addr::Sound_StartAtObject, "Sound");
  EXPECT_EQ(call_this(CompanionSpawnerObject_Start, kObj, kRecord), 4);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(copy.call(0).ecx, kObj + 1024);
  EXPECT_EQ(find.call(0).args[0], 0x100u);
  EXPECT_EQ(item.call(0).args[1], 0x101u);
  EXPECT_EQ(attach.call(0).args[0], 0x570000u);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1080), 0.6f);
  EXPECT_EQ(ld32(kObj + 1020), 0u);
  EXPECT_EQ(link.call(0).args[0], 0u);
  EXPECT_EQ(clear.call(0).args[0], 2u);
  EXPECT_EQ(set.call(0).args[0], 1u);
  EXPECT_EQ(mask.call(0).args[1], 1u);
  EXPECT_EQ(std::vector<uint32_t>(bind.call(0).args, bind.call(0).args + 4),
            (std::vector<uint32_t>{0x104, 0x105, 0x31, 0x10000058u}));
  EXPECT_EQ(ld32(kObj + 1084), 0x580000u);
  EXPECT_EQ(sound.call(0).args[0], 0x1AF005A0u);
  // The exact order is pinned: the copy comes before all that reads it, and the link comes before
  // the linked word's bits are changed.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Copy", "Find", "CreateItem", "Attach", "Link", "ClearBits", "SetBits",
                                                  "Mask", "Companion", "Sound"}));
}

TEST_F(ClassObjectsTest, ReleaseCompanionMarksAndForgetsIt) {
  constexpr uint32_t kCompanion = 0x560000;
  // A bit already set shows that the release adds 0x20 to the flags and does not replace them.
  st32(kCompanion + 552, 0x1);
  st32(kObj + 1084, kCompanion);
  EXPECT_EQ(call_this(CompanionSpawnerObject_ReleaseCompanion, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kCompanion + 552), 0x21u);
  EXPECT_EQ(ld32(kObj + 1084), 0u);
  // The pointer is now 0, so this call has no companion to mark and still answers 2.
  call_this(CompanionSpawnerObject_ReleaseCompanion, kObj);
  EXPECT_EQ(c.g_eax, 2u);
}

TEST_F(ClassObjectsTest, DirectedMoverStartLoadsAndComputesTheAxisEvenOnFailure) {
  st32(kObj, kVtable);
  st32(kVtable + 4 * 37, 0x600000);
  fake(0x600000, "Slot37").pops(8);
  st32(kObj + 4, kScene);
  st32(kObj + 16, kNode);
  st32(kNode + 36, 0x5);
  // The first float is taken over as it is; the second is stored squared, 3 becoming 9.
  put_floats(kNode + 52, {2.0f, 3.0f});
  // A leftover value that the start has to clear.
  stf32(kObj + 1052, 9.0f);
  // A matrix that turns -Z into +X: row 2 = (-1, 0, 0, 0).
  fake(guest_addr::BuildRotationMatrix, "Rotation").pops(8).does([](GuestContext&, const FakeCall& k) {
    // The fake fills all 16 floats, as the matrix is a local with no set contents. Byte 32 is the
    // start of row 2, at four floats per row.
    for (uint32_t i = 0; i < 16; ++i) stf32(k.ecx + 4 * i, 0.0f);
    stf32(k.ecx + 32, -1.0f);
  });
  auto& model = fake(guest_addr::Object_CreateModelFromMember16, "Model").returns(1);
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  EXPECT_EQ(call_this(DirectedMoverObject_Start, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObj + 1052), 0u);
  EXPECT_EQ(ld32(kObj + 1040), 0x5u);
  EXPECT_EQ(floats_at(kObj + 1044, 2), (std::vector<float>{2.0f, 9.0f}));
  EXPECT_EQ(floats_at(kObj + 1024, 4), (std::vector<float>{1.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(mask.call(0).args[1], 3u);
  model.returns(0);
  // The direction is wiped so that the check after the failed model shows it was computed anew.
  put_floats(kObj + 1024, {0.0f, 0.0f, 0.0f, 0.0f});
  call_this(DirectedMoverObject_Start, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(floats_at(kObj + 1024, 4), (std::vector<float>{1.0f, 0.0f, 0.0f, 0.0f}));
  model.returns(1);
  // The model succeeds this time, so the failure comes from the missing node alone.
  st32(kObj + 16, 0);
  call_this(DirectedMoverObject_Start, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

}  // namespace class_objects_test
