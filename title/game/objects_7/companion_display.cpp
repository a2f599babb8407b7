// The NPC's companion display: construction with its view, the spawn at the NPC, the set-up that
// binds the view and starts the growth, the view placed after the NPC and the camera, the view
// distance from the NPC's model, the marker point, and the growing and shrinking scale.
#include <bit>

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_7/companion_display.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_7.h"

namespace {

namespace Display = NpcCompanionDisplay;
namespace View = NpcCompanionView;

// Writes one factor to x, y and z and zero to w, then clears the world-valid flag, since a world
// transform derived from the old scale no longer holds. The scene address must be nonzero, because
// it is written without a test.
void display_set_scale(uint32_t self, uint32_t scene, float s) {
  stf32(scene + SceneNode::kScale + Vec4::kX, s);
  stf32(scene + SceneNode::kScale + Vec4::kY, s);
  stf32(scene + SceneNode::kScale + Vec4::kZ, s);
  stf32(scene + SceneNode::kScale + Vec4::kW, 0.0f);
  st8(scene + SceneNode::kWorldValid, 0);
  (void)self;
}

// Clears first and sets second, so a bit named in both ends up set. kScaleStates covers the bits
// other than growing and shrinking; callers pass its complement, 0xC0000000, to drop both states
// and keep the rest.
void display_set_mode(uint32_t self, uint32_t clear, uint32_t set) {
  st32(self + Display::kMode, (ld32(self + Display::kMode) & ~clear) | set);
}

// Resolves the stored serial ID at each use instead of keeping a pointer to the NPC. ID 0 means
// none and skips the lookup; otherwise the lookup's answer is returned as it is, so callers test
// for 0.
uint32_t display_npc(GuestContext& c, uint32_t ret, uint32_t self) {
  uint32_t id = ld32(self + Display::kNpc);
  if (id == 0) return 0;
  c.icall_this(ret, guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, id, 0u);
  return c.g_eax;
}

}  // namespace

// Builds the base, then the view member, storing each derived vtable after the matching base
// constructor has run. Mode, NPC, distance and scale are not set here; Init does that.
GUEST_FUNCTION(0x91260, NpcCompanionDisplay_Construct) {
  uint32_t self = c.g_ecx;
  uint32_t eh = guest_eh_link(c, guest_addr::NpcCompanionDisplay_Construct_Unwind);
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  // From here the base exists, so an exception in the view's constructor must unwind it.
  guest_eh_set_state(eh, 0);
  st32(self, guest_data::NpcCompanionDisplay_vtable);
  uint32_t view = self + Display::kView;
  c.icall_this(site(2), guest_addr::RenderTextureView_Construct, view);
  st32(view, guest_data::NpcCompanionView_vtable);
  st32(view + View::kRect + ViewRect::kWidth, View::kPictureSize);
  st32(view + View::kRect + ViewRect::kHeight, View::kPictureSize);
  st32(view + View::kRect + ViewRect::kX, 0);
  st32(view + View::kRect + ViewRect::kY, 0);
  st32(view + View::kWidth, View::kPictureSize);
  st32(view + View::kHeight, View::kPictureSize);
  st32(view + View::kWord120, View::kConstructWord);
  guest_eh_unlink(c, eh);
  c.g_eax = self;
  c.ret(0);
}

// If the allocation returns 0, construction is skipped and 0 is returned. State 0 covers the time
// between allocation and finished construction, when the unwind handler is responsible for the
// memory.
GUEST_FUNCTION(0x91370, NpcCompanionDisplay_Create) {
  uint32_t eh = guest_eh_link(c, guest_addr::NpcCompanionDisplay_Create_Unwind);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, Display::kSize, 0u);
  uint32_t self = c.g_eax;
  guest_eh_set_state(eh, 0);
  if (self != 0) c.call_this(site(2), NpcCompanionDisplay_Construct, self);
  guest_eh_unlink(c, eh);
  c.g_eax = self;
  c.ret(0);
}

GUEST_ENTRY(0x913D0, NpcCompanionDisplay_Create_Entry913D0, NpcCompanionDisplay_Create);

