/*
 * Checks the beam emitter's life cycle on emulated guest memory: construction, destruction, the
 * creators of its variants, set-up from a record and the hook that draws its strips. The tests
 * write raw words at fixed offsets, call a guest routine, then read back memory, EAX and the log
 * of faked callees. Set-up calls the object's slot 41, makes the strips, sets the group mask and
 * attaches a draw hook, which later finds the emitter through the pointer stored at +308.
 */
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_7.h"

namespace beam_emitter_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kVt = 0x520000;
constexpr uint32_t kRec = 0x530000;
constexpr uint32_t kHook = 0x540000;
constexpr uint32_t kItemVt = 0x550000;
constexpr uint32_t kItems = 0x560000;  // strips, 0x100 apart

// Fixture for construction, destruction, drawing and the forwarders. The base constructor is faked
// and writes nothing, so a field that changes during construction was written by the emitter's own
// code.
class BeamEmitterTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_floats(guest_data::DefaultOrientation, {0.5f, -1.0f, 2.0f, 1.0f});
    stf32(guest_data::GameClock, 7.25f);
    ctor_ = &fake(guest_addr::GameObject_Construct, "GameObject_Construct");
  }
  FakeGuestFunction* ctor_ = nullptr;
};

TEST_F(BeamEmitterTest, ConstructSetsTheDefaults) {
  // The fill runs 16 bytes past the 1328-byte object, so a field the constructor skips reads 0xCC,
  // and the last check can show that nothing was written at +1328.
  guest_fill(kObj, 0xCC, 1344);
  // call_this answers the bytes of stack arguments the routine popped: 0 here, 12 for a routine
  // that takes three words.
  EXPECT_EQ(call_this(BeamEmitter_Construct, kObj), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(ctor_->call(0).ecx, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::BeamEmitter_vtable);
  EXPECT_EQ(ld32(kObj + 956), 1u);
  EXPECT_EQ(ld32(kObj + 1020), 0u);
  EXPECT_EQ(ld8(kObj + 1056), 0u);
  EXPECT_EQ(ld16(kObj + 1270), 1u);
  EXPECT_EQ(ld16(kObj + 1272), 0xFFFFu);
  EXPECT_EQ(ld32(kObj + 1276), 0xFF00FFFFu);
  EXPECT_EQ(ld32(kObj + 1280), 0x40007F7Fu);
  EXPECT_EQ(floats_at(kObj + 1284, 2), (std::vector<float>{0.25f, 20.0f}));
  EXPECT_EQ(ld32(kObj + 1292), 0x0100000Du);
  EXPECT_EQ(ld32(kObj + 1296), 0x060000CDu);
  EXPECT_EQ(ld32(kObj + 1300), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kObj + 1304), 0xFFFFFFFFu);
  // The 7.25 at +1316 is the game clock set by the fixture: the constructor samples the time there
  // instead of storing a constant.
  EXPECT_EQ(floats_at(kObj + 1308, 5), (std::vector<float>{40.0f, 0.0f, 7.25f, 2.0f, 1.0f}));
  // The per-beam arrays sit back to back: 1060 + 10 * 16 = 1220 for the strip pointers, 1220 + 10
  // * 4 = 1260 for the drawn flags, 1260 + 10 = 1270 for the beam count. One index too many runs
  // into the next field.
  for (uint32_t i = 0; i < 10; ++i) {
    EXPECT_EQ(floats_at(kObj + 1060 + 16 * i, 4), (std::vector<float>{0.5f, -1.0f, 2.0f, 1.0f}));
    EXPECT_EQ(ld32(kObj + 1220 + 4 * i), 0u);
    EXPECT_EQ(ld8(kObj + 1260 + i), 0u);
  }
  EXPECT_EQ(ld32(kObj + 1328), 0xCCCCCCCCu);  // past the object
}

