/*
 * Runs the extended model's guest functions on hand-laid guest memory, with fakes for the guest
 * functions they call by address or through a virtual table. Each test places its objects at fixed
 * addresses, calls one entry point and then checks three things: the bytes popped, the memory left
 * behind and the order of the calls in the log. The base fixture answers bone lookups from a small
 * table, and the construction fixture adds a dirty block and a fake base constructor. The tests
 * cover construction, mirroring, modifiers on demand, creation from a package and the per-frame
 * update.
 */
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/vector_maths/animated_model.h"
#include "title/engine/vector_maths/package_tables.h"
#include "title/engine/vector_maths/pose_modifiers.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a.h"

namespace animated_model_ex_test {

// The regions are spaced so that records never overlap: the highest bone the mirror asks for,
// 0x6D, ends at 0x520000 + 72 * 0x6E = 0x521EF0, well below the modifiers at 0x540000.
constexpr uint32_t kModel = 0x500000;
constexpr uint32_t kInstance = 0x510000;
constexpr uint32_t kBones = 0x520000;  // bone n's record at kBones + 72 n

class AnimatedModelExTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatMinusOne, -1.0f);
    find_ = &fake(guest_addr::Object_FindRecord72, "FindRecord72")
                 .pops(8)
                 .does([this](GuestContext& g, const FakeCall& k) {
                   EXPECT_EQ(k.ecx, kInstance);
                   EXPECT_EQ(k.args[1], 0u);
                   // The low half of the typed ID picks the record: 0x0E000016 gives 0x16, so the
                   // answer is 0x520000 + 72 * 22 = 0x520630. A bone never put in place answers 0,
                   // which is how the tests make one missing.
                   uint32_t low = k.args[0] & 0xFFFF;
                   g.g_eax = bones_.count(low) != 0 ? kBones + 72 * low : 0;
                 });
  }

  // Both vectors need at least four elements. The default position is the same for every bone,
  // with a nonzero x, so a stray negation of it shows up.
  void put_bone(uint32_t low, std::vector<float> rot, std::vector<float> pos = {1, 2, 3, 1}) {
    bones_[low] = true;
    uint32_t r = kBones + 72 * low;
    for (uint32_t i = 0; i < 4; ++i) stf32(r + BoneRecord::kRotation + 4 * i, rot[i]);
    for (uint32_t i = 0; i < 4; ++i) stf32(r + BoneRecord::kPosition + 4 * i, pos[i]);
  }
  std::vector<float> rot(uint32_t low) {
    return floats_at(kBones + 72 * low + BoneRecord::kRotation, 4);
  }
  std::vector<float> pos(uint32_t low) {
    return floats_at(kBones + 72 * low + BoneRecord::kPosition, 4);
  }

  // Only the presence of a key matters: the lookup counts keys and never reads the value.
  std::map<uint32_t, bool> bones_;
  FakeGuestFunction* find_ = nullptr;
};

TEST_F(AnimatedModelExTest, TypeRecordsAndSize) {
  // The call helpers answer how many argument bytes the function popped, so 0 is expected here and
  // 4 from a function that ends in ret(4).
  EXPECT_EQ(call_std(AnimatedModelEx_TypeRecordA), 0);
  EXPECT_EQ(c.g_eax, guest_data::AnimatedModelEx_RecordA);
  EXPECT_EQ(call_std(AnimatedModelEx_TypeRecordB), 0);
  EXPECT_EQ(c.g_eax, guest_data::AnimatedModelEx_RecordB);
  EXPECT_EQ(call_std(AnimatedModelEx_GetSize), 0);
  // 412 is the base model's 396 bytes plus the extension's 16.
  EXPECT_EQ(c.g_eax, 412u);
}

// The block MemAlloc hands back is not cleared: it starts as 0xCC bytes, and so do the 16 bytes
// past its end. AnimatedModel_ctor's fake checks that the extension's 16 bytes are still untouched
// when it runs (the stores come after it) and gives the block the base model's table.
constexpr uint32_t kBlock = 0x580000;
constexpr uint8_t kFill = 0xCC;

