/*
 * Runs the application's guest functions with their callees replaced by recording fakes, then
 * checks registers, guest globals and the calls made. The fakes must imitate what the code under
 * test goes on to use: a faked constructor returns its object in EAX, and a faked publisher writes
 * the global that is read back afterwards. Tests that compare log sizes over several passes clear
 * the log and register their fakes again in each pass, so a count belongs to one pass. Globals and
 * object words are often seeded with a wrong value first, so that a store left out shows up.
 */
#include "title/game/global_setup/game_application.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/global_setup/object_tree.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/platform.h"

namespace game_application_test {

constexpr uint32_t kApp = 0x500000;
constexpr uint32_t kVtable = 0x510000;
// Slot n of the fixture's vtable leads to kSlots + 16 * n, so the address reached tells which slot
// was called: slot 2 is 0x610020 and slot 28 is 0x6101C0.
constexpr uint32_t kSlots = 0x610000;

class GameApplicationTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Forty entries reach past slot 28, the highest one these tests call through this table.
    for (uint32_t n = 0; n < 40; ++n) st32(kVtable + 4 * n, kSlots + 16 * n);
  }
  // The creation code continues with the constructor's EAX, not with the allocated block:
  // app_create returns it, and the renderer and pad manager get their vtables stored through it. A
  // fake that left EAX alone would send those stores to a wrong address.
  static void ctor_returns_this(GuestContext& g, const FakeCall&) { g.g_eax = g.g_ecx; }
};

TEST_F(GameApplicationTest, ConstructionAndDestruction) {
  auto& base = fake(guest_addr::EngineApplication_ctor, "BaseCtor");
  auto& assign = fake(guest_addr::RefString_AssignCStr, "AssignCStr").pops(4);
  EXPECT_EQ(call_this(GameApplication_ctor, kApp), 0);
  EXPECT_EQ(c.g_eax, kApp);
  EXPECT_EQ(base.calls()[0].ecx, kApp);
  // Offset 4 is GameApplication::kName, written as a number so that a changed constant fails here.
  EXPECT_EQ(assign.calls()[0].ecx, kApp + 4);
  EXPECT_EQ(assign.calls()[0].args[0], guest_data::TextApplicationName);
  EXPECT_EQ(ld32(kApp), guest_data::GameApplication_vtable);
  auto& dtor = fake(guest_addr::EngineApplication_dtor, "BaseDtor");
  // The vtable word left by the constructor is wiped before the destructor runs; otherwise the
  // vtable check below would pass even if the destructor never stored it.
  auto place = [&] {
    st32(kApp, 0);
    return kApp;
  };
  expect_deleting_dtor(GameApplication_DeletingDtor, guest_addr::MemFree, place,
                       [&](uint32_t, uint32_t) {
                         EXPECT_EQ(ld32(kApp), guest_data::GameApplication_vtable);
                         // GameApplication_dtor jumps to the base destructor instead of calling
                         // it, so the base sees the return address of the deleting destructor's
                         // own call.
                         EXPECT_EQ(dtor.calls()[0].ret,
                                   guest_addr::GameApplication_DeletingDtor + 1);
                       });
}

TEST_F(GameApplicationTest, CreateScreensBuildsTheMainScreenAndTheCameraHolder) {
  // One pass has an allocator that succeeds, the other one that returns 0. Both allocations of a
  // pass get the same answer.
  for (uint32_t block : {0x520000u, 0u}) {
    clear_calls();
    for (uint32_t addr : {guest_addr::FrontEndSave_CreateInstance,
                          guest_addr::MapPanel_CreateShared, guest_addr::OptionsScreen_Build,
                          guest_addr::SecondScreen_Make, guest_addr::PauseScreen_CreateShared}) {
      fake(addr);
    }
    fake(guest_addr::AreaMenuScreen_CreateShared, "Last").returns(0x77);
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(block);
    auto& screen = fake(guest_addr::ShopHostScreen_Construct, "Screen").does(ctor_returns_this);
    auto& owner = fake(guest_addr::CameraOwner_ctor, "Owner").does(ctor_returns_this);
    // A stale pointer is planted because a failed allocation must store 0 over it, not leave the
    // old value.
    st32(guest_data::MainScreenObjectPtr, 0x1234);
    EXPECT_EQ(call_this(GameApplication_CreateScreens, kApp), 0);
    EXPECT_EQ(c.g_eax, 0x77u);
    // Six plain calls plus two allocations make 8; the two constructors bring it to 10 and are
    // skipped when the block is 0.
    EXPECT_EQ(call_log().size(), block != 0 ? 10u : 8u);
    EXPECT_EQ(alloc.calls()[0].args[0], 420u);
    EXPECT_EQ(alloc.calls()[1].args[0], 1364u);
    EXPECT_EQ(ld32(guest_data::MainScreenObjectPtr), block);
    EXPECT_EQ(screen.calls().size(), block != 0 ? 1u : 0u);
    EXPECT_EQ(owner.calls().size(), block != 0 ? 1u : 0u);
  }
}

