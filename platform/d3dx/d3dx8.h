// Everything of D3DX 8 the system uses: math, matrix stack, mesh container and texture files.
#pragma once

#include "d3dx/d3dx8math.h"
#include "d3dx/matrix_stack.h"
#include "d3dx/mesh.h"
#include "d3dx/font.h"
#include "d3dx/texture.h"
