#include "DXFReader.h"

#include <cmath>
#include <cstring>
#include <limits>

#include <locale.h>
#include <stdlib.h>

#include "mfc/cfileexception.h"

namespace {

// Numbers are read in the "C" locale whatever the program's is (Qt sets the user's, where the
// decimal point may be a comma).
locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

// atoi's reading: blanks, a sign, digits; no digits is 0.
int GroupCode(const std::string& line) {
  const long n = CLocale() ? strtol_l(line.c_str(), nullptr, 10, CLocale()) : std::strtol(line.c_str(), nullptr, 10);
  // A code out of an int's range is no code the reader looks for.
  if (n > std::numeric_limits<int>::max() || n < std::numeric_limits<int>::min())
    return std::numeric_limits<int>::max();
  return static_cast<int>(n);
}

// atof's reading: blanks, a number, anything after it ignored; none is 0.
float Coordinate(const std::string& value) {
  const double d = CLocale() ? strtod_l(value.c_str(), nullptr, CLocale()) : std::strtod(value.c_str(), nullptr);
  return static_cast<float>(d);
}

// ASCII letters only, whatever the locale.
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualNoCase(const std::string& a, const char* b) {
  const std::size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

DWORD KeyBits(float f) {
  if (f == 0.0f) f = 0.0f;  // -0 equals 0
  DWORD d;
  std::memcpy(&d, &f, sizeof d);
  return d;
}

}  // namespace

std::size_t CDXFReader::VertexKeyHash::operator()(const VertexKey& k) const {
  std::size_t h = k.bits[0];
  h = h * 0x9E3779B97F4A7C15ull ^ k.bits[1];
  h = h * 0x9E3779B97F4A7C15ull ^ k.bits[2];
  return h ^ (h >> 29);
}

CDXFReader::CDXFReader() : m_bOpen(false), m_nFaces(0), m_Corner{} {}

CDXFReader::~CDXFReader() {
  if (m_bOpen) m_File.Abort();
}

bool CDXFReader::Open(const char* pPath) {
  if (m_bOpen) {
    m_File.Abort();
    m_bOpen = false;
  }
  if (!pPath || !m_File.Open(pPath, CFile::modeRead | CFile::shareDenyWrite | CFile::typeText)) return false;
  m_bOpen = true;
  return FindEntities();
}

bool CDXFReader::ReadLine(std::string& line) {
  line.clear();
  if (!m_bOpen) return false;
  try {
    char c;
    if (m_File.Read(&c, 1) != 1) return false;
    while (c != '\n') {
      if (line.size() >= kMaxLineLength) return false;
      line += c;
      if (m_File.Read(&c, 1) != 1) break;  // the last line may lack its end of line
    }
  } catch (const CFileException&) {
    return false;
  }
  return true;
}

int CDXFReader::ReadPair(std::string& value) {
  std::string code;
  if (m_Stop.Next() || !ReadLine(code) || !ReadLine(value)) return -1;
  const int n = GroupCode(code);
  // -1 means the end; a file that writes -1 as a code cannot stand for anything else.
  return n == -1 ? std::numeric_limits<int>::min() : n;
}

bool CDXFReader::FindEntities() {
  std::string value;
  for (;;) {
    const int code = ReadPair(value);
    if (code == -1) return false;
    if (code == 0) break;
  }
  if (!EqualNoCase(value, "SECTION")) return false;
  for (;;) {
    const int code = ReadPair(value);
    if (code == -1) return false;
    if (code == 2) break;
  }
  return EqualNoCase(value, "ENTITIES");
}

int CDXFReader::AddVertex(const Vertex& v) {
  // NaN equals nothing, itself included: such a corner always gets a vertex of its own.
  const bool comparable = !std::isnan(v.x) && !std::isnan(v.y) && !std::isnan(v.z);
  const VertexKey key{{KeyBits(v.x), KeyBits(v.y), KeyBits(v.z)}};
  if (comparable) {
    const auto it = m_Lookup.find(key);
    if (it != m_Lookup.end()) return it->second;
  }
  if (m_Vertices.size() >= kMaxVertices) return -1;
  const int index = static_cast<int>(m_Vertices.size());
  m_Vertices.push_back(v);
  if (comparable) m_Lookup.emplace(key, index);
  return index;
}

bool CDXFReader::ReadFaces() {
  std::string value;
  if (ReadPair(value) != 0) return false;
  while (value == "3DFACE") {
    for (;;) {
      const int code = ReadPair(value);
      if (code == -1) return false;
      if (code == 0) break;
      const int axis = code / 10, corner = code % 10;
      if (code < 10 || axis > 3 || corner > 3) continue;
      const float f = Coordinate(value);
      // "nan", "inf" or a number past a float's range would spread through the centring into
      // every vertex of the model: such a file is refused, not converted into a broken model.
      // The fourth corner is never used, so it is not looked at.
      if (corner < 3 && !std::isfinite(f)) return false;
      Vertex& c = m_Corner[corner];
      (axis == 1 ? c.x : axis == 2 ? c.y : c.z) = f;
    }
    if (static_cast<std::size_t>(m_nFaces) >= kMaxFaces) return false;
    // The fourth corner is not used: a quadrilateral gives the triangle of its first three.
    for (int k = 0; k < 3; ++k) {
      const int index = AddVertex(m_Corner[k]);
      if (index < 0) return false;
      m_Indices.push_back(index);
    }
    ++m_nFaces;
  }
  return value == "ENDSEC";
}

bool CDXFReader::CheckEOF() {
  std::string value;
  return ReadPair(value) == 0 && EqualNoCase(value, "EOF");
}

HRESULT CDXFReader::CreateMesh(IDirect3DDevice8* pDevice, LPD3DXMESH* ppMesh) {
  if (!ppMesh) return E_FAIL;
  *ppMesh = nullptr;
  try {
    if (!ReadFaces() || !CheckEOF()) return Stopped() ? E_ABORT : E_FAIL;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }

  LPD3DXMESH mesh = nullptr;
  HRESULT hr = D3DXCreateMeshFVF(static_cast<DWORD>(m_nFaces), static_cast<DWORD>(m_Vertices.size()),
                                 D3DXMESH_SYSTEMMEM, D3DFVF_XYZ, pDevice, &mesh);
  if (FAILED(hr)) {
    if (mesh) mesh->Release();
    return hr;
  }
  BYTE* data = nullptr;
  hr = mesh->LockVertexBuffer(0, &data);
  if (SUCCEEDED(hr)) {
    std::memcpy(data, m_Vertices.data(), m_Vertices.size() * sizeof(Vertex));
    mesh->UnlockVertexBuffer();
    hr = mesh->LockIndexBuffer(0, &data);
  }
  if (SUCCEEDED(hr)) {
    auto* out = reinterpret_cast<WORD*>(data);
    for (std::size_t i = 0; i < m_Indices.size(); ++i) out[i] = static_cast<WORD>(m_Indices[i]);
    mesh->UnlockIndexBuffer();
  }
  if (FAILED(hr)) {
    mesh->Release();
    return hr;
  }
  *ppMesh = mesh;
  return S_OK;
}
