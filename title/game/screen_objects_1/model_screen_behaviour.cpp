// The model screen item on the shop's host screen: playing an animation by ID through one of its
// variants, placing the model, loading it, and choosing the next animation whenever one ends.
#include <atomic>

#include "runtime/core/guest.h"
#include "title/common/case_rank.h"
#include "title/common/diagonal_matrix.h"
#include "title/common/layouts.h"
#include "title/engine/core/typed_id.h"
#include "title/game/screen_objects_1/model_screen_anim.h"
#include "title/game/screen_objects_1/model_screen_item.h"
#include "title/game/screen_objects_1/screen_items.h"
#include "title/game/screen_objects_1/shop_offer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"
#include "title/symbols/platform.h"

namespace {

namespace MSI = ModelScreenItem;
namespace MI = ModelIdle;

// Handed to the case lookup in ModelScreenItem_Animate; at namespace scope it is one flag shared
// by all items and calls.
std::atomic<bool> g_model_idle_case_reported{false};

// The descriptor of a variant record.
uint32_t model_variant_descriptor(uint32_t record) {
  // Each offset counts from the address of the field that holds it, so the field's address, not
  // the start of the record, goes to the helper at both hops.
  uint32_t object = guest_self_relative(record + ModelVariant::kObject);
  return guest_self_relative(object + ModelVariant::kDescriptor);
}

void model_play_entry(GuestContext& c, uint32_t ret, uint32_t self, uint32_t entry, float value, uint32_t parameter,
                      uint32_t extra) {
  c.icall_this(ret, guest_addr::ModelScreenItem_PlayEntry, self, entry, value, parameter, extra);
}

uint32_t model_owner(uint32_t self) { return ld32(self + ScreenItemAView::kOwner); }

}  // namespace

// Plays a variant of the animation `id`: the first with `first` set, else one drawn at random
// among those whose flags meet `mask` (all with mask 0). AL = 0 when nothing was played.
GUEST_FUNCTION(0x1A5F30, ModelScreenItem_PlayById) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  uint32_t parameter = c.arg(1);
  uint32_t mask = c.arg(2);
  uint8_t first = static_cast<uint8_t>(c.arg(3));
  uint32_t resource = ld32(self + MSI::kResource);
  // A model without its data object has no animation table: nothing is played.
  uint32_t holder = resource != 0 ? ld32(resource + ModelAnimData::kHolder) : 0;
  uint32_t data = holder != 0 ? ld32(holder + ModelAnimData::kData) : 0;
  // Covers a null at any of the three links. Like the other exits it pops the four stack
  // arguments, 16 bytes.
  if (data == 0) {
    c.set_al(0);
    c.ret(16);
    return;
  }
  uint32_t table = data + ModelAnimData::kTable;
  c.icall_cdecl(site(1), guest_addr::IdTable_Find, id, table, ModelAnimData::kEntrySize);
  int32_t index = static_cast<int32_t>(c.g_eax);
  uint32_t entries = guest_self_relative(table + IdTable::kEntries);
  // The index is read as signed so that 0xFFFFFFFF for an unknown ID counts as -1.
  if (index < 0 || entries == 0) {
    c.set_al(0);
    c.ret(16);
    return;
  }
  uint32_t entry = entries + static_cast<uint32_t>(index) * ModelAnimData::kEntrySize;
  uint32_t records = ld32(entry + ModelAnimEntry::kVariants);
  int32_t n = static_cast<int32_t>(ld32(entry + ModelAnimEntry::kVariantCount));
  // One shared bit is enough: mask 768 accepts variants marked 256 or 512. A mask of 0 would
  // accept none, so the code below treats it separately, as no filter.
  auto matches = [&](int32_t i) {
    uint32_t d = model_variant_descriptor(records + static_cast<uint32_t>(i) * ModelVariant::kSize);
    return (ld16(d + ModelVariant::kMask) & mask) != 0;
  };
  int32_t chosen = 0;
  if (first == 0) {
    int32_t m = n;
    if (mask != 0) {
      m = 0;
      for (int32_t i = 0; i < n; ++i) m += matches(i) ? 1 : 0;
    }
    // Reached when the entry has no variants or none match. Returning here avoids a draw among
    // zero and leaves the idle counter as it was.
    if (m == 0) {
      c.set_al(0);
      c.ret(16);
      return;
    }
    c.icall_this(site(2), guest_addr::ModelScreenItem_PickVariant, self, static_cast<uint32_t>(m));
    int32_t r = static_cast<int32_t>(c.g_eax);
    chosen = r;
    // With a mask the draw is a rank among the matches, not an index. For variants marked 256, 512
    // and 1024, mask 1280 and r = 1, index 0 has rank 0, index 1 is skipped and index 2 is chosen.
    if (mask != 0) {
      int32_t seen = 0;
      for (int32_t i = 0; i < n; ++i) {
        if (!matches(i)) continue;
        if (seen++ == r) {
          chosen = i;
          break;
        }
      }
    }
  }
  uint32_t record = records + static_cast<uint32_t>(chosen) * ModelVariant::kSize;
  // The bit overrides the caller's parameter, so the end of this variant is handled as the end of
  // an idle. A caller that sets the counter after this call replaces the value written here.
  if ((ld8(model_variant_descriptor(record) + ModelVariant::kFlagsHigh) & ModelVariant::kResetsIdle) != 0) {
    st32(self + MSI::kIdleCounter, MI::kRestart);
    parameter = MI::kIdling;
  }
  // The animation ID travels along as the extra argument, and AL keeps what the play returned as
  // the result of this method.
  model_play_entry(c, site(3), self, ld32(record + ModelVariant::kEntryId), 0.0f, parameter, id);
  c.ret(16);
}

