/*
 * Runs the wave leader's construction, creation, package choice, setup, destruction and small
 * methods over simulated guest memory, with the surrounding engine calls replaced by recording
 * fakes. A test writes object fields at raw offsets, runs one function, then reads registers,
 * memory and the call log back. The number that call_this returns is the count of stack bytes
 * popped, while the function's own answer is in EAX or AL. The base fixture links object, scene,
 * node and screen; the setup fixture adds a placement whose wave IDs resolve through a faked
 * lookup. Fakes have to be registered before the function under test runs.
 */
#include <gtest/gtest.h>

#include "title/game/world_entities_8/entity_test_support.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_8.h"

namespace wave_leader_test {

using namespace entity8_support;
constexpr uint32_t kBlock = 0x700000;
constexpr uint32_t kAssets = 0x770000;  // wave assets, 0x100 apart
constexpr uint32_t kStream = 0x778000;

class WaveLeaderTest : public EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    put_object(kObject, kVtable);
    // Offset 4 holds the scene object and offset 16 the node. Setup refuses an object that lacks
    // either, so tests of a refusal zero them again.
    st32(kObject + 4, kScene);
    st32(kObject + 16, kNode);
    // The destructor finds the counter fields through this global, so it has to point at memory
    // the test can read back.
    st32(guest_data::GameStateInGameScreen, kScreen);
  }
};

TEST_F(WaveLeaderTest, ConstructorStoresTheDefaults) {
  // The 0x5A fill makes untouched fields recognisable: a word that still reads 0x5A5A5A5A
  // afterwards was not written by the constructor.
  guest_fill(kBlock, 0x5A, 1400);
  auto& base = fake(guest_addr::BehaviourObject_Construct, "BehaviourObject_Construct");
  EXPECT_EQ(call_this(WaveLeaderObject_Construct, kBlock), 0);
  EXPECT_EQ(c.g_eax, kBlock);
  EXPECT_EQ(base.call(0).ecx, kBlock);
  EXPECT_EQ(ld32(kBlock), guest_data::WaveLeaderObject_vtable);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(ld32(kBlock + 1224 + 4 * i), 0u);
  for (uint32_t at : {1264u, 1268u, 1272u, 1276u, 1280u, 1284u, 1288u}) EXPECT_EQ(ld32(kBlock + at), 0x0B000000u) << at;
  // 1292 and 1332 are left unset here. The package hooks write the first and Setup the second.
  EXPECT_EQ(ld32(kBlock + 1292), 0x5A5A5A5Au);
  // 0x7F7FFFFF is the largest finite float. These two fields are the radii that LoadPoint later
  // replaces.
  EXPECT_EQ(ld32(kBlock + 1296), 0x7F7FFFFFu);
  EXPECT_EQ(ld32(kBlock + 1300), 0x7F7FFFFFu);
  for (uint32_t at : {1304u, 1308u, 1312u, 1316u, 1324u}) EXPECT_EQ(ld32(kBlock + at), 0u) << at;
  EXPECT_EQ(ld32(kBlock + 1320), 0u);  // both 16-bit counts
  EXPECT_EQ(ld32(kBlock + 1328), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kBlock + 1332), 0x5A5A5A5Au);
  EXPECT_EQ(ld8(kBlock + 1336), 0u);
  EXPECT_EQ(ld8(kBlock + 1337), 0u);
  EXPECT_EQ(ld8(kBlock + 1338), 0u);
  // The creators allocate 1340 bytes, so this is the object's last byte; the three flag bytes end
  // just before it.
  EXPECT_EQ(ld8(kBlock + 1339), 0x5Au);
}

