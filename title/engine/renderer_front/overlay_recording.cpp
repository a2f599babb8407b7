// The console's overlay: screen-space drawing commands recorded during the frame into the
// console's overlay list, played back near the end of the frame.
#include "runtime/core/guest.h"
#include "title/engine/core/memory.h"
#include "title/engine/renderer_front/overlay_records.h"
#include "title/engine/scene_base/block_list.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"

namespace {

// OverlayCommand types and sizes.
constexpr uint32_t kCmdSetTexture = 1;
constexpr uint32_t kCmdSetClip = 2;
constexpr uint32_t kCmdSetBlend = 3;
constexpr uint32_t kCmdSprite = 4;
constexpr uint32_t kCmdRotatedSprite = 5;
constexpr uint32_t kCmdQuad = 6;
constexpr uint32_t kSizeSetTexture = 16;
constexpr uint32_t kSizeSetClip = 12;
constexpr uint32_t kSizeSetBlend = 8;
constexpr uint32_t kSizeSprite = 32;
constexpr uint32_t kSizeRotatedSprite = 40;
constexpr uint32_t kSizeQuad = 68;
constexpr uint32_t kQuadCorners = 64;  // the four caller vertices, 16 bytes each

constexpr uint32_t kAlphaLimit = 128;

// The low 16 bits of the view's x and y, added to recorded positions with a 16-bit wrap.
uint16_t overlay_origin_x(uint32_t console) {
  return static_cast<uint16_t>(ld32(console + TextConsole::kViewRect + TextConsole::kRectX));
}
uint16_t overlay_origin_y(uint32_t console) {
  return static_cast<uint16_t>(ld32(console + TextConsole::kViewRect + TextConsole::kRectY));
}

// A sprite's fields at cmd + 4: colour with its alpha limited to 128, the position moved by the
// origin, size and texture rectangle unchanged.
void put_sprite_fields(uint32_t console, uint32_t cmd, uint32_t sprite) {
  uint32_t colour = ld32(sprite + OverlaySprite::kColour);
  if ((colour >> 24) > kAlphaLimit) colour = (colour & 0x00FFFFFFu) | (kAlphaLimit << 24);
  st32(cmd + OverlayCommand::kFields + OverlaySprite::kColour, colour);
  st16(cmd + OverlayCommand::kFields + OverlaySprite::kX,
       static_cast<uint16_t>(ld16(sprite + OverlaySprite::kX) + overlay_origin_x(console)));
  st16(cmd + OverlayCommand::kFields + OverlaySprite::kY,
       static_cast<uint16_t>(ld16(sprite + OverlaySprite::kY) + overlay_origin_y(console)));
  guest_copy(cmd + OverlayCommand::kFields + OverlaySprite::kSize, sprite + OverlaySprite::kSize,
             4 + 16);
}

// The console's overlay list is the block list of its owner: BlockList_Append (source, size).
static_assert(TextConsole::kOverlayList == BlockList::kCapacity);
void append_command(GuestContext& c, uint32_t ret, uint32_t console, uint32_t size, uint32_t cmd) {
  c.icall_this(ret, guest_addr::BlockList_Append, console, cmd, size);
}

// Builds a command of `size` bytes on the stack (its type word, then what `fill` writes at the
// command's address), hands it to the console's overlay list and returns, popping `pops`.
template <class Fill>
void record_command(GuestContext& c, GuestSite site, uint32_t type, uint32_t size, uint32_t pops,
                    Fill fill) {
  const uint32_t self = c.g_ecx;
  {
    GuestLocal cmd(c, size);
    st32(cmd + OverlayCommand::kType, type);
    fill(self, cmd.addr());
    append_command(c, site(1), self, size, cmd.addr());
  }
  c.ret(pops);
}

}  // namespace

// (texture or 0, filter, wrap): the texture becomes the console's current one, then a SetTexture
// command with flags bit 0 = filter, bit 1 = wrap. Pops 12.
GUEST_UNPLACED(Console_OverlaySetTexture) {
  const uint32_t self = c.g_ecx;
  const uint32_t texture = c.arg(0);
  const uint32_t flags = (c.arg(1) & 1) | (c.arg(2) & 1) << 1;
  st32(self + TextConsole::kCurrentTexture, texture);
  {
    GuestLocal cmd(c, kSizeSetTexture);
    guest_fill(cmd.addr(), 0, kSizeSetTexture);
    st32(cmd + OverlayCommand::kType, kCmdSetTexture);
    st32(cmd + OverlayCommand::kTexture, texture);
    st8(cmd + OverlayCommand::kTextureFlags, static_cast<uint8_t>(flags));
    append_command(c, site(1), self, kSizeSetTexture, cmd.addr());
  }
  c.ret(12);
}

// (x, y, width, height: the low 16 bits of each): a SetClip command at the origin. Pops 16.
GUEST_UNPLACED(Console_OverlaySetClip) {
  const uint32_t x = c.arg(0), y = c.arg(1), width = c.arg(2), height = c.arg(3);
  record_command(c, site, kCmdSetClip, kSizeSetClip, 16, [&](uint32_t self, uint32_t cmd) {
    st16(cmd + OverlayCommand::kClipX, static_cast<uint16_t>(x + overlay_origin_x(self)));
    st16(cmd + OverlayCommand::kClipY, static_cast<uint16_t>(y + overlay_origin_y(self)));
    st16(cmd + OverlayCommand::kClipWidth, static_cast<uint16_t>(width));
    st16(cmd + OverlayCommand::kClipHeight, static_cast<uint16_t>(height));
  });
}

// (mode): a SetBlend command. Pops 4.
GUEST_UNPLACED(Console_OverlaySetBlend) {
  const uint32_t mode = c.arg(0);
  record_command(c, site, kCmdSetBlend, kSizeSetBlend, 4,
                 [&](uint32_t, uint32_t cmd) { st32(cmd + OverlayCommand::kBlendMode, mode); });
}

// (sprite record): a Sprite command. Pops 4.
GUEST_UNPLACED(Console_OverlaySprite) {
  const uint32_t sprite = c.arg(0);
  record_command(c, site, kCmdSprite, kSizeSprite, 4,
                 [&](uint32_t self, uint32_t cmd) { put_sprite_fields(self, cmd, sprite); });
}

// (rotated sprite record): a RotatedSprite command, its texture angle negated. Pops 4.
GUEST_UNPLACED(Console_OverlayRotatedSprite) {
  const uint32_t sprite = c.arg(0);
  record_command(c, site, kCmdRotatedSprite, kSizeRotatedSprite, 4,
                 [&](uint32_t self, uint32_t cmd) {
                   put_sprite_fields(self, cmd, sprite);
                   st32(cmd + OverlayCommand::kFields + OverlaySprite::kAngle,
                        ld32(sprite + OverlaySprite::kAngle));
                   stf32(cmd + OverlayCommand::kFields + OverlaySprite::kTextureAngle,
                         0.0f - ldf32(sprite + OverlaySprite::kTextureAngle));
                 });
}

// (four quad vertices): a Quad command with the 64 bytes unchanged. Pops 4.
GUEST_UNPLACED(Console_OverlayQuad) {
  const uint32_t corners = c.arg(0);
  record_command(c, site, kCmdQuad, kSizeQuad, 4,
                 [&](uint32_t, uint32_t cmd) { guest_copy(cmd + 4, corners, kQuadCorners); });
}
