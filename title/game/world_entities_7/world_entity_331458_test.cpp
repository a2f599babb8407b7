/*
 * Runs the guest functions of one creature type against faked callees and checks the calls made,
 * their arguments and the fields left in guest memory. W331458Test adds a known game clock to the
 * shared creature fixture, and the fixtures derived from it add the fakes and virtual slots that
 * one group of functions reaches. A test writes the input fields, runs the function through
 * call_this, then compares call_log and memory. The number call_this gives back is the count of
 * argument bytes the function pops: 4 for one stack argument, 0 for none.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_7/creature_fixture.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_7.h"

namespace world_entity_331458_test {

using creature_fixture::floats_into;
using creature_fixture::kObj;
using creature_fixture::kScene;
using Log = std::vector<std::string>;

// Guest addresses of the model item, the held point object and that object's scene object. They
// lie 0x10000 apart, so the offsets used below, up to +400 in the item and +0x100 from kHeld,
// cannot run into the next one.
constexpr uint32_t kItem = 0x540000;
constexpr uint32_t kHeld = 0x550000;
constexpr uint32_t kHeldScene = 0x560000;

class W331458Test : public creature_fixture::CreatureTest {
 protected:
  void SetUp() override {
    CreatureTest::SetUp();
    // 12.5 is the clock reading the timer checks look for: Init copies it to +1532 and a strong
    // hit copies it to +940.
    put_floats(guest_data::GameClock, {12.5f});
  }
};

TEST_F(W331458Test, InitSetsTuningAndTheAreaReferencesByMode) {
  // The pops value is the number of argument bytes the callee removes: 16 for four words, 8 for
  // two, 4 for one. It has to match the real function, or the guest stack is off after the call.
  // Fakes without it leave the arguments to the caller.
  auto& attach = fake(guest_addr::GameObject_EnsureAttachment, "Attach").pops(16);
  auto& area = fake(guest_addr::GameObject_EnsureAreaRecord1176, "Area").pops(8);
  auto& ref = fake(guest_addr::GameObject_CreateAssetRef1168, "Ref").pops(4);
  // Three different values let each argument be traced to its field: 0x222 and 0x333 reach the
  // area call, 0x111 the reference call.
  st32(kObj + 1192, 0x111);
  st32(kObj + 1196, 0x222);
  st32(kObj + 1200, 0x333);
  // Mode 0 only attaches. Modes 1 and 2 add the area record with a zero second argument, and mode
  // 3 passes the word at +1200 there and also creates the asset reference. The -1 row shows that
  // this negative mode takes the same route as 3.
  struct Row {
    int32_t mode;
    Log log;
    uint32_t second;
  } rows[] = {{0, {"Attach"}, 0},
              {1, {"Attach", "Area"}, 0},
              {2, {"Attach", "Area"}, 0},
              {3, {"Attach", "Area", "Ref"}, 0x333},
              {-1, {"Attach", "Area", "Ref"}, 0x333}};
  for (const Row& r : rows) {
    clear_calls();
    st32(kObj + 1500, static_cast<uint32_t>(r.mode));
    EXPECT_EQ(call_this(WorldEntity331458_Init, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(call_log(), r.log) << r.mode;
    // Mode 0 makes no area call, so there is no last call to look at in that row.
    if (r.log.size() > 1) {
      EXPECT_EQ(area.calls().back().args[0], 0x222u);
      EXPECT_EQ(area.calls().back().args[1], r.second);
    }
  }
  EXPECT_EQ(ref.calls().back().args[0], 0x111u);
  const uint32_t want_attach[4] = {0, 0, 0x0200005F, 0x0100000D};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(attach.calls()[0].args[i], want_attach[i]);
  EXPECT_EQ(ldf32(kObj + 1528), 5.0f);
  EXPECT_EQ(ldf32(kObj + 1532), 12.5f);
  // Pairs of field offset and expected value. The change of form tested further down replaces 1.0
  // at +1332 with 2.5 and 2.0 at +1220 with 1.0, while 8.0 at +1328 stays.
  const std::pair<uint32_t, float> fields[] = {
      {1356, 16.0f}, {1368, 36.0f}, {1400, 50.0f}, {1376, 6.5f}, {1380, 4.0f},
      {1360, 6.0f},  {1408, 10.0f}, {1332, 1.0f},  {1220, 2.0f}, {1328, 8.0f}};
  for (const auto& f : fields) EXPECT_EQ(ldf32(kObj + f.first), f.second) << f.first;
  EXPECT_EQ(ld32(kObj + 972), 1u);
  EXPECT_EQ(ld32(kObj + 976), 0u);
}

// Prepares the callees StartIdleAnimation may reach. The words at +1300 and +1304 are the two
// animation ids it can pick from the object, and the 7 at +972 is what a completed start copies to
// +968.
class IdleTest : public W331458Test {
 protected:
  void SetUp() override {
    W331458Test::SetUp();
    // Slot 33 writes four floats through its pointer argument. Slot 184 then receives them by
    // value, which is why it pops 16 bytes.
    slot(33, 4).does([](GuestContext&, const FakeCall& k) {
      floats_into(k.args[0], {1.0f, 2.0f, 3.0f, 4.0f});
    });
    slot(186);
    s184_ = &slot(184, 16).returns(0);
    slot(131);
    slot(132);
    restart_ = &fake(guest_addr::GameObject_RestartAnimation, "Restart").pops(4);
    bind_ = &fake(guest_addr::GameObject_SetModelEntryValue, "Bind").pops(8);
    st32(kObj + 1300, 0x09000A00);
    st32(kObj + 1304, 0x09000B00);
    st32(kObj + 972, 7);
  }
  FakeGuestFunction *s184_, *restart_, *bind_;
};

TEST_F(IdleTest, ChoosesTheAnimationByTheStateBits) {
  // Bit 1 of b1166 skips the question to slot 184. Only the low byte of its answer counts: 0x101
  // is a yes, 0x100 a no. In w, 0x1000 and 0x2000 are bits 4 and 5 of +1347. After a no with opt
  // at zero, 0x2000 alone picks the id at +1300, 0x1000 alone the one at +1304, and both together
  // call slot 132 instead of starting an animation.
  struct Row {
    uint8_t b1348, b1166;
    uint32_t answer;
    uint16_t w;
    uint32_t opt;
    Log log;
    uint32_t anim;
    bool switched, tail;
  } rows[] = {
      {0x10, 0x02, 1, 0x1000, 0, {"slot33", "slot186", "Restart", "Bind"}, 0x09000B00, false, true},
      {0, 0x02, 1, 0, 0, {"slot33", "slot186", "Restart", "Bind"}, 0x09000B00, true, true},
      {0,
       0,
       0x101,
       0x1000,
       0,
       {"slot33", "slot186", "slot184", "Restart", "Bind"},
       0x09000B00,
       true,
       true},
      {0, 0, 0x101, 0, 0, {"slot33", "slot186", "slot184", "slot131"}, 0, false, false},
      {0,
       0,
       0x100,
       0,
       0x1000,
       {"slot33", "slot186", "slot184", "Restart", "Bind"},
       0x090000E4,
       false,
       true},
      {0,
       0,
       0,
       0x2000,
       0,
       {"slot33", "slot186", "slot184", "Restart", "Bind"},
       0x09000A00,
       false,
       true},
      {0, 0, 0, 0x3000, 0, {"slot33", "slot186", "slot184", "slot132"}, 0, false, false},
      {0,
       0,
       0,
       0x1000,
       0,
       {"slot33", "slot186", "slot184", "Restart", "Bind"},
       0x09000B00,
       true,
       true},
  };
  for (const Row& r : rows) {
    clear_calls();
    // Bit 6 is set so that its clearing shows, and bit 0 so that its survival shows; a completed
    // start must leave exactly 0x01.
    st8(kObj + 1348, static_cast<uint8_t>(r.b1348 | 0x40 | 0x01));
    st8(kObj + 1166, r.b1166);
    // 0x8E presets bits 1, 2, 3 and 7 of +1347, which a completed start must clear.
    st16(kObj + 1346, static_cast<uint16_t>(r.w | 0x8E00));  // its high byte is +1347
    st32(kObj + 1280, r.opt);
    st32(kObj + 968, 0);
    // 9.0 is a marker: rows that hand over to slot 131 or 132 must leave it, the others must reset
    // it to zero.
    stf32(kObj + 1440, 9.0f);
    s184_->returns(r.answer);
    EXPECT_EQ(call_this(WorldEntity331458_StartIdleAnimation, kObj, 1.5f), 4);
    EXPECT_EQ(call_log(), r.log);
    if (r.anim != 0) {
      EXPECT_EQ(restart_->calls().back().args[0], r.anim);
    }
    if (r.log.size() > 2 && r.log[2] == "slot184") {
      const FakeCall& k = s184_->calls().back();
      EXPECT_EQ(k.arg_f32(0), 1.0f);
      EXPECT_EQ(k.arg_f32(3), 4.0f);
    }
    // For the third row, w gives 0x10, so +1347 goes through 0x10 | 0x8E | 0x20 = 0xBE, is masked
    // to 0x30 and ends as 0x31. The first row is not switched and ends as 0x11.
    if (r.tail) {
      // Bit 4 of +1348 makes the function store 2.0 in place of the 1.5 passed in.
      EXPECT_EQ(ldf32(kObj + 1452), r.b1348 != 0 ? 2.0f : 1.5f);
      EXPECT_EQ(ldf32(kObj + 1440), 0.0f);
      EXPECT_EQ(ld32(kObj + 968), 7u);
      EXPECT_EQ(bind_->calls().back().args[0], kObj + 1452);
      // (+1347 | bit 5 when switched) & 0x70 | 1, and bits 4 and 6 of +1348 cleared.
      EXPECT_EQ(ld8(kObj + 1347), (((r.w >> 8) | 0x8E | (r.switched ? 0x20 : 0)) & 0x70) | 1);
      EXPECT_EQ(ld8(kObj + 1348), 0x01);
    } else {
      EXPECT_EQ(ldf32(kObj + 1440), 9.0f);
      EXPECT_EQ(ld8(kObj + 1347), (r.w >> 8) | 0x8E);
    }
  }
}

// seed 0 steps to 0x3C6EF35F; half of it, 506952111, times the scale 2^-31 (about 0.23607).
TEST_F(IdleTest, ARateAtOrBelowZeroIsDrawnFromTheSeed) {
  put_floats(guest_data::RandomFloatScale, {0x1p-31f});
  // Bit 1 of +1166 takes the route that does not ask slot 184.
  st8(kObj + 1166, 0x02);
  // NaN compares false with everything, so a test for "at or below zero" would let it through; the
  // function has to draw a rate whenever the argument is not above zero. The seed goes back to 0
  // on each pass, so all three rates give the same draw.
  for (float rate : {0.0f, -1.0f, std::nanf("")}) {
    st32(guest_data::RandomSeed, 0);
    EXPECT_EQ(call_this(WorldEntity331458_StartIdleAnimation, kObj, rate), 4);
    EXPECT_EQ(ld32(guest_data::RandomSeed), 0x3C6EF35Fu);
    EXPECT_EQ(ldf32(kObj + 1452), static_cast<float>(506952111.0 / 2147483648.0));
    EXPECT_NEAR(ldf32(kObj + 1452), 0.2360680, 1e-6);
  }
}

// A hit takes 1.0 off +1436, and the reaction needs a result above zero and a flag within 0x88.
// 0x188 qualifies, 0x100 does not. Starting from 1.0 leaves exactly 0.0, which is no longer
// enough, and 0.5 goes on to -0.5 because the counter is not held at zero.
TEST_F(W331458Test, TakeHitLowersTheCounterAndReactsOnlyToStrongHitsThatLeaveHealth) {
  auto& restart = fake(guest_addr::GameObject_RestartAnimation, "Restart").pops(4);
  fake(guest_addr::GameObject_SetModelEntryValue, "Bind").pops(8);
  struct Row {
    float health;
    uint32_t flags;
    bool reacts;
  } rows[] = {{3.0f, 0x08, true},   {3.0f, 0x80, true},  {3.0f, 0x188, true}, {3.0f, 0x01, false},
              {3.0f, 0x100, false}, {1.0f, 0x08, false}, {0.5f, 0x88, false}};
  for (const Row& r : rows) {
    clear_calls();
    stf32(kObj + 1436, r.health);
    st32(kObj + 964, 0x09000001);
    // Starting from 0xFF makes each cleared bit visible: a strong hit keeps only 0x70 in +1347 and
    // drops just bit 4 of +1348.
    st8(kObj + 1347, 0xFF);
    st8(kObj + 1348, 0xFF);
    stf32(kObj + 1452, 3.0f);
    EXPECT_EQ(call_this(WorldEntity331458_TakeHit, kObj, r.flags), 4);
    EXPECT_EQ(ldf32(kObj + 1436), r.health - 1.0f);
    if (r.reacts) {
      EXPECT_EQ(call_log(), (Log{"Restart", "Bind"}));
      EXPECT_EQ(restart.calls().back().args[0], 0x09000028u);
      EXPECT_EQ(ld8(kObj + 1347), 0x70);
      EXPECT_EQ(ld8(kObj + 1348), 0xEF);
      EXPECT_EQ(ldf32(kObj + 936), 1.0f);
      EXPECT_EQ(ldf32(kObj + 940), 12.5f);
      EXPECT_EQ(ldf32(kObj + 1452), 0.0f);
      EXPECT_EQ(ld32(kObj + 964), 0x09000001u);
    } else {
      EXPECT_TRUE(call_log().empty());
      // Without a reaction no call is made; the function only records 0x09000186 at +964. A
      // reaction leaves that word alone.
      EXPECT_EQ(ld32(kObj + 964), 0x09000186u);
      EXPECT_EQ(ld8(kObj + 1347), 0xFF);
    }
  }
}

TEST_F(W331458Test, SpawnAndNotify) {
  auto& spawn = fake(guest_addr::SpawnTypedObjectAtObject, "Spawn");
  slot(86);
  auto& notify = fake(guest_addr::ListenerRegistry_NotifyMaskBits, "Notify").pops(12);
  // 0x04 is bit 2 alone and 0xFB is every other bit, so the two passes show that bit 2 of +952
  // alone decides whether the listeners are notified.
  for (uint8_t bits : {0x04, 0xFB}) {
    clear_calls();
    st8(kObj + 952, bits);
    st32(kObj + 956, 0x101);
    EXPECT_EQ(call_this(WorldEntity331458_SpawnAndNotify, kObj), 0);
    EXPECT_EQ(call_log(),
              bits == 0x04 ? (Log{"Spawn", "slot86", "Notify"}) : (Log{"Spawn", "slot86"}));
    // 0x101 | 0x08 is 0x109: bit 3 is added and the bits already there are kept.
    EXPECT_EQ(ld32(kObj + 956), 0x109u);
    EXPECT_EQ(lds32(kObj + 944), -1);
    if (bits == 0x04) {
      EXPECT_EQ(notify.calls()[0].ecx, guest_data::ListenerRegistry);
      EXPECT_EQ(notify.calls()[0].args[0], kObj);
      EXPECT_EQ(notify.calls()[0].args[1], 1u);
      EXPECT_EQ(notify.calls()[0].args[2], 0u);
    }
  }
  EXPECT_EQ(spawn.calls()[0].args[0], 0x0400006Au);
  EXPECT_EQ(spawn.calls()[0].args[1], kScene);
  EXPECT_EQ(spawn.calls()[0].args[2], 0u);
}

class EventTest : public W331458Test {
 protected:
  void SetUp() override {
    W331458Test::SetUp();
    spawn_ = &fake(guest_addr::SpawnTypedObjectAtObject, "Spawn");
    slot(86);
    s128_ = &slot(128, 4);
    bcast_ = &fake(guest_addr::SceneObject_BroadcastSlot19, "Broadcast").pops(8);
    variant_ = &fake(guest_addr::GameObjectP_ApplyVariantRecords, "Variant").pops(8);
    dirty_ = &fake(guest_addr::MarkMember260Dirty, "Dirty").pops(8);
    mode_ = &fake(guest_addr::GameObject_SetModeAndStep, "Mode").pops(4);
    // The word at +316 of the scene object points four bytes into the item, and the function steps
    // back to its start: the Dirty call is expected to get kItem itself. Zero there means no item.
    // The item's word at +28 is what the Variant call receives.
    st32(kScene + 316, kItem + 4);
    st32(kItem + 28, 0xABC);
    st32(kObj + 1284, 5);
    st32(kObj + 1288, 0x0D000002);
  }
  FakeGuestFunction *spawn_, *s128_, *bcast_, *variant_, *dirty_, *mode_;
};

TEST_F(EventTest, SimpleEvents) {
  // Only 0x16000020 answers 1 and sets +944 to -1. 0x16000019 is used up, its word cleared, even
  // though nothing has armed the change of form here. 0x16000002 matches no case and stays in
  // place.
  struct Row {
    uint32_t event;
    Log log;
    uint8_t al;
    uint32_t after;
  } rows[] = {{0x16000016, {"Spawn"}, 0, 0x16000016},
              {0x16000020, {"slot86"}, 1, 0x16000020},
              {0x16000001, {"slot128"}, 0, 0x16000001},
              {0x16000019, {}, 0, 0},
              {0x16000002, {}, 0, 0x16000002}};
  for (const Row& r : rows) {
    clear_calls();
    st32(kObj + 588, r.event);
    st32(kObj + 944, 2);
    // With 0xAA in the low byte beforehand, an answer of 0 or 1 proves that the handler wrote it.
    c.g_eax = 0xAAAAAAAA;
    EXPECT_EQ(call_this(WorldEntity331458_HandleEvent, kObj), 0);
    EXPECT_EQ(call_log(), r.log) << std::hex << r.event;
    EXPECT_EQ(c.al(), r.al);
    EXPECT_EQ(ld32(kObj + 588), r.after);
    EXPECT_EQ(lds32(kObj + 944), r.al ? -1 : 2);
    if (r.log == Log{"slot128"}) {
      EXPECT_EQ(s128_->calls()[0].args[0], 0u);
    }
  }
}

TEST_F(EventTest, ChangeOfFormWhenArmed) {
  for (int32_t key : {5, -1}) {
    clear_calls();
    st32(kObj + 1284, static_cast<uint32_t>(key));
    st32(kObj + 588, 0x16000019);
    // Bit 4 of +1277 arms the change. The handler clears it, 0x31 becoming 0x21, so one arming
    // gives one change. It also sets bit 1 of +1166, which later makes StartIdleAnimation skip
    // slot 184.
    st8(kObj + 1277, 0x31);
    st8(kObj + 1166, 0x01);
    EXPECT_EQ(call_this(WorldEntity331458_HandleEvent, kObj), 0);
    // A key of -1 at +1284 means there is no variant to apply, so the fourth entry drops out and
    // the rest keep their order.
    Log want = {"Broadcast", "Spawn", "Spawn", "Variant", "Dirty", "Mode"};
    if (key == -1) want.erase(want.begin() + 3);
    EXPECT_EQ(call_log(), want);
    EXPECT_EQ(c.al(), 0);
    EXPECT_EQ(ld32(kObj + 588), 0u);
    EXPECT_EQ(ld8(kObj + 1277), 0x21);
    EXPECT_EQ(ld8(kObj + 1166), 0x03);
    // The five ids go to +1300 through +1316. The first two are equal, so StartIdleAnimation gets
    // the same animation from +1300 and +1304 in this form.
    const uint32_t anims[5] = {0x0900013D, 0x0900013D, 0x09000143, 0x09000148, 0x0900014B};
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(ld32(kObj + 1300 + 4 * i), anims[i]);
    EXPECT_EQ(ldf32(kObj + 1332), 2.5f);
    EXPECT_EQ(ldf32(kObj + 1220), 1.0f);
    EXPECT_EQ(ldf32(kObj + 1328), 8.0f);
    EXPECT_EQ(ldf32(kObj + 1384), 1.5f);
    if (key != -1) {
      EXPECT_EQ(variant_->calls()[0].args[0], 0xABCu);
      EXPECT_EQ(variant_->calls()[0].args[1], 5u);
    }
  }
  EXPECT_EQ(bcast_->calls()[0].ecx, kScene);
  EXPECT_EQ(bcast_->calls()[0].args[0], 0x0200011Cu);
  EXPECT_EQ(spawn_->calls()[0].args[0], 0x04000283u);
  EXPECT_EQ(spawn_->calls()[1].args[0], 0x0400006Au);
  EXPECT_EQ(dirty_->calls()[0].args[0], kItem);
  EXPECT_EQ(dirty_->calls()[0].args[1], 0x0D000002u);
  EXPECT_EQ(mode_->calls()[0].args[0], 0u);

  // Without a model item only the form values change.
  clear_calls();
  // The earlier passes used up the event and the arming bit, so both are set again. The key is
  // still -1, which already leaves out the Variant call; the missing Dirty and Mode calls are due
  // to the absent item.
  st32(kScene + 316, 0);
  st32(kObj + 588, 0x16000019);
  st8(kObj + 1277, 0x10);
  EXPECT_EQ(call_this(WorldEntity331458_HandleEvent, kObj), 0);
  EXPECT_EQ(call_log(), (Log{"Broadcast", "Spawn", "Spawn"}));
}

class PointTest : public W331458Test {
 protected:
  void SetUp() override {
    W331458Test::SetUp();
    put_floats(guest_data::DefaultOrientation, {0.0f, 0.0f, 0.0f, 1.0f});
    query_ =
        &fake(guest_addr::SceneObject_QueryAttachments, "Query")
             .pops(16)
             .does([this](GuestContext& g, const FakeCall& k) {
               // Each of the two points can be found or missing on its own. A find writes x as 1.0
               // for 0x1000004B and 5.0 for the other, and a miss leaves the caller's buffer
               // untouched.
               bool found = k.args[0] == 0x1000004B ? found_a_ : found_b_;
               if (found)
                 floats_into(k.args[1], {k.args[0] == 0x1000004B ? 1.0f : 5.0f, 2.0f, 3.0f, 4.0f});
               g.g_eax = found ? 1 : 0;
             });
    spawn_ = &fake(guest_addr::SpawnAtPosition, "SpawnAt").returns(kHeld);
    setpos_ = &fake(guest_addr::SceneObject_SetPosition, "SetPos")
                   .pops(4)
                   .does([](GuestContext&, const FakeCall& k) {
                     // 1.0 belongs to point 0x1000004B, so moving an object to the other point, at
                     // 5.0, would fail here.
                     EXPECT_EQ(ldf32(k.args[0]), 1.0f);
                     EXPECT_EQ(ldf32(k.args[0] + 12), 4.0f);
                   });
    destroy_ = &fake(guest_addr::RegisteredObject_Destroy, "Destroy");
    st32(kScene + 316, kItem + 4);
    st32(kItem + 28, 0x77);
  }
  bool found_a_ = true, found_b_ = true;
  FakeGuestFunction *query_, *spawn_, *setpos_, *destroy_;
};

TEST_F(PointTest, RemovalDestroysBothObjects) {
  // Bit 0 of +608 turns the update into a removal: no point is queried, and both fields are zeroed
  // so that a later call cannot destroy the same objects again.
  st8(kObj + 608, 0x01);
  st32(kObj + 1516, kHeld);
  st32(kObj + 1520, kHeld + 0x100);
  EXPECT_EQ(call_this(WorldEntity331458_UpdatePointObjects, kObj), 0);
  EXPECT_EQ(call_log(), (Log{"Destroy", "Destroy"}));
  EXPECT_EQ(destroy_->calls()[0].ecx, kHeld);
  EXPECT_EQ(destroy_->calls()[1].ecx, kHeld + 0x100);
  EXPECT_EQ(ld32(kObj + 1516), 0u);
  EXPECT_EQ(ld32(kObj + 1520), 0u);
}

TEST_F(PointTest, SpawnsAtTheFirstFindThenMoves) {
  // A non-zero +1524 is what lets the second point be queried and given an object; the first point
  // does not need it.
  st8(kObj + 1524, 1);
  EXPECT_EQ(call_this(WorldEntity331458_UpdatePointObjects, kObj), 0);
  EXPECT_EQ(call_log(), (Log{"Query", "SpawnAt", "Query", "SpawnAt"}));
  // The arguments are the item's word at +28, the object type, four position floats from the query
  // (2 to 5), then the default orientation from 6 on.
  const FakeCall& k = spawn_->calls()[0];
  EXPECT_EQ(k.args[0], 0x77u);
  EXPECT_EQ(k.args[1], 0x0400018Au);
  EXPECT_EQ(k.arg_f32(2), 1.0f);
  EXPECT_EQ(k.arg_f32(5), 4.0f);
  EXPECT_EQ(k.arg_f32(6), 0.0f);
  EXPECT_EQ(spawn_->calls()[1].args[1], 0x040001A9u);
  EXPECT_EQ(query_->calls()[0].args[2], 1u);
  EXPECT_EQ(query_->calls()[1].args[2], 0x11u);
  EXPECT_EQ(query_->calls()[1].args[3], 0u);
  EXPECT_EQ(ld32(kObj + 1516), kHeld);
  EXPECT_EQ(ld32(kObj + 1520), kHeld);

  // Later calls move object A; an object without a scene object stays.
  clear_calls();
  // The held object's word at +4 is its scene object, and the move is made on that. With +1524 at
  // zero the second point is not queried and its object is destroyed, hence the single Query in
  // the log.
  st32(kHeld + 4, kHeldScene);
  st8(kObj + 1524, 0);
  found_b_ = false;
  st32(kObj + 1520, kHeld + 0x100);
  EXPECT_EQ(call_this(WorldEntity331458_UpdatePointObjects, kObj), 0);
  EXPECT_EQ(call_log(), (Log{"Query", "SetPos", "Destroy"}));
  EXPECT_EQ(setpos_->calls()[0].ecx, kHeldScene);
  EXPECT_EQ(ld32(kObj + 1520), 0u);
}

TEST_F(PointTest, NothingWithoutAModelItemOrPoint) {
  st32(kScene + 316, 0);
  st8(kObj + 1524, 1);
  EXPECT_EQ(call_this(WorldEntity331458_UpdatePointObjects, kObj), 0);
  EXPECT_TRUE(call_log().empty());
  st32(kScene + 316, kItem + 4);
  // With an item but neither point found, both queries still run, and nothing is spawned or
  // stored.
  found_a_ = found_b_ = false;
  EXPECT_EQ(call_this(WorldEntity331458_UpdatePointObjects, kObj), 0);
  EXPECT_EQ(call_log(), (Log{"Query", "Query"}));
  EXPECT_EQ(ld32(kObj + 1516), 0u);
}

TEST_F(W331458Test, AttachModelSetsUpTheItem) {
  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(kItem);
  auto& slots = fake(guest_addr::AnimatedModel_SetChannelPruning, "Slot").pops(12);
  auto& rate = fake(guest_addr::RateNode_SetRate, "Rate").pops(4);
  auto& ids = fake(guest_addr::Object_InitIdSlots, "Ids").pops(4);
  auto& params = fake(guest_addr::GameObject_SetControllerParams, "Params").pops(16);
  auto& v120 = fake(guest_addr::GameObject_SetControllerValue120, "V120").pops(4);
  st32(kObj + 852, 0x04000001);
  st32(kObj + 856, 0x01000002);
  // The id slots are initialised on the object this item word points to, not on the item.
  st32(kItem + 400, 0x5A0000);
  EXPECT_EQ(call_this(WorldEntity331458_AttachModel, kObj), 0);
  EXPECT_EQ(c.g_eax, kItem);
  EXPECT_EQ(call_log(), (Log{"Attach", "Slot", "Slot", "Slot", "Rate", "Ids", "Params", "V120"}));
  const uint32_t want[5] = {0x04000001, 0x01000002, 1, 0, 1};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(attach.calls()[0].args[i], want[i]);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(slots.calls()[i].ecx, kItem);
    EXPECT_EQ(slots.calls()[i].args[0], i);
    EXPECT_EQ(slots.calls()[i].args[1], 6u);
    EXPECT_EQ(slots.calls()[i].args[2], 1u);
  }
  // Float arguments are compared as raw words: 0x42700000 is 60.0f, 0x3FC90FDB is pi/2 as a float
  // and 0x3D4CCCCD is 0.05f.
  EXPECT_EQ(rate.calls()[0].args[0], 0x42700000u);
  EXPECT_EQ(ids.calls()[0].ecx, 0x5A0000u);
  EXPECT_EQ(ids.calls()[0].args[0], 1u);
  EXPECT_EQ(params.calls()[0].args[0], 0x3FC90FDBu);
  EXPECT_EQ(params.calls()[0].args[1], 0x3FC90FDBu);
  EXPECT_EQ(params.calls()[0].args[2], 0u);
  EXPECT_EQ(params.calls()[0].args[3], 0u);
  EXPECT_EQ(v120.calls()[0].args[0], 0x3D4CCCCDu);

  clear_calls();
  // A null item ends the function after the attach call, and the null is passed on as its result.
  attach.returns(0);
  EXPECT_EQ(call_this(WorldEntity331458_AttachModel, kObj), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), (Log{"Attach"}));
}

}  // namespace world_entity_331458_test
