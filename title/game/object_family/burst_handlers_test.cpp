/*
 * Runs the burst handlers against fakes of the guest routines they call, and checks the result,
 * the order of those calls and the key and type of each effect. Most handlers go through one
 * table; those that touch timers, looked-up objects or scene nodes have tests of their own. The
 * fixture fakes the blast start too, so its state changes are absent from handler tests unless the
 * fake is told to write them, and the last test calls the real one. The call log grows through a
 * test and is compared from a marked length, while the effects list is emptied by each run.
 */
#include <string>
#include <vector>

#include "title/game/object_family/family_test_support.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_7.h"

namespace burst_handlers_test {

using namespace family_test;

class BurstTest : public GuestTest {
 protected:
  std::vector<std::pair<uint32_t, uint32_t>> effects_;
  void SetUp() override {
    GuestTest::SetUp();
    put_family_constants();
    put_family_object();
    put_floats(kScene + 200, {1, 2, 3, 4});
    // Of the position only x and w are compared. Their values differ, 1 and 4, so a shifted
    // argument list would show.
    fake(guest_addr::CreateTypedObject, "Effect").returns(0).does([&](GuestContext&, const FakeCall& k) {
      effects_.emplace_back(k.args[0], k.args[1]);
      EXPECT_EQ(k.args[2], bits(1.0f));
      EXPECT_EQ(k.args[5], bits(4.0f));
      EXPECT_EQ(k.args[6], 0u);
    });
    fake(guest_addr::FamilyObject_StartBlast, "Blast");
    fake(guest_addr::GameObject_RemoveEmitterPair19, "Release");
    fake(guest_addr::RegisteredObject_RequestDestroy, "Destroy");
  }
  // A handler must pop 4 bytes, its one code argument; the result is what it leaves in EAX.
  uint32_t run(GuestFn fn, uint32_t code = 0) {
    effects_.clear();
    EXPECT_EQ(call_this(fn, kObject, code), 4);
    return c.g_eax;
  }
  std::vector<std::string> log_since(size_t n) { return call_log().from(n); }
};

struct BurstCase {
  GuestFn fn;
  const char* name;
  // Set for handlers that give up on a non-zero code; those are run a second time with one.
  bool tests_code;
  uint32_t mode;
  uint32_t result;
  // Names of the fakes in the order they must be called; an empty list means none may be.
  std::vector<std::string> calls;
  std::vector<std::pair<uint32_t, uint32_t>> effects;
};

TEST_F(BurstTest, HandlersByMode) {
  using E = std::pair<uint32_t, uint32_t>;
  const uint32_t kFin = 0xFFFFFFFFu;
  // Rows that differ in mode show what the bit gates. ReleaseBlast2 blasts in both, but with 1 the
  // effect comes before the blast and with 0 after it.
  const BurstCase cases[] = {
      {FamilyObject_BurstSpawn, "Spawn/1", false, 1, kFin, {"Effect"}, {E{0x01000040, 0x040001A6}}},
      {FamilyObject_BurstSpawn, "Spawn/0", false, 0, kFin, {}, {}},
      {FamilyObject_BurstSpawnRelease, "SpawnRelease/0", true, 0, kFin, {"Effect", "Release"}, {E{0x01000040, 0x04000068}}},
      {FamilyObject_BurstSpawnRelease2, "SpawnRelease2/0", true, 0, kFin, {"Release"}, {}},
      {FamilyObject_BurstSpawnRelease2, "SpawnRelease2/1", true, 1, kFin, {"Effect", "Release"}, {E{0x01000157, 0x04000098}}},
      {FamilyObject_BurstSpawn2, "Spawn2/1", true, 1, kFin, {"Effect"}, {E{0x01000040, 0x04000068}}},
      {FamilyObject_BurstSpawnDestroy, "SpawnDestroy", false, 0, 0, {"Effect", "Destroy"}, {E{0x01000040, 0x04000068}}},
      {FamilyObject_BurstBlast, "Blast", false, 0, 2, {"Effect", "Blast"}, {E{0x01000040, 0x04000068}}},
      {FamilyObject_BurstBlastOrRelease, "BlastOrRelease/1", false, 1, 2, {"Effect", "Blast"}, {E{0x01000033, 0x0400008A}}},
      {FamilyObject_BurstBlastOrRelease, "BlastOrRelease/0", false, 0, kFin, {"Release", "Effect"}, {E{0x01000033, 0x040000C9}}},
      {FamilyObject_BurstReleaseBlast, "ReleaseBlast/1", false, 1, 2, {"Release", "Effect", "Blast"}, {E{0x01000040, 0x04000068}}},
      {FamilyObject_BurstReleaseBlast, "ReleaseBlast/0", false, 0, kFin, {"Release"}, {}},
      {FamilyObject_BurstReleaseBlast2, "ReleaseBlast2/1", true, 1, 2, {"Release", "Effect", "Blast"}, {E{0x01000088, 0x04000129}}},
      {FamilyObject_BurstReleaseBlast2, "ReleaseBlast2/0", true, 0, kFin, {"Release", "Blast", "Effect"}, {E{0x01000088, 0x04000129}}},
      {FamilyObject_BurstBlastShort, "BlastShort/0", false, 0, kFin, {}, {}},
      {FamilyObject_BurstBlastLong, "BlastLong/1", false, 1, 2, {"Effect", "Blast"}, {E{0x01000040, 0x04000129}}},
      {FamilyObject_BurstBlast2, "Blast2/1", true, 1, 2, {"Effect", "Blast"}, {E{0x01000012, 0x0400003D}}},
      {FamilyObject_BurstBlast2, "Blast2/0", true, 0, kFin, {}, {}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    st32(kObject + 1024, k.mode);
    size_t n = call_log().size();
    EXPECT_EQ(run(k.fn), k.result);
    EXPECT_EQ(log_since(n), k.calls);
    EXPECT_EQ(effects_, k.effects);
    if (k.tests_code) {
      n = call_log().size();
      // Any non-zero code would do; 7 must give 2 with no call made, whatever the row's own
      // result.
      EXPECT_EQ(run(k.fn, 7), 2u);
      EXPECT_TRUE(log_since(n).empty());
    }
  }
}

TEST_F(BurstTest, BlastTimersAfterTheStart) {
  st32(kObject + 1024, 1);
  // The fake writes 10 to both timers as the real start does, so the test fails if a handler sets
  // its own time before the blast.
  fake(guest_addr::FamilyObject_StartBlast, "Blast").does([](GuestContext&, const FakeCall&) {
    stf32(kObject + 1044, 10.0f);
    stf32(kObject + 1040, 10.0f);
  });
  EXPECT_EQ(run(FamilyObject_BurstBlastShort), 2u);
  EXPECT_EQ(floats_at(kObject + 1040, 2), (std::vector<float>{5, 5}));
  EXPECT_EQ(run(FamilyObject_BurstBlastLong), 2u);
  // The order is remaining time, then blast time: the long handler raises just the second.
  EXPECT_EQ(floats_at(kObject + 1040, 2), (std::vector<float>{10, 20}));
}

TEST_F(BurstTest, CompanionAndLinkedObjects) {
  constexpr uint32_t kCompanion = 0x6E0000, kLinked = 0x6E1000;
  auto& find = fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).does([&](GuestContext& g, const FakeCall& k) {
    // Just two ids exist here; others give 0, as a lookup that finds nothing.
    g.g_eax = k.args[0] == 0x41 ? kCompanion : k.args[0] == 0x42 ? kLinked : 0u;
  });
  auto& destroy = fake(guest_addr::RegisteredObject_RequestDestroy, "Destroy");
  st32(kObject + 1084, 0x41);
  EXPECT_EQ(run(FamilyObject_BurstDestroyCompanionBlast), 2u);
  EXPECT_EQ(destroy.call(0).ecx, kCompanion);
  EXPECT_EQ(effects_, (std::vector<std::pair<uint32_t, uint32_t>>{{0x0100006B, 0x040000BC}}));
  // With an unknown companion the handler still answers 2, but the destroy count stays at 1.
  st32(kObject + 1084, 0x99);
  EXPECT_EQ(run(FamilyObject_BurstDestroyCompanionBlast), 2u);
  EXPECT_EQ(destroy.calls().size(), 1u);

  st32(kObject + 1100, 0x42);
  st32(kObject + 1104, 0x43);
  st32(kLinked + 552, 1);
  // With the mode bit clear the found object is still marked and the emitters released.
  st32(kObject + 1024, 0);
  size_t n = call_log().size();
  EXPECT_EQ(run(FamilyObject_BurstMarkLinked), 0xFFFFFFFFu);
  EXPECT_EQ(log_since(n), (std::vector<std::string>{"Find", "Find", "Release"}));
  EXPECT_EQ(ld32(kLinked + 552), 0x21u);
  EXPECT_EQ(find.calls().back().args[0], 0x43u);
  st32(kObject + 1024, 1);
  EXPECT_EQ(run(FamilyObject_BurstMarkLinked), 2u);
  EXPECT_EQ(effects_, (std::vector<std::pair<uint32_t, uint32_t>>{{0x01000040, 0x04000068}}));
}

TEST_F(BurstTest, HideAllClearsEveryNode) {
  constexpr uint32_t kNodeA = 0x6E2000, kNodeB = 0x6E3000;
  st16(kScene + 16, 0x0103);
  // Links are stored as node + 4, both in the head at +316 and in a node's next field at +8.
  st32(kScene + 316, kNodeA + 4);
  st32(kNodeA + 8, kNodeB + 4);
  st32(kNodeB + 8, 0);
  st16(kNodeA + 16, 0x0011);
  // A bit in the high byte shows that the rest of the 16-bit word is kept. The faked blast start
  // clears nothing, so the handler's own loop must reach both nodes.
  st16(kNodeB + 16, 0x8001);
  EXPECT_EQ(run(FamilyObject_BurstBlastHideAll), 2u);
  EXPECT_EQ(ld16(kScene + 16), 0x0102u);
  EXPECT_EQ(ld16(kNodeA + 16), 0x0010u);
  EXPECT_EQ(ld16(kNodeB + 16), 0x8000u);
  EXPECT_EQ(effects_, (std::vector<std::pair<uint32_t, uint32_t>>{{0x01000040, 0x04000098}}));
}

TEST_F(BurstTest, StartBlast) {
  auto& shake = fake(guest_addr::CameraShakeAndRumbleAt, "Shake");
  put_floats(kRecord + 232, {1, 2, 3, 4});
  stf32(kRecord + 124, 5.0f);
  st8(kRecord + 8, 0x82);
  constexpr uint32_t kNode = 0x6E2000;
  st32(kScene + 316, kNode + 4);
  st8(kNode + 16, 0x03);
  // Called directly, so the real routine runs although its guest address is faked. It has no stack
  // arguments, hence 0.
  EXPECT_EQ(call_this(FamilyObject_StartBlast, kObject), 0);
  EXPECT_EQ(std::vector<uint32_t>(shake.call(0).args, shake.call(0).args + 7),
            (std::vector<uint32_t>{bits(1), bits(2), bits(3), bits(4), bits(30.0f), bits(0.25f), 1u}));
  EXPECT_EQ(ld32(kObject + 1036), 3u);
  EXPECT_EQ(floats_at(kObject + 1040, 2), (std::vector<float>{10, 10}));
  EXPECT_EQ(floats_at(kRecord + 232, 4), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(ld32(kRecord + 124), 0u);
  EXPECT_EQ(ld8(kRecord + 8), 0x83);
  EXPECT_EQ(ld8(kNode + 16), 0x02);
  // With no attachment the node step must be skipped.
  st32(kScene + 316, 0);
  EXPECT_EQ(call_this(FamilyObject_StartBlast, kObject), 0);
}

}  // namespace burst_handlers_test
