// The run-time shader compiler at hand (d3dcompiler_47: Windows' own, or Wine's) as tests use it:
// a text compiled with its message, and what the compiler knows, each found by compiling a shader
// that needs only that.
#pragma once

#include <windows.h>

#include <d3dcompiler.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/gpu/d3d11/d3d11_backend.h"
#include "runtime/gpu/d3d11/d3d11_diag.h"
#include "runtime/gpu/d3d11/d3d11_logic.h"

struct Compiled {
  bool ok;
  std::string message;
};

inline Compiled compile_hlsl(const std::string& text, const char* target) {
  ID3DBlob* code = nullptr;
  ID3DBlob* errors = nullptr;
  const HRESULT hr = D3DCompile(text.data(), text.size(), nullptr, nullptr, nullptr, "main", target,
                                0, 0, &code, &errors);
  Compiled c{SUCCEEDED(hr), {}};
  if (errors) {
    c.message = shader_message(errors->GetBufferPointer(), errors->GetBufferSize());
    errors->Release();
  }
  if (code) code->Release();
  return c;
}

struct CompilerKnows {
  bool discard, clip_distance, sqrt, log2, dynamic_index;
  CompilerKnows() {
    auto pixel = [](const char* body) {
      return compile_hlsl(std::string("float4 main(float4 p : SV_Position) : SV_Target { ") + body +
                              " }",
                          "ps_5_0")
          .ok;
    };
    discard = compile_hlsl(kDiscardProbeShader, "ps_5_0").ok;
    sqrt = pixel("return sqrt(p.x);");
    log2 = pixel("return log2(p.x);");
    clip_distance = compile_hlsl(kClipDistanceProbeShader, "vs_5_0").ok;
    // An index made from an input as the address register is (an input used as the index
    // itself stops Wine's compiler on an assertion).
    dynamic_index = compile_hlsl("cbuffer V : register(b0) { float4 c[4]; };\n"
                                 "float4 main(float4 v : V0) : SV_Position {\n"
                                 "  int k = (int)floor(v.w + 0.001);\n"
                                 "  if (k < 0 || k >= 4) k = 0;\n  return c[k];\n}\n",
                                 "vs_5_0")
                        .ok;
  }
};

// One probe for the whole run.
inline const CompilerKnows& compiler_knows() {
  static const CompilerKnows k;
  return k;
}