TEST_F(GameApplicationTest, ShutdownDeletesTheMainScreenWhenThereIsOne) {
  constexpr uint32_t kScreen = 0x530000;
  put_object(kScreen, kVtable);
  for (uint32_t screen : {kScreen, 0u}) {
    clear_calls();
    fake(guest_addr::EmptyFunction, "Empty");
    auto& destroy = fake(guest_addr::TaskNode_DestroyTree, "DestroyTree");
    for (uint32_t addr :
         {guest_addr::SharedScreen_MarkLeave, guest_addr::FrontEndSave_Destroy,
          guest_addr::SharedScreen_Release, guest_addr::MapPanel_DestroyShared,
          guest_addr::OptionsScreen_Release, guest_addr::SecondScreen_Release,
          guest_addr::PauseScreen_DestroyShared, guest_addr::AreaMenuScreen_DestroyShared}) {
      fake(addr);
    }
    // The delete slot takes one stack argument, the flags word 1, which the callee removes.
    auto& del = fake(kSlots + 16 * 28, "Delete").pops(4);
    st32(guest_data::MainScreenObjectPtr, screen);
    st32(guest_data::GameState + 128, 9);
    // With EAX cleared beforehand, the 1 expected in AL cannot be a leftover from earlier code.
    c.g_eax = 0;
    EXPECT_EQ(call_this(GameApplication_Shutdown, kApp), 0);
    EXPECT_EQ(c.al(), 1u);
    EXPECT_EQ(ld32(guest_data::GameState + 128), 0u);
    ASSERT_EQ(destroy.calls().size(), 2u);
    EXPECT_EQ(destroy.calls()[0].args[0], guest_data::GameState);
    EXPECT_EQ(destroy.calls()[1].args[0], guest_data::FrontEndRoot);
    EXPECT_EQ(del.calls().size(), screen != 0 ? 1u : 0u);
    EXPECT_EQ(ld32(guest_data::MainScreenObjectPtr), 0u);
    // Eleven calls are made in either case, counting DestroyTree twice; the main screen's delete
    // is the twelfth and depends on a nonzero pointer.
    EXPECT_EQ(call_log().size(), screen != 0 ? 12u : 11u);
  }
}

TEST_F(GameApplicationTest, CreateRendererAnswersWhetherItWasPublishedAndInitialised) {
  constexpr uint32_t kRenderer = 0x540000;
  struct Case {
    uint32_t published, initialised, al;
    // The count shows where creation stops: allocation, constructor and SetObject give 3, the init
    // slot gives 4, and the two settings calls give 6. In the first case init would succeed, but
    // it must not be reached.
    size_t calls;
  } cases[] = {{0, 1, 0, 3}, {1, 0, 0, 4}, {1, 1, 1, 6}};
  for (const Case& k : cases) {
    clear_calls();
    fake(guest_addr::MemAlloc, "MemAlloc").returns(kRenderer);
    fake(guest_addr::Renderer_ctor, "RendererCtor").does(ctor_returns_this);
    fake(guest_addr::Renderer_SetObject, "SetObject").does([&](GuestContext& g, const FakeCall& a) {
      // The renderer is reloaded from this global before its init slot is called, so the fake has
      // to publish the pointer as well as answer in AL.
      st32(guest_data::RendererObject, a.args[0]);
      g.set_al(static_cast<uint8_t>(k.published));
    });
    // The function overwrites the object's vtable with this one, so the virtual call needs real
    // entries here; slot 1, the init slot, is 0x600010.
    put_vtable(guest_data::TitleRenderer_vtable, {0x600000, 0x600010});
    fake(0x600010, "Init").returns(k.initialised);
    fake(guest_addr::CellEnvironmentSettings_Init, "Settings");
    fake(guest_addr::PackageManager_RegisterDebugSettings, "PackageManager");
    EXPECT_EQ(call_this(GameApplication_CreateRenderer, kApp), 0);
    EXPECT_EQ(c.al(), k.al);
    EXPECT_EQ(call_log().size(), k.calls);
    // The vtable is stored before the renderer is published, so it is present in the failing cases
    // too.
    EXPECT_EQ(ld32(kRenderer), guest_data::TitleRenderer_vtable);
  }
}

