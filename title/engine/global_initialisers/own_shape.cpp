// The initialisers and exit routines of their own shape: the owned-object array, tables filled in
// place, the seeded tuning floats, the heaps, the frame timer, the class registrars and the exit
// routines that free blocks by hand.
#include "title/common/layouts.h"
#include "title/engine/core/class_registry.h"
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

#include "runtime/core/guest.h"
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

namespace {

// Fills a 24-byte prompt holder of the owned-object array.
void owned_prompt_holder_fill(uint32_t holder, uint32_t data) {
  st32(holder + TaskHolder::kVtable, guest_data::PromptHolder_vtable);
  st32(holder + TaskHolder::kSerial, static_cast<uint32_t>(TaskHolder::kNoSerial));
  st32(holder + TaskHolder::kInstance, 0);
  st32(holder + TaskHolder::kInstanceRef, 0);
  st32(holder + TaskHolder::kDescriptor, guest_data::PromptTask_ClassDescriptor);
  st32(holder + PromptHolder::kData, data);
}

// Element `index` of the owned-object array = {object or 0, 0}.
void owned_element_store(uint32_t index, uint32_t object) {
  const uint32_t element = guest_data::OwnedObjectArray + index * OwnedPtr::kSize;
  st32(element + WordPair::kFirst, object);
  st32(element + WordPair::kSecond, 0);
}

// The panel holder of the owned-object array: the overlay panel's package and ID, a 640 x 480
// layout and the overlay object pointer B.
constexpr uint32_t kOwnedPanelPackage = 0x010000A9;
constexpr uint32_t kOwnedPanelId = 0x0600007C;
constexpr uint32_t kOwnedPanelFlags = 7;
constexpr uint32_t kOwnedPanelWord48 = 3;
constexpr float kOwnedPanelWidth = 640.0f;
constexpr float kOwnedPanelHeight = 480.0f;

// The state word of the owned-object array's frame while the panel holder is built.
constexpr int32_t kOwnedPanelState = 1;

// One seeded tuning float: r = Random_Float(seed), then r x scale + offset on the x87 stack,
// stored as a float.
void seeded_scale_offset(GuestContext& c, uint32_t ret, uint32_t out, uint32_t scale,
                         uint32_t offset) {
  c.icall_this(ret, guest_addr::Random_Float, guest_data::GameRandomSeed);
  c.st(0) = c.fprec_mul(c.st(0), static_cast<double>(ldf32(scale)));
  c.st(0) = c.fprec_add(c.st(0), static_cast<double>(ldf32(offset)));
  stf32(out, static_cast<float>(c.fpop()));
}

// The ClassRegistrar initialiser i: registers entry i of the title's class pair table through
// registrar i, then its exit routine.
void class_registrar_init(GuestContext& c, GuestSite site, uint32_t i, uint32_t exit_routine) {
  const uint32_t entry = guest_data::ClassPairTable + i * ClassRegistry::kPairSize;
  const uint32_t first = ld32(entry + WordPair::kFirst);
  const uint32_t second = ld32(entry + WordPair::kSecond);
  c.g_eax = second;
  c.icall_this(site(1), guest_addr::ClassRegistry_Register, guest_data::ClassRegistrars + i, first,
               second);
  global_register_exit(c, site(2), exit_routine);
  c.ret(0);
}

// The exit routine of every ClassRegistrar: the first to run frees the registry's pair block and
// the registry and clears the pointer; the others find it 0.
void class_registrar_exit(GuestContext& c, GuestSite site) {
  const uint32_t registry = ld32(guest_data::ClassRegistry);
  if (registry != 0) {
    c.icall_cdecl(site(1), guest_addr::MemFree, ld32(registry + KeyedPairArray::kBlock));
    c.icall_cdecl(site(2), guest_addr::MemFree, registry);
    st32(guest_data::ClassRegistry, 0);
  }
  c.ret(0);
}

}  // namespace

void global_exit_free_word(GuestContext& c, GuestSite site, uint32_t word) {
  c.icall_cdecl(site(1), guest_addr::MemFree, ld32(word));
  c.ret(0);
}

void global_free_and_clear(GuestContext& c, uint32_t ret, uint32_t word) {
  const uint32_t block = ld32(word);
  if (block == 0) return;
  c.icall_cdecl(ret, guest_addr::MemFree, block);
  st32(word, 0);
}

