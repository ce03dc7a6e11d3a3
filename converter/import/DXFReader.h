// Reader of the DXF subset the converter understands: one ENTITIES section of 3DFACE entities,
// turned into a position-only triangle mesh with shared vertices.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "d3dx/d3dx8.h"
#include "mfc/cstdiofile.h"
#include "win/types.h"
#include "win/workstopcheck.h"

class CDXFReader {
 public:
  // A line longer than this is no DXF line: the read is refused instead of growing without end.
  static constexpr std::size_t kMaxLineLength = 8192;
  // 16-bit indices address no more vertices than this; a file with more is refused while reading.
  static constexpr std::size_t kMaxVertices = 0xFFFF;
  // More faces than a mesh's index buffer can hold are refused while reading.
  static constexpr std::size_t kMaxFaces = 0xFFFFFFFFu / 6;

  CDXFReader();
  ~CDXFReader();
  CDXFReader(const CDXFReader&) = delete;
  CDXFReader& operator=(const CDXFReader&) = delete;

  // Opens the file and moves to the first entity of its leading ENTITIES section.
  bool Open(const char* pPath);
  // Reads the faces up to ENDSEC and EOF and builds a system-memory mesh of D3DFVF_XYZ vertices;
  // E_ABORT, and no mesh, when the thread's stop (win::WorkStopped) is asked for on the way.
  HRESULT CreateMesh(IDirect3DDevice8* pDevice, LPD3DXMESH* ppMesh);
  // Whether reading gave up at the thread's stop (Open then fails too).
  bool Stopped() const { return m_Stop.Stopped(); }

 private:
  struct Vertex {
    float x, y, z;
  };

  // The group code, or -1 when either line cannot be read or the thread's work is stopped.
  int ReadPair(std::string& value);
  bool ReadLine(std::string& line);
  bool FindEntities();
  bool ReadFaces();
  bool CheckEOF();
  // Index of the first vertex equal to the corner, appended when there is none; -1 when the
  // vertex list is full.
  int AddVertex(const Vertex& v);

  CStdioFile m_File;
  bool m_bOpen;
  std::vector<Vertex> m_Vertices;
  std::vector<int> m_Indices;
  int m_nFaces;
  Vertex m_Corner[4];
  // Finds an equal vertex without scanning the list; keyed by the coordinates' bit patterns with
  // -0 taken as 0, so that it matches what a comparison of the floats would find.
  struct VertexKey {
    DWORD bits[3];
    bool operator==(const VertexKey& o) const {
      return bits[0] == o.bits[0] && bits[1] == o.bits[1] && bits[2] == o.bits[2];
    }
  };
  struct VertexKeyHash {
    std::size_t operator()(const VertexKey& k) const;
  };
  std::unordered_map<VertexKey, int, VertexKeyHash> m_Lookup;
  win::WorkStopCheck m_Stop{"dxf pairs"};
};
