/*
 * Checks the launch, hit and spawn-away routines of WorldEntity331A38 by faking the calls they
 * make and comparing the call log, the arguments and the changed fields. The launch test copies
 * the record while the factory fake runs; the hit test is a table of kinds, animations and flags.
 * Finish is faked throughout, so field changes seen here come from the routines under test alone.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_7/creature_fixture.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_world_entities_7.h"

namespace world_entity_331a38_hits_test {

using creature_fixture::floats_into;
using creature_fixture::kObj;
using creature_fixture::kScene;
using Log = std::vector<std::string>;

class HitsTest : public creature_fixture::CreatureTest {};

// Runs the launch three times, failing one step earlier each time: the whole chain, then a factory
// that returns zero, then a query that returns zero. The log shrinks from three calls to two to
// one.
TEST_F(HitsTest, LaunchBuildsTheRecordAndSoundsOnSuccess) {
  auto& query = fake(guest_addr::SceneObject_QueryAttachments, "Query")
                    .pops(16)
                    .returns(1)
                    .does([](GuestContext&, const FakeCall& k) {
                      floats_into(k.args[1], {1.0f, 2.0f, 3.0f, 4.0f});
                    });
  std::vector<uint32_t> rec;
  auto& create = fake(guest_addr::CreateObject410000f2At, "Create")
                     .returns(0x600000)
                     .does([&rec](GuestContext&, const FakeCall& k) {
                       rec.clear();
                       // The record lives in a guest local, so its 13 words are copied while the
                       // factory call is still in progress.
                       for (uint32_t i = 0; i < 13; ++i) rec.push_back(ld32(k.args[0] + 4 * i));
                     });
  auto& sound = fake(guest_addr::Sound_StartAtObject, "Sound");
  // Four different numbers starting at +216 show which components are taken: 0.25, 0.125 and 1.0
  // must appear in the record and 0.5 must not.
  put_floats(kScene + 216, {0.5f, 0.25f, 0.125f, 1.0f});
  stf32(kObj + 1508, 0.75f);
  stf32(kObj + 1520, 30.0f);
  EXPECT_EQ(call_this(WorldEntity331A38_Launch, kObj, 0x99u), 4);
  EXPECT_EQ(call_log(), (Log{"Query", "Create", "Sound"}));
  EXPECT_EQ(query.calls()[0].args[0], 0x1000004Au);
  EXPECT_EQ(query.calls()[0].args[2], 0u);
  // Floats are compared by bit pattern: the point 1, 2, 3, 4, a zero, 0.75 from +1508, the three
  // rotation words, 30.0 from +1520 and the two keys.
  const std::vector<uint32_t> want = {kScene,     0x3F800000, 0x40000000, 0x40400000, 0x40800000,
                                      0,          0x3F400000, 0x3E800000, 0x3E000000, 0x3F800000,
                                      0x41F00000, 0x01000143, 0x02000108};
  EXPECT_EQ(rec, want);
  EXPECT_EQ(sound.calls()[0].args[0], 0x1AF00509u);
  EXPECT_EQ(sound.calls()[0].args[1], kScene);
  create.returns(0);
  clear_calls();
  EXPECT_EQ(call_this(WorldEntity331A38_Launch, kObj, 0x99u), 4);
  EXPECT_EQ(call_log(), (Log{"Query", "Create"}));
  query.returns(0).does([](GuestContext&, const FakeCall&) {});
  clear_calls();
  EXPECT_EQ(call_this(WorldEntity331A38_Launch, kObj, 0x99u), 4);
  EXPECT_EQ(call_log(), (Log{"Query"}));
}

// The rows probe the edges of the animation range, with 0x09000138 and 0x0900013D reacting and
// 0x0900013E not, then block a valid animation with each finished bit and one guard bit. Kind 8 is
// paired with a reacting animation to show that it still only finishes.
TEST_F(HitsTest, HitKinds) {
  auto& finish = fake(guest_addr::WorldEntity331A38_Finish, "Finish");
  auto& s163 = slot(163, 4);
  struct Row {
    uint32_t kind, anim;
    uint16_t bits956;
    uint8_t guards;
    Log log;
    // Expected mode word. Just kind 0x400 adds its bit; kind 8 leaves zero because the Finish fake
    // writes nothing.
    uint32_t after956;
  } rows[] = {
      {0x400, 0x0900020B, 0, 0, {"Finish"}, 0x400},
      {8, 0x09000002, 0, 0, {"Finish"}, 0},
      {1, 0x09000139, 0, 0, {"slot163"}, 0},
      {1, 0x09000138, 0, 0, {"slot163"}, 0},
      {1, 0x0900013D, 0, 0, {"slot163"}, 0},
      {1, 0x0900013E, 0, 0, {}, 0},
      {1, 0x09000029, 0, 0, {"slot163"}, 0},
      {1, 0x090000E4, 0, 0, {"slot163"}, 0},
      {1, 0x09000003, 0, 0, {}, 0},
      {1, 0x09000002, 0x008, 0, {}, 0x008},
      {1, 0x09000002, 0x400, 0, {}, 0x400},
      {1, 0x09000002, 0, 0x04, {}, 0},
      {2, 0x09000002, 0, 0, {}, 0},
  };
  for (const Row& r : rows) {
    clear_calls();
    st32(kObj + 964, r.anim);
    st32(kObj + 956, r.bits956);
    st8(kObj + 608, r.guards);
    // The result 8 counts two stack arguments, although the routine reads only the first.
    EXPECT_EQ(call_this(WorldEntity331A38_HandleHit, kObj, r.kind, 0u), 8);
    EXPECT_EQ(call_log(), r.log) << r.kind << " " << std::hex << r.anim;
    EXPECT_EQ(ld32(kObj + 956), r.after956);
    if (r.log == Log{"Finish"}) {
      EXPECT_EQ(finish.calls()[0].ecx, kObj);
    }
    if (r.log == Log{"slot163"}) {
      // The slot receives the address of the target point inside the entity, not its contents.
      EXPECT_EQ(s163.calls()[0].args[0], kObj + 740);
    }
  }
}

// Runs once with the notify bit of +952 set and once without; the listener call is the only
// difference allowed between the two logs, and Finish comes last in both.
TEST_F(HitsTest, SpawnAndFinish) {
  auto& spawn = fake(guest_addr::SpawnTypedObjectAtObject, "Spawn");
  slot(86);
  auto& notify = fake(guest_addr::ListenerRegistry_NotifyMaskBits, "Notify").pops(12);
  auto& finish = fake(guest_addr::WorldEntity331A38_Finish, "Finish");
  for (uint8_t bits : {0x04, 0x00}) {
    clear_calls();
    st8(kObj + 952, bits);
    // Filling all 16 bits shows that the whole halfword is cleared, not just the guard bits.
    st16(kObj + 608, 0xFFFF);
    st32(kObj + 956, 0x400);
    EXPECT_EQ(call_this(WorldEntity331A38_SpawnAndFinish, kObj), 0);
    EXPECT_EQ(call_log(), bits ? (Log{"Spawn", "slot86", "Notify", "Finish"})
                               : (Log{"Spawn", "slot86", "Finish"}));
    EXPECT_EQ(ld16(kObj + 608), 0);
    // Bit 3 is added to the 0x400 already present, giving 0x408, so earlier mode bits must be
    // kept.
    EXPECT_EQ(ld32(kObj + 956), 0x408u);
    if (bits) {
      EXPECT_EQ(notify.calls()[0].args[1], 1u);
    }
  }
  EXPECT_EQ(spawn.calls()[0].args[0], 0x0400006Au);
  EXPECT_EQ(finish.calls()[0].ecx, kObj);
}

}  // namespace world_entity_331a38_hits_test
