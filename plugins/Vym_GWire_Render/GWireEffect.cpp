/*
 * Draws the GWire layer's three line figures and picks one each frame by m_byMode. Render first
 * advances the grid's beat camera, then binds the dynamic vertex buffer and calls RenderGrid,
 * RenderLineArt or RenderChords. Each of these sets its camera into m_matView, sets the
 * projection, applies the shared states through SetFigureStates and draws a line list. The grid is
 * built as one indexed shape by the local CubeGrid. The other two figures are written straight
 * into a locked range of the vertex buffer by the static writers. The per-side m_vEye and
 * m_vLookAt are shared between Render and the figure methods.
 */
#include "GWireEffect.h"

#include <cmath>
#include <cstdio>

#include "DX8DynamicIB.h"
#include "DX8DynamicVB.h"
#include "DX8Shader.h"
#include "DX8w52PrimObj_WireCube.h"
#include "DX8w52PrimObject.h"
#include "HeadUpText.h"
#include "win/crt.h"

namespace {

// The vertex stride is used both to bind the stream and to turn byte offsets from the buffers into
// vertex indices, as in offset / kStride.
constexpr DWORD kStride = sizeof(CDX8w52PrimObjectVertex);
constexpr float kTwoPi = 2.0f * D3DX_PI;

// Only the position varies between the figures' vertices; the normal and texture coordinates are
// fixed.
void PutVertex(CDX8w52PrimObjectVertex& v, float x, float y, float z) {
  v.p = D3DXVECTOR3(x, y, z);
  v.n = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
  v.tu = 0.0f;
  v.tv = 0.0f;
}

// The line figures' own camera lens: the output's aspect plays no part in them.
void LineArtProjection(D3DXMATRIXA16& projection) {
  // Sets a 30-degree vertical field of view at a fixed 4:3 aspect, with near 0.1 and far 500. It
  // overwrites the aspect-based projection that FrameMove built this frame.
  D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 6.0f, 4.0f / 3.0f, 0.1f, 500.0f);
}

// The whole grid as one shape: the wire cube repeated, each copy moved to its place, so the
// grid is one draw in one state instead of a draw and a transform per cube. Writes the 32-byte
// vertices of BuildShape.
class CubeGrid final : public CDX8w52PrimObject {
 public:
  CubeGrid(int side, float spacing, float level, float time)
      : side_(side), spacing_(spacing), level_(level), time_(time) {}
  // Counts scale with the grid: a side of 16 gives 256 cubes, each with the wire cube's full
  // vertex and index counts.
  DWORD GetNumVertices() override { return Cubes() * cube_.GetNumVertices(); }
  DWORD GetNumIndices() override { return Cubes() * cube_.GetNumIndices(); }
  void Generate(void* pVertex, WORD* pIndex, int stride, int kind) override {
    const DWORD corners = cube_.GetNumVertices(), edges = cube_.GetNumIndices();
    // The wire cube writes one cube's corners and edge indices at the start of the buffers. The
    // loop below copies that block out to every cube's slot.
    cube_.Generate(pVertex, pIndex, stride, kind);
    const auto* first = static_cast<const CDX8w52PrimObjectVertex*>(pVertex);
    auto* v = static_cast<CDX8w52PrimObjectVertex*>(pVertex);
    // The grid starts at minus half its width. With side 4 and spacing 2, start is -4 and the
    // columns stand at -4, -2, 0 and 2.
    const float start = -static_cast<float>(side_) * 0.5f * spacing_;
    // Backwards, so the first cube's corners are read before they are moved.
    for (int k = Cubes() - 1; k >= 0; --k) {
      // Cube k sits in row k / side and column k % side. With side 4, k = 6 is row 1, column 2.
      const float z = start + static_cast<float>(k / side_) * spacing_;
      const float x = start + static_cast<float>(k % side_) * spacing_;
      const D3DXVECTOR3 at(x, CGWireEffect::WaveHeight(x, z, level_, time_), z);
      for (DWORD i = 0; i < corners; ++i) {
        // For k = 0 each corner is copied over itself and then moved. That is why slot 0 is
        // handled last.
        v[k * corners + i] = first[i];
        v[k * corners + i].p += at;
      }
      // Copy k's indices are offset by k times the corner count, so they point at its own corners.
      // Slot 0 adds nothing and is written last, for the same reason as the vertices.
      if (pIndex)
        for (DWORD i = 0; i < edges; ++i) pIndex[k * edges + i] = static_cast<WORD>(pIndex[i] + k * corners);
    }
  }

