// EffectInstance: the title's live particle effect. Construction and destruction, set-up from
// the effect's definition record, the definition's sparse slots, the per-frame tick with its
// distance falloff and placement, and the emission of new particles.
#include "title/common/class_chain.h"
#include "title/engine/vector_maths/effect_instance.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/vector_maths/matrix4.h"
#include "title/engine/vector_maths/package_tables.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_effects.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace {

// Stores of the constructor after the base constructor.
void effect_instance_fields(uint32_t self) {
  st32(self, guest_data::EffectInstance_vtable);
  st32(self + EffectInstance::kField116, 0);
  st32(self + EffectInstance::kRefCache, 0xFFFFFFFFu);
  st32(self + EffectInstance::kSpawnCallback, 0);
  // The destructor tests the handler, the particle block and the record array for zero before it
  // releases them, so clearing all three here lets an instance be destroyed even when its set-up
  // failed early or never ran.
  st32(self + EffectInstance::kHandler, 0);
  st32(self + EffectInstance::kParticles, 0);
  st32(self + EffectInstance::kArray104, 0);
  st8(self + EffectInstance::kEnabled, 1);
  st8(self + EffectInstance::kShown, 1);
}

// Record of the definition at `index` in the package root's definition table, or 0.
uint32_t find_definition(GuestContext& c, uint32_t ret, uint32_t root, uint32_t index) {
  uint32_t table = root + PackageRoot::kEffectDefs;
  c.icall_cdecl(ret, guest_addr::IdTable_Find, index, table, PackageRoot::kEffectDefSize);
  // The answer is a signed position, and a negative one means no entry. It has to be tested before
  // id_table_entry turns it into an address.
  int32_t found = static_cast<int32_t>(c.g_eax);
  if (found < 0) return 0;
  uint32_t entry = id_table_entry(table, static_cast<uint32_t>(found), PackageRoot::kEffectDefSize);
  return entry != 0 ? ld32(entry + PackageRoot::kEntryRecord) : 0;
}

// Does the class chain that starts at desc contain want?
// Releases the kind handler: its release slot, then its deleting destructor (the caller's sites 1
// and 2).
void release_handler(GuestContext& c, GuestSite site, uint32_t self) {
  uint32_t handler = ld32(self + EffectInstance::kHandler);
  if (handler == 0) return;
  c.vcall(site(1), handler, EffectInstance::kHandlerSlotRelease);
  // The pointer is read again because the release slot runs foreign code that may have changed or
  // cleared the field; deleting the old value could then hit an object that is already gone.
  handler = ld32(self + EffectInstance::kHandler);
  if (handler != 0) c.vcall(site(2), handler, EffectInstance::kHandlerSlotDelete, 1u);
  // Clearing the field makes a second call harmless. EffectInstance_Release depends on this, since
  // the destructor it starts comes through here again.
  st32(self + EffectInstance::kHandler, 0);
}

// The placement matrix and position from the source node's matrix.
void copy_source_matrix(uint32_t self, uint32_t source) {
  matrix4_copy(self + EffectInstance::kMatrix, source + EffectInstance::kSourceMatrix);
  // The position is read from the matrix just copied, so the matrix copy must come first.
  GuestVec4{self + EffectInstance::kPosition}.copy_from({self + EffectInstance::kMatrixRow3});
}

// The placement matrix keeps its rotation and loses its translation.
void clear_translation(uint32_t self) {
  stf32(self + EffectInstance::kMatrixRow3, 0.0f);
  stf32(self + EffectInstance::kMatrixRow3 + Vec4::kY, 0.0f);
  stf32(self + EffectInstance::kMatrixRow3 + Vec4::kZ, 0.0f);
  // Row 3 ends as 0, 0, 0, 1. The place itself is not lost, because copy_source_matrix has stored
  // it in kPosition, and the spawning code passes positions separately from this matrix.
  st32(self + EffectInstance::kMatrixRow3 + Vec4::kW, ld32(guest_data::FloatOne));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Object
// ---------------------------------------------------------------------------------------------

GUEST_FUNCTION(0x201F80, EffectInstance_ctor) {
  uint32_t self = c.g_ecx;
  // The base constructor runs first; the field stores after it put this class's virtual table in
  // place.
  c.icall_this(site(1), guest_addr::EffectNode_ctor, self);
  effect_instance_fields(self);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x203450, EffectInstance_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, EffectInstance::kSize, 0u);
  uint32_t self = c.g_eax;
  // A failed allocation skips both constructor steps and is answered as 0, so the caller must test
  // EAX.
  if (self != 0) {
    c.icall_this(site(2), guest_addr::EffectNode_ctor, self);
    effect_instance_fields(self);
  }
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x201FC0, EffectInstance_GetClass) {
  c.g_eax = guest_data::EffectInstance_ClassDescriptor;
  c.ret(0);
}

