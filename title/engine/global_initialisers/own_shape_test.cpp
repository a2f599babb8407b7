/*
 * Runs a guest program's start-up initialisers and exit routines one at a time and checks what
 * each leaves in guest memory. A test seeds guest words with known values, puts fakes in place of
 * the guest functions the routine will call, then runs the routine through call_std, which is
 * expected to give 0. The fakes record arguments, registers and call order, so checks cover both
 * the stored words and the calls that produced them. Marker values around or inside a block show
 * which words a routine must leave alone. Fakes and seeds have to be in place before the call,
 * because the routine reads them while it runs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/engine/core/class_registry.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/engine_classes/emit_list.h"
#include "title/engine/engine_classes/renderer_items.h"
#include "title/engine/float_classes_b/frame_clock.h"
#include "title/engine/global_initialisers/global_initialisers.h"
#include "title/engine/renderer/frame_timing.h"
#include "title/engine/renderer_front/primitive_queue.h"
#include "title/engine/sound/disc/read_scheduler.h"
#include "title/game/global_setup/save_image.h"
#include "title/game/global_setup/settings_block.h"
#include "title/game/global_setup/task_holder.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_geometry_queries.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_world_entities_4.h"
#include "title/symbols/platform.h"

namespace own_shape_test {

using Log = std::vector<std::string>;

// Fixture for all the tests here. The fake heap and its recorded allocation and free calls (heap_,
// realloc_, free_) come from the base class, so a test can ask whether a block is still live after
// an exit routine has run.
class OwnShapeTest : public FakeTitleHeapTest {
 protected:
  // Gives 0, the success result of atexit, and hands back the fake so that a test can read which
  // exit routine was registered. Nothing is run at exit: tests call the exit routines themselves.
  FakeGuestFunction& fake_atexit() { return fake(guest_addr::Crt_atexit, "atexit").returns(0); }
};

// ---- The owned-object array ----

TEST_F(OwnShapeTest, OwnedArrayBuildsTwoPromptHoldersAndAPanelHolderInsideTheFrame) {
  // A recognisable value for the head of the exception frame chain. The initialiser must link its
  // own frame in front of it and put this value back before returning.
  constexpr uint32_t kOuterFrame = 0x00ABCDE0;
  st32(c.g_fs_base, kOuterFrame);
  std::vector<int32_t> states;
  std::vector<uint32_t> handlers;
  std::vector<uint32_t> sizes;
  // The frame exists only while the initialiser runs, so it is sampled from inside the allocation
  // call. The word at FS:0 points to the frame, which holds the previous head at +0, the handler
  // at +4 and the state at +8.
  fake(guest_addr::MemAlloc, "MemAlloc").does([&](GuestContext& g, const FakeCall& k) {
    const uint32_t frame = ld32(g.g_fs_base);
    EXPECT_EQ(ld32(frame), kOuterFrame);
    handlers.push_back(ld32(frame + 4));
    states.push_back(static_cast<int32_t>(ld32(frame + 8)));
    sizes.push_back(k.args[0]);
    EXPECT_EQ(k.args[1], 0u);
    // A real block from the fake heap is returned in EAX, so the initialiser's writes through the
    // pointer can be read back below.
    g.g_eax = heap_.alloc(k.args[0]);
  });
  auto& atexit = fake_atexit();
  EXPECT_EQ(call_std(GlobalInit_280870), 0);
  EXPECT_EQ(call_log(), (Log{"MemAlloc", "MemAlloc", "MemAlloc", "atexit"}));
  EXPECT_EQ(sizes, (std::vector<uint32_t>{24, 24, 68}));
  // The state word tells the frame handler how far construction has got. It is still -1 at the
  // first two allocations and has become 1 by the third.
  EXPECT_EQ(states, (std::vector<int32_t>{-1, -1, 1}));
  EXPECT_EQ(handlers, (std::vector<uint32_t>(3, guest_addr::Crt_FrameHandler)));
  EXPECT_EQ(ld32(c.g_fs_base), kOuterFrame) << "the frame is unlinked";
  EXPECT_EQ(atexit.call(0).args[0], guest_addr::ExitRoutine_2821B0);

  const uint32_t array = guest_data::OwnedObjectArray;
  const uint32_t texts[2] = {GlobalImageData::kPromptHolderData0,
                             GlobalImageData::kPromptHolderData1};
  for (uint32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    // Elements are 8 bytes apart: the owned pointer, then a word that must be 0. The three
    // therefore sit at +0, +8 and +16, with the panel holder last.
    const uint32_t h = ld32(array + 8 * i);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(ld32(array + 8 * i + 4), 0u);
    EXPECT_EQ(heap_.size(h), 24u);
    EXPECT_EQ(ld32(h), guest_data::PromptHolder_vtable);
    EXPECT_EQ(ld32(h + 4), 0xFFFFFFFFu);
    EXPECT_EQ(ld32(h + 8), 0u);
    EXPECT_EQ(ld32(h + 12), 0u);
    EXPECT_EQ(ld32(h + 16), guest_data::PromptTask_ClassDescriptor);
    // The two prompt holders differ only in this last word; everything checked before it is the
    // same for both.
    EXPECT_EQ(ld32(h + 20), texts[i]);
  }
  const uint32_t p = ld32(array + 16);
  ASSERT_NE(p, 0u);
  EXPECT_EQ(ld32(array + 20), 0u);
  EXPECT_EQ(ld32(p), guest_data::PanelHolder_vtable);
  EXPECT_EQ(ld32(p + 4), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(p + 8), 0u);
  EXPECT_EQ(ld32(p + 12), 0u);
  EXPECT_EQ(ld32(p + 16), guest_data::ClassDescriptor_2EE6A8);
  EXPECT_EQ(ld32(p + 20), 0x010000A9u);
  EXPECT_EQ(ld32(p + 24), 0x0600007Cu);
  EXPECT_EQ(ldf32(p + 28), 640.0f);
  EXPECT_EQ(ldf32(p + 32), 480.0f);
  EXPECT_EQ(ld32(p + 36), 0u);
  EXPECT_EQ(ld32(p + 40), 0u);
  EXPECT_EQ(ld32(p + 44), 7u);
  EXPECT_EQ(ld32(p + 48), 3u);
  EXPECT_EQ(ld32(p + 52), guest_data::OverlayObjectPtrB);
  EXPECT_EQ(ld32(p + 56), 0u);
  EXPECT_EQ(ld32(p + 60), 0u);
}

// A failed allocation leaves a null element and writes nothing.
TEST_F(OwnShapeTest, OwnedArrayKeepsNullElementsForFailedAllocations) {
  // Non-zero seeds make the check below meaningful: a zero there must have been stored by the
  // initialiser, not left over from before.
  put_words(guest_data::OwnedObjectArray, {1, 2, 3, 4, 5, 6});
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  fake_atexit();
  const uint32_t head = ld32(c.g_fs_base);
  EXPECT_EQ(call_std(GlobalInit_280870), 0);
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(ld32(guest_data::OwnedObjectArray + 4 * i), 0u) << i;
  EXPECT_EQ(ld32(c.g_fs_base), head);
  // A failed allocation does not cut the work short. The other elements are still attempted and
  // the exit routine is still registered, which is why it must cope with null elements.
  EXPECT_EQ(call_log(), (Log{"MemAlloc", "MemAlloc", "MemAlloc", "atexit"}));
}

// The exit routine destroys the three elements with OwnedPtr_dtor, the last first.
TEST_F(OwnShapeTest, OwnedArrayExitDestroysTheElementsLastFirst) {
  std::vector<uint32_t> order;
  fake(guest_addr::OwnedPtr_dtor, "OwnedPtr_dtor").does([&](GuestContext& g, const FakeCall&) {
    // ECX carries the this pointer, here the address of the array element and not of the object it
    // owns.
    order.push_back(g.g_ecx);
  });
  EXPECT_EQ(call_std(ExitRoutine_2821B0), 0);
  const uint32_t a = guest_data::OwnedObjectArray;
  EXPECT_EQ(order, (std::vector<uint32_t>{a + 16, a + 8, a}));
}

// ---- Tables and fields filled in place ----

TEST_F(OwnShapeTest, BestValueTableClearsBothValuesAndTheFlags) {
  const uint32_t t = guest_data::BestValueTable;
  // 50 words make 200 bytes: 16 entries of 12 bytes fill 192, and the last 8 hold the 16-bit flags
  // at +192 and the marker after them.
  guest_fill32(t, 0xA5A5A5A5u, 50);
  EXPECT_EQ(call_std(GlobalInit_280B90), 0);
  for (uint32_t i = 0; i < 16; ++i) {
    // The first word of each entry is not part of the clearing and must keep its old value.
    EXPECT_EQ(ld32(t + 12 * i), 0xA5A5A5A5u) << i;
    EXPECT_EQ(ld32(t + 12 * i + 4), 0u) << i;
    EXPECT_EQ(ld32(t + 12 * i + 8), 0u) << i;
  }
  EXPECT_EQ(ld16(t + 192), 0u);
  // The flags are cleared as a 16-bit store. A 32-bit store would also wipe the upper half at
  // +194, and this check would catch it.
  EXPECT_EQ(ld16(t + 194), 0xA5A5u);
  EXPECT_EQ(ld32(t + 196), 0xA5A5A5A5u);
}

// Six draws from the shared seed record, each combined with its two constants.
TEST_F(OwnShapeTest, SeededFloatsCombineEachDrawWithItsConstants) {
  // The constants and draws are sums of a few powers of two, so each result is exact in a float
  // and can be compared for equality. Distinct values also show up a constant used in the wrong
  // place.
  stf32(guest_data::Float_2FCB30, 2.0f);
  stf32(guest_data::Float_2F7768, 0.5f);
  stf32(guest_data::Float_2FCB2C, 4.0f);
  stf32(guest_data::Float_2EE920, -1.0f);
  stf32(guest_data::FloatHundredth, 0.25f);
  stf32(guest_data::FloatOne, 1.0f);
  stf32(guest_data::Float_2FCB28, 8.0f);
  const double draws[6] = {0.25, 0.5, 0.75, 0.125, 0.375, 0.625};
  size_t n = 0;
  auto& random =
      fake(guest_addr::Random_Float, "Random_Float").does([&](GuestContext& g, const FakeCall&) {
        // Floating-point results come back on the x87 register stack, so the fake pushes the draw
        // there and not into EAX.
        g.fpush(draws[n++]);
      });
  EXPECT_EQ(call_std(GlobalInit_2813D0), 0);
  ASSERT_EQ(random.count(), 6u);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(random.call(i).ecx, guest_data::GameRandomSeed);
  const uint32_t out = guest_data::SeededFloats;
  EXPECT_EQ(ldf32(out), 1.0f);            // 0.25 x 2 + 0.5
  EXPECT_EQ(ldf32(out + 4), 1.0f);        // 0.5 x 4 - 1
  EXPECT_EQ(ldf32(out + 8), 0.6875f);     // 0.75 x 0.25 + 0.5
  EXPECT_EQ(ldf32(out + 12), -0.96875f);  // 0.125 x 0.25 - 1
  EXPECT_EQ(ldf32(out + 16), 0.6875f);    // (0.375 + 1) x 0.5
  EXPECT_EQ(ldf32(out + 20), 4.0f);       // 0.625 x 8 - 1
}

// The sum is rounded once, at the store: r x scale + offset is not rounded to a float between.
TEST_F(OwnShapeTest, SeededFloatsKeepTheProductUnroundedUntilTheStore) {
  stf32(guest_data::Float_2FCB30, 3.0f);
  stf32(guest_data::Float_2F7768, 1.0f);
  const double r = 1.0 / 3.0;
  // Every draw gets the same value, but only the first output is compared, as it depends on just
  // the two constants set above.
  fake(guest_addr::Random_Float, "Random_Float").returns_st0(r);
  EXPECT_EQ(call_std(GlobalInit_2813D0), 0);
  EXPECT_EQ(ldf32(guest_data::SeededFloats), static_cast<float>(r * 3.0 + 1.0));
}

// The countdown clock is seeded by copying the game clock's current value, so both start out
// equal.
TEST_F(OwnShapeTest, CountdownClockStartsAtTheGameClock) {
  st32(guest_data::GameClock, 0x12345678u);
  EXPECT_EQ(call_std(GlobalInit_281780), 0);
  EXPECT_EQ(ld32(guest_data::TargetCountdownClock), 0x12345678u);
}

// Ten queries of 36 bytes lie one after another, and each constructor call must receive its own
// address in ECX: query 0 at +0, query 1 at +36, query 9 at +324.
TEST_F(OwnShapeTest, PointListQueriesAreBuiltInAscendingOrder) {
  auto& ctor = fake(guest_addr::InterfaceMemberB_Construct, "ctor");
  // ESI and EDI belong to the caller under the calling convention. An initialiser that uses them
  // for its loop must restore them.
  c.g_esi = 0x1111;
  c.g_edi = 0x2222;
  EXPECT_EQ(call_std(GlobalInit_281A90), 0);
  ASSERT_EQ(ctor.count(), 10u);
  for (uint32_t i = 0; i < 10; ++i)
    EXPECT_EQ(ctor.call(i).ecx, guest_data::PointListQueries + 36 * i);
  EXPECT_EQ(c.g_esi, 0x1111u);
  EXPECT_EQ(c.g_edi, 0x2222u);
}

// Both branches run in turn: with a default heap already present no call is made, and with the
// word at 0 the set-up routine runs once.
TEST_F(OwnShapeTest, HeapsAreSetUpOnlyWithoutADefaultHeap) {
  auto& startup = fake(guest_addr::Heap_StaticStartUp, "Heap_StaticStartUp");
  st32(guest_data::HeapDefault, 0x00ABC000u);
  EXPECT_EQ(call_std(GlobalInit_282010), 0);
  EXPECT_TRUE(call_log().empty());
  st32(guest_data::HeapDefault, 0);
  EXPECT_EQ(call_std(GlobalInit_282010), 0);
  ASSERT_EQ(startup.count(), 1u);
  // After a tail jump the callee sees the return address of the initialiser's own caller. An
  // ordinary call would show an address inside the initialiser instead.
  EXPECT_EQ(startup.call(0).ret, kTestReturn) << "a tail jump";
}

TEST_F(OwnShapeTest, FrameTimerStartsAtItsRatesWithEverythingElseCleared) {
  const uint32_t t = guest_data::GlobalFrameTimer;
  // 27 words cover offsets 0 to 104. The checks below account for every one of them: 11 cleared,
  // 12 kept, 2 for the 64-bit frequency and 1 for each of the two rates.
  guest_fill32(t, 0xFFFFFFFFu, 27);
  EXPECT_EQ(call_std(GlobalInit_282020), 0);
  EXPECT_EQ(guest_load64(t + 48), 733333333u);  // the counter frequency
  EXPECT_EQ(ld32(t + 64), 60u);
  EXPECT_EQ(ld32(t + 72), 120u);
  for (uint32_t off : {0u, 4u, 8u, 12u, 76u, 80u, 84u, 88u, 92u, 96u, 100u}) {
    EXPECT_EQ(ld32(t + off), 0u) << off;
  }
  // The start stamps, elapsed times, seconds and the published rate keep their values.
  for (uint32_t off : {16u, 20u, 24u, 28u, 32u, 36u, 40u, 44u, 56u, 60u, 68u, 104u}) {
    EXPECT_EQ(ld32(t + off), 0xFFFFFFFFu) << off;
  }
}

// Entry i of the table names a slot of the map, and that slot must receive i. Since the table is a
// permutation of 0 to 29, every slot is written exactly once and no slot keeps the fill value.
TEST_F(OwnShapeTest, BoneRegisterMapIsTheInverseOfThePermutation) {
  std::vector<uint32_t> identity(30);
  std::vector<uint32_t> reversed(30);
  std::vector<uint32_t> stepped(30);
  for (uint32_t i = 0; i < 30; ++i) {
    identity[i] = i;
    reversed[i] = 29 - i;
    stepped[i] = (i * 7) % 30;  // 7 is prime to 30: a permutation
  }
  for (const auto* perm : {&identity, &reversed, &stepped}) {
    for (uint32_t i = 0; i < 30; ++i) st32(guest_data::BoneRegisterTable + 4 * i, (*perm)[i]);
    // One word more than the map needs is filled, so that a write past slot 29 shows up in the
    // check of slot 30.
    guest_fill32(guest_data::BoneRegisterMap, 0xEEEEEEEEu, 31);
    EXPECT_EQ(call_std(GlobalInit_282090), 0);
    for (uint32_t i = 0; i < 30; ++i) {
      EXPECT_EQ(ld32(guest_data::BoneRegisterMap + 4 * (*perm)[i]), i);
    }
    EXPECT_EQ(ld32(guest_data::BoneRegisterMap + 4 * 30), 0xEEEEEEEEu);
  }
  // This relies on the stepped permutation being the last one run, because the map still holds its
  // inverse here.
  EXPECT_EQ(ld32(guest_data::BoneRegisterMap + 4 * 21), 3u);  // 3 x 7 = 21
}

TEST_F(OwnShapeTest, ShadowBlocksAreCleared) {
  const uint32_t from = guest_data::RenderStateShadow + 16;
  // The fill starts two words before the first block and ends two words after the second, giving
  // markers on both sides of the 166 + 128 words to be cleared.
  guest_fill32(from - 8, 0xA5A5A5A5u, 2 + 166 + 128 + 2);
  EXPECT_EQ(call_std(GlobalInit_2820C0), 0);
  EXPECT_EQ(ld32(from - 4), 0xA5A5A5A5u);
  for (uint32_t i = 0; i < 166; ++i) EXPECT_EQ(ld32(from + 4 * i), 0u) << i;
  // The second block starts directly where the first ends, 664 bytes on. The single fill above
  // depends on this.
  EXPECT_EQ(guest_data::TextureStageShadow, from + 4 * 166);
  for (uint32_t i = 0; i < 128; ++i)
    EXPECT_EQ(ld32(guest_data::TextureStageShadow + 4 * i), 0u) << i;
  EXPECT_EQ(ld32(guest_data::TextureStageShadow + 4 * 128), 0xA5A5A5A5u);
}

// 512 pairs of 8 bytes reserved untested; the exit routine frees the block.
TEST_F(OwnShapeTest, PairRegistryReserves512PairsAndItsExitFreesThem) {
  auto& atexit = fake_atexit();
  EXPECT_EQ(call_std(GlobalInit_2820E0), 0);
  ASSERT_EQ(realloc_->count(), 1u);
  // Reallocating from a null pointer acts as a fresh allocation; 512 pairs of 8 bytes give the
  // 4096 bytes asked for.
  EXPECT_EQ(realloc_->call(0).args[0], 0u);
  EXPECT_EQ(realloc_->call(0).args[1], 4096u);
  const uint32_t block = ld32(guest_data::PairRegistry + 12);
  ASSERT_NE(block, 0u);
  EXPECT_EQ(heap_.size(block), 4096u);
  EXPECT_EQ(ld32(guest_data::PairRegistry), 512u);
  EXPECT_EQ(atexit.call(0).args[0], guest_addr::ExitRoutine_282F20);
  EXPECT_EQ(call_std(ExitRoutine_282F20), 0);
  EXPECT_FALSE(heap_.live(block));
  EXPECT_EQ(ld32(guest_data::PairRegistry + 12), block) << "the word is left as it was";
}

// The arena's top pointer starts at the arena's own base, meaning that nothing has been taken from
// it yet.
TEST_F(OwnShapeTest, ScratchArenaStartsEmpty) {
  EXPECT_EQ(call_std(ScratchArena_Init), 0);
  EXPECT_EQ(ld32(guest_data::ScratchArenaTop), guest_data::ScratchArena);
}

TEST_F(OwnShapeTest, DiscReadSchedulerGetsItsVtableAndNoOpenRead) {
  // The fake constructor writes a different value over the vtable word. The check below passes
  // only if the initialiser stores its own vtable after the constructor has returned.
  auto& ctor = fake(guest_addr::ReadScheduler_Construct, "ReadScheduler_Construct")
                   .does([](GuestContext& g, const FakeCall&) { st32(g.g_ecx, 0x11111111u); });
  auto& atexit = fake_atexit();
  EXPECT_EQ(call_std(GlobalInit_282150), 0);
  EXPECT_EQ(ctor.call(0).ecx, guest_data::ReadSchedulerInstance);
  EXPECT_EQ(ld32(guest_data::ReadSchedulerInstance), guest_data::DiscReadScheduler_vtable);
  EXPECT_EQ(ld32(guest_data::ReadSchedulerInstance + 1184), 0xFFFFFFFFu);
  EXPECT_EQ(atexit.call(0).args[0], guest_addr::ExitRoutine_282F40);
  auto& dtor = fake(guest_addr::ReadScheduler_Destruct, "ReadScheduler_Destruct");
  EXPECT_EQ(call_std(ExitRoutine_282F40), 0);
  EXPECT_EQ(dtor.call(0).ecx, guest_data::ReadSchedulerInstance);
}

TEST_F(OwnShapeTest, AdpcmTablesResultIsKept) {
  // Seeded with a non-zero value so that the 0 returned by the table builder can be seen to have
  // been stored.
  st32(guest_data::AdpcmTablesResult, 0xFFFFFFFFu);
  fake(guest_addr::Adpcm_BuildTables, "Adpcm_BuildTables").returns(0);
  EXPECT_EQ(call_std(GlobalInit_282180), 0);
  EXPECT_EQ(call_log(), Log{"Adpcm_BuildTables"});
  EXPECT_EQ(ld32(guest_data::AdpcmTablesResult), 0u);
}

// ---- The class registrars ----

const GuestFn kRegistrarInits[15] = {
    GlobalInit_281C40, GlobalInit_281C70, GlobalInit_281CA0, GlobalInit_281CD0, GlobalInit_281D00,
    GlobalInit_281D30, GlobalInit_281D60, GlobalInit_281D90, GlobalInit_281DC0, GlobalInit_281DF0,
    GlobalInit_281E20, GlobalInit_281E50, GlobalInit_281E80, GlobalInit_281EB0, GlobalInit_281EE0};
// Listed in the same order as the initialisers above, so index i names the same registrar in both
// arrays.
const GuestFn kRegistrarExits[15] = {ExitRoutine_282B50, ExitRoutine_282B80, ExitRoutine_282BB0,
                                     ExitRoutine_282BE0, ExitRoutine_282C10, ExitRoutine_282C40,
                                     ExitRoutine_282C70, ExitRoutine_282CA0, ExitRoutine_282CD0,
                                     ExitRoutine_282D00, ExitRoutine_282D30, ExitRoutine_282D60,
                                     ExitRoutine_282D90, ExitRoutine_282DC0, ExitRoutine_282DF0};

// Registrar i hands the two words of table entry i to the registry, the first on top (EAX holds
// the second), with this = registrar byte i; then registers exit routine 0x282b50 + 0x30 i.
TEST_F(OwnShapeTest, RegistrarsPassTheirTableEntry) {
  for (uint32_t i = 0; i < 15; ++i) {
    // Different high digits for the two words, plus the index, make a swapped pair or a
    // neighbour's entry visible in the arguments.
    put_words(guest_data::ClassPairTable + 8 * i, {0x1000u + i, 0x2000u + i});
  }
  std::vector<uint32_t> eaxes;
  // The callee removes its two arguments, 8 bytes, from the stack. The fake must do the same or
  // the initialiser would return with a shifted stack pointer.
  auto& reg = fake(guest_addr::ClassRegistry_Register, "Register")
                  .pops(8)
                  .does([&](GuestContext& g, const FakeCall&) { eaxes.push_back(g.g_eax); });
  auto& atexit = fake_atexit();
  for (uint32_t i = 0; i < 15; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(call_std(kRegistrarInits[i]), 0);
    // Registrars are one byte apart, so registrar 14 is at +14.
    EXPECT_EQ(reg.call(i).ecx, guest_data::ClassRegistrars + i);
    EXPECT_EQ(reg.call(i).args[0], 0x1000u + i);
    EXPECT_EQ(reg.call(i).args[1], 0x2000u + i);
    EXPECT_EQ(eaxes[i], 0x2000u + i);
    // For i = 14 the offset is 0x30 x 14 = 0x2A0, which gives 0x282DF0, the last routine in the
    // exit list.
    EXPECT_EQ(atexit.call(i).args[0], guest_addr::ExitRoutine_282B50 + 0x30 * i);
  }
}

// The first registrar exit routine to run frees the registry's pair block and the registry and
// clears the pointer; the fourteen others find it 0 and free nothing.
TEST_F(OwnShapeTest, TheFirstRegistrarExitFreesTheRegistryOnce) {
  const uint32_t registry = heap_.alloc(KeyedPairArray::kSize);
  const uint32_t pairs = heap_.alloc(16 * ClassRegistry::kPairSize);
  // The exit routine finds the pair block through the fourth word, at +12.
  put_words(registry, {16, 16, 15, pairs});
  st32(guest_data::ClassRegistry, registry);
  for (GuestFn exit : kRegistrarExits) EXPECT_EQ(call_std(exit), 0);
  EXPECT_EQ(call_log(), (Log{"MemFree", "MemFree"}));
  // The pair block has to go first, because its address is stored inside the registry block that
  // is freed next.
  EXPECT_EQ(free_->call(0).args[0], pairs);
  EXPECT_EQ(free_->call(1).args[0], registry);
  EXPECT_EQ(ld32(guest_data::ClassRegistry), 0u);
  EXPECT_FALSE(heap_.live(registry));
  EXPECT_FALSE(heap_.live(pairs));
}

// ---- Exit routines that free by hand ----

TEST_F(OwnShapeTest, TextIdCacheTableIsFreedOnce) {
  const uint32_t block = heap_.alloc(32);
  st32(guest_data::TextIdCacheTable, block);
  EXPECT_EQ(call_std(ExitRoutine_2822E0), 0);
  EXPECT_FALSE(heap_.live(block));
  // Clearing the word is what makes the second run below harmless: it finds 0 and makes no further
  // free call.
  EXPECT_EQ(ld32(guest_data::TextIdCacheTable), 0u);
  EXPECT_EQ(call_std(ExitRoutine_2822E0), 0);
  EXPECT_EQ(free_->count(), 1u);
}

// Two block pointers, at +0 and +20, are each followed by a 16-bit count. The loop runs once with
// both blocks present and once with the first one null.
TEST_F(OwnShapeTest, RewardTableBlocksAreFreedWithTheirCounts) {
  const uint32_t t = guest_data::RewardTable;
  for (bool with_a : {true, false}) {
    SCOPED_TRACE(with_a);
    // Resets the recorded calls, so that the free count below belongs to this pass alone.
    clear_calls();
    const uint32_t a = with_a ? heap_.alloc(16) : 0;
    const uint32_t b = heap_.alloc(16);
    guest_fill32(t, 0x7777u, 8);
    st32(t, a);
    st32(t + 20, b);
    EXPECT_EQ(call_std(ExitRoutine_282980), 0);
    EXPECT_EQ(free_->count(), with_a ? 2u : 1u);
    EXPECT_EQ(ld32(t), 0u);
    // The count is cleared only together with its block. With a null pointer at +0 the whole step
    // is skipped and the seeded value stays.
    EXPECT_EQ(ld16(t + 4), with_a ? 0u : 0x7777u);
    EXPECT_EQ(ld16(t + 6), 0u);
    EXPECT_EQ(ld32(t + 20), 0u);
    EXPECT_EQ(ld16(t + 24), 0u);
    EXPECT_EQ(ld32(t + 8), 0x7777u);
    EXPECT_FALSE(heap_.live(b));
  }
}

TEST_F(OwnShapeTest, PrimitiveQueueBlocksAreFreedInOrder) {
  const uint32_t q = guest_data::GlobalPrimitiveQueue;
  const uint32_t first = heap_.alloc(8);
  const uint32_t third = heap_.alloc(8);
  // Three block pointers at +4, +8 and +12 sit between two words that are not pointers. The middle
  // one is null, so only two frees are expected, and the outer words must survive.
  put_words(q, {0x55u, first, 0, third, 0x66u});
  EXPECT_EQ(call_std(ExitRoutine_282AA0), 0);
  ASSERT_EQ(free_->count(), 2u);
  EXPECT_EQ(free_->call(0).args[0], first);
  EXPECT_EQ(free_->call(1).args[0], third);
  EXPECT_EQ(free_->call(1).ret, guest_addr::ExitRoutine_282AA0 + 3);
  for (uint32_t i = 1; i < 4; ++i) EXPECT_EQ(ld32(q + 4 * i), 0u);
  EXPECT_EQ(ld32(q), 0x55u);
  EXPECT_EQ(ld32(q + 16), 0x66u);
}

// These pass their word to MemFree untested and leave it as it was.
TEST_F(OwnShapeTest, SomeExitRoutinesFreeAWordUntested) {
  struct Case {
    GuestFn exit;
    // Guest address of the word that holds the block pointer, not the pointer itself.
    uint32_t word;
  };
  const Case cases[] = {
      {ExitRoutine_282B20, guest_data::SortedKeyTablePairs},
      {ExitRoutine_282B40, guest_data::SoundBankList + 12},
      {ExitRoutine_282E80, guest_data::EffectSampleQuery + 12},
      {ExitRoutine_282F20, guest_data::PairRegistry + 12},
      {ExitRoutine_282F30, guest_data::SpawnSampler + 12},
  };
  for (const Case& k : cases) {
    // The null pass shows that the routine makes its one MemFree call even when there is nothing
    // to free.
    for (bool with_block : {true, false}) {
      clear_calls();
      const uint32_t block = with_block ? heap_.alloc(4) : 0;
      st32(k.word, block);
      EXPECT_EQ(call_std(k.exit), 0);
      ASSERT_EQ(free_->count(), 1u);
      EXPECT_EQ(free_->call(0).args[0], block);
      EXPECT_EQ(ld32(k.word), block);
    }
  }
}

// The frame-rate statistics free their counts (+8), then their bounds (+4).
TEST_F(OwnShapeTest, FrameRateStatsFreeCountsThenBounds) {
  // The CPU and GPU statistics have separate exit routines but the same layout, so one body checks
  // both.
  for (auto [exit, stats] :
       {std::pair<GuestFn, uint32_t>{ExitRoutine_282EA0, guest_data::CpuFrameRateStats},
        std::pair<GuestFn, uint32_t>{ExitRoutine_282EE0, guest_data::GpuFrameRateStats}}) {
    clear_calls();
    const uint32_t bounds = heap_.alloc(8);
    const uint32_t counts = heap_.alloc(8);
    st32(stats + 4, bounds);
    st32(stats + 8, counts);
    EXPECT_EQ(call_std(exit), 0);
    ASSERT_EQ(free_->count(), 2u);
    EXPECT_EQ(free_->call(0).args[0], counts);
    EXPECT_EQ(free_->call(1).args[0], bounds);
    EXPECT_EQ(ld32(stats + 4), 0u);
    EXPECT_EQ(ld32(stats + 8), 0u);
    // The second run finds both pointers at 0 and frees nothing, so the count stays at 2.
    EXPECT_EQ(call_std(exit), 0);
    EXPECT_EQ(free_->count(), 2u);
  }
}

}  // namespace own_shape_test
