// The holder family's operations: get-or-create through the class descriptor, the prompt, panel
// and menu holders, their destructors, the descriptor queries of the front end's task classes and
// the create functions that the descriptors name.
#include "title/game/global_setup/task_holder.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/global_setup/menu_screen.h"
#include "title/game/global_setup/object_tree.h"
#include "title/game/global_setup/task_sequence.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/game_global_setup.h"

namespace {

// The holder's task: the one it holds, the one its reference points to, or a new one from the
// descriptor's create function, marked with the holder's serial and handed to the configure hook.
// The create call returns at site(1), the hook at site(2).
//
// A create function answers 0 only when the title heap is exhausted; the guest then goes on to
// mark the "task" at guest 60 and 72 and hand 0 to the hook. Those stores would land in the low
// page, so a failed creation answers 0 at once.
uint32_t task_holder_obtain(GuestContext& c, GuestSite site, uint32_t holder) {
  uint32_t task = ld32(holder + TaskHolder::kInstance);
  if (task != 0) return task;
  uint32_t ref = ld32(holder + TaskHolder::kInstanceRef);
  if (ref != 0) return ld32(ref);
  uint32_t descriptor = ld32(holder + TaskHolder::kDescriptor);
  if (descriptor == 0) {
    title_precondition_stop("TaskHolder: a holder without a task has no class descriptor",
                            site.entry);
  }
  c.icall(site(1), ld32(descriptor + ClassDescriptor::kCreate));
  task = c.g_eax;
  if (task == 0) return 0;
  st32(task + TaskNode::kFlags, ld32(task + TaskNode::kFlags) | TaskNode::kFlagHolderMade);
  st32(task + TaskNode::kSerial, ld32(holder + TaskHolder::kSerial));
  c.vcall(site(2), holder, TaskHolder::kConfigureSlot, task);
  return task;
}

// A create function: MemAlloc(size, 0) and, on success, the constructor (and the final vtable when
// one is given), inside the exception frame that frees the block should the constructor throw.
uint32_t task_create(GuestContext& c, GuestSite site, uint32_t size, uint32_t ctor,
                     uint32_t vtable) {
  uint32_t eh = guest_eh_link(c, guest_addr::TaskCreate_Unwind);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t block = c.g_eax;
  uint32_t object = 0;
  if (block != 0) {
    guest_eh_set_state(eh, 0);
    c.icall_this(site(2), ctor, block);
    object = c.g_eax;
    if (vtable != 0) st32(object, vtable);
    guest_eh_set_state(eh, -1);
  }
  guest_eh_unlink(c, eh);
  return object;
}

// A descriptor query: EAX = the class's descriptor.
void task_class_answer(GuestContext& c, uint32_t descriptor) {
  c.g_eax = descriptor;
  c.ret(0);
}

}  // namespace

// EAX = the holder's task (may be 0).
GUEST_FUNCTION(0x115D0, TaskHolder_Instantiate) {
  c.g_eax = task_holder_obtain(c, site, c.g_ecx);
  c.ret(0);
}

// As TaskHolder_Instantiate; a task then takes its parameters from the holder (slot 39), on every
// call. EAX = the task or 0.
GUEST_FUNCTION(0x117D0, TaskHolder_GetOrCreate) {
  uint32_t self = c.g_ecx;
  uint32_t task = task_holder_obtain(c, site, self);
  if (task != 0) c.vcall(site(3), task, TaskHolder::kTaskReadHolderSlot, self);
  c.g_eax = task;
  c.ret(0);
}

// The holder base's vtable again, then MemFree(this) when bit 0 of flags is set; EAX = this.
GUEST_FUNCTION(0x11620, TaskHolder_DeletingDtor) {
  deleting_dtor_vtable(c, site, guest_data::TaskHolder_vtable);
}

// Exit-time destructor of global holders: the base vtable, nothing else.
GUEST_FUNCTION(0x143D0, TaskHolder_dtor) {
  st32(c.g_ecx + TaskHolder::kVtable, guest_data::TaskHolder_vtable);
  c.ret(0);
}

GUEST_FUNCTION(0x11840, TaskHolderSub_DeletingDtor) { deleting_dtor(c, site, TaskHolder_dtor); }

