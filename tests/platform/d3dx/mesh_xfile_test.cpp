/*
 * Drives D3DXLoadMeshFromX through text, binary and compressed X files that the tests build in
 * memory and write into a per-process temporary directory, loading them onto a fake device. The
 * fixture owns that device and directory, and releases and deletes both when each test ends.
 * BinaryWriter emits binary token streams, Compress packs a text body into the block layout of
 * compressed files, and GridModel yields a text model large enough for the stop tests. The tests
 * check geometry, materials and adjacency, the error code for each kind of broken file, peak
 * memory while refusing expanding input, and that a load stopped through workstop returns E_ABORT
 * and hands back no objects.
 */
#include "d3dx/mesh.h"

#include "mesh_fake_device.h"
#include "resident_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include "work_stop_at.h"

namespace {

namespace fs = std::filesystem;

// Position, normal and one two-float texture coordinate make 32 bytes a vertex, the layout
// Vertex32 mirrors; the text model loads into this format because it carries MeshNormals and
// MeshTextureCoords.
constexpr DWORD kFvf112 = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

// A quad split into two triangles under a frame moved 10 along x, and a triangle beside it;
// one material by name, one inline. Faces: (0,1,2), (0,2,3) of material 1, (3,2,4) of 0.
const char kTextModel[] = R"(xof 0303txt 0032
template Vector {
 <3D82AB5E-62DA-11cf-AB39-0020AF71E433>
 FLOAT x;
 FLOAT y;
 FLOAT z;
}
# a comment
Material Red {
 1.0;0.0;0.0;1.0;;
 5.0;
 0.5;0.5;0.5;;
 0.0;0.0;0.0;;
 TextureFilename { "red.bmp"; }
}
Frame 01_Root {
 FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 10,0,0,1;; }
 Mesh Quad {
  5;
  0;0;0;, 0;1;0;, 1;1;0;, 1;0;0;, 2;0;0;;
  2;
  4;0,1,2,3;,
  3;3,2,4;;
  MeshNormals { 1; 0;0;-1;; 2; 4;0,0,0,0;, 3;0,0,0;; }
  MeshTextureCoords { 5; 0;1;, 0;0;, 1;0;, 1;1;, +2.0e0;1;; }
  MeshMaterialList { 2; 2; 1, 0;; { Red } Material { 0;1;0;1;; 1; 0;0;0;; 0;0;0;; } }
  VertexDuplicationIndices { 5; 5; 0, 1, 2, 3, 4;; }
 }
}
)";

// Every test gets its own fake device and file directory; several tests compare device->refs with
// 1 after their loads, so any reference a load takes and keeps shows up there.
class XFileTest : public ::testing::Test {
 protected:
  // Releases the fixture's device reference and deletes the directory with every file Write put in
  // it, so names such as case.x start fresh in the next test.
  ~XFileTest() override {
    device->Release();
    fs::remove_all(dir);
  }

  // Creates or overwrites dir/name with the bytes as given, embedded zeros included; the temporary
  // stream is flushed and closed at the end of the statement, so the file is complete before its
  // path reaches the loader. Loops that reuse one name rely on the overwrite.
  std::string Write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  // Named by process id so test processes running side by side do not share a directory;
  // create_directories does not fail when an earlier test in the same process already made it.
  fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("velmora_xfile_" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  meshtest::FakeDevice* device = new meshtest::FakeDevice();
};

// Mirrors one kFvf112 vertex in memory order, so the locked vertex buffer can be copied out and
// read field by field.
struct Vertex32 {
  float x, y, z, nx, ny, nz, u, v;
};

// Binary tokens as the format numbers them.
struct BinaryWriter {
  // Every binary file starts with this 16-byte header; the tokens below are appended in host byte
  // order through the reinterpret_casts.
  std::string bytes = "xof 0303bin 0032";
  void Word(WORD w) { bytes.append(reinterpret_cast<const char*>(&w), 2); }
  void Dword(DWORD d) { bytes.append(reinterpret_cast<const char*>(&d), 4); }
  // A name token is 1, then a 4-byte length, then the characters with no terminator.
  void Name(const std::string& s) {
    Word(1);
    Dword(DWORD(s.size()));
    bytes += s;
  }
  // An integer list token is 6, a 4-byte count, then that many 4-byte values.
  void Ints(std::vector<DWORD> v) {
    Word(6);
    Dword(DWORD(v.size()));
    for (DWORD d : v) Dword(d);
  }
  // A float list token is 7, a count, then each float's raw 4-byte image.
  void Floats(std::vector<float> v) {
    Word(7);
    Dword(DWORD(v.size()));
    for (float f : v) bytes.append(reinterpret_cast<const char*>(&f), 4);
  }
  // A mesh object of one triangle, named when a name is given.
  void Triangle(const std::string& name = {}) {
    // Laid out as the text format orders a mesh, between tokens 10 and 11: a vertex count of 3,
    // nine floats for the vertices (0,0,0), (0,1,0) and (1,0,0), then a face count of 1 and one
    // face of 3 indices 0, 1, 2.
    Name("Mesh");
    if (!name.empty()) Name(name);
    Word(10);
    Ints({3});
    Floats({0, 0, 0, 0, 1, 0, 1, 0, 0});
    Ints({1, 3, 0, 1, 2});
    Word(11);
  }
};

}  // namespace