// Tears down in the reverse order of construction. State 0 keeps the base registered for unwinding
// while the view is destroyed; it becomes -1 before the base destructor runs, so the base cannot
// be destroyed twice.
GUEST_FUNCTION(0x91320, NpcCompanionDisplay_Destruct) {
  uint32_t self = c.g_ecx;
  uint32_t eh = guest_eh_link(c, guest_addr::NpcCompanionDisplay_Construct_Unwind);
  guest_eh_set_state(eh, 0);
  c.icall_this(site(1), guest_addr::RenderTextureView_Destruct, self + Display::kView);
  guest_eh_set_state(eh, -1);
  c.icall_this(site(2), guest_addr::GameObject_Destruct, self);
  guest_eh_unlink(c, eh);
  c.ret(0);
}

GUEST_FUNCTION(0x91300, NpcCompanionDisplay_DeletingDestruct) { deleting_dtor(c, site, NpcCompanionDisplay_Destruct); }

GUEST_FUNCTION(0x910B0, NpcCompanionView_DeletingDestruct) {
  deleting_dtor(c, site, guest_addr::PictureSurface_Destruct);
}

GUEST_FUNCTION(0x912F0, NpcCompanionDisplay_GetTypeDescriptor) {
  c.g_eax = guest_data::NpcCompanionDisplay_TypeDescriptor;
  c.ret(0);
}

// Gives the fields their idle values: no mode bits, no NPC, distance 4 and scale 1. It touches
// only this object's fields, so the scene node's scale is unchanged until Setup or Update writes
// it.
GUEST_FUNCTION(0x90CC0, NpcCompanionDisplay_Init) {
  uint32_t self = c.g_ecx;
  st32(self + Display::kTypeId, 0);
  st32(self + Display::kVariantId, 0);
  st32(self + Display::kMode, 0);
  st32(self + Display::kNpc, 0);
  stf32(self + Display::kDistance, Display::kDefaultDistance);
  stf32(self + Display::kScale, 1.0f);
  c.g_eax = 2;
  c.ret(0);
}

// Replaces shrinking with growing and shows the object. The scale is left alone, so a display
// called back halfway through shrinking grows on from its present size.
GUEST_FUNCTION(0x90D20, NpcCompanionDisplay_Appear) {
  uint32_t self = c.g_ecx;
  display_set_mode(self, ~Display::kScaleStates, Display::kGrowing);
  c.vcall(site(1), self, Display::kSlotShow, 1u);
  c.ret(0);
}

// Only starts the shrinking. The object stays visible until Update reaches the smallest size and
// hides it.
GUEST_FUNCTION(0x90D50, NpcCompanionDisplay_Disappear) {
  display_set_mode(c.g_ecx, ~Display::kScaleStates, Display::kShrinking);
  c.ret(0);
}

// Marks the display so that the next Update returns -1, then jumps to the view's detach with ECX
// set to the view. As this is a jump and not a call, the detach returns straight to the caller,
// and there is no return here.
GUEST_FUNCTION(0x90D00, NpcCompanionDisplay_Retire) {
  uint32_t self = c.g_ecx;
  display_set_mode(self, 0, Display::kRetired);
  c.g_ecx = self + Display::kView;
  c.ijump(guest_addr::RenderTextureView_Detach);
}

// Tries the NPC's marker point first and uses its height directly. Failing that, it takes the
// height of a second point times a factor: 1.5 with a factor of 3 gives 4.5. If the NPC or both
// points are missing, the default of 4 written beforehand stands.
GUEST_FUNCTION(0x90D70, NpcCompanionDisplay_UpdateViewDistance) {
  uint32_t self = c.g_ecx;
  uint32_t npc = display_npc(c, site(1), self);
  stf32(self + Display::kDistance, Display::kDefaultDistance);
  // The title reads the NPC's scene object unchecked; without one the distance stays.
  uint32_t scene = npc != 0 ? ld32(npc + RegisteredObject::kSceneObject) : 0;
  if (scene != 0) {
    GuestLocal buf(c, Display::kQueryRecordSize);
    c.icall_this(site(2), guest_addr::SceneObject_QueryAttachments, scene, Display::kMarkerPoint, buf.addr(),
                 Display::kDistanceQueryFlags, 0u);
    if (c.g_eax != 0) {
      // Copies the raw bits, so this height is stored without any rounding; the other branch
      // multiplies and rounds to a float.
      st32(self + Display::kDistance, ld32(buf.addr() + Vec4::kY));
    } else {
      c.icall_this(site(3), guest_addr::SceneObject_QueryAttachments, scene, Display::kDistancePoint, buf.addr(),
                   Display::kDistanceQueryFlags, 0u);
      if (c.g_eax != 0) {
        stf32(self + Display::kDistance,
              static_cast<float>(c.fprec_mul(ldf32(buf.addr() + Vec4::kY), ldf32(guest_data::Float_3090D0))));
      }
    }
  }
  c.ret(0);
}

