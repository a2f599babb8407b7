/*
 * Runs the singleton create, destroy and frame hooks against emulated guest memory, with the
 * routines they call replaced by scripted fakes. The fixture hands out predictable blocks and
 * prepares vtables, so a hook's path from allocation through constructor and publisher to a
 * virtual slot can be read back from the call log, the recorded arguments and the guest globals.
 * Failure cases switch the allocator to answering 0 and rely on a trap object at guest address 0
 * to expose calls through a null singleton. The last test puts the create hooks into an
 * application vtable and runs the whole start-up stage over them.
 */
#include "title/engine/core/subsystem_hooks.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/debug_item_list.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_objects_3.h"

namespace subsystem_hooks_test {

constexpr uint32_t kApp = 0x500000;            // the application (ECX of every hook)
// The spacing must exceed the largest block a hook asks for. The sound manager's 3896 bytes
// (0xF38) fit well inside 0x2000, so neighbouring blocks do not overlap.
constexpr uint32_t kBlocks = 0x540000;         // MemAlloc hands out blocks from here, 0x2000 apart
constexpr uint32_t kRendererVt = 0x530000;     // vtable the renderer's constructor installs
constexpr uint32_t kSoundVt = 0x531000;        // vtable the sound manager's constructor installs
constexpr uint32_t kNullVt = 0x532000;         // vtable of the trap object at guest 0
// Giving slots separate addresses lets a fake identify which slot was called: slot 9 is at
// 0x600090 and slot 16 at 0x600100. Twenty slots end at 0x600140, well before the sound manager's
// range.
constexpr uint32_t kRendererSlots = 0x600000;  // fake for renderer slot n at + 0x10 n
constexpr uint32_t kSoundSlots = 0x601000;     // fake for sound manager slot n at + 0x10 n
constexpr uint32_t kThroughNull = 0x602000;    // every slot of the trap object

// Callees, by guest address.

using Log = std::vector<std::string>;

class SubsystemHooksTest : public GuestTest {
 protected:
  // The base set-up must come first, because the fakes and guest memory writes below depend on it.
  void SetUp() override {
    GuestTest::SetUp();
    mem_alloc_ =
        &fake(guest_addr::MemAlloc, "MemAlloc").does([this](GuestContext& g, const FakeCall&) {
          // The counter moves only on success, because the failing branch does not evaluate the
          // increment. Block numbers therefore count successful allocations, while the fake's own
          // call count includes the failed ones.
          g.g_eax = fail_alloc_ ? 0 : kBlocks + 0x2000 * next_block_++;
        });
    // A trap object at guest 0: a call through a null object lands in through_null.
    st32(0, kNullVt);
    // A virtual call on a null object reads its vtable pointer from address 0 and then a slot from
    // that table. With 20 slots filled, such a call reaches one countable fake instead of an
    // arbitrary address.
    for (uint32_t n = 0; n < 20; ++n) st32(kNullVt + 4 * n, kThroughNull);
    through_null_ = &fake(kThroughNull, "through_null");
    // The tables are filled before a hook runs, so a fake constructor has to store just the vtable
    // address to make an object callable. A slot without its own fake still points at its reserved
    // address.
    for (uint32_t n = 0; n < 20; ++n) {
      st32(kRendererVt + 4 * n, kRendererSlots + 0x10 * n);
      st32(kSoundVt + 4 * n, kSoundSlots + 0x10 * n);
    }
  }

  // Computes the address without allocating, so it names the result of the i-th successful
  // MemAlloc, counted from 0. Tests that need no allocation also use it as a source of distinct
  // object addresses.
  uint32_t block(uint32_t i) const { return kBlocks + 0x2000 * i; }

