/*
 * Runs the scene object routines against guest memory laid out by hand at fixed addresses, with
 * the engine functions they call replaced by logging fakes. A test plants fields at literal byte
 * offsets, calls a routine through call_this, then checks EAX, the fields left in memory and what
 * the fakes recorded. The value call_this returns is the number of argument bytes the routine
 * pops, so a changed argument count shows up there. Because the offsets are spelled out as
 * numbers, moving a layout constant in the header makes these tests fail instead of following
 * along.
 */
#include "title/game/object_core/registered_object_scene.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

namespace registered_object_scene_test {

// Guest addresses, spaced at least 0x10000 apart so that the scene object (388 bytes at most) and
// the linked object (552 bytes) cannot overlap. kFn holds no code; it is the address a fake is
// registered under when a test needs a virtual slot to lead somewhere.
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kLinked = 0x500000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kVtable = 0x530000;
constexpr uint32_t kFn = 0x700000;

class RegisteredObjectSceneTest : public GuestTest {};

TEST_F(RegisteredObjectSceneTest, ConstructAndDestruct) {
  // The pattern makes the zeros at +352 and +376 provable as stores by the constructor. It also
  // runs past byte 380, the end of the base object, so the word at +380 must come out unchanged.
  for (uint32_t off = 348; off < 388; off += 4) st32(kScene + off, 0xA5A5A5A5u);
  auto& base = fake(guest_addr::SceneObject_ctor, "SceneCtor");
  auto& keyed = fake(guest_addr::KeyedArray16_ctor, "KeyedCtor");
  EXPECT_EQ(call_this(RegisteredObjectScene_Construct, kScene), 0);
  EXPECT_EQ(c.g_eax, kScene);
  // The base constructor has to run before the keyed array at +356 is built on top of it.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"SceneCtor", "KeyedCtor"}));
  EXPECT_EQ(base.calls()[0].ecx, kScene);
  EXPECT_EQ(keyed.calls()[0].ecx, kScene + 356);
  EXPECT_EQ(ld32(kScene), guest_data::RegisteredObjectScene_vtable);
  EXPECT_EQ(ld32(kScene + 352), 0u);
  EXPECT_EQ(ld32(kScene + 376), 0u);
  EXPECT_EQ(ld32(kScene + 380), 0xA5A5A5A5u);
  auto& free_data = fake(guest_addr::KeyedArray16_FreeData, "FreeData");
  fake(guest_addr::SceneObject_dtor, "SceneDtor");
  fake(guest_addr::MemFree, "MemFree");
  // The lambda looks at the latest recorded call, so it holds however often the helper runs the
  // destructor. The base vtable must be back in the object by then, since the destructor stores it
  // first.
  expect_deleting_dtor(RegisteredObjectScene_DeletingDestructor, guest_addr::MemFree, kScene,
                       [&](uint32_t self, uint32_t) {
                         EXPECT_EQ(free_data.calls().back().ecx, self + 356);
                         EXPECT_EQ(ld32(self), guest_data::RegisteredObjectScene_vtable);
                       });
  // The Ex destructor is reached through a guest address instead of a direct C++ call, so it needs
  // a fake of its own.
  auto& alias = fake(guest_addr::RegisteredObjectSceneEx_DestructAlias, "ExDtor");
  expect_deleting_dtor(RegisteredObjectSceneEx_DeletingDestructor, guest_addr::MemFree, kScene,
                       [&](uint32_t self, uint32_t) { EXPECT_EQ(alias.calls().back().ecx, self); });
}

TEST_F(RegisteredObjectSceneTest, Creators) {
  constexpr uint32_t kBlock = 0x560000;
  fake(guest_addr::SceneObject_ctor, "SceneCtor");
  fake(guest_addr::KeyedArray16_ctor, "KeyedCtor");
  struct Case {
    GuestFn fn;
    uint32_t size, vtable;
    bool ex;
  } cases[] = {
      {RegisteredObjectScene_Create, 380, guest_data::RegisteredObjectScene_vtable, false},
      {RegisteredObjectSceneEx_Create, 388, guest_data::RegisteredObjectSceneEx_vtable, true},
      {RegisteredObjectSceneEx2_Create, 388, guest_data::RegisteredObjectSceneEx2_vtable, true},
  };
  for (const Case& k : cases) {
    // Allocation failure comes first: the creator must hand back 0 without constructing at address
    // 0.
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
    EXPECT_EQ(call_this(k.fn, 0u), 0);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(alloc.calls()[0].args[0], k.size);
    EXPECT_EQ(alloc.calls()[0].args[1], 0u);
    fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
    // These two words lie beyond the 380-byte block of the plain creator, which must leave them at
    // 0x77. The two 388-byte creators own them and set 0 and the default order 3.
    st32(kBlock + 380, 0x77);
    st32(kBlock + 384, 0x77);
    call_this(k.fn, 0u);
    EXPECT_EQ(c.g_eax, kBlock);
    // The shared constructor stores the base vtable, so the Ex creators must store theirs after it
    // has returned.
    EXPECT_EQ(ld32(kBlock), k.vtable);
    EXPECT_EQ(ld32(kBlock + 380), k.ex ? 0u : 0x77u);
    EXPECT_EQ(ld32(kBlock + 384), k.ex ? 3u : 0x77u);
  }
  // The creators are this-calls with no arguments (their this is not read).
  for (uint32_t creator : {guest_addr::RegisteredObjectScene_Create, guest_addr::RegisteredObjectSceneEx_Create,
                           guest_addr::RegisteredObjectSceneEx2_Create}) {
    const GuestIfaceRow* row = guest_iface_at(creator);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->iface.conv, GuestConv::kThiscall) << row->name;
    EXPECT_EQ(row->iface.pops, 0u) << row->name;
  }
}

