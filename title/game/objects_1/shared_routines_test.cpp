/*
 * Calls the vector rotation, the two record vector setters, the two notification routines and the
 * model-item allocator on fixed guest addresses, then checks guest memory and EAX. The guest
 * functions they depend on are mostly replaced by fakes, which record ECX and the stack words of
 * each call. The number that call_this and call_std return is compared with the byte count the
 * routine gives to c.ret, so a wrong stack clean-up fails a test even when the data is right.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/platform.h"

namespace shared_routines_test {

constexpr uint32_t kOut = 0x530000;
constexpr uint32_t kRec = 0x531000;
constexpr uint32_t kSrc = 0x532000;

class SharedRoutinesTest : public GuestTest {
 protected:
  // BuildRotationMatrix stand-in: fills the matrix (this) with `m` and records the rotation.
  FakeGuestFunction& matrix_fake(std::vector<float> m) {
    // Two stack words are popped, the rotation's address and the mode, because the matrix arrives
    // in ECX. The rotation is copied during the call, since its address points into the stack
    // arguments of RotateVector.
    return fake(guest_addr::BuildRotationMatrix, "Build")
        .pops(8)
        .does([this, m](GuestContext& g, const FakeCall& k) {
          for (size_t i = 0; i < 16; ++i) stf32(k.ecx + 4 * static_cast<uint32_t>(i), m[i]);
          rotation_seen_ = floats_at(k.args[0], 4);
          (void)g;
        });
  }
  // RotateVector(out, v, rotation, mode), cdecl.
  int rotate(uint32_t out, std::vector<float> v, std::vector<float> r, uint32_t mode) {
    return call_std(RotateVector, out, v[0], v[1], v[2], v[3], r[0], r[1], r[2], r[3], mode);
  }
  std::vector<float> rotation_seen_;
};

TEST_F(SharedRoutinesTest, RotateVectorWithTheIdentityKeepsXyzAndClearsW) {
  auto& build = matrix_fake({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  // The identity would carry w = 7 through, so the zero expected in the result comes from
  // RotateVector's own store.
  EXPECT_EQ(rotate(kOut, {1.5f, -2.0f, 3.25f, 7.0f}, {0, 0, 0, 1}, 1), 0);
  EXPECT_EQ(c.g_eax, kOut);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{1.5f, -2.0f, 3.25f, 0.0f}));
  ASSERT_EQ(build.calls().size(), 1u);
  EXPECT_EQ(build.calls()[0].args[1], 1u);
  EXPECT_EQ(rotation_seen_, (std::vector<float>{0, 0, 0, 1}));
}

TEST_F(SharedRoutinesTest, RotateVectorAppliesTheRowVectorTransform) {
  // A quarter turn about y (x -> -z, z -> x) with a translation row that w = 2 picks up.
  matrix_fake({0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 10, 20, 30, 1});
  rotate(kOut, {1.0f, 2.0f, 3.0f, 2.0f}, {0.1f, 0.2f, 0.3f, 0}, 5);
  // t = (3 + 20, 2 + 40, -1 + 60, 2): translation times w, w itself dropped.
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{23.0f, 42.0f, 59.0f, 0.0f}));
  EXPECT_EQ(rotation_seen_, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.0f}));
}

TEST_F(SharedRoutinesTest, SetVector76MovesWordsUnchanged) {
  // These patterns include a signalling NaN and a negative zero, so they are compared as words; a
  // float comparison could not tell them apart reliably.
  const uint32_t words[] = {0x7FA00001u, 0x00000001u, 0x80000000u, 0xFFFFFFFFu};
  EXPECT_EQ(call_this(Record_SetVector76, kRec, words[0], words[1], words[2], words[3]), 16);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld32(kRec + 76 + 4 * i), words[i]);
}

TEST_F(SharedRoutinesTest, SetVector120LoadsTheLastThreeThroughTheX87) {
  // A signalling NaN in the first word stays; in the others it comes out quiet. Denormals and
  // plain values pass unchanged.
  put_words(kSrc, {0x7FA00001u, 0x7FA00002u, 0x00000003u, 0x3F800000u});
  EXPECT_EQ(call_this(Record_SetVector120, kRec, kSrc), 4);
  EXPECT_EQ(c.g_eax, 0x7FA00001u);
  EXPECT_EQ(ld32(kRec + 120), 0x7FA00001u);
  // Quietening sets bit 0x00400000 and keeps the rest: 0x7FA00002 becomes 0x7FE00002.
  EXPECT_EQ(ld32(kRec + 124), 0x7FE00002u);
  EXPECT_EQ(ld32(kRec + 128), 0x00000003u);
  EXPECT_EQ(ld32(kRec + 132), 0x3F800000u);
}

TEST_F(SharedRoutinesTest, NotificationsPassTheirWordsInTheRegistryOrder) {
  auto& slot = fake(guest_addr::ListenerRegistry_NotifySlot, "Slot").pops(12);
  auto& all = fake(guest_addr::ListenerRegistry_NotifyAllAttachments, "All").pops(12);
  EXPECT_EQ(call_this(Object_NotifySlot, kRec, 5u, 7u), 8);
  ASSERT_EQ(slot.calls().size(), 1u);
  EXPECT_EQ(slot.calls()[0].ecx, guest_data::ListenerRegistry);
  EXPECT_EQ(slot.calls()[0].args[0], kRec);
  EXPECT_EQ(slot.calls()[0].args[1], 5u);
  EXPECT_EQ(slot.calls()[0].args[2], 7u);
  EXPECT_EQ(call_this(Object_NotifyAllAttachments, kRec, 5u, 7u), 8);
  ASSERT_EQ(all.calls().size(), 1u);
  EXPECT_EQ(all.calls()[0].ecx, guest_data::ListenerRegistry);
  EXPECT_EQ(all.calls()[0].args[0], kRec);
  // The pair 5, 7 comes out as 7, 5 here, whereas the slot notification above keeps its order.
  EXPECT_EQ(all.calls()[0].args[1], 7u);
  EXPECT_EQ(all.calls()[0].args[2], 5u);
}

TEST_F(SharedRoutinesTest, CreateModelItemConstructsOnlyAnAllocatedItem) {
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kOut);
  // CreateModelItem hands back whatever the constructor leaves in EAX, so the fake has to return
  // its object as a real constructor would.
  auto& ctor = fake(guest_addr::MeshItem_ctor, "Ctor").does(
      [](GuestContext& g, const FakeCall& k) { g.g_eax = k.ecx; });
  EXPECT_EQ(call_std(CreateModelItem), 0);
  EXPECT_EQ(c.g_eax, kOut);
  EXPECT_EQ(alloc.calls()[0].args[0], 308u);
  EXPECT_EQ(alloc.calls()[0].args[1], 0u);
  ASSERT_EQ(ctor.calls().size(), 1u);
  EXPECT_EQ(ctor.calls()[0].ecx, kOut);
  alloc.returns(0);
  EXPECT_EQ(call_std(CreateModelItem), 0);
  EXPECT_EQ(c.g_eax, 0u);
  // The count stays at one because a null allocation skips the constructor.
  EXPECT_EQ(ctor.calls().size(), 1u);
}

}  // namespace shared_routines_test