TEST_F(XFileTest, TextModelLoadsWithFramesNormalsUvsAndMaterials) {
  const std::string path = Write("quad.x", kTextModel);
  ID3DXMesh* mesh = nullptr;
  ID3DXBuffer* adjacency = nullptr;
  ID3DXBuffer* materials = nullptr;
  DWORD numMaterials = 0;
  ASSERT_EQ(D3DXLoadMeshFromX(path.c_str(), D3DXMESH_SYSTEMMEM, device, &adjacency, &materials, &numMaterials, &mesh),
            S_OK);
  // Normals and texture coordinates in the file add D3DFVF_NORMAL and D3DFVF_TEX1 to the position.
  EXPECT_EQ(mesh->GetFVF(), kFvf112);
  // The quad's four indices become two triangles, so the file's two faces load as three.
  EXPECT_EQ(mesh->GetNumFaces(), 3u);
  EXPECT_EQ(mesh->GetNumVertices(), 5u);

  BYTE* vb = nullptr;
  ASSERT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &vb), S_OK);
  std::vector<Vertex32> v(5);
  std::memcpy(v.data(), vb, 5 * sizeof(Vertex32));
  mesh->UnlockVertexBuffer();
  EXPECT_EQ(v[0].x, 10.0f);  // moved by the frame
  // Vertex 4 is (2,0,0) in the file; the frame's translation row adds 10, giving 12.
  EXPECT_EQ(v[4].x, 12.0f);
  // The file has a single normal (0,0,-1) and every face corner points at it, so every vertex gets
  // nz = -1.
  EXPECT_EQ(v[2].nz, -1.0f);
  // Vertex 4's u is written +2.0e0, so this checks that a leading sign and an exponent are both
  // read.
  EXPECT_EQ(v[4].u, 2.0f);
  EXPECT_EQ(v[0].v, 1.0f);

  BYTE* ib = nullptr;
  ASSERT_EQ(mesh->LockIndexBuffer(D3DLOCK_READONLY, &ib), S_OK);
  // Three triangles of 16-bit indices make 9 indices in 18 bytes. The quad 0,1,2,3 splits as a fan
  // into (0,1,2) and (0,2,3).
  std::vector<WORD> idx(9);
  std::memcpy(idx.data(), ib, 18);
  mesh->UnlockIndexBuffer();
  EXPECT_EQ(idx, (std::vector<WORD>{0, 1, 2, 0, 2, 3, 3, 2, 4}));
  DWORD* attr = nullptr;
  mesh->LockAttributeBuffer(0, &attr);
  // The material list gives face 0 (the quad) material 1 and face 1 material 0; both triangles cut
  // from the quad inherit 1, giving {1,1,0}.
  EXPECT_EQ(std::vector<DWORD>(attr, attr + 3), (std::vector<DWORD>{1, 1, 0}));
  mesh->UnlockAttributeBuffer();

  // Red is referenced by name and comes first, and the inline Material follows, in the order the
  // list names them.
  ASSERT_EQ(numMaterials, 2u);
  const auto* mats = static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer());
  EXPECT_EQ(mats[0].MatD3D.Diffuse.r, 1.0f);
  EXPECT_EQ(mats[0].MatD3D.Power, 5.0f);
  EXPECT_EQ(mats[0].MatD3D.Specular.g, 0.5f);
  // The file's material has face colour, power, specular and emissive fields but no ambient one,
  // and Ambient is expected to come out zero.
  EXPECT_EQ(mats[0].MatD3D.Ambient.r, 0.0f);
  ASSERT_NE(mats[0].pTextureFilename, nullptr);
  EXPECT_STREQ(mats[0].pTextureFilename, "red.bmp");
  EXPECT_EQ(mats[1].MatD3D.Diffuse.g, 1.0f);
  // The inline material has no TextureFilename, so its pointer is null, while Red's points at its
  // name.
  EXPECT_EQ(mats[1].pTextureFilename, nullptr);

  const DWORD* adj = static_cast<const DWORD*>(adjacency->GetBufferPointer());
  const DWORD none = D3DX_UNUSED_FACE;
  // There are three entries per face, one per edge in corner order. Face 0 (0,1,2) shares only
  // edge 2-0, with face 1. Face 1 (0,2,3) shares 0-2 with face 0 and 2-3 with face 2. Face 2
  // (3,2,4) shares 3-2 with face 1. Every other edge is unshared.
  EXPECT_EQ(std::vector<DWORD>(adj, adj + 9), (std::vector<DWORD>{none, none, 1, 0, 2, none, 1, none, none}));

  // The import path of the converter: sort and compact with the adjacency, then the
  // 32-byte format with fresh normals.
  ASSERT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE,
                                  adj, nullptr, nullptr, nullptr),
            S_OK);
  DWORD n = 0;
  // Called with a null table, GetAttributeTable only reports the count; after ATTRSORT there is
  // one range for each material id, 0 and 1.
  mesh->GetAttributeTable(nullptr, &n);
  EXPECT_EQ(n, 2u);
  ID3DXMesh* clone = nullptr;
  // Cloning to the same 32-byte format and then recomputing normals follows the converter path;
  // the clone is released before the buffers and mesh it came from.
  ASSERT_EQ(mesh->CloneMeshFVF(D3DXMESH_SYSTEMMEM, kFvf112, device, &clone), S_OK);
  EXPECT_EQ(D3DXComputeNormals(clone, nullptr), S_OK);
  clone->Release();
  adjacency->Release();
  materials->Release();
  mesh->Release();
}