TEST_F(BeamEmitterTest, DestructReleasesEndEffectAndStripsInOrder) {
  auto& destroy = fake(guest_addr::RegisteredObject_Destroy, "Destroy");
  auto& del = fake(0x600000, "ItemDelete").pops(4);
  auto& base = fake(guest_addr::GameObject_Destruct, "GameObject_Destruct");
  // Slot 0 of a strip's vtable is its deleting destructor, which takes one flag word and pops it
  // itself.
  st32(kItemVt, 0x600000);
  st32(kObj + 1020, 0x570000);
  // The gaps between strips 1, 4 and 9 check that null pointers are skipped and that the loop
  // reaches the last of the ten slots.
  for (uint32_t i : {1u, 4u, 9u}) {
    st32(kItems + 0x100 * i, kItemVt);
    st32(kObj + 1220 + 4 * i, kItems + 0x100 * i);
  }
  EXPECT_EQ(call_this(BeamEmitter_Destruct, kObj), 0);
  EXPECT_EQ(ld32(kObj), guest_data::BeamEmitter_vtable);
  EXPECT_EQ(ld32(kObj + 1020), 0u);
  for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(ld32(kObj + 1220 + 4 * i), 0u);
  ASSERT_EQ(destroy.calls().size(), 1u);
  EXPECT_EQ(destroy.call(0).ecx, 0x570000u);
  ASSERT_EQ(del.calls().size(), 3u);
  EXPECT_EQ(del.call(0).ecx, kItems + 0x100);
  EXPECT_EQ(del.call(2).ecx, kItems + 0x900);
  EXPECT_EQ(del.call(1).args[0], 1u);
  // The base destructor has to come last, while the emitter's own fields are still needed to find
  // the strips and the end effect.
  EXPECT_EQ(call_log().back(), "GameObject_Destruct");
  expect_deleting_dtor(BeamEmitter_DeletingDtor, guest_addr::MemFree, kObj, [&](uint32_t self, uint32_t) {
    EXPECT_EQ(ld32(self), guest_data::BeamEmitter_vtable);
  });
  EXPECT_FALSE(base.calls().empty());
}

TEST_F(BeamEmitterTest, DrawHookDrawsOnlyPlacedBeamsWithStrips) {
  auto& draw = fake(0x600000, "Draw");
  put_vtable(kItemVt, {0, 0, 0, 0x600000});
  // A beam is drawn when its pointer at +1220 + 4 * i and its flag byte at +1260 + i are both set.
  // Beams 0 and 9 have both, beam 1 lacks the flag and beam 2 the strip, so two draws are
  // expected.
  st32(kObj + 1220, kItems);          // placed, drawn
  st8(kObj + 1260, 1);
  st32(kObj + 1224, kItems + 0x100);  // not placed
  st8(kObj + 1262, 1);                // placed but no strip
  st32(kObj + 1256, kItems + 0x900);  // beam 9, placed
  st8(kObj + 1269, 1);
  for (uint32_t i : {0u, 1u, 9u}) st32(kItems + 0x100 * i, kItemVt);
  st32(kHook + 308, kObj);
  c.g_eax = 7;
  EXPECT_EQ(call_this(BeamDrawHook_Draw, kHook, 1u, 2u, 3u), 12);
  EXPECT_EQ(c.g_eax, 0u);
  ASSERT_EQ(draw.calls().size(), 2u);
  EXPECT_EQ(draw.call(0).ecx, kItems);
  EXPECT_EQ(draw.call(1).ecx, kItems + 0x900);
  // A hook without an emitter still pops its three arguments and returns 0, and the draw count
  // stays at 2.
  st32(kHook + 308, 0);
  c.g_eax = 7;
  EXPECT_EQ(call_this(BeamDrawHook_Draw, kHook, 1u, 2u, 3u), 12);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(draw.calls().size(), 2u);
}