// The placement matrix: the scale by 0.26 times the translation by (0, -0.75, 1.0).
GUEST_FUNCTION(0x1A60D0, ModelScreenItem_SetUpMatrix) {
  namespace MP = ModelPlacement;
  uint32_t self = c.g_ecx;
  GuestMat4 m{self + MP::kMatrix};
  // Starting from the identity wipes the previous contents, so a repeated call does not
  // accumulate; the translation then goes into row 3.
  put_identity_matrix(m.addr);
  m.set(3, 1, MP::kOffsetY);
  m.set(3, 2, MP::kOffsetZ);
  {
    GuestLocal s(c, Matrix4::kSize, 4);
    put_diagonal_matrix(s.addr(), MP::kScale, MP::kScale, MP::kScale, 1.0f);
    // Scale times translation leaves the offset in row 3 unscaled, at -0.75 and 1.0. The opposite
    // order would shrink it to -0.195 and 0.26.
    c.icall_std(site(1), guest_addr::Xgx_MatrixMultiply, self + MP::kMatrix, s.addr(), self + MP::kMatrix);
  }
  c.ret(4);
}

// Loads the model when the listener exists and the resource member can be made, starts a variant
// of the first-appearance animation and links the listener; then the base set-up.
GUEST_FUNCTION(0x1A6310, ModelScreenItem_CreateVisuals) {
  namespace MP = ModelPlacement;
  uint32_t self = c.g_ecx;
  uint32_t listener = ld32(self + MSI::kListener);
  if (listener != 0) {
    c.icall_this(site(1), guest_addr::ScreenObject_CreateResource, self);
    if (c.al() != 0) {
      st32(self + MP::kFlags, ld32(self + MP::kFlags) | MP::kFlagModel);
      stf32(self + MP::kPositionX, MP::kScreenX);
      stf32(self + MP::kPositionY, MP::kScreenY);
      stf32(self + MP::kScaleX, 1.0f);
      stf32(self + MP::kScaleY, 1.0f);
      c.icall_this(site(2), guest_addr::ScreenObject_AttachByKey, self, MP::kPackageKey, MP::kModelId);
      // Stored before the play below, because PlayById finds the animation table through this
      // field. A failed attach stores 0, which PlayById treats as nothing to play.
      st32(self + MSI::kResource, c.g_eax);
      if (c.g_eax != 0) {
        // Parameter 0 leads to the handler that starts the idle, unless the drawn variant has the
        // reset bit, which turns the parameter into 1.
        c.call_this(site(3), ModelScreenItem_PlayById, self, MI::kAppear, 0u, 0u, 0u);
        c.icall_this(site(4), guest_addr::SceneObject_SetLink324, ld32(self + MP::kResourceMember),
                     ld32(self + MSI::kListener));
      }
    }
  }
  // Every path ends in this jump, so the base routine runs even when no model was loaded and
  // returns straight to the caller.
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenObjectA_ResetLayout);
}