// Releases the handler, the asset records and the particle block, then the effect node.
GUEST_FUNCTION(0x2034B0, EffectInstance_dtor) {
  uint32_t self = c.g_ecx;
  // Puts this class's table back before any clean-up, so that virtual calls made during
  // destruction use this class's slots.
  st32(self, guest_data::EffectInstance_vtable);
  release_handler(c, site, self);
  uint32_t records = ld32(self + EffectInstance::kArray104);
  if (records != 0) {
    // The array was allocated with a cookie in front that holds the element count. The block to
    // free therefore starts at the cookie, not at the first record.
    uint32_t block = records - ArrayCookie::kSize;
    uint32_t n = ld32(block + ArrayCookie::kCount);
    // Records are cleared from last to first, the reverse of their construction. With n = 3 the
    // indices are 2, 1, 0, and n = 0 runs no step.
    for (uint32_t k = n; k > 0; --k) {
      c.icall_this(site(3), guest_addr::Array104_ClearAlias,
                   records + EffectInstance::kAssetRecordSize * (k - 1));
    }
    c.icall_cdecl(site(4), guest_addr::MemFree, block);
    st32(self + EffectInstance::kArray104, 0);
  }
  // The particle pool is a plain zero-filled block with no cookie and no per-element clean-up, so
  // it is freed by its own address.
  uint32_t block = ld32(self + EffectInstance::kParticles);
  if (block != 0) {
    c.icall_cdecl(site(5), guest_addr::MemFree, block);
    st32(self + EffectInstance::kParticles, 0);
  }
  c.icall_this(site(6), guest_addr::EffectNode_dtor, self);
  c.ret(0);
}

// (flags); pops 4; EAX = this.
GUEST_FUNCTION(0x204E90, EffectInstance_DeletingDtor) {
  deleting_dtor(c, site, EffectInstance_dtor);
}

// Releases the handler, tells the owner (its slot 3) and deletes this instance.
GUEST_FUNCTION(0x2019C0, EffectInstance_Release) {
  uint32_t self = c.g_ecx;
  release_handler(c, site, self);
  // The owner is told while the instance still exists, because it receives the instance's address.
  // Only then may the deleting destructor run, and the caller must not touch the instance after
  // this method returns.
  c.vcall(site(3), ld32(self + EffectInstance::kOwner), 3, self);
  c.vcall(site(4), self, EffectInstance::kSlotDeletingDtor, 1u);
  c.ret(0);
}

// Reached only through the title's tables.
GUEST_FUNCTION(0x202A48, Effect_EmptyMethod8) { c.ret(8); }

