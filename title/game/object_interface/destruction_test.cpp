/*
 * Runs the GameObject destructor and its helpers on an object built in guest memory, with the
 * engine routines they call replaced by recording fakes. SetUp installs the fakes, a test then
 * fills or empties the object's links, calls a routine and compares the call log, the arguments
 * and the words left in memory. Fields are addressed by raw byte offsets rather than by the layout
 * constants, so a changed constant shows up as a failure. Defaults set in SetUp describe the plain
 * case and must be overridden before the routine is called.
 */
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_interface/object_interface_test_support.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/engine_renderer_front.h"

namespace destruction_test {

using namespace object_interface_support;

// Made-up guest addresses, 0x1000 apart so that fields written on one record do not land in the
// next.
constexpr uint32_t kEntry = 0x530000;
constexpr uint32_t kHolderSlot = 0x531000;
constexpr uint32_t kMarker = 0x532000;
constexpr uint32_t kOwned = 0x533000;
constexpr uint32_t kSecond = 0x534000;
constexpr uint32_t kCamOwner = 0x535000;
constexpr uint32_t kEffects = 0x536000;
constexpr uint32_t kCompanion = 0x537000;

// Fixture that keeps the fakes under short names, because the expected call sequences are written
// with those names.
class DestructionTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object_with_model();
    st32(guest_data::CameraOwnerPtr, kCamOwner);
    // pops gives the argument bytes the callee takes off the stack, here one 4-byte argument.
    // MemFree below has none because it is called as cdecl, where the caller cleans up.
    reg("Remove", fake(guest_addr::List_Remove, "Remove")).pops(4);
    reg("MemFree", fake(guest_addr::MemFree, "MemFree"));
    reg("Unlink", fake(guest_addr::ListNode_Unlink, "Unlink"));
    // Answering 0 by default keeps the flagged-list removal out of the log unless a test asks for
    // it.
    contains_ = &reg("Contains", fake(guest_addr::List_Contains, "Contains")).pops(4).returns(0);
    // The key is a guest stack local of the routine, so its two words have to be copied while the
    // call is running; afterwards the pointer in args[0] is stale.
    sub_ = &reg("RemoveSub", fake(guest_addr::AnimatedModel_RemoveLinkedInstance, "RemoveSub")).pops(8).does(
        [this](GuestContext&, const FakeCall& k) { key_ = {ld32(k.args[0]), ld32(k.args[0] + 4)}; });
    reg("Detach", fake(guest_addr::SceneObject_Detach, "Detach")).pops(4);
    reg("Destroy", fake(guest_addr::RegisteredObject_Destroy, "Destroy"));
    reg("DestroyAttachment", fake(guest_addr::SceneObject_DestroyAttachment, "DestroyAttachment")).pops(4);
    // The result becomes the ECX of RemoveEmitters, which ties the two calls together.
    reg("EffectSet", fake(guest_addr::Object_EnsureSub216, "EffectSet")).returns(kEffects);
    reg("RemoveEmitters", fake(guest_addr::EffectSet_RemoveByOwner, "RemoveEmitters")).pops(4);
    reg("DeleteCounter", fake(guest_addr::GameObject_DeleteScreenCounter, "DeleteCounter"));
    find_ = &reg("FindById", fake(guest_addr::AssetManager_FindObjectById, "FindById")).pops(8).returns(kCompanion);
    reg("ReleaseHeld", fake(guest_addr::SequenceObject_ReleaseItem, "ReleaseHeld"));
    reg("FreeArray", fake(guest_addr::KeyedArray16_FreeData, "FreeArray"));
    reg("BaseDtor", fake(guest_addr::RegisteredObject_Destruct, "BaseDtor"));
  }
  // Hands back the same fake it files under the name, so pops, returns and does can be chained on
  // the registration.
  FakeGuestFunction& reg(const std::string& name, FakeGuestFunction& f) {
    fakes_by_name_[name] = &f;
    return f;
  }
  // Uses at, so a misspelt name throws instead of inserting a null pointer and following it.
  const std::vector<FakeCall>& calls_of(const std::string& name) {
    return fakes_by_name_.at(name)->calls();
  }
  std::map<std::string, FakeGuestFunction*> fakes_by_name_;
  FakeGuestFunction *contains_, *sub_, *find_;
  // Stays empty until RemoveSub runs.
  std::vector<uint32_t> key_;
};

