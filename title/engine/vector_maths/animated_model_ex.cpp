// The extended animated model: construction, destruction, the pose modifiers created on demand,
// the package-based creator, the per-frame update that runs the modifiers after the base step, and
// the pose mirror across the model's YZ plane.
#include "runtime/core/guest.h"
#include "title/engine/vector_maths/animated_model.h"
#include "title/engine/vector_maths/pose_math.h"
#include "title/engine/vector_maths/pose_modifiers.h"
#include "title/table/engine_vector_maths_functions.h"

namespace {

void ex_fields(uint32_t self) {
  st8(self + kExFlags, 0);
  st32(self + kExTurnTwist, 0);
  st32(self + kExLookAt, 0);
  st32(self + kExWord404, 0);
  st32(self, kAnimatedModelExVtable);
  st8(self + kExByte408, 3);
}

// Rotation (x, y, z, w) becomes (x, 0 - y, 0 - z, w).
void mirror_rotation(uint32_t r) {
  stf32(r + kBoneRotation + 4, 0.0f - ldf32(r + kBoneRotation + 4));
  stf32(r + kBoneRotation + 8, 0.0f - ldf32(r + kBoneRotation + 8));
}

// The mirror table's pairs, as low bytes of bone IDs, in processing order around the centre bones.
constexpr uint8_t kPairsBefore[][2] = {{0x16, 0x19}, {0x17, 0x1A}, {0x18, 0x1B}, {0x50, 0x5F}, {0x28, 0x29}};
constexpr uint8_t kCentreRotationOnly[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x09};
constexpr uint8_t kPairsAfter[][2] = {{0x5E, 0x6D}, {0x0F, 0x13}, {0x10, 0x14}, {0x5D, 0x6C}, {0x11, 0x15}};

}  // namespace

// this: an uninitialised 412-byte block. EAX = this.
GUEST_FUNCTION(0x1FD4B0, AnimatedModelEx_ctor) {
  uint32_t self = c.g_ecx;
  c.icall_this(0x1FD4B1, guest_addr::AnimatedModel_ctor, self);  // AnimatedModel_ctor
  ex_fields(self);
  c.g_eax = self;
  c.ret(0);
}

