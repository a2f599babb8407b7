// The render-texture view: its surface, its attachment to a scene object's keyed array, the
// per-frame refresh of the watched object and the view set-up; and the viewport setter that turns
// an integer rectangle into the view record's float one.
#include "title/game/object_core/render_texture_view.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"

namespace {

// Reads the renderer pointer from its guest global on every call, so nothing here holds on to an
// older value between calls.
uint32_t rtv_renderer() { return ld32(guest_data::RendererObject); }

// The watched object's scene object, or 0 when the ID names no registered object.
uint32_t rtv_watched_scene(GuestContext& c, uint32_t ret, uint32_t self, uint32_t* object) {
  // Looks the object up by ID each time it is needed. The view stores no object pointer, so an
  // object that has left the registry comes back as 0 and not as a stale address.
  c.icall_this(ret, guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
               ld32(self + RenderTextureView::kWatchedId), 0u);
  *object = c.g_eax;
  // A registered object whose scene pointer is null also gives 0, so a non-zero result tells the
  // caller that both the object and its scene object exist.
  return c.g_eax != 0 ? ld32(c.g_eax + RegisteredObject::kSceneObject) : 0;
}

// Passes the float through the guest's identity call and pops the result off the x87 stack, which
// leaves that stack balanced. The debug prints need this widening because variadic arguments
// travel as doubles.
double rtv_as_double(GuestContext& c, uint32_t ret, float v) {
  c.icall_cdecl(ret, guest_addr::Float_Identity, v);
  return c.fpop();
}

}  // namespace

// (rect, fov): the integer rectangle as floats, then the view record's viewport.
GUEST_FUNCTION(0x29D80, View_SetViewportFromIntRect) {
  uint32_t self = c.g_ecx;
  uint32_t rect = c.arg(0);
  uint32_t fov = c.arg(1);
  {
    GuestLocal f(c, ViewRect::kSize, 4);
    // The integer and float rectangles share one layout, so the same offset serves both sides. The
    // load is signed, so an x of -8 becomes -8.0 and not a huge positive number.
    for (uint32_t k : {ViewRect::kX, ViewRect::kY, ViewRect::kWidth, ViewRect::kHeight}) {
      stf32(f + k, static_cast<float>(lds32(rect + k)));
    }
    // The field of view is passed on as raw float bits and is never converted. The local rectangle
    // lives only until the block closes, so it is valid for the length of this call.
    c.icall_this(site(1), guest_addr::ViewParams_SetViewport, self, f.addr(), fov);
  }
  c.ret(8);
}

// EAX = this.
GUEST_FUNCTION(0x2A370, RenderTextureView_Construct) {
  uint32_t self = c.g_ecx;
  // The base constructor has to run first: the vtable store and the OR into kBaseFlags below both
  // work on top of what it leaves behind.
  c.icall_this(site(1), guest_addr::Object2f0400_ctor, self);
  st32(self, guest_data::RenderTextureView_vtable);
  st32(self + RenderTextureView::kKey, 0xFFFFFFFFu);
  st32(self + RenderTextureView::kCreated, 0);
  st32(self + RenderTextureView::kScene, 0);
  // Zero and -1 both mean no watched object, but they act differently later: the guards in
  // UpdateTarget and SetupView test only for zero, so -1 still goes through the ID lookup.
  st32(self + RenderTextureView::kWatchedId, 0xFFFFFFFFu);
  st32(self + RenderTextureView::kSurface, 0);
  st32(self + RenderTextureView::kAttached, 0);
  st32(self + RenderTextureView::kSurfaceWidth, RenderTextureView::kSurfaceSize);
  st32(self + RenderTextureView::kSurfaceHeight, RenderTextureView::kSurfaceSize);
  // The rectangle covers the whole surface, 0, 0, 256, 256. Changing the surface size means
  // keeping this in step, since CreateSurface reads the two separately.
  uint32_t rect = self + RenderTextureView::kConsoleRect;
  st32(rect + ViewRect::kX, 0);
  st32(rect + ViewRect::kY, 0);
  st32(rect + ViewRect::kWidth, RenderTextureView::kSurfaceSize);
  st32(rect + ViewRect::kHeight, RenderTextureView::kSurfaceSize);
  st32(self + RenderTextureView::kFov, RenderTextureView::kFovBits);
  guest_fill32(self + RenderTextureView::kTargetOffset, 0u, 4);
  // The eye sits 2 units towards negative z from the target: with the target at (5, 1, 3),
  // SetupView places the eye at (5, 1, 1).
  uint32_t eye = self + RenderTextureView::kEyeOffset;
  st32(eye + Vec4::kX, 0);
  st32(eye + Vec4::kY, 0);
  st32(eye + Vec4::kZ, RenderTextureView::kEyeBackBits);
  st32(eye + Vec4::kW, 0);
  st32(self + RenderTextureView::kBaseWord120, RenderTextureView::kBaseWord120Value);
  // ORed in, so flag bits already set by the base survive.
  st32(self + RenderTextureView::kBaseFlags, ld32(self + RenderTextureView::kBaseFlags) | RenderTextureView::kBaseFlagsAdded);
  c.g_eax = self;
  c.ret(0);
}