TEST_F(BeamEmitterTest, CreatorsBuildTheFamily) {
  struct Case {
    const char* what;
    GuestFn fn;
    uint32_t size, vtable;
  };
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc");
  for (const Case& k : {Case{"plain", BeamEmitter_Create, 1328, guest_data::BeamEmitter_vtable},
                        Case{"sweeping", SweepingBeamEmitter_Create, 1344, guest_data::SweepingBeamEmitter_vtable},
                        Case{"sweeping jump", SweepingBeamEmitter_CreateJump, 1344,
                             guest_data::SweepingBeamEmitter_vtable},
                        Case{"30fc08", BeamEmitter_CreateVariant30fc08, 1328,
                             guest_data::BeamEmitterVariant30fc08_vtable},
                        Case{"30fc08 jump", BeamEmitter_CreateVariant30fc08Jump, 1328,
                             guest_data::BeamEmitterVariant30fc08_vtable},
                        Case{"30fdf0", BeamEmitter_CreateVariant30fdf0, 1328,
                             guest_data::BeamEmitterVariant30fdf0_vtable},
                        Case{"30fdf0 jump", BeamEmitter_CreateVariant30fdf0Jump, 1328,
                             guest_data::BeamEmitterVariant30fdf0_vtable}}) {
    SCOPED_TRACE(k.what);
    clear_calls();
    // The sentinel lies just past the 1328-byte emitters but inside the 1344-byte sweeping one,
    // which has four more floats there. The smaller types must leave the 9.0 alone, while the
    // sweeping creators must zero all four.
    put_floats(kObj + 1328, {9.0f, 9.0f, 9.0f, 9.0f});
    alloc.returns(0);
    EXPECT_EQ(call_std(k.fn), 0);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_TRUE(ctor_->calls().empty());
    alloc.returns(kObj);
    call_std(k.fn);
    EXPECT_EQ(c.g_eax, kObj);
    // Call 0 was the failed allocation above, so the successful one is call 1.
    EXPECT_EQ(alloc.call(1).args[0], k.size);
    EXPECT_EQ(alloc.call(1).args[1], 0u);
    // A variant's vtable has to be written after the shared constructor, which stores
    // BeamEmitter_vtable in the same word.
    EXPECT_EQ(ld32(kObj), k.vtable);
    EXPECT_EQ(ld16(kObj + 1270), 1u);
    if (k.size == 1344) {
      EXPECT_EQ(floats_at(kObj + 1328, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
    } else {
      EXPECT_FLOAT_EQ(ldf32(kObj + 1328), 9.0f);
    }
  }
}

TEST_F(BeamEmitterTest, TypeGettersAnswerTheirDescriptors) {
  struct Case {
    GuestFn fn;
    uint32_t want;
  };
  for (const Case& k : {Case{BeamFamily_GetTypeDescriptor8A600, guest_data::TypeDescriptor_30F8BC},
                        Case{BeamFamily_GetTypeDescriptor8C280, guest_data::TypeDescriptor_30F8CC},
                        Case{BeamFamily_GetTypeDescriptor8C1F0, guest_data::TypeDescriptor_30F8DC},
                        Case{BeamFamily_GetTypeDescriptor8C200, guest_data::TypeDescriptor_30F8EC},
                        Case{BeamDrawHook_GetTypeDescriptor, guest_data::TypeDescriptor_33A230}}) {
    c.g_eax = 0;
    EXPECT_EQ(call_this(k.fn, kObj), 0);  // virtual slot 0: ECX the object, not read
    EXPECT_EQ(c.g_eax, k.want);
  }
}

// --- set-up ---

class BeamSetupTest : public GuestTest {
 protected:
  // Writes by hand the constructor defaults that set-up works on, so these tests do not depend on
  // BeamEmitter_Construct. The scene object pointer goes to +4 and the record pointer to +16; a
  // null in either is tested below.
  void SetUp() override {
    GuestTest::SetUp();
    put_floats(guest_data::DefaultOrientation, {0.0f, 0.0f, 0.0f, 1.0f});
    stf32(guest_data::FloatFour, 4.0f);
    put_vtable(kVt, {});
    fake(0x5F0000, "NoHook");
    // Setup calls slot 41 before it makes the strips, so the otherwise empty vtable needs a
    // callable entry there.
    st32(kVt + 4 * 41, 0x5F0000);
    st32(kObj, kVt);
    st32(kObj + 4, kScene);
    st32(kObj + 16, kRec);
    st16(kObj + 1270, 1);
    st32(kObj + 1276, 0xFF00FFFFu);
    st32(kObj + 1280, 0x40007F7Fu);
    stf32(kObj + 1284, 0.25f);
    stf32(kObj + 1288, 20.0f);
    st32(kObj + 1292, 0x0100000Du);
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
    put_floats(kScene + 216, {0.1f, 0.2f, 0.3f, 0.0f});
    next_item_ = kItems;
    // Hands out strips 0x100 apart in call order. Once next_item_ is 0 it stays 0, so each later
    // creation fails too.
    strip_ = &fake(guest_addr::RibbonStrip_Create, "Strip").does([this](GuestContext& g, const FakeCall&) {
      g.g_eax = next_item_;
      if (next_item_ != 0) next_item_ += 0x100;
    });
    alloc_ = &fake(guest_addr::MemAlloc, "MemAlloc").returns(kHook);
    mesh_ = &fake(guest_addr::MeshItem_ctor, "MeshItem_ctor");
    group_ = &fake(guest_addr::SceneObject_SetGroupMask, "SetGroupMask").pops(8);
    attach_ = &fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
  }
  uint32_t next_item_ = 0;
  FakeGuestFunction *strip_ = nullptr, *alloc_ = nullptr, *mesh_ = nullptr, *group_ = nullptr, *attach_ = nullptr;
};

TEST_F(BeamSetupTest, LoadSettingsCopiesNonZeroWordsAndTheColourPair) {
  struct Case {
    uint32_t index, opaque, translucent;
  };
  // Indices 1, 4 and 6 select pairs whose translucent colour holds 0x7F in each colour byte where
  // the opaque one holds 0xFF, with alpha 0x50. Indices 0 and 7 select nothing and must leave the
  // default pair, which is why both fields are reset in each round.
  for (const Case& k : {Case{1, 0xFF0000FFu, 0x5000007Fu}, Case{4, 0xFFFF0000u, 0x507F0000u},
                        Case{6, 0xFFFFFFFFu, 0x507F7F7Fu}, Case{0, 0xFF00FFFFu, 0x40007F7Fu},
                        Case{7, 0xFF00FFFFu, 0x40007F7Fu}}) {
    SCOPED_TRACE(k.index);
    st32(kObj + 1276, 0xFF00FFFFu);
    st32(kObj + 1280, 0x40007F7Fu);
    st32(kRec + 56, k.index);
    call_this(BeamEmitter_LoadSettings, kObj);
    EXPECT_EQ(ld32(kObj + 1276), k.opaque);
    EXPECT_EQ(ld32(kObj + 1280), k.translucent);
  }
  // Zero words keep the fields; +36 is always copied.
  st32(kObj + 952, 0x55);
  stf32(kObj + 1308, 40.0f);
  st32(kObj + 1304, 0xFFFFFFFFu);
  put_floats(kObj + 1320, {2.0f, 1.0f});
  call_this(BeamEmitter_LoadSettings, kObj);
  EXPECT_EQ(ld32(kObj + 952), 0u);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1308), 40.0f);
  EXPECT_EQ(ld32(kObj + 1304), 0xFFFFFFFFu);
  EXPECT_EQ(floats_at(kObj + 1320, 2), (std::vector<float>{2.0f, 1.0f}));
  st32(kRec + 36, 0x1013);
  stf32(kRec + 52, 12.5f);
  st32(kRec + 60, 0x04000123);
  put_floats(kRec + 80, {3.0f, 0.5f});
  // This ID is reached in two steps: the record holds a pointer at +168, and the word at +220 of
  // that block goes to both +1292 and +1300.
  st32(kRec + 168, 0x580000);
  st32(0x580000 + 220, 0x01000777);
  call_this(BeamEmitter_LoadSettings, kObj);
  EXPECT_EQ(ld32(kObj + 952), 0x1013u);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1308), 12.5f);
  EXPECT_EQ(ld32(kObj + 1304), 0x04000123u);
  EXPECT_EQ(floats_at(kObj + 1320, 2), (std::vector<float>{3.0f, 0.5f}));
  EXPECT_EQ(ld32(kObj + 1292), 0x01000777u);
  EXPECT_EQ(ld32(kObj + 1300), 0x01000777u);
  // Without a record nothing changes.
  st32(kObj + 16, 0);
  // The 9 differs from the record's 0x1013, so it survives only if a null record pointer ends the
  // routine before the flags are copied.
  st32(kObj + 952, 9);
  call_this(BeamEmitter_LoadSettings, kObj);
  EXPECT_EQ(ld32(kObj + 952), 9u);
}

