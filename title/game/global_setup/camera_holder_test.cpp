/*
 * Runs the camera holder's guest functions on hand-laid guest memory and checks the registers, the
 * popped argument bytes and the words they leave behind. The functions they call are replaced by
 * fakes that record their arguments and supply chosen results. The chain tests share one route:
 * put_chain writes the cameras and installs the link and destroy fakes, pop_to makes the call, and
 * destroyed keeps the order of the destroy requests, so put_chain has to come before pop_to. The
 * overlay and destructor tests lay out their own panels and fakes.
 */
#include "title/game/global_setup/camera_holder.h"

#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_screen_objects_1.h"

namespace camera_holder_test {

constexpr uint32_t kOwner = 0x500000;
// The 0x1000 spacing keeps cameras apart, since the highest field used here is the flags word at
// 904.
constexpr uint32_t kCams = 0x510000;  // camera i at + 0x1000 i

class CameraHolderTest : public GuestTest {
 protected:
  // A chain of n cameras, camera i linked to camera i + 1.
  void put_chain(uint32_t n) {
    // A link is an id, not an address: 0x40000000 plus the index. With n = 3 the cameras hold
    // 0x40000001, 0x40000002 and 0x33FFFFFF, the last meaning no successor.
    for (uint32_t i = 0; i < n; ++i) {
      st32(cam(i) + ChainCamera::kNextId, i + 1 < n ? 0x40000000u + i + 1 : ChainCamera::kNoNext);
      st32(cam(i) + ChainCamera::kFlags, 0);
    }
    st32(kOwner + CameraOwner::kCurrent, n != 0 ? cam(0) : 0);
    // The id is read from the camera at the time of the call. PopTo must therefore fetch the
    // successor before it overwrites the id with kNoNext; in the other order this fake would
    // answer 0 and the walk would end early.
    fake(guest_addr::Camera_GetLinked, "GetLinked").does([](GuestContext& g, const FakeCall&) {
      uint32_t id = ld32(g.g_ecx + ChainCamera::kNextId);
      g.g_eax = id == ChainCamera::kNoNext ? 0 : cam(id - 0x40000000u);
    });
    destroyed.clear();
    fake(guest_addr::RegisteredObject_RequestDestroy, "Destroy")
        .does([this](GuestContext& g, const FakeCall&) { destroyed.push_back(g.g_ecx); });
  }
  static uint32_t cam(uint32_t i) { return kCams + 0x1000 * i; }
  int32_t pop_to(uint32_t target, uint32_t passed, uint32_t destroy_target) {
    // The callee pops its three 4-byte arguments, hence 12.
    EXPECT_EQ(call_this(CameraOwner_PopTo, kOwner, target, passed, destroy_target), 12);
    // EAX is read as signed so that 0xFFFFFFFF compares as -1.
    return static_cast<int32_t>(c.g_eax);
  }
  std::vector<uint32_t> destroyed;
};

TEST_F(CameraHolderTest, CurrentCameraNeedsAHolder) {
  st32(guest_data::CameraOwnerPtr, 0);
  // A nonzero start value shows that the 0 is written by the function and not left over.
  c.g_eax = 0xDEAD;
  EXPECT_EQ(call_std(CameraOwner_GetCurrentCamera), 0);
  EXPECT_EQ(c.g_eax, 0u);
  st32(guest_data::CameraOwnerPtr, kOwner);
  st32(kOwner + CameraOwner::kCurrent, 0);
  call_std(CameraOwner_GetCurrentCamera);
  EXPECT_EQ(c.g_eax, 0u);
  st32(kOwner + CameraOwner::kCurrent, cam(0));
  call_std(CameraOwner_GetCurrentCamera);
  EXPECT_EQ(c.g_eax, cam(0));
}

TEST_F(CameraHolderTest, PoppingToTheCurrentCameraMakesItsSuccessorCurrent) {
  put_chain(3);
  // The target is the head, so the walk returns before the step that destroys passed cameras, and
  // the 1 for that argument has no effect.
  EXPECT_EQ(pop_to(cam(0), 1, 0), 0);
  EXPECT_EQ(ld32(kOwner + CameraOwner::kCurrent), cam(0));
  EXPECT_TRUE(destroyed.empty());
  // The same chain can be used again because the call before changed nothing.
  EXPECT_EQ(pop_to(cam(0), 1, 1), 0);
  EXPECT_EQ(destroyed, (std::vector<uint32_t>{cam(0)}));
  EXPECT_EQ(ld32(cam(0) + ChainCamera::kNextId), ChainCamera::kNoNext);
  EXPECT_EQ(ld32(kOwner + CameraOwner::kCurrent), cam(1));
}

TEST_F(CameraHolderTest, AKeptCameraStopsTheCurrentFollowingThePops) {
  put_chain(5);
  st32(cam(1) + ChainCamera::kFlags, ChainCamera::kFlagStays);
  // Camera 0 is destroyed and the current camera moves to 1; camera 1 stays, so from there on the
  // current camera is frozen; camera 2 is still destroyed; camera 3 is the target at depth 3 and
  // is left alone. Camera 4 is not reached.
  EXPECT_EQ(pop_to(cam(3), 1, 0), 3);
  EXPECT_EQ(destroyed, (std::vector<uint32_t>{cam(0), cam(2)}));
  EXPECT_EQ(ld32(kOwner + CameraOwner::kCurrent), cam(1));
}

TEST_F(CameraHolderTest, ACameraNotInTheChainAnswersMinusOneAfterTheWholeWalk) {
  put_chain(3);
  // The request to destroy the target acts on a match alone, so without one nothing is destroyed.
  EXPECT_EQ(pop_to(0x5F0000, 0, 1), -1);
  EXPECT_TRUE(destroyed.empty());
  // With no camera that stays, the current camera follows each destroyed one to its successor and
  // ends at 0.
  EXPECT_EQ(pop_to(0x5F0000, 1, 1), -1);
  EXPECT_EQ(destroyed, (std::vector<uint32_t>{cam(0), cam(1), cam(2)}));
  EXPECT_EQ(ld32(kOwner + CameraOwner::kCurrent), 0u);
  st32(kOwner + CameraOwner::kCurrent, 0);
  EXPECT_EQ(pop_to(cam(0), 1, 1), -1);  // an empty chain
}

TEST_F(CameraHolderTest, TogglesShowAndHideThePanels) {
  constexpr uint32_t kPanels[] = {0x520000, 0x530000, 0x540000};
  st32(kOwner + CameraOwner::kPanelA, kPanels[0]);
  st32(kOwner + CameraOwner::kPanelB, kPanels[1]);
  st32(kOwner + CameraOwner::kPanelC, kPanels[2]);
  // 0x9000 is the created bit 0x1000 with the hidden bit 0x8000, so the checks below also show
  // that the created bit survives both showing and hiding.
  for (uint32_t p : kPanels) st32(p + 112, 0x9000);
  st8(kOwner + CameraOwner::kToggleA, 1);
  st8(kOwner + CameraOwner::kToggleB, 0);
  EXPECT_EQ(call_this(CameraOwner_ApplyOverlayToggles, kOwner), 0);
  EXPECT_EQ(c.al(), 1u);
  // Shown: 0x9000 with 0x8000 cleared gives 0x1000. Toggle A governs both graph panels, toggle B
  // the third panel.
  EXPECT_EQ(ld32(kPanels[0] + 112), 0x1000u);
  EXPECT_EQ(ld32(kPanels[1] + 112), 0x1000u);
  EXPECT_EQ(ld32(kPanels[2] + 112), 0x9000u);
  st8(kOwner + CameraOwner::kToggleA, 0);
  st8(kOwner + CameraOwner::kToggleB, 1);
  st32(kOwner + CameraOwner::kPanelB, 0);  // a panel never made is skipped
  // Address 112 is where the flags of a panel at address 0 would lie; it must still be 0 after the
  // call.
  st32(112, 0);
  call_this(CameraOwner_ApplyOverlayToggles, kOwner);
  EXPECT_EQ(ld32(kPanels[0] + 112), 0x9000u);
  EXPECT_EQ(ld32(kPanels[2] + 112), 0x1000u);
  EXPECT_EQ(ld32(112), 0u);
}

TEST_F(CameraHolderTest, CreateOverlaysBuildsPanelsTogglesAndTheOverlay) {
  constexpr uint32_t kRenderer = 0x550000;
  st32(guest_data::RendererObject, kRenderer);
  // The panels are as wide as the renderer less 20, so 640 gives the 620 in the rectangles below.
  st16(kRenderer + 10, 640);
  // Handed out in allocation order: the two graph panels, the heap panel, then the overlay object.
  std::vector<uint32_t> blocks = {0x560000, 0x570000, 0x580000, 0x590000};
  size_t next = 0;
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc");
  alloc.does([&](GuestContext& g, const FakeCall&) { g.g_eax = blocks[next++]; });
  // The holder stores what a constructor leaves in EAX, so the fakes must pass the object's
  // address through.
  auto ctor_returns_this = [](GuestContext& g, const FakeCall&) { g.g_eax = g.g_ecx; };
  fake(guest_addr::SampleGraphPanel_ctor, "GraphCtor").does(ctor_returns_this);
  fake(guest_addr::HeapSumPanel_ctor, "HeapCtor").does(ctor_returns_this);
  fake(guest_addr::OverlayConsole_Construct, "OverlayCtor").does(ctor_returns_this);
  std::vector<std::vector<uint32_t>> rects;
  fake(guest_addr::Console_SetRect, "SetRect").pops(4).does([&](GuestContext&, const FakeCall& k) {
    // The rectangle is copied during the call because it is a local record of the helper that
    // makes the call.
    rects.push_back(
        {ld32(k.args[0]), ld32(k.args[0] + 4), ld32(k.args[0] + 8), ld32(k.args[0] + 12)});
  });
  auto& insert = fake(guest_addr::ItemList_InsertFlaggedFirst, "Insert").pops(4);
  st32(guest_data::NamedTableObject, 0x5A0000);
  // The group 7 and the entry 0x77 are arbitrary marks, followed below from Find into Register and
  // from Register into ResetEntry.
  auto& find = fake(guest_addr::NamedTable_Find, "Find").pops(8).returns(7);
  auto& reg = fake(guest_addr::NamedTable_Register, "Register").pops(16).returns(0x77);
  auto& reset = fake(guest_addr::NamedTable_ResetEntry, "Reset").pops(8);
  auto& ensure = fake(guest_addr::TextConsole_EnsureInstance, "Ensure").pops(4);
  EXPECT_EQ(call_this(CameraOwner_CreateOverlays, kOwner), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(alloc.calls()[0].args[0], 668u);
  EXPECT_EQ(alloc.calls()[2].args[0], 640u);
  EXPECT_EQ(alloc.calls()[3].args[0], 1208u);
  EXPECT_EQ(ld32(kOwner + CameraOwner::kPanelA), blocks[0]);
  EXPECT_EQ(ld32(kOwner + CameraOwner::kPanelC), blocks[2]);
  EXPECT_EQ(rects, (std::vector<std::vector<uint32_t>>{
                       {10, 5, 620, 10}, {10, 13, 620, 10}, {10, 21, 620, 10}}));
  EXPECT_EQ(ld32(blocks[0] + 648), 0x80505050u);
  EXPECT_EQ(ld32(blocks[0] + 640), 256u);
  EXPECT_EQ(ld8(blocks[0] + 652), 1u);
  EXPECT_EQ(ld8(blocks[1] + 652), 0u);
  EXPECT_EQ(ld8(blocks[1] + 654), 20u);
  EXPECT_EQ(ld32(blocks[0] + 112) & 0x1000, 0x1000u);
  EXPECT_EQ(ld32(blocks[2] + 628), 0x80505050u);
  EXPECT_EQ(ld32(blocks[2] + 624), 4u);
  // Three panels are inserted first, in the order A, B, C, and the overlay object last.
  ASSERT_EQ(insert.calls().size(), 4u);
  EXPECT_EQ(insert.calls()[0].args[0], blocks[0]);
  EXPECT_EQ(insert.calls()[2].args[0], blocks[2]);
  EXPECT_EQ(insert.calls()[3].args[0], blocks[3]);
  EXPECT_EQ(ld32(blocks[3] + 112), 0x18u);
  EXPECT_EQ(ld32(kOwner + CameraOwner::kOverlay), blocks[3]);
  EXPECT_EQ(ld32(guest_data::OverlayObjectPtr), blocks[3]);
  ASSERT_EQ(find.calls().size(), 2u);
  EXPECT_EQ(find.calls()[0].args[0], guest_data::TextToolsMenu);
  EXPECT_EQ(find.calls()[0].args[1], 2u);
  EXPECT_EQ(reg.calls()[0].args[0], guest_data::TextOverlayToggleA);
  EXPECT_EQ(reg.calls()[0].args[1], 7u);
  EXPECT_EQ(reg.calls()[0].args[2], 8u);
  // The table is given the address of the toggle byte inside the holder, not its value.
  EXPECT_EQ(reg.calls()[0].args[3], kOwner + 1244);
  EXPECT_EQ(reg.calls()[1].args[0], guest_data::TextOverlayToggleB);
  EXPECT_EQ(reg.calls()[1].args[3], kOwner + 1245);
  EXPECT_EQ(reset.calls()[1].args[0], 0x77u);
  EXPECT_EQ(reset.calls()[1].args[1], 1u);
  EXPECT_EQ(ensure.calls()[0].args[0], 1u);
}

TEST_F(CameraHolderTest, FailedAllocationsLeaveZeroAndConfigureNothing) {
  constexpr uint32_t kRenderer = 0x550000;
  // The renderer's width is read before the first allocation, so the object is needed even when
  // every allocation fails.
  st32(guest_data::RendererObject, kRenderer);
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  auto& set_rect = fake(guest_addr::Console_SetRect, "SetRect").pops(4);
  auto& insert = fake(guest_addr::ItemList_InsertFlaggedFirst, "Insert").pops(4);
  fake(guest_addr::NamedTable_Find, "Find").pops(8);
  fake(guest_addr::NamedTable_Register, "Register").pops(16);
  fake(guest_addr::NamedTable_ResetEntry, "Reset").pops(8);
  fake(guest_addr::TextConsole_EnsureInstance, "Ensure").pops(4);
  // A nonzero start value proves that a failed overlay allocation still stores 0 in the global.
  st32(guest_data::OverlayObjectPtr, 0x123);
  call_this(CameraOwner_CreateOverlays, kOwner);
  EXPECT_TRUE(set_rect.calls().empty());
  EXPECT_TRUE(insert.calls().empty());
  EXPECT_EQ(ld32(guest_data::OverlayObjectPtr), 0u);
  EXPECT_EQ(ld32(kOwner + CameraOwner::kOverlay), 0u);
  // Offsets 112 and 648 are a panel's flags and a graph's colour; configuring a panel at address 0
  // would have written here.
  EXPECT_EQ(ld32(112), 0u);
  EXPECT_EQ(ld32(648), 0u);
}

TEST_F(CameraHolderTest, DestructorDeletesTheOwnedObjectsAndUnpublishes) {
  constexpr uint32_t kVtable = 0x5B0000;
  constexpr uint32_t kDelete = 0x6B0000;
  // Slot 0 is the deleting destructor that the holder calls with the argument 1.
  put_vtable(kVtable, {kDelete});
  std::vector<uint32_t> deleted;
  fake(kDelete, "Delete").pops(4).does([&](GuestContext& g, const FakeCall& k) {
    EXPECT_EQ(k.args[0], 1u);
    deleted.push_back(g.g_ecx);
  });
  for (uint32_t p : {0x520000u, 0x540000u, 0x560000u}) put_object(p, kVtable);
  st32(kOwner + CameraOwner::kPanelA, 0x520000);
  // With panel B at 0 the destructor must skip it, leaving three deletions in the order A, C,
  // overlay.
  st32(kOwner + CameraOwner::kPanelB, 0);
  st32(kOwner + CameraOwner::kPanelC, 0x540000);
  st32(kOwner + CameraOwner::kOverlay, 0x560000);
  st32(guest_data::CameraOwnerPtr, kOwner);
  auto& view = fake(guest_addr::CameraView_dtor, "ViewDtor");
  auto& base = fake(guest_addr::Object2f0400_dtor, "BaseDtor");
  EXPECT_EQ(call_this(CameraOwner_dtor, kOwner), 0);
  EXPECT_EQ(deleted, (std::vector<uint32_t>{0x520000u, 0x540000u, 0x560000u}));
  EXPECT_EQ(ld32(kOwner + CameraOwner::kPanelA), 0u);
  EXPECT_EQ(ld32(kOwner + CameraOwner::kPanelC), 0u);
  EXPECT_EQ(ld32(kOwner + CameraOwner::kOverlay), 0x560000u);  // not cleared
  EXPECT_EQ(ld32(guest_data::CameraOwnerPtr), 0u);
  EXPECT_EQ(view.calls()[0].ecx, kOwner + 1252);
  EXPECT_EQ(base.calls()[0].ecx, kOwner);
  // The base destructor is a fake, so the vtable word the holder wrote at its start is still there
  // to be seen.
  EXPECT_EQ(ld32(kOwner), guest_data::CameraOwner_vtable);
  // The base class has to go last, after the embedded camera view.
  EXPECT_EQ(call_log().back(), "BaseDtor");
}

}  // namespace camera_holder_test