TEST_F(RegisteredObjectSceneTest, ConstantRoutines) {
  st32(kScene + 380, 0x1234);
  struct Case {
    GuestFn fn;
    uint32_t eax;
  } cases[] = {
      {RegisteredObjectScene_GetDescriptorA, guest_data::RegisteredObjectScene_DescriptorA},
      {RegisteredObjectScene_GetDescriptorB, guest_data::RegisteredObjectScene_DescriptorB},
      {RegisteredObjectScene_GetSize, 380},
      {RegisteredObjectSceneEx_GetAttachedRecord, 0x1234},
      {RegisteredObjectSceneEx_GetDescriptor1, guest_data::RegisteredObjectSceneEx_TypeDescriptor},
      {RegisteredObjectSceneEx_GetDescriptor2, guest_data::RegisteredObjectSceneEx_Descriptor2},
      {RegisteredObjectSceneEx_GetDescriptor3, guest_data::RegisteredObjectSceneEx_Descriptor3},
      {RegisteredObjectSceneEx_GetDescriptor4, guest_data::RegisteredObjectSceneEx_Descriptor4},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(call_this(k.fn, kScene), 0);
    EXPECT_EQ(c.g_eax, k.eax);
  }
  st32(kScene + 324, kLinked);
  call_this(SceneObject_GetLink324, kScene);
  EXPECT_EQ(c.g_eax, kLinked);
}