// The owned-object array: two prompt holders and a panel holder, each allocated and built in
// place (a failed allocation leaves a null element), inside the runtime library's exception
// frame; then the exit routine that destroys the three elements.
GUEST_FUNCTION(0x280870, GlobalInit_280870) {
  const uint32_t eh = guest_eh_link(c, guest_addr::Crt_FrameHandler);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, PromptHolder::kSize, 0u);
  uint32_t holder = c.g_eax;
  if (holder != 0) owned_prompt_holder_fill(holder, GlobalImageData::kPromptHolderData0);
  owned_element_store(0, holder);

  c.icall_cdecl(site(2), guest_addr::MemAlloc, PromptHolder::kSize, 0u);
  holder = c.g_eax;
  if (holder != 0) owned_prompt_holder_fill(holder, GlobalImageData::kPromptHolderData1);
  owned_element_store(1, holder);

  guest_eh_set_state(eh, kOwnedPanelState);
  c.icall_cdecl(site(3), guest_addr::MemAlloc, PanelHolder::kSize, 0u);
  holder = c.g_eax;
  if (holder != 0) {
    st32(holder + PanelHolder::kFlags, 0);
    st32(holder + TaskHolder::kVtable, guest_data::PanelHolder_vtable);
    st32(holder + PanelHolder::kWord40, 0);
    st32(holder + PanelHolder::kA, 0);
    st32(holder + PanelHolder::kB, 0);
    st32(holder + PanelHolder::kFlags, ld32(holder + PanelHolder::kFlags) | kOwnedPanelFlags);
    stf32(holder + PanelHolder::kLayoutWidth, kOwnedPanelWidth);
    stf32(holder + PanelHolder::kLayoutHeight, kOwnedPanelHeight);
    st32(holder + PanelHolder::kWord48, kOwnedPanelWord48);
    st32(holder + PanelHolder::kPackage, kOwnedPanelPackage);
    st32(holder + PanelHolder::kId, kOwnedPanelId);
    st32(holder + PanelHolder::kData, 0);
    st32(holder + PanelHolder::kWord52, guest_data::OverlayObjectPtrB);
    st32(holder + TaskHolder::kSerial, static_cast<uint32_t>(TaskHolder::kNoSerial));
    st32(holder + TaskHolder::kInstance, 0);
    st32(holder + TaskHolder::kInstanceRef, 0);
    st32(holder + TaskHolder::kDescriptor, guest_data::ClassDescriptor_2EE6A8);
  }
  owned_element_store(2, holder);
  global_register_exit(c, site(4), guest_addr::ExitRoutine_2821B0);
  guest_eh_unlink(c, eh);
  c.ret(0);
}

// Destroys the three owned elements, the last first.
GUEST_FUNCTION(0x2821B0, ExitRoutine_2821B0) {
  global_exit_array(c, site, guest_data::OwnedObjectArray, OwnedPtr::kSize,
                    GlobalInit::kOwnedArrayCount, guest_addr::OwnedPtr_dtor);
}

// The best-value table: both values of every entry and the flag word cleared; the entries' first
// words keep their values.
GUEST_FUNCTION(0x280B90, GlobalInit_280B90) {
  for (uint32_t i = 0; i < BestValueTable::kEntries; ++i) {
    const uint32_t entry = guest_data::BestValueTable + i * BestValueTable::kEntrySize;
    st32(entry + BestValueTable::kBestA, 0);
    st32(entry + BestValueTable::kBestB, 0);
  }
  st16(guest_data::BestValueTable + BestValueTable::kFlags, 0);
  c.ret(0);
}

// Six tuning floats drawn from the shared seed record, each draw advancing the seeds.
GUEST_FUNCTION(0x2813D0, GlobalInit_2813D0) {
  const uint32_t out = guest_data::SeededFloats;
  seeded_scale_offset(c, site(1), out + SeededFloats::kFirst, guest_data::Float_2FCB30,
                      guest_data::Float_2F7768);
  seeded_scale_offset(c, site(2), out + SeededFloats::kSecond, guest_data::Float_2FCB2C,
                      guest_data::Float_2EE920);
  seeded_scale_offset(c, site(3), out + SeededFloats::kThird, guest_data::FloatHundredth,
                      guest_data::Float_2F7768);
  seeded_scale_offset(c, site(4), out + SeededFloats::kFourth, guest_data::FloatHundredth,
                      guest_data::Float_2EE920);
  // (r + 1) x scale.
  c.icall_this(site(5), guest_addr::Random_Float, guest_data::GameRandomSeed);
  c.st(0) = c.fprec_add(c.st(0), static_cast<double>(ldf32(guest_data::FloatOne)));
  c.st(0) = c.fprec_mul(c.st(0), static_cast<double>(ldf32(guest_data::Float_2F7768)));
  stf32(out + SeededFloats::kFifth, static_cast<float>(c.fpop()));
  seeded_scale_offset(c, site(6), out + SeededFloats::kSixth, guest_data::Float_2FCB28,
                      guest_data::Float_2EE920);
  c.ret(0);
}