// Places the view vector on a circle of radius d around the vertical axis, as (-d sin a, 0, -d cos
// a), with half of d as the depth. Distance 2 and angle 0 give (0, 0, -2) and depth 1. The angle
// is 0 without an NPC scene object and the NPC's yaw without the follow bit.
GUEST_FUNCTION(0x90E90, NpcCompanionDisplay_PlaceView) {
  uint32_t self = c.g_ecx;
  float a = 0.0f;
  uint32_t npc = display_npc(c, site(1), self);
  uint32_t scene = npc != 0 ? ld32(npc + RegisteredObject::kSceneObject) : 0;
  if (scene != 0) {
    float yaw = ldf32(scene + SceneNode::kRotation + Vec4::kY);
    a = yaw;
    uint32_t mode = ld32(self + Display::kMode);
    if ((mode & Display::kFollow) != 0) {
      // Follow subtracts the wrapped difference between bearing and yaw. With yaw 0.5, bearing
      // 0.75 and camera heading 1, the angle is 1 - 0.25 = 0.75; without the camera-relative bit
      // it is 0.5 - 0.25 = 0.25.
      float rel = static_cast<float>(c.fprec_sub(ldf32(npc + Display::kNpcBearing), yaw));
      c.icall_cdecl(site(2), guest_addr::WrapAngle, rel);
      // The result comes back on the x87 stack and must be popped before the heading call pushes
      // its own.
      double b = c.fpop();
      double x = yaw;
      uint32_t owner = ld32(guest_data::CameraOwnerPtr);
      uint32_t camera = owner != 0 ? ld32(owner + CompanionCamera::kOwnerCamera) : 0;
      // Needs both the bit and a camera; with either missing, x remains the NPC's yaw.
      if ((mode & Display::kCameraRelative) != 0 && camera != 0) {
        c.icall_this(site(3), guest_addr::Camera_ViewHeading, camera);
        x = c.fpop();
      }
      a = static_cast<float>(c.fprec_sub(x, b));
    }
  }
  double d = ldf32(self + Display::kDistance);
  uint32_t view = self + Display::kView;
  stf32(view + View::kDepth, static_cast<float>(c.fprec_mul(d, ldf32(guest_data::FloatHalf))));
  stf32(view + View::kVector + Vec4::kY, 0.0f);
  stf32(view + View::kVector + Vec4::kW, 0.0f);
  stf32(view + View::kVector + Vec4::kX, -static_cast<float>(c.fprec_mul(d, x87_step::fsin(c, a))));
  stf32(view + View::kVector + Vec4::kZ, -static_cast<float>(c.fprec_mul(d, x87_step::fcos(c, a))));
  c.ret(0);
}

// Asks the display's own scene object, not the NPC's. Without a scene object or a matching point
// the answer is (0, 2, 0, 0). The output is written once, after the query, and its address is
// returned in EAX.
GUEST_FUNCTION(0x90E00, NpcCompanionDisplay_GetMarkerPoint) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  float v[4] = {0.0f, ldf32(guest_data::FloatTwo), 0.0f, 0.0f};
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) {
    GuestLocal buf(c, Display::kQueryRecordSize);
    c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments, scene, Display::kMarkerPoint, buf.addr(),
                 Display::kMarkerQueryFlags, 0u);
    if (c.g_eax != 0) {
      for (uint32_t k = 0; k < 4; ++k) v[k] = ldf32(buf.addr() + 4 * k);
    }
  }
  GuestVec4{out}.store({{v[0], v[1], v[2], v[3]}});
  c.g_eax = out;
  c.ret(4);
}