// (data); EAX = this.
GUEST_FUNCTION(0x11870, PromptHolder_ctor) {
  uint32_t self = c.g_ecx;
  uint32_t data = c.arg(0);
  st32(self + TaskHolder::kInstance, 0);
  st32(self + TaskHolder::kInstanceRef, 0);
  st32(self + TaskHolder::kVtable, guest_data::PromptHolder_vtable);
  st32(self + TaskHolder::kSerial, static_cast<uint32_t>(TaskHolder::kNoSerial));
  st32(self + TaskHolder::kDescriptor, guest_data::PromptTask_ClassDescriptor);
  st32(self + PromptHolder::kData, data);
  c.g_eax = self;
  c.ret(4);
}

// The task, configured from this holder on every call; EAX = the task or 0.
GUEST_FUNCTION(0x118A0, PromptHolder_Instantiate) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), TaskHolder_Instantiate, self);
  uint32_t task = c.g_eax;
  if (task != 0) c.icall_this(site(2), guest_addr::PromptTask_Configure, task, self);
  c.g_eax = task;
  c.ret(0);
}

// (data, id, a, b, f): the panel's parameters.
GUEST_FUNCTION(0x14160, PanelHolder_Init) {
  uint32_t self = c.g_ecx;
  for (uint32_t off :
       {PanelHolder::kFlags, PanelHolder::kWord40, PanelHolder::kLayoutWidth,
        PanelHolder::kLayoutHeight, PanelHolder::kWord48, PanelHolder::kWord52, PanelHolder::kA,
        PanelHolder::kB, TaskHolder::kInstance, TaskHolder::kInstanceRef}) {
    st32(self + off, 0);
  }
  c.g_edx = c.arg(1);
  PanelHolder_InitTail();
}

// The second entry of PanelHolder_Init, with EDX = id: everything but the clearing.
GUEST_FUNCTION(0x14184, PanelHolder_InitTail) {
  uint32_t self = c.g_ecx;
  st32(self + PanelHolder::kId, c.g_edx);
  st32(self + PanelHolder::kFlags, ld32(self + PanelHolder::kFlags) | PanelHolder::kInitFlags);
  st32(self + PanelHolder::kData, c.arg(0));
  st32(self + PanelHolder::kPackage, PanelHolder::kDefaultPackage);
  st32(self + TaskHolder::kSerial, static_cast<uint32_t>(TaskHolder::kNoSerial));
  st32(self + TaskHolder::kDescriptor, guest_data::PanelHolder_DefaultDescriptor);
  st32(self + PanelHolder::kA, c.arg(2));
  st32(self + PanelHolder::kB, c.arg(3));
  st32(self + PanelHolder::kScale, c.arg(4));
  c.ret(20);
}

// (data, id, a, b); EAX = this.
GUEST_FUNCTION(0x14890, PanelHolder_ctor) {
  uint32_t self = c.g_ecx;
  uint32_t data = c.arg(0);
  uint32_t id = c.arg(1);
  uint32_t a = c.arg(2);
  uint32_t b = c.arg(3);
  st32(self + TaskHolder::kVtable, guest_data::PanelHolder_vtable);
  st32(self + TaskHolder::kSerial, static_cast<uint32_t>(TaskHolder::kNoSerial));
  st32(self + TaskHolder::kInstance, 0);
  st32(self + TaskHolder::kInstanceRef, 0);
  st32(self + TaskHolder::kDescriptor, 0);
  c.call_this(site(1), PanelHolder_Init, self, data, id, a, b, 1.0f);
  c.g_eax = self;
  c.ret(16);
}

// (descriptor, items, count); EAX = this.
GUEST_FUNCTION(0x14300, MenuHolder_ctor) {
  uint32_t self = c.g_ecx;
  uint32_t descriptor = c.arg(0);
  st32(self + TaskHolder::kVtable, guest_data::MenuHolder_vtable);
  st32(self + TaskHolder::kSerial, static_cast<uint32_t>(TaskHolder::kNoSerial));
  st32(self + TaskHolder::kInstance, 0);
  st32(self + TaskHolder::kInstanceRef, 0);
  st32(self + TaskHolder::kDescriptor, descriptor);
  st32(self + MenuHolder::kDescriptor2, descriptor);
  st32(self + MenuHolder::kItemCount, c.arg(2));
  st32(self + MenuHolder::kItems, c.arg(1));
  stf32(self + MenuHolder::kLayoutWidth, 640.0f);
  stf32(self + MenuHolder::kLayoutHeight, 480.0f);
  st32(self + MenuHolder::kStyle, 3);
  c.g_eax = self;
  c.ret(12);
}

