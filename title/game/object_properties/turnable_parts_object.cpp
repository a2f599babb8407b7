// The turnable-parts object: its creator, default type IDs, the two methods that talk to the
// linked companion, the kick start and the part accessors a controlling character uses.
#include "title/game/object_properties/turnable_parts_object.h"

#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_world_entities_8.h"

namespace {

namespace Tp = TurnablePartsObject;
namespace Part = TurnablePart;

constexpr uint32_t kKickStartTarget = 0xBF000000u;  // -0.5
constexpr uint32_t kKickStartStep = 0x3ECCCCCDu;    // 0.4

// The part of that key on the object's scene object, or 0.
uint32_t find_part(GuestContext& c, uint32_t ret, uint32_t self, uint32_t key_field) {
  c.icall_this(ret, guest_addr::SceneObject_FindAttachmentByKey,
               ld32(self + RegisteredObject::kSceneObject), ld32(self + key_field));
  return c.g_eax;
}

void zero_words(uint32_t out) {
  for (uint32_t f : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW}) st32(out + f, 0);
}

}  // namespace

// EAX = a new turnable-parts object, or 0 when the allocation fails. The guest links an
// exception-registration record around the construction; its handler address is not known here,
// so the record is left out.
GUEST_FUNCTION(0x7E420, TurnablePartsObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, Tp::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  c.icall_this(site(2), guest_addr::GameObject_Construct, block);
  st32(block, guest_data::TurnablePartsObject_vtable);
  c.icall_this(site(3), guest_addr::ObjectParamBlock_ctor, block + Tp::kParams);
  c.g_eax = block;
  c.ret(0);
}
GUEST_ENTRY(0x7E4A0, TurnablePartsObject_Create_Entry7E4A0, TurnablePartsObject_Create);

GUEST_FUNCTION(0x7D9B0, TurnablePartsObject_SetDefaultIds) {
  uint32_t self = c.g_ecx;
  st32(self + Tp::kPackage, Tp::kDefaultPackage);
  st32(self + Tp::kPart1, Tp::kDefaultPart1);
  st32(self + Tp::kPart2, Tp::kDefaultPart2);
  st32(self + Tp::kPackage3, 0);
  st32(self + Tp::kPart3, 0);
  c.g_eax = 0;
  c.ret(0);
}

GUEST_FUNCTION(0x7D9E0, TurnablePartsObject_FlagLinkedObject) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::SetObjectFlag1020ById, ld32(self + Tp::kCompanion));
  c.g_ecx = self;
  c.ijump(guest_addr::ReturnTwo);
}

// thiscall (b), ret 4: the companion is told 1 when b is 0, else 0.
GUEST_FUNCTION(0x7DA40, TurnablePartsObject_SetLinkedState) {
  uint32_t self = c.g_ecx;
  uint8_t b = static_cast<uint8_t>(c.arg(0));
  st8(self + Tp::kCompanionState, b);
  c.icall_cdecl(site(1), guest_addr::CallObjectSlot480ById, ld32(self + Tp::kCompanion),
                b == 0 ? 1u : 0u);
  c.ret(4);
}

// EAX = the kick mode found; a kick starts only from idle.
GUEST_FUNCTION(0x7DA00, TurnablePartsObject_StartKick) {
  uint32_t self = c.g_ecx;
  uint32_t mode = ld32(self + Tp::kKickMode);
  if (mode == Tp::kKickIdle) {
    st32(self + Tp::kKickTarget, kKickStartTarget);
    st32(self + Tp::kKickOffset, 0);
    st32(self + Tp::kKickStep, kKickStartStep);
    st32(self + Tp::kKickMode, Tp::kKicking);
  }
  c.g_eax = mode;
  c.ret(0);
}

// thiscall (out, which), ret 8: the rotation words of part 1 (which 0) or part 2 (which 1),
// zeros otherwise. EAX = out.
GUEST_FUNCTION(0x7DE20, TurnablePartsObject_GetPartRotation) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t which = c.arg(1);
  uint32_t part = 0;
  if (which == 0) part = find_part(c, site(1), self, Tp::kPart1);
  else if (which == 1) part = find_part(c, site(2), self, Tp::kPart2);
  if (part != 0) {
    for (uint32_t f : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW}) {
      st32(out + f, ld32(part + Part::kRotation + f));
    }
  } else {
    zero_words(out);
  }
  c.g_eax = out;
  c.ret(8);
}

