/*
 * Runs the marker update against faked guest functions and checks the order of calls, their
 * arguments and the words left in guest memory. The fixture lays out a target, its scene object
 * and two possible markers, and each test then sets the answers of the fakes to steer the update
 * down one path. The call log shows where an early exit stops. Fakes and the saved marker serial
 * are set up again for each pass, because the update itself writes to the serial and the flag
 * words.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

namespace aim_marker_test {

// The blocks lie 0x10000 apart, so the largest offset used here, 4876 from the character, stays
// inside its own block.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kTarget = 0x510000;
constexpr uint32_t kTargetScene = 0x520000;
constexpr uint32_t kMarker = 0x530000;
constexpr uint32_t kNewMarker = 0x540000;

using Log = std::vector<std::string>;

// Gives the target and both markers different serials (0x77, 0x99 and 0x55), so an assertion on a
// serial also tells which object it came from. The target's scene position is (1, 2, 3, 4), with a
// different value in each component to expose a swap.
class AimMarkerTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kTarget + 4, kTargetScene);
    st32(kTarget + 8, 0x77);
    st32(kNewMarker + 8, 0x99);
    st32(kMarker + 8, 0x55);
    for (uint32_t i = 0; i < 4; ++i) stf32(kTargetScene + 200 + 4 * i, 1.0f + i);
  }
  // Writes the point (10, 11, 12, 13) and the direction (20, 21, 22, 23) whatever `ok` is, so the
  // answer alone decides whether the update goes on. The 8 bytes popped are the two output
  // pointers.
  FakeGuestFunction& fake_point(uint32_t ok) {
    return fake(guest_addr::CharacterB_GetLaunchPointAndDirection, "Point").pops(8).returns(ok).does(
        [](GuestContext&, const FakeCall& call) {
          for (uint32_t i = 0; i < 4; ++i) {
            stf32(call.args[0] + 4 * i, 10.0f + i);
            stf32(call.args[1] + 4 * i, 20.0f + i);
          }
        });
  }
  // 48 bytes are twelve 4-byte arguments: the search bits, four words each for point and
  // direction, the slots, the range and the cone.
  FakeGuestFunction& fake_search() {
    return fake(guest_addr::Character_LargeStep12E440, "Search").pops(48);
  }
};

// The search is faked although it must not run: a wrong call would then appear in the log. The 4
// compared here is the number of argument bytes released.
TEST_F(AimMarkerTest, NoLaunchPointDoesNothing) {
  fake_point(0);
  fake_search();
  EXPECT_EQ(call_this(CharacterB_UpdateAimMarker, kChar, 2u), 4);
  EXPECT_EQ(call_log(), (Log{"Point"}));
}

TEST_F(AimMarkerTest, NoTargetFlagsTheMarkerNotPlaced) {
  for (uint32_t mode : {0u, 2u}) {
    // Cleared on each pass so that calls()[0] below belongs to the current mode.
    clear_calls();
    fake_point(1);
    auto& search = fake_search();
    auto& find = fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kMarker);
    auto& lookup = fake(guest_addr::LookupRegistryObjectByField56, "Lookup").returns(0);
    st32(kChar + 1800, 0x55);
    // Starting from 0x1 proves that the flag is merged in, not stored over the word: 0x1 | 0x20 =
    // 0x21.
    st32(kMarker + 552, 0x1);
    EXPECT_EQ(call_this(CharacterB_UpdateAimMarker, kChar, mode), 4);
    EXPECT_EQ(call_log(), (Log{"Point", "Search", "Find", "Lookup"}));
    const FakeCall& s = search.calls()[0];
    EXPECT_EQ(s.ecx, kChar + 4876);
    // The two modes differ only in bit 0x800 of the search bits.
    EXPECT_EQ(s.args[0], mode == 2 ? 0x410801u : 0x410001u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s.arg_f32(1 + i), 10.0f + i);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.arg_f32(5 + i), 20.0f + i);
    EXPECT_EQ(find.calls()[0].ecx, guest_data::AssetManager);
    EXPECT_EQ(find.calls()[0].args[0], 0x55u);
    EXPECT_EQ(find.calls()[0].args[1], 0u);
    EXPECT_EQ(lookup.calls()[0].ecx, kChar + 4876);
    EXPECT_EQ(ld32(kMarker + 552), 0x21u);
  }
  // Neither marker nor target: nothing to flag.
  clear_calls();
  fake_point(1);
  fake_search();
  fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(0);
  fake(guest_addr::LookupRegistryObjectByField56, "Lookup").returns(0);
  EXPECT_EQ(call_this(CharacterB_UpdateAimMarker, kChar, 0u), 4);
  EXPECT_EQ(call_log(), (Log{"Point", "Search", "Find", "Lookup"}));
}

TEST_F(AimMarkerTest, SearchPassesSlotsRangeAndCone) {
  fake_point(1);
  uint32_t tail[4] = {};
  fake_search().does([&](GuestContext& g, const FakeCall&) {
    // Arguments 0 to 7 are covered by the previous test; these are the last four, read as raw
    // words from the guest stack while the fake runs.
    for (int i = 0; i < 4; ++i) tail[i] = g.arg(8 + i);
  });
  fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(0);
  fake(guest_addr::LookupRegistryObjectByField56, "Lookup").returns(0);
  EXPECT_EQ(call_this(CharacterB_UpdateAimMarker, kChar, 0u), 4);
  EXPECT_EQ(tail[0], 0x41B80000u);  // the direction's w, 23.0
  EXPECT_EQ(tail[1], 4u);
  EXPECT_EQ(tail[2], 0x42C80000u);  // 100.0
  EXPECT_EQ(tail[3], 0x3F733333u);  // 0.95
}

TEST_F(AimMarkerTest, CreatesAndPlacesTheMarkerOnTheTarget) {
  // One path through the placing step, described by the answers of the three calls that decide it.
  struct Case {
    uint32_t existing;   // marker found by ID, or 0
    uint32_t shape;      // the shape call's answer
    uint32_t placed;     // the place call's answer
  };
  // In turn: a new marker with the default offset, a found marker with the offset from the shape,
  // and a found marker whose placing fails.
  for (Case k : {Case{0, 0, 1}, Case{kMarker, 1, 1}, Case{kMarker, 0, 0}}) {
    clear_calls();
    fake_point(1);
    fake_search();
    fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(k.existing);
    fake(guest_addr::LookupRegistryObjectByField56, "Lookup").returns(kTarget);
    auto& create = fake(guest_addr::CreateTypedObject, "Create").returns(kNewMarker);
    auto& shape = fake(guest_addr::InvokeLinked324Slot75, "Shape").returns(k.shape).does(
        [](GuestContext&, const FakeCall& call) {
          // The point (2, 4, 6, 8) is written even when the answer is 0, so those cases also show
          // that it is then ignored.
          for (uint32_t i = 0; i < 4; ++i) stf32(call.args[0] + 4 * i, 2.0f + 2.0f * i);
        });
    auto& place = fake(guest_addr::SpawnedObject_PlaceAtObjectById, "Place").pops(20).returns(k.placed);
    // 0x11 matches none of the markers' serials, which makes it visible below whether the field
    // was rewritten.
    st32(kChar + 1800, 0x11);
    st32(kMarker + 552, 0);
    st32(kNewMarker + 552, 0);
    EXPECT_EQ(call_this(CharacterB_UpdateAimMarker, kChar, 0u), 4);
    uint32_t m = k.existing != 0 ? k.existing : kNewMarker;
    Log expected = {"Point", "Search", "Find", "Lookup", "Create", "Shape", "Place"};
    // Index 4 is "Create", which is not called when the lookup by serial finds a marker.
    if (k.existing != 0) expected.erase(expected.begin() + 4);
    EXPECT_EQ(call_log(), expected);
    if (k.existing == 0) {
      const FakeCall& cr = create.calls()[0];
      EXPECT_EQ(cr.args[0], 0x01000033u);
      EXPECT_EQ(cr.args[1], 0x040000F4u);
      for (int i = 0; i < 4; ++i) EXPECT_EQ(cr.arg_f32(2 + i), 1.0f + i);
    }
    EXPECT_EQ(shape.calls()[0].args[1], kTargetScene);
    const FakeCall& pl = place.calls()[0];
    EXPECT_EQ(pl.ecx, m);
    EXPECT_EQ(pl.args[0], 0x77u);
    // q - p = (2, 4, 6, 8) - (1, 2, 3, 4) when the shape answers; (0, 1, 0, 0) otherwise.
    const float with_shape[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    const float without[4] = {0.0f, 1.0f, 0.0f, 0.0f};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(pl.arg_f32(1 + i), k.shape ? with_shape[i] : without[i]);
    if (k.placed) {
      // Expects 0x99 for the new marker and 0x55 for the found one.
      EXPECT_EQ(ld32(kChar + 1800), ld32(m + 8));
      EXPECT_EQ(ld32(m + 552), 0x100u);
    } else {
      // A failed placing keeps the old serial and sets only the not-placed bit.
      EXPECT_EQ(ld32(kChar + 1800), 0x11u);
      EXPECT_EQ(ld32(m + 552), 0x20u);
    }
  }
  // Creation fails: nothing more.
  clear_calls();
  fake_point(1);
  fake_search();
  fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(0);
  fake(guest_addr::LookupRegistryObjectByField56, "Lookup").returns(kTarget);
  fake(guest_addr::CreateTypedObject, "Create").returns(0);
  EXPECT_EQ(call_this(CharacterB_UpdateAimMarker, kChar, 0u), 4);
  // The log ends at "Create", so neither the shape nor the place call was reached with a null
  // marker.
  EXPECT_EQ(call_log(), (Log{"Point", "Search", "Find", "Lookup", "Create"}));
}

}  // namespace aim_marker_test