TEST_F(BeamSetupTest, SetupMakesStripsGroupsAndHook) {
  // The count goes from 1 to 2 inside the slot 41 call. Two strips in the log show that Setup
  // reads the count after the hook, so an override can still choose it.
  auto& hook = fake(0x600000, "Hook41").does([](GuestContext&, const FakeCall& k) {
    st16(k.ecx + 1270, 2);  // the hook sets the beam count
  });
  auto& s37 = fake(0x601000, "Slot37").pops(8);
  st32(kVt + 4 * 41, 0x600000);
  st32(kVt + 4 * 37, 0x601000);
  st32(kRec + 36, 0x3004);  // double and scale the parameter, call slot 37
  EXPECT_EQ(call_this(BeamEmitter_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Hook41", "Strip", "Strip", "Slot37", "SetGroupMask", "MemAlloc",
                                                  "MeshItem_ctor", "Attach"}));
  EXPECT_EQ(hook.call(0).ecx, kObj);
  EXPECT_EQ(s37.call(0).args[0], 0u);
  EXPECT_EQ(s37.call(0).args[1], 0u);
  // 0.25 doubled, then times the constant 4.0.
  EXPECT_FLOAT_EQ(ldf32(kObj + 1284), 2.0f);
  EXPECT_EQ(strip_->call(0).args[0], kObj + 1292);
  EXPECT_EQ(strip_->call(0).args[1], kObj + 1296);
  EXPECT_EQ(strip_->call(0).args[2], 0u);
  // Each strip receives the translucent colour from +1280 and the floats from +1284 and +1288. The
  // 2.0 shows that the parameter is scaled before it is copied; unscaled it would be 0.25.
  for (uint32_t i = 0; i < 2; ++i) {
    uint32_t item = kItems + 0x100 * i;
    EXPECT_EQ(ld32(kObj + 1220 + 4 * i), item);
    EXPECT_EQ(ld32(item + 64), 0x40007F7Fu);
    EXPECT_FLOAT_EQ(ldf32(item + 68), 2.0f);
    EXPECT_FLOAT_EQ(ldf32(item + 72), 20.0f);
  }
  EXPECT_EQ(group_->call(0).ecx, kScene);
  EXPECT_EQ(group_->call(0).args[0], guest_data::AssetManager);
  EXPECT_EQ(group_->call(0).args[1], 3u);
  EXPECT_EQ(ld8(kScene + 128), 4u);
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(floats_at(kObj + 672, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
  EXPECT_EQ(floats_at(kObj + 688, 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.0f}));
  // The 312 bytes end right after the emitter pointer at +308, the word BeamDrawHook_Draw reads to
  // find its beams.
  EXPECT_EQ(alloc_->call(0).args[0], 312u);
  EXPECT_EQ(mesh_->call(0).ecx, kHook);
  EXPECT_EQ(ld32(kHook), guest_data::BeamDrawHook_vtable);
  EXPECT_EQ(attach_->call(0).ecx, kScene);
  EXPECT_EQ(attach_->call(0).args[0], kHook);
  EXPECT_EQ(ld32(kHook + 308), kObj);
}