// The surface released and the renderer item removed, then the base destructor.
GUEST_FUNCTION(0x29DC0, RenderTextureView_Destruct) {
  uint32_t self = c.g_ecx;
  // The vtable is put back first, so virtual calls made during the teardown resolve to this class.
  st32(self, guest_data::RenderTextureView_vtable);
  uint32_t surface = ld32(self + RenderTextureView::kSurface);
  if (surface != 0) {
    c.icall_this(site(1), guest_addr::RendererBase_ReleaseRecord, rtv_renderer(), surface);
    st32(self + RenderTextureView::kSurface, 0);
  }
  // Only CreateSurface adds the view to the renderer, and it raises kCreated when it does, so a
  // view that never got a surface has nothing to remove. The removal comes before the base
  // destructor, while the object is still whole.
  if (ld32(self + RenderTextureView::kCreated) != 0) {
    c.icall_this(site(2), guest_addr::RendererBase_RemoveItem, rtv_renderer(), self);
  }
  c.icall_this(site(3), guest_addr::Object2f0400_dtor, self);
  c.ret(0);
}

GUEST_FUNCTION(0x29F20, RenderTextureView_DeletingDestruct) { deleting_dtor(c, site, RenderTextureView_Destruct); }

// EAX = 1 when the surface was made and the view registered with the renderer.
GUEST_FUNCTION(0x29E40, RenderTextureView_CreateSurface) {
  uint32_t self = c.g_ecx;
  uint32_t answer = 0;
  if (self != 0) {
    // Only the low 16 bits of the width and height reach the renderer, so a stored 65536 would
    // arrive as 0.
    c.icall_this(site(1), guest_addr::RendererBase_AcquireRecord, rtv_renderer(),
                 static_cast<uint32_t>(ld16(self + RenderTextureView::kSurfaceWidth)),
                 static_cast<uint32_t>(ld16(self + RenderTextureView::kSurfaceHeight)), RenderTextureView::kSurfaceBits,
                 0u);
    uint32_t surface = c.g_eax;
    // Stored even when it is 0. On failure kCreated is left as it was, and a view that has never
    // had a surface then ignores attach, detach and bind.
    st32(self + RenderTextureView::kSurface, surface);
    if (surface != 0) {
      st32(self + RenderTextureView::kCreated, ld32(self + RenderTextureView::kCreated) + 1);
      c.icall_this(site(2), guest_addr::Console_SetRect, self, self + RenderTextureView::kConsoleRect);
      c.icall_this(site(3), guest_addr::Renderer_AddItem, rtv_renderer(), self);
      c.icall_this(site(4), guest_addr::RendererBase_RelinkItem, rtv_renderer(), self);
      answer = 1;
    }
  }
  c.g_eax = answer;
  c.ret(0);
}

// AL = 1: the surface becomes the drawing target while attached.
GUEST_FUNCTION(0x29EB0, RenderTextureView_BindSurface) {
  uint32_t self = c.g_ecx;
  // Both conditions are needed: kCreated says a surface was made, and kAttached that a scene
  // object currently uses it. The answer is 1 either way.
  if (ld32(self + RenderTextureView::kCreated) != 0 && ld32(self + RenderTextureView::kAttached) != 0) {
    c.icall_this(site(1), guest_addr::TextConsole_RequestCapture, self, ld32(self + RenderTextureView::kSurface));
  }
  c.set_al(1);
  c.ret(0);
}