TEST_F(WaveLeaderTest, CreatorsAndDescriptors) {
  struct Case {
    GuestFn fn;
    uint32_t vtable;
  } cases[] = {{WaveLeaderObject_Create, guest_data::WaveLeaderObject_vtable},
               {WaveLeaderObject_CreateEntry, guest_data::WaveLeaderObject_vtable},
               {WaveLeaderVariant_Create, guest_data::WaveLeaderVariant_vtable},
               {WaveLeaderVariant_CreateEntry, guest_data::WaveLeaderVariant_vtable}};
  for (const auto& k : cases) {
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
    fake(guest_addr::BehaviourObject_Construct, "BehaviourObject_Construct");
    call_std(k.fn);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(alloc.call(0).args[0], 1340u);
    EXPECT_EQ(ld32(kBlock), k.vtable);
    // Second pass with a failed allocation: the creator has to answer 0 and must not run the
    // constructor on a null block. The constructor is faked again so that its count starts from
    // zero.
    fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
    auto& ctor = fake(guest_addr::BehaviourObject_Construct, "BehaviourObject_Construct");
    call_std(k.fn);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(ctor.count(), 0u);
  }
  // A null object is passed, so the getters have to answer without reading from it.
  call_this(WaveLeaderObject_GetTypeDescriptor, 0u);
  EXPECT_EQ(c.g_eax, guest_data::WaveLeaderObject_TypeDescriptor);
  call_this(WaveLeaderVariant_GetTypeDescriptor, 0u);
  EXPECT_EQ(c.g_eax, guest_data::WaveLeaderVariant_TypeDescriptor);
}