  // A constructor that installs vtable (when not 0) and answers this.
  FakeGuestFunction& ctor(uint32_t addr, const std::string& name, uint32_t vtable = 0) {
    // The vtable is captured by value because the lambda runs long after this helper has returned.
    // Hooks that reach their object through fixed routines rather than slots can leave it at 0.
    return fake(addr, name).does([vtable](GuestContext& g, const FakeCall& k) {
      if (vtable != 0) st32(k.ecx, vtable);
      g.g_eax = k.ecx;
    });
  }
  // A cdecl publisher that stores its argument in global and answers AL = answer.
  FakeGuestFunction& publisher(uint32_t addr, const std::string& name, uint32_t global,
                               uint32_t answer = 1) {
    // The store happens whatever the answer is, so a publisher scripted to answer 0 still leaves
    // the pointer written. Failure tests therefore look at which later steps ran, not at the
    // global.
    return fake(addr, name)
        .does([global](GuestContext&, const FakeCall& k) { st32(global, k.args[0]); })
        .returns(answer);
  }
  FakeGuestFunction& renderer_slot(uint32_t n, const std::string& name) {
    return fake(kRendererSlots + 0x10 * n, name);
  }
  FakeGuestFunction& sound_slot(uint32_t n, const std::string& name) {
    return fake(kSoundSlots + 0x10 * n, name);
  }
  // Answers the hook's AL after a call from the application.
  uint8_t run_hook(GuestFn hook) {
    // AL has to be read after the call, since it is the hook's result. Taking just the low byte
    // means that set upper bits of EAX do not count as true.
    EXPECT_EQ(call_this(hook, kApp), 0);
    return c.al();
  }