TEST_F(RegisteredObjectSceneTest, UpdateStepsTheLinkedObject) {
  st32(kLinked, kVtable);
  // Slot 4 of a table of 4-byte entries, hence +16.
  st32(kVtable + 16, kFn);
  struct Case {
    uint8_t flags;
    uint32_t link;
    // Loaded into the whole of EAX by the fake. The value 0x100 has a zero AL, so a routine
    // testing all of EAX would wrongly carry on to the attachments.
    uint32_t step_al;
    std::vector<std::string> log;
  } cases[] = {
      {0x0D, kLinked, 1, {}},                                   // flag 0x02 clear
      {0x0E, 0, 1, {}},                                         // no linked object
      {0x0A, kLinked, 0x100, {"FrameStep"}},                    // AL = 0
      {0x0A, kLinked, 1, {"FrameStep", "Attachments"}},         // no slot 4 without 0x04
      {0x0E, kLinked, 1, {"FrameStep", "Attachments", "Slot4"}},
  };
  for (const Case& k : cases) {
    // The log keeps growing across the cases, so each one compares just the entries added after
    // this mark.
    size_t mark = call_log().size();
    st8(kScene + 16, k.flags);
    st8(kScene + 17, 0x5A);
    st32(kScene + 324, k.link);
    auto& step = fake(guest_addr::RegisteredObject_FrameStep, "FrameStep").returns(k.step_al);
    auto& att = fake(guest_addr::SceneObject_UpdateAttachments, "Attachments");
    fake(kFn, "Slot4");
    EXPECT_EQ(call_this(RegisteredObjectScene_Update, kScene), 0);
    EXPECT_EQ(std::vector<std::string>(call_log().begin() + mark, call_log().end()), k.log)
        << int(k.flags);
    if (!step.calls().empty()) {
      EXPECT_EQ(step.calls()[0].ecx, kLinked);
    }
    if (!att.calls().empty()) {
      EXPECT_EQ(att.calls()[0].ecx, kScene);
    }
    // Bit 0x08 goes whether or not the step ran: 0x0E becomes 0x06, and 0x0D becomes 0x05. The
    // 0x5A in the next byte shows that the store is one byte wide.
    EXPECT_EQ(ld8(kScene + 16), k.flags & 0xF7u);
    EXPECT_EQ(ld8(kScene + 17), 0x5Au);
  }
}

TEST_F(RegisteredObjectSceneTest, SetAttachedRecord) {
  st32(kScene + 324, kLinked);
  st16(kScene + 100, 0x0101);
  EXPECT_EQ(call_this(RegisteredObjectScene_SetAttachedRecord, kScene, kRecord), 4);
  EXPECT_EQ(ld32(kScene + 380), kRecord);
  EXPECT_EQ(ld32(kRecord + 136), kLinked);
  EXPECT_EQ(ld32(kRecord + 140), kScene);
  EXPECT_EQ(ld32(kScene + 92), kRecord + 4);
  // 0x0101 with bit 0x40 added; the bits already in the word must survive.
  EXPECT_EQ(ld16(kScene + 100), 0x0141u);
  // A null record: +92 cleared, bit 0x40 cleared, and nothing written near guest address 0.
  st32(136, 0);
  EXPECT_EQ(call_this(RegisteredObjectScene_SetAttachedRecord, kScene, 0u), 4);
  EXPECT_EQ(ld32(kScene + 380), 0u);
  EXPECT_EQ(ld32(kScene + 92), 0u);
  EXPECT_EQ(ld16(kScene + 100), 0x0101u);
  EXPECT_EQ(ld32(136), 0u);
  // Without a linked object the record's +136 is left alone.
  st32(kScene + 324, 0);
  // The marker 0x99 would be overwritten by a store of the null link. The back pointer at +140
  // does not depend on a link and is still set.
  st32(kRecord + 136, 0x99);
  call_this(RegisteredObjectScene_SetAttachedRecord, kScene, kRecord);
  EXPECT_EQ(ld32(kRecord + 136), 0x99u);
  EXPECT_EQ(ld32(kRecord + 140), kScene);
}

