// The object state block: a model weight stepped through six timed phases by the model's
// notifications, suspended during listed animations of the active character; the value stepping
// and the model callbacks with their installers.
#include "title/game/progress_flags/object_state_block.h"

#include <cmath>

#include "runtime/core/guest.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_progress_flags.h"

namespace {

// The block's weight stepped towards target by StepFloatTowards.
void block_step(GuestContext& c, GuestSite site, uint32_t n, uint32_t block, float target) {
  // The callee leaves its result on the x87 stack, so the fpop below must take it exactly once;
  // the weight is rounded to float only when stored.
  c.call_cdecl(site(n), StepFloatTowards, ldf32(block + ObjectStateBlock::kWeight), target, ObjectStateBlock::kStep);
  stf32(block + ObjectStateBlock::kWeight, static_cast<float>(c.fpop()));
}

// Counts the phase down; true when it has run out (the counter was 0).
bool block_count_down(uint32_t block) {
  // Zero is tested before the decrement, so the unsigned counter cannot wrap. A counter of 3
  // returns false three times and true on the fourth call.
  uint32_t n = ld32(block + ObjectStateBlock::kCounter);
  if (n == 0) return true;
  st32(block + ObjectStateBlock::kCounter, n - 1);
  return false;
}

// Sends the block back to its initial phase for a random time. The counter is a multiple of
// kWaitUnit, from kWaitBase up to kWaitBase + kWaitChoices - 1 units.
void block_wait(GuestContext& c, GuestSite site, uint32_t n, uint32_t block) {
  st32(block + ObjectStateBlock::kPhase, ObjectStateBlock::kInitPhase);
  c.icall_this(site(n), guest_addr::Random_Int, guest_data::GameRandomSeed);
  st32(block + ObjectStateBlock::kCounter,
       (c.g_eax % ObjectStateBlock::kWaitChoices + ObjectStateBlock::kWaitBase) * ObjectStateBlock::kWaitUnit);
}

// The block of the active character, or 0 when there is none.
uint32_t block_of_active_character() {
  // The block lies inside the character, so null has to be caught before the offset is added;
  // otherwise the sum would look like a valid address.
  uint32_t character = ld32(guest_data::ActiveCharacter);
  return character != 0 ? character + ObjectStateBlock::kCharacterBlock : 0;
}

// Puts the callback on the record object of the scene object's first attachment.
void block_install(uint32_t scene, uint32_t callback) {
  if (scene == 0) return;
  uint32_t node = ld32(scene + BlockRecordObject::kSceneAttachments);
  if (node == 0) return;  // no attachment: nothing to install on
  // The list links point at a node embedded in the item, so the node's offset is subtracted to
  // reach the item itself.
  uint32_t item = node - BlockRecordObject::kNodeInItem;
  uint32_t record = ld32(item + BlockRecordObject::kItemRecord);
  // Replaces whatever callback the record held; an item without a record is skipped.
  if (record != 0) st32(record + BlockRecordObject::kCallback, callback);
}

}  // namespace

// Puts the block in its initial phase with the weight at 0, and returns it in eax. The counter of
// 0 means that the first countdown runs out at once. The block's scene pointer is not set here,
// and until it is, ObjectStateBlock_IsActive can answer 0.
GUEST_FUNCTION(0x0C8790, ObjectStateBlock_Init) {
  uint32_t self = c.g_ecx;
  st32(self + ObjectStateBlock::kPhase, ObjectStateBlock::kInitPhase);
  // Bit 0 is the one ObjectStateBlock_Update requires before it does anything.
  st32(self + ObjectStateBlock::kFlags, 1);
  st32(self + ObjectStateBlock::kCounter, 0);
  st32(self + ObjectStateBlock::kWeight, 0);
  st32(self + ObjectStateBlock::kSlot, ObjectStateBlock::kInitSlot);
  c.g_eax = self;
  c.ret(0);
}

// ST0 = current moved by step towards target, landing on target when within reach.
GUEST_FUNCTION(0x0C8740, StepFloatTowards) {
  float current = c.arg_f32(0);
  float target = c.arg_f32(1);
  double diff = c.fprec(static_cast<double>(target) - static_cast<double>(current));
  // Shortens the step to the remaining distance by overwriting the argument in its stack slot,
  // which is why it is read again below. From 0.75 towards 1.0 with step 0.5, the step becomes
  // 0.25 and the result is 1.0. At the target the distance is 0, so the value stays put.
  if (std::fabs(static_cast<double>(c.arg_f32(2))) > std::fabs(diff)) stf32(c.arg_addr(2), static_cast<float>(diff));
  float step = c.arg_f32(2);
  // Downwards the step's sign is ignored, so 1.0 towards 0 with step 0.25 gives 0.75. Upwards the
  // step is added as passed, so it has to be non-negative.
  double move = diff < static_cast<double>(ldf32(guest_data::FloatZero)) ? -std::fabs(static_cast<double>(step))
                                                                         : static_cast<double>(step);
  c.fpush(c.fprec(static_cast<double>(current) + move));
  c.ret(0);
}