TEST_F(WaveLeaderTest, PackageHooksChooseTheKind) {
  struct Case {
    GuestFn fn;
    uint32_t flags, package, key, kind;
  } cases[] = {{WaveLeaderObject_SelectKind34, 0x0, 0x010000B5, 0x410000F7, 3},
               {WaveLeaderObject_SelectKind34, 0x2, 0x010000C1, 0x410000FF, 4},
               {WaveLeaderObject_SelectKind2, 0x2, 0x010000CE, 0x41000101, 2}};
  for (const auto& k : cases) {
    // Bit 0x2 of the flags picks kind 4 over kind 3 in SelectKind34.
    st32(kObject + 952, k.flags);
    auto& acquire = fake(guest_addr::AssetRefManager_AcquirePackage, "Acquire").pops(4);
    EXPECT_EQ(call_this(k.fn, kObject), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(acquire.call(0).ecx, guest_data::AssetRefManager);
    EXPECT_EQ(acquire.call(0).args[0], k.package);
    EXPECT_EQ(ld32(kObject + 1292), k.key);
    // The stored kind matters beyond this hook, because the destructor chooses the package to
    // release from it.
    EXPECT_EQ(ld32(kObject + 1324), k.kind);
  }
}

TEST_F(WaveLeaderTest, DestructorReleasesThePackageLetsGoAndHidesTheCounter) {
  struct Case {
    uint32_t kind, package;
  } cases[] = {{2, 0x010000CE}, {3, 0x010000B5}, {4, 0x010000C1}, {0, 0}, {5, 0}};
  // Kinds 2, 3 and 4 each own one package. Kinds 0 and 5 own none, so for them the log has to
  // start with ReleaseLinked.
  for (const auto& k : cases) {
    expect_deleting_dtor(WaveLeaderObject_DeletingDestruct, guest_addr::MemFree, [&] {
      // Starting from the variant's vtable proves that the destructor writes the WaveLeaderObject
      // one itself.
      put_object(kObject, guest_data::WaveLeaderVariant_vtable);
      st32(kObject + 1324, k.kind);
      // The counter starts out shown with a kind set, otherwise the zeros checked below would
      // prove nothing.
      st8(kScreen + 584, 1);
      st32(kScreen + 608, 3);
      fake(guest_addr::AssetRefManager_ReleasePackage, "Release").pops(4);
      fake(guest_addr::WaveLeaderObject_ReleaseLinked, "ReleaseLinked");
      fake(guest_addr::GameObject_Destruct, "GameObject_Destruct");
      return kObject;
    }, [&](uint32_t self, uint32_t) {
      EXPECT_EQ(ld32(self), guest_data::WaveLeaderObject_vtable);
      EXPECT_EQ(ld8(kScreen + 584), 0u);
      EXPECT_EQ(ld32(kScreen + 608), 0u);
      std::vector<std::string> want;
      if (k.package != 0) want.push_back("Release");
      want.push_back("ReleaseLinked");
      want.push_back("GameObject_Destruct");
      ASSERT_GE(call_log().size(), want.size());
      // Just the front of the log is compared, so calls that come after the base destructor do not
      // disturb the check.
      std::vector<std::string> got(call_log().begin(), call_log().begin() + static_cast<long long>(want.size()));
      EXPECT_EQ(got, want);
    });
  }
  // The variant's destructor is the same.
  put_object(kObject, guest_data::WaveLeaderVariant_vtable);
  st32(kObject + 1324, 4);
  auto& release = fake(guest_addr::AssetRefManager_ReleasePackage, "Release").pops(4);
  fake(guest_addr::WaveLeaderObject_ReleaseLinked, "ReleaseLinked");
  fake(guest_addr::GameObject_Destruct, "GameObject_Destruct");
  auto& free = fake(guest_addr::MemFree, "MemFree");
  // The argument 1 asks for the memory to be freed as well, hence the single MemFree; the object's
  // address is still returned.
  EXPECT_EQ(call_this(WaveLeaderVariant_DeletingDestruct, kObject, 1u), 4);
  EXPECT_EQ(c.g_eax, kObject);
  EXPECT_EQ(release.call(0).args[0], 0x010000C1u);
  EXPECT_EQ(free.count(), 1u);
}

class WaveLeaderSetupTest : public WaveLeaderTest {
 protected:
  // Wave IDs resolve to assets whose entry counts are given; 0 = does not resolve.
  void place(std::initializer_list<uint32_t> counts, uint32_t flags) {
    uint32_t k = 0;
    for (uint32_t n : counts) {
      // The IDs run upwards from 0x0B000010 so that the faked lookup can turn an ID back into an
      // asset index.
      st32(kNode + 52 + 4 * k, 0x0B000010 + k);
      st32(kAssets + 0x100 * k + 72, n);
      ++k;
    }
    // These words fill node offsets 68 to 84. Setup copies the first to 1284, the second to 1288,
    // the fourth to 1332 and the fifth, the route ID, to 1280.
    put_words(kNode + 68, {0x111, 0x222, 0, 0x333, 0x0B000077});
    st32(kNode + 36, flags);
    fake(guest_addr::LookupIdOrNone, "Lookup").does([](GuestContext& g, const FakeCall& f) {
      // The subtraction is unsigned, so an ID below the base wraps to a huge number and fails the
      // k < 4 test.
      uint32_t k = f.args[0] - 0x0B000010;
      g.g_eax = k < 4 && ld32(kAssets + 0x100 * k + 72) != 0 ? kAssets + 0x100 * k : 0u;
    });
    slot_fake(41, "slot41").returns(2);
    slot_fake(37, "slot37").pops(8);
    fake(guest_addr::WaveLeaderObject_Activate, "Activate");
    fake(guest_addr::WaveLeaderObject_LoadPoint, "LoadPoint").pops(4);
  }
};

TEST_F(WaveLeaderSetupTest, ReadsTheWavesAndThePlacementWords) {
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
  // The second wave has count 0 and does not resolve. Setup has to skip it and close the gap, so
  // three IDs end up side by side and the wave count is 3.
  place({3, 0, 0x10005, 7}, 0x0);
  EXPECT_EQ(call_this(WaveLeaderObject_Setup, kObject), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(floats_at(kObject + 740, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(ld32(kObject + 1316), 3u);
  EXPECT_EQ(ld32(kObject + 1264), 0x0B000010u);
  EXPECT_EQ(ld32(kObject + 1268), 0x0B000012u);
  EXPECT_EQ(ld32(kObject + 1272), 0x0B000013u);
  EXPECT_EQ(ld16(kObject + 1320), 15u);  // the low 16 bits of each count: 3 + 5 + 7
  EXPECT_EQ(ld32(kObject + 1284), 0x111u);
  EXPECT_EQ(ld32(kObject + 1288), 0x222u);
  EXPECT_EQ(ld32(kObject + 1332), 0x333u);
  EXPECT_EQ(ld32(kObject + 1280), 0x0B000077u);
  // Activate runs before LoadPoint. The target point is still the scene's own position at that
  // time, so the first hop uses the placement and not route point 0.
  EXPECT_EQ((call_log()), (std::vector<std::string>{"Lookup", "Lookup", "Lookup", "Lookup", "slot41", "Activate",
                                                    "LoadPoint", "slot37"}));
}

TEST_F(WaveLeaderSetupTest, FlagsChooseBetweenActivationAndTheDormantStates) {
  struct Case {
    uint32_t flags, before;
    bool activates;
    uint32_t state;
  } cases[] = {{0x0, 0, true, 0}, {0x4, 0, true, 0}, {0x1, 0, false, 17}, {0x9, 0, false, 17}, {0x8, 0, false, 18},
               {0x1, 0x4000, true, 0}};
  // Bit 0x1 gives state 17 and wins over bit 0x8, as 0x9 shows; 0x8 alone gives state 18. An
  // object that already carries the active flag 0x4000 is activated in spite of bit 0x1.
  for (const auto& k : cases) {
    clear_calls();
    st32(kObject + 952, k.before);
    st32(kObject + 956, 0);
    st32(kObject + 1316, 0);
    place({0, 0, 0, 0}, k.flags);
    auto& activate = fake(guest_addr::WaveLeaderObject_Activate, "Activate");
    auto& load = fake(guest_addr::WaveLeaderObject_LoadPoint, "LoadPoint").pops(4);
    call_this(WaveLeaderObject_Setup, kObject);
    EXPECT_EQ(activate.count(), k.activates ? 1u : 0u) << k.flags;
    // Activate is faked and sets no state, so 0 here means that Setup itself left the state alone.
    EXPECT_EQ(ld32(kObject + 956), k.state);
    // The placement flags are merged into the object's flags, not stored over them.
    EXPECT_EQ(ld32(kObject + 952), k.before | k.flags);
    EXPECT_EQ(load.call(0).args[0], 0u);
    EXPECT_EQ(ld32(kObject + 1316), 0u);
  }
}

TEST_F(WaveLeaderSetupTest, SetupRefusesFinishedOrIncompleteObjects) {
  place({1, 1, 1, 1}, 0);
  // 0x8000 is the finished flag. The three refusals are tried one at a time, with the earlier
  // obstacle removed before the next is set.
  st32(kObject + 952, 0x8000);
  call_this(WaveLeaderObject_Setup, kObject);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  st32(kObject + 952, 0);
  st32(kObject + 4, 0);
  call_this(WaveLeaderObject_Setup, kObject);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  st32(kObject + 4, kScene);
  st32(kObject + 16, 0);
  put_floats(kScene + 200, {5.0f, 6.0f, 7.0f, 8.0f});
  call_this(WaveLeaderObject_Setup, kObject);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ldf32(kObject + 740), 5.0f);  // the target point is already taken
  EXPECT_TRUE(call_log().empty());
}

TEST_F(WaveLeaderTest, SmallMethods) {
  // The comparison is unsigned, so 0xFFFFFFFF counts as above 18 and not as minus one.
  for (uint32_t state : {18u, 19u, 20u, 0xFFFFFFFFu}) {
    st32(kObject + 956, state);
    EXPECT_EQ(call_this(WaveLeaderObject_StateAbove18, kObject, 0u), 4);
    EXPECT_EQ(c.al(), state > 18 ? 1u : 0u);
  }
  auto& activate = fake(guest_addr::WaveLeaderObject_Activate, "Activate");
  EXPECT_EQ(call_this(WaveLeaderObject_ActivateHook, kObject, 1u, 2u), 8);
  EXPECT_EQ(activate.call(0).ecx, kObject);

  fake(guest_addr::GetBitStream, "GetBitStream").returns(kStream);
  auto& bits = fake(guest_addr::BitStream_SerializeBits, "SerializeBits").pops(8);
  call_this(WaveLeaderObject_Serialize, kObject);
  ASSERT_EQ(bits.count(), 1u);
  EXPECT_EQ(bits.call(0).ecx, kStream);
  // The mask 0xC000 joins 0x4000 (active) and 0x8000 (finished), the two flags handed to the bit
  // stream.
  EXPECT_EQ(bits.call(0).args[0], 0xC000u);
  EXPECT_EQ(bits.call(0).args[1], kObject + 952);
  st32(kObject + 16, 0);
  call_this(WaveLeaderObject_Serialize, kObject);
  // Without a node nothing is serialized, so the count stays at the one call made before.
  EXPECT_EQ(bits.count(), 1u);
}

}  // namespace wave_leader_test