// thiscall (which, in), ret 8: part 1, 2 or 3 (which 0..2) takes the rotation words of in.
GUEST_FUNCTION(0x7E030, TurnablePartsObject_SetPartRotation) {
  uint32_t self = c.g_ecx;
  uint32_t which = c.arg(0);
  uint32_t in = c.arg(1);
  uint32_t part = 0;
  if (which == 0) part = find_part(c, site(1), self, Tp::kPart1);
  else if (which == 1) part = find_part(c, site(2), self, Tp::kPart2);
  else if (which == 2) part = find_part(c, site(3), self, Tp::kPart3);
  if (part != 0) {
    for (uint32_t f : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW}) {
      st32(part + Part::kRotation + f, ld32(in + f));
    }
    st8(part + Part::kTransformValid, 0);
  }
  c.ret(8);
}

namespace {

namespace Ts = TurnableScene;

constexpr uint32_t kPiOver8Bits = 0x3EC90FDBu;  // 0.3926991, part 2's tilt

// Creates the part of type ID `type_field` from the package of `package_field` and attaches it.
void build_part(GuestContext& c, uint32_t ret_find, uint32_t ret_create, uint32_t ret_attach,
                uint32_t self, uint32_t scene, uint32_t package_field, uint32_t type_field) {
  c.icall_cdecl(ret_find, guest_addr::SortedKeyTable_Find, ld32(self + package_field));
  uint32_t package = c.g_eax;
  if (package == 0) return;
  c.icall_cdecl(ret_create, guest_addr::CreateItemForTypedRecord, package, ld32(self + type_field));
  uint32_t item = c.g_eax;
  if (item == 0) return;
  c.icall_this(ret_attach, guest_addr::SceneObject_Attach, scene, item);
  st8(item + Part::kTransformFlags, Part::kPartTransformFlags);
}

void set_part_rotation(uint32_t part, uint32_t x, uint32_t yaw, uint32_t w) {
  st32(part + Part::kRotation + Vec4::kX, x);
  st32(part + Part::kRotation + Vec4::kY, yaw);
  st32(part + Part::kRotation + Vec4::kZ, 0);
  st32(part + Part::kRotation + Vec4::kW, w);
  st8(part + Part::kTransformValid, 0);
}

}  // namespace

// Builds the parts and the linked companion; the parts take over the object's orientation.
// EAX = 2.
GUEST_FUNCTION(0x7E1B0, TurnablePartsObject_SetUp) {
  uint32_t self = c.g_ecx;
  c.vcall(site(1), self, Tp::kSlotSetDefaultIds);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) st32(scene + Ts::kOrder, Ts::kOrderSetUp);
  build_part(c, site(2), site(3), site(4), self, scene, Tp::kPackage, Tp::kPart1);
  build_part(c, site(5), site(6), site(7), self, scene, Tp::kPackage, Tp::kPart2);
  if (ld32(self + Tp::kPackage3) != 0 && ld32(self + Tp::kPart3) != 0) {
    build_part(c, site(8), site(9), site(10), self, scene, Tp::kPackage3, Tp::kPart3);
  }
  c.icall_this(site(11), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager,
               Ts::kGroupMask);
  // The guest goes on with the scene object unchecked; an object without one has no
  // orientation to hand over, and writing through a null scene object would hit low memory.
  if (scene != 0) {
    uint32_t yaw = ld32(scene + Ts::kYaw);
    uint32_t w = ld32(scene + Ts::kRotationW);
    uint32_t part = find_part(c, site(12), self, Tp::kPart2);
    if (part != 0) set_part_rotation(part, kPiOver8Bits, yaw, w);
    part = find_part(c, site(13), self, Tp::kPart1);
    if (part != 0) set_part_rotation(part, 0, yaw, w);
    part = find_part(c, site(14), self, Tp::kPart3);
    if (part != 0) set_part_rotation(part, 0, yaw, w);
    st32(scene + Ts::kRotation, 0);
    st32(scene + Ts::kYaw, 0);
    st32(scene + Ts::kRotationZ, 0);
    st8(scene + Ts::kWorldValid, 0);
  }
  c.icall_this(site(15), guest_addr::RegisteredObject_SetFlag4, self);
  st32(self + Tp::kKickMode, Tp::kKickIdle);
  c.vcall(site(16), self, Tp::kSlot41);
  uint32_t pos = scene + Ts::kPosition;
  double y = c.fprec(static_cast<double>(ldf32(pos + Vec4::kY)) +
                     static_cast<double>(ldf32(guest_data::RaisedPointHeight)));
  c.icall_cdecl(site(17), guest_addr::CreateLinkedObject41000176,
                ld32(self + RegisteredObject::kSerialId), ld32(pos + Vec4::kX),
                static_cast<float>(y), ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW));
  st32(self + Tp::kCompanion, c.g_eax);
  c.icall_cdecl(site(18), guest_addr::CallObjectSlot480ById, ld32(self + Tp::kCompanion), 1u);
  c.vcall(site(19), self, Tp::kSlotApplyParams, self + Tp::kParams);
  c.g_eax = 2;
  c.ret(0);
}

