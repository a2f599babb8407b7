// Stand-ins for the graphics library's vertex-program selection: a program object's instructions
// go into the GPU's program store through the upload methods and the transform engine runs them
// from their first slot; the handle made current is kept for the draws that follow.
#include "title/platform/gfx_vertex_shader.h"

#include "runtime/core/guest.h"
#include "title/platform/gfx_buffers.h"
#include "title/symbols/platform.h"

namespace {

// Makes the handle current. A program object's instructions are loaded from `slot` (as many as
// the store holds from there) and run from it; any other handle switches to the fixed-function
// transform.
void vertex_shader_make_current(GuestContext& c, GuestSite site, uint32_t handle, uint32_t slot) {
  st32(unplaced_datum(guest_unplaced_data::Gfx_CurrentVertexShader), handle);
  if ((handle & GfxVertexShader::kProgramHandle) == 0) {
    gfx_push_method(c, site(1), Nv2aProgram::kExecutionMode, Nv2aProgram::kModeFixed);
    return;
  }
  uint32_t program = handle & ~GfxVertexShader::kProgramHandle;
  uint32_t count = ld32(program + GfxVertexShader::kInstructionCount);
  uint32_t room = slot < GfxVertexShader::kProgramSlots ? GfxVertexShader::kProgramSlots - slot : 0;
  if (count > room) count = room;  // the store ends there: the rest would be dropped anyway
  gfx_push_method(c, site(2), Nv2aProgram::kLoadSlot, slot);
  uint32_t words = count * GfxVertexShader::kWordsPerInstruction;
  for (uint32_t i = 0; i < words; ++i)
    gfx_push_method(c, site(3), Nv2aProgram::kUpload + 4 * (i % Nv2aProgram::kUploadMethods),
                       ld32(program + GfxVertexShader::kMicrocode + 4 * i));
  gfx_push_method(c, site(4), Nv2aProgram::kStartSlot, slot);
  gfx_push_method(c, site(5), Nv2aProgram::kExecutionMode, Nv2aProgram::kModeProgram);
}

}  // namespace

// (handle, program slot), stdcall: loads the program at the slot and makes it current.
GUEST_FUNCTION(0x285990, Gfx_LoadVertexShader) {
  vertex_shader_make_current(c, site, c.arg(0), c.arg(1));
  c.ret(8);
}

// (handle), stdcall: makes the program current, loaded from slot 0, or the fixed-function
// transform for a vertex format.
GUEST_FUNCTION(0x285CE0, Gfx_SetVertexShader) {
  vertex_shader_make_current(c, site, c.arg(0), 0);
  c.ret(4);
}