// The countdown's clock starts at the game clock's value.
GUEST_FUNCTION(0x281780, GlobalInit_281780) {
  st32(guest_data::TargetCountdownClock, ld32(guest_data::GameClock));
  c.ret(0);
}

// The ten 36-byte point-list query records, in ascending order.
GUEST_FUNCTION(0x281A90, GlobalInit_281A90) {
  for (uint32_t i = 0; i < GlobalInit::kPointListQueries; ++i) {
    c.icall_this(site(1), guest_addr::InterfaceMemberB_Construct,
                 guest_data::PointListQueries + i * GlobalInit::kPointListQuerySize);
  }
  c.ret(0);
}

// The title heaps: set up unless a default heap exists already (a tail jump).
GUEST_FUNCTION(0x282010, GlobalInit_282010) {
  if (ld32(guest_data::HeapDefault) == 0) {
    c.ijump(guest_addr::Heap_StaticStartUp);
    return;
  }
  c.ret(0);
}

// The frame timer: the counter frequency from the system library, the starting rate and window,
// and every sum, average, count and stamp at zero.
GUEST_FUNCTION(0x282020, GlobalInit_282020) {
  const uint32_t timer = guest_data::GlobalFrameTimer;
  c.icall_std(site(1), guest_addr::Xapi_QueryPerformanceFrequency,
              timer + FrameTimer::kTicksPerSecond);
  st32(timer + FrameTimer::kMeasuredFrameRate, GlobalInit::kFrameTimerRate);
  st32(timer + FrameTimer::kAverageWindow, GlobalInit::kFrameTimerWindow);
  stf32(timer + FrameTimer::kCpuSum, 0.0f);
  stf32(timer + FrameTimer::kCpuAverage, 0.0f);
  stf32(timer + FrameTimer::kGpuSum, 0.0f);
  stf32(timer + FrameTimer::kGpuAverage, 0.0f);
  st32(timer + FrameTimer::kCpuSamples, 0);
  st32(timer + FrameTimer::kGpuSamples, 0);
  st32(timer + FrameTimer::kFrameRate, 0);
  guest_store64(timer + FrameTimer::kLastFrameStamp, 0);
  guest_store64(timer + FrameTimer::kFrameStamp, 0);
  c.ret(0);
}

// The inverse of the bone register permutation: map[p] = i where table[i] = p.
GUEST_FUNCTION(0x282090, GlobalInit_282090) {
  for (uint32_t i = 0; i < GlobalInit::kBoneRegisters; ++i) {
    const uint32_t p = ld32(guest_data::BoneRegisterTable + 4 * i);
    st32(guest_data::BoneRegisterMap + 4 * p, i);
  }
  c.ret(0);
}

// The render-state and texture-stage shadow blocks cleared.
GUEST_FUNCTION(0x2820C0, GlobalInit_2820C0) {
  guest_fill32(guest_data::RenderStateShadow + GlobalInit::kRenderStateShadowClearFrom, 0,
               GlobalInit::kRenderStateShadowClearWords);
  guest_fill32(guest_data::TextureStageShadow, 0, GlobalInit::kTextureStageShadowWords);
  c.ret(0);
}

// The pair registry's first block: the capacity grows by 16 from 16 until it holds 512 pairs; the
// block is taken with MemRealloc and stored untested. Then its exit routine.
GUEST_FUNCTION(0x2820E0, GlobalInit_2820E0) {
  uint32_t capacity = GlobalInit::kPairRegistryStep;
  while (capacity < GlobalInit::kPairRegistryWanted) capacity += GlobalInit::kPairRegistryStep;
  c.icall_cdecl(site(1), guest_addr::MemRealloc, 0u, capacity * GlobalInit::kPairRegistryPairSize);
  st32(guest_data::PairRegistry + PairRegistry::kPairs, c.g_eax);
  st32(guest_data::PairRegistry + PairRegistry::kCapacity, capacity);
  global_register_exit(c, site(2), guest_addr::ExitRoutine_282F20);
  c.ret(0);
}

