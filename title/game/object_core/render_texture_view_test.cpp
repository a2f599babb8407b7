/*
 * Runs the render texture view's methods on hand-laid guest memory, with the functions they call
 * replaced by fakes that record arguments and order. The fixture constructs one view, and the
 * tests then plant the fields a step depends on, call the method, and read back guest words,
 * registers and the call log. The state they turn on is the surface flag at view +1212, the
 * surface record at +1224 and the watched object's ID at +1220. Attaching, binding and updating
 * the target do their work only once the flag is set.
 */
#include "title/game/object_core/render_texture_view.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"

namespace render_texture_view_test {

// Made-up guest addresses, spaced so that the blocks do not overlap: the tests reach view offsets
// up to +1288, well below the next block 0x10000 further on.
constexpr uint32_t kView = 0x500000;
constexpr uint32_t kRenderer = 0x510000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kObj = 0x530000;
constexpr uint32_t kObjScene = 0x531000;
constexpr uint32_t kRecVtable = 0x540000;
constexpr uint32_t kObjVtable = 0x541000;
constexpr uint32_t kSceneVtable = 0x542000;

// Gives each test a freshly constructed view and an empty call log. The base constructor has to be
// faked before the view is constructed, and clear_calls then drops that call, so exact log
// comparisons see just the test's own calls.
class RenderTextureViewTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::RendererObject, kRenderer);
    fake(guest_addr::Object2f0400_ctor, "BaseCtor");
    call_this(RenderTextureView_Construct, kView);
    clear_calls();
  }
};

TEST_F(RenderTextureViewTest, ViewportFromIntegers) {
  constexpr uint32_t kRect = 0x550000;
  put_words(kRect, {0, 0, 256, 256});
  // The fake copies the floats while the call is running, because it gets only their address and
  // the caller may keep them in temporary storage.
  std::vector<float> seen;
  auto& set = fake(guest_addr::ViewParams_SetViewport, "SetViewport").pops(8).does([&](GuestContext&, const FakeCall& k) {
    seen = floats_at(k.args[0], 4);
  });
  // call_this yields the argument bytes the callee pops: two 4-byte arguments give 8, as three
  // give 12 for AttachToObject below.
  EXPECT_EQ(call_this(View_SetViewportFromIntRect, 0x560000u, kRect, 1.5f), 8);
  EXPECT_EQ(seen, (std::vector<float>{0.0f, 0.0f, 256.0f, 256.0f}));
  EXPECT_EQ(set.call(0).ecx, 0x560000u);
  EXPECT_EQ(set.call(0).arg_f32(1), 1.5f);
  // The words are converted as signed integers: 0xFFFFFFF6 becomes -10. 0x7FFFFFFF is 2147483647,
  // which a float cannot hold exactly, so it rounds up to 2147483648.
  put_words(kRect, {0xFFFFFFF6u, 3, 0x7FFFFFFF, 1});
  call_this(View_SetViewportFromIntRect, 0x560000u, kRect, 1.5f);
  EXPECT_EQ(seen, (std::vector<float>{-10.0f, 3.0f, 2147483648.0f, 1.0f}));
}

TEST_F(RenderTextureViewTest, ConstructDefaults) {
  // The filler makes a field the constructor forgets show up as 0xA5A5A5A5 instead of passing as a
  // leftover zero. The range covers 21 words, matching the 21 expected below.
  for (uint32_t off = 1208; off < 1292; off += 4) st32(kView + off, 0xA5A5A5A5u);
  st32(kView + 112, 0x11);
  auto& base = fake(guest_addr::Object2f0400_ctor, "BaseCtor");
  EXPECT_EQ(call_this(RenderTextureView_Construct, kView), 0);
  EXPECT_EQ(c.g_eax, kView);
  EXPECT_EQ(base.call(0).ecx, kView);
  EXPECT_EQ(ld32(kView), guest_data::RenderTextureView_vtable);
  std::vector<uint32_t> words;
  for (uint32_t off = 1208; off < 1292; off += 4) words.push_back(ld32(kView + off));
  // The first and fourth words, +1208 and +1220, start as -1, meaning no key and no watched
  // object. The 0xC0000000 at +1284 is the bit pattern of -2.0f, the same distance the view set-up
  // test finds between target and eye.
  EXPECT_EQ(words, (std::vector<uint32_t>{0xFFFFFFFFu, 0, 0, 0xFFFFFFFFu, 0, 0, 256, 256, 0, 0, 256, 256, 0x3F860A92u, 0,
                                          0, 0, 0, 0, 0, 0xC0000000u, 0}));
  EXPECT_EQ(ld32(kView + 120), 0x80000000u);
  // The seeded 0x11 survives and 0x2006 is added to it, so the constructor must not overwrite this
  // word outright.
  EXPECT_EQ(ld32(kView + 112), 0x2017u);
}

