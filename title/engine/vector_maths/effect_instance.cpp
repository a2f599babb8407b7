// EffectInstance: the title's live particle effect. Construction and destruction, set-up from
// the effect's definition record, the definition's sparse slots, the per-frame tick with its
// distance falloff and placement, and the emission of new particles.
#include "title/engine/vector_maths/effect_instance.h"

#include "runtime/core/guest.h"
#include "title/engine/vector_maths/matrix4.h"
#include "title/engine/vector_maths/package_tables.h"
#include "title/table/engine_vector_maths_functions.h"

namespace {

// Other subsystems, by guest address.
constexpr uint32_t kPackageRefGet = 0x1C23A0;           // PackageRef_GetViaGame20518
constexpr uint32_t kAssetLocatePoint = 0x1D3290;        // AssetManager_LocatePoint
constexpr uint32_t kAssetDistance = 0x1D3900;           // Matrix4_FromTransformRecord
constexpr uint32_t kAssetPackageBySlot = 0x1D46D0;      // AssetManager_GetPackageBySlot
constexpr uint32_t kAssetTestLeafFlag = 0x1D49F0;       // AssetManager_TestLeafFlag
constexpr uint32_t kWordPairCtor = 0x1EEE00;            // WordPair_ctor
constexpr uint32_t kMatrixGetEulerZYX = 0x200B10;       // Matrix_GetEulerZYX
constexpr uint32_t kObjectQuerySlot14Short = 0x235FF0;  // Object_QuerySlot14Short
constexpr uint32_t kRenderNodeReleaseTree = 0x237210;   // RenderNode_ReleaseTree (sampler)
constexpr uint32_t kArray104Allocate = 0x250470;
constexpr uint32_t kArray104Clear = 0x250520;
constexpr uint32_t kArray104ClearAlias = 0x250730;
constexpr uint32_t kEffectNodeDtor = 0x257550;
constexpr uint32_t kEffectNodeCtor = 0x2576B0;
constexpr uint32_t kKindHandler1Ctor = 0x257DD0;
constexpr uint32_t kKindHandler3Ctor = 0x258010;
constexpr uint32_t kKindHandler4Ctor = 0x2580C0;

constexpr uint32_t kAssetClass1 = 0x338694;
constexpr uint32_t kAssetClass2 = 0x338674;

// The handler's virtual slots.
constexpr uint32_t kHandlerDelete = 0;
constexpr uint32_t kHandlerSetup = 1;
constexpr uint32_t kHandlerUpdate = 2;
constexpr uint32_t kHandlerRelease = 3;

// Stores of the constructor after the base constructor.
void init_fields(uint32_t self) {
  st32(self, kEffectInstanceVtable);
  st32(self + kFxField116, 0);
  st32(self + kFxRefCache, 0xFFFFFFFFu);
  st32(self + kFxSpawnCallback, 0);
  st32(self + kFxHandler, 0);
  st32(self + kFxParticles, 0);
  st32(self + kFxArray104, 0);
  st8(self + kFxEnabled, 1);
  st8(self + kFxShown, 1);
}

// Entry i of an IdTable: its entries start at the self-relative offset stored at table + 4 (an
// offset of 0 counts as address 0).
// Record of the definition at `index` in the package root's record table, or 0.
uint32_t find_definition(GuestContext& c, uint32_t ret, uint32_t root, uint32_t index) {
  uint32_t table = root + 156;
  c.icall_cdecl(ret, kFxIdTableFind, index, table, 16u);
  int32_t found = static_cast<int32_t>(c.g_eax);
  if (found < 0) return 0;
  uint32_t entry = id_table_entry(table, static_cast<uint32_t>(found), 16);
  return entry != 0 ? ld32(entry + 12) : 0;
}

// Does the class chain that starts at desc contain want?
bool chain_contains(uint32_t desc, uint32_t want) {
  for (uint32_t d = desc; d != 0; d = ld32(d)) {
    if (d == want) return true;
  }
  return false;
}

// Releases the kind handler: its release slot, then its deleting destructor.
void release_handler(GuestContext& c, uint32_t ret, uint32_t self) {
  uint32_t handler = ld32(self + kFxHandler);
  if (handler == 0) return;
  c.vcall(ret, handler, kHandlerRelease);
  handler = ld32(self + kFxHandler);
  if (handler != 0) c.vcall(ret + 1, handler, kHandlerDelete, 1u);
  st32(self + kFxHandler, 0);
}

void copy_words(uint32_t dst, uint32_t src, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) st32(dst + 4 * i, ld32(src + 4 * i));
}

