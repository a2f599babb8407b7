// The inspector page's renderer item view: every item of the renderer's item tree described as a
// group of text entries of the page's text table, kept in step with the tree.
#include <cstring>
#include <string>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/debug_tools/debug_pages.h"
#include "title/engine/debug_tools/browse_page.h"
#include "title/engine/debug_tools/named_table.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/platform.h"

namespace {

// The group name of an item, formatted into the buffer.
void items_group_name(GuestContext& c, uint32_t ret, uint32_t buffer, uint32_t item) {
  c.icall_cdecl(ret, guest_addr::Crt_sprintf, buffer, guest_data::ItemGroupNameFormat, item);
}

}  // namespace

// (node, reset): the items of the tree under node, depth first, each once (an item met again is
// not walked again, so a cycle ends).
GUEST_FUNCTION(0x1DC340, InspectorPage_CollectItems) {
  const uint32_t self = c.g_ecx;
  uint32_t node = c.arg(0);
  if ((c.arg(1) & 0xFFu) != 0) {
    st32(self + InspectorPage::kItemsStep, InspectorItems::kFirstGrowth);
    const uint32_t block = ld32(self + InspectorPage::kItemsBlock);
    if (block != 0) c.icall_cdecl(site(1), guest_addr::MemFree, block);
    st32(self + InspectorPage::kItemsBlock, 0);
    st32(self + InspectorPage::kItems, 0);
    st32(self + InspectorPage::kItemsCount, 0);
  }
  while (node != 0) {
    const uint32_t item = node - InspectorItems::kItemNode;
    const uint32_t count = ld32(self + InspectorPage::kItemsCount);
    bool seen = false;
    for (uint32_t i = 0; i < count && !seen; ++i) {
      seen = ld32(ld32(self + InspectorPage::kItemsBlock) + 4 * i) == item;
    }
    if (!seen) {
      const int32_t needed = static_cast<int32_t>(count) + 1;
      const int32_t capacity = static_cast<int32_t>(ld32(self + InspectorPage::kItems));
      if (needed > capacity) {
        const int32_t step = static_cast<int32_t>(ld32(self + InspectorPage::kItemsStep));
        int32_t grown = capacity + step;
        while (needed > 0 && grown < needed) grown += step;
        c.icall_cdecl(site(2), guest_addr::MemRealloc, ld32(self + InspectorPage::kItemsBlock),
                      static_cast<uint32_t>(grown) * 4);
        st32(self + InspectorPage::kItemsBlock, c.g_eax);
        st32(self + InspectorPage::kItems, static_cast<uint32_t>(grown));
      }
      st32(ld32(self + InspectorPage::kItemsBlock) + 4 * count, item);
      st32(self + InspectorPage::kItemsCount, count + 1);
      const uint32_t children = ld32(item + InspectorItems::kItemChildren);
      if (children != 0) c.call_this(site(3), InspectorPage_CollectItems, self, children, 0u);
    }
    node = ld32(node + InspectorItems::kNodeNext);
    st32(c.arg_addr(0), node);
  }
  c.ret(8);
}