TEST_F(RenderTextureViewTest, SurfaceCreationAndDestruction) {
  // A record of 0 stands for a failed acquisition: creation must answer 0 and leave the surface
  // flag clear.
  auto& acquire = fake(guest_addr::RendererBase_AcquireRecord, "Acquire").pops(16).returns(0);
  EXPECT_EQ(call_this(RenderTextureView_CreateSurface, kView), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kView + 1212), 0u);
  EXPECT_EQ(acquire.call(0).ecx, kRenderer);
  EXPECT_EQ(std::vector<uint32_t>(acquire.call(0).args, acquire.call(0).args + 4),
            (std::vector<uint32_t>{256, 256, 32, 0}));
  // A null view answers 0 before the renderer is asked, so the acquire count stays at 1.
  call_this(RenderTextureView_CreateSurface, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(acquire.count(), 1u);
  acquire.returns(0x570000);
  auto& rect = fake(guest_addr::Console_SetRect, "SetRect").pops(4);
  fake(guest_addr::Renderer_AddItem, "Add").pops(4);
  fake(guest_addr::RendererBase_RelinkItem, "Relink").pops(4);
  clear_calls();
  call_this(RenderTextureView_CreateSurface, kView);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kView + 1224), 0x570000u);
  EXPECT_EQ(ld32(kView + 1212), 1u);
  EXPECT_EQ(rect.call(0).ecx, kView);
  // The rectangle is passed by address and lies inside the view itself, at +1240.
  EXPECT_EQ(rect.call(0).args[0], kView + 1240);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Acquire", "SetRect", "Add", "Relink"}));
  fake(guest_addr::RendererBase_ReleaseRecord, "Release").pops(4);
  fake(guest_addr::RendererBase_RemoveItem, "Remove").pops(4);
  fake(guest_addr::Object2f0400_dtor, "BaseDtor");
  expect_deleting_dtor(
      RenderTextureView_DeletingDestruct, guest_addr::MemFree,
      [&] {
        // The destructor zeroes the record at +1224, so the surface is planted again before a
        // destruction is checked.
        st32(kView + 1224, 0x570000);
        st32(kView + 1212, 1);
        return kView;
      },
      [&](uint32_t self, uint32_t) {
        EXPECT_EQ(ld32(self), guest_data::RenderTextureView_vtable);
        EXPECT_EQ(ld32(self + 1224), 0u);
        // The destructor's own calls come first (MemFree follows them when bit 0 is set); the
        // first three at most are compared, so a missing call fails here.
        std::vector<std::string> log = call_log();
        log.resize(std::min<size_t>(log.size(), 3));
        EXPECT_EQ(log, (std::vector<std::string>{"Release", "Remove", "BaseDtor"}));
      });
}

