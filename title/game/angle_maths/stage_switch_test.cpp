/*
 * Runs the guest functions of a stage-switch object against faked callees, then checks the calls
 * they made and the words they left in guest memory. The fixture fills the jump table that the
 * group function dispatches through and records each list and flag handed to the faked apply
 * function, so a test can read back what a mode did. The object lives at one fixed address, and
 * state such as the mode word and the package byte carries over between calls inside a test.
 * Results of call_this are compared with the argument bytes the guest function pops: 4 for one
 * word, 8 for two.
 */
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_scene_setters.h"

namespace stage_switch_test {

constexpr uint32_t kSwitch = 0x500000;

class StageSwitchTest : public GuestTest {
 protected:
  // Pairs of (list, flag) in call order. They pile up across calls until flags_of clears them,
  // which the SetMode test uses to count over three calls.
  std::vector<std::pair<uint32_t, uint32_t>> applied_;
  void SetUp() override {
    GuestTest::SetUp();
    // Modes 0..4 take the cases in the order 4, 1, 2, 3, 4 (by body).
    const uint32_t table[5] = {guest_addr::StageSwitchObject_ApplyGroups_Entry38913,
                               guest_addr::StageSwitchObject_ApplyGroups_Entry38827,
                               guest_addr::StageSwitchObject_ApplyGroups_Entry3887F,
                               guest_addr::StageSwitchObject_ApplyGroups_Entry388D7,
                               guest_addr::StageSwitchObject_ApplyGroups_Entry38913};
    // The dispatch reads its targets from guest memory, so the table must be in place before a
    // mode is applied. Modes 0 and 4 share one body.
    for (uint32_t i = 0; i < 5; ++i) st32(guest_data::StageSwitchObject_ApplyGroups_JumpTable + 4 * i, table[i]);
    fake(guest_addr::ApplyToObjectsInIdList, "Apply").does([this](GuestContext& g, const FakeCall& k) {
      EXPECT_EQ(g.g_ecx, kSwitch);
      applied_.push_back({k.args[0], k.args[1]});
    });
  }
  // Clears the record on entry only, so after it returns applied_ still holds the pairs of that
  // one call.
  std::vector<uint32_t> flags_of(uint32_t mode) {
    applied_.clear();
    EXPECT_EQ(call_this(StageSwitchObject_ApplyGroups, kSwitch, mode), 4);
    std::vector<uint32_t> out;
    for (auto [list, flag] : applied_) out.push_back(flag);
    return out;
  }
};

TEST_F(StageSwitchTest, ModesApplyTheirGroupCases) {
  EXPECT_EQ(flags_of(1), (std::vector<uint32_t>{1, 1, 0, 0, 1, 0}));
  EXPECT_EQ(flags_of(2), (std::vector<uint32_t>{1, 1, 1, 1, 0, 0}));
  EXPECT_EQ(flags_of(3), (std::vector<uint32_t>{1, 1, 1, 1, 0, 1}));
  EXPECT_EQ(flags_of(0), (std::vector<uint32_t>{1, 1, 1, 1, 1, 1}));
  // The last call was flags_of(0), so these are the lists for mode 0, in the order they were
  // applied.
  std::vector<uint32_t> lists;
  for (auto [list, flag] : applied_) lists.push_back(list);
  EXPECT_EQ(lists, (std::vector<uint32_t>{guest_data::StageSwitchGroup2F75E4, guest_data::StageSwitchGroup2F75B0,
                                          guest_data::StageSwitchGroup2F7594, guest_data::StageSwitchGroup2F75D4,
                                          guest_data::StageSwitchGroup2F75DC, guest_data::StageSwitchGroup2F75CC}));
  // 5 is the first mode past the table. 0xFFFFFFFF would be -1 in a signed comparison and slip
  // under the limit, so this pins an unsigned check.
  EXPECT_TRUE(flags_of(5).empty());
  EXPECT_TRUE(flags_of(0xFFFFFFFFu).empty());
}

TEST_F(StageSwitchTest, SetModeLoadsNodesByTheHighestFlag) {
  // Children 0..5: states 3 (loaded), 4, 1, 2, 4, 4.
  const int32_t states[6] = {3, 4, 1, 2, 4, 4};
  std::vector<uint32_t> loaded;
  // Walks the ids 0 to 5 and then answers 0xFFFFFFFF for the end. A previous id of 0xFFFFFFFF
  // wraps to 0 and so yields the first child.
  fake(guest_addr::SmallObject_CallMember240WithId, "NextChild").does([](GuestContext& g, const FakeCall& k) {
    EXPECT_EQ(k.args[0], 0x41000007u);
    EXPECT_EQ(k.args[1], 0x42000001u);
    uint32_t next = k.args[2] + 1;
    g.g_eax = next < 6 ? next : 0xFFFFFFFFu;
  });
  // Child 2 becomes the node at 0x600200. Its state is rewritten at each lookup, so loads in one
  // SetMode call do not affect the next.
  fake(guest_addr::SmallObject_CallMember240, "Child").does([&](GuestContext& g, const FakeCall& k) {
    uint32_t node = 0x600000 + 0x100 * k.args[0];
    st32(node + 16, static_cast<uint32_t>(states[k.args[0]]));
    g.g_eax = node;
  });
  fake(guest_addr::ResourceNode_Load, "Load").does([&](GuestContext& g, const FakeCall& k) {
    loaded.push_back((g.g_ecx - 0x600000) / 0x100);
    EXPECT_EQ(k.args[0], 0u);
  });
  EXPECT_EQ(call_this(StageSwitchObject_SetMode, kSwitch, 2u, 1u), 8);  // n = 1: two nodes
  EXPECT_EQ(ld32(kSwitch + 304), 2u);
  // Child 0 is in state 3 and is passed over without using up the quota of two, so children 1 and
  // 2 are loaded.
  EXPECT_EQ(loaded, (std::vector<uint32_t>{1, 2}));
  loaded.clear();
  EXPECT_EQ(call_this(StageSwitchObject_SetMode, kSwitch, 2u, 6u), 8);  // n = 3: up to four
  // Children 0 and 3 (states 3 and 2) are skipped; states 4 and 1 are loaded.
  EXPECT_EQ(loaded, (std::vector<uint32_t>{1, 2, 4, 5}));
  loaded.clear();
  EXPECT_EQ(call_this(StageSwitchObject_SetMode, kSwitch, 0u, 7u), 8);  // mode 0: no nodes
  EXPECT_TRUE(loaded.empty());
  // Three SetMode calls with six pairs each: the groups are applied for mode 0 too, even though it
  // loads no nodes.
  EXPECT_EQ(applied_.size(), 18u);
}

TEST_F(StageSwitchTest, ModeSoundAtTheKnownMarkers) {
  auto& stop = fake(guest_addr::Sound_StopList, "StopList");
  fake(guest_addr::AssetManager_QueryPackages260, "Query").pops(4).does([](GuestContext& g, const FakeCall& k) {
    // Marker 0x0B000002 is unknown; marker 0x0B000003 gives the record at 0x610300.
    g.g_eax = k.args[0] == 0x0B000002u ? 0 : 0x610000 + (k.args[0] & 0xF) * 0x100;
  });
  std::vector<float> xs;
  auto& start = fake(guest_addr::SoundQueue_StartOnList, "Start").pops(20).does([&](GuestContext&, const FakeCall& k) {
    xs.push_back(ldf32(k.args[1]));
    EXPECT_EQ(k.args[0], 0x1AF00663u);
    EXPECT_EQ(k.args[2], guest_data::DefaultOrientation);
    EXPECT_EQ(k.args[3], 0xFFFFFFFFu);
  });
  put_words(guest_data::StageSwitchMarkerIds, {0x0B000001u, 0x0B000002u, 0x0B000003u, 0x0B000004u});
  // The x coordinate at +48 equals the marker's number, so the values in xs tell which markers got
  // a sound.
  for (uint32_t i = 1; i <= 4; ++i) stf32(0x610000 + 0x100 * i + 48, static_cast<float>(i));
  // Mode 1 only stops the sounds; mode 2 below starts them.
  EXPECT_EQ(call_this(StageSwitchObject_SetModeAndSound, kSwitch, 1u), 4);
  EXPECT_EQ(stop.count(), 1u);
  EXPECT_EQ(start.count(), 0u);
  EXPECT_EQ(call_this(StageSwitchObject_SetModeAndSound, kSwitch, 2u), 4);
  EXPECT_EQ(xs, (std::vector<float>{1.0f, 3.0f, 4.0f}));  // the unknown marker skipped
  EXPECT_EQ(start.call(0).ecx, kSwitch + 296);
  EXPECT_EQ(call_this(StageSwitchObject_ClearMode, kSwitch), 0);
  EXPECT_EQ(ld32(kSwitch + 304), 0u);
}

TEST_F(StageSwitchTest, PackagesAreTakenAndGivenBackOnce) {
  auto& acquire = fake(guest_addr::AssetRefManager_AcquirePackage, "Acquire").pops(4);
  auto& release = fake(guest_addr::AssetRefManager_ReleasePackage, "Release").pops(4);
  auto& stop = fake(guest_addr::Sound_StopList, "StopList");
  auto& base = fake(guest_addr::ResetGameStateMember132, "BaseDeactivate");  // answers nothing
  call_this(StageSwitchObject_AcquirePackages, kSwitch);
  // The second call must take nothing: the byte at +308 marks the packages as held, so the count
  // stays at two.
  call_this(StageSwitchObject_AcquirePackages, kSwitch);
  ASSERT_EQ(acquire.count(), 2u);
  EXPECT_EQ(acquire.call(0).args[0], 0x01000102u);
  EXPECT_EQ(acquire.call(1).args[0], 0x01000086u);
  EXPECT_EQ(ld8(kSwitch + 308), 1u);
  EXPECT_EQ(call_this(StageSwitchObject_Deactivate, kSwitch), 0);
  EXPECT_EQ(release.count(), 2u);
  EXPECT_EQ(stop.call(0).ecx, kSwitch + 296);
  EXPECT_EQ(base.call(0).ecx, kSwitch);
  // The base function sees the test's own return address, so Deactivate reaches it by a tail jump
  // and not by a nested call.
  EXPECT_EQ(base.call(0).ret, kTestReturn);
  // Deactivate has already given both packages back, so a further release must not add to the
  // count.
  call_this(StageSwitchObject_ReleasePackages, kSwitch);
  EXPECT_EQ(release.count(), 2u);
}

TEST_F(StageSwitchTest, ActivateAndReset) {
  fake(guest_addr::Sound_StopList, "StopList");
  auto& base = fake(guest_addr::SmallObject_Activate23d90, "BaseActivate");
  EXPECT_EQ(call_this(StageSwitchObject_Activate, kSwitch), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"StopList", "BaseActivate"}));
  EXPECT_EQ(base.call(0).ecx, kSwitch);
  auto& clear = fake(guest_addr::ClearField112, "ClearField112").returns(1);
  st32(kSwitch + 148, 0x1);
  st8(kSwitch + 308, 1);
  EXPECT_EQ(call_this(StageSwitchObject_Reset, kSwitch), 0);
  // The 1 is the answer of ClearField112, still in eax when Reset returns.
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(clear.call(0).ecx, kSwitch);
  // Bit 4 is added and bit 0 kept: 0x1 becomes 0x11.
  EXPECT_EQ(ld32(kSwitch + 148), 0x11u);
  EXPECT_EQ(ld8(kSwitch + 308), 0u);
}

}  // namespace stage_switch_test