// (scene, key, object): the surface handed to the scene object's keyed array under key.
GUEST_FUNCTION(0x2A180, RenderTextureView_AttachToObject) {
  uint32_t self = c.g_ecx;
  uint32_t scene = c.arg(0);
  uint32_t key = c.arg(1);
  uint32_t object = c.arg(2);
  // Without a surface nothing is recorded and the view stays detached; the caller gets no sign of
  // this.
  if (ld32(self + RenderTextureView::kCreated) != 0) {
    st32(self + RenderTextureView::kWatchedId, ld32(object + RegisteredObject::kSerialId));
    // Kept as a plain pointer, unlike the watched object. The scene object must stay alive until
    // Detach has run, because Detach writes through it.
    st32(self + RenderTextureView::kScene, scene);
    st32(self + RenderTextureView::kKey, key);
    // The pointer refers to the array embedded in the same scene object, so it needs no separate
    // release.
    st32(scene + TextureScene::kSubObject, scene + TextureScene::kKeyedArray);
    st16(scene + TextureScene::kRenderFlags, ld16(scene + TextureScene::kRenderFlags) | TextureScene::kHasSubObject);
    c.icall_this(site(1), guest_addr::KeyedArray16_SetRecord, scene + TextureScene::kKeyedArray, key,
                 ld32(self + RenderTextureView::kSurface));
    st32(self + RenderTextureView::kAttached, 1);
  }
  c.ret(12);
}

// The surface taken back from the scene object it was handed to.
GUEST_FUNCTION(0x2A1F0, RenderTextureView_Detach) {
  uint32_t self = c.g_ecx;
  if (ld32(self + RenderTextureView::kCreated) != 0) {
    uint32_t scene = ld32(self + RenderTextureView::kScene);
    // Nothing is written through a scene object that is not attached (a second detach).
    if (scene != 0) {
      st32(scene + TextureScene::kSubObject, scene + TextureScene::kKeyedArray);
      st16(scene + TextureScene::kRenderFlags, ld16(scene + TextureScene::kRenderFlags) | TextureScene::kHasSubObject);
      // Uses the stored key, so it must run before the key is reset to -1 below. The sub-object
      // pointer and its flag stay set afterwards.
      c.icall_this(site(1), guest_addr::KeyedArray16_RemoveKey, scene + TextureScene::kKeyedArray,
                   ld32(self + RenderTextureView::kKey));
    }
    // Back to the constructor's unattached values. The surface and kCreated are kept, so the view
    // can be attached again without another CreateSurface.
    st32(self + RenderTextureView::kKey, 0xFFFFFFFFu);
    st32(self + RenderTextureView::kScene, 0);
    st32(self + RenderTextureView::kWatchedId, 0xFFFFFFFFu);
    st32(self + RenderTextureView::kAttached, 0);
  }
  c.ret(0);
}

// The watched object's world matrix rebuilt, then the base's sequences advanced.
GUEST_FUNCTION(0x2A260, RenderTextureView_UpdateTarget) {
  uint32_t self = c.g_ecx;
  if (ld32(self + RenderTextureView::kCreated) != 0 && ld32(self + RenderTextureView::kWatchedId) != 0) {
    uint32_t object = 0;
    uint32_t scene = rtv_watched_scene(c, site(1), self, &object);
    if (scene != 0) {
      // The scene pointer was fetched before this call, and the steps below go on using that one.
      c.vcall(site(2), object, RenderTextureView::kSlotRefreshWatched);
      GuestLocal identity(c, Matrix4::kSize, 4);
      // Zeroes all sixteen words, then puts 1.0 on the diagonal, giving the identity matrix that
      // the build slot takes as its starting transform.
      guest_fill32(identity.addr(), 0u, Matrix4::kSize / 4);
      GuestMat4 m{identity.addr()};
      for (uint32_t i = 0; i < 4; ++i) m.set(i, i, 1.0f);
      // Bit 0 marks a rebuild in progress. The world matrix is marked invalid only when this call
      // sets the bit; if it was already set, kWorldValid is left alone.
      if ((ld16(scene + TextureScene::kFlags) & 1) == 0) {
        st16(scene + TextureScene::kFlags, ld16(scene + TextureScene::kFlags) | 1);
        st8(scene + TextureScene::kWorldValid, 0);
      }
      c.vcall(site(3), scene, TextureScene::kSlotBuildWorld, identity.addr(), scene + TextureScene::kParams);
      // A byte write is enough because bit 0 lies in the low byte; the upper eight flags are
      // untouched. For example 0x0104 becomes 0x0105 above and 0x0104 again here. The bit is
      // cleared even if it was set on entry.
      st8(scene + TextureScene::kFlags, ld8(scene + TextureScene::kFlags) & ~1u);
    }
  }
  // Runs on every call, with or without a surface or a watched object.
  c.icall_this(site(4), guest_addr::ScreenOwner_UpdateAttached, self);
  c.ret(0);
}