TEST_F(GameApplicationTest, SetGlobalTextThenTheEngineSubsystems) {
  fake(guest_addr::RefString_InitFromCStr, "Init").pops(4);
  auto& assign = fake(guest_addr::RefString_Assign, "Assign").pops(4);
  fake(guest_addr::RefString_Release, "Release");
  auto& engine = fake(guest_addr::Application_CreateSubsystems, "Engine").returns(0x88);
  EXPECT_EQ(call_this(GameApplication_SetGlobalText, kApp), 0);
  EXPECT_EQ(c.al(), 0x88u);  // the engine method's answer, in AL
  // The temporary string is released before the subsystems are created, and the global text is
  // already assigned by then.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Init", "Assign", "Release", "Engine"}));
  EXPECT_EQ(assign.calls()[0].ecx, guest_data::ApplicationGlobalText);
  EXPECT_EQ(engine.calls()[0].ecx, kApp);
}

TEST_F(GameApplicationTest, PadManagerCreation) {
  constexpr uint32_t kPads = 0x550000;
  fake(guest_addr::MemAlloc, "MemAlloc").returns(kPads);
  fake(guest_addr::PadManager_ctor, "PadCtor").does(ctor_returns_this);
  auto& set = fake(guest_addr::PadManager_SetObject, "SetObject")
                  .does([](GuestContext& g, const FakeCall& k) {
                    // The readiness call takes its object from this global, not from the creation
                    // result, so the fake must store it.
                    st32(guest_data::PadManagerObject, k.args[0]);
                    g.set_al(1);
                  });
  auto& ready = fake(guest_addr::ReturnTrue, "ReturnTrue").returns(1);
  EXPECT_EQ(call_this(GameApplication_CreatePadManager, kApp), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld32(kPads), guest_data::TitlePadManager_vtable);
  // This pointer is written by TitlePadManager_Create itself, separately from the global that
  // SetObject fills.
  EXPECT_EQ(ld32(guest_data::TitlePadManagerPointer), kPads);
  EXPECT_EQ(set.calls()[0].args[0], kPads);
  EXPECT_EQ(ready.calls()[0].ecx, kPads);
}

TEST_F(GameApplicationTest, FrameUpdateStepsTheGameOnlyWithACameraHolder) {
  for (uint32_t owner : {0u, 0x560000u}) {
    clear_calls();
    fake(guest_addr::AssetManager_UpdatePackages, "Packages");
    auto& refs = fake(guest_addr::AssetRefManager_Update, "Refs").pops(4);
    auto& update = fake(guest_addr::TaskNode_Update22950, "Update");
    fake(guest_addr::Crt_ftol, "ftol").does([](GuestContext& g, const FakeCall&) {
      // The slider value arrives on the floating-point stack, so the fake must pop it. The cast
      // truncates: 90.75 becomes 90, the level expected below.
      g.g_eax = static_cast<uint32_t>(static_cast<int32_t>(g.fpop()));
    });
    auto& level = fake(guest_addr::Sound_PostCmd8, "Level");
    auto& sound = fake(guest_addr::SoundLevelRequest_Step, "SoundStep");
    auto& empty = fake(guest_addr::EmptyFunction, "Empty");
    st32(guest_data::CameraOwnerPtr, owner);
    stf32(guest_data::OptionsFloatSlider, 90.75f);
    // State 4 with a nonzero second state is the pair that raises the exit word. It is seeded in
    // both passes, so the pass without a camera holder proves that the check is skipped there.
    st32(guest_data::FrontEndRoot + TaskNode::kState, 4);
    st32(guest_data::FrontEndRoot + TaskNode::kState2, 1);
    st32(guest_data::GameApplicationInstance + 8, 0);
    EXPECT_EQ(call_this(GameApplication_FrameUpdate, kApp), 0);
    EXPECT_EQ(sound.calls()[0].ecx, guest_data::ProximityLevelMin);
    EXPECT_EQ(empty.calls()[0].ecx, guest_data::SettingsBlock);
    if (owner == 0) {
      EXPECT_EQ(call_log(), (std::vector<std::string>{"SoundStep", "Empty"}));
      EXPECT_EQ(ld32(guest_data::GameApplicationInstance + 8), 0u);
    } else {
      // Five calls depend on the camera holder; the sound step and the empty function follow in
      // both passes.
      EXPECT_EQ(call_log().size(), 7u);
      EXPECT_EQ(refs.calls()[0].args[0], 0u);
      EXPECT_EQ(update.calls()[0].ecx, guest_data::FrontEndRoot);
      EXPECT_EQ(level.calls()[0].args[0], 90u);
      EXPECT_EQ(ld32(guest_data::GameApplicationInstance + 8), 1u);
    }
  }
}