class AnimatedModelExConstructionTest : public AnimatedModelExTest {
 protected:
  void SetUp() override {
    AnimatedModelExTest::SetUp();
    guest_fill(kBlock, kFill, 412 + 16);
    base_ctor_ = &fake(guest_addr::AnimatedModel_ctor, "AnimatedModel_ctor")
                      .does([](GuestContext& g, const FakeCall& k) {
                        for (uint32_t off = 396; off < 412; ++off) {
                          EXPECT_EQ(ld8(k.ecx + off), kFill) << "+" << off << " before the base";
                        }
                        // Writing the base table here proves the order of the stores: had the
                        // extension set its own table before the base constructor ran, this one
                        // would remain and expect_constructed would fail.
                        st32(k.ecx, guest_data::AnimatedModel_vtable);
                        g.g_eax = k.ecx;
                      });
  }

  // Every byte of the block and past it, as the construction leaves it: the extension's table over
  // the base's, +396, +400 and +404 zero, byte +408 = 3, byte +410 = 0; bytes +409 and +411, the
  // base's own bytes 4..395 and everything past the 412 bytes as they were.
  void expect_constructed() {
    EXPECT_EQ(ld32(kBlock), guest_data::AnimatedModelEx_vtable);
    for (uint32_t off = 4; off < 396; ++off) EXPECT_EQ(ld8(kBlock + off), kFill) << "+" << off;
    EXPECT_EQ(ld32(kBlock + 396), 0u) << "the TurnTwistModifier";
    EXPECT_EQ(ld32(kBlock + 400), 0u) << "the LookAtModifier";
    EXPECT_EQ(ld32(kBlock + 404), 0u);
    EXPECT_EQ(ld8(kBlock + 408), 3u);
    // Bytes +409 and +411 keep the fill because the fields at +408 and +410 are stored as single
    // bytes; a wider store would disturb these neighbours.
    EXPECT_EQ(ld8(kBlock + 409), kFill);
    EXPECT_EQ(ld8(kBlock + 410), 0u) << "the flags";
    EXPECT_EQ(ld8(kBlock + 411), kFill);
    for (uint32_t off = 412; off < 412 + 16; ++off) EXPECT_EQ(ld8(kBlock + off), kFill) << "+" << off;
  }

  FakeGuestFunction* base_ctor_ = nullptr;
};

TEST_F(AnimatedModelExConstructionTest, NewAllocatesThenBuildsTheBaseThenStoresItsFields) {
  FakeGuestFunction& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
  EXPECT_EQ(call_std(AnimatedModelEx_New), 0);
  EXPECT_EQ(c.g_eax, kBlock);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc", "AnimatedModel_ctor"}));
  ASSERT_EQ(alloc.count(), 1u);
  EXPECT_EQ(alloc.call(0).args[0], 412u);
  EXPECT_EQ(alloc.call(0).args[1], 0u);
  // The return address a fake sees is the caller's address plus its call-site number, so this pins
  // the allocation to site 1 and the base constructor below to site 2.
  EXPECT_EQ(alloc.call(0).ret, guest_addr::AnimatedModelEx_New + 1);
  ASSERT_EQ(base_ctor_->count(), 1u);
  EXPECT_EQ(base_ctor_->call(0).ecx, kBlock);
  EXPECT_EQ(base_ctor_->call(0).ret, guest_addr::AnimatedModelEx_New + 2);
  expect_constructed();
}

TEST_F(AnimatedModelExConstructionTest, NewWithoutMemoryAnswersZeroAndBuildsNothing) {
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  EXPECT_EQ(call_std(AnimatedModelEx_New), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc"}));
  for (uint32_t off = 0; off < 412 + 16; ++off) EXPECT_EQ(ld8(kBlock + off), kFill) << "+" << off;
}

// The caller supplies the block here, so no MemAlloc may appear in the log, and the base
// constructor is call site 1 instead of 2.
TEST_F(AnimatedModelExConstructionTest, TheConstructorBuildsTheBaseThenStoresTheSameFields) {
  EXPECT_EQ(call_this(AnimatedModelEx_ctor, kBlock), 0);
  EXPECT_EQ(c.g_eax, kBlock);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"AnimatedModel_ctor"}));
  ASSERT_EQ(base_ctor_->count(), 1u);
  EXPECT_EQ(base_ctor_->call(0).ecx, kBlock);
  EXPECT_EQ(base_ctor_->call(0).ret, guest_addr::AnimatedModelEx_ctor + 1);
  expect_constructed();
}