TEST_F(BeamSetupTest, SetupFailures) {
  // No scene object: nothing read.
  st32(kObj + 4, 0);
  // The settings step would copy this 0x77 to +952. The 0 found there afterwards shows that the
  // scene object is checked first.
  st32(kRec + 36, 0x77);
  call_this(BeamEmitter_Setup, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld32(kObj + 952), 0u);
  // The second strip fails: the first stays stored, no group mask, no hook.
  st32(kObj + 4, kScene);
  // Three strips are asked for, but the creator answers kItems once and then 0. Setup stops at the
  // second without undoing the first, which stays at +1220, where the destructor looks for strips
  // to release.
  st16(kObj + 1270, 3);
  strip_->does([this](GuestContext& g, const FakeCall&) {
    g.g_eax = next_item_;
    next_item_ = 0;
  });
  call_this(BeamEmitter_Setup, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kObj + 1220), kItems);
  EXPECT_EQ(ld32(kObj + 1224), 0u);
  EXPECT_TRUE(group_->calls().empty());
  // No hook block: -1 after the groups were set (the record's flags ask for slot 37 first).
  auto& slot37 = fake(0x5F1000, "Slot37").pops(8);
  st32(kVt + 4 * 37, 0x5F1000);
  clear_calls();
  // The strip creator still answers 0 after the failure above. With a count of 0 it is not called,
  // so this run gets as far as the hook's allocation.
  st16(kObj + 1270, 0);
  alloc_->returns(0);
  call_this(BeamEmitter_Setup, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  ASSERT_EQ(slot37.count(), 1u);
  EXPECT_EQ(slot37.call(0).args[0], 0u);
  EXPECT_EQ(slot37.call(0).args[1], 0u);
  EXPECT_EQ(group_->calls().size(), 1u);
  EXPECT_TRUE(mesh_->calls().empty());
  EXPECT_TRUE(attach_->calls().empty());
}