// The scratch arena starts empty: its top is its base.
GUEST_FUNCTION(0x282120, ScratchArena_Init) {
  st32(guest_data::ScratchArenaTop, guest_data::ScratchArena);
  c.ret(0);
}

// The disc read scheduler: built as the base scheduler, then given the disc scheduler's vtable and
// no open read; then its exit routine.
GUEST_FUNCTION(0x282150, GlobalInit_282150) {
  const uint32_t scheduler = guest_data::ReadSchedulerInstance;
  c.icall_this(site(1), guest_addr::ReadScheduler_Construct, scheduler);
  st32(scheduler, guest_data::DiscReadScheduler_vtable);
  st32(scheduler + ReadScheduler::kReadHandle, 0xFFFFFFFFu);
  global_register_exit(c, site(2), guest_addr::ExitRoutine_282F40);
  c.ret(0);
}

GUEST_FUNCTION(0x282F40, ExitRoutine_282F40) {
  global_exit_jump(c, guest_addr::ReadScheduler_Destruct, guest_data::ReadSchedulerInstance);
}

// The ADPCM decode tables; the result (0) is kept.
GUEST_FUNCTION(0x282180, GlobalInit_282180) {
  c.icall(site(1), guest_addr::Adpcm_BuildTables);
  st32(guest_data::AdpcmTablesResult, c.g_eax);
  c.ret(0);
}

// Exit routines that free by hand.

// The text-ID cache table.
GUEST_FUNCTION(0x2822E0, ExitRoutine_2822E0) {
  global_free_and_clear(c, site(1), guest_data::TextIdCacheTable);
  c.ret(0);
}

// The reward table's two blocks, each with its count cleared.
GUEST_FUNCTION(0x282980, ExitRoutine_282980) {
  const uint32_t table = guest_data::RewardTable;
  if (ld32(table + GlobalExitFields::kRewardBlockA) != 0) {
    c.icall_cdecl(site(1), guest_addr::MemFree, ld32(table + GlobalExitFields::kRewardBlockA));
    st32(table + GlobalExitFields::kRewardBlockA, 0);
    st16(table + GlobalExitFields::kRewardCountA, 0);
  }
  if (ld32(table + GlobalExitFields::kRewardBlockB) != 0) {
    c.icall_cdecl(site(2), guest_addr::MemFree, ld32(table + GlobalExitFields::kRewardBlockB));
    st32(table + GlobalExitFields::kRewardBlockB, 0);
    st16(table + GlobalExitFields::kRewardCountB, 0);
  }
  c.ret(0);
}

// The primitive queue's three blocks.
GUEST_FUNCTION(0x282AA0, ExitRoutine_282AA0) {
  const uint32_t queue = guest_data::GlobalPrimitiveQueue;
  global_free_and_clear(c, site(1), queue + PrimitiveQueue::kRecords);
  global_free_and_clear(c, site(2), queue + PrimitiveQueue::kTextures);
  global_free_and_clear(c, site(3), queue + PrimitiveQueue::kBlendModes);
  c.ret(0);
}

GUEST_FUNCTION(0x282B20, ExitRoutine_282B20) {
  global_exit_free_word(c, site, guest_data::SortedKeyTablePairs);
}

GUEST_FUNCTION(0x282B40, ExitRoutine_282B40) {
  global_exit_free_word(c, site, guest_data::SoundBankList + GlobalExitFields::kSoundBankArray);
}

GUEST_FUNCTION(0x282E80, ExitRoutine_282E80) {
  global_exit_free_word(c, site, guest_data::EffectSampleQuery + EmitList::kElements);
}

GUEST_FUNCTION(0x282F20, ExitRoutine_282F20) {
  global_exit_free_word(c, site, guest_data::PairRegistry + PairRegistry::kPairs);
}

GUEST_FUNCTION(0x282F30, ExitRoutine_282F30) {
  global_exit_free_word(c, site, guest_data::SpawnSampler + EmitList::kElements);
}

// The two frame-rate statistics: the counts block, then the bounds block.
GUEST_FUNCTION(0x282EA0, ExitRoutine_282EA0) {
  global_free_and_clear(c, site(1), guest_data::CpuFrameRateStats + SampleHistogram::kCounts);
  global_free_and_clear(c, site(2), guest_data::CpuFrameRateStats + SampleHistogram::kBounds);
  c.ret(0);
}

GUEST_FUNCTION(0x282EE0, ExitRoutine_282EE0) {
  global_free_and_clear(c, site(1), guest_data::GpuFrameRateStats + SampleHistogram::kCounts);
  global_free_and_clear(c, site(2), guest_data::GpuFrameRateStats + SampleHistogram::kBounds);
  c.ret(0);
}