// EAX = a new AnimatedModelEx from the title heap, or 0.
GUEST_FUNCTION(0x1FDE70, AnimatedModelEx_New) {
  c.icall_cdecl(0x1FDE71, kMemAlloc, kAnimatedModelExSize, 0u);  // MemAlloc
  uint32_t block = c.g_eax;
  if (block == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  c.icall_this(0x1FDE72, guest_addr::AnimatedModel_ctor, block);  // AnimatedModel_ctor
  ex_fields(block);
  c.g_eax = block;
  c.ret(0);
}

// Virtual slot 0: (flags). Pops 4, EAX = this. Deletes the modifiers the object owns.
GUEST_FUNCTION(0x1FDEC0, AnimatedModelEx_DeletingDtor) {
  uint32_t self = c.g_ecx;
  uint32_t flags = c.arg(0);
  st32(self, kAnimatedModelExVtable);
  uint32_t twist = ld32(self + kExTurnTwist);
  if ((ld8(self + kExFlags) & kExHasTurnTwist) != 0 && twist != 0) c.vcall(0x1FDEC1, twist, 1, 1u);
  uint32_t look = ld32(self + kExLookAt);
  if ((ld8(self + kExFlags) & kExHasLookAt) != 0 && look != 0) c.vcall(0x1FDEC2, look, 1, 1u);
  c.icall_this(0x1FDEC3, kAnimatedModelDtor, self);                  // AnimatedModel_dtor
  if ((flags & 1u) != 0) c.icall_cdecl(0x1FDEC4, kMemFree, self);  // MemFree
  c.g_eax = self;
  c.ret(4);
}

GUEST_FUNCTION(0x1FD4F0, AnimatedModelEx_TypeRecordA) {
  c.g_eax = kAnimatedModelExTypeRecordA;
  c.ret(0);
}

GUEST_FUNCTION(0x1FD500, AnimatedModelEx_TypeRecordB) {
  c.g_eax = kAnimatedModelExTypeRecordB;
  c.ret(0);
}

GUEST_FUNCTION(0x1FD510, AnimatedModelEx_GetSize) {
  c.g_eax = kAnimatedModelExSize;
  c.ret(0);
}

// (flags, low byte used). Pops 4. Records the flags and creates the modifiers they ask for that the
// object does not have yet; a failed allocation leaves the pointer 0 with the flag set.
GUEST_FUNCTION(0x1FDF20, Object_EnsureSubObjects) {
  uint32_t self = c.g_ecx;
  uint8_t f = static_cast<uint8_t>(c.arg(0));
  st8(self + kExFlags, static_cast<uint8_t>(ld8(self + kExFlags) | f));
  if ((f & kExHasTurnTwist) != 0 && ld32(self + kExTurnTwist) == 0) {
    c.icall_cdecl(0x1FDF21, kMemAlloc, kTurnTwistSize, 0u);  // MemAlloc
    uint32_t p = c.g_eax;
    if (p != 0) {
      c.icall_this(0x1FDF22, guest_addr::TurnTwistModifier_ctor, p);  // TurnTwistModifier_ctor
      p = c.g_eax;
    }
    st32(self + kExTurnTwist, p);
  }
  if ((f & kExHasLookAt) != 0 && ld32(self + kExLookAt) == 0) {
    c.icall_cdecl(0x1FDF23, kMemAlloc, kLookAtSize, 0u);  // MemAlloc
    uint32_t p = c.g_eax;
    if (p != 0) {
      c.icall_this(0x1FDF24, guest_addr::LookAtModifier_ctor, p);  // LookAtModifier_ctor
      p = c.g_eax;
    }
    st32(self + kExLookAt, p);
  }
  c.ret(4);
}

// cdecl (package, typed ID). EAX = a new loaded AnimatedModelEx, or 0 (a failed load deletes it).
GUEST_FUNCTION(0x1FDFB0, AnimatedModelEx_CreateFromPackage) {
  uint32_t package = c.arg(0);
  uint32_t id = c.arg(1);
  if (package == 0 || ld32(package + kPackageRoot) == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  c.icall_std(0x1FDFB1, kCreateResourceObj412);  // CreateResourceObj412
  uint32_t o = c.g_eax;
  if (o == 0) {
    c.ret(0);
    return;
  }
  c.vcall(0x1FDFB2, o, 6, package, id);
  if (c.al() != 0) {
    c.g_eax = o;
    c.ret(0);
    return;
  }
  c.vcall(0x1FDFB3, o, 0, 1u);
  c.g_eax = 0;
  c.ret(0);
}

// EAX = a new TurnTwistModifier, or 0.
GUEST_FUNCTION(0x1FE560, TurnTwistModifier_New) {
  c.icall_cdecl(0x1FE561, kMemAlloc, kTurnTwistSize, 0u);  // MemAlloc
  if (c.g_eax != 0) c.icall_this(0x1FE562, guest_addr::TurnTwistModifier_ctor, c.g_eax);
  c.ret(0);
}

// EAX = a new LookAtModifier, or 0.
GUEST_FUNCTION(0x1FE580, LookAtModifier_New) {
  c.icall_cdecl(0x1FE581, kMemAlloc, kLookAtSize, 0u);  // MemAlloc
  if (c.g_eax != 0) c.icall_this(0x1FE582, guest_addr::LookAtModifier_ctor, c.g_eax);
  c.ret(0);
}

// stdcall (model, BoneId). Pops 8. A bone on the centre line: rotation (x, -y, -z, w), position x
// negated. EAX = bone + 24 when found.
GUEST_FUNCTION(0x1FE000, Pose_MirrorCenterBone) {
  uint32_t model = c.arg(0);
  uint32_t id = c.arg(1);
  if (model == 0) {
    c.ret(8);
    return;
  }
  {
    GuestLocal locals(c, 16);
    uint32_t r = pose_math::find_bone(c, 0x1FE001, model, id);
    if (r != 0) {
      mirror_rotation(r);
      stf32(r + kBonePosition, 0.0f - ldf32(r + kBonePosition));
      c.g_eax = r + kBonePosition;
    }
  }
  c.ret(8);
}

// stdcall (model, BoneId a, BoneId b). Pops 12. The two bones exchange their mirrored rotations;
// nothing changes unless both exist.
GUEST_FUNCTION(0x1FE0B0, Pose_SwapMirroredBones) {
  uint32_t model = c.arg(0);
  uint32_t id_a = c.arg(1);
  uint32_t id_b = c.arg(2);
  if (model == 0) {
    c.ret(12);
    return;
  }
  uint32_t a = pose_math::find_bone(c, 0x1FE0B1, model, id_a);
  uint32_t b = pose_math::find_bone(c, 0x1FE0B2, model, id_b);
  if (a != 0 && b != 0) {
    float ax = ldf32(a + kBoneRotation);
    float ay = ldf32(a + kBoneRotation + 4);
    float az = ldf32(a + kBoneRotation + 8);
    float aw = ldf32(a + kBoneRotation + 12);
    float bx = ldf32(b + kBoneRotation);
    float by = ldf32(b + kBoneRotation + 4);
    float bz = ldf32(b + kBoneRotation + 8);
    float bw = ldf32(b + kBoneRotation + 12);
    stf32(a + kBoneRotation, bx);
    stf32(a + kBoneRotation + 4, 0.0f - by);
    stf32(a + kBoneRotation + 8, 0.0f - bz);
    stf32(a + kBoneRotation + 12, bw);
    stf32(b + kBoneRotation, ax);
    stf32(b + kBoneRotation + 4, 0.0f - ay);
    stf32(b + kBoneRotation + 8, 0.0f - az);
    stf32(b + kBoneRotation + 12, aw);
  }
  c.ret(12);
}

// Reflects the whole pose across the model's YZ plane: the centre bones in place, the left/right
// pairs exchanged.
GUEST_FUNCTION(0x1FE170, AnimatedModelEx_MirrorPose) {
  uint32_t model = ld32(c.g_ecx + kModelInstance);
  c.call_std(0x1FE171, Pose_MirrorCenterBone, model, kBoneIdBase + 0x1C);
  for (const auto& pair : kPairsBefore) {
    c.call_std(0x1FE172, Pose_SwapMirroredBones, model, kBoneIdBase + pair[0], kBoneIdBase + pair[1]);
  }
  if (model != 0) {
    for (uint8_t low : kCentreRotationOnly) {
      uint32_t r = pose_math::find_bone(c, 0x1FE173, model, kBoneIdBase + low);
      if (r != 0) mirror_rotation(r);
    }
  }
  for (const auto& pair : kPairsAfter) {
    c.call_std(0x1FE174, Pose_SwapMirroredBones, model, kBoneIdBase + pair[0], kBoneIdBase + pair[1]);
  }
  for (uint32_t k = 0; k < 15; ++k) {
    c.call_std(0x1FE175, Pose_SwapMirroredBones, model, kBoneIdBase + 0x30 + k, kBoneIdBase + 0x3F + k);
  }
  c.call_std(0x1FE176, Pose_SwapMirroredBones, model, kBoneIdBase + 0x5C, kBoneIdBase + 0x6B);
  c.ret(0);
}

// Virtual update: the base step, then the turn-twist and look-at modifiers (the first tells the
// second whether the owner is turning fast), then the mirror when asked for (tail call).
GUEST_FUNCTION(0x1FFEB0, AnimatedModelEx_Update) {
  uint32_t self = c.g_ecx;
  uint32_t model = ld32(self + kModelInstance);
  c.push(self);  // the local: its low byte is the turning flag
  uint32_t local = c.g_esp;
  c.icall_this(0x1FFEB1, guest_addr::AnimatedModel_Step, self);  // AnimatedModel_Step
  st8(local, 0);
  uint32_t twist = ld32(self + kExTurnTwist);
  if ((ld8(self + kExFlags) & kExHasTurnTwist) != 0 && twist != 0) {
    c.icall_this(0x1FFEB2, guest_addr::TurnTwistModifier_Update, twist, model);  // TurnTwistModifier_Update
    // A NaN operand lets the flag through in both comparisons.
    if (!(ldf32(twist + kTwLastStep) < ldf32(kExTurnMinStep)) &&
        !(ldf32(twist + kTwLastDot) > ldf32(kExTurnMaxCosine))) {
      st8(local, 1);
    }
  }
  uint32_t look = ld32(self + kExLookAt);
  if ((ld8(self + kExFlags) & kExHasLookAt) != 0 && look != 0) {
    // LookAtModifier_Update
    c.icall_this(0x1FFEB3, guest_addr::LookAtModifier_Update, look, model, ld32(local));
  }
  c.g_esp += 4;  // POP ECX
  if ((ld8(self + kExFlags) & kExMirror) != 0) {
    c.g_ecx = self;
    AnimatedModelEx_MirrorPose();
    return;
  }
  c.ret(0);
}
