/*
 * Exercises the routines that keep the stream slots, the attribute rows and the loaded program of
 * the one global set, then reads back the words they left in guest memory. Shader loads, shader
 * selections and pushed methods go to fakes, so a test sees the handles and data words the
 * graphics library would have been given. The result of call_std and call_this is the number of
 * argument bytes popped, for example 16 for four words. Whether a program is loaded depends on the
 * cached mask and special id, so the selection tests seed that state before they call.
 */
#include "title/engine/renderer/vertex_program_set.h"

#include <tuple>

#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/renderer/mesh_block.h"
#include "title/engine/renderer/mesh_instance.h"
#include "title/engine/renderer/pose_state.h"
#include "title/platform/gfx_buffers.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_vertex_programs.h"
#include "title/symbols/platform.h"

namespace vertex_program_set_test {

constexpr uint32_t kSet = guest_data::VertexProgramSet;

// Steps by the 16 bytes of a StreamSlot: slot 3 lies at 7348 + 48 = 7396 in the set.
uint32_t stream_at(uint32_t s) { return kSet + VertexProgramSet::kStreams + 16 * s; }
// A row is 256 bytes, 16 entries of 16 bytes: row 2, entry 6 lies at 2124 + 512 + 96 = 2732 in the
// set.
uint32_t attribute_at(uint32_t row, uint32_t i) {
  return kSet + VertexProgramSet::kAttributeRows + 256 * row + 16 * i;
}

// Installs the library fakes anew for each test, so load and shader counts start at zero. A
// derived fixture must run this SetUp before it adds its own state.
class VertexProgramSetTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Two words are popped, the program handle and then the program slot; the tests read them as
    // args[0] and args[1].
    load_ = &fake(guest_addr::Gfx_LoadVertexShader, "Gfx_LoadVertexShader").pops(8);
    shader_ = &fake(guest_addr::Gfx_SetVertexShader, "Gfx_SetVertexShader").pops(4);
    // The method and its data word arrive in ECX and EDX, not on the stack, so the fake takes them
    // from the registers.
    fake(guest_addr::Gfx_PushMethod, "Gfx_PushMethod")
        .does([this](GuestContext& g, const FakeCall&) { pushed_.emplace_back(g.g_ecx, g.g_edx); });
  }
  FakeGuestFunction* load_ = nullptr;
  FakeGuestFunction* shader_ = nullptr;
  // (ECX, EDX) in call order; the tests compare the second member, the data word.
  std::vector<std::pair<uint32_t, uint32_t>> pushed_;
};

TEST_F(VertexProgramSetTest, ClearStreamsEmptiesAllSixteen) {
  // Covers all 256 bytes of the slots, so each zero read below was written by the clear. The index
  // word becomes 0 too; a slot gets its own number back when it is next set.
  guest_fill(stream_at(0), 0x5A, 16 * 16);
  EXPECT_EQ(call_std(VertexProgramSet_ClearStreams), 0);
  for (uint32_t s = 0; s < 16; ++s) {
    EXPECT_EQ(ld32(stream_at(s)), 0u);
    EXPECT_EQ(ld32(stream_at(s) + 4), 0u);
    EXPECT_EQ(ld32(stream_at(s) + 8), 0u);
    EXPECT_EQ(ld8(stream_at(s) + 12), 0u);
  }
}

TEST_F(VertexProgramSetTest, SetStreamFillsTheSlotAndItsActiveByte) {
  // The last argument, 99, does not show up in the slot: the word at +8 holds the slot's number,
  // 3.
  EXPECT_EQ(call_std(VertexProgramSet_SetStream, 3u, 0x700000u, 24u, 99u), 16);
  EXPECT_EQ(ld32(stream_at(3)), 0x700000u);
  EXPECT_EQ(ld32(stream_at(3) + 4), 24u);
  EXPECT_EQ(ld32(stream_at(3) + 8), 3u);
  EXPECT_EQ(ld8(stream_at(3) + 12), 1u);
  // Buffer 0 switches the slot off, yet the new stride 16 is still stored.
  call_std(VertexProgramSet_SetStream, 3u, 0u, 16u, 0u);
  EXPECT_EQ(ld8(stream_at(3) + 12), 0u);
  EXPECT_EQ(ld32(stream_at(3) + 4), 16u);
}