// Fills the optional links so that the guarded steps run, then checks order, arguments and cleared
// fields.
TEST_F(DestructionTest, ReleasesEverythingInOrder) {
  // A junk first word, so the later vtable check can pass only if the destructor wrote it.
  st32(kObj, 0x12345678);
  st32(kObj + 568, kEntry);
  contains_->returns(1);
  // The holder points back at the object from its own +4; both directions must be cut.
  st32(kObj + 932, kHolderSlot);
  st32(kHolderSlot + 4, kObj);
  // +1000 is only tested for non-zero. The item to work on comes from the model attachment, and
  // its +28 supplies the first word of the key.
  st32(kObj + 1000, 0x538000);
  st32(kItem + 28, 0x539000);
  st32(kObj + 1004, kMarker);
  stf32(kObj + 1008, 0.5f);
  stf32(kObj + 1012, 0.7f);
  st32(kObj + 636, kOwned);
  st32(kObj + 596, kSecond);
  st32(kObj + 1016, 77);
  EXPECT_EQ(call_this(GameObject_Destruct, kObj), 0);
  // Contains answering 1 is what brings in the second Remove. BaseDtor has to stay last, since the
  // steps before it still read fields of the object.
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"Remove", "MemFree", "Unlink", "Unlink", "Unlink", "Contains",
                                      "Remove", "RemoveSub", "Detach", "Destroy", "DestroyAttachment",
                                      "EffectSet", "RemoveEmitters", "DeleteCounter", "FindById",
                                      "ReleaseHeld", "FreeArray", "BaseDtor"}));
  EXPECT_EQ(ld32(kObj), guest_data::GameObject_vtable);
  // Cleared pointers, IDs and the fade level at +1012; reading the float as a word works because
  // 0.0f is all zero bits.
  for (uint32_t off : {568u, 932u, 1000u, 1004u, 1012u, 636u, 596u, 1016u}) {
    EXPECT_EQ(ld32(kObj + off), 0u) << off;
  }
  // The neighbouring float at +1008 is deliberately outside the list above: destruction leaves it
  // as it was.
  EXPECT_EQ(ldf32(kObj + 1008), 0.5f);
  EXPECT_EQ(ld32(kHolderSlot + 4), 0u);
  EXPECT_EQ(key_, (std::vector<uint32_t>{0x539000, 0x0D000017}));
  // Both removals go through one fake, so the list in ECX tells them apart. The first passes a
  // loaded entry pointer, the second the address of the link embedded at +920.
  const auto& log = calls_of("Remove");
  EXPECT_EQ(log[0].ecx, guest_data::ListenerRegistry);
  EXPECT_EQ(log[0].args[0], kEntry);
  EXPECT_EQ(log[1].ecx, guest_data::FlaggedObjectList);
  EXPECT_EQ(log[1].args[0], kObj + 920);
  const auto& unlinks = calls_of("Unlink");
  // Three embedded links, 12 bytes apart, passed by address.
  EXPECT_EQ(unlinks[0].ecx, kObj + 884);
  EXPECT_EQ(unlinks[1].ecx, kObj + 896);
  EXPECT_EQ(unlinks[2].ecx, kObj + 908);
  EXPECT_EQ(calls_of("Detach")[0].args[0], kMarker);
  EXPECT_EQ(calls_of("Destroy")[0].ecx, kOwned);
  EXPECT_EQ(calls_of("DestroyAttachment")[0].args[0], kSecond);
  EXPECT_EQ(calls_of("EffectSet")[0].ecx, kCamOwner);
  EXPECT_EQ(calls_of("RemoveEmitters")[0].ecx, kEffects);
  EXPECT_EQ(calls_of("RemoveEmitters")[0].args[0], kScene);
  EXPECT_EQ(calls_of("DeleteCounter")[0].ecx, kObj);
  EXPECT_EQ(find_->call(0).args[0], 77u);
  // The second lookup argument is the companion category, which is 0.
  EXPECT_EQ(find_->call(0).args[1], 0u);
  EXPECT_EQ(calls_of("ReleaseHeld")[0].ecx, kCompanion);
  EXPECT_EQ(calls_of("FreeArray")[0].ecx, kObj + 864);
  EXPECT_EQ(calls_of("BaseDtor")[0].ecx, kObj);
}

// With the scene object and the optional links at 0, what remains is the unconditional sequence:
// unlinking, the membership test, effect clean-up, counter, array and base destructor.
TEST_F(DestructionTest, AnObjectHoldingNothing) {
  st32(kObj + 4, 0);
  EXPECT_EQ(call_this(GameObject_Destruct, kObj), 0);
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"Unlink", "Unlink", "Unlink", "Contains", "EffectSet",
                                      "RemoveEmitters", "DeleteCounter", "FreeArray", "BaseDtor"}));
  // The emitters owned by scene object 0.
  EXPECT_EQ(calls_of("RemoveEmitters")[0].args[0], 0u);
}

