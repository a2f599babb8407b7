// The section cell draw pass: a visible cell's environment loaded into the renderer globals, its
// streamed content drawn, then its placed objects, each once per frame, tested against the
// cell's screen rectangle and home cell, by level of detail, with its world matrix and light.
#include "runtime/core/guest.h"
#include "title/common/x87_steps.h"
#include "title/engine/resources/cell_set.h"
#include "title/engine/resources/record_arrays.h"
#include "title/engine/resources/section.h"
#include "title/engine/vector_maths/package_tables.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/platform.h"

namespace {

// What the pass reads beyond the records of the other files.
namespace CellDraw {
constexpr uint32_t kRenderParamsSize = 48;
constexpr uint32_t kLightChannel = 64;     // s32 in the cell's light block
constexpr uint32_t kItemObjectCount = 80;  // u16 of a streamed item's object: its item count
constexpr uint32_t kItemDrawSlot = 3;      // of a streamed item's object and of a model
constexpr uint32_t kRendererWorldSlot = 8;
constexpr uint32_t kModelFlags = 4;  // byte of a model object
constexpr uint8_t kModelOriented = 0x04;
constexpr uint32_t kModelSphere = 48;     // {x, y, z, radius}
constexpr uint32_t kEntryLevels = 16;     // s32 of a model entry: >> 8 is the level table
constexpr uint8_t kObjectNoTests = 0x10;  // PackageObject byte +144
constexpr uint8_t kObjectAnimated = 0x20;
constexpr uint32_t kRecordSize = 20;  // draw record
constexpr uint32_t kRecordEntry = 0;
constexpr uint32_t kRecordLevel = 4;  // u16
constexpr uint32_t kRecordFlags = 6;  // u16
constexpr uint32_t kRecordBlend = 8;  // float
constexpr uint32_t kRecordOverrideA = 12;
constexpr uint32_t kRecordOverrideB = 16;
constexpr uint32_t kMaxRecords = 4;  // levels 0 to 3
constexpr uint16_t kFlagOverride = 0x01;
constexpr uint16_t kFlagRendererBit = 0x02;
constexpr uint16_t kFlagSecondBlend = 0x04;
constexpr uint8_t kRendererFlagBit = 0x10;
constexpr uint32_t kLastLevel = 3;
}  // namespace CellDraw

// The title's float-to-integer conversion of a value, truncated toward zero.
int32_t draw_ftol(GuestContext& c, uint32_t ret, double value) {
  c.fpush(value);
  c.icall(ret, guest_addr::Crt_ftol);
  return static_cast<int32_t>(c.g_eax);
}

// The light-blend computation: the pair (i, i + 1) and the factor (v - i) x the blend scale. v is
// an x87 value: a light read from the array, or an object's base plus its channel, unstored.
void light_blend(GuestContext& c, GuestSite site, double v, uint32_t pair, uint32_t next,
                 uint32_t factor) {
  // With a scale of 256, v = 2.75 gives the pair (2, 3) and the factor 0.75 x 256 = 192. The
  // difference and the product are rounded separately, so the precision control can change the
  // factor by one; merging the steps would lose that.
  const int32_t i = draw_ftol(c, site(1), v);
  st16(pair, static_cast<uint16_t>(i));
  st16(next, static_cast<uint16_t>(i + 1));
  double d = c.fprec(v - static_cast<double>(static_cast<int16_t>(i)));
  d = c.fprec(d * static_cast<double>(ldf32(guest_data::Float_2F61A4)));
  st8(factor, static_cast<uint8_t>(draw_ftol(c, site(2), d)));
}

void set_renderer_bit(bool on) {
  const uint8_t flags = ld8(guest_data::CurrentRenderParamsFlags);
  st8(guest_data::CurrentRenderParamsFlags,
      on ? (flags | CellDraw::kRendererFlagBit) : (flags & ~CellDraw::kRendererFlagBit));
}

// The world transform = matrix x the base matrix, announced to the renderer.
void set_world(GuestContext& c, uint32_t ret_multiply, uint32_t ret_slot, uint32_t matrix) {
  c.icall_std(ret_multiply, guest_addr::Xgx_MatrixMultiply, guest_data::WorldMatrix, matrix,
              guest_data::DrawBaseMatrix);
  st8(guest_data::DrawMatrixDirty, 1);
  c.vcall(ret_slot, ld32(guest_data::RendererObject), CellDraw::kRendererWorldSlot);
}

}  // namespace