  // Kept as a pointer because the fake is created in SetUp, after the fixture is constructed.
  // Tests use it to read the size and second argument of past allocations.
  FakeGuestFunction* mem_alloc_ = nullptr;
  // A count of 0 at the end of a test shows that no virtual call went through the trap object.
  FakeGuestFunction* through_null_ = nullptr;
  // Read at the moment of the allocation, so a test may switch it between two hook runs.
  bool fail_alloc_ = false;
  uint32_t next_block_ = 0;
};

// --- publishing --------------------------------------------------------------------------------

TEST_F(SubsystemHooksTest, RendererSetObjectPublishesAndAnswersTrue) {
  // Cleared first so that the 1 expected in AL must have been put there by the routine and cannot
  // be left over.
  c.g_eax = 0;
  EXPECT_EQ(call_std(Renderer_SetObject, 0x12345678u), 0);  // caller pops
  EXPECT_EQ(ld32(guest_data::RendererObject), 0x12345678u);
  EXPECT_EQ(c.al(), 1);
}

// --- renderer ----------------------------------------------------------------------------------

TEST_F(SubsystemHooksTest, CreateRendererBuildsPublishesAndInitialises) {
  auto& ctor_fn = ctor(guest_addr::Renderer_ctor, "Renderer_ctor", kRendererVt);
  auto& init = renderer_slot(1, "renderer_init").returns(1);
  auto& assets = fake(guest_addr::CellEnvironmentSettings_Init, "AssetManager_Init")
                     .returns(0);  // answer ignored
  EXPECT_EQ(run_hook(Application_CreateRenderer), 1);
  // The order is part of the contract: initialisation is reached through the vtable that the
  // constructor installs, and the environment settings are set up after the renderer has
  // initialised.
  EXPECT_EQ(call_log(), (Log{"MemAlloc", "Renderer_ctor", "renderer_init", "AssetManager_Init"}));
  EXPECT_EQ(mem_alloc_->call(0).args[0], Singletons::kRendererSize);
  EXPECT_EQ(mem_alloc_->call(0).args[1], 0u);
  EXPECT_EQ(ctor_fn.call(0).ecx, block(0));
  EXPECT_EQ(ld32(guest_data::RendererObject), block(0));
  EXPECT_EQ(init.call(0).ecx, block(0));
  // This object is a fixed guest symbol, so its address is expected in ECX rather than that of a
  // freshly allocated block.
  EXPECT_EQ(assets.call(0).ecx, guest_data::CellEnvironmentSettingsObject);
}

TEST_F(SubsystemHooksTest, CreateRendererAnswersFalseWhenItsInitialisationFails) {
  ctor(guest_addr::Renderer_ctor, "Renderer_ctor", kRendererVt);
  // The low byte is 0 while the upper bits are set. A hook that tested the whole of EAX would take
  // this for success, so the value pins the test to AL.
  renderer_slot(1, "renderer_init").returns(0xFFFFFF00);
  auto& assets = fake(guest_addr::CellEnvironmentSettings_Init, "AssetManager_Init");
  EXPECT_EQ(run_hook(Application_CreateRenderer), 0);
  // A failed initialisation must end the hook before the environment settings are touched.
  EXPECT_EQ(assets.count(), 0u);
  EXPECT_EQ(ld32(guest_data::RendererObject), block(0));  // stays published
}

TEST_F(SubsystemHooksTest, CreateRendererWithoutMemoryPublishesZeroAndCallsNothingThroughIt) {
  fail_alloc_ = true;
  // A non-zero marker makes the later check for 0 meaningful: the hook must overwrite the old
  // pointer even when it has no object to publish.
  st32(guest_data::RendererObject, 0xDEAD0000);
  auto& ctor_fn = ctor(guest_addr::Renderer_ctor, "Renderer_ctor", kRendererVt);
  auto& assets = fake(guest_addr::CellEnvironmentSettings_Init, "AssetManager_Init");
  EXPECT_EQ(run_hook(Application_CreateRenderer), 0);
  EXPECT_EQ(ctor_fn.count(), 0u);
  EXPECT_EQ(ld32(guest_data::RendererObject), 0u);
  EXPECT_EQ(through_null_->count(), 0u);
  EXPECT_EQ(assets.count(), 0u);
}

// --- sound -------------------------------------------------------------------------------------

TEST_F(SubsystemHooksTest, SoundQueueCreateBuildsPublishesAndInitialises) {
  auto& ctor_fn = ctor(guest_addr::SoundManager_ctor, "SoundManager_ctor", kSoundVt);
  auto& publish = publisher(guest_addr::SoundQueue_SetObject, "SoundQueue_SetObject",
                            guest_data::SoundQueueObject);
  auto& init = sound_slot(1, "sound_init").returns(1);
  auto& empty = fake(guest_addr::EmptyFunction, "EmptyFunction");
  EXPECT_EQ(run_hook(SoundQueue_Create), 1);
  // The manager is published before its initialisation slot runs, so code reached from that slot
  // can already find it through the global.
  EXPECT_EQ(call_log(), (Log{"MemAlloc", "SoundManager_ctor", "SoundQueue_SetObject", "sound_init",
                             "EmptyFunction"}));
  EXPECT_EQ(mem_alloc_->call(0).args[0], Singletons::kSoundManagerSize);
  EXPECT_EQ(mem_alloc_->call(0).args[1], 0u);
  EXPECT_EQ(ctor_fn.call(0).ecx, block(0));
  EXPECT_EQ(publish.call(0).args[0], block(0));
  EXPECT_EQ(init.call(0).ecx, block(0));
  EXPECT_EQ(empty.call(0).ecx, block(0));
}

TEST_F(SubsystemHooksTest, SoundQueueCreateStopsWhenPublishingOrInitialisingFails) {
  ctor(guest_addr::SoundManager_ctor, "SoundManager_ctor", kSoundVt);
  auto& publish = publisher(guest_addr::SoundQueue_SetObject, "SoundQueue_SetObject",
                            guest_data::SoundQueueObject, 0);
  // Initialisation is scripted to fail from the start, but that matters only in the second run,
  // because the refused publishing ends the first one earlier.
  auto& init = sound_slot(1, "sound_init").returns(0);
  auto& empty = fake(guest_addr::EmptyFunction, "EmptyFunction");
  EXPECT_EQ(run_hook(SoundQueue_Create), 0);
  EXPECT_EQ(init.count(), 0u);

  // With publishing now accepted, the same hook gets one step further. The counts are cumulative,
  // so one initialisation call and no EmptyFunction call cover both runs together.
  publish.returns(1);
  EXPECT_EQ(run_hook(SoundQueue_Create), 0);
  EXPECT_EQ(init.count(), 1u);
  EXPECT_EQ(empty.count(), 0u);
}

TEST_F(SubsystemHooksTest, SoundQueueCreateWithoutMemoryPublishesZeroAndCallsNothingThroughIt) {
  fail_alloc_ = true;
  auto& ctor_fn = ctor(guest_addr::SoundManager_ctor, "SoundManager_ctor", kSoundVt);
  auto& publish = publisher(guest_addr::SoundQueue_SetObject, "SoundQueue_SetObject",
                            guest_data::SoundQueueObject);
  auto& empty = fake(guest_addr::EmptyFunction, "EmptyFunction");
  // The publisher answers 1 here, so the false result comes from the missing object and not from a
  // refused publishing.
  EXPECT_EQ(run_hook(SoundQueue_Create), 0);
  EXPECT_EQ(ctor_fn.count(), 0u);
  ASSERT_EQ(publish.count(), 1u);
  EXPECT_EQ(publish.call(0).args[0], 0u);
  EXPECT_EQ(through_null_->count(), 0u);
  EXPECT_EQ(empty.count(), 0u);
}

// --- the two plain blocks ----------------------------------------------------------------------

struct BlockCase {
  GuestFn hook;
  // The cases give this as a plain number instead of the header's constant, so changing the
  // constant by mistake makes the test fail.
  uint32_t size;
  uint32_t global;
};

TEST_F(SubsystemHooksTest, BlockHooksStoreTheirAllocationAndAnswerTrue) {
  const BlockCase cases[] = {{Application_CreateBuffer256, 256, guest_data::Buffer256Object},
                             {Application_CreateWordPair, 8, guest_data::PointerInputObject}};
  for (const BlockCase& k : cases) {
    SCOPED_TRACE(k.size);
    // The failing run also has to answer true: these two hooks report success even when the stored
    // pointer is 0.
    for (bool fail : {false, true}) {
      fail_alloc_ = fail;
      st32(k.global, 0xDEAD0000);
      // The allocator's call count carries over between passes, so the index of the coming call is
      // taken beforehand. In the third pass it is 2, since the failed second pass was counted as
      // well.
      size_t calls = mem_alloc_->count();
      EXPECT_EQ(run_hook(k.hook), 1);
      ASSERT_EQ(mem_alloc_->count(), calls + 1);
      EXPECT_EQ(mem_alloc_->call(calls).args[0], k.size);
      EXPECT_EQ(mem_alloc_->call(calls).args[1], 0u);
      // Failed calls use up no block number. The third pass is the second success, so next_block_
      // is 2 and the expected address is block(1), 0x542000.
      EXPECT_EQ(ld32(k.global), fail ? 0 : block(next_block_ - 1));
    }
  }
}

// --- package manager ---------------------------------------------------------------------------

TEST_F(SubsystemHooksTest, CreatePackageManagerBuildsPublishesAndInitialises) {
  // No vtable is needed, because the set-up that follows publishing is called at a fixed guest
  // address instead of through a slot.
  auto& ctor_fn = ctor(guest_addr::PackageManager_ctor, "PackageManager_ctor");
  auto& publish = publisher(guest_addr::PackageManager_SetInstance, "PackageManager_SetInstance",
                            guest_data::PackageManager);
  auto& init = fake(guest_addr::PackageManager_RegisterDebugSettings, "PackageManager_Init")
                   .returns(0);  // answer ignored
  EXPECT_EQ(run_hook(Application_CreatePackageManager), 1);
  EXPECT_EQ(call_log(), (Log{"MemAlloc", "PackageManager_ctor", "PackageManager_SetInstance",
                             "PackageManager_Init"}));
  EXPECT_EQ(mem_alloc_->call(0).args[0], Singletons::kPackageManagerSize);
  EXPECT_EQ(ctor_fn.call(0).ecx, block(0));
  EXPECT_EQ(publish.call(0).args[0], block(0));
  EXPECT_EQ(init.call(0).ecx, block(0));
}

TEST_F(SubsystemHooksTest, CreatePackageManagerWithoutMemoryPublishesZeroSkipsItsSetUp) {
  fail_alloc_ = true;
  auto& ctor_fn = ctor(guest_addr::PackageManager_ctor, "PackageManager_ctor");
  auto& publish = publisher(guest_addr::PackageManager_SetInstance, "PackageManager_SetInstance",
                            guest_data::PackageManager);
  auto& init = fake(guest_addr::PackageManager_RegisterDebugSettings, "PackageManager_Init");
  EXPECT_EQ(run_hook(Application_CreatePackageManager), 1);  // still true, as the title answers
  EXPECT_EQ(ctor_fn.count(), 0u);
  // The publisher is still called, with 0, and its default answer of 1 goes with the hook's true
  // result. The sound hook answers false in the same situation.
  EXPECT_EQ(publish.call(0).args[0], 0u);
  EXPECT_EQ(init.count(), 0u);
}

TEST_F(SubsystemHooksTest, CreatePackageManagerStopsWhenPublishingFails) {
  ctor(guest_addr::PackageManager_ctor, "PackageManager_ctor");
  publisher(guest_addr::PackageManager_SetInstance, "PackageManager_SetInstance",
            guest_data::PackageManager, 0);
  auto& init = fake(guest_addr::PackageManager_RegisterDebugSettings, "PackageManager_Init");
  EXPECT_EQ(run_hook(Application_CreatePackageManager), 0);
  // The set-up routine must not run on a manager whose publishing was refused.
  EXPECT_EQ(init.count(), 0u);
}

// --- stub, settings table, debug item list -----------------------------------------------------

TEST_F(SubsystemHooksTest, CreateStubRunsTheEmptyRoutineAndAnswersTrue) {
  auto& empty = fake(guest_addr::EmptyFunction, "EmptyFunction");
  EXPECT_EQ(run_hook(Application_CreateStub), 1);
  ASSERT_EQ(empty.count(), 1u);
  // The stub passes the application on in ECX, and the allocation count below confirms that it
  // creates no object.
  EXPECT_EQ(empty.call(0).ecx, kApp);
  EXPECT_EQ(mem_alloc_->count(), 0u);
}

TEST_F(SubsystemHooksTest, CreateNamedTableInstallsTheTableAndAnswersTheInstallerAsABool) {
  auto& ctor_fn = ctor(guest_addr::SettingsTable_ctor, "NamedTable_ctor");
  auto& install = publisher(guest_addr::SettingsTable_InstallGlobal, "NamedTable_Install",
                            guest_data::NamedTableObject);
  // Pairs of installer EAX and expected hook answer. 0xFFFFFF00 has a low byte of 0 and gives 0,
  // while 0x80 has a non-zero low byte and must be turned into exactly 1.
  const uint32_t answers[][2] = {{1, 1}, {0, 0}, {0xFFFFFF00, 0}, {0x00000080, 1}};
  for (const auto& a : answers) {
    SCOPED_TRACE(a[0]);
    install.returns(a[0]);
    // Each pass makes one allocation, one constructor call and one install, so this single count
    // serves as the index into all three records and as the block number.
    size_t n = install.count();
    EXPECT_EQ(run_hook(Application_CreateNamedTable), a[1]);
    EXPECT_EQ(mem_alloc_->call(n).args[0], Singletons::kNamedTableSize);
    EXPECT_EQ(ctor_fn.call(n).ecx, block(n));
    ASSERT_EQ(install.count(), n + 1);
    EXPECT_EQ(install.call(n).args[0], block(n));
    EXPECT_EQ(ld32(guest_data::NamedTableObject), block(n));
  }
}

TEST_F(SubsystemHooksTest, CreateNamedTableWithoutMemoryPublishesZeroAndAnswersFalse) {
  fail_alloc_ = true;
  st32(guest_data::NamedTableObject, 0xDEAD0000);
  auto& ctor_fn = ctor(guest_addr::SettingsTable_ctor, "NamedTable_ctor");
  auto& install = publisher(guest_addr::SettingsTable_InstallGlobal, "NamedTable_Install",
                            guest_data::NamedTableObject);
  EXPECT_EQ(run_hook(Application_CreateNamedTable), 0);
  EXPECT_EQ(ctor_fn.count(), 0u);
  // Unlike the sound and package hooks, this one skips its publisher when memory runs out, so the
  // 0 in the global must be written by the hook itself.
  EXPECT_EQ(install.count(), 0u);  // it would register its settings into a null table
  EXPECT_EQ(ld32(guest_data::NamedTableObject), 0u);
}

TEST_F(SubsystemHooksTest, CreateDebugItemListInitialisesInstallsAndAnswersTheInstallersAl) {
  // The answer 0x5A is neither 0 nor 1, so it shows that the installer's AL is passed on
  // unchanged, where the settings table hook would turn it into 1.
  auto& install = publisher(guest_addr::DebugItemList_Install, "DebugItemList_Install",
                            guest_data::DebugItemListPointer, 0x5A);
  // Fills the first 16 bytes with a non-zero pattern, so that the zeros checked below must come
  // from initialisation. The initialiser is deliberately left unfaked in this test.
  for (uint32_t i = 0; i < 4; ++i) st32(block(0) + 4 * i, 0x51515151);
  EXPECT_EQ(run_hook(Application_CreateDebugItemList), 0x5A);
  EXPECT_EQ(mem_alloc_->call(0).args[0], DebugItemList::kSize);
  EXPECT_EQ(mem_alloc_->call(0).args[1], 0u);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld32(block(0) + 4 * i), 0u) << i;  // initialised
  EXPECT_EQ(install.call(0).args[0], block(0));
}