TEST_F(RenderTextureViewTest, AttachDetachAndBind) {
  // Attaching copies this ID into view +1220; later lookups go by the ID and not by the object's
  // address.
  st32(kObj + 8, 77);
  auto& set = fake(guest_addr::KeyedArray16_SetRecord, "SetRecord").pops(8);
  auto& remove = fake(guest_addr::KeyedArray16_RemoveKey, "RemoveKey").pops(4);
  auto& bind = fake(guest_addr::TextConsole_RequestCapture, "Capture").pops(4);
  // No surface yet: nothing.
  EXPECT_EQ(call_this(RenderTextureView_AttachToObject, kView, kScene, 0x0C000001u, kObj), 12);
  call_this(RenderTextureView_Detach, kView);
  call_this(RenderTextureView_BindSurface, kView);
  // Binding without a surface still answers 1 in AL, although no capture is requested.
  EXPECT_EQ(c.al(), 1u);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(lds32(kView + 1208), -1);
  EXPECT_EQ(lds32(kView + 1220), -1);
  st32(kView + 1212, 1);
  st32(kView + 1224, 0x570000);
  // Bit 0 is set beforehand to show that attaching adds 0x80 and keeps the other bits: 0x0001
  // becomes 0x0081.
  st16(kScene + 100, 0x0001);
  call_this(RenderTextureView_AttachToObject, kView, kScene, 0x0C000001u, kObj);
  EXPECT_EQ(ld32(kView + 1220), 77u);
  EXPECT_EQ(ld32(kView + 1216), kScene);
  EXPECT_EQ(ld32(kView + 1208), 0x0C000001u);
  EXPECT_EQ(ld32(kView + 1228), 1u);
  // The scene object's pointer at +96 is aimed at the keyed array inside the same scene object, at
  // +356, which is also where the record is set and later removed.
  EXPECT_EQ(ld32(kScene + 96), kScene + 356);
  EXPECT_EQ(ld16(kScene + 100), 0x0081u);
  EXPECT_EQ(set.call(0).ecx, kScene + 356);
  EXPECT_EQ(set.call(0).args[0], 0x0C000001u);
  EXPECT_EQ(set.call(0).args[1], 0x570000u);
  call_this(RenderTextureView_BindSurface, kView);
  EXPECT_EQ(bind.call(0).ecx, kView);
  EXPECT_EQ(bind.call(0).args[0], 0x570000u);
  call_this(RenderTextureView_Detach, kView);
  EXPECT_EQ(remove.call(0).ecx, kScene + 356);
  EXPECT_EQ(remove.call(0).args[0], 0x0C000001u);
  // Detaching puts the link fields back to their constructed values, which is how a second detach
  // knows there is nothing to undo.
  EXPECT_EQ(std::vector<uint32_t>({ld32(kView + 1208), ld32(kView + 1216), ld32(kView + 1220), ld32(kView + 1228)}),
            (std::vector<uint32_t>{0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0}));
  call_this(RenderTextureView_Detach, kView);  // a second detach writes through no scene object
  EXPECT_EQ(remove.count(), 1u);
}