TEST_F(BeamSetupTest, SweepTurnsRecordAnglesIntoRadians) {
  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "AttachModel").pops(20);
  stf32(guest_data::FloatTwoPi, 6.2831855f);
  stf32(guest_data::Float_2F619C, 1.0f / 65536.0f);
  // The pairs come out swapped: the angle word at +64 goes to +1332 and the one at +68 to +1328,
  // and likewise the float at +72 goes to +1340 and the one at +76 to +1336. Four different inputs
  // make a mixed-up pair visible.
  put_words(kRec + 64, {static_cast<uint32_t>(-16384), 8192});
  put_floats(kRec + 72, {0.5f, 3.0f});
  put_floats(kObj + 1328, {9.0f, 9.0f, 9.0f, 9.0f});
  EXPECT_EQ(call_this(SweepingBeamEmitter_SetupSweep, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(std::vector<uint32_t>(attach.call(0).args, attach.call(0).args + 5),
            (std::vector<uint32_t>{0x02000174u, 0, 0, 0, 1}));
  // 8192 / 65536 turn = pi/4; -16384 = -pi/2.
  EXPECT_FLOAT_EQ(ldf32(kObj + 1328), 6.2831855f / 8.0f);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1332), -6.2831855f / 4.0f);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1336), 3.0f);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1340), 0.5f);
  // Zero words keep the fields.
  put_words(kRec + 64, {0, 0, 0, 0});
  call_this(SweepingBeamEmitter_SetupSweep, kObj);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1336), 3.0f);
}

TEST_F(BeamSetupTest, SweepAngleKeepsTheFirstProductOnTheX87Stack) {
  // 204 × 2π × K with the first product kept, the second stored. With K = 0x1.2e349p-7 both need
  // more than 24 bits. Expected bits from exact fractions, each product rounded to 53 or 24 bits,
  // the store to a float.
  fake(guest_addr::GameObject_AttachModelResource, "AttachModel").pops(20);
  stf32(guest_data::FloatTwoPi, 6.2831855f);
  // Multiplying by the usual 1/65536 only shifts the exponent, which would hide how the first
  // product was rounded. This factor has enough mantissa bits to show it.
  stf32(guest_data::Float_2F619C, 0x1.2e349p-7f);
  put_words(kRec + 64, {0, 204});
  // Bits 8 and 9 of the x87 control word set the precision; both are clear in 0x007F, which gives
  // 24 bits. The results, near 11.82, are one float step apart, so storing the first product to a
  // float too early would fail the 0x037F case.
  for (auto [cw, want] : {std::pair<uint16_t, uint32_t>{0x037F, 0x413D23B5}, {0x007F, 0x413D23B6}}) {
    c.g_fpu_cw = cw;
    EXPECT_EQ(call_this(SweepingBeamEmitter_SetupSweep, kObj), 0);
    EXPECT_EQ(ld32(kObj + 1328), want) << std::hex << cw;
  }
}