// this = EffectDef; (n); pops 4; EAX = the packed value of slot n, 0 when absent.
GUEST_FUNCTION(0x201D50, EffectDef_GetSlot) {
  uint32_t def = c.g_ecx;
  // The index is limited to 0 to 31 so that the shifts below stay defined. The presence mask has
  // eight bits, so 8 to 31 answer 0.
  uint32_t n = c.arg(0) & 31u;
  uint32_t header = ld32(def + EffectDef::kSlotHeader);
  uint32_t mask = header & 0xFFu;
  // The upper 24 bits are a signed byte offset counted from the header word itself; zero means
  // that there is no slot data.
  int32_t offset = static_cast<int32_t>(header) >> 8;
  c.g_eax = 0;
  if (((mask >> n) & 1u) != 0 && offset != 0) {
    // Only present slots are stored, so the place of slot n is the number of present slots below
    // it. With header 0xC15 the mask is 0x15 (slots 0, 2 and 4) and the offset 12: slot 4 has two
    // below it and is read at header + 12 + 8, while slot 3 is absent and gives 0.
    uint32_t below = static_cast<uint32_t>(__builtin_popcount(mask & ((1u << n) - 1u)));
    c.g_eax = ld32(def + EffectDef::kSlotHeader + static_cast<uint32_t>(offset) + 4 * below);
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
  st32(self + EffectInstance::kDefId, id);
  st32(self + EffectInstance::kPackage, package);
  st32(self + EffectInstance::kDefGeneration, 0xFFFFFFFFu);
  uint32_t root = package != 0 ? ld32(package + DataPackage::kRoot) : 0;
  auto fail = [&] {
    c.set_al(0);
    c.ret(8);
  };
  if (root == 0) return fail();
  uint32_t table = root + PackageRoot::kEffectDefs;
  c.icall_cdecl(site(1), guest_addr::IdTable_Find, id, table, PackageRoot::kEffectDefSize);
  uint32_t index = c.g_eax;
  // The index is kept because EffectInstance_Tick uses it, not the typed ID, to look the
  // definition up again on each update.
  st32(self + EffectInstance::kDefIndex, index);
  c.icall_cdecl(site(2), guest_addr::IdTable_Find, index, table, PackageRoot::kEffectDefSize);
  int32_t found = static_cast<int32_t>(c.g_eax);
  if (found < 0) return fail();
  uint32_t entry = id_table_entry(table, static_cast<uint32_t>(found), PackageRoot::kEffectDefSize);
  if (entry == 0 || ld32(entry + PackageRoot::kEntryRecord) == 0) return fail();
  uint32_t def = ld32(entry + PackageRoot::kEntryRecord);

  // Kind types with a handler of their own: 1, 3 and 4 (the mapping of the title's table).
  st8(self + EffectInstance::kHandlerInUse, 0);
  uint32_t kind = ld32(def + EffectDef::kKind);
  // kKind is written just for these three kinds. Setup reads it only when kHandlerInUse is 1, so
  // an older value left there has no effect for other kinds.
  if (kind == 1 || kind == 3 || kind == 4) {
    st32(self + EffectInstance::kKind, kind);
    st8(self + EffectInstance::kHandlerInUse, 1);
  }
  if (ld32(def + EffectDef::kUsed) == 0) return fail();
  st32(self + EffectInstance::kRefCache, 0xFFFFFFFFu);
  uint32_t ref_id = ld32(def + EffectDef::kRefId);
  // A zero reference ID also zeroes the package, so the later code needs to test only kRefPackage
  // to know whether the effect has a placement reference.
  st32(self + EffectInstance::kRefPackage, ref_id != 0 ? package : 0);
  st32(self + EffectInstance::kRefId, ref_id);
  st32(self + EffectInstance::kDef, def);
  st32(self + EffectInstance::kScreenMatrixPtr, 0);
  st32(self + EffectInstance::kViewMatrixPtr, 0);
  st8(self + EffectInstance::kSuspended, 0);
  // Setup's AL is left as this method's own answer. Setup reads kPackage and kHandlerInUse from
  // the instance, so both must be stored before this call.
  c.call_this(site(3), EffectInstance_Setup, self, def);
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
  const float k0 = ldf32(guest_data::FloatOne);
  // A first value: 0 without an asset, 1 with one. The asset branch below raises it to 2 for a
  // mesh.
  st32(self + EffectInstance::kAssetClass, ld32(r + EffectDef::kAsset) != 0 ? 1 : 0);
  st16(self + EffectInstance::kFlags, ld16(r + EffectDef::kFlags));
  st16(self + EffectInstance::kWord122, ld16(r + EffectDef::kWord50));

  float rate = ldf32(r + EffectDef::kRate);
  // A zero rate gives a zero inverse, which avoids a division by zero.
  stf32(self + EffectInstance::kInvRate, rate == 0.0f ? 0.0f : k0 / rate);
  st32(self + EffectInstance::kRate, ld32(r + EffectDef::kRate));

  st32(self + EffectInstance::kField556, ld32(r + EffectDef::kWord64));
  st32(self + EffectInstance::kField560, ld8(r + EffectDef::kByte68));
  // The definition packs five vectors of three floats, 12 bytes apart, while the instance keeps
  // each in a four-float slot. Vector 2 is read at kBoxCentre + 24 and goes to kVecABase, and each
  // fourth float is set to zero.
  const uint32_t vec_dst[5] = {EffectInstance::kVectors, EffectInstance::kVectors + 16,
                               EffectInstance::kVecABase, EffectInstance::kVecASpread,
                               EffectInstance::kAccel};
  for (uint32_t v = 0; v < 5; ++v) {
    GuestVec3{self + vec_dst[v]}.copy_from({r + EffectDef::kBoxCentre + 12 * v});
    stf32(self + vec_dst[v] + Vec4::kW, 0.0f);
  }
  guest_fill32(self + EffectInstance::kDamping, 0u, 16);  // 0.0f
  guest_fill32(self + EffectInstance::kScale, ld32(guest_data::FloatOne), 4);
  st32(self + EffectInstance::kField316, 0);
  st32(self + EffectInstance::kField328, ld32(r + EffectDef::kWord216));
  guest_copy(self + EffectInstance::kPolarBase, r + EffectDef::kRanges, 24);
  stf32(self + EffectInstance::kSpeedBonus, 0.0f);
  stf32(self + EffectInstance::kSpawnAcc, 0.0f);
  st32(self + EffectInstance::kTime, ld32(r + EffectDef::kLifeBase));
  st32(self + EffectInstance::kLifetimeSpread, ld32(r + EffectDef::kLifeSpread));

  const float k1 = ldf32(guest_data::FloatHundred);
  const float life = ldf32(r + EffectDef::kLifeBase);
  // With FloatHundred as 100, a life of 2 and a rate of 0.5 give (100 / 2) * 0.5 = 25.
  // EffectInstance_Spawn later compares kTime with a multiple of this value.
  stf32(self + EffectInstance::kTimeRate, (k1 / life) * rate);
  stf32(self + EffectInstance::kPhase, 0.0f);
  st32(self + EffectInstance::kPhaseDir, 1);
  st32(self + EffectInstance::kFrameIndex, 0);
  st32(self + EffectInstance::kFrameStep, 0);

  // Particle count: the lifetime span times the near intensity, capped.
  float t =
      ((k1 * life) - ldf32(guest_data::FloatHalf) * (k1 * ldf32(r + EffectDef::kLifeSpread))) *
      ldf32(r + EffectDef::kNearIntensity);
  int32_t d = sse_cvt_to_int32(t, c.g_mxcsr, true);
  int32_t cap = lds32(r + EffectDef::kCountCap);
  // With constants 100 and 0.5, life 2, spread 1 and near intensity 10 give (200 - 50) * 10 =
  // 1500. A cap of 2000 keeps 1500 and a cap of 400 gives 400. A result of zero or less also takes
  // the cap.
  int32_t count = (0 < d && d < cap) ? d : cap;

  st32(self + EffectInstance::kNearDist, ld32(r + EffectDef::kNearDist));
  st32(self + EffectInstance::kNearIntensity, ld32(r + EffectDef::kNearIntensity));
  st32(self + EffectInstance::kNearCount, static_cast<uint32_t>(count));
  st32(self + EffectInstance::kFarDist, ld32(r + EffectDef::kFarDist));
  st32(self + EffectInstance::kFarIntensity, ld32(r + EffectDef::kFarIntensity));
  st32(self + EffectInstance::kFarCount, ld32(r + EffectDef::kFarCount));
  st32(self + EffectInstance::kCountLimit, static_cast<uint32_t>(count));
  st32(self + EffectInstance::kIntensity, ld32(r + EffectDef::kNearIntensity));

  // An effect with a kind handler gets no pool here; its updates go to the handler instead of
  // EffectInstance_Step.
  if (ld8(self + EffectInstance::kHandlerInUse) == 0) {
    uint32_t bytes = static_cast<uint32_t>(count) * EffectParticle::kSize;
    c.icall_cdecl(site(1), guest_addr::MemAlloc, bytes, 1u);
    uint32_t block = c.g_eax;
    // The block is stored before the later steps that can fail. Setup frees nothing on failure;
    // whatever it has stored is left for the destructor.
    st32(self + EffectInstance::kParticles, block);
    if (block == 0) return fail();
    guest_fill(block, 0, bytes);
  }
  st32(self + EffectInstance::kCapacity, static_cast<uint32_t>(count));
  st32(self + EffectInstance::kNextUnused, 0);
  st32(self + EffectInstance::kLive, 0);
  st32(self + EffectInstance::kAltFrames, ld32(r + EffectDef::kAsset));
  st32(self + EffectInstance::kColourMode, ld32(r + EffectDef::kColourMode));
  st32(self + EffectInstance::kPhaseMode, ld32(r + EffectDef::kPhaseMode));
  st32(self + EffectInstance::kFrameMode, ld32(r + EffectDef::kFrameMode));
  st32(self + EffectInstance::kHandler, 0);
  for (uint32_t b :
       {EffectInstance::kByte471, EffectInstance::kTintSwitch, EffectInstance::kVelocityMode,
        EffectInstance::kSpawnStopped, EffectInstance::kWrapped}) {
    st8(self + b, 0);
  }
  st8(self + EffectInstance::kLocalSpace, ld8(r + EffectDef::kLocalSpace));
  st8(self + EffectInstance::kPairs, ld8(r + EffectDef::kPairs));
  st8(self + EffectInstance::kDistanceLod, ld8(r + EffectDef::kDistanceLod));

  if (ld32(r + EffectDef::kAsset) != 0) {
    uint32_t offset = ld32(r + EffectDef::kAssetId);
    if (offset == 0) return fail();
    // The asset ID is stored out of line: kAssetId holds a byte offset from its own address to the
    // ID. A value of 12 means that the ID lies 12 bytes after the field, and zero means that there
    // is none.
    uint32_t asset_id = ld32(r + EffectDef::kAssetId + offset);
    uint32_t root = ld32(ld32(self + EffectInstance::kPackage) + DataPackage::kRoot);
    uint32_t table = root + PackageRoot::kAssets;
    c.icall_cdecl(site(2), guest_addr::IdTable_Find, asset_id, table, PackageRoot::kAssetSize);
    int32_t found = static_cast<int32_t>(c.g_eax);
    if (found < 0) return fail();
    uint32_t entry = id_table_entry(table, static_cast<uint32_t>(found), PackageRoot::kAssetSize);
    uint32_t object = entry != 0 ? ld32(entry + PackageRoot::kEntryRecord) : 0;
    if (object == 0) return fail();
    c.vcall(site(3), object, 0);
    // The object's slot 0 supplies a class descriptor whose chain is searched, so derived classes
    // match too. This class is tested before the mesh class and needs no per-particle records; an
    // object of neither class makes the set-up fail.
    if (class_chain_contains(c.g_eax, guest_data::TypeDescriptor_338694)) {
      st32(self + EffectInstance::kAssetClass, 1);
    } else {
      c.vcall(site(4), object, 0);
      if (!class_chain_contains(c.g_eax, guest_data::Mesh_TypeDescriptor)) return fail();
      st32(self + EffectInstance::kAssetClass, 2);
      // The number of records follows the definition's cap and not the computed particle count, so
      // there are at least as many records as particles whenever the count is below the cap.
      uint32_t n = ld32(r + EffectDef::kCountCap);
      c.icall_cdecl(site(5), guest_addr::MemAlloc,
                    n * EffectInstance::kAssetRecordSize + ArrayCookie::kSize, 0u);
      uint32_t records = 0;
      if (c.g_eax != 0) {
        // The destructor reads this count back to know how many records to clear, so the cookie
        // must be written before the array is used.
        st32(c.g_eax + ArrayCookie::kCount, n);
        records = c.g_eax + ArrayCookie::kSize;
        c.icall_std(site(6), guest_addr::Crt_ArrayConstruct, records,
                    EffectInstance::kAssetRecordSize, n, guest_addr::ZeroPair_ctor);
      }
      st32(self + EffectInstance::kArray104, records);
      if (records == 0) return fail();
      for (int32_t i = 0; i < lds32(r + EffectDef::kCountCap); ++i) {
        uint32_t rec = records + EffectInstance::kAssetRecordSize * static_cast<uint32_t>(i);
        c.icall_this(site(7), guest_addr::Array104_Clear, rec);
        uint32_t elements = ld16(object + EffectInstance::kAssetElementCount);
        // An element count of zero makes the code query the object and then read the field again,
        // since the query may have filled it in. The second value is used as it is.
        if (elements == 0) {
          c.icall_this(site(8), guest_addr::Object_QuerySlot14Short, object);
          elements = ld16(object + EffectInstance::kAssetElementCount);
        }
        c.icall_this(site(9), guest_addr::Array104_Create, rec, elements);
      }
    }
  }

  if (ld8(self + EffectInstance::kHandlerInUse) == 1) {
    uint32_t ctor;
    switch (ld32(self + EffectInstance::kKind)) {
      case 1:
        ctor = guest_addr::EffectKindHandler1_ctor;
        break;
      case 3:
        ctor = guest_addr::EffectKindHandler3_ctor;
        break;
      case 4:
        ctor = guest_addr::EffectKindHandler4_ctor;
        break;
      default:
        return fail();
    }
    c.icall_cdecl(site(10), guest_addr::MemAlloc, EffectInstance::kHandlerSize, 0u);
    uint32_t handler = c.g_eax;
    if (handler != 0) c.icall_this(site(11), ctor, handler);
    // Stored before the test, so a failed allocation leaves 0 in the field and the clean-up finds
    // nothing to release.
    st32(self + EffectInstance::kHandler, handler);
    if (handler == 0) return fail();
    // The handler's set-up runs before the slot values and the prewarm byte below are stored, so
    // it cannot rely on finding them in the instance. Its answer is not examined.
    c.vcall(site(12), handler, EffectInstance::kHandlerSlotSetup, self, r);
  }

  // Unpacks the definition's sparse slots into eight fixed words, with 0 for an absent slot, so
  // later readers can index them directly.
  for (uint32_t n = 0; n < 8; ++n) {
    c.call_this(site(13), EffectDef_GetSlot, r, n);
    st32(self + EffectInstance::kDefSlotValues + 4 * n, c.g_eax);
  }
  st8(self + EffectInstance::kPrewarm,
      ldf32(r + EffectDef::kPrewarm) == ldf32(guest_data::FloatZero) ? 0 : 1);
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
  st32(self + EffectInstance::kScreenMatrixPtr, guest_data::AuxMatrixB);
  st32(self + EffectInstance::kViewMatrixPtr, guest_data::ViewMatrix);
  uint32_t package = ld32(self + EffectInstance::kPackage);
  uint32_t root = package != 0 ? ld32(package + DataPackage::kRoot) : 0;
  uint32_t def = 0;
  if (root != 0) {
    // The definition is looked up afresh on each tick rather than taken from kDef, so a record
    // that is no longer in the package's table is noticed before it is used.
    def = find_definition(c, site(1), root, ld32(self + EffectInstance::kDefIndex));
    st32(self + EffectInstance::kDef, def);
  }
  if (def == 0) {
    // Without a definition, an instance that still has a source is left in existence and merely
    // answers 0; one without a source has to delete itself here.
    if (source == 0) c.call_this(site(2), EffectInstance_Release, self);
    c.set_al(0);
    c.ret(4);
    return;
  }
  if (ld8(self + EffectInstance::kHandlerInUse) == 1) {
    c.vcall(site(3), ld32(self + EffectInstance::kHandler), EffectInstance::kHandlerSlotUpdate,
            self, def);
  } else {
    c.call_this(site(4), EffectInstance_Step, self, source, def);
  }
  // Both paths report in AL, the handler through its update slot and the built-in path through
  // EffectInstance_Step, and any value other than 1 ends the instance.
  if (c.al() == 1) {
    c.set_al(1);
  } else {
    // This call deletes the instance, so nothing after it may read through self. AL is set
    // afterwards because the call can overwrite it.
    c.call_this(site(5), EffectInstance_Release, self);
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
  // A disabled effect with a source stands still but counts as alive. Once the source is gone the
  // enabled byte is ignored, so the remaining particles can run out and the instance can end.
  if (ld8(self + EffectInstance::kEnabled) == 0 && source != 0) return answer(1);
  // Runs before the tests below because it can change kCountLimit, which the end test reads.
  c.call_this(site(1), EffectInstance_ApplyDistanceLod, self);
  int32_t live = lds32(self + EffectInstance::kLive);
  // With flag bit 0 set the effect ends once its particles are used up: a limit of 20, kNextUnused
  // at 20 and no live particles answer 0. While particles remain it goes on updating.
  if (live == 0 && (ld8(self + EffectInstance::kFlags) & 1) != 0 &&
      lds32(self + EffectInstance::kNextUnused) >= lds32(self + EffectInstance::kCountLimit)) {
    return answer(0);
  }
  // Without a source nothing new is spawned. The instance lives on until the last update has
  // reported no live particles, and the next step then ends it.
  if (source == 0) {
    if (live == 0) return answer(0);
  } else if (ld8(self + EffectInstance::kSpawnStopped) == 0 &&
             live < lds32(self + EffectInstance::kCapacity)) {
    c.call_this(site(2), EffectInstance_Spawn, self, source, def);
  }
  c.vcall(site(3), self, EffectInstance::kSlotUpdate, def);
  // The update slot answers the new number of live particles. The tests above therefore see the
  // count from the previous step, which does not yet include what was spawned in this one.
  st32(self + EffectInstance::kLive, c.g_eax);
  answer(1);
}

// Scales intensity and count limit by the distance from the viewer (distance-LOD byte set).
GUEST_FUNCTION(0x201A00, EffectInstance_ApplyDistanceLod) {
  uint32_t self = c.g_ecx;
  if (ld8(self + EffectInstance::kDistanceLod) == 0) {
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::PointList_NearestDistance, ld32(guest_data::ActiveAssetManager),
               self + EffectInstance::kPosition);
  // The distance comes back on the x87 stack and must be popped to keep that stack balanced.
  double d = c.fpop();
  float ds = static_cast<float>(d);
  float near_dist = ldf32(self + EffectInstance::kNearDist);
  float far_dist = ldf32(self + EffectInstance::kFarDist);
  // Written as a negated comparison so that a distance that is not a number also takes the near
  // settings.
  if (!(static_cast<double>(near_dist) < d)) {
    st32(self + EffectInstance::kIntensity, ld32(self + EffectInstance::kNearIntensity));
    st32(self + EffectInstance::kCountLimit, ld32(self + EffectInstance::kNearCount));
    c.ret(0);
    return;
  }
  if (far_dist <= ds) {
    st32(self + EffectInstance::kIntensity, ld32(self + EffectInstance::kFarIntensity));
    st32(self + EffectInstance::kCountLimit, ld32(self + EffectInstance::kFarCount));
    c.ret(0);
    return;
  }
  // Here the distance is above near_dist and below far_dist, so for ordinary numbers the
  // difference is positive and the division is defined.
  float inv = ldf32(guest_data::FloatOne) / (far_dist - near_dist);
  float near_i = ldf32(self + EffectInstance::kNearIntensity);
  float far_i = ldf32(self + EffectInstance::kFarIntensity);
  // With near distance 0, far distance 100 and intensities 8 and 4, a distance of 50 gives 8 - (4
  // * 0.01) * 50 = 6. The clamp below keeps the spawn rate from going negative.
  float intensity = near_i - ((near_i - far_i) * inv) * ds;
  if (intensity < 0.0f) intensity = 0.0f;
  stf32(self + EffectInstance::kIntensity, intensity);

  // Counts as unsigned integers on the x87.
  uint32_t near_n = ld32(self + EffectInstance::kNearCount);
  uint32_t far_n = ld32(self + EffectInstance::kFarCount);
  double span = c.fprec_mul(x87_step::fild_unsigned(c, near_n - far_n), static_cast<double>(inv));
  span = c.fprec(span * static_cast<double>(ds));
  c.fpush(c.fprec_sub(x87_step::fild_unsigned(c, near_n), span));
  c.icall(site(2), guest_addr::Crt_ftol);
  int32_t n = static_cast<int32_t>(c.g_eax);
  // The conversion drops the fraction, and a negative count becomes 0. With the same distances and
  // counts of 100 and 20, the limit at 50 is 100 - 80 * 0.01 * 50 = 60.
  st32(self + EffectInstance::kCountLimit, n < 0 ? 0u : static_cast<uint32_t>(n));
  c.ret(0);
}

// (source); pops 4. The placement matrix and position from the source's matrix, unless a
// spawn-point callback places the effect or its placement reference has gone.
GUEST_FUNCTION(0x201FD0, EffectInstance_CopyMatrixFrom) {
  uint32_t self = c.g_ecx;
  uint32_t source = c.arg(0);
  if (source == 0 || ld32(self + EffectInstance::kSpawnCallback) != 0) {
    c.ret(4);
    return;
  }
  if (ld32(self + EffectInstance::kRefPackage) != 0) {
    c.icall_this(site(1), guest_addr::PackageRef_Lookup100, self + EffectInstance::kRefPackage);
    // When the lookup or its object is missing, the method returns without copying, so the matrix
    // and position keep their last values.
    if (c.g_eax == 0 || ld32(c.g_eax + EffectInstance::kRefObject) == 0) {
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
  if (ld32(self + EffectInstance::kSpawnCallback) != 0) return answer(1);
  c.call_this(site(1), EffectInstance_CopyMatrixFrom, self, source);
  // This flag bit skips the region test, but only after the matrix has been copied, so the effect
  // still follows its source.
  if ((ld8(self + EffectInstance::kFlagsHigh) & 0x20) != 0) return answer(1);
  uint32_t code;
  {
    GuestLocal word(c, 4);
    c.icall_this(site(2), guest_addr::AssetManager_LocatePoint,
                 ld32(guest_data::ActiveAssetManager), word.addr(),
                 self + EffectInstance::kPosition);
    // The code is read inside the block, while the temporary guest stack word still exists.
    code = ld16(word.addr());
  }
  // 0xFFFF stands for a point with no location; the effect is then allowed and no leaf settings
  // are applied.
  if (code == 0xFFFF) return answer(1);
  c.icall_this(site(3), guest_addr::AssetManager_CellFlag107, ld32(guest_data::ActiveAssetManager),
               code);
  // The flag is compared as a signed byte, so 0x80 to 0xFF refuse the effect just as 0 does.
  if (static_cast<int8_t>(c.al()) <= 0) return answer(0);
  c.call_this(site(4), EffectInstance_ApplyLeafSettings, self, code);
  answer(1);
}

// (location code); pops 4. The region's settings from its leaf record (flag bit 7).
GUEST_FUNCTION(0x202060, EffectInstance_ApplyLeafSettings) {
  uint32_t self = c.g_ecx;
  uint32_t code = c.arg(0);
  // The byte is cleared on each call, so it stays 0 when flag bit 7 is off or no package is found.
  // The 20 bytes of settings are not cleared and keep their previous content in those cases.
  st8(self + EffectInstance::kLeafByte, 0);
  if ((ld8(self + EffectInstance::kFlags) & 0x80) != 0) {
    // The high byte of the code is the package slot, sign-extended, and the low byte is the leaf
    // index. 0x0312 means slot 3 and leaf 0x12, while a high byte of 0xFE gives slot -2.
    uint32_t slot = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(code >> 8)));
    c.icall_this(site(1), guest_addr::AssetManager_GetPackage, ld32(guest_data::ActiveAssetManager),
                 slot);
    uint32_t package = c.g_eax;
    if (package != 0) {
      uint32_t leaf =
          ld32(package + DataPackage::kLeaves) + DataPackage::kLeafSize * (code & 0xFFu);
      if (leaf != 0) {
        guest_copy(self + EffectInstance::kLeaf, leaf + DataPackage::kLeafSettings, 20);
        st8(self + EffectInstance::kLeafByte, ld8(leaf + DataPackage::kLeafSettingsByte));
      }
    }
  }
  c.ret(4);
}

// (params); pops 4. The tint and the render-parameter record.
GUEST_FUNCTION(0x202150, EffectInstance_SetRenderParams) {
  uint32_t self = c.g_ecx;
  uint32_t params = c.arg(0);
  // Either of flag bits 1 and 2 turns the tint on; the result is stored as exactly 0 or 1.
  st8(self + EffectInstance::kTintSwitch, (ld16(params + RenderParams::kFlags) & 6u) != 0 ? 1 : 0);
  for (uint32_t i = 0; i < 4; ++i) {
    uint32_t bits = ld32(params + 4 * i);
    st32(self + EffectInstance::kTint + 4 * i, bits);
    // Words 1 to 3 of the tint are also left in the lowest lanes of xmm5 to xmm7, with the other
    // lanes zero. They are part of the guest register state on return, so removing this changes
    // what later code can see there.
    if (i > 0) {
      c.g_xmm[4 + i] = xmm_zero();
      c.g_xmm[4 + i].u32[0] = bits;
    }
  }
  guest_copy(self + EffectInstance::kRenderParams, params, RenderParams::kSize);
  c.ret(4);
}

// ---------------------------------------------------------------------------------------------
// Emission
// ---------------------------------------------------------------------------------------------

// (source, definition); pops 8. Turns intensity x step into whole particles and spawns them at
// the callback's points, at sampled points of the placement reference, or at the position.
GUEST_FUNCTION(0x204630, EffectInstance_Spawn) {
  uint32_t self = c.g_ecx;
  uint32_t source = c.arg(0);
  uint32_t def = c.arg(1);
  // The room comes from the pool's capacity. When the pool is full the method returns before
  // adding to the accumulator, so no backlog builds up while it stays full.
  int32_t room = lds32(self + EffectInstance::kCapacity) - lds32(self + EffectInstance::kLive);
  if (room <= 0) {
    c.ret(8);
    return;
  }
  // Fractions carry over between steps until a whole particle is due. With 0.75 added per step,
  // the first step stores 0.75 and spawns nothing; the second reaches 1.5 and gives n = 1.
  float acc = ldf32(self + EffectInstance::kSpawnAcc) +
              (ldf32(self + EffectInstance::kStep) * ldf32(self + EffectInstance::kIntensity));
  stf32(self + EffectInstance::kSpawnAcc, acc);
  c.fpush(static_cast<double>(acc));
  c.icall(site(1), guest_addr::Crt_ftol);
  uint32_t n = c.g_eax;
  if (n == 0) {
    c.ret(8);
    return;
  }
  uint32_t callback = ld32(self + EffectInstance::kSpawnCallback);
  if (callback != 0) {
    // The frame holds 64 points of 16 bytes, then a 64-byte matrix, then one point. The batch cap
    // of 64 below must stay in step with the 1024 bytes.
    GuestLocal frame(c, 1024 + 64 + 16);
    uint32_t buffer = frame.addr();
    uint32_t matrix = buffer + 1024;
    uint32_t point = matrix + 64;
    // The copy is made directly because EffectInstance_CopyMatrixFrom returns early when a
    // callback is set.
    if (source != 0) copy_source_matrix(self, source);
    float threshold = ldf32(self + EffectInstance::kTimeRate) * ldf32(guest_data::FloatFour);
    if (static_cast<double>(ldf32(self + EffectInstance::kTime)) < static_cast<double>(threshold)) {
      c.icall_cdecl(site(2), callback, source, buffer, 8u);
    } else {
      uint32_t i = 0;
      uint32_t made = 0;
      uint32_t batch = 0;
      for (;;) {
        if (batch == 0) {
          // The batch is the smallest of the room, 64 and n: room for 200 and n = 150 ask for 64
          // points, while n = 10 asks for 10.
          batch = static_cast<uint32_t>(room);
          if (batch > 64) batch = 64;
          if (batch > n) batch = n;
          c.icall_cdecl(site(3), callback, source, buffer, batch);
          GuestVec4{self + EffectInstance::kPosition}.copy_from({buffer});
          i = i % batch;
        }
        i &= 63;
        GuestVec4{point}.copy_from({buffer + 16 * i});
        // Point and matrix are rebuilt for each particle, so changes that the spawn slot makes to
        // them do not reach the next one.
        matrix4_put_identity(matrix);
        c.vcall(site(4), self, EffectInstance::kSlotSpawnAt, point, matrix);
        if (c.g_eax == 0) break;
        // Steps of 7 spread neighbouring particles over the batch. With 10 points the order is 0,
        // 7, 4, 1, 8, 5, 2, 9, 6, 3, which uses each point once.
        i = (i + 7) % batch;
        ++made;
        if (made >= n) break;
      }
    }
  } else if (ld32(self + EffectInstance::kRefPackage) != 0) {
    c.icall_this(site(5), guest_addr::PackageRef_Lookup100, self + EffectInstance::kRefPackage);
    uint32_t found = c.g_eax;
    uint32_t referenced = found != 0 ? ld32(found + EffectInstance::kRefObject) : 0;
    if (referenced != 0) {
      // Angles and query matrix are taken from the full placement, so both steps must come before
      // clear_translation. The sampler keeps the translation, while the particles get a matrix
      // with rotation only.
      c.icall_this(site(6), guest_addr::Matrix_ToEulerXYZ, self + EffectInstance::kMatrix,
                   self + EffectInstance::kAngles);
      st32(guest_data::EffectSampleQuery + SampleQuery::kWord8, 0);
      matrix4_copy(guest_data::EffectSampleQuery + SampleQuery::kMatrix,
                   self + EffectInstance::kMatrix);
      c.vcall(site(7), referenced, 13, guest_data::EffectSampleQuery, 0u);
      clear_translation(self);
      // Bit 0 is set when the definition's sampling word is zero, and bit 1 when its pairs field
      // is not. A zero sampling word with pairs therefore passes 3.
      uint32_t flags = ld32(def + EffectDef::kSampling) == 0 ? 1u : 0u;
      if (ld16(def + EffectDef::kPairs) != 0) flags += 2;
      c.call_this(site(8), EffectInstance_SpawnAtSamples, self, self + EffectInstance::kMatrix, n,
                  flags);
    }
  } else {
    c.icall_this(site(9), guest_addr::Matrix_ToEulerXYZ, self + EffectInstance::kMatrix,
                 self + EffectInstance::kAngles);
    clear_translation(self);
    for (uint32_t k = 0; k < n; ++k) {
      c.vcall(site(10), self, EffectInstance::kSlotSpawnAt, self + EffectInstance::kPosition,
              self + EffectInstance::kMatrix);
      // An answer of 0 from the spawn slot means that no particle was made, so the rest of this
      // step's particles are given up.
      if (c.g_eax == 0) break;
    }
  }
  // Reached by all three branches, even when fewer than n particles were made or the reference has
  // no object. The fraction goes as well: after 1.5 and one particle, the next step starts from 0
  // and not from 0.5.
  stf32(self + EffectInstance::kSpawnAcc, 0.0f);
  c.ret(8);
}

// (matrix, n, flags); pops 12. Up to n particles at points the sampler leaves in the buffer,
// within the count limit, singly or along pairs of points.
GUEST_FUNCTION(0x202D00, EffectInstance_SpawnAtSamples) {
  uint32_t self = c.g_ecx;
  uint32_t matrix = c.arg(0);
  uint32_t n = c.arg(1);
  uint32_t flags = c.arg(2);
  // This budget uses the count limit, which the distance falloff may have lowered, whereas
  // EffectInstance_Spawn measures its room against the full capacity.
  int32_t budget = lds32(self + EffectInstance::kCountLimit) - lds32(self + EffectInstance::kLive);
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
        // Pairs need two points of 16 bytes per particle, so 32 particles fill the 1024-byte
        // buffer exactly. A larger batch would run into p and q, which lie right behind it.
        if (batch > 32) batch = 32;
        if (batch > n) batch = n;
        left = batch;
        c.icall_this(site(1), guest_addr::EmitList_GeneratePoints, guest_data::EffectSampleQuery,
                     buffer, batch, flags);
        i = i % left;
      }
      if (ld8(self + EffectInstance::kPairs) == 0) {
        GuestVec4{p}.copy_from({buffer + 16 * i});
        c.vcall(site(2), self, EffectInstance::kSlotSpawnAt, p, matrix);
        if (left != 0) i = (i + 7) % left;
      } else {
        GuestVec4{p}.copy_from({buffer + 16 * i});
        GuestVec4{q}.copy_from({buffer + 16 * (i + 1)});
        c.vcall(site(3), self, EffectInstance::kSlotSpawnDir, p, q, matrix);
        // The step and the modulus are both even, so i stays even and i + 1 is the second point of
        // the same pair. The largest index is 2 * 32 - 1 = 63, the last point in the buffer.
        if (left != 0) i = (i + 14) % (2 * left);
      }
      --left;
      // EAX still holds the spawn slot's answer, because the lines between work on host variables
      // only. A guest call placed before this test would overwrite it.
      if (c.g_eax == 0) break;
      ++made;
      if (made >= n) break;
    }
  }
  c.ret(12);
}