TEST_F(RenderTextureViewTest, UpdateTargetRebuildsTheWatchedWorldMatrix) {
  auto& seq = fake(guest_addr::ScreenOwner_UpdateAttached, "Sequences");
  auto& find = fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kObj);
  call_this(RenderTextureView_UpdateTarget, kView);  // no surface: only the sequences
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Sequences"}));
  st32(kView + 1212, 1);
  st32(kView + 1220, 77);
  // Two hand-made vtables route slot 80 of the object and slot 9 of its scene object to the fakes
  // at 0x7E0000 and 0x7E0100.
  st32(kObj, kObjVtable);
  st32(kObjVtable + 4 * 80, 0x7E0000);
  st32(kObj + 4, kObjScene);
  st32(kObjScene, kSceneVtable);
  st32(kSceneVtable + 4 * 9, 0x7E0100);
  st16(kObjScene + 16, 0x0100);
  st8(kObjScene + 126, 1);
  fake(0x7E0000, "Refresh80");
  std::vector<float> matrix;
  // The flag is checked inside the fake because it is temporary: bit 0 is set just for this call,
  // so +16 reads 0x0101 here and 0x0100 again afterwards.
  auto& build = fake(0x7E0100, "BuildWorld").pops(8).does([&](GuestContext&, const FakeCall& k) {
    matrix = floats_at(k.args[0], 16);
    EXPECT_EQ(ld16(kObjScene + 16), 0x0101u);
    EXPECT_EQ(ld8(kObjScene + 126), 0u);
  });
  clear_calls();
  call_this(RenderTextureView_UpdateTarget, kView);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find", "Refresh80", "BuildWorld", "Sequences"}));
  EXPECT_EQ(find.call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(find.call(0).args[0], 77u);
  EXPECT_EQ(find.call(0).args[1], 0u);
  EXPECT_EQ(build.call(0).ecx, kObjScene);
  EXPECT_EQ(build.call(0).args[1], kObjScene + 76);
  EXPECT_EQ(matrix, (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  EXPECT_EQ(ld16(kObjScene + 16), 0x0100u);
  EXPECT_EQ(seq.call(0).ecx, kView);
  // When the ID no longer finds an object, the refresh and the matrix are skipped, but the
  // sequences still run.
  find.returns(0);
  clear_calls();
  call_this(RenderTextureView_UpdateTarget, kView);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find", "Sequences"}));
}

TEST_F(RenderTextureViewTest, SetupViewAimsAtTheWatchedObject) {
  // The view parameters are embedded in the view at +1008 and have their own vtable, whose slot 1
  // is the commit.
  const uint32_t rec = kView + 1008;
  st32(rec, kRecVtable);
  st32(kRecVtable + 4, 0x7E0200);
  auto& commit = fake(0x7E0200, "Commit");
  fake(guest_addr::ViewParams_SetViewport, "SetViewport").pops(8);
  auto& find = fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(0);
  // The odd sizes pin down the rounding: 5 and -5 are halved as integers towards zero, giving 2.0
  // and -2.0, not 2.5 or -3.
  put_words(kView + 56, {0, 0, 5, 0xFFFFFFFBu});
  call_this(RenderTextureView_SetupView, kView);
  EXPECT_EQ(find.call(0).args[0], 0xFFFFFFFFu);  // the default ID finds nothing
  EXPECT_EQ(ldf32(rec + 104), 2.0f);
  EXPECT_EQ(ldf32(rec + 108), -2.0f);
  EXPECT_EQ(commit.count(), 1u);
  EXPECT_EQ(ld32(rec + 28), 0u);
  // With a watched object: target = position + offset, eye = target + (0, 0, -2).
  find.returns(kObj);
  st32(kObj + 4, kObjScene);
  put_floats(kObjScene + 200, {1.0f, 2.0f, 3.0f});
  // With the position (1, 2, 3), the offset (0, 0.5, 0) gives the target (1, 2.5, 3), and two
  // units back along z gives the eye (1, 2.5, 1).
  put_floats(kView + 1260, {0.0f, 0.5f, 0.0f, 0.0f});
  put_words(kView + 56, {0, 0, 320, 240});
  call_this(RenderTextureView_SetupView, kView);
  EXPECT_EQ(floats_at(rec + 44, 4), (std::vector<float>{1.0f, 2.5f, 3.0f, 0.0f}));
  EXPECT_EQ(floats_at(rec + 28, 4), (std::vector<float>{1.0f, 2.5f, 1.0f, 0.0f}));
  EXPECT_EQ(ld16(rec + 112), 320u);
  EXPECT_EQ(ld16(rec + 114), 0x480u);
  EXPECT_EQ(ld8(rec + 116), 1u);
  EXPECT_EQ(commit.count(), 2u);
}

TEST_F(RenderTextureViewTest, SetupViewPrintsWhatItsFlagsAsk) {
  const uint32_t rec = kView + 1008;
  st32(rec, kRecVtable);
  st32(kRecVtable + 4, 0x7E0200);
  fake(0x7E0200, "Commit");
  fake(guest_addr::ViewParams_SetViewport, "SetViewport").pops(8);
  fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kObj);
  st32(kObj + 4, kObjScene);
  // The function's float result travels in ST0, so the fake has to push a value for the caller to
  // take off the x87 stack.
  fake(guest_addr::Float_Identity, "Identity").does([](GuestContext& g, const FakeCall& k) {
    g.fpush(static_cast<double>(k.arg_f32(0)));
  });
  std::vector<uint32_t> formats;
  fake(guest_addr::Debug_Printf, "Printf").does([&](GuestContext&, const FakeCall& k) {
    EXPECT_EQ(k.args[0], rec);
    formats.push_back(k.args[1]);
  });
  put_words(kView + 56, {0, 0, 8, 6});
  // 0xC3 has four bits set and four lines are printed. The test fixes their order, but not which
  // bit asks for which line.
  st8(rec + 100, 0xC3);
  call_this(RenderTextureView_SetupView, kView);
  EXPECT_EQ(formats, (std::vector<uint32_t>{guest_data::TextDebugCentreFormat, guest_data::TextDebugSizeFormat,
                                            guest_data::TextDebugTargetFormat, guest_data::TextDebugEyeFormat}));
}

}  // namespace render_texture_view_test
