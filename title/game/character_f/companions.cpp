// The two breakable companion classes beside character F: their creators, the type-descriptor
// getters, the model builders, the view selection by the current camera and the break and burst.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_f/character_f.h"
#include "title/game/character_f/character_f_steps.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_world_entities_4.h"

namespace {

namespace P = ParamBlockObject;
namespace N = ParamBlockObjectNode;

// The allocation and construction of one class. The guest runs it inside the compiler's exception
// frame so that a failure gives the block back; no document gives that frame's handler, so it
// stays out.
void param_block_object_create(GuestContext& c, const GuestSite& site, uint32_t vtable) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, P::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  c.icall_this(site(2), guest_addr::GameObject_Construct, block);
  st32(block, vtable);
  c.icall_this(site(3), guest_addr::ObjectParamBlock_ctor, block + P::kParamBlock);
  c.g_eax = block;
  c.ret(0);
}

int32_t param_block_object_min100(uint32_t at) {
  int32_t v = lds32(at);
  return v > P::kMostHits ? P::kMostHits : v;
}

void param_block_set_item_bit(uint32_t item, bool on) {
  uint8_t b = ld8(item + CharacterFItem::kFlags16);
  st8(item + CharacterFItem::kFlags16, on ? (b | CharacterFItem::kEnabled) : (b & ~CharacterFItem::kEnabled));
}

// The model rebuilt from the node with the keyed item attached disabled.
void param_block_build_model(GuestContext& c, const GuestSite& site, uint32_t scene, uint32_t node, uint32_t key) {
  c.icall_this(site(1), guest_addr::CreateModelForObject, scene, node);
  c.icall_this(site(2), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, P::kGroupMask);
  c.icall_this(site(3), guest_addr::ResourceNode_FindTypeRecord, node);
  c.icall_cdecl(site(4), guest_addr::CreateItemForTypedRecord, c.g_eax, key);
  uint32_t item = c.g_eax;
  if (item != 0) {
    c.icall_this(site(5), guest_addr::SceneObject_Attach, scene, item);
    param_block_set_item_bit(item, false);
  }
}

// The node's replacement item, attached as created, when the node names one.
void param_block_attach_broken_item(GuestContext& c, uint32_t ret_indexed, uint32_t ret_type, uint32_t ret_route,
                                    uint32_t ret_attach, uint32_t scene, uint32_t node) {
  uint32_t id = ld32(node + N::kBrokenItem);
  if (id == 0 || id == P::kNoItem) return;
  c.icall_this(ret_indexed, guest_addr::ResourceNode_GetIndexedRecord, node);
  if (c.g_eax == 0) return;
  c.icall_this(ret_type, guest_addr::ResourceNode_FindTypeRecord, node);
  c.icall_cdecl(ret_route, guest_addr::CreateItemForTypedRecord, c.g_eax, id);
  uint32_t item = c.g_eax;
  if (item != 0) c.icall_this(ret_attach, guest_addr::SceneObject_Attach, scene, item);
}

uint32_t param_block_current_camera() {
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  return owner != 0 ? ld32(owner + ParamBlockObjectCamera::kOwnerCamera) : 0;
}

bool param_block_camera_aiming(uint32_t camera) {
  return ld32(camera + ParamBlockObjectCamera::kType) == P::kCameraAiming &&
         ld32(camera + ParamBlockObjectCamera::kViewValid) != 0;
}

}  // namespace

GUEST_FUNCTION(0x122F40, ParamBlockObjectA_Create) {
  param_block_object_create(c, site, guest_data::ParamBlockObjectA_vtable);
}

GUEST_FUNCTION(0x122FC0, ParamBlockObjectA_CreateForwarder) { ParamBlockObjectA_Create(); }

GUEST_FUNCTION(0x122FD0, ParamBlockObjectB_Create) {
  param_block_object_create(c, site, guest_data::ParamBlockObjectB_vtable);
}

GUEST_FUNCTION(0x123050, ParamBlockObjectB_CreateForwarder) { ParamBlockObjectB_Create(); }

GUEST_FUNCTION(0x122E10, TypeDescriptorGetter_31DA44) {
  c.g_eax = guest_data::TypeDescriptor_31DA44;
  c.ret(0);
}

GUEST_FUNCTION(0x122E20, TypeDescriptorGetter_31DA54) {
  c.g_eax = guest_data::TypeDescriptor_31DA54;
  c.ret(0);
}