TEST_F(AnimatedModelExTest, MirrorReflectsCentreBonesAndSwapsPairs) {
  st32(kModel + AnimatedModel::kInstance, kInstance);
  put_bone(0x1C, {0.1f, 0.2f, -0.0f, 0.9f}, {4, 5, 6, 1});
  put_bone(0x16, {0.1f, 0.2f, 0.3f, 0.4f});
  put_bone(0x19, {0.5f, 0.6f, 0.7f, 0.8f});
  put_bone(0x03, {0.25f, 0.5f, 0.75f, 1.0f});
  // These two are the ends of the 15-pair loop: step 0 pairs 0x30 with 0x3F, and step 14 pairs
  // 0x3E with 0x4D. A swap needs both bones, so each must keep its rotation.
  put_bone(0x30, {1, 2, 3, 4});  // its partner 0x3F is missing
  put_bone(0x4D, {5, 6, 7, 8});  // the partner of 0x3E, missing
  EXPECT_EQ(call_this(AnimatedModelEx_MirrorPose, kModel), 0);
  EXPECT_EQ(rot(0x1C), (std::vector<float>{0.1f, -0.2f, 0.0f, 0.9f}));
  // Float equality treats -0 and +0 as equal, so the comparison above cannot show the sign and the
  // sign bit is tested separately.
  EXPECT_FALSE(std::signbit(rot(0x1C)[2]));  // 0 - (-0) is +0
  EXPECT_EQ(pos(0x1C), (std::vector<float>{-4, 5, 6, 1}));
  EXPECT_EQ(rot(0x16), (std::vector<float>{0.5f, -0.6f, -0.7f, 0.8f}));
  EXPECT_EQ(rot(0x19), (std::vector<float>{0.1f, -0.2f, -0.3f, 0.4f}));
  // A swap exchanges rotations only; positions stay with their own bones. Bone 0x03 below is
  // likewise mirrored in rotation alone, unlike 0x1C, whose x is negated too.
  EXPECT_EQ(pos(0x16), (std::vector<float>{1, 2, 3, 1}));
  EXPECT_EQ(rot(0x03), (std::vector<float>{0.25f, -0.5f, -0.75f, 1.0f}));
  EXPECT_EQ(pos(0x03), (std::vector<float>{1, 2, 3, 1}));
  EXPECT_EQ(rot(0x30), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(rot(0x4D), (std::vector<float>{5, 6, 7, 8}));
  // 1 + 5 + 7 + 5 + 15 + 1 pair or centre lookups of two IDs each where pairs.
  EXPECT_EQ(find_->count(), 1u + 2 * 5 + 7 + 2 * 5 + 2 * 15 + 2);
  // The total is 60 because a swap looks up both bones even when the first is missing. The last
  // lookup is therefore the second bone of the closing pair 0x5C and 0x6B.
  EXPECT_EQ(find_->call(find_->count() - 1).args[0], 0x0E00006Bu);

  // Twice restores the pose.
  EXPECT_EQ(call_this(AnimatedModelEx_MirrorPose, kModel), 0);
  EXPECT_EQ(rot(0x16), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
  // The z that began as -0 comes back as +0, which still compares equal.
  EXPECT_EQ(rot(0x1C), (std::vector<float>{0.1f, 0.2f, 0.0f, 0.9f}));
  EXPECT_EQ(pos(0x1C), (std::vector<float>{4, 5, 6, 1}));

  // Without a model nothing is looked up.
  clear_calls();
  // The centre and swap functions each return early on a zero model, and the rotation-only loop is
  // skipped as a whole, so all three paths are covered.
  st32(kModel + AnimatedModel::kInstance, 0);
  EXPECT_EQ(call_this(AnimatedModelEx_MirrorPose, kModel), 0);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(AnimatedModelExTest, EnsureSubObjectsCreatesOnDemand) {
  uint32_t next = 0x600000;
  FakeGuestFunction& alloc =
      fake(guest_addr::MemAlloc, "MemAlloc").does([&](GuestContext& g, const FakeCall&) {
        g.g_eax = next;
        next += 0x1000;
      });
  // The constructor fakes must answer their own this, because the value stored in the model is the
  // constructor's EAX and not the address from MemAlloc.
  fake(guest_addr::TurnTwistModifier_ctor, "TwistCtor").does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.ecx; });
  fake(guest_addr::LookAtModifier_ctor, "LookCtor").does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.ecx; });
  // The upper bytes of the argument are set to show that only the low byte is used. The next call
  // asks for the same modifier and must find the pointer already filled, so one allocation serves
  // both.
  EXPECT_EQ(call_this(Object_EnsureSubObjects, kModel, 0xFFFFFF01u), 4);
  EXPECT_EQ(call_this(Object_EnsureSubObjects, kModel, 1u), 4);
  EXPECT_EQ(alloc.count(), 1u);
  EXPECT_EQ(alloc.call(0).args[0], 0x48u);
  EXPECT_EQ(ld32(kModel + AnimatedModelEx::kTurnTwist), 0x600000u);
  EXPECT_EQ(ld8(kModel + AnimatedModelEx::kFlags), 1u);
  // Bit 4 asks for the mirror and has no modifier behind it: the flags become 1 | 4 = 5 and
  // nothing is allocated.
  EXPECT_EQ(call_this(Object_EnsureSubObjects, kModel, 4u), 4);
  EXPECT_EQ(alloc.count(), 1u);
  EXPECT_EQ(ld8(kModel + AnimatedModelEx::kFlags), 5u);
  next = 0;  // a failed allocation leaves the pointer 0 and the flag set
  EXPECT_EQ(call_this(Object_EnsureSubObjects, kModel, 2u), 4);
  EXPECT_EQ(ld32(kModel + AnimatedModelEx::kLookAt), 0u);
  EXPECT_EQ(ld8(kModel + AnimatedModelEx::kFlags), 7u);
  // LookCtor is absent although MemAlloc ran a second time: no constructor runs on a zero block.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc", "TwistCtor", "MemAlloc"}));

  // The destructor deletes only what exists.
  put_vtable(0x610000, {0, 0x611000});
  // The address EnsureSubObjects stored for the twist now gets a virtual table, since the
  // destructor deletes a modifier through its slot 1.
  put_object(0x600000, 0x610000);
  FakeGuestFunction& twist_dtor = fake(0x611000, "TwistDtor").pops(4);
  fake(guest_addr::AnimatedModel_Destroy, "AnimatedModel_dtor");
  fake(guest_addr::MemFree, "MemFree");
  clear_calls();
  EXPECT_EQ(call_this(AnimatedModelEx_DeletingDtor, kModel, 1u), 4);
  // The flags are still 7, but the look-at pointer is 0, so its deletion is skipped. The modifier
  // goes before the base teardown, and the block itself is freed last.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"TwistDtor", "AnimatedModel_dtor", "MemFree"}));
  EXPECT_EQ(twist_dtor.call(0).args[0], 1u);
  EXPECT_EQ(ld32(kModel), guest_data::AnimatedModelEx_vtable);
}