TEST_F(SubsystemHooksTest, CreateDebugItemListWithoutMemoryInstallsZero) {
  fail_alloc_ = true;
  auto& init = fake(guest_addr::DebugItemList_Init, "DebugItemList_Init");
  auto& install = publisher(guest_addr::DebugItemList_Install, "DebugItemList_Install",
                            guest_data::DebugItemListPointer);
  EXPECT_EQ(run_hook(Application_CreateDebugItemList), 1);
  EXPECT_EQ(init.count(), 0u);
  // The installer receives the null pointer, but the initialiser is skipped because it would have
  // no block to work on.
  ASSERT_EQ(install.count(), 1u);
  EXPECT_EQ(install.call(0).args[0], 0u);
}

// --- destroy hooks -----------------------------------------------------------------------------

TEST_F(SubsystemHooksTest, RendererDestroyDeletesThePublishedRendererAndKeepsThePointer) {
  // The deleting destructor takes its flags on the stack and removes them itself, so the fake has
  // to pop 4 bytes to keep the guest stack balanced.
  auto& del = renderer_slot(0, "renderer_delete").pops(4);
  put_object(block(0), kRendererVt);
  st32(guest_data::RendererObject, block(0));
  EXPECT_EQ(call_this(Renderer_Destroy, kApp), 0);
  ASSERT_EQ(del.count(), 1u);
  EXPECT_EQ(del.call(0).ecx, block(0));
  EXPECT_EQ(del.call(0).args[0], 1u);
  // The global still holds the address of the deleted renderer, so a later reader cannot take a
  // non-zero pointer as proof that the object exists.
  EXPECT_EQ(ld32(guest_data::RendererObject), block(0));

  st32(guest_data::RendererObject, 0);
  // With no renderer published the hook must return quietly. The delete count stays at 1 from the
  // first half, and the trap object stays untouched.
  EXPECT_EQ(call_this(Application_DestroyRenderer, kApp), 0);
  EXPECT_EQ(del.count(), 1u);
  EXPECT_EQ(through_null_->count(), 0u);
}