TEST_F(XFileTest, BinaryModelLoads) {
  BinaryWriter w;
  w.Word(31);  // a template, skipped
  // A Header object whose inner tokens, a raw 16-byte run among them, come before the mesh and
  // must be stepped over for the load to succeed.
  w.Name("Header");
  w.Word(10);
  w.Word(5);
  w.bytes.append(16, '\x11');
  w.Word(40);
  w.Name("major");
  w.Word(20);
  w.Word(11);
  w.Triangle("tri");
  const std::string path = Write("tri.x", w.bytes);

  ID3DXMesh* mesh = nullptr;
  // Starts at 7, so the 0 checked below proves the loader wrote the count for a file without
  // materials.
  DWORD numMaterials = 7;
  ASSERT_EQ(D3DXLoadMeshFromX(path.c_str(), D3DXMESH_SYSTEMMEM, device, nullptr, nullptr, &numMaterials, &mesh),
            S_OK);
  // The binary triangle carries no normals or coordinates, so only the position remains.
  EXPECT_EQ(mesh->GetFVF(), DWORD(D3DFVF_XYZ));
  EXPECT_EQ(mesh->GetNumFaces(), 1u);
  EXPECT_EQ(mesh->GetNumVertices(), 3u);
  EXPECT_EQ(numMaterials, 0u);
  BYTE* vb = nullptr;
  ASSERT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &vb), S_OK);
  float p[9];
  std::memcpy(p, vb, sizeof p);
  mesh->UnlockVertexBuffer();
  // p[4] is the y of vertex 1 (0,1,0) and p[6] the x of vertex 2 (1,0,0): vertices keep file order
  // and no frame moves them.
  EXPECT_EQ(p[4], 1.0f);
  EXPECT_EQ(p[6], 1.0f);
  mesh->Release();

  // A list whose count runs past the end of the file is refused.
  BinaryWriter bad;
  bad.Name("Mesh");
  bad.Word(10);
  bad.Word(7);
  // A float list claiming 0x40000000 entries would need 4 GiB of data, yet only one more 4-byte
  // word follows, so the load must end in refusal rather than reading or reserving that much.
  bad.Dword(0x40000000);
  bad.Dword(0);
  const std::string badPath = Write("bad.x", bad.bytes);
  EXPECT_EQ(D3DXLoadMeshFromX(badPath.c_str(), 0, device, nullptr, nullptr, nullptr, &mesh), D3DXERR_INVALIDDATA);
  // A failed load leaves the out pointer null.
  EXPECT_EQ(mesh, nullptr);
}