// Answers in al whether the block may advance for this record, by following the record to its item
// and owner and comparing the owner's animation with a list.
GUEST_FUNCTION(0x0C87E0, ObjectStateBlock_IsActive) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  uint32_t item = ld32(record + BlockRecordObject::kItem);
  uint32_t owner = item != 0 ? ld32(item + BlockRecordObject::kItemOwner) : 0;
  // A record with no item or no owner counts as active, and this is decided before the block's own
  // scene is looked at.
  if (item == 0 || owner == 0) {
    c.set_al(1);
    c.ret(4);
    return;
  }
  uint32_t anim = ld32(owner + BlockRecordObject::kSceneAnim);
  uint32_t scene = ld32(self + ObjectStateBlock::kScene);
  if (scene == 0) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  uint32_t character = ld32(guest_data::ActiveCharacter);
  bool active = true;
  // The list matters only when the block's scene belongs to the active character; for another
  // scene, or with no active character, the block stays active.
  if (character != 0 && scene == ld32(character + BlockRecordObject::kCharacterScene)) {
    // A zero word ends the list, so an animation value of 0 cannot match.
    for (uint32_t at = guest_data::ObjectStateBlock_SuppressingAnims; ld32(at) != 0; at += 4) {
      if (ld32(at) == anim) {
        active = false;
        break;
      }
    }
  }
  c.set_al(active ? 1 : 0);
  c.ret(4);
}

// Advances the block by one notification: two gates, one phase action, then the weight copied to
// the model. When a gate stops it, phase, counter and weight all stay as they are, so the block
// later resumes where it left off.
GUEST_FUNCTION(0x0C9840, ObjectStateBlock_Update) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  if ((ld8(self + ObjectStateBlock::kFlags) & 1u) == 0) {
    c.ret(4);
    return;
  }
  c.call_this(site(1), ObjectStateBlock_IsActive, self, record);
  if (c.al() == 0) {
    c.ret(4);
    return;
  }
  uint32_t phase = ld32(self + ObjectStateBlock::kPhase);
  // The comparison is unsigned, so any phase past the last one takes the fall-to-start action
  // without indexing the table. Phases in range select an entry that is matched against the case
  // constants.
  uint32_t target = phase > ObjectStateBlock::kLastPhase
                        ? ObjectStateBlockCase::kFallToStart
                        : ld32(guest_data::ObjectStateBlock_Update_JumpTable + 4 * phase);
  switch (target) {
    case ObjectStateBlockCase::kStart:
      // Only arms the timer and moves on to phase 2; the weight itself is not stepped on this
      // call.
      st32(self + ObjectStateBlock::kCounter, ObjectStateBlock::kPhaseTime);
      st32(self + ObjectStateBlock::kPhase, 2);
      break;
    case ObjectStateBlockCase::kRiseOrRepeat:
      // The weight is stepped before the countdown, so it also moves on the call that ends the
      // phase.
      block_step(c, site, 2, self, 1.0f);
      if (block_count_down(self)) {
        c.icall_this(site(3), guest_addr::Random_Int, guest_data::GameRandomSeed);
        // The remainder is 0 to 99, so kChancePercent of these values lead to phase 1 and the rest
        // to the random wait.
        if (c.g_eax % 100u < ObjectStateBlock::kChancePercent) {
          st32(self + ObjectStateBlock::kPhase, 1);
          st32(self + ObjectStateBlock::kCounter, ObjectStateBlock::kPhaseTime);
        } else {
          block_wait(c, site, 4, self);
        }
      }
      break;
    case ObjectStateBlockCase::kFall:
      block_step(c, site, 5, self, 0.0f);
      if (block_count_down(self)) {
        st32(self + ObjectStateBlock::kPhase, ObjectStateBlock::kLatePhase);
        st32(self + ObjectStateBlock::kCounter, ObjectStateBlock::kPhaseTime);
      }
      break;
    case ObjectStateBlockCase::kRiseThenWait:
      block_step(c, site, 6, self, 1.0f);
      if (block_count_down(self)) block_wait(c, site, 7, self);
      break;
    case ObjectStateBlockCase::kRise:
      // Has no countdown and no phase change, so Update does not leave this phase by itself.
      block_step(c, site, 8, self, 1.0f);
      break;
    case ObjectStateBlockCase::kFallToStart:
      block_step(c, site, 9, self, 0.0f);
      // The counter is already 0 when phase 0 begins; the start action sets it again.
      if (block_count_down(self)) st32(self + ObjectStateBlock::kPhase, 0);
      break;
    default:
      // An entry that matches no case is passed on as a jump, and the return skips the weight copy
      // below.
      c.ijump(target, 4);
      return;
  }
  // The weight into its slot of the model's weight array.
  uint32_t package = ld32(record + BlockRecordObject::kPackage);
  uint32_t root = package != 0 ? ld32(package + BlockRecordObject::kPackageRoot) : 0;
  if (root != 0) {
    // The description is looked up again on each update, and its slot count bounds the write that
    // follows.
    c.icall_this(site(10), guest_addr::DataPackage_FindObject28, root, ld32(record + BlockRecordObject::kDescriptionId));
    uint32_t desc = c.g_eax;
    uint32_t slot = ld32(self + ObjectStateBlock::kSlot);
    if (desc != 0 && slot < ld32(desc + BlockRecordObject::kDescriptionSlots)) {
      // Copied as a raw word, so the model gets exactly the bits the block holds; slots are 4
      // bytes apart.
      st32(ld32(record + BlockRecordObject::kWeights) + 4 * slot, ld32(self + ObjectStateBlock::kWeight));
    }
  }
  c.ret(4);
}