// The placement matrix and position from the source's matrix +136.
void copy_source_matrix(uint32_t self, uint32_t source) {
  copy_words(self + kFxMatrix, source + 136, 16);
  copy_words(self + kFxPosition, self + kFxMatrixRow3, 4);
}

// The placement matrix keeps its rotation and loses its translation.
void clear_translation(uint32_t self) {
  stf32(self + kFxMatrixRow3, 0.0f);
  stf32(self + kFxMatrixRow3 + 4, 0.0f);
  stf32(self + kFxMatrixRow3 + 8, 0.0f);
  st32(self + kFxMatrixRow3 + 12, ld32(kFxOne));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Object
// ---------------------------------------------------------------------------------------------

GUEST_FUNCTION(0x201F80, EffectInstance_ctor) {
  uint32_t self = c.g_ecx;
  c.icall_this(0x201F81, kEffectNodeCtor, self);
  init_fields(self);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x203450, EffectInstance_Create) {
  c.icall_cdecl(0x203451, kFxMemAlloc, kEffectInstanceSize, 0u);
  uint32_t self = c.g_eax;
  if (self != 0) {
    c.icall_this(0x203452, kEffectNodeCtor, self);
    init_fields(self);
  }
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x201FC0, EffectInstance_GetClass) {
  c.g_eax = kEffectInstanceClass;
  c.ret(0);
}

// Releases the handler, the asset records and the particle block, then the effect node.
GUEST_FUNCTION(0x2034B0, EffectInstance_dtor) {
  uint32_t self = c.g_ecx;
  st32(self, kEffectInstanceVtable);
  release_handler(c, 0x2034B1, self);
  uint32_t records = ld32(self + kFxArray104);
  if (records != 0) {
    uint32_t n = ld32(records - 4);
    for (uint32_t k = n; k > 0; --k) {
      c.icall_this(0x2034B3, kArray104ClearAlias, records + 8 * (k - 1));
    }
    c.icall_cdecl(0x2034B4, kFxMemFree, records - 4);
    st32(self + kFxArray104, 0);
  }
  uint32_t block = ld32(self + kFxParticles);
  if (block != 0) {
    c.icall_cdecl(0x2034B5, kFxMemFree, block);
    st32(self + kFxParticles, 0);
  }
  c.icall_this(0x2034B6, kEffectNodeDtor, self);
  c.ret(0);
}

// (flags); pops 4; EAX = this.
GUEST_FUNCTION(0x204E90, EffectInstance_DeletingDtor) {
  uint32_t self = c.g_ecx;
  uint32_t flags = c.arg(0);
  c.call_this(0x204E91, EffectInstance_dtor, self);
  if ((flags & 1) != 0) c.icall_cdecl(0x204E92, kFxMemFree, self);
  c.g_eax = self;
  c.ret(4);
}

// Releases the handler, tells the owner (its slot 3) and deletes this instance.
GUEST_FUNCTION(0x2019C0, EffectInstance_Release) {
  uint32_t self = c.g_ecx;
  release_handler(c, 0x2019C1, self);
  c.vcall(0x2019C3, ld32(self + kFxOwner), 3, self);
  c.vcall(0x2019C4, self, kFxSlotDeletingDtor, 1u);
  c.ret(0);
}

// Reached only through the title's tables.
GUEST_FUNCTION(0x202A48, Effect_EmptyMethod8) { c.ret(8); }

// this = EffectDef; (n); pops 4; EAX = the packed value of slot n, 0 when absent.
GUEST_FUNCTION(0x201D50, EffectDef_GetSlot) {
  uint32_t def = c.g_ecx;
  uint32_t n = c.arg(0) & 31u;
  uint32_t header = ld32(def + kDefSlotHeader);
  uint32_t mask = header & 0xFFu;
  int32_t offset = static_cast<int32_t>(header) >> 8;
  c.g_eax = 0;
  if (((mask >> n) & 1u) != 0 && offset != 0) {
    uint32_t below = static_cast<uint32_t>(__builtin_popcount(mask & ((1u << n) - 1u)));
    c.g_eax = ld32(def + kDefSlotHeader + static_cast<uint32_t>(offset) + 4 * below);
  }
  c.ret(4);
}

// ---------------------------------------------------------------------------------------------
// Set-up
// ---------------------------------------------------------------------------------------------

// (package, typed ID); pops 8; AL = 1 when the definition was found and set up.
GUEST_FUNCTION(0x2036C0, EffectInstance_Init) {
  uint32_t self = c.g_ecx;
  uint32_t package = c.arg(0);
  uint32_t id = c.arg(1);
  st32(self + kFxDefId, id);
  st32(self + kFxPackage, package);
  st32(self + kFxField24, 0xFFFFFFFFu);
  uint32_t root = package != 0 ? ld32(package + 36) : 0;
  auto fail = [&] {
    c.set_al(0);
    c.ret(8);
  };
  if (root == 0) return fail();
  uint32_t table = root + 156;
  c.icall_cdecl(0x2036C1, kFxIdTableFind, id, table, 16u);
  uint32_t index = c.g_eax;
  st32(self + kFxDefIndex, index);
  c.icall_cdecl(0x2036C2, kFxIdTableFind, index, table, 16u);
  int32_t found = static_cast<int32_t>(c.g_eax);
  if (found < 0) return fail();
  uint32_t entry = id_table_entry(table, static_cast<uint32_t>(found), 16);
  if (entry == 0 || ld32(entry + 12) == 0) return fail();
  uint32_t def = ld32(entry + 12);

  // Kind types with a handler of their own: 1, 3 and 4 (the mapping of the title's table).
  st8(self + kFxHandlerInUse, 0);
  uint32_t kind = ld32(def + kDefKind);
  if (kind == 1 || kind == 3 || kind == 4) {
    st32(self + kFxKind, kind);
    st8(self + kFxHandlerInUse, 1);
  }
  if (ld32(def + kDefUsed) == 0) return fail();
  st32(self + kFxRefCache, 0xFFFFFFFFu);
  uint32_t ref_id = ld32(def + kDefRefId);
  st32(self + kFxRefPackage, ref_id != 0 ? package : 0);
  st32(self + kFxRefId, ref_id);
  st32(self + kFxDef, def);
  st32(self + kFxPtr84, 0);
  st32(self + kFxPtr88, 0);
  st8(self + kFxSuspended, 0);
  c.call_this(0x2036C3, EffectInstance_Setup, self, def);
  c.ret(8);
}

// (definition); pops 4; AL = 1 on success. Copies the emission settings, sizes the particle pool,
// binds the asset and creates the kind handler.
GUEST_FUNCTION(0x2021C0, EffectInstance_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t r = c.arg(0);
  auto fail = [&] {
    c.set_al(0);
    c.ret(4);
  };
  const float k0 = ldf32(kFxOne);
  st32(self + kFxAssetClass, ld32(r + kDefAsset) != 0 ? 1 : 0);
  st16(self + kFxFlags, ld16(r + kDefFlags));
  st16(self + kFxWord122, ld16(r + kDefWord50));

  float rate = ldf32(r + kDefRate);
  stf32(self + kFxInvRate, rate == 0.0f ? 0.0f : k0 / rate);
  st32(self + kFxRate, ld32(r + kDefRate));

  st32(self + kFxField556, ld32(r + kDefWord64));
  st32(self + kFxField560, ld8(r + kDefByte68));
  const uint32_t vec_dst[5] = {124, 140, 172, 188, 204};
  for (uint32_t v = 0; v < 5; ++v) {
    copy_words(self + vec_dst[v], r + kDefBoxCentre + 12 * v, 3);
    stf32(self + vec_dst[v] + 12, 0.0f);
  }
  for (uint32_t i = 0; i < 16; ++i) stf32(self + kFxDamping + 4 * i, 0.0f);
  for (uint32_t i = 0; i < 4; ++i) st32(self + kFxScale + 4 * i, ld32(kFxOne));
  st32(self + kFxField316, 0);
  st32(self + kFxField328, ld32(r + kDefWord216));
  copy_words(self + kFxPolarBase, r + kDefRanges, 6);
  stf32(self + kFxSpeedBonus, 0.0f);
  stf32(self + kFxSpawnAcc, 0.0f);
  st32(self + kFxTime, ld32(r + kDefLifeBase));
  st32(self + kFxField368, ld32(r + kDefLifeSpread));

  const float k1 = ldf32(kFxTmax);
  const float life = ldf32(r + kDefLifeBase);
  stf32(self + kFxTimeRate, (k1 / life) * rate);
  stf32(self + kFxPhase, 0.0f);
  st32(self + kFxPhaseDir, 1);
  st32(self + kFxFrameIndex, 0);
  st32(self + kFxFrameStep, 0);

  // Particle count: the lifetime span times the near intensity, capped.
  float t = ((k1 * life) - ldf32(kFxHalf) * (k1 * ldf32(r + kDefLifeSpread))) *
            ldf32(r + kDefNearIntensity);
  int32_t d = sse_cvt_to_int32(t, c.g_mxcsr, true);
  int32_t cap = lds32(r + kDefCountCap);
  int32_t count = (0 < d && d < cap) ? d : cap;

  st32(self + kFxNearDist, ld32(r + kDefNearDist));
  st32(self + kFxNearIntensity, ld32(r + kDefNearIntensity));
  st32(self + kFxNearCount, static_cast<uint32_t>(count));
  st32(self + kFxFarDist, ld32(r + kDefFarDist));
  st32(self + kFxFarIntensity, ld32(r + kDefFarIntensity));
  st32(self + kFxFarCount, ld32(r + kDefFarCount));
  st32(self + kFxCountLimit, static_cast<uint32_t>(count));
  st32(self + kFxIntensity, ld32(r + kDefNearIntensity));

  if (ld8(self + kFxHandlerInUse) == 0) {
    uint32_t bytes = static_cast<uint32_t>(count) * kParticleSize;
    c.icall_cdecl(0x2021C1, kFxMemAlloc, bytes, 1u);
    uint32_t block = c.g_eax;
    st32(self + kFxParticles, block);
    if (block == 0) return fail();
    for (uint32_t i = 0; i < bytes; ++i) st8(block + i, 0);
  }
  st32(self + kFxCapacity, static_cast<uint32_t>(count));
  st32(self + kFxNextUnused, 0);
  st32(self + kFxLive, 0);
  st32(self + kFxAltFrames, ld32(r + kDefAsset));
  st32(self + kFxColourMode, ld32(r + kDefColourMode));
  st32(self + kFxPhaseMode, ld32(r + kDefPhaseMode));
  st32(self + kFxFrameMode, ld32(r + kDefFrameMode));
  st32(self + kFxHandler, 0);
  for (uint32_t b : {kFxByte471, kFxTintSwitch, kFxVelocityMode, kFxSpawnStopped, kFxWrapped}) {
    st8(self + b, 0);
  }
  st8(self + kFxLocalSpace, ld8(r + kDefLocalSpace));
  st8(self + kFxPairs, ld8(r + kDefPairs));
  st8(self + kFxDistanceLod, ld8(r + kDefDistanceLod));

  if (ld32(r + kDefAsset) != 0) {
    uint32_t offset = ld32(r + kDefAssetId);
    if (offset == 0) return fail();
    uint32_t asset_id = ld32(r + kDefAssetId + offset);
    uint32_t root = ld32(ld32(self + kFxPackage) + 36);
    uint32_t table = root + 100;
    c.icall_cdecl(0x2021C2, kFxIdTableFind, asset_id, table, 20u);
    int32_t found = static_cast<int32_t>(c.g_eax);
    if (found < 0) return fail();
    uint32_t entry = id_table_entry(table, static_cast<uint32_t>(found), 20);
    uint32_t object = entry != 0 ? ld32(entry + 12) : 0;
    if (object == 0) return fail();
    c.vcall(0x2021C3, object, 0);
    if (chain_contains(c.g_eax, kAssetClass1)) {
      st32(self + kFxAssetClass, 1);
    } else {
      c.vcall(0x2021C4, object, 0);
      if (!chain_contains(c.g_eax, kAssetClass2)) return fail();
      st32(self + kFxAssetClass, 2);
      uint32_t n = ld32(r + kDefCountCap);
      c.icall_cdecl(0x2021C5, kFxMemAlloc, n * 8 + 4, 0u);
      uint32_t records = 0;
      if (c.g_eax != 0) {
        st32(c.g_eax, n);
        records = c.g_eax + 4;
        c.icall_std(0x2021C6, kFxArrayConstruct, records, 8u, n, kWordPairCtor);
      }
      st32(self + kFxArray104, records);
      if (records == 0) return fail();
      for (int32_t i = 0; i < lds32(r + kDefCountCap); ++i) {
        uint32_t rec = records + 8 * static_cast<uint32_t>(i);
        c.icall_this(0x2021C7, kArray104Clear, rec);
        uint32_t elements = ld16(object + 80);
        if (elements == 0) {
          c.icall_this(0x2021C8, kObjectQuerySlot14Short, object);
          elements = ld16(object + 80);
        }
        c.icall_this(0x2021C9, kArray104Allocate, rec, elements);
      }
    }
  }

  if (ld8(self + kFxHandlerInUse) == 1) {
    uint32_t ctor;
    switch (ld32(self + kFxKind)) {
      case 1:
        ctor = kKindHandler1Ctor;
        break;
      case 3:
        ctor = kKindHandler3Ctor;
        break;
      case 4:
        ctor = kKindHandler4Ctor;
        break;
      default:
        return fail();
    }
    c.icall_cdecl(0x2021CA, kFxMemAlloc, 16u, 0u);
    uint32_t handler = c.g_eax;
    if (handler != 0) c.icall_this(0x2021CB, ctor, handler);
    st32(self + kFxHandler, handler);
    if (handler == 0) return fail();
    c.vcall(0x2021CC, handler, kHandlerSetup, self, r);
  }

  for (uint32_t n = 0; n < 8; ++n) {
    c.call_this(0x2021CD, EffectDef_GetSlot, r, n);
    st32(self + kFxSlots + 4 * n, c.g_eax);
  }
  st8(self + kFxPrewarm, ldf32(r + kDefPrewarm) == ldf32(kFxZero) ? 0 : 1);
  c.set_al(1);
  c.ret(4);
}

// ---------------------------------------------------------------------------------------------
// Per-frame update, distance falloff and placement
// ---------------------------------------------------------------------------------------------

// (source or 0); pops 4; AL = 1 while the instance lives. A finished or orphaned instance
// releases itself.
GUEST_FUNCTION(0x2057E0, EffectInstance_Tick) {
  uint32_t self = c.g_ecx;
  uint32_t source = c.arg(0);
  st32(self + kFxPtr84, kTickPtr84);
  st32(self + kFxPtr88, kTickPtr88);
  uint32_t package = ld32(self + kFxPackage);
  uint32_t root = package != 0 ? ld32(package + 36) : 0;
  uint32_t def = 0;
  if (root != 0) {
    def = find_definition(c, 0x2057E1, root, ld32(self + kFxDefIndex));
    st32(self + kFxDef, def);
  }
  if (def == 0) {
    if (source == 0) c.call_this(0x2057E2, EffectInstance_Release, self);
    c.set_al(0);
    c.ret(4);
    return;
  }
  if (ld8(self + kFxHandlerInUse) == 1) {
    c.vcall(0x2057E3, ld32(self + kFxHandler), kHandlerUpdate, self, def);
  } else {
    c.call_this(0x2057E4, EffectInstance_Step, self, source, def);
  }
  if (c.al() == 1) {
    c.set_al(1);
  } else {
    c.call_this(0x2057E5, EffectInstance_Release, self);
    c.set_al(0);
  }
  c.ret(4);
}

// (source, definition); pops 8; AL = 1 alive, 0 ended.
GUEST_FUNCTION(0x204EB0, EffectInstance_Step) {
  uint32_t self = c.g_ecx;
  uint32_t source = c.arg(0);
  uint32_t def = c.arg(1);
  auto answer = [&](uint8_t v) {
    c.set_al(v);
    c.ret(8);
  };
  if (ld8(self + kFxEnabled) == 0 && source != 0) return answer(1);
  c.call_this(0x204EB1, EffectInstance_ApplyDistanceLod, self);
  int32_t live = lds32(self + kFxLive);
  if (live == 0 && (ld8(self + kFxFlags) & 1) != 0 &&
      lds32(self + kFxNextUnused) >= lds32(self + kFxCountLimit)) {
    return answer(0);
  }
  if (source == 0) {
    if (live == 0) return answer(0);
  } else if (ld8(self + kFxSpawnStopped) == 0 && live < lds32(self + kFxCapacity)) {
    c.call_this(0x204EB2, EffectInstance_Spawn, self, source, def);
  }
  c.vcall(0x204EB3, self, kFxSlotUpdate, def);
  st32(self + kFxLive, c.g_eax);
  answer(1);
}

// Scales intensity and count limit by the distance from the viewer (distance-LOD byte set).
GUEST_FUNCTION(0x201A00, EffectInstance_ApplyDistanceLod) {
  uint32_t self = c.g_ecx;
  if (ld8(self + kFxDistanceLod) == 0) {
    c.ret(0);
    return;
  }
  c.icall_this(0x201A01, kAssetDistance, ld32(kAssetManagerGlobal), self + kFxPosition);
  double d = c.fpop();
  float ds = static_cast<float>(d);
  float near_dist = ldf32(self + kFxNearDist);
  float far_dist = ldf32(self + kFxFarDist);
  if (!(static_cast<double>(near_dist) < d)) {
    st32(self + kFxIntensity, ld32(self + kFxNearIntensity));
    st32(self + kFxCountLimit, ld32(self + kFxNearCount));
    c.ret(0);
    return;
  }
  if (far_dist <= ds) {
    st32(self + kFxIntensity, ld32(self + kFxFarIntensity));
    st32(self + kFxCountLimit, ld32(self + kFxFarCount));
    c.ret(0);
    return;
  }
  float inv = ldf32(kFxOne) / (far_dist - near_dist);
  float near_i = ldf32(self + kFxNearIntensity);
  float far_i = ldf32(self + kFxFarIntensity);
  float intensity = near_i - ((near_i - far_i) * inv) * ds;
  if (intensity < 0.0f) intensity = 0.0f;
  stf32(self + kFxIntensity, intensity);

  // Counts as unsigned integers on the x87.
  auto unsigned_load = [&](uint32_t v) {
    double x = static_cast<double>(static_cast<int32_t>(v));
    if (static_cast<int32_t>(v) < 0) x = c.fprec(x + static_cast<double>(ldf32(kFxUnsignedBias)));
    return x;
  };
  uint32_t near_n = ld32(self + kFxNearCount);
  uint32_t far_n = ld32(self + kFxFarCount);
  double span = c.fprec(unsigned_load(near_n - far_n) * static_cast<double>(inv));
  span = c.fprec(span * static_cast<double>(ds));
  c.fpush(c.fprec(unsigned_load(near_n) - span));
  c.icall(0x201A02, kFxCrtFtol);
  int32_t n = static_cast<int32_t>(c.g_eax);
  st32(self + kFxCountLimit, n < 0 ? 0u : static_cast<uint32_t>(n));
  c.ret(0);
}

// (source); pops 4. The placement matrix and position from the source's matrix, unless a
// spawn-point callback places the effect or its placement reference has gone.
GUEST_FUNCTION(0x201FD0, EffectInstance_CopyMatrixFrom) {
  uint32_t self = c.g_ecx;
  uint32_t source = c.arg(0);
  if (source == 0 || ld32(self + kFxSpawnCallback) != 0) {
    c.ret(4);
    return;
  }
  if (ld32(self + kFxRefPackage) != 0) {
    c.icall_this(0x201FD1, kPackageRefGet, self + kFxRefPackage);
    if (c.g_eax == 0 || ld32(c.g_eax + 12) == 0) {
      c.ret(4);
      return;
    }
  }
  copy_source_matrix(self, source);
  c.ret(4);
}

// (source); pops 4; AL = 0 when the effect's region does not allow it, else 1.
GUEST_FUNCTION(0x2020E0, EffectInstance_UpdatePlacement) {
  uint32_t self = c.g_ecx;
  uint32_t source = c.arg(0);
  auto answer = [&](uint8_t v) {
    c.set_al(v);
    c.ret(4);
  };
  if (ld32(self + kFxSpawnCallback) != 0) return answer(1);
  c.call_this(0x2020E1, EffectInstance_CopyMatrixFrom, self, source);
  if ((ld8(self + kFxFlags + 1) & 0x20) != 0) return answer(1);
  uint32_t code;
  {
    GuestLocal word(c, 4);
    c.icall_this(0x2020E2, kAssetLocatePoint, ld32(kAssetManagerGlobal), word.addr(),
                 self + kFxPosition);
    code = ld16(word.addr());
  }
  if (code == 0xFFFF) return answer(1);
  c.icall_this(0x2020E3, kAssetTestLeafFlag, ld32(kAssetManagerGlobal), code);
  if (static_cast<int8_t>(c.al()) <= 0) return answer(0);
  c.call_this(0x2020E4, EffectInstance_ApplyLeafSettings, self, code);
  answer(1);
}

// (location code); pops 4. The region's settings from its leaf record (flag bit 7).
GUEST_FUNCTION(0x202060, EffectInstance_ApplyLeafSettings) {
  uint32_t self = c.g_ecx;
  uint32_t code = c.arg(0);
  st8(self + kFxLeafByte, 0);
  if ((ld8(self + kFxFlags) & 0x80) != 0) {
    uint32_t slot = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(code >> 8)));
    c.icall_this(0x202061, kAssetPackageBySlot, ld32(kAssetManagerGlobal), slot);
    uint32_t package = c.g_eax;
    if (package != 0) {
      uint32_t leaf = ld32(package + 284) + 136 * (code & 0xFFu);
      if (leaf != 0) {
        copy_words(self + kFxLeaf, leaf + 44, 5);
        st8(self + kFxLeafByte, ld8(leaf + 64));
      }
    }
  }
  c.ret(4);
}

