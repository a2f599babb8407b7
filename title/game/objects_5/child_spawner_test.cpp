/*
 * Runs the spawner's functions against guest memory filled by hand, with the engine calls they
 * make replaced by recording fakes. The first fixture covers set-up, child creation and the keyed
 * entry one function at a time; the second drives the whole update through several calls in a row.
 * State carries over between those calls in the spawner's words, so the order of steps within a
 * test matters. Fields are addressed by plain byte offsets, which ties the expectations to the
 * memory layout and not just to the named constants.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_objects_7.h"

namespace child_spawner_test {

// The blocks lie 0x10000 bytes apart, so the offsets used below, up to 1048, never reach from one
// object into the next.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kModel = 0x520000;
constexpr uint32_t kChild = 0x530000;

class ChildSpawnerTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj + 4, kScene);
    // The nines are filler that differs from the defaults, so a test can tell a field that was
    // written from one that was left alone.
    put_words(kObj + 1020, {9, 9, 9, 9});
    put_words(kObj + 1044, {9, 9});
    // The popped byte count must match the arguments the callee removes: five words make 20. The
    // creator below has none because its caller cleans the stack.
    attach_ = &fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(kModel);
    rate_ = &fake(guest_addr::RateNode_SetRate, "Rate").pops(4);
    mask_ = &fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
    // The point lives in the stack arguments of the call under test, so its floats are copied
    // while the fake runs; the address alone would be no use afterwards.
    create_ = &fake(guest_addr::Pickup_Create4200006D, "Create").returns(kChild).does([this](GuestContext&, const FakeCall& k) {
      seen_ = floats_at(k.args[0], 4);
    });
    link_ = &fake(guest_addr::ListNode_InsertAfterIfUnlinked, "Link").pops(4);
  }
  std::vector<float> seen_;
  FakeGuestFunction* attach_ = nullptr;
  FakeGuestFunction* rate_ = nullptr;
  FakeGuestFunction* mask_ = nullptr;
  FakeGuestFunction* create_ = nullptr;
  FakeGuestFunction* link_ = nullptr;
};

TEST_F(ChildSpawnerTest, SetupWritesTheDefaults) {
  EXPECT_EQ(call_this(ChildSpawner_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(attach_->call(0).ecx, kObj);
  std::vector<uint32_t> args(attach_->call(0).args, attach_->call(0).args + 5);
  EXPECT_EQ(args, (std::vector<uint32_t>{0x0200019C, 0x01000088, 0, 0, 1}));
  EXPECT_EQ(rate_->call(0).ecx, kModel);
  EXPECT_EQ(rate_->call(0).arg_f32(0), 60.0f);
  EXPECT_EQ(mask_->call(0).ecx, kScene);
  EXPECT_EQ(mask_->call(0).args[0], guest_data::AssetManager);
  EXPECT_EQ(mask_->call(0).args[1], 3u);
  EXPECT_EQ(ld32(kObj + 1020), 0u);
  EXPECT_EQ(ld32(kObj + 1024), 0x5000001Bu);
  EXPECT_EQ(ld32(kObj + 1028), 0u);
  EXPECT_EQ(floats_at(kObj + 1032, 1), (std::vector<float>{10.0f}));
  EXPECT_EQ(ld32(kObj + 1044), 0xFFFFFFFFu);
  EXPECT_EQ(ld8(kObj + 1048), 0u);
}

TEST_F(ChildSpawnerTest, SetupFailsWithoutSceneOrModel) {
  st32(kObj + 4, 0);
  EXPECT_EQ(call_this(ChildSpawner_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(attach_->count(), 0u);
  // The second half gets past the scene check and fails at the model instead. The rate call must
  // not happen, and the nines at 1024 and 1048 must survive.
  st32(kObj + 4, kScene);
  attach_->returns(0);
  EXPECT_EQ(call_this(ChildSpawner_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(rate_->count(), 0u);
  EXPECT_EQ(ld32(kObj + 1024), 9u);
  EXPECT_EQ(ld8(kObj + 1048), 9u);
}

TEST_F(ChildSpawnerTest, SpawnChild) {
  st32(kObj + 1024, 0x5000001B);
  // The returned 16 is the number of argument bytes removed, four floats of 4 bytes each.
  EXPECT_EQ(call_this(ChildSpawner_SpawnChild, kObj, 1.0f, 2.0f, 3.0f, 4.0f), 16);
  EXPECT_EQ(c.g_eax & 0xFF, 1u);
  EXPECT_EQ(seen_, (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(create_->call(0).args[1], 0x100u);
  EXPECT_EQ(create_->call(0).args[2], 1u);
  EXPECT_EQ(create_->call(0).args[3], 0u);
  EXPECT_EQ(link_->call(0).ecx, kObj + 884);
  EXPECT_EQ(link_->call(0).args[0], kChild + 884);
  // With no child created the result is 0 and the link count stays at 1, left from the first call.
  create_->returns(0);
  EXPECT_EQ(call_this(ChildSpawner_SpawnChild, kObj, 1.0f, 2.0f, 3.0f, 4.0f), 16);
  EXPECT_EQ(c.g_eax & 0xFF, 0u);
  EXPECT_EQ(link_->count(), 1u);
  // A kind one above the accepted one is refused before the creator is reached, so its count stays
  // at the 2 earlier calls.
  st32(kObj + 1024, 0x5000001C);
  EXPECT_EQ(call_this(ChildSpawner_SpawnChild, kObj, 1.0f, 2.0f, 3.0f, 4.0f), 16);
  EXPECT_EQ(c.g_eax & 0xFF, 0u);
  EXPECT_EQ(create_->count(), 2u);
}

TEST_F(ChildSpawnerTest, AddKeyedEntryUsesTheEmbeddedArray) {
  auto& add = fake(guest_addr::KeyedArray16_AddUnique, "Add").pops(12);
  // Bits outside 0x80 are set beforehand to show that they survive the flag update.
  st16(kScene + 100, 0x0101);
  EXPECT_EQ(call_this(SceneObject_AddKeyedEntry, kScene, 0x11u, 0x22u, 0x33u), 12);
  EXPECT_EQ(add.call(0).ret, kTestReturn);  // continues in the keyed array's add
  EXPECT_EQ(ld32(kScene + 96), kScene + 356);
  EXPECT_EQ(ld16(kScene + 100), 0x0181u);
  EXPECT_EQ(add.call(0).ecx, kScene + 356);
  std::vector<uint32_t> args(add.call(0).args, add.call(0).args + 3);
  EXPECT_EQ(args, (std::vector<uint32_t>{0x11, 0x22, 0x33}));
  map(guest_addr::KeyedArray16_AddUnique, nullptr);  // nothing there: still removes 12
  EXPECT_EQ(call_this(SceneObject_AddKeyedEntry, kScene, 0x11u, 0x22u, 0x33u), 12);
}

constexpr uint32_t kNode = 0x560000;
constexpr uint32_t kSlot0 = 0x561000;
constexpr uint32_t kOwner = 0x562000;
constexpr uint32_t kCharScene = 0x563000;

// Starts from a spawner in state 0 with no limit, its record value unread and its mirror flag
// clear, beside an owner in state 10. The timer fake reports no expiry, so nothing spawns unless a
// test changes that.
class ChildSpawnerUpdateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj + 4, kScene);
    st32(kObj + 16, kNode);
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
    st32(kNode + 168, kOwner);
    st32(kOwner + 296, 10);
    st32(kSlot0 + 52, 0x77);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    st32(guest_data::LastSpawnedCharacterKind, 0x88);
    put_floats(guest_data::FloatTwo, {2.0f});
    put_floats(guest_data::FloatHalf, {0.5f});
    put_floats(guest_data::FloatZero, {0.0f});
    // The code copies the clock as a raw word, so storing it as a float lets the timer checks read
    // 9.0 back.
    stf32(guest_data::GameClock, 9.0f);
    put_words(kObj + 1020, {0, 0x5000001B, 0});
    put_floats(kObj + 1032, {10.0f});
    st32(kObj + 1044, 0xFFFFFFFF);
    st8(kObj + 1048, 0);
    child_ = &fake(guest_addr::ResourceNode_GetChild, "Child").pops(4).returns(kSlot0);
    // The update pops its distance from the floating-point stack, so the fake must push one. It
    // reads the member at call time, which lets a test move the character between updates.
    dist_ = &fake(guest_addr::GameObject_DistanceTo, "Dist").pops(4).does([this](GuestContext& g, const FakeCall&) {
      g.fpush(distance_);
    });
    set_ = &fake(guest_addr::SmallObject_SetRecordWords, "Set").pops(8);
    get_ = &fake(guest_addr::SmallObject_GetRecordValue, "Get").returns(0x77);
    add_ = &fake(guest_addr::KeyedArray16_AddUnique, "Add").pops(12);
    remove_ = &fake(guest_addr::RegisteredObjectScene_RemoveKey, "Remove").pops(4);
    timer_ = &fake(guest_addr::CountdownTimer_Update, "Timer").returns(0);
    create_ = &fake(guest_addr::Pickup_Create4200006D, "Create").returns(kChild).does([this](GuestContext&, const FakeCall& k) {
      spawn_at_ = floats_at(k.args[0], 4);
    });
    fake(guest_addr::ListNode_InsertAfterIfUnlinked, "Link").pops(4);
    next_ = &fake(guest_addr::ListNode_NextPayload, "Next").pops(4).returns(kChild);
    destroy_ = &fake(guest_addr::RegisteredObject_Destroy, "Destroy");
  }
  // Each run also checks that no argument bytes are removed and that the result is 2, whichever
  // branch was taken.
  void update() {
    EXPECT_EQ(call_this(ChildSpawner_Update, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
  }
  double distance_ = 5.0;
  std::vector<float> spawn_at_;
  FakeGuestFunction *child_, *dist_, *set_, *get_, *add_, *remove_, *timer_, *create_, *next_, *destroy_;
};

TEST_F(ChildSpawnerUpdateTest, MirrorsTheOwnersRecord) {
  // The first update does two steps at once: it reads 0x77 from the node's child, then finds the
  // owner reporting the same value and adds the entry.
  update();
  EXPECT_EQ(child_->call(0).ecx, kNode);
  EXPECT_EQ(child_->call(0).args[0], 0u);
  EXPECT_EQ(ld32(kObj + 1044), 0x77u);
  EXPECT_EQ(dist_->call(0).args[0], kCharScene + 200);
  EXPECT_EQ(set_->count(), 0u);  // 5.0 is not below 2.0
  EXPECT_EQ(get_->call(0).ecx, kOwner);
  EXPECT_EQ(add_->call(0).ecx, kScene + 356);
  EXPECT_EQ(add_->call(0).args[0], 0x06000001u);
  EXPECT_EQ(add_->call(0).args[1], 0x01000088u);
  EXPECT_EQ(add_->call(0).args[2], 0x06000003u);
  EXPECT_EQ(ld8(kObj + 1048), 1u);
  update();  // already mirrored; the node's child is not read again
  EXPECT_EQ(add_->count(), 1u);
  EXPECT_EQ(child_->count(), 1u);
  // Now 1.0 is below 2.0, so the owner's record is written. The getter still reports 0x12 because
  // the fakes share no storage, and that mismatch with 0x77 removes the entry.
  distance_ = 1.0;
  get_->returns(0x12);
  update();
  EXPECT_EQ(set_->call(0).ecx, kOwner);
  EXPECT_EQ(set_->call(0).args[0], 0x77u);
  EXPECT_EQ(set_->call(0).args[1], 0x88u);
  EXPECT_EQ(ld8(kOwner + 401), 1u);
  EXPECT_EQ(remove_->call(0).ecx, kScene);
  EXPECT_EQ(remove_->call(0).args[0], 0x06000001u);
  EXPECT_EQ(ld8(kObj + 1048), 0u);
  // The owner out of state 10: nothing mirrored.
  clear_calls();
  st32(kOwner + 296, 9);
  update();
  EXPECT_EQ(dist_->count(), 0u);
  // No slot-0 child: the value stays unread and nothing is mirrored.
  clear_calls();
  st32(kOwner + 296, 10);
  // The value has to be put back to unread, or the 0x77 kept from the first update would be used
  // and the missing child would not matter.
  st32(kObj + 1044, 0xFFFFFFFF);
  child_->returns(0);
  update();
  EXPECT_EQ(ld32(kObj + 1044), 0xFFFFFFFFu);
  EXPECT_EQ(dist_->count(), 0u);
}

TEST_F(ChildSpawnerUpdateTest, SpawnsWithinTheLimit) {
  // An owner outside state 10 switches the mirroring off, leaving only the spawn logic to observe.
  st32(kOwner + 296, 0);
  timer_->returns(1);
  st32(kObj + 1028, 5);
  struct Case {
    int16_t counter;
    size_t spawns;
  };
  // The two cases sit on either side of the inclusive limit of 5: 6 is blocked, 5 spawns.
  for (const Case& k : {Case{6, 0}, Case{5, 1}}) {
    clear_calls();
    st16(guest_data::GameCounter43CD64, static_cast<uint16_t>(k.counter));
    // Each case needs state 0 again, since a successful spawn moves the spawner to state 1 and the
    // creator would not be tried.
    st32(kObj + 1020, 0);
    update();
    EXPECT_EQ(create_->count(), k.spawns) << k.counter;
    // The state equals the spawn count here: 0 when blocked, 1 after one child.
    EXPECT_EQ(ld32(kObj + 1020), k.spawns);
  }
  EXPECT_EQ(spawn_at_, (std::vector<float>{1.0f, 2.5f, 3.0f, 1.0f}));
  // The child lives: nothing; past the limit it is destroyed and the period restarts.
  clear_calls();
  // The last case left state 1 and a counter of 5, so the child is looked up and kept.
  update();
  EXPECT_EQ(destroy_->count(), 0u);
  EXPECT_EQ(next_->call(0).args[0], kObj + 884);
  // Raising the counter to 6 puts it over the limit while the child is alive, so the child is
  // destroyed and the state returns to 0.
  st16(guest_data::GameCounter43CD64, 6);
  update();
  EXPECT_EQ(destroy_->call(0).ecx, kChild);
  EXPECT_EQ(ld32(kObj + 1020), 0u);
  EXPECT_EQ(floats_at(kObj + 1036, 2), (std::vector<float>{10.0f, 9.0f}));
  // A negative counter is below the limit; a limit of 0 never blocks.
  clear_calls();
  // The spawner is back in state 0 and the timer fake still reports expiry, so this update spawns
  // and leaves state 1 for the next check.
  st16(guest_data::GameCounter43CD64, static_cast<uint16_t>(-3));
  update();
  EXPECT_EQ(create_->count(), 1u);
  st32(kObj + 1028, 0);
  // The large counter would be over any small limit; with 0 the living child is kept.
  st16(guest_data::GameCounter43CD64, 30000);
  update();
  EXPECT_EQ(destroy_->count(), 0u);
}

TEST_F(ChildSpawnerUpdateTest, GoneChildRestartsThePeriod) {
  st32(kOwner + 296, 0);
  st32(kObj + 1020, 1);
  // No next payload stands for a child that has gone away.
  next_->returns(0);
  update();
  EXPECT_EQ(ld32(kObj + 1020), 0u);
  EXPECT_EQ(floats_at(kObj + 1036, 2), (std::vector<float>{10.0f, 9.0f}));
  // A period of 0 leaves the timer run out.
  put_floats(kObj + 1032, {0.0f});
  // The timer gets values that a restart would overwrite: a clock of 9.0 would replace the 1.0.
  put_floats(kObj + 1036, {0.0f, 1.0f});
  st32(kObj + 1020, 1);
  update();
  EXPECT_EQ(floats_at(kObj + 1036, 2), (std::vector<float>{0.0f, 1.0f}));
  // Another kind never spawns and ignores the counter.
  clear_calls();
  timer_->returns(1);
  st32(kObj + 1024, 0x50000001);
  st32(kObj + 1028, 1);
  // A counter of 7 against a limit of 1 would block the usual kind. Here the count is taken as 0,
  // so the spawn is attempted and then refused for its kind.
  st16(guest_data::GameCounter43CD64, 7);
  update();
  EXPECT_EQ(create_->count(), 0u);
  EXPECT_EQ(ld32(kObj + 1020), 0u);
  // The refusal comes before the creator, so the timer is the last faked call on record.
  EXPECT_EQ(call_log().back(), "Timer");
}

}  // namespace child_spawner_test
