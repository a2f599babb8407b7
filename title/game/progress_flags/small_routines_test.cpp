/*
 * Runs each small routine on its own against guest memory that the test lays out by hand at fixed
 * addresses. call_this and call_std return the bytes of stack arguments the routine popped, so
 * most checks cover the calling convention as well as the result. Guest functions that a routine
 * calls are replaced by fakes, which record their arguments and can answer in place of the real
 * code. The fixture links the object to its scene before each test, and a test then adds just the
 * fields its routine reads.
 */
#include "title/game/progress_flags/small_routines.h"

#include <cmath>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_progress_flags.h"

namespace small_routines_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kOther = 0x520000;
constexpr uint32_t kOut = 0x530000;
constexpr uint32_t kVtable = 0x540000;
constexpr uint32_t kSlot = 0x700000;

class SmallRoutinesTest : public GuestTest {
 protected:
  std::vector<float> rotation_;
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    // Object + 4 holds the scene pointer. Tests that pass kObj and then look at kScene depend on
    // this link.
    st32(kObj + 4, kScene);
  }
};

TEST_F(SmallRoutinesTest, InverseRotateTransformsByTheInvertedMatrix) {
  // The four floats are copied while the fake runs, because the pointer argument need not stay
  // valid after the routine returns.
  auto& build = fake(guest_addr::BuildRotationMatrix, "BuildRotationMatrix").pops(8).does([this](GuestContext&, const FakeCall& k) {
    rotation_ = floats_at(k.args[0], 4);
  });
  // The inverse: a scale by 2 with translation (1, 1, 1), answered at a fixed address of its own.
  constexpr uint32_t kInverse = 0x560000;
  fake(guest_addr::Matrix4_Inverse3x3, "Matrix4_Inverse3x3").pops(4).does([this](GuestContext& g, const FakeCall&) {
    put_floats(kInverse, {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 1, 1, 1});
    g.g_eax = kInverse;
  });
  EXPECT_EQ(call_std(Vector_InverseRotate, kOut, 1.0f, 2.0f, 3.0f, 1.0f, 0.1f, 0.2f, 0.3f, 0.4f, 5u), 0);
  EXPECT_EQ(c.g_eax, kOut);
  // The point (1, 2, 3) doubled and moved by 1 gives (3, 5, 7). The fourth float comes out as 0,
  // although 1.0 was passed in.
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{3, 5, 7, 0}));
  EXPECT_EQ(rotation_, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
  EXPECT_EQ(build.call(0).args[1], 5u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"BuildRotationMatrix", "Matrix4_Inverse3x3"}));
}

TEST_F(SmallRoutinesTest, SurfaceFlagsComeFromTheChunkedRecord) {
  constexpr uint32_t kContact = 0x600000, kTable = 0x601000, kInst = 0x602000, kMesh = 0x603000,
                     kPackage = 0x604000, kSection = 0x605000, kChunkTable = 0x606000, kChunks = 0x607000,
                     kChunk1 = 0x608000, kSurface = 0x609000;
  // The lookup follows a chain of pointers: contact to instance, mesh, package, section, chunk
  // table and chunk array. The 16-bit record index is read through a separate pointer at contact +
  // 48.
  st32(kContact + 48, kTable);
  st32(kContact + 52, kInst);
  st32(kInst + 64, kMesh);
  st32(kMesh + 76, kPackage);
  st32(kPackage + 36, kSection);
  st32(kSection + 72, kChunkTable);
  st32(kChunkTable + 8, kChunks);
  st32(kChunks + 4, kChunk1);
  st16(kTable, 70);  // chunk 1, record 6
  // Index 70 is 64 + 6, so a chunk holds 64 records. Records are 80 bytes apart, which puts this
  // surface pointer at chunk + 496.
  st32(kChunk1 + 80 * 6 + 16, kSurface);
  st32(kSurface + 20, 0x00C0FFEEu);
  EXPECT_EQ(call_std(CollisionContact_GetSurfaceFlags, kContact), 0);
  EXPECT_EQ(c.g_eax, 0x00C0FFEEu);
  // With a null package the chain stops and the flags read as 0, though the index is still in
  // place.
  st32(kMesh + 76, 0);
  EXPECT_EQ(call_std(CollisionContact_GetSurfaceFlags, kContact), 0);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(SmallRoutinesTest, TrajectoryIsSetAndEvaluated) {
  constexpr uint32_t kTraj = 0x610000;
  // Starts as a non-zero word, so the check for 0 below proves that Trajectory_Set writes it.
  st32(kTraj, 0xFFFFFFFFu);
  std::vector<uint32_t> words;
  // Nine floats and four words make 13 arguments, hence 52 bytes popped.
  EXPECT_EQ(call_this(Trajectory_Set, kTraj, 10.0f, 20.0f, 30.0f, 4.0f, 1.0f, 2.0f, 3.0f, 9.0f, -10.0f, 7u, 8u, 9u, 10u), 52);
  EXPECT_EQ(ld32(kTraj), 0u);
  EXPECT_EQ(floats_at(kTraj + 4, 9), (std::vector<float>{10, 20, 30, 4, 1, 2, 3, 9, -10}));
  EXPECT_EQ(ld32(kTraj + 40), 7u);
  EXPECT_EQ(ld32(kTraj + 52), 10u);
  EXPECT_EQ(call_this(Trajectory_PositionAt, kTraj, kOut, 0.0f), 8);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{10, 20, 30, 4}));
  // t = 2: y = 20 + (2 x 2 + 0.5 x (-10 x 2 x 2)).
  EXPECT_EQ(call_this(Trajectory_PositionAt, kTraj, kOut, 2.0f), 8);
  // x is 10 + 2 x 1 = 12 and z is 30 + 2 x 3 = 36, as the acceleration acts on y alone. The fourth
  // float stays 4: the 9 given beside the velocity is not added.
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{12, 4, 36, 4}));
}