GUEST_FUNCTION(0x122EA0, TypeDescriptorGetter_31DA34) {
  c.g_eax = guest_data::TypeDescriptor_31DA34;
  c.ret(0);
}

// One unread argument; EAX = 2, or -1 without a scene object or resource node.
GUEST_FUNCTION(0x122330, ParamBlockObject_BuildModelWithItem239) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + P::kSceneObject);
  uint32_t node = ld32(self + P::kResourceNode);
  if (scene == 0 || node == 0) {
    c.g_eax = P::kNoModel;
    c.ret(4);
    return;
  }
  if ((ld32(self + P::kFlags) & P::kBroken) == 0) param_block_build_model(c, site, scene, node, P::kItem239);
  c.vcall(site(6), self, P::kSlotParams, self + P::kParamBlock);
  c.g_eax = P::kResult;
  c.ret(4);
}

// One unread argument; EAX = 2, or -1 without a scene object or resource node.
GUEST_FUNCTION(0x122440, ParamBlockObject_BuildModelWithItem235) {
  uint32_t self = c.g_ecx;
  st32(self + P::kFlags, ld32(self + P::kFlags) | P::kBurstModel);
  uint32_t scene = ld32(self + P::kSceneObject);
  uint32_t node = ld32(self + P::kResourceNode);
  if (scene == 0 || node == 0) {
    c.g_eax = P::kNoModel;
    c.ret(4);
    return;
  }
  int32_t limit = param_block_object_min100(node + N::kHits);
  int32_t count = static_cast<int32_t>(ld32(self + P::kFlags) & P::kCountMask);
  if (count < limit) {
    param_block_build_model(c, site, scene, node, P::kItem235);
  } else {
    param_block_attach_broken_item(c, site(6), site(7), site(8), site(9), scene, node);
  }
  c.vcall(site(10), self, P::kSlotParams, self + P::kParamBlock);
  c.g_eax = P::kResult;
  c.ret(4);
}

// One unread argument; EAX = 2. The body while the camera is not aiming, the item while it is.
GUEST_FUNCTION(0x1223B0, ParamBlockObject_SelectViewItem239) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + P::kSceneObject);
  uint32_t body = character_f_first_attachment(scene);
  c.icall_this(site(1), guest_addr::SceneObject_FindAttachmentByKey, scene, P::kItem239);
  uint32_t view = c.g_eax;
  uint32_t camera = 0;
  if (ld32(self + P::kResourceNode) != 0 && body != 0 && view != 0) camera = param_block_current_camera();
  if (camera != 0) {
    if (param_block_camera_aiming(camera)) {
      param_block_set_item_bit(body, false);
      param_block_set_item_bit(view, true);
      st8(view + CharacterFItem::kWorldValid, 0);
    } else {
      param_block_set_item_bit(body, true);
      st8(body + CharacterFItem::kWorldValid, 0);
      param_block_set_item_bit(view, false);
    }
  }
  c.g_eax = P::kResult;
  c.ret(4);
}

// One unread argument; EAX = 2. As the 239 variant, left alone once broken; the body may be
// missing.
GUEST_FUNCTION(0x122540, ParamBlockObject_SelectViewItem235) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + P::kSceneObject);
  uint32_t node = ld32(self + P::kResourceNode);
  if (node != 0) {
    c.icall_this(site(1), guest_addr::SceneObject_FindAttachmentByKey, scene, ld32(node + N::kBrokenItem));
    if (c.g_eax == 0) {
      uint32_t body = character_f_first_attachment(scene);
      c.icall_this(site(2), guest_addr::SceneObject_FindAttachmentByKey, scene, P::kItem235);
      uint32_t view = c.g_eax;
      uint32_t camera = param_block_current_camera();
      if (camera != 0) {
        if (param_block_camera_aiming(camera)) {
          if (view != 0) {
            if (body != 0) param_block_set_item_bit(body, false);
            param_block_set_item_bit(view, true);
            st8(view + CharacterFItem::kWorldValid, 0);
          }
        } else {
          if (body != 0) {
            param_block_set_item_bit(body, true);
            st8(body + CharacterFItem::kWorldValid, 0);
          }
          if (view != 0) param_block_set_item_bit(view, false);
        }
      }
    }
  }
  c.g_eax = P::kResult;
  c.ret(4);
}