// The view record filled from the rectangle, the watched object and the offsets, then committed.
GUEST_FUNCTION(0x29F40, RenderTextureView_SetupView) {
  uint32_t self = c.g_ecx;
  uint32_t view = self + RenderTextureView::kView;
  // Stays 0 when there is no watched scene object. The viewport and half sizes are then still
  // written and the view committed, but target and eye keep their earlier values.
  uint32_t source = 0;
  if (ld32(self + RenderTextureView::kWatchedId) != 0) {
    uint32_t object = 0;
    source = rtv_watched_scene(c, site(1), self, &object);
  }
  {
    GuestLocal rect(c, ViewRect::kSize, 4);
    guest_copy(rect.addr(), self + RenderTextureView::kBaseRect, ViewRect::kSize);
    int32_t width = lds32(rect + ViewRect::kWidth);
    int32_t height = lds32(rect + ViewRect::kHeight);
    // The halving is done on integers and drops the remainder: a width of 257 gives 128.0, not
    // 128.5.
    float half_w = static_cast<float>(width / 2);
    float half_h = static_cast<float>(height / 2);
    // Read once, so every print below follows the same flags even if a call in between changes the
    // byte.
    uint8_t debug = ld8(view + TextureViewRecord::kDebugFlags);
    if ((debug & TextureViewRecord::kPrintHalf) != 0) {
      double a = rtv_as_double(c, site(2), half_w);
      double b = rtv_as_double(c, site(3), half_h);
      c.icall_cdecl(site(4), guest_addr::Debug_Printf, view, guest_data::TextDebugCentreFormat, a, b);
    }
    stf32(view + TextureViewRecord::kHalfWidth, half_w);
    stf32(view + TextureViewRecord::kHalfHeight, half_h);
    c.call_this(site(5), View_SetViewportFromIntRect, view, rect.addr(), ld32(self + RenderTextureView::kFov));
    if (source != 0) {
      float target[3], eye[3];
      const uint32_t axes[3] = {Vec4::kX, Vec4::kY, Vec4::kZ};
      for (int i = 0; i < 3; ++i) {
        uint32_t k = axes[i];
        // The sum is formed in double, rounded to the x87 precision in force, then to float.
        // Skipping the middle rounding could change the last bit of the result.
        target[i] = static_cast<float>(c.fprec(static_cast<double>(ldf32(source + SceneNode::kPosition + k)) +
                                               static_cast<double>(ldf32(self + RenderTextureView::kTargetOffset + k))));
        // Builds on the target already rounded to float, not on the wider sum, so the eye inherits
        // that rounding.
        eye[i] = static_cast<float>(c.fprec(static_cast<double>(target[i]) +
                                            static_cast<double>(ldf32(self + RenderTextureView::kEyeOffset + k))));
      }
      if ((debug & TextureViewRecord::kPrintSize) != 0) {
        c.icall_cdecl(site(6), guest_addr::Debug_Printf, view, guest_data::TextDebugSizeFormat,
                      static_cast<uint32_t>(static_cast<uint16_t>(width)),
                      static_cast<uint32_t>(static_cast<uint16_t>(height)));
      }
      // Keeps the low 16 bits of the width.
      st16(view + TextureViewRecord::kPixelWidth, static_cast<uint16_t>(width));
      st16(view + TextureViewRecord::kWord114, TextureViewRecord::kWord114Value);
      st8(view + TextureViewRecord::kByte116, 1);
      if ((debug & TextureViewRecord::kPrintTarget) != 0) {
        // Separate declarations fix the order of the conversions as x, y, z, w; written as call
        // arguments, their order would be unspecified.
        double x = rtv_as_double(c, site(7), target[0]), y = rtv_as_double(c, site(8), target[1]);
        double z = rtv_as_double(c, site(9), target[2]), w = rtv_as_double(c, site(10), 0.0f);
        c.icall_cdecl(site(11), guest_addr::Debug_Printf, view, guest_data::TextDebugTargetFormat, x, y, z, w);
      }
      for (int i = 0; i < 3; ++i) stf32(view + TextureViewRecord::kTarget + axes[i], target[i]);
      stf32(view + TextureViewRecord::kTarget + Vec4::kW, 0.0f);
      if ((debug & TextureViewRecord::kPrintEye) != 0) {
        double x = rtv_as_double(c, site(12), eye[0]), y = rtv_as_double(c, site(13), eye[1]);
        double z = rtv_as_double(c, site(14), eye[2]), w = rtv_as_double(c, site(15), 0.0f);
        c.icall_cdecl(site(16), guest_addr::Debug_Printf, view, guest_data::TextDebugEyeFormat, x, y, z, w);
      }
      for (int i = 0; i < 3; ++i) stf32(view + TextureViewRecord::kEye + axes[i], eye[i]);
      stf32(view + TextureViewRecord::kEye + Vec4::kW, 0.0f);
    }
  }
  // The commit comes last, after all the fields are in place, and runs whether or not a watched
  // object was found.
  c.vcall(site(17), view, TextureViewRecord::kSlotCommit);
  c.ret(0);
}
