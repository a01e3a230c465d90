// Runs a parsed shader program on the processor with Direct3D 9's rules, so that tests can check what an
// assembly text computes without a graphics device.
#pragma once

#include <functional>

#include "platform/d3d9/d3dx/D3DXShaderAsm.h"

namespace D3DXShaderInterpreter {

struct Machine {
  float inputs[D3DXShaderAsm::kVertexInputs][4] = {};        // v#
  float texCoords[D3DXShaderAsm::kTexCoordInputs][4] = {};   // t# of pixel model 2
  float constants[D3DXShaderAsm::kVertexConstants][4] = {};  // c# (a pixel program reads the first 224)
  float outputs[48][4] = {};  // o# of model 3; model 2's oPos at 32, oD# at 33, oT# at 35
  float colorOut[4] = {};     // oC0
  float temps[D3DXShaderAsm::kTemps][4] = {};
  int address[4] = {};
  // The texel of sampler at (u, v); the default gives 0.
  std::function<void(int sampler, float u, float v, float out[4])> sample;
};

// Runs program on machine: temporaries and outputs start at 0.
void Run(const D3DXShaderAsm::Program& program, Machine& machine);

// The output register of a usage and index after a vertex run, or null.
const float* FindOutput(const D3DXShaderAsm::Program& program, const Machine& machine,
                        D3DXShaderAsm::Usage usage, int usageIndex);

}  // namespace D3DXShaderInterpreter
