/*
 * Runs GameApplication_StartUp against faked callees and checks the guest memory and calls it
 * leaves behind. The fixture lays out the renderer, application object and pad state, and scripts
 * the answers of the string comparison that picks the start-up path. With no match, the screens
 * are created and the camera holder is set up and added to the renderer; with a match, two
 * allocated items are added instead. Fakes must be in place before the call, since the assertions
 * read their recorded calls afterwards.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/game/global_setup/game_application.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_world_entities_2.h"

namespace start_up_test {

// Made-up guest addresses, spaced so that field offsets stay inside their own block: the highest
// holder field checked, +304, ends well below the vtable at 0x541000.
constexpr uint32_t kApp = 0x500000;
constexpr uint32_t kAppObject = 0x510000;
constexpr uint32_t kRenderer = 0x520000;
constexpr uint32_t kElements = 0x530000;
constexpr uint32_t kHolder = 0x540000;
constexpr uint32_t kHolderVtable = 0x541000;
constexpr uint32_t kPads = 0x550000;

class StartUpTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::RendererObject, kRenderer);
    // The screen size is held as two 16-bit values; the full-screen rectangles expected below, 640
    // by 480, come from here.
    st16(kRenderer + 10, 640);
    st16(kRenderer + 12, 480);
    st32(guest_data::ApplicationObject, kAppObject);
    st32(kAppObject + 24, kElements);
    stf32(guest_data::FloatHalf, 0.5f);
    st32(guest_data::PadManagerObject, kPads);
    // A non-zero index, so that a write to the first pad's byte would not pass for the active
    // pad's.
    st32(guest_data::ActivePadIndex, 2);
    // pops gives the bytes of stack arguments the callee removes itself, 4 for each argument; a
    // wrong count would leave the guest stack unbalanced for the caller.
    fake(guest_addr::RefString_InitFromCStr, "Init").pops(4);
    fake(guest_addr::RefString_Assign, "Assign").pops(4);
    fake(guest_addr::RefString_Release, "Release");
    fake(guest_addr::PackageManager_AddPackage, "AddPackage").pops(4);
    fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x560000);
    equals = &fake(guest_addr::RefString_Equals, "Equals");
    rects = &fake(guest_addr::Console_SetRect, "SetRect").pops(4);
    // Logs the four words of the rectangle and stores the last two at +32 and +36 of the object,
    // because the centre at +104 is expected to be half of that size.
    rects->does([this](GuestContext& g, const FakeCall& k) {
      rect_log.push_back(
          {ld32(k.args[0]), ld32(k.args[0] + 4), ld32(k.args[0] + 8), ld32(k.args[0] + 12)});
      st32(g.g_ecx + 32, ld32(k.args[0] + 8));
      st32(g.g_ecx + 36, ld32(k.args[0] + 12));
    });
    add_item = &fake(guest_addr::Renderer_AddItem, "AddItem").pops(4);
  }
  // Sets the length of the application's string list and scripts one Equals result per comparison,
  // in call order. The strings themselves are never filled in, as the fake does not look at them.
  void string_list(std::vector<uint32_t> equal_answers) {
    st32(kAppObject + 20, static_cast<uint32_t>(equal_answers.size()));
    answers = equal_answers;
    equals->does([this](GuestContext& g, const FakeCall&) {
      g.set_al(static_cast<uint8_t>(answers[calls_seen++]));
    });
  }
  std::vector<uint32_t> answers;
  size_t calls_seen = 0;
  std::vector<std::vector<uint32_t>> rect_log;
  FakeGuestFunction *equals = nullptr, *rects = nullptr, *add_item = nullptr;
};

TEST_F(StartUpTest, TheNormalWayBuildsTheScreensAndTheCameraHolder) {
  string_list({0, 0});
  fake(guest_addr::EmptyFunction, "Empty");
  auto& container = fake(guest_addr::IdContainer_ctor, "IdContainer").pops(4);
  auto& slot = fake(guest_addr::Sound_ClearPackageSlot, "SoundSlot");
  // The holder pointer appears during this call, so start-up has to read CameraOwnerPtr after it.
  fake(guest_addr::GameApplication_CreateScreens, "CreateScreens")
      .does([](GuestContext&, const FakeCall&) { st32(guest_data::CameraOwnerPtr, kHolder); });
  // Gives each vtable slot its own address, so a call through slot 48 lands on 0x640300 and
  // nowhere else.
  for (uint32_t n = 0; n < 50; ++n) st32(kHolderVtable + 4 * n, 0x640000 + 16 * n);
  put_object(kHolder, kHolderVtable);
  auto& layout = fake(0x640000 + 16 * 48, "Layout");
  fake(guest_addr::Sound_PostCmd4, "SoundCmd4");
  fake(guest_addr::Heap_SetRecoveryEnabled, "HeapFlag");
  auto& callback = fake(guest_addr::Heap_SetRecoveryCallbacks, "HeapCallback");
  auto& factory = fake(guest_addr::ObjectFactory_Init, "Factory").pops(8);
  auto& ignore = fake(guest_addr::IgnoreArgument, "Ignore").pops(4);
  fake(guest_addr::Sound_SetCmd18Value, "SoundCmd18");
  // These fields start non-zero so that the zeros expected later prove a write.
  st32(guest_data::TitleObjectTemplateCount, 77);
  st8(kApp + GameApplication::kTextSlot, 0xFF);
  st32(guest_data::FlaggedObjectList, 5);
  st32(guest_data::StartUpWord46FF9C, 5);
  EXPECT_EQ(call_this(GameApplication_StartUp, kApp), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(calls_seen, 2u);
  EXPECT_EQ(ld32(guest_data::TextIconPackage), 0x560000u);
  EXPECT_EQ(container.calls()[0].ecx, guest_data::TextIdContainer);
  ASSERT_EQ(ignore.count(), 1u);
  EXPECT_EQ(ignore.call(0).ecx, guest_data::ProximityLevelMin);
  EXPECT_EQ(ignore.call(0).args[0], 100u);
  EXPECT_EQ(slot.calls()[0].args[0], 0u);
  EXPECT_EQ(ld8(kApp + GameApplication::kTextSlot), 0u);
  EXPECT_EQ(ld32(kHolder + 112), 0x14201Fu);
  EXPECT_EQ(ld32(kHolder + 304), 0x803C3C3Cu);
  EXPECT_EQ(ld32(kHolder + 120), 0u);
  EXPECT_EQ(layout.calls().size(), 1u);
  EXPECT_EQ(rect_log, (std::vector<std::vector<uint32_t>>{{0, 0, 640, 480}}));
  EXPECT_EQ(floats_at(kHolder + 104, 2), (std::vector<float>{320.0f, 240.0f}));
  EXPECT_EQ(add_item->calls()[0].ecx, kRenderer);
  EXPECT_EQ(add_item->calls()[0].args[0], kHolder);
  EXPECT_EQ(ld32(guest_data::FlaggedObjectList), 0u);
  EXPECT_EQ(callback.calls()[0].args[0], guest_addr::HeapCallback_UpdateAssetRefs);
  EXPECT_EQ(factory.calls()[0].args[0], guest_data::TitleObjectTemplateTable);
  EXPECT_EQ(factory.calls()[0].args[1], 77u);
  // The byte array at +2924 is indexed by the active pad, which SetUp made 2.
  EXPECT_EQ(ld8(kPads + 2924 + 2), 1u);
  EXPECT_EQ(ld32(guest_data::StartUpWord46FF9C), 0u);
}

TEST_F(StartUpTest, TheViewerSwitchBuildsTwoFullScreenItems) {
  string_list({1, 0, 1});  // found twice: still the second way once
  // Handed out in order, one per allocation; two are enough because a second match must not build
  // the pair again.
  std::vector<uint32_t> blocks = {0x570000, 0x580000};
  size_t next = 0;
  fake(guest_addr::MemAlloc, "MemAlloc").does([&](GuestContext& g, const FakeCall&) {
    g.g_eax = blocks[next++];
  });
  // Constructors hand back their object in EAX, so the caller may go on with the returned pointer.
  auto ctor_returns_this = [](GuestContext& g, const FakeCall&) { g.g_eax = g.g_ecx; };
  fake(guest_addr::ArrayHost_ctor, "HostCtor").does(ctor_returns_this);
  fake(guest_addr::DefaultFovView_ctor, "ViewCtor").does(ctor_returns_this);
  auto& screens = fake(guest_addr::GameApplication_CreateScreens, "CreateScreens");
  EXPECT_EQ(call_this(GameApplication_StartUp, kApp), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(calls_seen, 3u);  // the walk goes on to the end
  EXPECT_TRUE(screens.calls().empty());
  EXPECT_EQ(ld32(guest_data::StartUpItemObject), blocks[0]);
  EXPECT_EQ(ld32(blocks[0] + 112), 0x2002u);
  EXPECT_EQ(ld32(blocks[0] + 120), 0x806E0000u);
  EXPECT_EQ(ld32(blocks[1] + 120), 0x806E0000u);
  // The second item starts 16 down and is 480 - 16 = 464 high, which puts its centre at 464 * 0.5
  // = 232.
  EXPECT_EQ(rect_log, (std::vector<std::vector<uint32_t>>{{0, 0, 640, 480}, {0, 16, 640, 464}}));
  EXPECT_EQ(floats_at(blocks[1] + 104, 2), (std::vector<float>{320.0f, 232.0f}));
  ASSERT_EQ(add_item->calls().size(), 2u);
  EXPECT_EQ(add_item->calls()[1].args[0], blocks[1]);
}

}  // namespace start_up_test