// (item, table): the item's group (found by its formatted name or made under the root) and its
// eight text entries, each replacing the text of an entry of the same name.
GUEST_FUNCTION(0x1DBE70, InspectorPage_DescribeItem) {
  const uint32_t item = c.arg(0);
  const uint32_t table = c.arg(1);
  {
    GuestLocal text(c, InspectorItems::kBufferSize, 4);
    const uint32_t buffer = text.addr();
    items_group_name(c, site(1), buffer, item);
    c.vcall(site(2), table, NamedTableLayout::kGetGroupSlot, buffer, 0u, NamedTableMode::kReplace);
    const uint32_t group = c.g_eax;
    auto add = [&](uint32_t name) {
      c.icall_this(site(4), guest_addr::NamedTable_AddTextEntry, table, name, group, buffer,
                   InspectorItems::kTextFlag, NamedTableMode::kReplace);
    };
    const uint32_t sprintf = guest_addr::Crt_sprintf;
    c.icall_cdecl(site(3), sprintf, buffer, guest_data::TextStringFormat, guest_data::TextEmpty);
    add(guest_data::ItemEntryTitle);
    const uint32_t words[4] = {InspectorItems::kParent, InspectorItems::kFlags,
                               InspectorItems::kWord116, InspectorItems::kWord220};
    const uint32_t names[4] = {guest_data::ItemEntryWord12, guest_data::ItemEntryFlags,
                               guest_data::ItemEntryWord116, guest_data::ItemEntryWord220};
    for (uint32_t i = 0; i < 4; ++i) {
      c.icall_cdecl(site(3), sprintf, buffer, guest_data::ItemNumberFormat, ld32(item + words[i]));
      add(names[i]);
    }
    c.icall_cdecl(site(3), sprintf, buffer, guest_data::ItemFloatPairFormat,
                  static_cast<double>(ldf32(item + InspectorItems::kFloatA)),
                  static_cast<double>(ldf32(item + InspectorItems::kFloatB)));
    add(guest_data::ItemEntryFloats);
    const uint32_t rects[2] = {InspectorItems::kRect, InspectorItems::kFirstRect};
    const uint32_t rect_names[2] = {guest_data::ItemEntryRect, guest_data::ItemEntryFirstRect};
    for (uint32_t i = 0; i < 2; ++i) {
      const uint32_t r = item + rects[i];
      c.icall_cdecl(site(3), sprintf, buffer, guest_data::ItemRectFormat, ld32(r + ViewRect::kX),
                    ld32(r + ViewRect::kY), ld32(r + ViewRect::kWidth),
                    ld32(r + ViewRect::kHeight));
      add(rect_names[i]);
    }
  }
  c.ret(8);
}

namespace {

// Collects the renderer's tree and describes every item.
void items_fill(GuestContext& c, GuestSite site, uint32_t self) {
  const uint32_t renderer = ld32(guest_data::RendererObject);
  c.call_this(site(1), InspectorPage_CollectItems, self,
              ld32(renderer + InspectorItems::kRendererItemList), InspectorItems::kReset);
  const uint32_t table = ld32(self + TextTablePage::kTable);
  for (uint32_t i = 0; i < ld32(self + InspectorPage::kItemsCount); ++i) {
    c.call_std(site(2), InspectorPage_DescribeItem,
               ld32(ld32(self + InspectorPage::kItemsBlock) + 4 * i), table);
  }
}

}  // namespace

GUEST_FUNCTION(0x1DC5F0, InspectorPage_FillItemTable) {
  items_fill(c, site, c.g_ecx);
  c.ret(0);
}

// The fill, then every group of the item prefix that no collected item names any more is removed
// (the scan starts again after each removal).
GUEST_FUNCTION(0x1DC460, InspectorPage_SyncItemTable) {
  const uint32_t self = c.g_ecx;
  items_fill(c, site, self);
  const uint32_t table = ld32(self + TextTablePage::kTable);
  {
    GuestLocal text(c, InspectorItems::kBufferSize, 4);
    const uint32_t buffer = text.addr();
    for (uint32_t i = 0; i < ld32(table + NamedTableLayout::kGroups + NamedTableArray::kCount);
         ++i) {
      const uint32_t copy = ld32(table + NamedTableLayout::kGroups + NamedTableArray::kData) +
                            i * NamedTableGroup::kSize + NamedTableGroup::kNameCopy;
      bool prefixed = true;
      for (uint32_t b = 0; b < InspectorItems::kPrefixBytes; ++b) {
        if (ld8(copy + b) != ld8(guest_data::ItemGroupNamePrefix + b)) prefixed = false;
      }
      if (!prefixed) continue;
      bool named = false;
      const uint32_t count = ld32(self + InspectorPage::kItemsCount);
      for (uint32_t j = 0; j < count && !named; ++j) {
        items_group_name(c, site(3), buffer, ld32(ld32(self + InspectorPage::kItemsBlock) + 4 * j));
        named = guest_string(buffer) == guest_string(copy);
      }
      if (!named) {
        c.vcall(site(4), table, NamedTableLayout::kRemoveGroupAtSlot, i);
        i = 0;
      }
    }
  }
  c.ret(0);
}