// (params); pops 4. The tint and the render-parameter record.
GUEST_FUNCTION(0x202150, EffectInstance_SetRenderParams) {
  uint32_t self = c.g_ecx;
  uint32_t params = c.arg(0);
  st8(self + kFxTintSwitch, (ld16(params + 24) & 6u) != 0 ? 1 : 0);
  for (uint32_t i = 0; i < 4; ++i) {
    uint32_t bits = ld32(params + 4 * i);
    st32(self + kFxTint + 4 * i, bits);
    if (i > 0) {
      c.g_xmm[4 + i] = xmm_zero();
      c.g_xmm[4 + i].u32[0] = bits;
    }
  }
  copy_words(self + kFxRenderParams, params, 12);
  c.ret(4);
}

// ---------------------------------------------------------------------------------------------
// Emission
// ---------------------------------------------------------------------------------------------

namespace {

}  // namespace

// (source, definition); pops 8. Turns intensity x step into whole particles and spawns them at
// the callback's points, at sampled points of the placement reference, or at the position.
GUEST_FUNCTION(0x204630, EffectInstance_Spawn) {
  uint32_t self = c.g_ecx;
  uint32_t source = c.arg(0);
  uint32_t def = c.arg(1);
  int32_t room = lds32(self + kFxCapacity) - lds32(self + kFxLive);
  if (room <= 0) {
    c.ret(8);
    return;
  }
  float acc = ldf32(self + kFxSpawnAcc) + (ldf32(self + kFxStep) * ldf32(self + kFxIntensity));
  stf32(self + kFxSpawnAcc, acc);
  c.fpush(static_cast<double>(acc));
  c.icall(0x204631, kFxCrtFtol);
  uint32_t n = c.g_eax;
  if (n == 0) {
    c.ret(8);
    return;
  }
  uint32_t callback = ld32(self + kFxSpawnCallback);
  if (callback != 0) {
    GuestLocal frame(c, 1024 + 64 + 16);
    uint32_t buffer = frame.addr();
    uint32_t matrix = buffer + 1024;
    uint32_t point = matrix + 64;
    if (source != 0) copy_source_matrix(self, source);
    float threshold = ldf32(self + kFxTimeRate) * ldf32(kFxCallbackThreshold);
    if (static_cast<double>(ldf32(self + kFxTime)) < static_cast<double>(threshold)) {
      c.icall_cdecl(0x204632, callback, source, buffer, 8u);
    } else {
      uint32_t i = 0;
      uint32_t made = 0;
      uint32_t batch = 0;
      for (;;) {
        if (batch == 0) {
          batch = static_cast<uint32_t>(room);
          if (batch > 64) batch = 64;
          if (batch > n) batch = n;
          c.icall_cdecl(0x204633, callback, source, buffer, batch);
          copy_words(self + kFxPosition, buffer, 4);
          i = i % batch;
        }
        i &= 63;
        copy_words(point, buffer + 16 * i, 4);
        matrix4_put_identity(matrix);
        c.vcall(0x204634, self, kFxSlotSpawnAt, point, matrix);
        if (c.g_eax == 0) break;
        i = (i + 7) % batch;
        ++made;
        if (made >= n) break;
      }
    }
  } else if (ld32(self + kFxRefPackage) != 0) {
    c.icall_this(0x204635, kPackageRefGet, self + kFxRefPackage);
    uint32_t found = c.g_eax;
    uint32_t referenced = found != 0 ? ld32(found + 12) : 0;
    if (referenced != 0) {
      c.icall_this(0x204636, kMatrixGetEulerZYX, self + kFxMatrix, self + kFxAngles);
      st32(kSampleQuery + 8, 0);
      copy_words(kSampleQuery + 16, self + kFxMatrix, 16);
      c.vcall(0x204637, referenced, 13, kSampleQuery, 0u);
      clear_translation(self);
      uint32_t flags = ld32(def + kDefSampling) == 0 ? 1u : 0u;
      if (ld16(def + kDefPairs) != 0) flags += 2;
      c.call_this(0x204638, EffectInstance_SpawnAtSamples, self, self + kFxMatrix, n, flags);
    }
  } else {
    c.icall_this(0x204639, kMatrixGetEulerZYX, self + kFxMatrix, self + kFxAngles);
    clear_translation(self);
    for (uint32_t k = 0; k < n; ++k) {
      c.vcall(0x20463A, self, kFxSlotSpawnAt, self + kFxPosition, self + kFxMatrix);
      if (c.g_eax == 0) break;
    }
  }
  stf32(self + kFxSpawnAcc, 0.0f);
  c.ret(8);
}