TEST_F(SmallRoutinesTest, RangeTestCountsEqualityAndNaNAsWithin) {
  // The positions differ by (3, 4, 0), so the distance is 5. The fourth floats, 100 and -100, must
  // not count.
  put_floats(kScene + 200, {1, 2, 3, 100});
  put_floats(kOther + 200, {4, 6, 3, -100});  // 5 apart
  // A range of -5 passes just as 5 does, so the sign has no effect. NaN passes too: only a
  // distance found to be greater than the range is refused.
  const std::pair<float, uint8_t> cases[] = {{5.0f, 1}, {4.99f, 0}, {6.0f, 1}, {std::nanf(""), 1}, {-5.0f, 1}};
  for (auto [range, want] : cases) {
    SCOPED_TRACE(range);
    // The first object is reached through its scene pointer, while the second argument is already
    // the address whose position lies at + 200.
    EXPECT_EQ(call_this(Object_IsWithinRange, kObj, kOther, range), 8);
    EXPECT_EQ(c.al(), want);
  }
}

TEST_F(SmallRoutinesTest, SettersWriteTheSceneObject) {
  put_floats(kOut, {1, 2, 3, 4});
  // Set to 1 first, so that the clearing done by the vector setter can be seen.
  st8(kScene + 126, 1);
  EXPECT_EQ(call_this(ObjectModel_SetVector216, kObj, kOut), 4);
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(call_this(Character_SetMotionField128, kObj, 0x1234u), 4);  // no motion record
  // Scene + 328 points to the motion record. Until it is set, the setter has to return without
  // writing.
  st32(kScene + 328, kOther);
  EXPECT_EQ(call_this(Character_SetMotionField128, kObj, 0x1234u), 4);
  EXPECT_EQ(ld32(kOther + 128), 0x1234u);
}

TEST_F(SmallRoutinesTest, EmitterPairSpawnsTwoEffects) {
  auto& spawn = fake(guest_addr::SpawnEmitterByKey, "SpawnEmitterByKey");
  EXPECT_EQ(call_this(Object_SpawnEmitterPair, kObj), 0);
  ASSERT_EQ(spawn.count(), 2u);
  const uint32_t ids[] = {0x19000005u, 0x19000006u};
  for (uint32_t i = 0; i < 2; ++i) {
    const FakeCall& k = spawn.call(i);
    // The two spawns differ in the effect ID and in the fourth argument, which counts 1, 2; the
    // other five arguments are the same.
    EXPECT_EQ(std::vector<uint32_t>(k.args, k.args + 7),
              (std::vector<uint32_t>{0x01000040u, ids[i], kScene, i + 1, 0xFFFFFFFFu, 0xFFFFFFFFu, 20u}));
  }
}