TEST_F(VertexProgramSetTest, SetAttributeWritesTheEntryWithItsBytesSwapped) {
  // The arguments are format, row, entry, stream, offset and the two bytes. The entry holds them
  // in another order: stream, offset, format, then the last byte argument before the one passed
  // ahead of it.
  EXPECT_EQ(call_std(VertexProgramSet_SetAttribute, 0x42u, 2u, 6u, 3u, 0u, 0x11u, 0x22u), 28);
  uint32_t e = attribute_at(2, 6);
  EXPECT_EQ(ld32(e), 3u);
  EXPECT_EQ(ld32(e + 4), 0u);
  EXPECT_EQ(ld32(e + 8), 0x42u);
  EXPECT_EQ(ld8(e + 12), 0x22u);  // byteB
  EXPECT_EQ(ld8(e + 13), 0x11u);  // byteA
}

TEST_F(VertexProgramSetTest, DisableKeepsTheOffsetUntilTheNextSet) {
  call_std(VertexProgramSet_SetAttribute, 0x40u, 1u, 5u, 2u, 12u, 0u, 0u);
  call_std(VertexProgramSet_SetStream, 2u, 0x700000u, 20u, 0u);
  // Takes row, entry and stream. The entry goes back to stream 0 and format 2, while its offset of
  // 12 stays; the stream's slot loses its buffer and active byte.
  EXPECT_EQ(call_std(VertexProgramSet_DisableAttribute, 1u, 5u, 2u), 12);
  uint32_t e = attribute_at(1, 5);
  EXPECT_EQ(ld32(e), 0u);
  EXPECT_EQ(ld32(e + 4), 12u);
  EXPECT_EQ(ld32(e + 8), 2u);
  EXPECT_EQ(ld32(stream_at(2)), 0u);
  EXPECT_EQ(ld8(stream_at(2) + 12), 0u);
  EXPECT_EQ(ld32(stream_at(2) + 4), 20u);  // stride and index kept
  EXPECT_EQ(ld32(stream_at(2) + 8), 2u);
  // Setting the entry again writes the offset as well, so the 12 left by the disable does not leak
  // into the new format.
  call_std(VertexProgramSet_SetAttribute, 0x42u, 1u, 5u, 2u, 0u, 0u, 0u);
  EXPECT_EQ(ld32(e + 4), 0u);
}

// Row 0 feeds attribute 0 from stream 0; row 2 feeds it from stream 2. The pushed format word
// (stride << 8 | format) and address show which row and which stream the library was given.
class ApplyInputsTest : public VertexProgramSetTest {
 protected:
  void SetUp() override {
    VertexProgramSetTest::SetUp();
    // Gives all 48 entries of the three rows stream 0, offset 0 and format 2, the words a disabled
    // entry has. Entry 0 of rows 0 and 2 is then overwritten, so those two rows can be told apart.
    for (uint32_t row = 0; row < 3; ++row)
      for (uint32_t i = 0; i < 16; ++i) put_words(attribute_at(row, i), {0, 0, 2, 0});
    put_words(attribute_at(0, 0), {0, 0, 0x42, 0});
    put_words(attribute_at(2, 0), {2, 4, 0x40, 0});
    // Three buffer headers whose second word, the data address, differs. The address pushed
    // therefore names the stream that was picked.
    put_words(0x700000, {1, 0x00110000, 0});
    put_words(0x700100, {1, 0x00210000, 0});
    put_words(0x700200, {1, 0x00310000, 0});
  }
};

TEST_F(ApplyInputsTest, TwoStreamsTakeRowZeroWhateverRowIsAsked) {
  // Slots 0 and 2 make two streams in use, which is not above kPlainStreamLimit, although the
  // highest slot used is the third. Row 0 wins over the asked row 2 and pushes address 0x00110000
  // and format word 0x1842.
  call_std(VertexProgramSet_SetStream, 0u, 0x700000u, 24u, 0u);
  call_std(VertexProgramSet_SetStream, 2u, 0x700200u, 20u, 0u);  // slot 1 is a hole
  EXPECT_EQ(call_std(VertexProgramSet_ApplyInputs, 2u), 4);
  ASSERT_GE(pushed_.size(), 2u);
  EXPECT_EQ(pushed_[0].second, 0x00110000u);
  EXPECT_EQ(pushed_[1].second, (24u << 8) | 0x42u);
}

