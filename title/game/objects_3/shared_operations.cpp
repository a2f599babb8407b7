// Operations the classes of this group share on their own objects: a variant model set-up, a
// destructor entry, display defaults, a motion-parameter loader, a turn axis and a record copy.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_3/objects_3.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_7.h"

namespace {

// A single-precision word loaded onto the x87 stack and stored back: a signalling NaN comes back
// quiet, every other value unchanged.
uint32_t x87_round_trip_f32(uint32_t w) {
  bool nan = (w & 0x7F800000u) == 0x7F800000u && (w & 0x007FFFFFu) != 0;
  return nan ? (w | 0x00400000u) : w;
}

float shared_square(GuestContext& c, uint32_t at) {
  double v = ldf32(at);
  return static_cast<float>(c.fprec(v * v));
}

}  // namespace

GUEST_FUNCTION(0x51590, AttachVariantModel) {
  uint32_t self = c.g_ecx;
  if (ld32(self + RegisteredObject::kSceneObject) == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, VariantModelRecord::kVariantId, 0u, 0u, 0u,
               1u);
  uint32_t record = ld32(ld32(self + RegisteredObject::kSceneObject) + PlacedScene::kModelRecord);
  if (record != 0) {
    st16(record + VariantModelRecord::kMode, VariantModelRecord::kModeValue);
    st32(record + VariantModelRecord::kWeight, VariantModelRecord::kWeightBits);
  }
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x52AA0, ForwardDestruct30fa20) { c.ijump(guest_addr::BeamEmitter_Destruct); }

GUEST_FUNCTION(0x52AB0, ResetDisplayDefaults) {
  uint32_t self = c.g_ecx;
  st32(self + DisplayDefaults::kWord1340, 0);
  st32(self + DisplayDefaults::kWord1336, 0);
  st32(self + DisplayDefaults::kWord1332, 0);
  st32(self + DisplayDefaults::kWord1328, 0);
  st8(self + DisplayDefaults::kByte1344, 0);
  st32(self + DisplayDefaults::kColourA, DisplayDefaults::kColourABits);
  st32(self + DisplayDefaults::kColourB, DisplayDefaults::kColourBBits);
  st32(self + DisplayDefaults::kPackage, DisplayDefaults::kPackageId);
  st32(self + DisplayDefaults::kTypedId, DisplayDefaults::kTypedIdValue);
  c.g_eax = 2;
  c.ret(0);
}

// Every word is taken, zero included; three of them squared and one scaled.
GUEST_FUNCTION(0x52B10, LoadMotionParameters) {
  uint32_t self = c.g_ecx;
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0) {
    st32(self + MotionParams::kFlags, ld32(node + PlacedParamWords::kPlacementFlags));
    stf32(self + MotionParams::kRangeA, shared_square(c, node + PlacedParamWords::kWord52));
    stf32(self + MotionParams::kRangeB, shared_square(c, node + PlacedParamWords::kWord56));
    st32(self + MotionParams::kWord1036, ld32(node + PlacedParamWords::kWord60));
    st32(self + MotionParams::kWord1040, ld32(node + PlacedParamWords::kWord64));
    st32(self + MotionParams::kWord1044, ld32(node + PlacedParamWords::kWord68));
    stf32(self + MotionParams::kRangeC, shared_square(c, node + MotionParams::kResWord72));
    stf32(self + MotionParams::kAngle,
          static_cast<float>(c.fprec(static_cast<double>(ldf32(node + MotionParams::kResWord76)) *
                                     static_cast<double>(ldf32(guest_data::FloatDegreesToRadians)))));
    st32(self + MotionParams::kWord1056, ld32(node + MotionParams::kResWord80));
    st32(self + MotionParams::kWord1064, ld32(node + MotionParams::kResWord84));
  }
  c.ret(0);
}

// thiscall (direction), pops 4: (d.z - k d.y, d.y, k d.y - d.x, +1040 x K) with k the title zero.
GUEST_FUNCTION(0x52BB0, BuildTurnAxis) {
  uint32_t self = c.g_ecx;
  GuestVec3 d{c.arg(0)};
  double k = ldf32(guest_data::FloatZero);
  double dx = d.get(0), dy = d.get(1), dz = d.get(2);
  uint32_t axis = self + MotionParams::kTurnAxis;
  stf32(axis + Vec4::kX, static_cast<float>(c.fprec(dz - c.fprec(k * dy))));
  stf32(axis + Vec4::kY, static_cast<float>(dy));
  stf32(axis + Vec4::kZ, static_cast<float>(c.fprec(c.fprec(k * dy) - dx)));
  stf32(axis + Vec4::kW, static_cast<float>(c.fprec(static_cast<double>(ldf32(self + MotionParams::kWord1040)) *
                                                    static_cast<double>(ldf32(guest_data::FloatPi)))));
  c.ret(4);
}

// thiscall (source), pops 4; EAX = destination.
GUEST_FUNCTION(0x52C60, CopyRecord56) {
  uint32_t dst = c.g_ecx;
  uint32_t src = c.arg(0);
  for (uint32_t i = 0; i < Record56::kWords; ++i) {
    uint32_t w = ld32(src + 4 * i);
    if (i >= Record56::kFirstFloatWord && i <= Record56::kLastFloatWord) w = x87_round_trip_f32(w);
    st32(dst + 4 * i, w);
  }
  c.g_eax = dst;
  c.ret(4);
}