TEST_F(BeamSetupTest, LayOutOriginsStepsFromTheBase) {
  put_floats(guest_data::DefaultOrientation, {1.0f, 0.0f, 0.0f, 1.0f});
  st8(kObj + 952, 0x80);
  // Only the low half of the word is the count, 3 here; the 5 in the high half must not leak in.
  // The sweep set-up reads this same record word as an angle, so its meaning depends on the
  // routine.
  put_words(kRec + 64, {0x00050003});
  put_floats(kRec + 68, {0.5f, 1.0f, -2.0f});
  EXPECT_EQ(call_this(BeamEmitter_LayOutOrigins, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld16(kObj + 1270), 3u);
  // Origin i is the base plus i steps: (1, 0, 0) plus 2 * (0.5, 1, -2) gives (2, 2, -4) for the
  // third. The fourth component advances by 1.0 each time: 1, 2, 3.
  EXPECT_EQ(floats_at(kObj + 1060, 12), (std::vector<float>{1.0f, 0.0f, 0.0f, 1.0f, 1.5f, 1.0f, -2.0f, 2.0f, 2.0f,
                                                             2.0f, -4.0f, 3.0f}));
  EXPECT_EQ(floats_at(kObj + 1108, 1), (std::vector<float>{0.0f}));
  // Bit 0x80 clear: the count stays and the base is the step.
  st8(kObj + 952, 0);
  st16(kObj + 1270, 2);
  call_this(BeamEmitter_LayOutOrigins, kObj);
  EXPECT_EQ(floats_at(kObj + 1060, 8), (std::vector<float>{1.0f, 0.0f, 0.0f, 1.0f, 2.0f, 0.0f, 0.0f, 2.0f}));
  // A count beyond the ten origins stops at the strip pointers.
  st8(kObj + 952, 0x80);
  put_words(kRec + 64, {40});
  // Origin 10 would start at 1060 + 10 * 16 = 1220, on top of the first strip pointer. The marker
  // must survive although the count field keeps the full 40, so a loop over the count needs its
  // own limit of ten.
  st32(kObj + 1220, 0x12345678);
  call_this(BeamEmitter_LayOutOrigins, kObj);
  EXPECT_EQ(ld16(kObj + 1270), 40u);
  EXPECT_EQ(ld32(kObj + 1220), 0x12345678u);
}

TEST_F(BeamSetupTest, PresetReplacesTheSettings) {
  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "AttachModel").pops(20);
  // Leftovers in beam 1 and a count of 4 show that the preset resets the per-beam state too, not
  // only the IDs and colours.
  st16(kObj + 1270, 4);
  st32(kObj + 1224, 0x999);
  st8(kObj + 1261, 1);
  EXPECT_EQ(call_this(BeamEmitter_SetupPreset, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObj + 1280), 0x507F7F00u);
  EXPECT_EQ(ld32(kObj + 1292), 0x010000ECu);
  EXPECT_EQ(ld32(kObj + 1300), 0x01000145u);
  EXPECT_EQ(ld32(kObj + 1304), 0x04000287u);
  EXPECT_EQ(floats_at(kObj + 1284, 2), (std::vector<float>{0.5f, 20.0f}));
  EXPECT_EQ(ld16(kObj + 1270), 1u);
  EXPECT_EQ(ld32(kObj + 1224), 0u);
  EXPECT_EQ(ld8(kObj + 1261), 0u);
  EXPECT_EQ(attach.call(0).args[0], 0x0200027Du);
  EXPECT_EQ(attach.call(0).args[4], 1u);
}

// --- forwarders ---

TEST_F(BeamEmitterTest, ResourceDataAlwaysLoads) {
  auto& data = fake(guest_addr::RegisteredObject_GetResourceData, "GetData").pops(8).returns(0x4444);
  // The forwarder takes one argument and pops 4 bytes, while the routine it calls takes two and
  // pops 8. The added second word is the constant 1.
  EXPECT_EQ(call_this(RegisteredObject_GetResourceDataLoaded, kObj, 5u), 4);
  EXPECT_EQ(c.g_eax, 0x4444u);
  EXPECT_EQ(data.call(0).ecx, kObj);
  EXPECT_EQ(data.call(0).args[0], 5u);
  EXPECT_EQ(data.call(0).args[1], 1u);
}

TEST_F(BeamEmitterTest, FactoryPlacementTakesTheSceneRotation) {
  std::vector<float> rot;
  // The rotation is passed by address, so it is copied while the fake runs; a temporary behind
  // that address would be gone after the return.
  auto& create = fake(guest_addr::ObjectFactory_Create, "Create").pops(20).does([&](GuestContext&, const FakeCall& k) {
    rot = floats_at(k.args[3], 4);
  });
  create.returns(0);
  st32(kRec, kScene);
  put_floats(kRec + 4, {1.0f, 2.0f, 3.0f, 1.0f});
  put_floats(kScene + 216, {0.0f, 1.5f, 0.0f, 0.0f});
  EXPECT_EQ(call_std(CreateObject410000f2At, kRec), 0);  // cdecl
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(create.call(0).ecx, guest_data::ObjectFactory);
  EXPECT_EQ(create.call(0).args[0], 0x410000F2u);
  EXPECT_EQ(create.call(0).args[1], 0x42000060u);
  EXPECT_EQ(create.call(0).args[2], kRec + 4);
  EXPECT_EQ(rot, (std::vector<float>{0.0f, 1.5f, 0.0f, 0.0f}));
}

}  // namespace beam_emitter_test