// Packs a body the way compressed X files hold it: blocks of raw deflate data, each
// allowed to refer back into the block before it.
std::string Compress(const std::string& header, const std::string& body, size_t blockSize) {
  std::string out = header;
  // The stated total also counts the 16-byte plain header: a 1000-byte body is stated as 1016.
  const DWORD total = DWORD(body.size() + 16);
  out.append(reinterpret_cast<const char*>(&total), 4);
  z_stream z{};
  // Negative window bits give raw deflate with no zlib header or trailing check sum, which is how
  // each block's data follows its CK mark.
  deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  for (size_t at = 0; at < body.size(); at += blockSize) {
    const size_t n = std::min(blockSize, body.size() - at);
    // Each block is deflated from a reset stream. The dictionary of up to 32 KiB of the body just
    // before the block lets matches reach back across the boundary, so a reader has to keep that
    // history from one block to the next.
    deflateReset(&z);
    if (at > 0) {
      const size_t dict = std::min<size_t>(at, 32768);
      deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(body.data() + at - dict), uInt(dict));
    }
    // deflateBound, taken after the dictionary is set, sizes the output for a single Z_FINISH
    // call, so that call ends with Z_STREAM_END.
    std::string packed(deflateBound(&z, uLong(n)), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data() + at));
    z.avail_in = uInt(n);
    z.next_out = reinterpret_cast<Bytef*>(packed.data());
    z.avail_out = uInt(packed.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    packed.resize(packed.size() - z.avail_out);
    // Both sizes are 16-bit. One is the unpacked length, so blockSize must stay at or below 65535.
    // The other is the stored length, which counts the 2-byte CK mark ahead of the deflate data.
    const WORD size = WORD(n), stored = WORD(packed.size() + 2);
    out.append(reinterpret_cast<const char*>(&size), 2);
    out.append(reinterpret_cast<const char*>(&stored), 2);
    out += "CK" + packed;
  }
  deflateEnd(&z);
  return out;
}

TEST_F(XFileTest, CompressedTextModelLoadsAsThePlainOne) {
  // Drops the 16-byte txt header, and Compress writes the tzip header in its place. At 200 bytes a
  // block the body spans several blocks, so references back across blocks get exercised.
  const std::string body = std::string(kTextModel).substr(16);
  const std::string path = Write("packed.x", Compress("xof 0303tzip0032", body, 200));
  ID3DXMesh* mesh = nullptr;
  DWORD numMaterials = 0;
  ASSERT_EQ(D3DXLoadMeshFromX(path.c_str(), D3DXMESH_SYSTEMMEM, device, nullptr, nullptr, &numMaterials, &mesh), S_OK);
  EXPECT_EQ(mesh->GetNumFaces(), 3u);
  EXPECT_EQ(mesh->GetNumVertices(), 5u);
  EXPECT_EQ(numMaterials, 2u);
  mesh->Release();
  // A block that does not expand to its stated size spoils the file.
  std::string broken = Compress("xof 0303tzip0032", body, 200);
  // Offset 20 (16 header bytes plus 4 for the total) is the low byte of the first block's unpacked
  // size. The block holds 200 bytes, so claiming 201 leaves it one byte short.
  broken[16 + 4] = char(201);
  const std::string brokenPath = Write("broken.x", broken);
  EXPECT_EQ(D3DXLoadMeshFromX(brokenPath.c_str(), 0, device, nullptr, nullptr, nullptr, &mesh), D3DXERR_INVALIDDATA);
}

// ru_maxrss is in kilobytes on Linux, so dividing by 1024 gives megabytes. It is a high-water mark
// for the whole process, so the difference between two readings shows only growth above every
// earlier peak.
long PeakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