TEST_F(GameApplicationTest, DisplayRecordGoesToSlot2) {
  put_object(kApp, kVtable);
  std::vector<uint32_t> record;
  // The record lives in the callee's stack frame, so its six words are copied out during the call,
  // while they are still valid.
  fake(kSlots + 16 * 2, "Submit").pops(4).returns(0x99).does([&](GuestContext&, const FakeCall& k) {
    for (uint32_t off = 0; off < 24; off += 4) record.push_back(ld32(k.args[0] + off));
  });
  uint32_t esp = c.g_esp;
  EXPECT_EQ(call_this(SubmitDisplayRecord, kApp), 0);
  // An unchanged ESP shows that the 24-byte local and the slot's argument were both taken off the
  // stack.
  EXPECT_EQ(c.g_esp, esp);
  EXPECT_EQ(c.g_eax, 0x99u);
  ASSERT_EQ(record.size(), 6u);
  // Two halfwords share a word with the first in the low half: 640 and 480 read back as
  // 0x01E00280.
  EXPECT_EQ(record[0], 480u << 16 | 640u);
  EXPECT_EQ(record[1], 640u << 16 | 32u);
  EXPECT_EQ(record[2], 32u << 16 | 480u);
  EXPECT_EQ(record[3], 1u << 16 | 24u);
  EXPECT_EQ(record[4], 0u);
  // Only the low byte is compared, because bytes 21 to 23 of the record are not written.
  EXPECT_EQ(record[5] & 0xFF, 1u);
}

TEST_F(GameApplicationTest, ForwardersAndSmallMethods) {
  // Jumps: the target's result is the forwarder's (only the sound system's creation has one, in AL).
  struct Forwarder {
    GuestFn fn;
    uint32_t target;
    bool answers_al;
  } forwarders[] = {
      {GameApplication_ForwardA, guest_addr::Application_FrameStep, false},
      {GameApplication_ForwardB, guest_addr::Application_FrameRenderer, false},
      {GameApplication_CreateSoundSystem, guest_addr::SoundQueue_Create, true},
      {TitlePadManager_dtor, guest_addr::PadManager_dtor, false},
      {TitleRenderer_dtor, guest_addr::Renderer_dtor, false},
  };
  for (const Forwarder& f : forwarders) {
    auto& target = fake(f.target).returns(0x21);
    EXPECT_EQ(call_this(f.fn, kApp), 0);
    // Seeing the test's own return address proves a jump; a call would have left an address inside
    // the forwarder.
    EXPECT_EQ(target.calls()[0].ret, kTestReturn);
    if (f.answers_al) {
      EXPECT_EQ(c.al(), 0x21u);
    }
  }
  auto& refs = fake(guest_addr::AssetRefManager_Update, "Refs").pops(4).returns(5);
  EXPECT_EQ(call_std(HeapCallback_UpdateAssetRefs), 0);
  EXPECT_EQ(refs.calls()[0].ecx, guest_data::AssetRefManager);
  // The heap callback passes 1 where the frame update passes 0 to the same function.
  EXPECT_EQ(refs.calls()[0].args[0], 1u);
  EXPECT_EQ(c.g_eax, 5u);
  call_this(GameApplication_GetConstantPointer, kApp);
  // The result is the record's address itself; nothing is loaded from it.
  EXPECT_EQ(c.g_eax, guest_data::GameApplication_ConstantRecord);
  // Each destructor continues in its base's.
  const struct {
    GuestFn fn;
    uint32_t base;
  } dtors[] = {{TitlePadManager_DeletingDtor, guest_addr::PadManager_dtor},
               {TitleRenderer_DeletingDtor, guest_addr::Renderer_dtor}};
  for (const auto& k : dtors) {
    auto& base = fake(k.base, "base dtor");
    expect_deleting_dtor(k.fn, guest_addr::MemFree, kApp, [&](uint32_t self, uint32_t) {
      // The assertion stops the check before the first call is read if the base destructor did not
      // run exactly once.
      ASSERT_EQ(base.count(), 1u);
      EXPECT_EQ(base.call(0).ecx, self);
    });
  }
}

}  // namespace game_application_test
