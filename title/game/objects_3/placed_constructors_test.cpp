/*
 * Runs each placed constructor on a block prefilled with a marker pattern, with the base
 * constructors faked, and checks the stored fields by their byte offsets. Words that should stay
 * untouched are recognised by the surviving pattern. The last test covers the linked weight
 * switch's creator, with and without memory, through both of its entry points.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_3.h"

namespace placed_constructors_test {

constexpr uint32_t kObj = 0x500000;

// The faked base constructors write nothing, so every changed word in the block comes from the
// constructor under test.
class PlacedConstructorsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::GameClock, 2.5f);
    // Marks offsets 940 to 1216, which separates a stored 0 from a field that was never written.
    // The table word at 0 and the model words at 852 and 856 lie outside the marked range.
    for (uint32_t off = 940; off < 1220; off += 4) st32(kObj + off, 0xA5A5A5A5u);
  }
  // Holds for every constructor here: nothing popped, and the object returned in g_eax.
  void run(GuestFn fn) {
    EXPECT_EQ(call_this(fn, kObj), 0);
    EXPECT_EQ(c.g_eax, kObj);
  }
};

TEST_F(PlacedConstructorsTest, WeightSwitch) {
  auto& base = fake(guest_addr::TimedObject_Construct, "TimedObject_Construct");
  run(WeightSwitch_Construct);
  EXPECT_EQ(base.call(0).ecx, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::WeightSwitch_vtable);
  EXPECT_EQ(ld16(kObj + 1176), 0u);
  EXPECT_EQ(ld16(kObj + 1178), 2u);
  EXPECT_EQ(ld16(kObj + 1180), 1u);
  EXPECT_EQ(floats_at(kObj + 1184, 3), (std::vector<float>{0.005f, 0.01f, 1.0f}));
  EXPECT_EQ(lds32(kObj + 1196), -1);
  EXPECT_EQ(ld32(kObj + 1200), 0u);
  EXPECT_EQ(ld32(kObj + 1204), 0u);
  EXPECT_EQ(ld16(kObj + 1208), 0u);
  // The surviving marker shows that the store at 1208 is 16 bits wide; a 32-bit store would clear
  // this half too.
  EXPECT_EQ(ld16(kObj + 1210), 0xA5A5u);
}

TEST_F(PlacedConstructorsTest, Extender) {
  fake(guest_addr::GameObject_Construct, "GameObject_Construct");
  run(ExtenderObject_Construct);
  EXPECT_EQ(ld32(kObj), guest_data::ExtenderObject_vtable);
  EXPECT_EQ(floats_at(kObj + 1020, 6), (std::vector<float>{1.5f, 0.5f, 9.0f, 0.2f, 1.0f, 1.5f}));
  // A gap between the parameters and the extension that the constructor must not write.
  EXPECT_EQ(ld32(kObj + 1044), 0xA5A5A5A5u);
  // Extension, remaining time and clock stamp, in that order; 2.5 is the clock set in SetUp.
  EXPECT_EQ(floats_at(kObj + 1048, 3), (std::vector<float>{0.0f, 0.0f, 2.5f}));
  EXPECT_EQ(ld32(kObj + 1060), 0u);
  EXPECT_EQ(ld32(kObj + 956), 0u);
}

TEST_F(PlacedConstructorsTest, ParamBlockObject) {
  fake(guest_addr::GameObject_Construct, "GameObject_Construct");
  // Plays a member constructor that dirties the timer: the block is at 1036, so 1036 - 8 = 1028 is
  // the remaining time. The 0.0 expected there later proves that the zero is stored after this
  // call.
  auto& block = fake(guest_addr::ObjectParamBlock_ctor, "ParamBlock").does(
      [](GuestContext&, const FakeCall& k) { st32(k.ecx - 8, 0x1234); });
  run(ParamBlockObject_Construct);
  EXPECT_EQ(block.call(0).ecx, kObj + 1036);
  EXPECT_EQ(ld32(kObj), guest_data::ParamBlockObject3024E8_vtable);
  EXPECT_EQ(floats_at(kObj + 1028, 2), (std::vector<float>{0.0f, 2.5f}));  // stored again after the member
  EXPECT_EQ(lds32(kObj + 1020), -1);
  EXPECT_EQ(ld32(kObj + 852), 0x03000002u);
  EXPECT_EQ(ld32(kObj + 856), 0x010000E3u);
  EXPECT_EQ(ld32(kObj + 1024), 0u);
}

TEST_F(PlacedConstructorsTest, TimedRiser) {
  fake(guest_addr::GameObject_Construct, "GameObject_Construct");
  run(TimedRiserObject_Construct);
  EXPECT_EQ(ld32(kObj), guest_data::TimedRiserObject_vtable);
  EXPECT_EQ(ld32(kObj + 956), 2u);
  EXPECT_EQ(floats_at(kObj + 1020, 6), (std::vector<float>{5.0f, 5.0f, 0.0f, 0.1f, 0.1f, 60.0f}));
  EXPECT_EQ(ld32(kObj + 1044), 0u);
  // Untouched, like the next word; the offset vector starts at 1056.
  EXPECT_EQ(ld32(kObj + 1048), 0xA5A5A5A5u);
  EXPECT_EQ(floats_at(kObj + 1056, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(ld32(kObj + 1072), 0u);
  EXPECT_EQ(ld32(kObj + 1076), 0u);
  EXPECT_EQ(ld8(kObj + 1080), 0u);
}

TEST_F(PlacedConstructorsTest, CycleSelector) {
  fake(guest_addr::GameObject_Construct, "GameObject_Construct");
  // Two different angles are supplied, so finding 0.75 in both heading and target shows that each
  // takes the first entry.
  put_floats(guest_data::CycleSelectorAngles, {0.75f, 1.5f});
  run(CycleSelectorObject_Construct);
  EXPECT_EQ(ld32(kObj), guest_data::CycleSelectorObject_vtable);
  for (uint32_t off = 1020; off <= 1040; off += 4) EXPECT_EQ(ld32(kObj + off), 0u) << off;
  EXPECT_EQ(floats_at(kObj + 1044, 2), (std::vector<float>{0.75f, 0.75f}));
  EXPECT_EQ(ld32(kObj + 1052), 5u);
  EXPECT_EQ(ld32(kObj + 1056), 0u);
}

}  // namespace placed_constructors_test

namespace placed_constructors_test {

// A failed allocation must return 0 without reaching the base constructor. After that the creator
// is run directly and again through its second entry's guest address.
TEST_F(PlacedConstructorsTest, LinkedWeightSwitchCreate) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  auto& base = fake(guest_addr::TimedObject_Construct, "TimedObject_Construct");
  call_std(LinkedWeightSwitch_Create);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(alloc.call(0).args[0], 1220u);
  EXPECT_TRUE(base.calls().empty());
  alloc.returns(kObj);
  for (int via_entry = 0; via_entry < 2; ++via_entry) {
    // Cleared for each pass, so the second entry cannot pass on the 2 left by the first.
    st32(kObj + 1212, 0);
    via_entry != 0 ? icall_std(guest_addr::LinkedWeightSwitch_Create_Entry5A44D) : call_std(LinkedWeightSwitch_Create);
    EXPECT_EQ(c.g_eax, kObj);
    EXPECT_EQ(ld32(kObj), guest_data::LinkedWeightSwitch_vtable);
    EXPECT_EQ(ld32(kObj + 1212), 2u);
    EXPECT_EQ(ld32(kObj + 1216), 1u);
    EXPECT_EQ(floats_at(kObj + 1184, 3), (std::vector<float>{0.005f, 0.01f, 1.0f}));
  }
}

}  // namespace placed_constructors_test