TEST_F(XFileTest, CompressedFilesCannotGrowFarBeyondTheirSize) {
  // Bodies of braces that a few kilobytes expand to megabytes, and every brace a token: refused
  // before the process grows by more than a few hundred times the file's size.
  std::string bomb = "Frame { " + std::string(8 << 20, '{');
  // Runs of eight braces are broken by one separator picked by a linear congruential step, so the
  // body compresses less well than the plain brace run but still to far below its size.
  std::string noisy = "Frame { ";
  unsigned seed = 1;
  while (noisy.size() < (4u << 20)) {
    noisy += "{{{{{{{{";
    seed = seed * 1103515245u + 12345u;
    // Bits 16 and 17 of the seed choose one of space, tab, comma and semicolon.
    noisy += " \t,;"[(seed >> 16) & 3];
  }
  for (const std::string* body : {&bomb, &noisy}) {
    const std::string packed = Compress("xof 0303tzip0032", *body, 65535);
    // Holds the test to real expansion: the packed file must be under a sixteenth of its body.
    ASSERT_LT(packed.size(), body->size() / 16);
    const std::string path = Write("bomb.x", packed);
    // Measured after the bodies are built and packed, so their memory is already part of the peak.
    const long before = PeakRssMb();
    ID3DXMesh* mesh = nullptr;
    EXPECT_EQ(D3DXLoadMeshFromX(path.c_str(), 0, device, nullptr, nullptr, nullptr, &mesh), D3DXERR_INVALIDDATA);
    EXPECT_EQ(mesh, nullptr);
    // The limit is 16 MB plus 512 times the file size; a 20000-byte file allows 16 +
    // 20000*512/1048576 = 16 + 9 = 25 MB.
    const long allowedMb = 16 + static_cast<long>(packed.size() * 512 / (1 << 20));
    // A sanitizer's shadow memory grows with what the reader touches, not with what it keeps.
    if (!velmora_support::MemoryMeasuringSanitizer()) {
      EXPECT_LT(PeakRssMb() - before, allowedMb) << "peak memory grew while refusing a " << packed.size() << "-byte file";
    }
  }
}

TEST_F(XFileTest, BrokenFilesAreRefused) {
  struct Case {
    const char* what;
    std::string text;
    HRESULT expected;
  } cases[] = {
      {"not an X file", "hello world, this is text", D3DXERR_INVALIDDATA},
      {"compressed but cut short", std::string("xof 0303tzip0032\x40\x00\x00\x00\x30\x00", 22), D3DXERR_INVALIDDATA},
      {"unknown form", "xof 0303abcd0032 Mesh { }", D3DXERR_INVALIDDATA},
      {"face index past the vertices", "xof 0303txt 0032 Mesh { 3; 0;0;0;,1;0;0;,0;1;0;; 1; 3;0,1,3;; }",
       D3DXERR_INVALIDDATA},
      {"vertex count past the data", "xof 0303txt 0032 Mesh { 4000000000; 0;0;0;; }", D3DXERR_INVALIDDATA},
      {"unclosed object", "xof 0303txt 0032 Frame { Mesh { 3; 0;0;0;,1;0;0;,0;1;0;; 1; 3;0,1,2;; ",
       D3DXERR_INVALIDDATA},
      {"no mesh", "xof 0303txt 0032 Frame Root { }", D3DXERR_LOADEDMESHHASNODATA},
      {"signed name", "xof 0303txt 0032 Frame +1abc { }", D3DXERR_LOADEDMESHHASNODATA},
      {"deep nesting", "xof 0303txt 0032 " + [] {
         // Two hundred balanced Frames with nothing inside are refused as invalid data, while the
         // single empty Frame case gives LOADEDMESHHASNODATA, so depth alone brings the refusal.
         std::string s;
         for (int i = 0; i < 200; ++i) s += "Frame { ";
         for (int i = 0; i < 200; ++i) s += "} ";
         return s;
       }(),
       D3DXERR_INVALIDDATA},
  };
  // Every case reuses case.x; each must fail with its own code and leave mesh null.
  for (const auto& c : cases) {
    const std::string path = Write("case.x", c.text);
    ID3DXMesh* mesh = nullptr;
    EXPECT_EQ(D3DXLoadMeshFromX(path.c_str(), 0, device, nullptr, nullptr, nullptr, &mesh), c.expected) << c.what;
    EXPECT_EQ(mesh, nullptr) << c.what;
  }
  ID3DXMesh* mesh = nullptr;
  // A file that cannot be opened gives E_FAIL, not the invalid-data code of a file that was read.
  EXPECT_EQ(D3DXLoadMeshFromX((dir / "missing.x").c_str(), 0, device, nullptr, nullptr, nullptr, &mesh), E_FAIL);
  // After all these failures the device is back to one reference, so none of the loads kept a
  // reference to it.
  EXPECT_EQ(device->refs, 1u);
}