TEST_F(ApplyInputsTest, MoreThanTwoStreamsTakeTheAskedRowWithHolesKept) {
  call_std(VertexProgramSet_SetStream, 0u, 0x700000u, 24u, 0u);
  call_std(VertexProgramSet_SetStream, 2u, 0x700200u, 20u, 0u);
  // The third stream in use passes the limit, so row 2 applies. If the hole at slot 1 were closed
  // up, index 2 would reach this buffer at 0x00210000 instead of the one at 0x00310000.
  call_std(VertexProgramSet_SetStream, 3u, 0x700100u, 16u, 0u);
  EXPECT_EQ(call_std(VertexProgramSet_ApplyInputs, 2u), 4);
  ASSERT_GE(pushed_.size(), 2u);
  EXPECT_EQ(pushed_[0].second, 0x00310000u + 4);  // stream 2 stays in its own place
  EXPECT_EQ(pushed_[1].second, (20u << 8) | 0x40u);
}

TEST_F(VertexProgramSetTest, MaskProgramLoadsOnlyWhenTheMaskChanged) {
  st32(kSet + VertexProgramSet::kPrograms + 4 * 0x83, 0xABC1);
  st32(kSet + VertexProgramSet::kFeatureMask, 0x83);
  // No mask is loaded, so the first call must load. It then records 0x83, and the second call
  // finds the masks equal and loads nothing.
  st32(kSet + VertexProgramSet::kLoadedMask, 0xFFFFFFFF);
  EXPECT_EQ(call_std(VertexProgramSet_LoadMaskProgram), 0);
  ASSERT_EQ(load_->count(), 1u);
  EXPECT_EQ(load_->call(0).args[0], 0xABC1u);
  EXPECT_EQ(load_->call(0).args[1], 0u);
  EXPECT_EQ(ld32(kSet + VertexProgramSet::kLoadedMask), 0x83u);
  call_std(VertexProgramSet_LoadMaskProgram);
  EXPECT_EQ(load_->count(), 1u);
}

TEST_F(VertexProgramSetTest, SelectingTheSameSpecialTwiceLoadsOnceAndResetsTheMaskBothTimes) {
  st32(kSet + VertexProgramSet::kSpecialPrograms + 4 * 6, 0xBEE1);
  st8(kSet + VertexProgramSet::kSpecialIsProgram + 6, 1);
  st32(kSet + VertexProgramSet::kCurrentSpecial, 0xFFFFFFFF);
  for (int i = 0; i < 2; ++i) {
    // Put back on each pass, so the second reset cannot be a leftover of the first. The reset
    // matters because a special program takes slot 0: with 0x11 still recorded, a later request
    // for mask 0x11 would skip its load and keep drawing with the special program.
    st32(kSet + VertexProgramSet::kLoadedMask, 0x11);
    EXPECT_EQ(call_std(VertexProgramSet_SelectSpecial, 6u), 4);
    EXPECT_EQ(ld32(kSet + VertexProgramSet::kLoadedMask), 0xFFFFFFFFu);
  }
  ASSERT_EQ(load_->count(), 1u);
  EXPECT_EQ(load_->call(0).args[0], 0xBEE1u);
  EXPECT_EQ(load_->call(0).args[1], 0u);
  EXPECT_EQ(shader_->count(), 0u);
  EXPECT_EQ(ld32(kSet + VertexProgramSet::kCurrentSpecial), 6u);
}

TEST_F(VertexProgramSetTest, ASpecialHandleThatIsNoProgramBecomesTheCurrentShader) {
  st32(kSet + VertexProgramSet::kSpecialPrograms + 4 * 12, 0x00420045);
  // A type byte other than 1 sends the handle to Gfx_SetVertexShader and leaves program slot 0
  // alone.
  st8(kSet + VertexProgramSet::kSpecialIsProgram + 12, 2);
  EXPECT_EQ(call_std(VertexProgramSet_SelectSpecial, 12u), 4);
  ASSERT_EQ(shader_->count(), 1u);
  EXPECT_EQ(shader_->call(0).args[0], 0x00420045u);
  EXPECT_EQ(load_->count(), 0u);
}