// Kind 1 updates the active character's block. Installed only while a character is active; with
// none, nothing is done rather than updating a block at a null owner.
GUEST_FUNCTION(0x0CA490, BlockCallbackA) {
  uint32_t block = block_of_active_character();
  // The second argument is the model record, which Update needs to find the owner and the weight
  // array.
  if (c.arg(0) == BlockRecordObject::kNotifyKind && block != 0) {
    c.call_this(site(1), ObjectStateBlock_Update, block, c.arg(1));
  }
  c.ret(0);
}

// Does the same work as BlockCallbackA under its own guest address. The character is looked up at
// each notification, so the block updated belongs to whoever is active then, not when the callback
// was installed.
GUEST_FUNCTION(0x0CA4F0, BlockCallbackB) {
  uint32_t block = block_of_active_character();
  if (c.arg(0) == BlockRecordObject::kNotifyKind && block != 0) {
    c.call_this(site(1), ObjectStateBlock_Update, block, c.arg(1));
  }
  c.ret(0);
}

// Same action again, for the address that InstallBlockCallbackC stores.
GUEST_FUNCTION(0x0CA560, BlockCallbackC) {
  uint32_t block = block_of_active_character();
  if (c.arg(0) == BlockRecordObject::kNotifyKind && block != 0) {
    c.call_this(site(1), ObjectStateBlock_Update, block, c.arg(1));
  }
  c.ret(0);
}

// Takes its block from the current thirteen-mode object instead of the active character; the null
// test uses the object itself, before the offset is added.
GUEST_FUNCTION(0x0CA5B0, ThirteenModeBlockCallback) {
  uint32_t object = ld32(guest_data::CurrentThirteenModeObject);
  if (c.arg(0) == BlockRecordObject::kNotifyKind && object != 0) {
    c.call_this(site(1), ObjectStateBlock_Update, object + ObjectStateBlock::kThirteenModeBlock, c.arg(1));
  }
  c.ret(0);
}

// Takes the scene object from its own global; block_install ignores a null one, so the call does
// nothing without a scene.
GUEST_FUNCTION(0x0CA4C0, InstallBlockCallbackA) {
  block_install(ld32(guest_data::ActiveCharacterSceneObject), guest_addr::BlockCallbackA);
  c.ret(0);
}

GUEST_FUNCTION(0x0CA520, InstallBlockCallbackB) {
  // Reaches the scene through the active character's own field, so a missing character is turned
  // into a null scene here.
  uint32_t character = ld32(guest_data::ActiveCharacter);
  block_install(character != 0 ? ld32(character + BlockRecordObject::kCharacterScene) : 0, guest_addr::BlockCallbackB);
  c.ret(0);
}

// Uses the same global as InstallBlockCallbackA, so on the same record the later of the two calls
// decides which callback remains.
GUEST_FUNCTION(0x0CA580, InstallBlockCallbackC) {
  block_install(ld32(guest_data::ActiveCharacterSceneObject), guest_addr::BlockCallbackC);
  c.ret(0);
}