// A text model of a grid of quads: tokens, vertices and faces enough for several looks at the
// thread's stop by each of the reader's loops.
std::string GridModel() {
  // The grid has 40 by 40 vertices on the z = 0 plane and 39 by 39 quads, which load as 2 * 1521 =
  // 3042 triangles.
  constexpr int kSide = 40;
  std::string text = "xof 0303txt 0032\nMesh Grid {\n " + std::to_string(kSide * kSide) + ";\n";
  // Every vertex ends with a comma, the last one too; the ';' written after the loop closes the
  // list, and the full load below shows the loader accepts it.
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) text += std::to_string(x) + ";" + std::to_string(y) + ";0;,\n";
  text += ";\n " + std::to_string((kSide - 1) * (kSide - 1)) + ";\n";
  for (int y = 0; y + 1 < kSide; ++y)
    for (int x = 0; x + 1 < kSide; ++x) {
      // a is the cell's first corner; with x = y = 0 the face is 0, 1, 41, 40, going round the
      // cell.
      const int a = y * kSide + x;
      text += "4;" + std::to_string(a) + "," + std::to_string(a + 1) + "," + std::to_string(a + kSide + 1) + "," +
              std::to_string(a + kSide) + ";,\n";
    }
  return text + ";\n}\n";
}

TEST_F(XFileTest, AStoppedLoadEndsWithAbortAndHandsOutNothing) {
  const std::string text = GridModel();
  BinaryWriter binary;
  binary.Triangle();
  const std::string files[] = {Write("grid.x", text), Write("tri.x", binary.bytes),
                               Write("grid_packed.x", Compress("xof 0303tzip0032", text.substr(16), 4096))};
  const struct {
    int file;
    workstop::StopAt at;
  } cases[] = {
      {0, {"x tokens", 1}}, {0, {"x tokens", 3}}, {0, {"x items", 1}},   {0, {"x items", 2}}, {0, {"x mesh", 1}},
      {1, {"x tokens", 1}}, {1, {"x items", 1}},  {2, {"x inflate", 1}}, {2, {"x inflate", 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(files[c.file] + ": " + c.at.piece + " #" + std::to_string(c.at.nth));
    ID3DXMesh* mesh = nullptr;
    ID3DXBuffer* adjacency = nullptr;
    ID3DXBuffer* materials = nullptr;
    // Starts at S_OK, so the E_ABORT checked below can only come from the load.
    HRESULT hr = S_OK;
    // The stop must be reported at the case's nth pass of its piece, and the load itself must then
    // end in E_ABORT.
    EXPECT_EQ(workstop::RunStoppedAt(c.at, [&] {
                hr = D3DXLoadMeshFromX(files[c.file].c_str(), D3DXMESH_SYSTEMMEM, device, &adjacency, &materials,
                                       nullptr, &mesh);
              }),
              c.at.nth);
    EXPECT_EQ(hr, E_ABORT);
    EXPECT_EQ(mesh, nullptr);
    // Adjacency and materials were asked for, yet a stopped load hands out neither.
    EXPECT_EQ(adjacency, nullptr);
    EXPECT_EQ(materials, nullptr);
    EXPECT_EQ(device->refs, 1u) << "no mesh made on the device is kept";
  }
  // The same files load whole in a scope that is never stopped.
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    ID3DXMesh* mesh = nullptr;
    HRESULT hr = E_FAIL;
    const auto passed = workstop::PiecesPassed(
        [&] { hr = D3DXLoadMeshFromX(file.c_str(), D3DXMESH_SYSTEMMEM, device, nullptr, nullptr, nullptr, &mesh); });
    ASSERT_EQ(hr, S_OK);
    EXPECT_TRUE(passed.count("x mesh"));
    EXPECT_EQ(mesh->GetNumFaces(), file == files[1] ? 1u : 2u * 39 * 39);
    mesh->Release();
  }
}