// Chooses the next animation when the listener reports that one has ended, wakes the figure when
// input resumes, then the base animation step.
GUEST_FUNCTION(0x1A63B0, ModelScreenItem_Animate) {
  namespace SH = ShopHostScreen;
  uint32_t self = c.g_ecx;
  auto play = [&](uint32_t ret, uint32_t id, uint32_t parameter, uint32_t mask, uint32_t first) {
    c.call_this(ret, ModelScreenItem_PlayById, self, id, parameter, mask, first);
    return c.al() != 0;
  };
  // Signed, so that the two stored markers act as -1 and -2 and count up into the normal range.
  auto counter = [&]() { return static_cast<int32_t>(ld32(self + MSI::kIdleCounter)); };
  if (ld32(self + MSI::kEvent) == MI::kEnded) {
    // Cleared before the handling, so one reported end leads to one choice.
    st32(self + MSI::kEvent, 0);
    uint32_t parameter = ld32(self + MSI::kParameter);
    int32_t which = -1;
    if (parameter < MI::kStates) {
      // The handler comes from the words of the jump table, not from the parameter directly, so a
      // changed table changes the case taken.
      which = routine_case_or_none(guest_data::ModelScreenItem_Animate_JumpTable, MI::kStates, site.entry,
                                   guest_data::ModelScreenItem_Animate_JumpTable, parameter,
                                   static_cast<int32_t>(MI::kStates), "ModelScreenItem_Animate",
                                   g_model_idle_case_reported);
    }
    switch (which) {
      case 0:
        play(site(1), MI::kIdle, MI::kIdling, 0, 1);
        st32(self + MSI::kIdleCounter, 0);
        break;
      case 1: {
        uint32_t owner = model_owner(self);
        // The limit is strict: 1201 idle frames start the transition towards rest, 1200 do not.
        // This exit leaves the counter unchanged.
        if (ld32(owner + SH::kIdleFrames) > MI::kIdleLimit) {
          model_play_entry(c, site(2), self, MI::kTransition, 0.0f, MI::kInTransition, MI::kBaseEntry);
          break;
        }
        // From -1 the first variant is replayed and the increment below gives 0; the ends after
        // that count 1, 2 and 3, and 3 triggers the random choice.
        if (ld32(self + MSI::kIdleCounter) == MI::kRestart) play(site(3), MI::kIdle, MI::kIdling, 0, 1);
        // The byte is cleared only if a variant was played, so otherwise the request stays for the
        // next end. The counter goes from -2 to -1 below, which makes the next end replay the
        // first variant.
        if (ld8(owner + SH::kByte416) != 0 && play(site(4), MI::kIdle, MI::kIdling, MI::kMaskQuantity, 0)) {
          st32(self + MSI::kIdleCounter, MI::kAfterQuantity);
          st8(owner + SH::kByte416, 0);
        }
        st32(self + MSI::kIdleCounter, static_cast<uint32_t>(counter() + 1));
        if (counter() > MI::kRepeats) {
          c.icall_this(site(5), guest_addr::Random_Int, guest_data::GameRandomSeed);
          // Remainders 0 to 9 of 12 pick a variant of the ordinary idle, 10 and 11 the special
          // one.
          if (c.g_eax % MI::kSpecialOdds < MI::kPlainBelow) {
            play(site(6), MI::kIdle, MI::kIdling, MI::kMaskRandom, 0);
            st32(self + MSI::kIdleCounter, MI::kRestart);
          } else {
            // The counter stays above the limit here; the handler for the end of the special idle
            // sets it back to 0.
            model_play_entry(c, site(7), self, MI::kSpecial, 0.0f, MI::kSpecialIdle, MI::kBaseEntry);
            c.icall_this(site(8), guest_addr::ScreenItemA_SelectTrack, self, MI::kSpecialTrack);
            c.icall_this(site(9), guest_addr::ScreenItemA_Play, self, 0u, 1u);
          }
        }
        break;
      }
      case 2: {
        c.icall_this(site(10), guest_addr::ModelScreenItem_GetCurrentValue, self);
        double v = c.fpop();
        // The value tells the direction of the finished transition: 0 leads into rest, 1 back to
        // the idle. With another value nothing is played and the counter is kept.
        if (v == 0.0) {
          play(site(11), MI::kResting, MI::kRestingLoop, 0, 1);
          st32(self + MSI::kIdleCounter, 0);
        } else if (v == static_cast<double>(ldf32(guest_data::FloatOne))) {
          play(site(12), MI::kIdle, MI::kIdling, MI::kMaskWake, 0);
          st32(self + MSI::kIdleCounter, MI::kRestart);
        }
        break;
      }
      case 3:
        if (ld32(self + MSI::kIdleCounter) == MI::kRestart) play(site(13), MI::kResting, MI::kRestingLoop, 0, 1);
        st32(self + MSI::kIdleCounter, static_cast<uint32_t>(counter() + 1));
        if (counter() > MI::kRepeats) {
          // Mask 0 without the first flag draws among all the resting variants; the marker then
          // brings back the first one at the next end.
          play(site(14), MI::kResting, MI::kRestingLoop, 0, 0);
          st32(self + MSI::kIdleCounter, MI::kRestart);
        }
        break;
      case 4:
        play(site(15), MI::kIdle, MI::kIdling, 0, 1);
        c.icall_this(site(16), guest_addr::ScreenItemA_SelectTrack, self, MI::kAfterSpecialTrack);
        st32(self + MSI::kIdleCounter, 0);
        break;
      default:
        break;
    }
  }
  // Checked on every call, not just when an animation ended, and with the parameter read afresh,
  // so a rest started above can be broken off in the same call. Value 1 marks the transition as
  // one that wakes.
  if (ld32(self + MSI::kParameter) == MI::kRestingLoop && ld32(model_owner(self) + SH::kIdleFrames) < MI::kIdleLimit) {
    model_play_entry(c, site(17), self, MI::kTransition, 1.0f, MI::kInTransition, MI::kBaseEntry);
  }
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenItem_Animate);
}