// The menu screen, with the menu's parameters copied in on every call; EAX = the task or 0.
GUEST_FUNCTION(0x14350, MenuHolder_Instantiate) {
  uint32_t self = c.g_ecx;
  uint32_t task = task_holder_obtain(c, site, self);
  if (task != 0) {
    st32(task + MenuScreen::kItems, ld32(self + MenuHolder::kItems));
    st32(task + MenuScreen::kItemCount, ld32(self + MenuHolder::kItemCount));
    st32(task + MenuScreen::kLayoutHeight, ld32(self + MenuHolder::kLayoutHeight));
    st32(task + MenuScreen::kLayoutWidth, ld32(self + MenuHolder::kLayoutWidth));
    st32(task + MenuScreen::kStyle, ld32(self + MenuHolder::kStyle));
  }
  c.g_eax = task;
  c.ret(0);
}

// (menu): the item screen, told its menu and item flags, then given the holder's settings.
GUEST_FUNCTION(0x142C0, MenuItemHolder_Instantiate) {
  uint32_t self = c.g_ecx;
  uint32_t menu = c.arg(0);
  c.call_this(site(1), TaskHolder_GetOrCreate, self);
  uint32_t item = c.g_eax;
  if (item != 0) {
    st32(item + MenuItemScreen::kMenu, menu);
    st32(item + MenuItemScreen::kItemFlags, ld32(self + MenuItemHolder::kItemFlags));
    c.vcall(site(2), item, MenuItemScreen::kTakeSettingsSlot, self);
  }
  c.g_eax = item;
  c.ret(4);
}

// Methods that do nothing (two separate guest functions without arguments, one with one).
GUEST_FUNCTION(0x1438C, EmptyMethod) { c.ret(0); }
GUEST_FUNCTION(0x14988, EmptyMethod_14988) { c.ret(0); }
GUEST_FUNCTION(0x14488, EmptyMethod1) { c.ret(4); }

// Virtual slot 0 of the front end's task classes: EAX = the class's descriptor.
GUEST_FUNCTION(0x12090, TaskClass_GetDescriptor_12090) {
  task_class_answer(c, guest_data::ClassDescriptor_2EE678);
}
GUEST_FUNCTION(0x128C0, TaskClass_GetDescriptor_128C0) {
  task_class_answer(c, guest_data::ClassDescriptor_2EE668);
}
GUEST_FUNCTION(0x12A40, PromptTask_GetDescriptor) {
  task_class_answer(c, guest_data::PromptTask_ClassDescriptor);
}
GUEST_FUNCTION(0x12B70, TaskClass_GetDescriptor_12B70) {
  task_class_answer(c, guest_data::ClassDescriptor_2EE688);
}
GUEST_FUNCTION(0x12C10, FrontEndPanel_GetDescriptor) {
  task_class_answer(c, guest_data::FrontEndPanel_ClassDescriptor);
}
GUEST_FUNCTION(0x12E20, TaskClass_GetDescriptor_12E20) {
  task_class_answer(c, guest_data::ClassDescriptor_2EE6A8);
}
GUEST_FUNCTION(0x13030, TaskClass_GetDescriptor_13030) {
  task_class_answer(c, guest_data::ClassDescriptor_2EE6B8);
}
GUEST_FUNCTION(0x132C0, TaskClass_GetDescriptor_132C0) {
  task_class_answer(c, guest_data::ClassDescriptor_2EE6C8);
}
GUEST_FUNCTION(0x13560, TaskClass_GetDescriptor_13560) {
  task_class_answer(c, guest_data::ClassDescriptor_2EE6D8);
}
GUEST_FUNCTION(0x13770, TaskClass_GetDescriptor_13770) {
  task_class_answer(c, guest_data::ClassDescriptor_2EE6F8);
}
GUEST_FUNCTION(0x14D40, TaskClass_GetDescriptor_14D40) {
  task_class_answer(c, guest_data::ClassDescriptor_33627C);
}
GUEST_FUNCTION(0x14DD0, TaskClass_GetDescriptor_14DD0) {
  task_class_answer(c, guest_data::ClassDescriptor_33626C);
}
GUEST_FUNCTION(0x14E70, TaskClass_GetDescriptor_14E70) {
  task_class_answer(c, guest_data::ClassDescriptor_2EF00C);
}
GUEST_FUNCTION(0x14F10, TaskClass_GetDescriptor_14F10) {
  task_class_answer(c, guest_data::ClassDescriptor_2EF0CC);
}
GUEST_FUNCTION(0x14F30, TaskClass_GetDescriptor_14F30) {
  task_class_answer(c, guest_data::ClassDescriptor_2EF0DC);
}
GUEST_FUNCTION(0x14FC0, TaskClass_GetDescriptor_14FC0) {
  task_class_answer(c, guest_data::ClassDescriptor_2EF01C);
}