struct ContinueCase {
  GuestFn hook;
  uint32_t target;
  // Serves both as the label of the fake and as the trace text that tells which case failed.
  const char* name;
};

TEST_F(SubsystemHooksTest, DestroyHooksContinueInTheSubsystemsShutDownRoutines) {
  const ContinueCase cases[] = {
      {Application_DestroyPadManager, guest_addr::PadManager_Destroy, "PadManager_Destroy"},
      {Application_DestroyAssets, guest_addr::AssetManager_ShutdownHook, "Assets_Shutdown"},
      {Application_DestroySoundQueue, guest_addr::SoundQueue_Shutdown, "SoundQueue_Shutdown"},
      {Application_DestroyPackageManager, guest_addr::PackageManager_Destroy,
       "PackageManager_Destroy"},
      {Application_DestroyNamedTable, guest_addr::SettingsTable_DestroyGlobal,
       "NamedTable_DestroyInstance"},
      {Application_DestroyDebugItemList, guest_addr::DebugItemList_Destroy,
       "DebugItemList_Destroy"},
  };
  for (const ContinueCase& k : cases) {
    SCOPED_TRACE(k.name);
    auto& target = fake(k.target, k.name);
    EXPECT_EQ(call_this(k.hook, kApp), 0);
    ASSERT_EQ(target.count(), 1u);
    // Reached by a jump: the routine returns straight to the hook's caller.
    EXPECT_EQ(target.call(0).ret, kTestReturn);
    // Just the return address lies on the stack at this point. An ordinary nested call would have
    // pushed a second one and left ESP at least 4 bytes lower.
    EXPECT_EQ(target.call(0).esp, kStackTop - 4);
  }
}

