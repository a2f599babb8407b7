/*
 * Checks the projectile spawner from creation through setup and arming to the orders it sends out.
 * The fixture lays out a spawner that is ready to fire, with a different position for each
 * possible target, so the x value in an order tells which target was chosen. A fake spawn call
 * copies each order word by word, and tests then change the mode, the armed flag or the timer's
 * answer and look at the orders and the burst fields.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_world_entities_6.h"

namespace projectile_spawner_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kNode = 0x530000;
constexpr uint32_t kOwner = 0x540000;
constexpr uint32_t kChar = 0x550000;
constexpr uint32_t kCharScene = 0x560000;
constexpr uint32_t kData = 0x570000;
constexpr uint32_t kDataScene = 0x580000;
constexpr uint32_t kCamera = 0x590000;
constexpr uint32_t kSlot37 = 0x5A0000;

class SpawnerTest : public GuestTest {
 protected:
  // The jump table entries are recognised by their distance from this address, so the test's table
  // is built from it too.
  static constexpr uint32_t kBase = guest_addr::WorldEntity330A00_Update;
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::GameClock, 8.0f);
    // The object's fields are addressed by plain offsets: the timer takes 1020 and 1024, the burst
    // settings and the shot count run from 1028 to 1064, and the armed flag is the byte at 1068.
    put_object(kObj, kVtable);
    put_vtable(kVtable, {});
    st32(kVtable + 4 * 37, kSlot37);
    st32(kObj + 4, kScene);
    st32(kObj + 16, kNode);
    st32(kNode + 36, 0x1234);
    st32(kNode + 168, kOwner);
    st32(kOwner + 220, 0x01000077);
    st32(guest_data::ActiveCharacter, kChar);
    st32(kChar + 4, kCharScene);
    put_floats(kCharScene + 200, {1, 2, 3, 4});
    st32(kData + 4, kDataScene);
    put_floats(kDataScene + 200, {5, 6, 7, 8});
    st32(guest_data::CameraOwnerPtr, kCamera);
    put_floats(kCamera + 1036, {9, 10, 11, 12});
    // Entry 0 belongs to mode 1. Modes 1 and 5 aim at the object of resource slot 0, mode 2 at the
    // camera owner's point, and modes 3 and 4 at the active character.
    put_words(guest_data::WorldEntity330A00_Update_JumpTable,
              {kBase + 0xEC, kBase + 0x129, kBase + 0x14C, kBase + 0x14C, kBase + 0xEC});
    // A running spawner: 3 shots a burst, interval 0.5, pause 4.
    put_words(kObj + 1028, {3});
    put_floats(kObj + 1032, {2.5f});
    put_words(kObj + 1036, {0x0007, 0});
    put_floats(kObj + 1044, {4.0f, 0.5f});
    put_words(kObj + 1052, {1, 0x02000011, 0x04000022, 0x55});
    st8(kObj + 1068, 1);
  }
  // Writes the muzzle point through the third argument's neighbour args[1], which is where the
  // update expects its result.
  FakeGuestFunction& query_ = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does(
      [](GuestContext&, const FakeCall& k) { put_floats_at(k.args[1]); });
  // Static, so the lambda above can call it without capturing the fixture.
  static void put_floats_at(uint32_t at) {
    stf32(at, 0.5f);
    stf32(at + 4, 1.5f);
    stf32(at + 8, 2.5f);
    stf32(at + 12, 1.0f);
  }
  // An answer of 0 means the timer is not running, so by default each update of an armed spawner
  // fires.
  FakeGuestFunction& tick_ = fake(guest_addr::CountdownTimer_TickRunning, "Tick").returns(0);
  std::vector<std::vector<uint32_t>> orders_;
  std::vector<uint32_t> flags_;
  FakeGuestFunction& spawn_ = fake(guest_addr::SpawnConfiguredEntity, "Spawn").does(
      [this](GuestContext&, const FakeCall& k) {
        std::vector<uint32_t> words;
        // The order lies in the update's stack locals, which are released before it returns, so
        // its 18 words have to be copied during the call.
        for (uint32_t w = 0; w < 18; ++w) words.push_back(ld32(k.args[0] + 4 * w));
        orders_.push_back(words);
        flags_.push_back(k.args[1]);
      });
  FakeGuestFunction& data_ = fake(guest_addr::RegisteredObject_GetResourceData, "Data").pops(8).returns(kData);
  uint32_t update() {
    EXPECT_EQ(call_this(WorldEntity330A00_Update, kObj), 0);
    return c.g_eax;
  }
};

TEST_F(SpawnerTest, CreatorAndDescriptors) {
  // Handing out kObj as the new block lets the creator's writes land in memory that the test can
  // read.
  fake(guest_addr::MemAlloc, "MemAlloc").returns(kObj);
  fake(guest_addr::GameObject_Construct, "Base");
  // Entering through the jump covers the creator as well.
  EXPECT_EQ(call_std(WorldEntity330A00_CreateJump), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::WorldEntity330A00_vtable);
  EXPECT_EQ(floats_at(kObj + 1020, 2), (std::vector<float>{0.0f, 8.0f}));
  EXPECT_EQ(call_this(GetTypeDescriptor3309B4, kObj), 0);
  EXPECT_EQ(c.g_eax, guest_data::TypeDescriptor3309B4);
  EXPECT_EQ(call_this(GetTypeDescriptor3309C4, kObj), 0);
  EXPECT_EQ(c.g_eax, guest_data::TypeDescriptor3309C4);
}

TEST_F(SpawnerTest, SetUpTakesTheResourceWords) {
  auto& model = fake(guest_addr::CreateModelForObject, "Model").pops(4);
  auto& s37 = fake(kSlot37, "Slot37").pops(8);
  // The node's order differs from the object's: here the interval (0x3E800000, 0.25) comes before
  // the pause (0x40400000, 3.0), while the object keeps the pause at 1044 and the interval at
  // 1048.
  put_words(kNode + 52, {4, 0x0200AAAA, 0x0400BBBB, 0x40000000, 5, 0x3E800000, 0x40400000, 0x66, 9});
  EXPECT_EQ(call_this(WorldEntity330A00_InitFromResource, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(model.calls()[0].ecx, kScene);
  EXPECT_EQ(model.calls()[0].args[0], kNode);
  EXPECT_EQ(ld32(kObj + 1052), 4u);
  EXPECT_EQ(ld32(kObj + 1056), 0x0200AAAAu);
  EXPECT_EQ(ld32(kObj + 1060), 0x0400BBBBu);
  EXPECT_EQ(ldf32(kObj + 1032), 2.0f);
  EXPECT_EQ(ld32(kObj + 1028), 5u);
  EXPECT_EQ(ldf32(kObj + 1048), 0.25f);
  EXPECT_EQ(ldf32(kObj + 1044), 3.0f);
  EXPECT_EQ(ld32(kObj + 1064), 0x66u);
  EXPECT_EQ(ld32(kObj + 1036), 9u);
  EXPECT_EQ(ld32(kObj + 1040), 0u);
  EXPECT_EQ(ld8(kObj + 1068), 0u);  // mode 4 waits for a message
  EXPECT_EQ(s37.calls()[0].args[0], 0u);
  // Without a node: the defaults, mode 0 and armed.
  st32(kObj + 16, 0);
  call_this(WorldEntity330A00_InitFromResource, kObj);
  EXPECT_EQ(ld32(kObj + 1052), 0u);
  EXPECT_EQ(ld32(kObj + 1056), 0x02000000u);
  EXPECT_EQ(ld32(kObj + 1060), 0x04000000u);
  EXPECT_EQ(ldf32(kObj + 1048), 0.5f);
  EXPECT_EQ(ld8(kObj + 1068), 1u);
}

TEST_F(SpawnerTest, MessagesArmOnlyMessageModes) {
  // The rows cover a mode that ignores messages, a message that arms, message 2 which does not, a
  // spawner that is already armed, and another message number.
  const uint32_t cases[][4] = {
      // mode, armed, message, armed after
      {1, 0, 1, 0}, {3, 0, 1, 1}, {3, 0, 2, 0}, {5, 1, 1, 1}, {4, 0, 7, 1}};
  for (auto& k : cases) {
    st32(kObj + 1052, k[0]);
    st8(kObj + 1068, static_cast<uint8_t>(k[1]));
    EXPECT_EQ(call_this(WorldEntity330A00_HandleMessage, kObj, k[2], 0u), 8);
    EXPECT_EQ(ld8(kObj + 1068), k[3]);
  }
}

// In the copied order, word 0 is the source, 1 to 4 the start, 5 the arc distance, 6 to 9 the
// target, 10 to 15 the keys and parameters, 16 the damage and 17 the speed.
TEST_F(SpawnerTest, ShotBuildsTheSpawnRecord) {
  EXPECT_EQ(update(), 2u);
  ASSERT_EQ(orders_.size(), 1u);
  const std::vector<uint32_t>& s = orders_[0];
  EXPECT_EQ(s[0], kScene);
  EXPECT_EQ(s[1], bits(0.5f));
  EXPECT_EQ(s[4], bits(1.0f));
  EXPECT_EQ(s[5], bits(200.0f));
  EXPECT_EQ((std::vector<uint32_t>{s[6], s[7], s[8], s[9]}),
            (std::vector<uint32_t>{bits(5.0f), bits(6.0f), bits(7.0f), bits(8.0f)}));  // slot 0
  EXPECT_EQ((std::vector<uint32_t>{s[10], s[11], s[12], s[13], s[14], s[15]}),
            (std::vector<uint32_t>{0x01000077, 0x02000011, 0x01000077, 0x04000022, 0x01000077, 0x55}));
  // Masked because the update stores the damage as 16 bits and leaves the upper half unset.
  EXPECT_EQ(s[16] & 0xFFFFu, 7u);
  EXPECT_EQ(s[17], bits(2.5f));
  EXPECT_EQ(flags_[0], 0x1234u);
  EXPECT_EQ(query_.calls()[0].args[0], 0x10000005u);
  EXPECT_EQ(ld32(kObj + 1040), 1u);
  // One shot of three does not finish the burst, so the timer gets the interval of 0.5 and not the
  // pause, along with the clock of 8.
  EXPECT_EQ(floats_at(kObj + 1020, 2), (std::vector<float>{0.5f, 8.0f}));
}

TEST_F(SpawnerTest, TargetsByMode) {
  // With no object in slot 0, mode 1 falls back to the character, whose x is 1. Modes 0 and 6 lie
  // outside the table and end there as well.
  data_.returns(0);
  const std::pair<uint32_t, float> cases[] = {{1, 1.0f}, {2, 9.0f}, {3, 1.0f}, {0, 1.0f}, {6, 1.0f}};
  for (auto [mode, x] : cases) {
    st32(kObj + 1052, mode);
    // The shot count carries over between cases: the third case is the third shot in mode 3, which
    // ends the burst and disarms the spawner, so the next case would not fire without this.
    st8(kObj + 1068, 1);
    update();
    EXPECT_EQ(orders_.back()[6], bits(x)) << mode;
  }
}

TEST_F(SpawnerTest, BurstsEndWithThePauseAndDisarmMessageModes) {
  st32(kObj + 1052, 3);
  for (int shot = 1; shot <= 3; ++shot) update();
  EXPECT_EQ(orders_.size(), 3u);
  EXPECT_EQ(ld32(kObj + 1040), 0u);
  EXPECT_EQ(ldf32(kObj + 1020), 4.0f);
  EXPECT_EQ(ld8(kObj + 1068), 0u);
  update();
  EXPECT_EQ(orders_.size(), 3u);  // disarmed
  // Armed again but with the timer running, so this update tests the timer alone, where the one
  // before tested the flag alone.
  st8(kObj + 1068, 1);
  tick_.returns(1);
  update();
  EXPECT_EQ(orders_.size(), 3u);  // the timer still runs
}

}  // namespace projectile_spawner_test