// Create functions: EAX = the new object or 0.
GUEST_FUNCTION(0x12A50, GameStartTask_Create) {
  c.g_eax = task_create(c, site, TaskCreateSize::kGameStartTask, guest_addr::GameStartTask_ctor, 0);
  c.ret(0);
}
GUEST_FUNCTION(0x12AB0, FrontEndRoot_Create) {
  c.g_eax = task_create(c, site, TaskCreateSize::kFrontEndRoot, guest_addr::FrontEndRoot_ctor, 0);
  c.ret(0);
}
GUEST_FUNCTION(0x13240, TaskSequence_Create) {
  c.g_eax = task_create(c, site, TaskCreateSize::kTaskSequence, guest_addr::TaskSequence_ctor, 0);
  c.ret(0);
}
GUEST_FUNCTION(0x136A0, PromptTask_Create) {
  c.g_eax = task_create(c, site, TaskCreateSize::kPromptTask, guest_addr::PromptTask_ctor, 0);
  c.ret(0);
}
GUEST_FUNCTION(0x13860, PackageTask_Create) {
  c.g_eax = task_create(c, site, TaskCreateSize::kPackageTask, guest_addr::PackageTask_ctor, 0);
  c.ret(0);
}
GUEST_FUNCTION(0x138C0, FrontEndScreen_Create) {
  c.g_eax =
      task_create(c, site, TaskCreateSize::kFrontEndScreen, guest_addr::FrontEndScreen_ctor, 0);
  c.ret(0);
}
GUEST_FUNCTION(0x13920, PlainScreenA_Create) {
  c.g_eax = task_create(c, site, TaskCreateSize::kPlainScreenA, guest_addr::ScreenObjectA_ctor,
                        guest_data::PlainScreenA_vtable);
  c.ret(0);
}
GUEST_FUNCTION(0x13990, TimedScreen_Create) {
  c.g_eax = task_create(c, site, TaskCreateSize::kTimedScreen, guest_addr::ScreenObjectA_ctor,
                        guest_data::TimedScreen_vtable);
  c.ret(0);
}
GUEST_FUNCTION(0x13B50, StorageCheckScreen_Create) {
  c.g_eax = task_create(c, site, TaskCreateSize::kStorageCheckScreen, guest_addr::ScreenObject_ctor,
                        guest_data::StorageCheckScreen_vtable);
  c.ret(0);
}

// The task sequence over the start-up table, pausing 30 frames between steps.
GUEST_FUNCTION(0x13610, IntroSequence_Create) {
  uint32_t object = task_create(c, site, TaskCreateSize::kIntroSequence,
                                guest_addr::TaskSequence_ctor, guest_data::IntroSequence_vtable);
  if (object != 0) {
    st32(object + TaskSequence::kTable, guest_data::OwnedObjectArray);
    st32(object + TaskSequence::kCount, IntroSequence::kSteps);
    st32(object + IntroSequence::kPause, IntroSequence::kPauseFrames);
  }
  c.g_eax = object;
  c.ret(0);
}
