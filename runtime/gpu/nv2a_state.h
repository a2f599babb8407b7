// The NV2A graphics-state record: everything the title's GPU methods have set (surfaces, clears,
// blending, depth, alpha and fog state, register combiners, texture stages, vertex arrays, the
// primitive being assembled, the flip counters), the per-method shadow of every parameter and the
// executor's statistics. Part of the current GPU device (gpu_device.h), written only by the
// method executor on the NV2A device thread, so it needs no lock. No Windows header.
#pragma once

#include <cstdint>

struct GpuBackendOps;

inline constexpr uint32_t kNv2aIndexCapacity = 65536;
inline constexpr uint32_t kNv2aInlineCapacity = 65536;
inline constexpr uint32_t kNv2aUnhandledCapacity = 2048;
inline constexpr uint32_t kSoftDepthSlots = 4;
inline constexpr uint32_t kSoftDepthEntries = 0x140000;  // 1,310,720 floats
inline constexpr uint32_t kSoftDepthFar = 0x7F7FC99E;    // about 3.4e38, farther than any depth

struct Nv2aTextureStage {
  uint32_t address;  // guest address
  uint32_t width;
  uint32_t height;
  uint32_t pitch;
  uint32_t format;
  uint32_t address_u;
  uint32_t address_v;
  uint32_t palette;  // guest address
  uint32_t mip_levels;
  uint32_t filter;
  uint32_t border_color;
  uint32_t control0;
  uint32_t border_source;
  uint32_t cube_map;
  uint32_t usable;
};
static_assert(sizeof(Nv2aTextureStage) == 15 * 4);

struct Nv2aVertexArray {
  uint32_t offset;  // guest address
  uint32_t type;
  uint32_t size;  // 0: the array is off
  uint32_t stride;
};

struct Nv2aDrawSurface {
  uint32_t address, pitch, x, y, width, height, bytes_per_pixel;
};

struct Nv2aUnhandled {
  uint32_t method, count, last;
};

struct Nv2aState {
  uint32_t method_shadow[2048];

  // Surface.
  uint32_t surface_clip_horizontal, surface_clip_vertical, surface_format, surface_pitch;
  uint32_t surface_color_offset, surface_zeta_offset;
  uint32_t clip_x, clip_w, clip_y, clip_h;
  float aa_scale_x, aa_scale_y;
  Nv2aDrawSurface draw_surface;
  uint32_t new_frame;

  // Flip.
  uint32_t flip_read_index, flip_write_index, flip_modulo, flip_count, draws_at_last_flip;

  // Clear.
  uint32_t clear_color, clear_depth_value;
  uint32_t clear_rect_horizontal, clear_rect_vertical, clear_rect_set;
  uint32_t clear_count;

  // Fragment state.
  uint32_t blend_enable, blend_sfactor, blend_dfactor, blend_color, blend_equation;
  uint32_t color_mask;
  uint32_t alpha_test_enable, alpha_func, alpha_ref;
  uint32_t depth_test_enable, depth_func, depth_mask;
  uint32_t fog_mode, fog_enable, fog_color, fog_bias, fog_scale;
  uint32_t zpass_count_enable, zpass_report_value, report_count;
  uint32_t shader_clip_plane_mode;

  // Register combiners, in the order the back end copies them.
  uint32_t combiners[54];
  uint32_t combiner_control_set;

  // Transform.
  uint32_t transform_mode;
  uint32_t composite_matrix[16];
  uint32_t composite_matrix_set;

  // Texture stages.
  Nv2aTextureStage texture_stages[4];
  uint32_t texture0_shadow[16];
  uint32_t texture0_shadow_set[16];

  // Vertex input and primitive assembly.
  Nv2aVertexArray vertex_arrays[16];
  uint32_t draw_primitive;
  uint32_t draw_indices[kNv2aIndexCapacity];
  uint32_t draw_index_count;
  uint32_t inline_words[kNv2aInlineCapacity];
  uint32_t inline_word_count;
  uint32_t immediate_vertex_count;
  float current_attr[16][4];
  uint32_t draw_from_inline;

  // Semaphore and back end.
  uint32_t semaphore_va;
  const GpuBackendOps* backend_ops;

  // Software depth buffers, one per zeta offset, four slots.
  uint32_t soft_depth_key[kSoftDepthSlots];
  float* soft_depth_buffers[kSoftDepthSlots];
  uint32_t soft_depth_counter;

  // Executor statistics.
  uint32_t draw_count, draws_with_coordinates, index_total;
  float draw_x_min, draw_x_max, draw_y_min, draw_y_max;
  uint32_t unhandled_count;
  Nv2aUnhandled unhandled_methods[kNv2aUnhandledCapacity];
  uint16_t unhandled_index[2048];  // 1-based entry of (method >> 2) AND 0x7FF; 0 none
  uint32_t unhandled_entries;

  uint32_t defaults_applied;
};

// The record (zeroed at start; the executor's first call applies the defaults).
Nv2aState& nv2a_state();

// The software depth buffer of the current zeta offset, created (taking the next of the four
// slots, filled with the far value) when create is set and none exists; null when there is none
// or the allocation failed.
float* soft_depth_buffer(bool create);
// The clear depth as a float: the low 16 bits for a 16-bit zeta format, else the value / 256.
float depth_clear_value();
// Bytes per texel of a texture format: 1, 2 or 4.
uint32_t texture_bytes_per_texel(uint32_t format);
// Bytes of level 0 of a texture, worked out in 64 bits (the largest swizzled sizes pass 4 GB).
uint64_t texture_level0_bytes(uint32_t width, uint32_t height, uint32_t pitch, uint32_t format,
                              bool swizzled);
// Whether a texture format is swizzled or compressed (width and height come from the format word).
bool texture_format_swizzled(uint32_t format);
// Whether a texture format is block-compressed (12, 14, 15).
bool texture_format_compressed(uint32_t format);