TEST_F(RegisteredObjectSceneTest, RenderDrawsTheRecordUnderTheVisitMode) {
  st32(kRecord, kVtable);
  // Slot 3, the record's draw, at 3 * 4.
  st32(kVtable + 12, kFn);
  struct Case {
    uint32_t record;
    uint8_t mode;
    bool drawn;
  } cases[] = {{kRecord, 0x02, true}, {kRecord, 0x01, false}, {0, 0x02, false}};
  for (const Case& k : cases) {
    size_t mark = call_log().size();
    // Written directly, not through SetAttachedRecord, so +92 and bit 0x40 start clear and can be
    // set by the render routine alone.
    st32(kScene + 380, k.record);
    st32(kScene + 92, 0);
    st16(kScene + 100, 0);
    st8(guest_data::VisitMode, k.mode);
    fake(kFn, "DrawRecord");
    // The render routine ends by jumping to this draw, so the 8 bytes popped and the result 0x33
    // are the draw's own and must reach the caller unchanged.
    auto& draw = fake(guest_addr::SceneObject_Draw, "Draw").pops(8).returns(0x33);
    EXPECT_EQ(call_this(RegisteredObjectScene_Render, kScene, 0x11u, 0x22u), 8);
    EXPECT_EQ(c.g_eax, 0x33u);
    EXPECT_EQ(draw.calls()[0].ecx, kScene);
    EXPECT_EQ(draw.calls()[0].args[0], 0x11u);
    EXPECT_EQ(draw.calls()[0].args[1], 0x22u);
    EXPECT_EQ(call_log().size() - mark, k.drawn ? 2u : 1u);
    EXPECT_EQ(ld32(kScene + 92), k.drawn ? kRecord + 4 : 0u);
    EXPECT_EQ(ld16(kScene + 100), k.drawn ? 0x40u : 0u);
  }
}

TEST_F(RegisteredObjectSceneTest, TestLinkAnswersFromTheActivityWord) {
  // Bit 1 alone decides, while bits 2 and 4 count just as a pair: 6 is answered directly, but 2 or
  // 4 by itself goes to the base routine. A direct answer is the whole activity word, so 0x0F
  // comes back as 0x0F and not as 1.
  struct Case {
    uint32_t link, activity, eax;
    bool forwarded;
  } cases[] = {
      {0, 0, 0, false},          {kLinked, 1, 1, false},     {kLinked, 6, 6, false},
      {kLinked, 0x0F, 0x0F, false}, {kLinked, 2, 0x55, true}, {kLinked, 4, 0x55, true},
  };
  for (const Case& k : cases) {
    st32(kScene + 324, k.link);
    st32(kLinked + 548, k.activity);
    auto& base = fake(guest_addr::SceneObject_ForwardToLink328, "Base").returns(0x55);
    EXPECT_EQ(call_this(RegisteredObjectScene_TestLink, kScene), 0);
    EXPECT_EQ(c.g_eax, k.eax) << k.activity;
    EXPECT_EQ(base.calls().size(), k.forwarded ? 1u : 0u);
    if (k.forwarded) {
      EXPECT_EQ(base.calls()[0].ecx, kScene);
    }
  }
}

TEST_F(RegisteredObjectSceneTest, GroupBitWrappers) {
  constexpr uint32_t kRegistry = 0x540000;
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "SetMask").pops(8);
  // The fake does not store the mask, so both calls start from 0x0C: 0x0C | 0x05 = 0x0D, and 0x0C
  // & ~0x06 = 0x08. Had the first result been kept, the second would be 0x09.
  st32(kScene + 248, 0x0C);
  EXPECT_EQ(call_this(SceneObject_SetGroupBits, kScene, kRegistry, 0x05u), 8);
  EXPECT_EQ(call_this(SceneObject_ClearGroupBits, kScene, kRegistry, 0x06u), 8);
  EXPECT_EQ(mask.calls()[0].ecx, kScene);
  EXPECT_EQ(mask.calls()[0].args[0], kRegistry);
  EXPECT_EQ(mask.calls()[0].args[1], 0x0Du);
  EXPECT_EQ(mask.calls()[1].args[1], 0x08u);
}

// The scene object's draw not there: the two argument words are still removed.
TEST_F(RegisteredObjectSceneTest, AnUnresolvedDrawStillRemovesTheArguments) {
  // With no routine behind the address, the 8 must come from the byte count that the render
  // routine passes along with its jump.
  map(guest_addr::SceneObject_Draw, nullptr);
  EXPECT_EQ(call_this(RegisteredObjectScene_Render, kScene, 0x11u, 0x22u), 8);
}

}  // namespace registered_object_scene_test
