/*
 * Runs the creature's routines on an object laid out by hand in guest memory, with fakes standing
 * in for guest routines they call. A test seeds fields and guest constants, makes the call, then
 * reads back registers, memory and the calls the fakes recorded. SetUp links the object to a scene
 * object and points three table slots at made-up code addresses, which the setup test then fakes.
 * Values stored for one call stay in place for the next call of the same test, so the order of
 * stores and calls matters.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_4.h"

namespace region_creature_test {

// The blocks lie 0x10000 bytes apart, far more than the largest offset used on them (1508), so a
// store to one cannot reach another.
constexpr uint32_t kObject = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kVtable = 0x530000;

class RegionCreatureTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kObject, kVtable);
    st32(kObject + 4, kScene);
    // A slot's code address is derived from its index, so slot 37 gets 0x600250 and slot 128 gets
    // 0x600800. A test that fakes a slot must use the same formula.
    for (uint32_t slot : {37u, 128u, 131u}) st32(kVtable + 4 * slot, 0x600000 + slot * 0x10);
  }
};

TEST_F(RegionCreatureTest, CreatorsDifferOnlyInTheTable) {
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kObject);
  // The base fake leaves starting words that differ from the expected ones, so the final values
  // show the creator's own change: at +852 the low byte goes from 0x02 to 0x2E, at +856 from 0x41
  // to 0x8F.
  fake(guest_addr::AnimatedGameObjectBase_Construct, "Base").does([](GuestContext&, const FakeCall& k) {
    st32(k.ecx + 852, 0x03000002);
    st32(k.ecx + 856, 0x01000041);
  });
  stf32(guest_data::GameClock, 4.5f);
  for (GuestFn fn : {RegionCreature_CreateEntry, RegionCreatureVariant_CreateEntry}) {
    // A nonzero value goes in before each creator, so the 0.0 expected below must have been
    // written by it and is not left over from fresh memory.
    stf32(kObject + 1504, 9.0f);
    EXPECT_EQ(call_std(fn), 0);
    EXPECT_EQ(c.g_eax, kObject);
    EXPECT_EQ(alloc.calls().back().args[0], 1512u);
    EXPECT_EQ(ld32(kObject), fn == RegionCreature_CreateEntry ? guest_data::TimedCreatureBase_vtable
                                                               : guest_data::RegionCreatureVariant_vtable);
    EXPECT_EQ(ldf32(kObject + 1504), 0.0f);
    EXPECT_EQ(ldf32(kObject + 1508), 4.5f);
    EXPECT_EQ(ld32(kObject + 852), 0x0300002Eu);
    EXPECT_EQ(ld32(kObject + 856), 0x0100008Fu);
  }
  // With no memory to construct in, the creator must answer 0.
  alloc.returns(0);
  call_std(RegionCreature_Create);
  EXPECT_EQ(c.g_eax, 0u);
  call_this(RegionCreature_GetTypeDescriptor, 0);
  EXPECT_EQ(c.g_eax, guest_data::RegionCreature_TypeDescriptor);
}

TEST_F(RegionCreatureTest, KeyCountAndFrameStep) {
  constexpr uint32_t kData = 0x540000, kNode = 0x550000;
  st32(kData + 16, kNode);
  st32(kNode + 192, 0x4100009E);
  // Of the eight indices asked for, just 2 and 7 have data, and both lead to the same node. The
  // count is therefore 2 for the node's key, and the six null answers must be passed over.
  auto& data = fake(guest_addr::RegisteredObject_GetResourceData, "Data").pops(8).does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = (k.args[0] == 2 || k.args[0] == 7) ? kData : 0;
  });
  EXPECT_EQ(call_this(RegionCreature_CountResourcesWithKey, kObject, 0x4100009Eu), 4);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(data.count(), 8u);
  EXPECT_EQ(data.call(0).args[1], 0u);
  call_this(RegionCreature_CountResourcesWithKey, kObject, 0x41000001u);
  EXPECT_EQ(c.g_eax, 0u);
  // The frame step: the keyed resource is there, +1500 kept; then on in the animation step.
  auto& step = fake(guest_addr::RegionCreature_AnimationStep, "Step").returns(0x77);
  st32(kObject + 1500, 3);
  st32(kObject + 1176, 0x1234);
  EXPECT_EQ(call_this(RegionCreature_FrameStep, kObject), 0);
  EXPECT_EQ(c.g_eax, 0x77u);
  EXPECT_EQ(step.call(0).ecx, kObject);
  EXPECT_EQ(ld32(kObject + 1500), 3u);
  // With the key gone and +1176 nonzero, the step puts 8 in +1500.
  st32(kNode + 192, 0);
  call_this(RegionCreature_FrameStep, kObject);
  EXPECT_EQ(ld32(kObject + 1500), 8u);
  // The key is still missing here, but +1176 is 0, and that alone keeps the 3 in +1500.
  st32(kObject + 1500, 3);
  st32(kObject + 1176, 0);
  call_this(RegionCreature_FrameStep, kObject);
  EXPECT_EQ(ld32(kObject + 1500), 3u);
}

TEST_F(RegionCreatureTest, SetUpScaleAndCompanion) {
  stf32(guest_data::FloatFive, 5.0f);
  stf32(guest_data::FloatTenth, 0.1f);
  fake(0x600000 + 37 * 0x10, "Base").pops(8);
  auto& s128 = fake(0x600000 + 128 * 0x10, "Slot128").pops(4);
  fake(0x600000 + 131 * 0x10, "Slot131");
  fake(guest_addr::GameObject_EnsureAttachment, "Attach").pops(16);
  fake(guest_addr::GameObject_EnsureAreaRecord1176, "Region").pops(8);
  fake(guest_addr::GameObject_CreateAssetRef1168, "Asset").pops(4);
  auto& spawn = fake(guest_addr::SpawnTypedObjectAtObject, "Spawn");
  struct Case {
    bool record;
    float scale_in, scale_out;
  };
  // The cases walk the scale rule: no record or a zero scale gives 0.5, 2.0 passes unchanged, 9.0
  // is cut to the upper limit 5.0 and 0.01 is raised to the lower limit 0.1.
  for (const Case& k : {Case{false, 0, 0.5f}, Case{true, 0.0f, 0.5f}, Case{true, 2.0f, 2.0f}, Case{true, 9.0f, 5.0f},
                        Case{true, 0.01f, 0.1f}}) {
    st32(kObject + 16, k.record ? kRecord : 0);
    stf32(kRecord + 84, k.scale_in);
    EXPECT_EQ(call_this(RegionCreature_Setup, kObject), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(ldf32(kObject + 628), k.scale_out) << k.scale_in;
    EXPECT_EQ(floats_at(kScene + 232, 4), (std::vector<float>{k.scale_out, k.scale_out, k.scale_out, 1.0f}));
    EXPECT_EQ(ldf32(kObject + 780), k.scale_out);
    EXPECT_EQ(ldf32(kObject + 1452), 10.0f);
  }
  EXPECT_EQ(s128.calls().back().args[0], 0u);
  EXPECT_EQ(ldf32(kObject + 1400), 25.0f);
  EXPECT_EQ(ldf32(kObject + 1376), 8.0f);
  EXPECT_EQ(ldf32(kObject + 1492), 1.0f);
  // Companion: record options bit 9 and flags bit 15.
  st32(kRecord + 92, 0x200);
  st32(kRecord + 36, 0x8000);
  call_this(RegionCreature_Setup, kObject);
  EXPECT_EQ(spawn.call(0).args[0], 0x04000078u);
  EXPECT_EQ(spawn.call(0).args[1], kScene);
  EXPECT_EQ(ld32(kObject + 1296), 0x09000029u);
  // Without a scene object the scale stays 1.0.
  st32(kObject + 4, 0);
  // The record still holds the scale 0.01 from the last case, which would give 0.1 if it were
  // applied.
  st32(kRecord + 92, 0);
  call_this(RegionCreature_Setup, kObject);
  EXPECT_EQ(ldf32(kObject + 628), 1.0f);
}

TEST_F(RegionCreatureTest, PointEffectDefaultPath) {
  stf32(guest_data::FloatThreeTenths, 0.3f);
  stf32(guest_data::FloatHalf, 0.5f);
  stf32(kScene + 220, 1.25f);
  st32(kScene + 328, 0);
  auto& dispatch = fake(guest_addr::DispatchClass52Id, "Dispatch").pops(20).returns(0);
  // The 2.0 put at +32 of the query's result comes back as word 10 of the pooled record, and times
  // 0.3 as word 9.
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does([](GuestContext&, const FakeCall& k) {
    stf32(k.args[1] + 32, 2.0f);
  });
  fake(guest_addr::GameObject_GetPointPosition, "Point").pops(4).does([this](GuestContext&, const FakeCall& k) {
    put_floats(k.args[0], {1, 2, 3, 4});
  });
  auto& notify = fake(guest_addr::ListenerRegistry_NotifyMaskBits, "Notify").pops(12);
  std::vector<uint32_t> rec;
  // The 17 words are copied while the call runs, since the caller may reuse the record's memory
  // afterwards. Clearing first means the checks below see the record of the last id.
  fake(guest_addr::RecordPool_Add, "Pool").pops(4).returns(1).does([&](GuestContext&, const FakeCall& k) {
    rec.clear();
    for (uint32_t i = 0; i < 17; ++i) rec.push_back(ld32(k.args[0] + 4 * i));
  });
  // Neither id may reach the dispatcher, so both have to take the default path.
  for (uint32_t id : {0xFFFFFFFFu, 0x52100000u}) {
    st32(kObject + 1204, id);
    call_this(RegionCreature_EmitPointEffect, kObject);
  }
  EXPECT_EQ(dispatch.count(), 0u);
  EXPECT_EQ(notify.call(0).ecx, guest_data::ListenerRegistry);
  EXPECT_EQ(notify.call(0).args[1], 1u);
  ASSERT_EQ(rec.size(), 17u);
  EXPECT_EQ(rec[0], bits(1.0f));
  EXPECT_EQ(rec[8], bits(0.0f));
  EXPECT_EQ(rec[9], bits(static_cast<float>(2.0f * 0.3f)));
  EXPECT_EQ(rec[10], bits(2.0f));
  EXPECT_EQ(rec[11], bits(1.0f));
  EXPECT_EQ(rec[12], bits(1.25f));
  EXPECT_EQ(rec[13], 0x40C90FDBu);
  EXPECT_EQ(rec[15], 0x51000014u);
  // Two 16-bit halves share this word: 25 below and 8 above, together 0x00080019.
  EXPECT_EQ(rec[16], 25u | (8u << 16));
  // A class-0x52 routine that takes the effect: AL = 1, nothing else.
  st32(kObject + 1204, 0x52000003);
  dispatch.returns(1);
  // The log is emptied so that the comparison below covers this one call and proves that no query,
  // notification or pool record follows a taken effect.
  clear_calls();
  call_this(RegionCreature_EmitPointEffect, kObject);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Dispatch"}));
}

}  // namespace region_creature_test