// One unread argument. Replaces the model once: the body and the item go, the node's object
// appears.
GUEST_FUNCTION(0x121550, ParamBlockObject_BreakWithItem239) {
  uint32_t self = c.g_ecx;
  if ((ld32(self + P::kFlags) & P::kBroken) == 0) {
    uint32_t scene = ld32(self + P::kSceneObject);
    // Without a scene object there are no attachments to destroy and no position to read (the
    // title would read through a null pointer).
    if (scene != 0) {
      uint32_t body = character_f_first_attachment(scene);
      if (body != 0) c.icall_this(site(1), guest_addr::SceneObject_DestroyAttachment, scene, body);
      c.icall_this(site(2), guest_addr::SceneObject_FindAttachmentByKey, scene, P::kItem239);
      uint32_t view = c.g_eax;
      if (view != 0) c.icall_this(site(3), guest_addr::SceneObject_DestroyAttachment, scene, view);
      uint32_t node = ld32(self + P::kResourceNode);
      if (node != 0) {
        character_f_spawn(c, site(4), ld32(node + N::kSpawnType), ld32(node + N::kSpawnId),
                          scene + CharacterFScene::kPosition);
      }
    }
    st32(self + P::kFlags, ld32(self + P::kFlags) | P::kBroken);
  }
  c.ret(4);
}

// One unread argument; one hit per call: a hit object at the active character, the break once the
// count reaches the node's limit, and debris while the node asks for it.
GUEST_FUNCTION(0x121610, ParamBlockObject_StepBurstWithItem235) {
  namespace D = DebrisRecord;
  uint32_t self = c.g_ecx;
  st32(self + P::kFlags, ld32(self + P::kFlags) & P::kKeepLowByte);
  uint32_t node = ld32(self + P::kResourceNode);
  if (node == 0) {
    c.ret(4);
    return;
  }
  uint32_t active_scene = ld32(ld32(guest_data::ActiveCharacter) + CharacterF::kSceneObject);
  uint32_t at = active_scene + CharacterFScene::kPosition;
  character_f_spawn(c, site(1), P::kHitType, P::kHitId, at);
  int32_t limit = param_block_object_min100(node + N::kHits);
  int32_t debris = param_block_object_min100(node + N::kDebris);
  int32_t count = static_cast<int32_t>(ld32(self + P::kFlags) & P::kCountMask);
  if (count > limit) {
    c.ret(4);
    return;
  }
  if (count == limit) {
    uint32_t scene = ld32(self + P::kSceneObject);
    uint32_t body = character_f_first_attachment(scene);
    if (body != 0) c.icall_this(site(2), guest_addr::SceneObject_DestroyAttachment, scene, body);
    c.icall_this(site(3), guest_addr::SceneObject_FindAttachmentByKey, scene, P::kItem235);
    uint32_t view = c.g_eax;
    if (view != 0) c.icall_this(site(4), guest_addr::SceneObject_DestroyAttachment, scene, view);
    param_block_attach_broken_item(c, site(5), site(6), site(7), site(8), scene, node);
    character_f_spawn(c, site(9), ld32(node + N::kSpawnType), ld32(node + N::kSpawnId), at);
  }
  if (debris == 0) {
    c.ret(4);
    return;
  }
  {
    GuestLocal rec(c, D::kSize, 4);
    GuestVec4{rec + D::kPosition}.copy_from(GuestVec4{at});
    stf32(rec + D::kFloat32, 0.0f);
    stf32(rec + D::kFloat36, 0.3f);
    stf32(rec + D::kScale, 1.0f);
    stf32(rec + D::kFloat44, 0.5f);
    c.icall_this(site(10), guest_addr::Random_Float, guest_data::GameRandomSeed);
    double r = c.fpop();
    double h = c.fprec(static_cast<double>(ldf32(active_scene + CharacterFScene::kYaw)) +
                       c.fprec_mul(r, ldf32(guest_data::FloatQuarterPi)));
    h = c.fprec(h - ldf32(guest_data::Float_3090CC));
    h = c.fprec(h + ldf32(guest_data::FloatPi));
    stf32(rec + D::kHeading, static_cast<float>(h));
    st32(rec + D::kSpin, D::kSpinBits);
    st32(rec + D::kWord56, 0);
    st32(rec + D::kSecondaryId, 0);
    st16(rec + D::kCount, static_cast<uint16_t>(debris));
    st16(rec + D::kKind, D::kKindValue);
    c.icall_this(site(11), guest_addr::RecordPool_Add, guest_data::RecordPool, rec.addr());
  }
  st32(self + P::kFlags, ld32(self + P::kFlags) + 1);
  c.ret(4);
}
