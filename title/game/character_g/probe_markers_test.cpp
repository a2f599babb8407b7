/*
 * Runs both probe marker steps with the selection, lookup, creation and binding calls faked, and
 * checks the arguments passed on and the state left in the character and the marker. SetUp
 * describes the simplest successful path: no marker exists yet, something is selected, and
 * creation and binding succeed. Tests replace single answers to reach the other branches. Marker
 * serials are kept in the character at +1800 for step A and +1804 for step B.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_g/character_g.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_3.h"

namespace character_g_probe_markers_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kSelected = 0x520000;
constexpr uint32_t kSelectedScene = 0x521000;
constexpr uint32_t kMarker = 0x530000;

class ProbeMarkersTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    // Position and orientation get different values, so reading the wrong field shows up in the
    // arguments.
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
    put_floats(kScene + 216, {0.1f, 0.2f, 0.3f, 0.4f});
    st32(kSelected + 4, kSelectedScene);
    // The selected object's serial, which the bind call must receive. The marker has its own,
    // 0x3A, which must end up in the character.
    st32(kSelected + 8, 0x5E1);
    put_floats(kSelectedScene + 200, {7.0f, 8.0f, 9.0f, 1.0f});
    st32(kMarker + 8, 0x3A);
    // Above the output pointer at esp + 4 lie eight floats from esp + 8, which puts the mode at
    // esp + 40.
    rotate = &fake(guest_addr::RotateVector, "Rotate").does([this](GuestContext&, const FakeCall& k) {
      rotate_args = floats_at(k.esp + 8, 8);
      rotate_mode = ld32(k.esp + 40);
      // Not a real rotation, just a recognisable result that must reappear as the cone's
      // direction.
      put_floats(k.args[0], {0.0f, 0.5f, 0.5f, 0.0f});
    });
    // The pop counts follow from the argument counts: 12 words make 48 bytes, and the landing
    // step's 14 make 56.
    cone = &fake(guest_addr::Character_LargeStep12E440, "Cone").pops(48);
    landing = &fake(guest_addr::Character_LargeStep12DB60, "Landing").pops(56);
    find = &fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(0);
    lookup = &fake(guest_addr::LookupRegistryObjectByField56, "Lookup").returns(kSelected);
    create = &fake(guest_addr::CreateTypedObject, "Create").returns(kMarker);
    bind = &fake(guest_addr::SpawnedObject_BindToObjectById, "Bind").pops(16).returns(1);
  }
  std::vector<float> rotate_args;
  uint32_t rotate_mode = 0;
  FakeGuestFunction *rotate, *cone, *landing, *find, *lookup, *create, *bind;
};

TEST_F(ProbeMarkersTest, StepACreatesAndBindsTheMarker) {
  std::vector<float> at;
  // Skips the type and the spawn ID, then reads ten words: position, four zeros, an integer 0 that
  // also reads as 0.0f, and the final 1.
  create->does([&, this](GuestContext&, const FakeCall& k) { at = floats_at(k.esp + 12, 10); });
  std::vector<uint32_t> cone_args;
  cone->does([&](GuestContext&, const FakeCall& k) {
    // Arguments are kept as raw words, so integers and floats can be compared in one list, bit for
    // bit. 0x42C80000 is 100.0f and 0x3E99999A is 0.3f.
    for (uint32_t i = 0; i < 12; ++i) cone_args.push_back(ld32(k.esp + 4 + 4 * i));
  });
  st32(kChar + 1800, 0);
  EXPECT_EQ(call_this(CharacterG_ProbeMarkerStepA, kChar, 0u), 4);
  // The order matters: the cone step works on the record before the lookup reads it, and the
  // marker search comes before any creation.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Rotate", "Cone", "Find", "Lookup", "Create", "Bind"}));
  EXPECT_EQ(rotate_args, (std::vector<float>{0, 1, 0, 0, 0.1f, 0.2f, 0.3f, 0.4f}));
  EXPECT_EQ(rotate_mode, 4u) << "rotation mode 4";
  EXPECT_EQ(cone->calls()[0].ecx, kChar + 4868);
  EXPECT_EQ(cone_args, (std::vector<uint32_t>{0x200801u, bits(1.0f), bits(2.0f), bits(3.0f), bits(4.0f), bits(0.0f),
                                              bits(0.5f), bits(0.5f), bits(0.0f), 4u, 0x42C80000u, 0x3E99999Au}));
  EXPECT_EQ(lookup->calls()[0].ecx, kChar + 4868);
  EXPECT_EQ(create->calls()[0].args[0], 0x0100008Au);
  EXPECT_EQ(create->calls()[0].args[1], 0x040000F4u);
  EXPECT_EQ(at, (std::vector<float>{7, 8, 9, 1, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(bind->calls()[0].ecx, kMarker);
  EXPECT_EQ(bind->calls()[0].args[0], 0x5E1u);
  EXPECT_EQ(bind->calls()[0].args[1], 0x10000005u);
  EXPECT_EQ(bind->calls()[0].args[2], 0u);
  EXPECT_EQ(bind->calls()[0].args[3], 0u);
  EXPECT_EQ(ld32(kChar + 1800), 0x3Au);
  EXPECT_EQ(ld32(kMarker + 552), 0x100u);
}

// Takes one marker through a successful rebind, a failed bind and a lost selection, then covers
// failed creation. Memory is kept between these calls, so each part resets just the fields it
// examines.
TEST_F(ProbeMarkersTest, ExistingMarkerIsReboundOrReleased) {
  fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kMarker);
  st32(kChar + 1800, 0x3A);
  EXPECT_EQ(call_this(CharacterG_ProbeMarkerStepA, kChar, 0u), 4);
  EXPECT_TRUE(create->calls().empty());
  EXPECT_EQ(bind->calls().size(), 1u);

  // Binding fails: released, the ID stays.
  fake(guest_addr::SpawnedObject_BindToObjectById, "Bind").pops(16).returns(0);
  // Removes the bound flag left by the first call, so the 0x20 expected below stands alone.
  st32(kMarker + 552, 0);
  // A new serial in the marker makes a wrong store visible: the character must keep 0x3A and not
  // take 0x99.
  st32(kMarker + 8, 0x99);
  EXPECT_EQ(call_this(CharacterG_ProbeMarkerStepA, kChar, 0u), 4);
  EXPECT_EQ(ld32(kMarker + 552), 0x20u);
  EXPECT_EQ(ld32(kChar + 1800), 0x3Au);

  // No selection: released, nothing bound.
  fake(guest_addr::LookupRegistryObjectByField56, "Lookup").returns(0);
  auto& bind2 = fake(guest_addr::SpawnedObject_BindToObjectById, "Bind").pops(16).returns(1);
  // Starting with the bound flag set shows that release adds 0x20 and keeps 0x100.
  st32(kMarker + 552, 0x100);
  EXPECT_EQ(call_this(CharacterG_ProbeMarkerStepA, kChar, 0u), 4);
  EXPECT_EQ(ld32(kMarker + 552), 0x120u);
  EXPECT_TRUE(bind2.calls().empty());

  // No marker and creation fails: nothing more.
  clear_calls();
  fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(0);
  fake(guest_addr::LookupRegistryObjectByField56, "Lookup").returns(kSelected);
  fake(guest_addr::CreateTypedObject, "Create").returns(0);
  EXPECT_EQ(call_this(CharacterG_ProbeMarkerStepA, kChar, 0u), 4);
  // The list ends at Create, so a null marker is never passed on to Bind.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Rotate", "Cone", "Find", "Lookup", "Create"}));
}

TEST_F(ProbeMarkersTest, StepBPredictsFromTheMeasuredMotion) {
  fake(guest_addr::Character_GetOffsetPosition, "Offset").pops(4).does([this](GuestContext& g, const FakeCall& k) {
    put_floats(k.args[0], {1.0f, -2.0f, 0.5f, 0.0f});
    g.g_eax = k.args[0];
  });
  stf32(guest_data::FloatOneAndHalf, 1.5f);
  // With the constant 1.5 this scales the offset by 3: (1, -2, 0.5) becomes (3, -6, 1.5).
  stf32(kChar + 1816, 2.0f);
  std::vector<uint32_t> args;
  landing->does([&](GuestContext&, const FakeCall& k) {
    // The bit comparison matters for the last word: 0x3C23D70B is one step above the float nearest
    // to 0.01.
    for (uint32_t i = 0; i < 14; ++i) args.push_back(ld32(k.esp + 4 + 4 * i));
  });
  EXPECT_EQ(call_this(CharacterG_ProbeMarkerStepB, kChar, 0u), 4);
  EXPECT_EQ(landing->calls()[0].ecx, kChar + 4932);
  EXPECT_EQ(args, (std::vector<uint32_t>{0x121100u, bits(1.0f), bits(2.0f), bits(3.0f), bits(4.0f), bits(3.0f),
                                         bits(-6.0f), bits(1.5f), bits(0.0f), 4u, 0x41200000u, 0x42700000u,
                                         0x42200000u, 0x3C23D70Bu}));
  EXPECT_EQ(lookup->calls()[0].ecx, kChar + 4932);
  EXPECT_EQ(create->calls()[0].args[1], 0x040000F7u);
  // Step B stores its marker's serial in its own field, so the two markers do not replace each
  // other.
  EXPECT_EQ(ld32(kChar + 1804), 0x3Au);
}

}  // namespace character_g_probe_markers_test