// (matrix, n, flags); pops 12. Up to n particles at points the sampler leaves in the buffer,
// within the count limit, singly or along pairs of points.
GUEST_FUNCTION(0x202D00, EffectInstance_SpawnAtSamples) {
  uint32_t self = c.g_ecx;
  uint32_t matrix = c.arg(0);
  uint32_t n = c.arg(1);
  uint32_t flags = c.arg(2);
  int32_t budget = lds32(self + kFxCountLimit) - lds32(self + kFxLive);
  if (budget <= 0 || n == 0) {
    c.ret(12);
    return;
  }
  {
    GuestLocal frame(c, 1024 + 32);
    uint32_t buffer = frame.addr();
    uint32_t p = buffer + 1024;
    uint32_t q = p + 16;
    uint32_t i = 0;
    uint32_t left = 0;
    uint32_t made = 0;
    for (;;) {
      if (left == 0) {
        uint32_t batch = static_cast<uint32_t>(budget);
        if (batch > 32) batch = 32;
        if (batch > n) batch = n;
        left = batch;
        c.icall_this(0x202D01, kRenderNodeReleaseTree, kSampleQuery, buffer, batch, flags);
        i = i % left;
      }
      if (ld8(self + kFxPairs) == 0) {
        copy_words(p, buffer + 16 * i, 4);
        c.vcall(0x202D02, self, kFxSlotSpawnAt, p, matrix);
        if (left != 0) i = (i + 7) % left;
      } else {
        copy_words(p, buffer + 16 * i, 4);
        copy_words(q, buffer + 16 * (i + 1), 4);
        c.vcall(0x202D03, self, kFxSlotSpawnDir, p, q, matrix);
        if (left != 0) i = (i + 14) % (2 * left);
      }
      --left;
      if (c.g_eax == 0) break;
      ++made;
      if (made >= n) break;
    }
  }
  c.ret(12);
}