// this = Section; (cell set, cell state, render parameters).
GUEST_FUNCTION(0x1EDAE0, Section_DrawCellObjects) {
  using namespace CellDraw;
  const uint32_t self = c.g_ecx;
  const uint32_t set = c.arg(0), state = c.arg(1), params = c.arg(2);
  const uint32_t root = ld32(guest_data::CurrentPackageRoot);
  // Without a package root there is no table to look entries up in. The three arguments are still
  // popped, and no global has been written yet.
  if (root == 0) {
    c.ret(12);
    return;
  }
  {
    // One frame of 48 + 3 x 64 + 16 + 4 x 20 = 336 bytes, cut up in the order of the offsets
    // below. The enclosing block ends its lifetime before the final c.ret.
    GuestLocal locals(c, kRenderParamsSize + 64 * 3 + 16 + kRecordSize * kMaxRecords, 16);
    const uint32_t own = locals.addr(), screen = own + kRenderParamsSize, world0 = screen + 64,
                   matrix = world0 + 64, point = matrix + 64, records = point + 16;
    guest_copy(own, params, kRenderParamsSize);
    guest_copy(guest_data::CurrentCellLightValues, state + CellState::kCurrentLight, 16);
    st32(guest_data::CurrentCellEnvironment, ld32(state + CellState::kCurrentColour));
    st8(guest_data::CurrentCellEnvironmentByte, ld8(state + CellState::kCurrentFlag));
    c.icall_cdecl(site(1), guest_addr::RenderParams_ApplyGlobal, own);
    const uint32_t cell_number = ld8(state + CellState::kLocation);
    const uint32_t lighting = ld32(guest_data::ActiveLightingObject);
    if (lighting != 0)
      c.icall_this(site(2), guest_addr::LightPool_SelectLeaf, lighting, cell_number);
    const uint32_t cell = self + Section::kCells + SectionCell::kSize * cell_number;
    const uint32_t lights = ld32(set + CellSet::kWordsData);
    float light = 0.0f;
    if (lds32(self + Section::kWordCount) > 0) {
      // A negative channel means no light, as does a section without words. Both leave 0.0, which
      // blends as the pair (0, 1) with factor 0. Other channels must lie inside the cell set's
      // light array.
      const int32_t channel = lds32(guest_self_relative(cell + SectionCell::kInfo) + kLightChannel);
      if (channel >= 0) light = ldf32(lights + 4 * static_cast<uint32_t>(channel));
    }
    // The helper numbers its two calls from 1, so the shift by 2 makes them sites 3 and 4, between
    // those used above and below. A call added earlier needs the later numbers moved.
    light_blend(c, GuestSite{site.entry + 2}, static_cast<double>(light),
                guest_data::LightBlendPair, guest_data::LightBlendPairNext,
                guest_data::LightBlendFactor);

    // The cell's streamed content.
    if (ld32(state + CellState::kItems + RecordArray::kCount) != 0) {
      c.icall_this(site(5), guest_addr::Package_FindEntry92, root,
                   ld32(cell + SectionCell::kEntry));
      const uint32_t e = c.g_eax;
      const uint32_t items = e != 0 ? ld8(e + CellEntry::kDependentCount) : 0;
      for (uint32_t s = 0; s < items; ++s) {
        const uint32_t record = e + CellEntry::kDependents + CellEntry::kDependentSize * s;
        c.icall_this(site(6), guest_addr::Package_FindEntry92, root, ld32(record));
        const uint32_t o = c.g_eax;
        if (o == 0) continue;
        uint32_t n = ld16(o + kItemObjectCount);
        // On a stored count of 0 the object itself is asked. If the answer is 0 too, the item is
        // skipped and gets no array.
        if (n == 0) {
          c.icall_this(site(7), guest_addr::Object_QuerySlot14Short, o);
          n = c.ax();
        }
        if (n == 0) continue;
        // Pair s belongs to dependent s even when earlier ones were skipped, so the loop index is
        // used and not a count of drawn items.
        const uint32_t pair =
            ld32(state + CellState::kItems + RecordArray::kData) + Array104::kSize * s;
        // The array is made on the first draw and reused later. Its data pointer is loaded after
        // this step, so the draw gets what the creation stored.
        if (ld32(pair + Array104::kCount) == 0)
          c.icall_this(site(8), guest_addr::Array104_Create, pair, n);
        c.vcall(site(9), o, kItemDrawSlot, ld32(pair + Array104::kData), 0u);
      }
    }

    // An override changes this bit for one draw and then puts the value read here back.
    const bool saved = (ld8(guest_data::CurrentRenderParamsFlags) & kRendererFlagBit) != 0;
    guest_copy(screen, guest_data::WorldViewAuxB, 64);
    // set_world overwrites the global, so the matrix found on entry is kept for the end of the
    // pass.
    guest_copy(world0, guest_data::WorldMatrix, 64);
    // Both counters are loaded as unsigned words; the quotient and the product are x87 steps,
    // rounded as the precision control says (24 bits at the title's control word).
    const double frames = x87_step::fild_unsigned(c, ld32(guest_data::ModelFrameCounter));
    const double ticks = x87_step::fild_unsigned(c, ld32(guest_data::TickRate));
    const float time = static_cast<float>(
        c.fprec_mul(c.fprec_div(frames, ticks), static_cast<double>(ldf32(guest_data::TimeScale))));
    const uint32_t block = guest_self_relative(cell + SectionCell::kObjectBlock);
    // A cell without an object block gets a count of 0: the loop does nothing, but the resets at
    // the end still run.
    const int32_t count = block != 0 ? lds32(block + CellObjects::kCount) : 0;
    const uint32_t list = block != 0 ? guest_self_relative(block + CellObjects::kIndices) : 0;
    const uint32_t mask = ld32(set + CellSet::kMaskData);
    const uint32_t objects = ld32(set + CellSet::kObjectData);
    for (int32_t j = 0; j < count; ++j) {
      const uint32_t idx = ld16(list + 2 * static_cast<uint32_t>(j));
      // One bit for each object, in 32-bit words: index 33 is bit 1 of word 1. The mask belongs to
      // the cell set, so an object listed twice, or by two cells, is done once the first listing
      // marks it.
      const uint32_t word = mask + 4 * (idx >> 5);
      const uint32_t bit = 1u << (idx & 31);
      if ((ld32(word) & bit) != 0) continue;
      const uint32_t obj = objects + PackageObject::kSize * idx;
      if ((ld8(obj + PackageObject::kFlags) & kObjectNoTests) == 0) {
        // The rectangle test applies only once level 0 has parts; an object not yet built goes
        // straight on to the home cell test.
        if (ld32(obj + PackageObject::kParts + Array104::kCount) != 0) {
          c.icall_cdecl(site(10), guest_addr::Box_IsOnScreen, state + CellState::kViewBounds,
                        obj + PackageObject::kBoxMin, screen);
          if (c.g_eax == 0) continue;
        }
        const uint32_t home = ld32(set + CellSet::kStateData) +
                              CellState::kSize * ld16(obj + PackageObject::kHomeCell);
        // The early exits before the record loop leave the bit clear, so another cell that lists
        // the object can still draw it in this frame.
        if (ld8(home + CellState::kLoaded) == 0) continue;
      }
      c.icall_cdecl(site(11), guest_addr::IdTable_Find, ld32(obj + PackageObject::kEntry),
                    root + PackageDataRoot::kObjectEntries, PackageDataRoot::kEntrySize20);
      const int32_t k = static_cast<int32_t>(c.g_eax);
      if (k < 0) continue;
      const uint32_t entry =
          id_table_entry(root + PackageDataRoot::kObjectEntries, static_cast<uint32_t>(k),
                         PackageDataRoot::kEntrySize20);
      if (entry == 0) continue;
      uint32_t n = 1;
      // The low byte does not count towards the level table: 0x100 means there is one, 0xFF means
      // there is none.
      if ((lds32(entry + kEntryLevels) >> 8) != 0) {
        guest_copy(point, obj + PackageObject::kTransform + 48, 16);
        c.icall_this(site(12), guest_addr::PointList_NearestDistance,
                     ld32(guest_data::ActiveAssetManager), point);
        const float distance = static_cast<float>(c.fpop());
        c.icall_cdecl(site(13), guest_addr::LodList_Select, records, entry, 0u, kLastLevel,
                      distance);
        n = c.g_eax;
        if (n == 0) continue;
        // Keeps the loop below inside the four records of the frame, whatever number came back.
        if (n > kMaxRecords) n = kMaxRecords;
      } else {
        // Without a level table one zeroed record does the job: level 0, no flags, no blend.
        guest_fill(records, 0, kRecordSize);
        st32(records + kRecordEntry, entry);
      }
      for (uint32_t r = 0; r < n; ++r) {
        const uint32_t rec = records + kRecordSize * r;
        const uint32_t rentry = ld32(rec + kRecordEntry);
        const uint32_t model = rentry != 0 ? ld32(rentry + PackageDataRoot::kEntryObject) : 0;
        if (model != 0) {
          // Matrix, parts, light and animation belong to the object and not to a level, so they
          // are handled with record 0 alone.
          if (r == 0) {
            uint32_t m = obj + PackageObject::kTransform;
            if ((ld8(model + kModelFlags) & kModelOriented) != 0) {
              c.icall_std(site(14), guest_addr::Xgx_MatrixMultiply, matrix,
                          guest_data::OrientationMatrix, obj + PackageObject::kTransform);
              // The multiplication also changes the translation row. Copying the object's own row
              // back lets the orientation turn the model without moving it.
              guest_copy(matrix + 48, obj + PackageObject::kTransform + 48, 16);
              m = matrix;
            }
            set_world(c, site(15), site(16), m);
          }
          c.icall_cdecl(site(17), guest_addr::Sphere_TransformCull, model + kModelSphere,
                        guest_data::WorldViewAuxA);
          if (c.g_eax != 0) {
            if (r == 0) {
              // Parts are built only after the sphere test has passed, and before the part pointer
              // is loaded below.
              if (ld32(obj + PackageObject::kParts + Array104::kCount) == 0)
                c.icall_this(site(18), guest_addr::PackageObject_BuildParts, obj, root);
              // The base plus the channel's value stays on the x87 stack for the blend.
              double v = static_cast<double>(ld16(obj + PackageObject::kLightBase));
              // Signed 16 bits, so 0xFFFF is -1 and means no channel. Base 5 with a channel value
              // of 0.25 gives the pair (5, 6) and, at a scale of 256, the factor 64.
              const int32_t channel = lds16(obj + PackageObject::kLightChannel);
              if (channel >= 0)
                v = c.fprec(
                    v + static_cast<double>(ldf32(lights + 4 * static_cast<uint32_t>(channel))));
              light_blend(c, GuestSite{site.entry + 18}, v, guest_data::LightBlendPair,
                          guest_data::LightBlendPairNext, guest_data::LightBlendFactor);
              if ((ld8(obj + PackageObject::kFlags) & kObjectAnimated) != 0) {
                // The same index picks the object in the cell set and its placement in the
                // section, so both arrays must keep the same order.
                const uint32_t placement =
                    guest_self_relative(self + Section::kPlacements) + PlacementRecord::kSize * idx;
                c.icall_std(site(21), guest_addr::FrameKeys_SelectBlend, placement, time);
              }
            }
            const uint32_t level = ld16(rec + kRecordLevel);
            const uint16_t flags = ld16(rec + kRecordFlags);
            const uint32_t part = ld32(obj + PackageObject::kParts + Array104::kSize * level);
            // The second light-blend pair and its factor are the frame-key blend's globals.
            if ((flags & kFlagSecondBlend) != 0) {
              st16(guest_data::FrameBlendKeyFirst, 0);
              st16(guest_data::FrameBlendKeySecond, 1);
              // The record's blend runs from key 0 to key 1: 0.25 at a scale of 256 becomes the
              // weight 64.
              const double d = c.fprec(static_cast<double>(ldf32(rec + kRecordBlend)) *
                                       static_cast<double>(ldf32(guest_data::Float_2F61A4)));
              st8(guest_data::FrameBlendWeight, static_cast<uint8_t>(draw_ftol(c, site(22), d)));
            }
            if ((flags & kFlagOverride) != 0) {
              st32(guest_data::RendererElementWordA, ld32(rec + kRecordOverrideA));
              st32(guest_data::RendererElementWordB, ld32(rec + kRecordOverrideB));
              st8(guest_data::RendererElementWordsSet, 1);
              // The record's flag can turn the bit on for this draw but not off: a bit that was
              // set on entry stays set.
              set_renderer_bit(saved || (flags & kFlagRendererBit) != 0);
            }
            c.vcall(site(23), model, kItemDrawSlot, part, 0u);
            // Only the mark and the renderer bit are put back; the two override words keep their
            // values.
            if ((flags & kFlagOverride) != 0) {
              set_renderer_bit(saved);
              st8(guest_data::RendererElementWordsSet, 0);
            }
            // Reset after each draw so that a blend does not carry over to the next record or
            // object.
            st16(guest_data::FrameBlendKeyFirst, 0);
            st16(guest_data::FrameBlendKeySecond, 1);
            st8(guest_data::FrameBlendWeight, 0);
          }
        }
        // Reached even when the model is null or the sphere test failed, so such an object is not
        // tried again through another listing while the bit stays set.
        st32(word, ld32(word) | bit);
      }
    }
    // The matrix kept from entry goes through the same product with the base matrix as an object's
    // does. The light blend is reset only afterwards, so the renderer call in here still sees the
    // last one.
    set_world(c, site(24), site(25), world0);
    st16(guest_data::LightBlendPair, 0);
    st16(guest_data::LightBlendPairNext, 1);
    st8(guest_data::LightBlendFactor, 0);
    st8(guest_data::RendererElementWordsSet, 0);
  }
  c.ret(12);
}