 private:
  int Cubes() const { return side_ * side_; }
  CDX8w52PrimObj_WireCube cube_;
  int side_;
  float spacing_, level_, time_;
};

}  // namespace

CGWireEffect::CGWireEffect() {
  // Both sides start white with zero alpha. Resetting both gives eye and look-at values before the
  // first frame.
  for (D3DXCOLOR& color : m_WireColor) color = D3DXCOLOR(1.0f, 1.0f, 1.0f, 0.0f);
  Reset(0);
  Reset(1);
}

CGWireEffect::~CGWireEffect() = default;

void CGWireEffect::Reset(int pos) {
  CLayerEffect::Reset(pos);
  pos &= 1;
  m_fSpare[pos] = 0.0f;
  // The camera goes back to 10 units in front of the origin, looking at it.
  m_vEye[pos] = D3DXVECTOR3(0.0f, 0.0f, -10.0f);
  m_vLookAt[pos] = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

HRESULT CGWireEffect::FrameMove(int pos, IDirect3DDevice8* device, float time, float elapsed) {
  CLayerEffect::FrameMove(pos, device, time, elapsed);
  // The aspect-based projection is rebuilt every frame. The line art and the chords replace it
  // with LineArtProjection when they draw; the grid keeps it.
  D3DXMatrixPerspectiveFovLH(&m_matProjection, D3DX_PI / 6.0f, m_fAspect, 0.1f, 1000.0f);
  return 0;
}

HRESULT CGWireEffect::RestoreDeviceObjects(IDirect3DDevice8*) {
  const D3DXVECTOR3 eye(0.0f, 0.0f, -10.0f), origin(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
  // A fixed view is set on restore. Each figure overwrites m_matView with its own camera when it
  // draws.
  D3DXMatrixLookAtLH(&m_matView, &eye, &origin, &up);
  return 0;
}

D3DXVECTOR3 CGWireEffect::GridEye(int pick, float time) {
  const float s = std::sin(time);
  // The mask keeps any pick in 0..3. The sine of time sets where in its swing each camera stands;
  // for example, pick 0 at time 0 gives (0, 6, -12).
  switch (pick & 3) {
    case 0:
      return D3DXVECTOR3(10.0f * s, 6.0f, -12.0f);
    case 1:
      return D3DXVECTOR3(0.0f, 10.0f * s, 3.0f);
    case 2:
      return D3DXVECTOR3(13.0f * s, 10.0f * s, -12.0f);
    default:
      return D3DXVECTOR3(8.0f * std::cos(time), 5.0f, 10.0f * s);
  }
}

float CGWireEffect::WaveHeight(float x, float z, float level, float time) {
  // The level is both the wave's amplitude and part of its z frequency, so level 0 gives a flat
  // height of 0. At level 1, x 0, z 0 and time 0 the height is sin(0) = 0.
  return std::sin(z * level * 0.5f + x * 0.4f + 8.0f * time) * level;
}

D3DXCOLOR CGWireEffect::FigureColor(const D3DXCOLOR& color, float brightness) {
  // Brightness 0.5 gives a factor of 0.9; brightness 1 pushes colour channels up to 1.8.
  const float k = 1.8f * brightness;
  return D3DXCOLOR(color.r * k, color.g * k, color.b * k, 1.0f);
}

void CGWireEffect::WriteLineArt(CDX8w52PrimObjectVertex* v, int n, float time) {
  const float k = 1.0f / static_cast<float>(n);
  for (int fan = 0; fan < 4; ++fan)
    for (int i = 0; i < n; ++i) {
      // Both ends of line i share the depth w, a sine along the fan that moves with time.
      const float w = std::sin(0.1f * static_cast<float>(i) + time);
      const float rising = static_cast<float>(i) * k;
      // Fans 0 and 2 run a upward from 0, while fans 1 and 3 run it down from 1. With n = 10 and i
      // = 2, a is 0.2 in fan 0 and 0.8 in fan 1.
      const float a = (fan == 0 || fan == 2) ? rising : 1.0f - rising;
      // Each line takes two vertices, so line i of fan f starts at vertex 2 (f n + i), giving 8 n
      // vertices in all.
      CDX8w52PrimObjectVertex* line = v + 2 * (fan * n + i);
      switch (fan) {
        case 0:
          // Fan 0 starts on the bottom edge. With a = 0.2 it runs from (0.8, 0) to (0.2, 0.2).
          PutVertex(line[0], 1.0f - a, 0.0f, w);
          break;
        case 1:
          PutVertex(line[0], 1.0f - a, 1.0f, w);
          break;
        case 2:
          PutVertex(line[0], 0.0f, 1.0f - a, w);
          break;
        default:
          PutVertex(line[0], 1.0f, 1.0f - a, w);
          break;
      }
      PutVertex(line[1], a, a, w);  // every line ends on the diagonal
    }
}

void CGWireEffect::WriteChords(CDX8w52PrimObjectVertex* v, int m) {
  const float step = kTwoPi / static_cast<float>(m);
  // Every pair with j < i is visited exactly once. That makes m (m - 1) / 2 chords; m = 5 gives 10
  // lines and 20 vertices.
  for (int i = 1; i < m; ++i)
    for (int j = 0; j < i; ++j) {
      const float a = step * static_cast<float>(i), b = step * static_cast<float>(j);
      // The points lie on the unit circle in the xz plane at height 0.
      PutVertex(v[0], std::sin(a), 0.0f, std::cos(a));
      PutVertex(v[1], std::sin(b), 0.0f, std::cos(b));
      v += 2;
    }
}

void CGWireEffect::FormatComponents(char* text, std::size_t size, const float* spectrum) {
  // Three fixed bins are read, and zeros are shown when there is no spectrum.
  const float a = spectrum ? spectrum[96] : 0.0f, b = spectrum ? spectrum[224] : 0.0f,
              c = spectrum ? spectrum[320] : 0.0f;
  // snprintf cuts the text to size and always terminates it. A bin of 0.5 prints as 499.5.
  std::snprintf(text, size, "Component %05.1f %05.1f %05.1f ", a * 999.0f, b * 999.0f, c * 999.0f);
}

void CGWireEffect::FormatSoundLevel(char* text, std::size_t size, float level) {
  // A level of 0.1 prints as "Sound Level: 0999.9".
  std::snprintf(text, size, "Sound Level: %06.1f", level * 9999.0f);
}

HRESULT CGWireEffect::Render(int pos, IDirect3DDevice8* device, float time, float) {
  pos &= 1;
  // The grid's beat moves its camera whether or not there is a picture to draw.
  if (m_byMode[pos] == kGrid && m_fTime[pos] > BeatLength(m_fTempo)) {
    // The eye is picked once per beat with the time of that moment. The camera therefore jumps and
    // holds still until the next beat.
    m_fTime[pos] = 0.0f;
    m_vEye[pos] = GridEye(win::rand() & 3, time);
  }
  // Nothing is drawn without a device or vertex buffer, but the beat clock above has already
  // advanced.
  if (!device || !m_pDynamicVB || !m_pDynamicVB->m_pVB) return 0;
  device->SetStreamSource(0, m_pDynamicVB->m_pVB, kStride);
  switch (m_byMode[pos]) {
    case kGrid:
      RenderGrid(pos, device, time);
      break;
    case kLineArt:
      RenderLineArt(pos, device, time);
      break;
    case kChords:
      RenderChords(pos, device, time);
      break;
    default:
      return 0;  // an index beyond the figures draws nothing
  }
  // SetFigureStates switched off culling and depth, so they are restored here. The default case
  // returns before SetFigureStates is ever called.
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  return 0;
}

void CGWireEffect::SetFigureStates(int pos, IDirect3DDevice8* device) {
  // Uses the second of the shaders the layer passed to RestoreFromLayer.
  device->SetVertexShader(m_dwShader[1]);
  device->SetPixelShader(0);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  const D3DXCOLOR c = FigureColor(m_WireColor[pos], m_fBrightness[pos]);
  device->SetVertexShaderConstant(SHADER_CV_COLOR, static_cast<const FLOAT*>(c), 1);
}

void CGWireEffect::RenderGrid(int pos, IDirect3DDevice8* device, float time) {
  const int n = GridSide(pos);
  // Rows away from the viewer, columns to the right, riding the wave; in silence every cube
  // stands on the origin.
  CubeGrid grid(n, m_fLevel[pos] * 4.5f, m_fSoundLevel, time);
  // If the shape cannot be built, only the index binding and the draw are skipped. The camera and
  // the head-up text still go ahead.
  const bool cubes = BuildShape(grid);
  // The base vertex index makes the shape's zero-based indices reach its vertices wherever they
  // landed in the buffer.
  if (cubes) device->SetIndices(m_pDynamicIB->m_pIB, m_dwVBOffset / kStride);
  SetFigureStates(pos, device);

  m_vLookAt[pos] = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
  D3DXMatrixLookAtLH(&m_matView, &m_vEye[pos], &m_vLookAt[pos], &up);

  if (cubes) {
    D3DXMATRIXA16 identity;
    D3DXMatrixIdentity(&identity);
    // The world matrix is identity because each cube already carries its grid position.
    CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(device, identity, m_matView, m_matProjection);
    device->SetRenderState(D3DRS_EDGEANTIALIAS, TRUE);
    // A line list takes two indices per line, hence the index count over 2.
    device->DrawIndexedPrimitive(D3DPT_LINELIST, 0, grid.GetNumVertices(), m_dwIBOffset, grid.GetNumIndices() / 2);
    device->SetRenderState(D3DRS_EDGEANTIALIAS, FALSE);
  }

  // Without the font or room in the buffers a line is left out; the figure stands.
  char text[128];
  FormatComponents(text, sizeof text, m_pSpectrum);
  headup::Draw(device, headup::TargetOf(*this), D3DXVECTOR3(9.0f, -1.0f, 10.0f), text);
  FormatSoundLevel(text, sizeof text, m_fLevel[pos]);
  headup::Draw(device, headup::TargetOf(*this), D3DXVECTOR3(8.0f, 0.0f, 0.0f), text);
}

void CGWireEffect::RenderLineArt(int pos, IDirect3DDevice8* device, float time) {
  const int n = LineArtLines(pos);
  DWORD offset = 0;
  // The lock is for 8 n vertices; n = 40 on side 0 locks 320.
  auto* v = static_cast<CDX8w52PrimObjectVertex*>(m_pDynamicVB->Lock(8 * n * kStride, offset));
  if (v) {
    WriteLineArt(v, n, time);
    m_pDynamicVB->Unlock();
  }

  LineArtProjection(m_matProjection);
  // The eye circles in x and y while z swings between -0.7 and -5.3. It looks at the centre of the
  // unit square the fans fill.
  m_vEye[pos] = D3DXVECTOR3(std::cos(time), std::sin(time), -2.3f * std::sin(0.76f * time) - 3.0f);
  m_vLookAt[pos] = D3DXVECTOR3(0.5f, 0.5f, 0.0f);
  const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
  D3DXMatrixLookAtLH(&m_matView, &m_vEye[pos], &m_vLookAt[pos], &up);
  D3DXMATRIXA16 identity;
  D3DXMatrixIdentity(&identity);
  CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(device, identity, m_matView, m_matProjection);

  SetFigureStates(pos, device);
  // The matrices and states are set even when the draw is skipped.
  if (!v) return;  // the buffer cannot give the room this frame: the figure is left out
  device->SetRenderState(D3DRS_EDGEANTIALIAS, TRUE);
  // There are four fans of n lines, two vertices each.
  device->DrawPrimitive(D3DPT_LINELIST, offset / kStride, static_cast<UINT>(4 * n));
  device->SetRenderState(D3DRS_EDGEANTIALIAS, FALSE);
}

void CGWireEffect::RenderChords(int pos, IDirect3DDevice8* device, float time) {
  const int m = ChordPoints(pos);
  DWORD offset = 0;
  // The lock is m squared vertices, more than the m (m - 1) written. For m = 20 it locks 400 and
  // writes 380.
  auto* v = static_cast<CDX8w52PrimObjectVertex*>(m_pDynamicVB->Lock(m * m * kStride, offset));
  if (v) {
    WriteChords(v, m);
    m_pDynamicVB->Unlock();
  }

  LineArtProjection(m_matProjection);
  // The small x keeps the view direction from lining up exactly with the up vector.
  m_vEye[pos] = D3DXVECTOR3(0.001f, -2.2f * std::sin(time), 0.0f);
  m_vLookAt[pos] = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
  D3DXMatrixLookAtLH(&m_matView, &m_vEye[pos], &m_vLookAt[pos], &up);
  D3DXMATRIXA16 world;
  // The world matrix turns the circle about the y axis by time.
  D3DXMatrixRotationY(&world, time);
  CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(device, world, m_matView, m_matProjection);

  SetFigureStates(pos, device);
  if (!v) return;
  device->SetRenderState(D3DRS_EDGEANTIALIAS, TRUE);
  device->DrawPrimitive(D3DPT_LINELIST, offset / kStride, static_cast<UINT>(m * (m - 1) / 2));
  device->SetRenderState(D3DRS_EDGEANTIALIAS, FALSE);
}