// A null camera owner skips both effect calls, yet destruction still reaches the base destructor.
TEST_F(DestructionTest, WithoutCameraOwnerTheEffectSetIsLeftAlone) {
  st32(guest_data::CameraOwnerPtr, 0);
  EXPECT_EQ(call_this(GameObject_Destruct, kObj), 0);
  EXPECT_TRUE(calls_of("EffectSet").empty());
  EXPECT_TRUE(calls_of("RemoveEmitters").empty());
  EXPECT_EQ(calls_of("BaseDtor").size(), 1u);
}

// The scene object at +4 is needed to detach or destroy items. Without it those calls are skipped,
// but the fields must still end up 0 so that no stale pointer remains.
TEST_F(DestructionTest, WithoutSceneObjectTheItemsAreOnlyCleared) {
  st32(kObj + 4, 0);
  st32(kObj + 1000, 0x538000);
  st32(kObj + 1004, kMarker);
  st32(kObj + 596, kSecond);
  stf32(kObj + 1012, 0.7f);
  EXPECT_EQ(call_this(GameObject_Destruct, kObj), 0);
  EXPECT_TRUE(calls_of("RemoveSub").empty());
  EXPECT_TRUE(calls_of("Detach").empty());
  EXPECT_TRUE(calls_of("DestroyAttachment").empty());
  EXPECT_EQ(ld32(kObj + 1000), 0u);
  EXPECT_EQ(ld32(kObj + 1004), 0u);
  EXPECT_EQ(ld32(kObj + 596), 0u);
  EXPECT_EQ(ld32(kObj + 1012), 0u);
}

TEST_F(DestructionTest, ReleaseModelSubEntry) {
  // An empty attachment list: only cleared.
  put_object_with_model(0);
  st32(kObj + 1000, 0x538000);
  stf32(kObj + 1012, 0.7f);
  EXPECT_EQ(call_this(GameObject_ReleaseModelSubEntry, kObj), 0);
  EXPECT_TRUE(sub_->calls().empty());
  EXPECT_EQ(ld32(kObj + 1000), 0u);
  EXPECT_EQ(ld32(kObj + 1012), 0u);
  // Rebuilds the object with a model; +1000 has to be set again because the call above cleared it.
  put_object_with_model();
  st32(kItem + 28, 0x539000);
  st32(kObj + 1000, 0x538000);
  EXPECT_EQ(call_this(GameObject_ReleaseModelSubEntry, kObj), 0);
  ASSERT_EQ(sub_->calls().size(), 1u);
  EXPECT_EQ(sub_->call(0).ecx, kItem);
  EXPECT_EQ(sub_->call(0).args[1], 0u);
  EXPECT_EQ(key_, (std::vector<uint32_t>{0x539000, 0x0D000017}));
  // A second call finds nothing to do.
  EXPECT_EQ(call_this(GameObject_ReleaseModelSubEntry, kObj), 0);
  // The count stays at 1 because +1000 is now 0 and the routine returns early.
  EXPECT_EQ(sub_->calls().size(), 1u);
}

// Follows the serial ID at +1016 through absent, found and unresolvable companions.
TEST_F(DestructionTest, Companion) {
  EXPECT_EQ(call_this(GameObject_HasCompanion, kObj), 0);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_TRUE(find_->calls().empty());
  st32(kObj + 1016, 77);
  EXPECT_EQ(call_this(GameObject_HasCompanion, kObj), 0);
  EXPECT_EQ(c.al(), 1u);
  // The ID is still 77 here, as the test routine only reads it; a failed lookup gives 0 without
  // clearing the field.
  find_->returns(0);
  EXPECT_EQ(call_this(GameObject_HasCompanion, kObj), 0);
  EXPECT_EQ(c.al(), 0u);
  // A companion that no longer resolves is only cleared.
  EXPECT_EQ(call_this(GameObject_ReleaseCompanion, kObj), 0);
  EXPECT_EQ(ld32(kObj + 1016), 0u);
  EXPECT_TRUE(calls_of("ReleaseHeld").empty());
  find_->returns(kCompanion);
  // A fresh ID is needed after the clearing above. Entry 0 of ReleaseHeld is then the first
  // release made in this test.
  st32(kObj + 1016, 78);
  EXPECT_EQ(call_this(GameObject_ReleaseCompanion, kObj), 0);
  EXPECT_EQ(calls_of("ReleaseHeld")[0].ecx, kCompanion);
  EXPECT_EQ(ld32(kObj + 1016), 0u);
}

}  // namespace destruction_test
