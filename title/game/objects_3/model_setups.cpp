// Set-ups that attach a model and join a group, and the contact event handed on to the active
// character.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_3/objects_3.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"

namespace {

// Sets the set-up or update result in EAX and returns with no stack arguments to remove. It has to
// be the last step of a path.
void setup_answer(GuestContext& c, uint32_t v) {
  c.g_eax = v;
  c.ret(0);
}

// Prepares the event block shared by both message senders. Just these two words are written here.
void model_event_block(uint32_t block) {
  st32(block + ModelSetups::kEventWord56, 0xFFFFFFFFu);
  st32(block + ModelSetups::kEventWord68, 0);
}

// ECX is read first because a guest call may overwrite it. Without a scene object the answer is
// 0xFFFFFFFF and nothing is attached; otherwise it is 2. slot37 decides whether the set-up-done
// slot is called.
void model_setup_grouped(GuestContext& c, GuestSite site, uint32_t model, uint32_t type, bool slot37) {
  uint32_t self = c.g_ecx;
  if (ld32(self + RegisteredObject::kSceneObject) == 0) {
    setup_answer(c, 0xFFFFFFFFu);
    return;
  }
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, model, type, 0u, 0u, 1u);
  // The pointer is read again after the attach call, and the group mask is skipped if it is now
  // null.
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) {
    c.icall_this(site(2), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager,
                 ModelSetups::kGroupMask);
  }
  if (slot37) c.vcall(site(3), self, PlacedSlots::kSetupDone, 0u, 0u);
  setup_answer(c, 2);
}

}  // namespace

GUEST_FUNCTION(0x57710, IdHolderObject_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene == 0) {
    setup_answer(c, 0xFFFFFFFFu);
    return;
  }
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  // A missing node or a zero word leaves the held ID as it was.
  if (node != 0 && ld32(node + PlacedParamWords::kWord52) != 0) {
    st32(self + ModelSetups::kHeldId, ld32(node + PlacedParamWords::kWord52));
  }
  st8(scene + ModelSetups::kRotationMode, ModelSetups::kRotationModeValue);
  st8(scene + PlacedScene::kTransformValid, 0);
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, ModelSetups::kIdModel, 0u, 0u, 0u, 1u);
  // The scale becomes (3, 3, 3, 0). It is written after the model is attached, so the transform's
  // valid byte is cleared a second time.
  for (uint32_t k : {Vec4::kX, Vec4::kY, Vec4::kZ}) st32(scene + ModelSetups::kSceneScale + k, ModelSetups::kScaleBits);
  st32(scene + ModelSetups::kSceneScale + Vec4::kW, 0);
  st8(scene + PlacedScene::kTransformValid, 0);
  c.vcall(site(2), self, PlacedSlots::kSetupDone, 0u, 0u);
  setup_answer(c, 2);
}

GUEST_FUNCTION(0x57790, SetupModel020000E1) { model_setup_grouped(c, site, ModelSetups::kModelE1, 0, true); }

GUEST_FUNCTION(0x57850, SetupModel020000E2) {
  model_setup_grouped(c, site, ModelSetups::kModelE2, ModelSetups::kModelE2Type, false);
}

// Answers 2 with or without contact. The strike word is requested only after contact is reported.
GUEST_FUNCTION(0x577E0, ContactEventUpdate) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) {
    // The same block goes to the contact test and then into the message, so it must outlive both
    // calls.
    GuestLocal block(c, ModelSetups::kEventSize);
    model_event_block(block.addr());
    c.icall_cdecl(site(1), guest_addr::Object_TouchesActiveCharacter, scene, block.addr());
    if (c.al() != 0) {
      c.vcall(site(2), self, ModelSetups::kSlotStrikeWord);
      uint32_t word = c.g_eax;
      c.vcall(site(3), ld32(guest_data::ActiveCharacter), ModelSetups::kSlotMessage, ModelSetups::kMessage, 0u, 1u,
              block.addr(), word, 0u);
    }
  }
  setup_answer(c, 2);
}

// thiscall (one word, not read), pops 4; EAX = 1. Without an active character nothing is sent
// (the title's own code would call through a null object here).
GUEST_FUNCTION(0x57A80, MessageActiveCharacter) {
  uint32_t self = c.g_ecx;
  {
    // The inner braces end the block's lifetime before c.ret, as the if body does in
    // ContactEventUpdate.
    GuestLocal block(c, ModelSetups::kEventSize);
    model_event_block(block.addr());
    c.vcall(site(1), self, ModelSetups::kSlotStrikeWord);
    uint32_t word = c.g_eax;
    // Read after the strike-word call, so that call is made even when there is no character. The
    // final 1 distinguishes this message from the 0 sent on contact.
    uint32_t character = ld32(guest_data::ActiveCharacter);
    if (character != 0) {
      c.vcall(site(2), character, ModelSetups::kSlotMessage, ModelSetups::kMessage, 0u, 1u, block.addr(), word, 1u);
    }
  }
  c.g_eax = 1;
  c.ret(4);
}