TEST_F(SmallRoutinesTest, ModelModeOnlyForAMatchingItemAndOpenRecord) {
  auto& mode = fake(guest_addr::ModelItem_SetMode, "ModelItem_SetMode").pops(4);
  constexpr uint32_t kRecord = 0x620000, kItem = 0x630000;
  st32(kObj + 1020, kItem);
  struct Case {
    uint32_t word12, value;
    size_t calls;
  };
  // The mode is set when word 12 is 0xFFFFFFFF and the value equals the item at object + 1020. The
  // call counts are running totals, so the two refused cases in the middle stay at 1.
  const Case cases[] = {{0xFFFFFFFFu, kItem, 1}, {0, kItem, 1}, {0xFFFFFFFFu, kItem + 4, 1}, {0xFFFFFFFFu, kItem, 2}};
  for (const Case& k : cases) {
    st32(kRecord + 12, k.word12);
    // A stale 9 shows that EAX is zeroed on the refused paths as well.
    c.g_eax = 9;
    EXPECT_EQ(call_this(GameObject_SetModelModeIfMatch, kObj, kRecord, k.value), 8);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(mode.count(), k.calls);
  }
  EXPECT_EQ(mode.call(0).ecx, kItem);
  EXPECT_EQ(mode.call(0).args[0], 1u);
}

TEST_F(SmallRoutinesTest, SlotForwarders) {
  std::vector<uint32_t> slots(122, 0);
  st32(kObj, kVtable);
  st32(kVtable + 4 * 121, kSlot);
  auto& slot = fake(kSlot, "slot 121").pops(4).returns(0x55);
  // With 3 at object + 1036 the slot is not called and EAX keeps its old value; with 2 the call
  // goes through.
  st32(kObj + 1036, 3);
  c.g_eax = 0x1234;
  EXPECT_EQ(call_this(GameObject_ForwardSlot121, kObj, 7u), 4);
  EXPECT_EQ(c.g_eax, 0x1234u);
  EXPECT_EQ(slot.count(), 0u);
  st32(kObj + 1036, 2);
  EXPECT_EQ(call_this(GameObject_ForwardSlot121, kObj, 7u), 4);
  EXPECT_EQ(c.g_eax, 0x55u);
  ASSERT_EQ(slot.count(), 1u);
  // The slot receives 1, not the caller's 7.
  EXPECT_EQ(slot.call(0).args[0], 1u);
  EXPECT_EQ(slot.call(0).ecx, kObj);
  // The slot sees the test's own return address, so control is handed on by a jump and the slot's
  // return goes straight back to the caller.
  EXPECT_EQ(slot.call(0).ret, kTestReturn);
  EXPECT_EQ(call_this(GameObject_CallSlot121Zero, kObj, 7u), 4);
  // The answer is 1 whatever the slot returned, here 0x55.
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(slot.call(1).args[0], 0u);
  EXPECT_EQ(call_this(Method_ReturnMinusOne, kObj, 7u), 4);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

TEST_F(SmallRoutinesTest, FlagFilters) {
  struct Case {
    uint32_t flags;
    uint8_t plain, unless;
  };
  // Either bit of 0x801 is enough for the plain filter. The second filter also refuses when
  // 0x200000 is set, so 0x200801 splits the two.
  const Case cases[] = {{0x1, 1, 1}, {0x800, 1, 1}, {0x200801, 1, 0}, {0x200000, 0, 0}, {0x2, 0, 0}, {0, 0, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.flags);
    c.g_eax = 0xABCDEF00u;
    EXPECT_EQ(call_this(Flags_Test801, 0u, k.flags), 4);
    EXPECT_EQ(c.al(), k.plain);
    EXPECT_EQ(call_this(Flags_Test801Unless200000, 0u, k.flags), 4);
    EXPECT_EQ(c.al(), k.unless);
  }
}

TEST_F(SmallRoutinesTest, RegisteredObjectDestructorAndDescriptor) {
  auto& base = fake(guest_addr::CountedObject_Destruct, "CountedObject_Destruct");
  // The callback checks that the base destructor ran once, on the same object.
  expect_deleting_dtor(RegisteredObject552_DeletingDestruct, guest_addr::MemFree, kObj, [&](uint32_t self, uint32_t) {
    ASSERT_EQ(base.count(), 1u);
    EXPECT_EQ(base.call(0).ecx, self);
  });
  // Called with a null object: the descriptor's address does not depend on the instance.
  EXPECT_EQ(call_this(RegisteredObject552_GetDescriptor, 0u), 0);
  EXPECT_EQ(c.g_eax, guest_data::RegisteredObject552_TypeDescriptor);
}

}  // namespace small_routines_test