// The fifteen ClassRegistrars and their exit routines.
GUEST_FUNCTION(0x281C40, GlobalInit_281C40) {
  class_registrar_init(c, site, 0, guest_addr::ExitRoutine_282B50);
}
GUEST_FUNCTION(0x281C70, GlobalInit_281C70) {
  class_registrar_init(c, site, 1, guest_addr::ExitRoutine_282B80);
}
GUEST_FUNCTION(0x281CA0, GlobalInit_281CA0) {
  class_registrar_init(c, site, 2, guest_addr::ExitRoutine_282BB0);
}
GUEST_FUNCTION(0x281CD0, GlobalInit_281CD0) {
  class_registrar_init(c, site, 3, guest_addr::ExitRoutine_282BE0);
}
GUEST_FUNCTION(0x281D00, GlobalInit_281D00) {
  class_registrar_init(c, site, 4, guest_addr::ExitRoutine_282C10);
}
GUEST_FUNCTION(0x281D30, GlobalInit_281D30) {
  class_registrar_init(c, site, 5, guest_addr::ExitRoutine_282C40);
}
GUEST_FUNCTION(0x281D60, GlobalInit_281D60) {
  class_registrar_init(c, site, 6, guest_addr::ExitRoutine_282C70);
}
GUEST_FUNCTION(0x281D90, GlobalInit_281D90) {
  class_registrar_init(c, site, 7, guest_addr::ExitRoutine_282CA0);
}
GUEST_FUNCTION(0x281DC0, GlobalInit_281DC0) {
  class_registrar_init(c, site, 8, guest_addr::ExitRoutine_282CD0);
}
GUEST_FUNCTION(0x281DF0, GlobalInit_281DF0) {
  class_registrar_init(c, site, 9, guest_addr::ExitRoutine_282D00);
}
GUEST_FUNCTION(0x281E20, GlobalInit_281E20) {
  class_registrar_init(c, site, 10, guest_addr::ExitRoutine_282D30);
}
GUEST_FUNCTION(0x281E50, GlobalInit_281E50) {
  class_registrar_init(c, site, 11, guest_addr::ExitRoutine_282D60);
}
GUEST_FUNCTION(0x281E80, GlobalInit_281E80) {
  class_registrar_init(c, site, 12, guest_addr::ExitRoutine_282D90);
}
GUEST_FUNCTION(0x281EB0, GlobalInit_281EB0) {
  class_registrar_init(c, site, 13, guest_addr::ExitRoutine_282DC0);
}
GUEST_FUNCTION(0x281EE0, GlobalInit_281EE0) {
  class_registrar_init(c, site, 14, guest_addr::ExitRoutine_282DF0);
}
GUEST_FUNCTION(0x282B50, ExitRoutine_282B50) { class_registrar_exit(c, site); }
GUEST_FUNCTION(0x282B80, ExitRoutine_282B80) { class_registrar_exit(c, site); }
GUEST_FUNCTION(0x282BB0, ExitRoutine_282BB0) { class_registrar_exit(c, site); }
GUEST_FUNCTION(0x282BE0, ExitRoutine_282BE0) { class_registrar_exit(c, site); }
GUEST_FUNCTION(0x282C10, ExitRoutine_282C10) { class_registrar_exit(c, site); }
GUEST_FUNCTION(0x282C40, ExitRoutine_282C40) { class_registrar_exit(c, site); }
GUEST_FUNCTION(0x282C70, ExitRoutine_282C70) { class_registrar_exit(c, site); }
GUEST_FUNCTION(0x282CA0, ExitRoutine_282CA0) { class_registrar_exit(c, site); }
GUEST_FUNCTION(0x282CD0, ExitRoutine_282CD0) { class_registrar_exit(c, site); }
GUEST_FUNCTION(0x282D00, ExitRoutine_282D00) { class_registrar_exit(c, site); }
GUEST_FUNCTION(0x282D30, ExitRoutine_282D30) { class_registrar_exit(c, site); }
GUEST_FUNCTION(0x282D60, ExitRoutine_282D60) { class_registrar_exit(c, site); }
GUEST_FUNCTION(0x282D90, ExitRoutine_282D90) { class_registrar_exit(c, site); }
GUEST_FUNCTION(0x282DC0, ExitRoutine_282DC0) { class_registrar_exit(c, site); }
GUEST_FUNCTION(0x282DF0, ExitRoutine_282DF0) { class_registrar_exit(c, site); }