// --- frame hooks -------------------------------------------------------------------------------

TEST_F(SubsystemHooksTest, FrameRendererRunsSlotNineTheItemsThenContinuesInSlotTen) {
  put_object(block(0), kRendererVt);
  st32(guest_data::RendererObject, block(0));
  auto& before = renderer_slot(9, "renderer9");
  auto& items = fake(guest_addr::RendererBase_FrameItems, "RendererBase_FrameItems");
  auto& after = renderer_slot(10, "renderer10");
  EXPECT_EQ(call_this(Application_FrameRenderer, kApp), 0);
  // The item pass has to fall between the two renderer slots, and all three steps receive the same
  // published renderer.
  EXPECT_EQ(call_log(), (Log{"renderer9", "RendererBase_FrameItems", "renderer10"}));
  EXPECT_EQ(before.call(0).ecx, block(0));
  EXPECT_EQ(items.call(0).ecx, block(0));
  EXPECT_EQ(after.call(0).ecx, block(0));
  // The last step is entered by a jump, so it returns to the hook's caller. The two steps before
  // it must come back to the hook for the sequence to go on.
  EXPECT_EQ(after.call(0).ret, kTestReturn);
}

TEST_F(SubsystemHooksTest, FrameAssetsRunsTheAssetManagerThenTheRendererStep) {
  st32(guest_data::RendererObject, block(3));
  auto& frame = fake(guest_addr::RenderParams_ApplyGlobalMode, "AssetManager_Frame");
  auto& renderer_step = fake(guest_addr::Renderer_SweepItems, "Assets_RendererFrame");
  EXPECT_EQ(call_this(Application_FrameAssets, kApp), 0);
  EXPECT_EQ(call_log(), (Log{"AssetManager_Frame", "Assets_RendererFrame"}));
  // The two steps work on different objects: the first gets the application passed through in ECX,
  // the second the renderer read from its global.
  EXPECT_EQ(frame.call(0).ecx, kApp);
  EXPECT_EQ(renderer_step.call(0).ecx, block(3));
}