// The mesh draw's special modes: each selection's id by the pose state, loaded through the
// special set (every handle a program here, handle = 0x100 + id) and popping the instance.
TEST_F(VertexProgramSetTest, MeshSelectionsPickTheirModeByThePoseState) {
  constexpr uint32_t kMesh = 0x600000, kInstance = 0x601000, kPose = 0x602000, kMorph = 0x603000;
  for (uint32_t id = 0; id < 20; ++id) {
    st32(kSet + VertexProgramSet::kSpecialPrograms + 4 * id, 0x100 + id);
    st8(kSet + VertexProgramSet::kSpecialIsProgram + id, 1);
  }
  // Four states of the pose chain: no current pose, a pose whose morph state pointer is 0, a morph
  // state with set index 0, and one with index -1, meaning no set.
  enum Pose { kNoPose, kNoMorphState, kMorphSet, kNoMorphSet };
  struct Case {
    Pose pose;
    uint32_t instance_flags, mesh_flags;
    uint32_t projector, screen, alt;
  };
  // No pose or no morph state gives 10, 14 and 17. A chosen morph set gives 9, 15 and 18, even
  // with flags that matter elsewhere. Without a set the flags decide: changed vertices, or a posed
  // instance of a rigid-only mesh, give 10, 14 and 17; otherwise the ids are 8, 13 and 16.
  const Case cases[] = {
      {kNoPose, 0, 0, 10, 14, 17},
      {kNoMorphState, 0, 0, 10, 14, 17},
      {kMorphSet, MeshInstance::kVerticesChanged, MeshBlock::kRigidOnly, 9, 15, 18},
      {kNoMorphSet, 0, 0, 8, 13, 16},
      {kNoMorphSet, MeshInstance::kVerticesChanged, 0, 10, 14, 17},
      {kNoMorphSet, MeshInstance::kPosed, MeshBlock::kRigidOnly, 10, 14, 17},
      {kNoMorphSet, MeshInstance::kPosed, MeshBlock::kProjectedTexture, 8, 13, 16},
  };
  // The first word of this record is read as the address of the current pose.
  const uint32_t current_pose = guest_data::PartDrawRecord;
  for (const Case& k : cases) {
    st32(current_pose, k.pose == kNoPose ? 0 : kPose);
    st32(kPose + PoseState::kMorphState, k.pose == kNoMorphState ? 0 : kMorph);
    st32(kMorph + MorphState::kMorphSetIndex, k.pose == kMorphSet ? 0u : 0xFFFFFFFFu);
    st32(kInstance + MeshInstance::kInstanceFlags, k.instance_flags);
    st32(kMesh + MeshBlock::kMeshFlags, k.mesh_flags);
    const std::tuple<void (*)(), uint32_t> selections[] = {
        {MeshBlock_SelectProjectorProgram, k.projector},
        {MeshBlock_SelectScreenProgram, k.screen},
        {MeshBlock_SelectAltProgram, k.alt}};
    for (const auto& [select, id] : selections) {
      // Forgets the last selection. Neighbouring cases expect the same ids, such as 10 in the
      // first two, and an id that is already current would not be loaded again.
      st32(kSet + VertexProgramSet::kCurrentSpecial, 0xFFFFFFFF);
      st32(kSet + VertexProgramSet::kLoadedMask, 0x11);
      load_->clear();
      EXPECT_EQ(call_this(select, kMesh, kInstance), 4);
      ASSERT_EQ(load_->count(), 1u);
      EXPECT_EQ(load_->call(0).args[0], 0x100 + id) << "pose case " << k.pose;
      EXPECT_EQ(ld32(kSet + VertexProgramSet::kCurrentSpecial), id);
      EXPECT_EQ(ld32(kSet + VertexProgramSet::kLoadedMask), 0xFFFFFFFFu);
    }
  }
}

}  // namespace vertex_program_set_test
