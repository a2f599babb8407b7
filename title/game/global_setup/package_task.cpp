// The package task, the default view, the title application's message handler and the small
// entries beside them (forwarders and element destructors of the clean-up code).
#include "title/game/global_setup/package_task.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/engine/core/string_array.h"
#include "title/game/global_setup/object_tree.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_screen_objects_2.h"

// EAX = this.
GUEST_FUNCTION(0x13700, PackageTask_ctor) {
  uint32_t self = c.g_ecx;
  task_node_store_links(self);
  c.icall_this(site(1), guest_addr::TaskNode_InitFields, self);
  for (uint32_t off : {PackageTask::kWord120, PackageTask::kWord124, PackageTask::kRecord,
                       PackageTask::kWord136, PackageTask::kPackage}) {
    st32(self + off, 0);
  }
  st32(self + TaskNode::kVtable, guest_data::PackageTask_vtable);
  st32(self + PackageTask::kKey, 0xFFFFFFFFu);
  c.g_eax = self;
  c.ret(0);
}

// The task requests its own key; the package is looked up; EAX = 1 from the tail call.
GUEST_FUNCTION(0x13780, PackageTask_Begin) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::SetField76, self, self + PackageTask::kKey);
  c.icall_cdecl(site(2), guest_addr::SortedKeyTable_Find, ld32(self + PackageTask::kKey));
  st32(self + PackageTask::kPackage, c.g_eax);
  c.g_ecx = self;
  c.ijump(guest_addr::ClearField112);
}

// EAX = 1.
GUEST_FUNCTION(0x137B0, PackageTask_IsReady) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), PackageTask_IsReadyFor, self, 0u);
  c.ret(0);
}

GUEST_FUNCTION(0x137C0, PackageTask_IsReadyFor) {
  c.g_eax = 1;
  c.ret(4);
}

// EAX = 0 until the children are ready, then slot 14's answer.
GUEST_FUNCTION(0x137F0, PackageTask_Step) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::TaskNode_CanPrepareChildren, self, 0u);
  if (c.g_eax == 0) {
    c.ret(0);
    return;
  }
  c.g_ecx = self;
  c.ijump(ld32(ld32(self) + 4 * PackageTask::kHandOverSlot));
}

GUEST_FUNCTION(0x13830, PackageTask_End) { c.ijump(guest_addr::TaskNode_ReleaseAsset); }

// EAX = this.
GUEST_FUNCTION(0x13BC0, DefaultFovView_ctor) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::PackageViewer_ctor, self);
  st32(self, guest_data::DefaultFovView_vtable);
  stf32(self + DefaultFovView::kAngle, 45.0f);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x13C00, DefaultFovView_dtor) { c.ijump(guest_addr::PackageViewer_dtor); }

GUEST_FUNCTION(0x13BE0, DefaultFovView_DeletingDtor) {
  deleting_dtor(c, site, DefaultFovView_dtor);
}

// (message): 0x10001 answered, 0x10002 and 0x10003 set the relaunch exit (0x10002 first drops the
// first argument equal to the switch text); anything else goes to the engine's handler.
GUEST_FUNCTION(0x13C10, TitleApp_OnMessage) {
  uint32_t message = c.arg(0);
  uint32_t app = ld32(guest_data::ApplicationObject);
  if (message == TitleApp::kMessageQuery) {
    c.set_al(1);
    c.ret(4);
    return;
  }
  if (message == TitleApp::kMessageRelaunchDropSwitch) {
    uint32_t eh = guest_eh_link(c, guest_addr::TitleApp_OnMessage_Unwind);
    uint32_t list = app + TitleApp::kArguments;
    for (int32_t i = 0; i < lds32(list + StringArray::kCount); ++i) {
      bool equal;
      {
        GuestLocal text(c, 4, 4);
        c.icall_this(site(1), guest_addr::RefString_InitFromCStr, text.addr(),
                     guest_data::RelaunchOptionWord);
        guest_eh_set_state(eh, 0);
        uint32_t element = ld32(list + StringArray::kData) + 4 * static_cast<uint32_t>(i);
        c.icall_cdecl(site(2), guest_addr::RefString_Equals, element, text.addr());
        equal = c.al() != 0;
        guest_eh_set_state(eh, -1);
        c.icall_this(site(3), guest_addr::RefString_Release, text.addr());
      }
      if (equal) {
        c.icall_this(site(4), guest_addr::StringArray_RemoveAt, list, static_cast<uint32_t>(i), 1u);
        break;
      }
    }
    guest_eh_unlink(c, eh);
    st32(app + TitleApp::kExit, TitleApp::kExitRelaunch);
    c.set_al(1);
    c.ret(4);
    return;
  }
  if (message == TitleApp::kMessageRelaunch) {
    st32(app + TitleApp::kExit, TitleApp::kExitRelaunch);
    c.set_al(1);
    c.ret(4);
    return;
  }
  c.icall_this(site(5), guest_addr::PackageViewer_HandleCommand, c.g_ecx, message);
  c.ret(4);
}

// (out): the four words at +56 (the renderer's rectangle) into out; EAX = out.
GUEST_FUNCTION(0x12E00, CopyVector56) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  for (uint32_t i = 0; i < 4; ++i) st32(out + 4 * i, ld32(self + RendererRect::kRect + 4 * i));
  c.g_eax = out;
  c.ret(4);
}

GUEST_FUNCTION(0x12E30, TimedScreen_Build) { c.ijump(guest_addr::ScreenObjectA_Draw, 4); }
GUEST_FUNCTION(0x14F20, MenuScreen_InputForward) { c.ijump(guest_addr::MenuScreen_Show); }
GUEST_FUNCTION(0x13CF0, RefArray_dtor) { c.ijump(guest_addr::WideString_Release); }

// Element destructor of sound lists: the list's items stopped (those marked) and unlinked.
GUEST_FUNCTION(0x143E0, SoundList_dtor) {
  c.icall_this(site(1), guest_addr::SoundList_Stop, c.g_ecx, 0u);
  c.ret(0);
}