TEST_F(SubsystemHooksTest, FramePadsPollsThenUpdatesTheActions) {
  st32(guest_data::PadManagerObject, block(2));
  auto& poll = fake(guest_addr::PadManager_Poll, "PadManager_Poll");
  auto& actions = fake(guest_addr::PadManagerBase_UpdateActions, "PadManagerBase_UpdateActions");
  // Two frames show that the hook keeps no state between runs that would change the order: polling
  // comes before the action update both times.
  for (int frame = 0; frame < 2; ++frame) EXPECT_EQ(call_this(Application_FramePads, kApp), 0);
  EXPECT_EQ(call_log(), (Log{"PadManager_Poll", "PadManagerBase_UpdateActions", "PadManager_Poll",
                             "PadManagerBase_UpdateActions"}));
  EXPECT_EQ(poll.call(0).ecx, block(2));
  EXPECT_EQ(actions.call(0).ecx, block(2));
}

struct FrameCase {
  GuestFn hook;
  // The guest global from which the hook must load the object it passes in ECX.
  uint32_t global;
  uint32_t target;
  const char* name;
};

TEST_F(SubsystemHooksTest, SoundAndPackageFrameHooksRunTheirSubsystemsStep) {
  const FrameCase cases[] = {
      {Application_FrameSound, guest_data::SoundQueueObject, guest_addr::SoundQueue_Update,
       "SoundQueue_Update"},
      {Application_FramePackages, guest_data::PackageManager, guest_addr::PackageManager_Tick,
       "PackageManager_Frame"},
  };
  uint32_t i = 0;
  for (const FrameCase& k : cases) {
    SCOPED_TRACE(k.name);
    // Each case publishes a different address, block(1) and then block(2), so a hook that read the
    // other subsystem's global would be caught.
    st32(k.global, block(++i));
    auto& step = fake(k.target, k.name);
    EXPECT_EQ(call_this(k.hook, kApp), 0);
    ASSERT_EQ(step.count(), 1u);
    EXPECT_EQ(step.call(0).ecx, block(i));
  }
}

TEST_F(SubsystemHooksTest, FrameHeapRunsOneMaintenancePassWithContextZero) {
  auto& maintain = fake(guest_addr::Heap_Maintain, "Heap_Maintain");  // caller pops
  EXPECT_EQ(call_this(Application_FrameHeap, kApp), 0);
  ASSERT_EQ(maintain.count(), 1u);
  EXPECT_EQ(maintain.call(0).args[0], 0u);
  EXPECT_EQ(maintain.call(0).args[1], 1u);
  // Heap_Maintain leaves its two arguments on the stack, so the hook itself must remove those 8
  // bytes before it returns.
  EXPECT_EQ(c.g_esp, kStackTop);
}

// --- the whole start-up stage with these hooks -------------------------------------------------

