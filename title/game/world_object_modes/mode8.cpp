// Mode 8: a short event-driven sequence beside the active character: approach a spot, react to
// the character, start the idle animation and face the character until handing over to mode 4.
#include <array>
#include <bit>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_base/character_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_small_classes.h"
#include "title/symbols/game_world_object_modes.h"

namespace {

// The blocks are kept apart from the step numbers because a table in guest memory, not this code,
// ties a step to its block.
enum class Mode8Block { kApproach, kReaction, kIdleStart, kFacing };
struct Mode8Case {
  // Distance in bytes from the start of the mode function to the block, compared with the table
  // entry after the function's address is added.
  uint32_t offset;
  Mode8Block block;
};
constexpr std::array<Mode8Case, 4> kMode8Blocks = {{
    {0xEC, Mode8Block::kApproach},
    {0x180, Mode8Block::kReaction},
    {0x1CE, Mode8Block::kIdleStart},
    {0x21D, Mode8Block::kFacing},
}};
constexpr uint32_t kM8Steps = 4;
// The blocks write the step word in the order 3, 1, 0, 2, so its value does not tell how far the
// sequence has come.
constexpr uint32_t kM8EnterStep = 3;
constexpr uint32_t kM8Arrived = 1;
constexpr uint32_t kM8Reacted = 0;
constexpr uint32_t kM8Facing = 2;
constexpr uint32_t kM8SpotIndex = 7;
constexpr float kM8Margin = 0.5f;
constexpr uint32_t kM8ClampFlag = 0;
constexpr uint32_t kM8ApproachSpeedBits = 0x3D4CCCCD;  // 0.05
constexpr uint32_t kM8FacingSpeedBits = 0x3DCCCCCD;    // 0.1
constexpr float kM8AheadY = 1.0f;
constexpr float kM8AheadZ = -10.0f;
constexpr uint32_t kM8PostCode2 = 0x08000002;
constexpr uint8_t kM8ReactionA = 0x04;
constexpr uint8_t kM8ReactionB = 0x10;
constexpr uint32_t kM8ReactionAnimationA = 0x0900007B;
constexpr uint32_t kM8ReactionAnimationB = 0x09000140;
// Counted down to zero before the handover, so the fourth idle event, not the third, ends the
// mode.
constexpr uint32_t kM8FacingEvents = 3;
constexpr int32_t kM8Mode4 = 4;

float m8_f32(double v) { return static_cast<float>(v); }

}  // namespace