// EAX = the serial ID of the new companion, or 0.
GUEST_FUNCTION(0x911B0, NpcCompanionDisplay_Spawn) {
  uint32_t npc = c.arg(0), type = c.arg(1), variant = c.arg(2);
  uint32_t scene = ld32(npc + RegisteredObject::kSceneObject);
  uint32_t obj;
  {
    // The factory takes addresses, so position and rotation are copied to guest stack memory. The
    // block ends before the function returns, which releases both copies first.
    GuestLocal p(c, Vec4::kSize), r(c, Vec4::kSize);
    GuestVec4{p.addr()}.copy_from(GuestVec4{scene + SceneNode::kPosition});
    GuestVec4{r.addr()}.copy_from(GuestVec4{scene + SceneNode::kRotation});
    c.icall_this(site(1), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, Display::kFactoryKey41,
                 Display::kFactoryKey42, p.addr(), r.addr(), 0u);
    obj = c.g_eax;
  }
  if (obj == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  c.call_this(site(2), NpcCompanionDisplay_Setup, obj, npc, type, variant);
  c.g_eax = ld32(obj + RegisteredObject::kSerialId);
  c.ret(0);
}

// The order matters. The NPC's ID must be stored before the distance and view calls look it up,
// the follow bits must be set before the view is placed, and the distance must be known because it
// scales the view vector.
GUEST_FUNCTION(0x910D0, NpcCompanionDisplay_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t npc = c.arg(0), type = c.arg(1), variant = c.arg(2);
  st32(self + Display::kVariantId, variant);
  st32(self + Display::kTypeId, type);
  st32(self + Display::kNpc, ld32(npc + RegisteredObject::kSerialId));
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, variant, type, 0u, 0u, 0u);
  uint32_t view = self + Display::kView;
  c.icall_this(site(2), guest_addr::RenderTextureView_CreateSurface, view);
  c.icall_this(site(3), guest_addr::RenderTextureView_AttachToObject, view, ld32(self + RegisteredObject::kSceneObject),
               Display::kViewKey, npc);
  st32(view + View::kWord120, View::kSetupWord);
  display_set_mode(self, 0, Display::kFollow | Display::kCameraRelative);
  c.call_this(site(4), NpcCompanionDisplay_UpdateViewDistance, self);
  c.call_this(site(5), NpcCompanionDisplay_PlaceView, self);
  // Set in both the field and the scene node, so the object is already small when it is shown and
  // not at full size until the first Update.
  stf32(self + Display::kScale, Display::kSmallScale);
  display_set_scale(self, ld32(self + RegisteredObject::kSceneObject), Display::kSmallScale);
  display_set_mode(self, ~Display::kScaleStates, Display::kGrowing);
  c.vcall(site(6), self, Display::kSlotShow, 1u);
  c.ret(12);
}

// EAX = 2, or -1 once retired.
GUEST_FUNCTION(0x90F80, NpcCompanionDisplay_Update) {
  uint32_t self = c.g_ecx;
  if ((ld32(self + Display::kMode) & Display::kRetired) != 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  // Repeated at each update so that the view keeps up with the NPC's turning and the camera.
  if ((ld32(self + Display::kMode) & Display::kFollow) != 0) c.call_this(site(1), NpcCompanionDisplay_PlaceView, self);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  double step = ldf32(guest_data::Float_2F0AA4);
  if ((ld32(self + Display::kMode) & Display::kGrowing) != 0) {
    float s = static_cast<float>(c.fprec_add(ldf32(self + Display::kScale), step));
    stf32(self + Display::kScale, s);
    // Written as "not less than", so a sum that overshoots ends the growth too, and the scale is
    // then pinned to exactly 1. With a step of 0.25, 0.5 becomes 0.75 and then 1.
    if (!(s < ldf32(guest_data::FloatOne))) {
      display_set_mode(self, Display::kGrowing, 0);
      stf32(self + Display::kScale, 1.0f);
    }
    display_set_scale(self, scene, ldf32(self + Display::kScale));
  }
  if ((ld32(self + Display::kMode) & Display::kShrinking) != 0) {
    float s = static_cast<float>(c.fprec_sub(ldf32(self + Display::kScale), step));
    stf32(self + Display::kScale, s);
    // Stops one step above zero, so a scale of zero or less is not put on the scene node. With a
    // step of 0.25, 0.5 becomes 0.25, which ends the shrinking: the scale is set to 0.05 for the
    // next growth and the object is hidden.
    if (s <= step) {
      display_set_mode(self, Display::kShrinking, 0);
      stf32(self + Display::kScale, Display::kSmallScale);
      c.vcall(site(2), self, Display::kSlotShow, 0u);
    }
    display_set_scale(self, scene, ldf32(self + Display::kScale));
  }
  c.g_eax = 2;
  c.ret(0);
}

