// The model spawner's set-up: its model and home position (moved to the model's point
// 0x1000002E), its parameters and option bits from the placement record, and its spawn slots.
#include "runtime/core/guest.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_interface/game_object_classes.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/platform.h"

namespace {

constexpr uint32_t kMsPointId = 0x1000002E;
// This and the other kMsSlot constants are virtual table indices: slot 12 is called on the model,
// the others on the spawner itself.
constexpr uint32_t kMsSlotParamBlock = 83;
constexpr uint32_t kMsSlotPoint = 12;
constexpr uint32_t kMsSlotAfterSetup = 41;
constexpr uint32_t kMsSlot37 = 37;
// Positive as a signed value (63488), so storing it in kQueryFlags also satisfies the signed test
// near the end of the set-up.
constexpr uint32_t kMsDestructibleFlags = 0xF800;
constexpr uint32_t kMsAnimEvent = 0x0900019D;

}  // namespace

// EAX = the lifecycle value, or -1 without a scene object or a placement record.
GUEST_FUNCTION(0x6FF70, ModelSpawner_Setup) {
  uint32_t self = c.g_ecx;
  // Cleared ahead of the checks, so this is the one field written when the set-up answers -1.
  stf32(self + ModelSpawner::kFloat1188, 0.0f);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t record = ld32(self + RegisteredObject::kResourceNode);
  if (scene == 0 || record == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  uint32_t home = self + ModelSpawner::kHome;
  // Home starts at the scene object's position and keeps it if there is no model or the model
  // lacks the point.
  GuestVec4{home}.copy_from(GuestVec4{scene + SceneObjectApi::kPosition});
  c.icall_this(site(1), guest_addr::CreateModelForObject, scene, record);
  uint32_t model = c.g_eax;
  if (model != 0) {
    c.vcall(site(2), self, kMsSlotParamBlock, self + ModelSpawner::kParamBlock);
    // The three locals live in guest memory because the callees take guest addresses.
    GuestLocal buffer(c, Vec4::kSize);
    GuestLocal matrix(c, Matrix4::kSize);
    GuestLocal out(c, Vec4::kSize);
    // Fills buffer with the point; an answer of 0 skips the move of the home position.
    c.vcall(site(3), model, kMsSlotPoint, kMsPointId, buffer.addr(), 0u, guest_data::CollectQueryContext);
    if (c.g_eax != 0) {
      // The angle, in radians, is loaded twice because the sine replaces it on the x87 stack
      // before the cosine is taken.
      auto sc = [&](uint32_t field, double& s, double& co) {
        c.fpush(static_cast<double>(ldf32(scene + SceneObjectApi::kRotation + field)));
        x87_op_fsin(c);
        s = c.fpop();
        c.fpush(static_cast<double>(ldf32(scene + SceneObjectApi::kRotation + field)));
        x87_op_fcos(c);
        co = c.fpop();
      };
      double sa, ca, sb, cb, s3, c3;
      sc(Vec4::kX, sa, ca);
      sc(Vec4::kY, sb, cb);
      sc(Vec4::kZ, s3, c3);
      // The sines and cosines stay unrounded, so each product of two of them rounds once from the
      // exact product (as the x87 multiplies); the sums of two rounded terms round as usual.
      auto mul = [&](double a, double b) { return c.fprec_mul(a, b); };
      // Builds the rotation from the scene object's three angles, row by row. With all angles 0 it
      // is the identity; with only the z angle at a quarter turn, row 0 becomes about (0, 1, 0)
      // and row 1 about (-1, 0, 0). The grouping of the products is part of the result, since each
      // mul rounds.
      GuestMat4 mat{matrix.addr()};
      mat.set(0, 0, static_cast<float>(mul(cb, c3)));
      mat.set(0, 1, static_cast<float>(c.fprec(mul(mul(sa, sb), c3) + mul(ca, s3))));
      mat.set(0, 2, static_cast<float>(c.fprec(mul(sa, s3) - mul(mul(ca, sb), c3))));
      mat.set(0, 3, 0.0f);
      mat.set(1, 0, static_cast<float>(mul(-cb, s3)));
      mat.set(1, 1, static_cast<float>(c.fprec(mul(ca, c3) - mul(mul(sa, sb), s3))));
      mat.set(1, 2, static_cast<float>(c.fprec(mul(sa, c3) + mul(mul(ca, sb), s3))));
      mat.set(1, 3, 0.0f);
      mat.set(2, 0, static_cast<float>(sb));
      mat.set(2, 1, static_cast<float>(mul(-sa, cb)));
      mat.set(2, 2, static_cast<float>(mul(ca, cb)));
      mat.set(2, 3, 0.0f);
      // No translation: home already holds the position, so the point only needs rotating before
      // it is added.
      mat.set(3, 0, 0.0f);
      mat.set(3, 1, 0.0f);
      mat.set(3, 2, 0.0f);
      mat.set(3, 3, 1.0f);
      c.icall_std(site(4), guest_addr::Xgx_VectorTransform, out.addr(), buffer.addr(), matrix.addr());
      // All four components are added, w included, and each sum is rounded to float as it is
      // stored.
      for (uint32_t i = 0; i < 4; ++i) {
        stf32(home + 4 * i, static_cast<float>(c.fprec(static_cast<double>(ldf32(home + 4 * i)) +
                                                       static_cast<double>(ldf32(out + 4 * i)))));
      }
    }
  }
  // Kept in a local as well, so the option tests below use the record's bits even if a virtual
  // call changes kFlags.
  uint32_t options = ld32(record + ModelSpawnerRecord::kOptions);
  st32(self + ModelSpawner::kFlags, options);
  st32(self + ModelSpawner::kId1180, ld32(record + ModelSpawnerRecord::kId52));
  st32(self + ModelSpawner::kId1184, ld32(record + ModelSpawnerRecord::kId56));
  // One limit from the record feeds two fields; kLimitB is also the source of the budget further
  // down.
  st32(self + ModelSpawner::kLimitB, ld32(record + ModelSpawnerRecord::kLimit));
  st32(self + ModelSpawner::kSlotLimit, ld32(record + ModelSpawnerRecord::kLimit));
  st32(self + ModelSpawner::kRampStart, ld32(record + ModelSpawnerRecord::kRampStart));
  st32(self + ModelSpawner::kRampLimit, ld32(record + ModelSpawnerRecord::kRampLimit));
  st32(self + ModelSpawner::kRampStep, ld32(record + ModelSpawnerRecord::kRampStep));
  // The ramp's running value begins at its start value.
  st32(self + ModelSpawner::kRamp, ld32(self + ModelSpawner::kRampStart));
  st32(self + ModelSpawner::kDelay, ld32(record + ModelSpawnerRecord::kDelay));
  double r = static_cast<double>(ldf32(record + ModelSpawnerRecord::kRadius));
  // Stored squared: a radius of 5 becomes 25.
  stf32(self + ModelSpawner::kRadiusSq, static_cast<float>(c.fprec(r * r)));
  st32(self + ModelSpawner::kLastValue, ld32(record + ModelSpawnerRecord::kLastValue));
  st32(self + ModelSpawner::kBudget, ld32(record + ModelSpawnerRecord::kBudget));
  st32(self + ModelSpawner::kCount, 0);
  st32(self + ModelSpawner::kGone, 0);
  st32(self + ModelSpawner::kHits, 0);
  // A squared radius above FloatZero starts the spawner inactive; otherwise it starts active.
  st8(self + ModelSpawner::kActive,
      ldf32(self + ModelSpawner::kRadiusSq) > ldf32(guest_data::FloatZero) ? 0 : 1);
  // This bit can only switch the spawner off, whatever the radius decided.
  if ((options & ModelSpawner::kFlagOwner) != 0) st8(self + ModelSpawner::kActive, 0);
  // The record's delay and budget count only with their option bits set; otherwise the values
  // copied above are cleared.
  if ((options & ModelSpawner::kFlagDelay) == 0) st32(self + ModelSpawner::kDelay, 0);
  if ((options & ModelSpawner::kFlagBudget) == 0) st32(self + ModelSpawner::kBudget, 0);
  // Must follow the clearing above: the limit then becomes the budget whether or not kFlagBudget
  // is set.
  if ((options & ModelSpawner::kFlagBudgetFromLimit) != 0) {
    st32(self + ModelSpawner::kBudget, ld32(self + ModelSpawner::kLimitB));
  }
  st32(self + GameObject::kQueryFlags, 0);
  // Destructible takes precedence: with both bits set, group mask 2 is not applied.
  if ((options & ModelSpawner::kFlagDestructible) != 0) {
    st32(self + ModelSpawner::kHits, 1);
    st32(self + GameObject::kQueryFlags, kMsDestructibleFlags);
  } else if ((options & ModelSpawner::kFlagGroup2) != 0) {
    c.icall_this(site(5), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 2u);
  }
  // Copies of the two IDs and the query flags, taken after the branch above so that they hold the
  // final flags and before the virtual calls that follow.
  st32(self + ModelSpawner::kCopy1204, ld32(self + ModelSpawner::kId1180));
  st32(self + ModelSpawner::kCopy1208, ld32(self + ModelSpawner::kId1184));
  st32(self + ModelSpawner::kCopy1216, ld32(self + GameObject::kQueryFlags));
  c.vcall(site(6), self, kMsSlotAfterSetup);
  // The answer of slot 41 becomes the life word, stored before the spawn slots are initialised.
  st32(self + GameObject::kLifeWord, c.g_eax);
  c.icall_this(site(7), guest_addr::GroupSpawner_InitSlots, self, 0u);
  c.vcall(site(8), self, kMsSlot37, 0u, 0u);
  // Reset after slot 37 has run, so a state set by that call does not survive.
  st32(self + GameObject::kBehaviourState, 0);
  if ((options & ModelSpawner::kFlagEvent) != 0) {
    // The restart stops on a failed precondition when the scene object has no model item, so a
    // record with this bit needs a model.
    c.icall_this(site(9), guest_addr::GameObject_RestartAnimation, self, kMsAnimEvent);
  }
  // Reads the field again instead of the option bit, so a change made by the calls above counts.
  if (lds32(self + GameObject::kQueryFlags) > 0) {
    c.icall_this(site(10), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 1u);
    c.icall_this(site(11), guest_addr::GameObject_SetFlags, self, 0u);
  }
  // Read back from the object, so the caller gets the life word as it stands after all the calls,
  // not necessarily what slot 41 answered.
  c.g_eax = ld32(self + GameObject::kLifeWord);
  c.ret(0);
}