// thiscall (arg), pops 4: 1 = enter (step 3), 0 = one step of the block the table names.
GUEST_FUNCTION(0x0A4090, ThirteenModeObject_Mode8) {
  uint32_t self = c.g_ecx;
  uint32_t arg = c.arg(0);
  if (arg == ThirteenModeObject::kArgEnter) {
    // Entering just sets the step; the approach begins with the next call whose argument is 0.
    st32(self + ThirteenModeObject::kStep, kM8EnterStep);
    c.ret(4);
    return;
  }
  if (arg != ThirteenModeObject::kArgStep) {
    c.ret(4);
    return;
  }
  GuestLocal aim(c, 16, 4);
  GuestLocal target(c, 16, 4);
  GuestLocal spot(c, 16, 4);
  GuestLocal own(c, 16, 4);
  GuestVec4 a{aim.addr()};
  GuestVec4 t{target.addr()};
  GuestVec4 q{ld32(guest_data::ActiveCharacterSceneObject) + CharacterScene::kPosition};
  // The aim is the offset (0, 1, -10, 0) turned by the character's yaw, and the loop below adds
  // the character's position, w included. It is worked out afresh on each step, so it follows a
  // moving character.
  c.icall_cdecl(site(1), guest_addr::RotateVectorAboutY, aim.addr(), 0.0f, kM8AheadY, kM8AheadZ,
                0.0f, ldf32(ld32(guest_data::ActiveCharacterSceneObject) + CharacterScene::kYaw));
  for (uint32_t i = 0; i < 4; ++i) a.set(i, m8_f32(c.fprec(static_cast<double>(a.get(i)) + q.get(i))));
  // The target starts as the character's position; the approach block passes it to the clamp call
  // to be overwritten.
  t.copy_from(GuestVec4{ld32(guest_data::ActiveCharacterSceneObject) + CharacterScene::kPosition});
  uint32_t step = ld32(self + ThirteenModeObject::kStep);
  // The comparison is unsigned, so 0xFFFFFFFF is out of range too. Such a step computes the aim
  // and changes nothing in the object.
  if (step < kM8Steps) {
    uint32_t entry = ld32(guest_data::ThirteenModeObject_Mode8_JumpTable + 4 * step);
    const Mode8Case* block = nullptr;
    for (const Mode8Case& k : kMode8Blocks) {
      if (entry == guest_addr::ThirteenModeObject_Mode8 + k.offset) block = &k;
    }
    if (block == nullptr) {
      // An entry that matches none of the four blocks is run by jumping to its guest address. The
      // locals must be released first, in reverse order, so that the guest stack is back at its
      // entry level for the jump.
      own.release();
      spot.release();
      target.release();
      aim.release();
      c.ijump(entry, 4);
      return;
    }
    switch (block->block) {
      case Mode8Block::kApproach: {
        c.icall_this(site(2), guest_addr::ComputeSpotAroundActiveCharacter, self, spot.addr(),
                     kM8SpotIndex);
        c.icall_cdecl(site(3), guest_addr::ActiveCharacterKindValue);
        // The result arrives on the x87 stack and has to be popped before the next calls; it goes
        // to the clamp as its height argument h.
        float h = m8_f32(c.fpop());
        GuestVec4 s{spot.addr()};
        c.icall_cdecl(site(4), guest_addr::ClampToClearLineFromActiveCharacter, s.get(0), s.get(1),
                      s.get(2), s.get(3), target.addr(), kM8Margin, h, kM8ClampFlag);
        c.icall_this(site(5), guest_addr::ThirteenModeObject_MoveAroundCharacter, self,
                     target.addr(), aim.addr(), std::bit_cast<float>(kM8ApproachSpeedBits));
        double r = c.fpop();
        // The value returned by the move must be strictly below the limit: 0.005 arrives, while a
        // value equal to the limit keeps the approach going.
        if (r < static_cast<double>(ldf32(guest_data::FloatHundredth))) {
          st32(self + ThirteenModeObject::kStep, kM8Arrived);
          // OR keeps events that are already pending: 0x10 becomes 0x08000012.
          st32(self + ThirteenModeObject::kPendingEvent,
               ld32(self + ThirteenModeObject::kPendingEvent) | kM8PostCode2);
        }
        break;
      }
      case Mode8Block::kReaction: {
        uint32_t word = ld32(self + ThirteenModeObject::kPendingEvent);
        uint32_t animation;
        // One bit is used up per step and 0x04 wins over 0x10: a word of 0x16 becomes 0x12 and
        // plays animation A. With neither bit set the block waits and leaves the word alone.
        if ((word & kM8ReactionA) != 0) {
          word &= ~static_cast<uint32_t>(kM8ReactionA);
          animation = kM8ReactionAnimationA;
        } else if ((word & kM8ReactionB) != 0) {
          word &= ~static_cast<uint32_t>(kM8ReactionB);
          animation = kM8ReactionAnimationB;
        } else {
          break;
        }
        st32(self + ThirteenModeObject::kPendingEvent, word);
        c.icall_this(site(6), guest_addr::ThirteenModeObject_RequestAnimation, self, animation);
        st32(self + ThirteenModeObject::kStep, kM8Reacted);
        break;
      }
      case Mode8Block::kIdleStart: {
        // The step is repeated without effect until the idle event shows up in the item event
        // field.
        if (ld32(self + ThirteenModeObject::kItemEvent) != CompanionIds::kIdleEvent) break;
        c.icall_this(site(7), guest_addr::ThirteenModeObject_RequestAnimation, self,
                     CompanionIds::kBaseAnimation);
        // This call is given the address of MoveSpeedLevel, not its value, and the level is set to
        // 1 after it returns.
        c.icall_this(site(8), guest_addr::GameObject_SetModelEntryValue, self,
                     guest_data::MoveSpeedLevel, 0u);
        stf32(guest_data::MoveSpeedLevel, 1.0f);
        st32(self + ThirteenModeObject::kStep, kM8Facing);
        st32(self + ThirteenModeObject::kCounter, kM8FacingEvents);
        break;
      }
      case Mode8Block::kFacing: {
        // The object's own position is passed as the place to go, so it turns towards the aim
        // without being sent elsewhere.
        GuestVec4{own.addr()}.copy_from(
            GuestVec4{ld32(self + ThirteenModeObject::kSceneObject) + SceneObjectApi::kPosition});
        c.icall_this(site(9), guest_addr::ThirteenModeObject_TurnAndMoveTowardsB, self, own.addr(),
                     aim.addr(), std::bit_cast<float>(kM8FacingSpeedBits));
        c.fpop();
        // The turn above runs on every facing step; just the countdown depends on the event.
        if (ld32(self + ThirteenModeObject::kItemEvent) != CompanionIds::kIdleEvent) break;
        // Starting from 3, three events bring the counter to 0, and the next one finds 0 and hands
        // over.
        uint32_t left = ld32(self + ThirteenModeObject::kCounter);
        if (left != 0) {
          st32(self + ThirteenModeObject::kCounter, left - 1);
          break;
        }
        // If mode 4 is already set, the enter call is not made a second time.
        if (lds32(self + ThirteenModeObject::kMode) == kM8Mode4) break;
        st32(self + ThirteenModeObject::kMode, static_cast<uint32_t>(kM8Mode4));
        c.icall_this(site(10), guest_addr::ThirteenModeObject_SetMode, self,
                     ThirteenModeObject::kArgEnter);
        break;
      }
    }
  }
  // Every path gives the locals back, last one first, before c.ret pops the argument.
  own.release();
  spot.release();
  target.release();
  aim.release();
  c.ret(4);
}
