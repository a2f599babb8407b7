/*
 * Drives the package set's entry points against fake reference-manager functions, with one object
 * at a fixed guest address. The held byte at offset 296 ties acquire, release and reset together,
 * so the tests read it or set it directly between calls. The keys helper turns a fake's recorded
 * calls into an ordered key list and checks that each call had the manager in ECX.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_scene_setters.h"

namespace package_set_test {

constexpr uint32_t kObj = 0x500000;
// Compared as an ordered list, so the sequence has to match the one the code walks, not just the
// contents.
const std::vector<uint32_t> kKeys = {0x0100012Du, 0x01000086u, 0x01000034u, 0x010000DBu, 0x010000A4u};

class PackageSetTest : public GuestTest {
 protected:
  std::vector<uint32_t> keys(const FakeGuestFunction& f) const {
    std::vector<uint32_t> k;
    for (const auto& call : f.calls()) {
      EXPECT_EQ(call.ecx, guest_data::AssetRefManager);
      k.push_back(call.args[0]);
    }
    return k;
  }
};

TEST_F(PackageSetTest, AcquireOnceReleaseOnce) {
  auto& acquire = fake(guest_addr::AssetRefManager_AcquirePackage, "Acquire").pops(4);
  auto& release = fake(guest_addr::AssetRefManager_ReleasePackage, "Release").pops(4);
  // The held byte is not yet 1, so this release must not reach the manager.
  call_this(PackageSet_Release, kObj);
  EXPECT_TRUE(release.calls().empty());
  EXPECT_EQ(call_this(PackageSet_Acquire, kObj), 0);
  EXPECT_EQ(ld8(kObj + 296), 1u);
  // The byte is already 1, so the second acquire adds nothing and the list below stays at five
  // keys, not ten.
  call_this(PackageSet_Acquire, kObj);
  EXPECT_EQ(keys(acquire), kKeys);
  EXPECT_EQ(call_this(PackageSet_Release, kObj), 0);
  EXPECT_EQ(ld8(kObj + 296), 0u);
  EXPECT_EQ(keys(release), kKeys);
  st8(kObj + 296, 2);  // only exactly 1 counts as held
  call_this(PackageSet_Release, kObj);
  EXPECT_EQ(release.calls().size(), 5u);
}

TEST_F(PackageSetTest, AreLoadedStopsAtTheFirstMissingPackage) {
  // The index of the package reported missing; 5 means none is, and the absent key 0 then matches
  // no entry. With 2, the third key fails, so three keys are asked about and AL is 0.
  for (size_t missing = 0; missing <= 5; ++missing) {
    uint32_t absent = missing < 5 ? kKeys[missing] : 0;
    auto& loaded = fake(guest_addr::AssetRefManager_IsLoaded, "IsLoaded").pops(4).does(
        [absent](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0] == absent ? 0 : 1; });
    EXPECT_EQ(call_std(PackageSet_AreLoaded), 0);
    EXPECT_EQ(c.al(), missing == 5 ? 1u : 0u);
    EXPECT_EQ(keys(loaded), std::vector<uint32_t>(kKeys.begin(), kKeys.begin() + std::min<size_t>(missing + 1, 5)));
  }
}

TEST_F(PackageSetTest, TheSecondEntryAsksAboutThePushedKeyFirst) {
  auto& loaded = fake(guest_addr::AssetRefManager_IsLoaded, "IsLoaded").pops(4).returns(1);
  uint32_t esp0 = c.g_esp;
  // The key goes on last so that it lies on top as the argument of the first query. That query
  // pops it and the function's return pops the address, which brings ESP back to its start.
  c.push(0x1234u);       // return address
  c.push(kKeys[1]);      // the key already pushed
  c.g_ecx = guest_data::AssetRefManager;
  PackageSet_AreLoadedFromSecond();
  EXPECT_EQ(c.g_esp, esp0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(keys(loaded), std::vector<uint32_t>(kKeys.begin() + 1, kKeys.end()));
}

TEST_F(PackageSetTest, ResetKeepsTheReferences) {
  auto& clear = fake(guest_addr::ClearField112, "ClearField112").returns(1);
  st8(kObj + 296, 1);
  // Reset ORs in its flag and keeps the bits already there: 0x101 becomes 0x111.
  st32(kObj + 148, 0x101);
  EXPECT_EQ(call_this(PackageSet_Reset, kObj), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(clear.call(0).ecx, kObj);
  EXPECT_EQ(ld32(kObj + 148), 0x111u);
  EXPECT_EQ(ld8(kObj + 296), 0u);
}

TEST_F(PackageSetTest, ActivateContinuesInTheSmallObjectActivation) {
  auto& act = fake(guest_addr::SmallObject_Activate23d90, "Activate");
  EXPECT_EQ(call_this(PackageSet_Activate, kObj), 0);
  EXPECT_EQ(act.call(0).ecx, kObj);
  // Activation is entered by a jump, so it sees the test's own return address and returns straight
  // to the caller.
  EXPECT_EQ(act.call(0).ret, kTestReturn);
}

}  // namespace package_set_test
