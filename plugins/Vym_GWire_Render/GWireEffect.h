// The GWire layer's effect: a square field of wire cubes spread and rippled by the sound under a
// camera that jumps on the beat, string art of four fans of lines, or every chord of a circle.
#pragma once

#include <cstddef>

#include "LayerEffect.h"

struct CDX8w52PrimObjectVertex;

class CGWireEffect : public CLayerEffect {
 public:
  enum { kGrid = 0, kLineArt = 1, kChords = 2 };

  CGWireEffect();
  ~CGWireEffect() override;
  void Reset(int pos) override;
  // The base's clock and follower, and the projection of the output's aspect.
  HRESULT FrameMove(int pos, IDirect3DDevice8* device, float time, float elapsed) override;
  HRESULT Render(int pos, IDirect3DDevice8* device, float time, float elapsed) override;
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device) override;

  // ---- the figures' rules, shared with the tests
  // Cubes a side of the grid, lines a fan of the line art, points on the chords' circle.
  static int GridSide(int pos) { return (pos & 1) == 0 ? 16 : 4; }
  static int LineArtLines(int pos) { return (pos & 1) == 0 ? 40 : 10; }
  static int ChordPoints(int pos) { return (pos & 1) == 0 ? 20 : 5; }
  // The grid camera a beat picks: pick = rand() AND 3.
  static D3DXVECTOR3 GridEye(int pick, float time);
  // Height of the grid's wave at (x, z) for the sound level.
  static float WaveHeight(float x, float z, float level, float time);
  // The colour every figure is drawn in: 1.8 x brightness x colour, opaque.
  static D3DXCOLOR FigureColor(const D3DXCOLOR& color, float brightness);
  // The 8 n vertices of the line art's four fans of n lines at time.
  static void WriteLineArt(CDX8w52PrimObjectVertex* v, int n, float time);
  // The m (m - 1) / 2 chords of m points on the unit circle, two vertices each.
  static void WriteChords(CDX8w52PrimObjectVertex* v, int m);
  // The two head-up lines of the grid: three spectrum bins and the sound level.
  static void FormatComponents(char* text, std::size_t size, const float* spectrum);
  static void FormatSoundLevel(char* text, std::size_t size, float level);


  float m_fBrightness[2] = {0.0f, 0.0f};
  D3DXCOLOR m_WireColor[2];
  float m_fSpare[2] = {0.0f, 0.0f};

 private:
  void SetFigureStates(int pos, IDirect3DDevice8* device);
  void RenderGrid(int pos, IDirect3DDevice8* device, float time);
  void RenderLineArt(int pos, IDirect3DDevice8* device, float time);
  void RenderChords(int pos, IDirect3DDevice8* device, float time);
};