namespace {

constexpr uint32_t kMountPoint = 0x1000002D;   // the attachment point part 2 sits on
constexpr float kMountDefaultY = 1.38f;
constexpr float kMountDefaultZ = -2.18f;
constexpr uint32_t kQueryFlags = 4;
constexpr uint32_t kQueryAnswerSize = 32;
constexpr uint32_t kTurnRoundTargetBits = 0x3727C5ACu;  // 1.0e-5
constexpr float kKickDivisor = 3.0f;
constexpr float kReturnStep = 0.2f;
constexpr float kReturnRate = 3.0f;
constexpr uint32_t kRotateMode = 4;

double f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

// dst = a + b, component by component, each sum a float.
void add_vec4(GuestContext& c, uint32_t dst, uint32_t a, uint32_t b) {
  for (uint32_t k : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW}) {
    stf32(dst + k, static_cast<float>(c.fprec(f(a + k) + f(b + k))));
  }
}

}  // namespace

// The per-frame update: the companion above the object, part 2 on its mount point and, while a
// kick runs, pushed out along its facing and back. EAX = 2.
GUEST_FUNCTION(0x7DB30, TurnablePartsObject_Update) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t part1 = find_part(c, site(1), self, Tp::kPart1);
  uint32_t part2 = find_part(c, site(2), self, Tp::kPart2);

  c.icall_this(site(3), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
               ld32(self + Tp::kCompanion), 0u);
  uint32_t companion = c.g_eax;
  uint32_t pos = scene + Ts::kPosition;
  if (companion != 0) {
    uint32_t cs = ld32(companion + RegisteredObject::kSceneObject);
    // The guest writes through the companion's scene object unchecked.
    if (cs != 0) {
      st32(cs + Ts::kPosition + Vec4::kX, ld32(pos + Vec4::kX));
      double y = c.fprec(f(pos + Vec4::kY) + f(guest_data::RaisedPointHeight));
      stf32(cs + Ts::kPosition + Vec4::kY, static_cast<float>(y));
      st32(cs + Ts::kPosition + Vec4::kZ, ld32(pos + Vec4::kZ));
      st32(cs + Ts::kPosition + Vec4::kW, ld32(pos + Vec4::kW));
      st8(cs + Ts::kWorldValid, 0);
    }
  }

  GuestLocal mount(c, 16, 4);
  GuestLocal answer(c, kQueryAnswerSize, 4);
  stf32(mount + Vec4::kX, 0.0f);
  stf32(mount + Vec4::kY, kMountDefaultY);
  stf32(mount + Vec4::kZ, kMountDefaultZ);
  stf32(mount + Vec4::kW, 0.0f);
  c.icall_this(site(4), guest_addr::SceneObject_QueryAttachments, scene, kMountPoint,
               answer.addr(), kQueryFlags, 0u);
  if (c.g_eax != 0) guest_copy(mount.addr(), answer.addr(), Vec4::kSize);
  c.icall_this(site(5), guest_addr::GameObject_ApplyCameraAxes, self, self + Tp::kParams);

  if (ld32(self + Tp::kKickMode) != Tp::kKicking) {
    if (part1 != 0 && part2 != 0) {
      guest_copy(part2 + Part::kPosition, mount.addr(), Vec4::kSize);
      st8(part2 + Part::kTransformValid, 0);
    }
  } else if (part1 == 0 || part2 == 0) {
    st32(self + Tp::kKickMode, Tp::kKickIdle);
  } else {
    double zero = f(guest_data::FloatZero);
    if (f(self + Tp::kKickTarget) < zero) {
      c.icall_cdecl(site(6), guest_addr::DampedStepTowards, ldf32(self + Tp::kKickOffset),
                    -ldf32(self + Tp::kKickTarget), kKickDivisor, ldf32(self + Tp::kKickStep));
      stf32(self + Tp::kKickOffset, static_cast<float>(c.fpop()));
      double sum = c.fprec(f(self + Tp::kKickTarget) + f(self + Tp::kKickOffset));
      if (std::fabs(sum) < f(guest_data::Float_2F0AA4)) {
        st32(self + Tp::kKickTarget, kTurnRoundTargetBits);
        st32(self + Tp::kKickStep, 0);
      }
    } else {
      c.icall_cdecl(site(7), guest_addr::MoveFloatTowards, self + Tp::kKickStep, kReturnStep,
                    kReturnRate);
      c.fpop();
      c.icall_cdecl(site(8), guest_addr::DampedStepTowards, ldf32(self + Tp::kKickOffset),
                    ldf32(self + Tp::kKickTarget), kKickDivisor, ldf32(self + Tp::kKickStep));
      stf32(self + Tp::kKickOffset, static_cast<float>(c.fpop()));
      if (std::fabs(f(self + Tp::kKickOffset)) < f(guest_data::FloatHundredth)) {
        st32(self + Tp::kKickMode, Tp::kKickIdle);
      }
    }
    GuestLocal v(c, 16, 4);
    GuestLocal d(c, 16, 4);
    c.icall_cdecl(site(9), guest_addr::RotateVectorAboutX, v.addr(), 0.0f, 0.0f,
                  ldf32(self + Tp::kKickOffset), 0.0f, ldf32(part2 + Part::kRotation));
    c.icall_cdecl(site(10), guest_addr::RotateVectorAboutY, d.addr(), ldf32(v + Vec4::kX),
                  ldf32(v + Vec4::kY), ldf32(v + Vec4::kZ), ldf32(v + Vec4::kW),
                  ldf32(part2 + Part::kYaw));
    add_vec4(c, part2 + Part::kPosition, mount.addr(), d.addr());
    st8(part2 + Part::kTransformValid, 0);
  }
  answer.release();
  mount.release();
  c.g_eax = 2;
  c.ret(0);
}