TEST_F(AnimatedModelExTest, CreateFromPackage) {
  FakeGuestFunction& create = fake(guest_addr::CreateResourceObj412, "Create").returns(0x600000);
  // Slot 0 is the deleting destructor and slot 6 the load, the two virtual calls the creator
  // makes.
  put_vtable(0x610000, {0x611000, 0, 0, 0, 0, 0, 0x612000});
  put_object(0x600000, 0x610000);
  FakeGuestFunction& del = fake(0x611000, "Delete").pops(4);
  uint8_t load_answer = 0;
  fake(0x612000, "Load").pops(8).does([&](GuestContext& g, const FakeCall&) { g.set_al(load_answer); });
  // The package's data is not loaded: nothing is allocated.
  EXPECT_EQ(call_std(AnimatedModelEx_CreateFromPackage, 0x620000u, 0x03000001u), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(create.count(), 0u);
  st32(0x620000 + DataPackage::kRoot, 0x630000);
  // The root is set now, so an object is created, but the load answers 0. The object must be
  // deleted with argument 1 and the caller gets 0.
  EXPECT_EQ(call_std(AnimatedModelEx_CreateFromPackage, 0x620000u, 0x03000001u), 0);
  EXPECT_EQ(c.g_eax, 0u);
  ASSERT_EQ(del.count(), 1u);
  EXPECT_EQ(del.call(0).args[0], 1u);
  load_answer = 1;
  EXPECT_EQ(call_std(AnimatedModelEx_CreateFromPackage, 0x620000u, 0x03000001u), 0);
  EXPECT_EQ(c.g_eax, 0x600000u);
  EXPECT_EQ(del.count(), 1u);
}

TEST_F(AnimatedModelExTest, UpdateRunsStepModifiersThenMirror) {
  constexpr uint32_t kTwist = 0x540000;
  constexpr uint32_t kLook = 0x550000;
  // With these limits the turning flag needs a step not below 0.01 and a dot not above 0.9.
  stf32(guest_data::FloatThousandth, 0.01f);
  stf32(guest_data::TurnSignalMaxCosine, 0.9f);
  st32(kModel + AnimatedModel::kInstance, kInstance);
  st32(kModel + AnimatedModelEx::kTurnTwist, kTwist);
  st32(kModel + AnimatedModelEx::kLookAt, kLook);
  fake(guest_addr::AnimatedModel_Step, "Step");
  FakeGuestFunction& twist = fake(guest_addr::TurnTwistModifier_Update, "Twist").pops(4);
  FakeGuestFunction& look = fake(guest_addr::LookAtModifier_Update, "Look").pops(8);
  // In flags, 1 enables the twist, 2 the look-at and 4 the mirror. The log holds the expected
  // calls in order, and turning is the byte the look-at should receive.
  const struct {
    uint8_t flags;
    float step, dot;
    std::vector<std::string> log;
    uint8_t turning;
  } cases[] = {
      {0, 1, 0, {"Step"}, 0},
      {3, 0.02f, 0.5f, {"Step", "Twist", "Look"}, 1},
      {3, 0.005f, -1.0f, {"Step", "Twist", "Look"}, 0},  // too short a step never signals
      {3, 0.02f, 0.95f, {"Step", "Twist", "Look"}, 0},   // heading barely turned
      {3, NAN, NAN, {"Step", "Twist", "Look"}, 1},        // NaN does not stop the flag
      {2, 0.02f, 0.5f, {"Step", "Look"}, 0},              // without the twist, never turning
      {7, 0.02f, 0.5f, {"Step", "Twist", "Look", "FindRecord72"}, 1},
  };
  for (const auto& k : cases) {
    clear_calls();
    st8(kModel + AnimatedModelEx::kFlags, k.flags);
    // The twist update is a fake that computes nothing, so its two results are planted here for
    // the model's update to read.
    stf32(kTwist + TurnTwistModifier::kLastStep, k.step);
    stf32(kTwist + TurnTwistModifier::kLastDot, k.dot);
    EXPECT_EQ(call_this(AnimatedModelEx_Update, kModel), 0);
    std::vector<std::string> log = call_log();
    // The mirror logs one entry for each of its 60 lookups; only the first is compared, which is
    // enough to show that it runs after the modifiers.
    if (log.size() > k.log.size()) log.resize(k.log.size());
    EXPECT_EQ(log, k.log) << int(k.flags) << " " << k.step;
    if (twist.count() != 0) {
      EXPECT_EQ(twist.call(0).args[0], kInstance);
    }
    if (look.count() != 0) {
      EXPECT_EQ(look.call(0).ecx, kLook);
      EXPECT_EQ(look.call(0).args[0], kInstance);
      // Only the low byte is the flag. The local starts as the pushed model address, so a turning
      // model passes 0x500001 and a still one 0x500000.
      EXPECT_EQ(look.call(0).args[1] & 0xFF, k.turning) << int(k.flags) << " " << k.step;
    }
  }
}

}  // namespace animated_model_ex_test