TEST_F(SubsystemHooksTest, StartUpWithTheBaseHooksPublishesEverySingleton) {
  constexpr uint32_t kAppVt = 0x510000;
  // One arrangement of the hooks in the create slots; the renderer comes before its start-up
  // step, the settings table before anything that registers settings.
  const std::pair<uint32_t, uint32_t> slots[] = {
      {15, guest_addr::Application_CreateNamedTable},  // Application_CreateNamedTable
      {13, guest_addr::Application_CreateBuffer256},   // Application_CreateBuffer256
      {8, guest_addr::Application_CreateRenderer},     // Application_CreateRenderer
      {9, guest_addr::PadManager_Create},
      {10, guest_addr::SoundQueue_Create},                 // SoundQueue_Create
      {11, guest_addr::Application_CreatePackageManager},  // Application_CreatePackageManager
      {12, guest_addr::Application_CreateWordPair},        // Application_CreateWordPair
      {14, guest_addr::Application_CreateDebugItemList},   // Application_CreateDebugItemList
      {16, guest_addr::Application_CreateStub},            // Application_CreateStub
  };
  // Hooks are stored by guest address at their slot's offset, for example slot 8 at 0x510020.
  // Start-up then reaches them by virtual calls on the application, not directly.
  for (const auto& [slot, fn] : slots) st32(kAppVt + 4 * slot, fn);
  put_object(kApp, kAppVt);

  // The pad manager is replaced as a whole, so it takes no block from the allocator and the
  // numbering below passes over it. Its address lies outside the blocks used here.
  fake(guest_addr::PadManager_Create, "PadManager_Create")
      .does([](GuestContext&, const FakeCall&) { st32(guest_data::PadManagerObject, 0x5F0000); })
      .returns(1);
  ctor(guest_addr::SettingsTable_ctor, "NamedTable_ctor");
  publisher(guest_addr::SettingsTable_InstallGlobal, "NamedTable_Install",
            guest_data::NamedTableObject);
  ctor(guest_addr::Renderer_ctor, "Renderer_ctor", kRendererVt);
  renderer_slot(1, "renderer_init").returns(1);
  auto& startup = renderer_slot(16, "renderer_startup");
  fake(guest_addr::CellEnvironmentSettings_Init, "AssetManager_Init");
  ctor(guest_addr::SoundManager_ctor, "SoundManager_ctor", kSoundVt);
  publisher(guest_addr::SoundQueue_SetObject, "SoundQueue_SetObject", guest_data::SoundQueueObject);
  sound_slot(1, "sound_init").returns(1);
  // One fake serves two callers in this stage: the sound hook, after initialising its manager, and
  // the stub hook.
  fake(guest_addr::EmptyFunction, "EmptyFunction");
  ctor(guest_addr::PackageManager_ctor, "PackageManager_ctor");
  publisher(guest_addr::PackageManager_SetInstance, "PackageManager_SetInstance",
            guest_data::PackageManager);
  fake(guest_addr::PackageManager_RegisterDebugSettings, "PackageManager_Init");
  publisher(guest_addr::DebugItemList_Install, "DebugItemList_Install",
            guest_data::DebugItemListPointer);

  // This single call drives all the hooks placed above, and AL reports the result of the stage as
  // a whole.
  EXPECT_EQ(call_this(Application_CreateSubsystems, kApp), 0);
  EXPECT_EQ(c.al(), 1);
  // Blocks in allocation order: table, 256 bytes, renderer, sound, packages, word pair, list.
  EXPECT_EQ(ld32(guest_data::NamedTableObject), block(0));
  // Block numbers reveal the order in which the hooks ran, which does not follow slot numbers:
  // slot 15 took block 0, slot 13 block 1 and slot 8 block 2.
  EXPECT_EQ(ld32(guest_data::Buffer256Object), block(1));
  EXPECT_EQ(ld32(guest_data::RendererObject), block(2));
  EXPECT_EQ(ld32(guest_data::PadManagerObject), 0x5F0000u);
  EXPECT_EQ(ld32(guest_data::SoundQueueObject), block(3));
  EXPECT_EQ(ld32(guest_data::PackageManager), block(4));
  EXPECT_EQ(ld32(guest_data::PointerInputObject), block(5));
  EXPECT_EQ(ld32(guest_data::DebugItemListPointer), block(6));
  ASSERT_EQ(startup.count(), 1u);
  // The start-up step must receive the renderer created in this same stage, block(2) at 0x544000,
  // which is why the renderer's create hook has to run before it.
  EXPECT_EQ(startup.call(0).ecx, block(2));
  EXPECT_EQ(through_null_->count(), 0u);
}

}  // namespace subsystem_hooks_test