// thiscall (out, which), ret 8: which 0 the object's position; which 1 part 2's position turned
// by the object's rotation, from the object's position; zeros otherwise. EAX = out.
GUEST_FUNCTION(0x7DEA0, TurnablePartsObject_GetPointPosition) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t which = c.arg(1);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t pos = scene + Ts::kPosition;
  if (which == 0) {
    guest_copy(out, pos, Vec4::kSize);
  } else if (which == 1) {
    uint32_t part2 = find_part(c, site(1), self, Tp::kPart2);
    uint32_t part1 = find_part(c, site(2), self, Tp::kPart1);
    if (part1 == 0 || part2 == 0) {
      zero_words(out);
    } else {
      GuestLocal r(c, 16, 4);
      uint32_t pp = part2 + Part::kPosition;
      uint32_t rot = scene + Ts::kRotation;
      c.icall_cdecl(site(3), guest_addr::RotateVector, r.addr(), ld32(pp + Vec4::kX),
                    ld32(pp + Vec4::kY), ld32(pp + Vec4::kZ), ld32(pp + Vec4::kW),
                    ld32(rot + Vec4::kX), ld32(rot + Vec4::kY), ld32(rot + Vec4::kZ),
                    ld32(rot + Vec4::kW), kRotateMode);
      add_vec4(c, out, pos, r.addr());
    }
  } else {
    zero_words(out);
  }
  c.g_eax = out;
  c.ret(8);
}
