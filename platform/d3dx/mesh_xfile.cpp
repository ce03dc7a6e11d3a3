// The X-file model reader behind D3DXLoadMeshFromX. Text and binary files are both turned into
// one stream of tokens, which a single parser reads.
#include "d3dx/com_object.h"
#include "d3dx/mesh.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <zlib.h>

#include "win/inputfile.h"
#include "win/workstopcheck.h"

namespace {

using d3dx::Ref;

// One lexed item, shared by both lexers: names and strings carry text, numbers carry a double,
// braces and guids carry only their kind. End is the default kind, which the parser appends as a
// sentinel.
struct Token {
  enum Kind { Name, String, Number, OBrace, CBrace, Guid, End } kind = End;
  std::string text;
  double number = 0;
};

// ---- text files ----

bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
// Names may continue with '-' and '.', so x-1.0 lexes as one name.
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.'; }

// The lexers and the inflater give up (false) when the thread's stop is asked for: the caller
// tells that from broken data by the check's Stopped().
bool LexText(const std::string& s, size_t at, std::vector<Token>* out, win::WorkStopCheck& stop,
             size_t maxTokens = SIZE_MAX) {
  const size_t n = s.size();
  while (at < n) {
    // Going over maxTokens fails the lex, as does the stop check, tested at each step.
    if (out->size() > maxTokens || stop.Next()) return false;
    const char c = s[at];
    // Commas and semicolons only separate tokens; the parser never sees them.
    if (std::isspace(static_cast<unsigned char>(c)) || c == ',' || c == ';') {
      ++at;
    } else if (c == '#' || (c == '/' && at + 1 < n && s[at + 1] == '/')) {
      while (at < n && s[at] != '\n') ++at;
    } else if (c == '{') {
      out->push_back({Token::OBrace, {}, 0});
      ++at;
    } else if (c == '}') {
      out->push_back({Token::CBrace, {}, 0});
      ++at;
    } else if (c == '<') {
      const size_t end = s.find('>', at);
      if (end == std::string::npos) return false;
      // A guid keeps its text between the angle brackets; an unclosed one fails the lex.
      out->push_back({Token::Guid, s.substr(at + 1, end - at - 1), 0});
      at = end + 1;
    } else if (c == '"') {
      const size_t end = s.find('"', at + 1);
      if (end == std::string::npos) return false;
      // A string runs to the next quote, with no escapes.
      out->push_back({Token::String, s.substr(at + 1, end - at - 1), 0});
      at = end + 1;
    } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.') {
      // from_chars reads "1.5" the same under every locale the program may run in.
      const char* begin = s.data() + at + (c == '+' ? 1 : 0);
      double v = 0;
      // A leading '+' is stepped over before from_chars reads the number; a lone '-' or '.'
      // without digits fails from_chars and so the lex.
      const auto [end, ec] = std::from_chars(begin, s.data() + n, v);
      if (ec != std::errc() || end == begin) return false;
      const size_t stop = static_cast<size_t>(end - s.data());
      if (stop < n && IsNameStart(s[stop])) {  // a name that begins with digits
        size_t nameEnd = stop;
        while (nameEnd < n && IsNameChar(s[nameEnd])) ++nameEnd;
        // The name starts back at the first digit, so 2x becomes one name rather than a number and
        // a name.
        out->push_back({Token::Name, s.substr(at, nameEnd - at), 0});
        at = nameEnd;
      } else {
        out->push_back({Token::Number, {}, v});
        at = stop;
      }
    } else if (IsNameStart(c)) {
      size_t end = at;
      while (end < n && IsNameChar(s[end])) ++end;
      out->push_back({Token::Name, s.substr(at, end - at), 0});
      at = end;
    } else {
      ++at;  // punctuation of templates ([, ], ...) carries nothing we read
    }
  }
  return true;
}

// ---- binary files ----

enum : WORD {
  // Codes not listed here fall to the default case and are dropped.
  kTokenName = 1,
  kTokenString = 2,
  kTokenInteger = 3,
  kTokenGuid = 5,
  kTokenIntegerList = 6,
  kTokenFloatList = 7,
  kTokenOBrace = 10,
  kTokenCBrace = 11,
  kTokenTemplate = 31,
};

// Every read first checks Left(), so a short file fails a read instead of going past the end; it
// keeps a reference, so the string must outlive the reader.
class ByteReader {
 public:
  ByteReader(const std::string& s, size_t at) : s_(s), at_(at) {}
  bool AtEnd() const { return at_ >= s_.size(); }
  size_t Left() const { return s_.size() - at_; }
  template <typename T>
  bool Read(T* v) {
    if (Left() < sizeof(T)) return false;
    std::memcpy(v, s_.data() + at_, sizeof(T));
    at_ += sizeof(T);
    return true;
  }
  bool ReadText(DWORD count, std::string* out) {
    if (Left() < count) return false;
    out->assign(s_.data() + at_, count);
    at_ += count;
    return true;
  }
  bool Skip(size_t count) {
    if (Left() < count) return false;
    at_ += count;
    return true;
  }

 private:
  const std::string& s_;
  size_t at_;
};

// Produces the same Token stream as LexText: integer and float lists expand into one Number each,
// so the parser reads both formats alike.
bool LexBinary(const std::string& s, size_t at, bool doubles, std::vector<Token>* out, win::WorkStopCheck& stop,
               size_t maxTokens = SIZE_MAX) {
  ByteReader r(s, at);
  while (!r.AtEnd()) {
    if (out->size() > maxTokens || stop.Next()) return false;
    WORD token = 0;
    if (!r.Read(&token)) return false;
    DWORD count = 0;
    switch (token) {
      case kTokenName:
      case kTokenString: {
        std::string text;
        if (!r.Read(&count) || !r.ReadText(count, &text)) return false;
        out->push_back({token == kTokenName ? Token::Name : Token::String, std::move(text), 0});
        if (token == kTokenString && !r.Skip(2)) return false;  // the separator token after a string
        break;
      }
      case kTokenInteger: {
        DWORD v = 0;
        if (!r.Read(&v)) return false;
        // Every DWORD value fits a double exactly.
        out->push_back({Token::Number, {}, double(v)});
        break;
      }
      case kTokenGuid:
        if (!r.Skip(16)) return false;
        out->push_back({Token::Guid, {}, 0});
        break;
      case kTokenIntegerList:
      case kTokenFloatList: {
        if (!r.Read(&count)) return false;
        // Float lists use 8-byte values when the header gives 64-bit floats; integer lists always
        // use 4.
        const size_t size = token == kTokenIntegerList ? 4 : (doubles ? 8 : 4);
        if (count > r.Left() / size) return false;  // a count the file cannot hold
        for (DWORD i = 0; i < count; ++i) {
          if (stop.Next()) return false;
          double v = 0;
          if (token == kTokenIntegerList) {
            DWORD d = 0;
            // These reads cannot fail, since count was checked against the bytes left.
            r.Read(&d);
            v = d;
          } else if (doubles) {
            r.Read(&v);
          } else {
            float f = 0;
            r.Read(&f);
            v = f;
          }
          out->push_back({Token::Number, {}, v});
        }
        break;
      }
      case kTokenOBrace:
        out->push_back({Token::OBrace, {}, 0});
        break;
      case kTokenCBrace:
        out->push_back({Token::CBrace, {}, 0});
        break;
      case kTokenTemplate:
        // Emitted as a Name so the parser skips the template block as it does in text.
        out->push_back({Token::Name, "template", 0});
        break;
      default:
        break;  // separators, brackets and the type words of templates
    }
  }
  return true;
}

// ---- the model ----

struct Material {
  D3DMATERIAL8 mat{};
  // Empty when the material names no texture; MaterialBuffer then leaves the name pointer null.
  std::optional<std::string> texture;
};

// One vertex per position and normal pair, in the order the faces first use them.
struct Model {
  // positions, normals and uvs run in parallel, one entry per output vertex; indices hold three
  // per triangle and attributes one material number per triangle.
  std::vector<D3DXVECTOR3> positions;
  std::vector<D3DXVECTOR3> normals;
  std::vector<D3DXVECTOR2> uvs;
  std::vector<DWORD> indices;
  std::vector<DWORD> attributes;
  std::vector<Material> materials;
  // Set when any mesh in the file had usable normals or coordinates; meshes without them
  // contribute zeros.
  bool hasNormals = false;
  bool hasUvs = false;
};

// Bounds Frame nesting, so a deeply nested file fails instead of recursing without limit.
constexpr int kMaxDepth = 64;

// Recursive-descent reader over the token vector. The End sentinel appended in the constructor
// lets Peek and Next pass the last real token without leaving the vector. Named Material objects
// go into named_, so a later material list can refer to them by name in braces.
class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : t_(std::move(tokens)) { t_.push_back({}); }
  // Whether ParseFile gave up at the thread's stop rather than at broken data.
  bool Stopped() const { return stop_.Stopped(); }

  bool ParseFile(Model* model) {
    model_ = model;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    while (Peek().kind != Token::End) {
      if (Peek().kind == Token::Name) {
        if (!DataObject(identity, 0)) return false;
      } else if (Peek().kind == Token::OBrace) {
        if (!SkipBlock()) return false;  // a reference at the top: nothing to read
      } else {
        Next();
      }
    }
    return true;
  }

 private:
  const Token& Peek() const { return t_[at_]; }
  // Once only the sentinel is left, Next returns it without advancing, so repeated calls keep
  // returning End.
  const Token& Next() { return at_ + 1 < t_.size() ? t_[at_++] : t_.back(); }
  // Real tokens left, not counting the sentinel.
  size_t Left() const { return t_.size() - 1 - at_; }

  bool Number(double* v) {
    if (Peek().kind != Token::Number) return false;
    *v = Next().number;
    return true;
  }
  bool Float(float* v) {
    double d = 0;
    if (!Number(&d)) return false;
    *v = static_cast<float>(d);
    return true;
  }
  // A count of items that need at least `each` more tokens apiece.
  bool Count(DWORD each, DWORD* v) {
    double d = 0;
    // Refuses a count that is negative, fractional or more than the tokens left can hold at `each`
    // per item, so a bogus count cannot size a huge vector. Example: 100 vertices need 300 tokens;
    // with 250 left, 100 > 250/3 fails.
    if (!Number(&d) || d < 0 || d != std::floor(d) || d > double(Left()) / each) return false;
    *v = static_cast<DWORD>(d);
    return true;
  }
  bool Index(DWORD limit, DWORD* v) {
    double d = 0;
    // A whole number below limit, such as a face corner below the vertex count.
    if (!Number(&d) || d < 0 || d >= limit || d != std::floor(d)) return false;
    *v = static_cast<DWORD>(d);
    return true;
  }
  bool Vector(D3DXVECTOR3* v) { return Float(&v->x) && Float(&v->y) && Float(&v->z); }

  // From just after an opening brace to just after its closing one.
  bool SkipRest() {
    // Counts nested braces; reaching End before depth returns to 0 is a failure.
    for (int depth = 1; depth > 0;) {
      if (stop_.Next()) return false;
      switch (Next().kind) {
        case Token::OBrace: ++depth; break;
        case Token::CBrace: --depth; break;
        case Token::End: return false;
        default: break;
      }
    }
    return true;
  }
  bool SkipBlock() {
    if (Next().kind != Token::OBrace) return false;
    return SkipRest();
  }

  // "Type [name] { [<guid>] ..." up to and including the brace and guid.
  bool Header(std::string* type, std::string* name) {
    *type = Next().text;
    name->clear();
    if (Peek().kind == Token::Name) *name = Next().text;
    if (Next().kind != Token::OBrace) return false;
    if (Peek().kind == Token::Guid) Next();
    return true;
  }

  bool DataObject(const D3DXMATRIX& parent, int depth) {
    if (depth > kMaxDepth) return false;
    std::string type, name;
    // A template declaration, with or without a name, is skipped whole.
    if (Peek().text == "template") {
      Next();
      if (Peek().kind == Token::Name) Next();
      return SkipBlock();
    }
    if (!Header(&type, &name)) return false;
    // Only Frame, Mesh and Material are read; any other data object is skipped to its closing
    // brace.
    if (type == "Frame") return Frame(parent, depth);
    if (type == "Mesh") return Mesh(parent, depth);
    if (type == "Material") {
      Material m;
      if (!MaterialBody(&m, depth)) return false;
      // An unnamed material here is read and dropped; a repeated name replaces the earlier
      // material.
      if (!name.empty()) named_[name] = std::move(m);
      return true;
    }
    return SkipRest();
  }

  bool Frame(const D3DXMATRIX& parent, int depth) {
    D3DXMATRIX local;
    D3DXMatrixIdentity(&local);
    for (;;) {
      const Token& t = Peek();
      if (t.kind == Token::CBrace) {
        Next();
        return true;
      }
      if (t.kind == Token::End) return false;
      if (t.kind == Token::Name && t.text == "FrameTransformMatrix") {
        std::string type, name;
        if (!Header(&type, &name)) return false;
        // The 16 floats fill the matrix in memory order.
        float* m = static_cast<float*>(local);
        for (int i = 0; i < 16; ++i)
          if (!Float(&m[i])) return false;
        if (!SkipRest()) return false;
      } else if (t.kind == Token::Name) {
        // Children get local * parent, so the innermost frame applies first; a
        // FrameTransformMatrix that comes after a child does not reach that child.
        const D3DXMATRIX world = local * parent;
        if (!DataObject(world, depth + 1)) return false;
      } else if (t.kind == Token::OBrace) {
        if (!SkipBlock()) return false;
      } else {
        Next();
      }
    }
  }

  bool MaterialBody(Material* m, int depth) {
    // The file gives only rgb for specular and emissive, so their alpha is 1; ambient stays zero
    // from the member's initialiser.
    D3DXCOLOR face, specular(0, 0, 0, 1), emissive(0, 0, 0, 1);
    float power = 0;
    // Order read: face rgba, power, specular rgb, emissive rgb.
    if (!Float(&face.r) || !Float(&face.g) || !Float(&face.b) || !Float(&face.a) || !Float(&power) ||
        !Float(&specular.r) || !Float(&specular.g) || !Float(&specular.b) || !Float(&emissive.r) ||
        !Float(&emissive.g) || !Float(&emissive.b))
      return false;
    m->mat.Diffuse = face;
    m->mat.Specular = specular;
    m->mat.Emissive = emissive;
    m->mat.Power = power;
    for (;;) {
      const Token& t = Peek();
      if (t.kind == Token::CBrace) {
        Next();
        return true;
      }
      if (t.kind == Token::End || depth > kMaxDepth) return false;
      // Both spellings of the texture block are accepted.
      if (t.kind == Token::Name && (t.text == "TextureFilename" || t.text == "TextureFileName")) {
        std::string type, name;
        if (!Header(&type, &name)) return false;
        // A texture block without a string leaves the texture unset.
        if (Peek().kind == Token::String) m->texture = Next().text;
        if (!SkipRest()) return false;
      } else if (t.kind == Token::Name) {
        std::string type, name;
        if (!Header(&type, &name) || !SkipRest()) return false;
      } else {
        Next();
      }
    }
  }

  // Polygons: the corner indices of each face, each below `limit`.
  bool Faces(DWORD limit, std::vector<std::vector<DWORD>>* faces) {
    // Count(1) because each face needs at least its corner count token.
    DWORD count = 0;
    if (!Count(1, &count)) return false;
    faces->resize(count);
    for (auto& face : *faces) {
      if (stop_.Next()) return false;
      DWORD corners = 0;
      if (!Count(1, &corners)) return false;
      face.resize(corners);
      for (DWORD& i : face)
        if (!Index(limit, &i)) return false;
    }
    return true;
  }

  bool Mesh(const D3DXMATRIX& world, int depth) {
    DWORD vertexCount = 0;
    // Each vertex needs three number tokens, hence Count(3).
    if (!Count(3, &vertexCount)) return false;
    std::vector<D3DXVECTOR3> positions(vertexCount);
    for (auto& p : positions)
      if (stop_.Next() || !Vector(&p)) return false;
    std::vector<std::vector<DWORD>> faces;
    if (!Faces(vertexCount, &faces)) return false;

    std::vector<D3DXVECTOR3> normals;
    std::vector<std::vector<DWORD>> normalFaces;
    std::vector<D3DXVECTOR2> uvs;
    std::vector<DWORD> faceMaterials;
    std::vector<Material> materials;
    for (;;) {
      const Token& t = Peek();
      if (t.kind == Token::CBrace) {
        Next();
        break;
      }
      if (t.kind == Token::End) return false;
      if (t.kind != Token::Name) {
        Next();
        continue;
      }
      std::string type, name;
      if (!Header(&type, &name)) return false;
      if (type == "MeshNormals") {
        DWORD n = 0;
        if (!Count(3, &n)) return false;
        normals.resize(n);
        for (auto& v : normals)
          if (stop_.Next() || !Vector(&v)) return false;
        // Normal faces index the normals, so their corners must be below the normal count.
        if (!Faces(n, &normalFaces)) return false;
      } else if (type == "MeshTextureCoords") {
        DWORD n = 0;
        if (!Count(2, &n)) return false;
        uvs.resize(n);
        for (auto& uv : uvs)
          if (stop_.Next() || !Float(&uv.x) || !Float(&uv.y)) return false;
      } else if (type == "MeshMaterialList") {
        if (!MaterialList(&faceMaterials, &materials, depth)) return false;
        continue;  // the list has read its own closing brace
      }
      // Every other child block, and the rest of the normals and coordinates blocks, is skipped to
      // its closing brace.
      if (!SkipRest()) return false;
    }
    return Append(world, positions, faces, normals, normalFaces, uvs, faceMaterials, std::move(materials));
  }

  bool MaterialList(std::vector<DWORD>* faceMaterials, std::vector<Material>* materials, int depth) {
    DWORD count = 0, indexCount = 0;
    if (!Count(1, &count) || !Count(1, &indexCount)) return false;
    faceMaterials->resize(indexCount);
    for (DWORD& m : *faceMaterials)
      if (stop_.Next() || !Index(count ? count : 1, &m)) return false;
    for (;;) {
      const Token& t = Peek();
      if (t.kind == Token::CBrace) {
        Next();
        break;
      }
      if (t.kind == Token::End) return false;
      if (t.kind == Token::OBrace) {  // { MaterialName }
        Next();
        if (Peek().kind == Token::Name) {
          auto it = named_.find(Next().text);
          // An unknown name gets a default material, so later materials keep their numbers.
          materials->push_back(it != named_.end() ? it->second : Material{});
        }
        if (!SkipRest()) return false;
      } else if (t.kind == Token::Name) {
        std::string type, name;
        if (!Header(&type, &name)) return false;
        if (type == "Material") {
          Material m;
          if (!MaterialBody(&m, depth + 1)) return false;
          materials->push_back(std::move(m));
        } else if (!SkipRest()) {
          return false;
        }
      } else {
        Next();
      }
    }
    materials->resize(count);  // a list naming fewer materials than it counts gets plain ones
    return true;
  }

  bool Append(const D3DXMATRIX& world, const std::vector<D3DXVECTOR3>& positions,
              const std::vector<std::vector<DWORD>>& faces, const std::vector<D3DXVECTOR3>& normals,
              const std::vector<std::vector<DWORD>>& normalFaces, const std::vector<D3DXVECTOR2>& uvs,
              const std::vector<DWORD>& faceMaterials, std::vector<Material> materials) {
    Model& m = *model_;
    // Normals are used only when every face has a normal face with the same corner count;
    // otherwise this mesh's vertices get zero normals.
    bool withNormals = !normals.empty() && normalFaces.size() == faces.size();
    for (size_t f = 0; withNormals && f < faces.size(); ++f) withNormals = normalFaces[f].size() == faces[f].size();
    // Texture coordinates are indexed by position and used only when there is one for each
    // position.
    const bool withUvs = uvs.size() == positions.size() && !uvs.empty();
    m.hasNormals = m.hasNormals || withNormals;
    m.hasUvs = m.hasUvs || withUvs;
    // This mesh's material numbers are offset by the materials earlier meshes added.
    const DWORD materialBase = static_cast<DWORD>(m.materials.size());
    for (auto& mat : materials) m.materials.push_back(std::move(mat));

    std::map<std::pair<DWORD, DWORD>, DWORD> vertexOf;
    // Vertices are shared by (position, normal index) pair within this mesh only. Positions are
    // transformed by the frame matrix; normals by the matrix without translation, then
    // renormalized.
    auto vertex = [&](DWORD p, DWORD n) {
      auto [it, added] = vertexOf.emplace(std::make_pair(p, n), static_cast<DWORD>(m.positions.size()));
      if (added) {
        D3DXVECTOR3 pos, nrm(0, 0, 0);
        D3DXVec3TransformCoord(&pos, &positions[p], &world);
        if (withNormals) {
          D3DXVec3TransformNormal(&nrm, &normals[n], &world);
          D3DXVec3Normalize(&nrm, &nrm);
        }
        m.positions.push_back(pos);
        m.normals.push_back(nrm);
        m.uvs.push_back(withUvs ? uvs[p] : D3DXVECTOR2(0, 0));
      }
      return it->second;
    };
    for (size_t f = 0; f < faces.size(); ++f) {
      if (stop_.Next()) return false;
      const auto& face = faces[f];
      // The last material index stands for the faces the list leaves out.
      DWORD material = 0;
      // With two entries, faces 0 and 1 take their own, and every later face takes entry 1.
      if (!faceMaterials.empty()) material = faceMaterials[std::min(f, faceMaterials.size() - 1)];
      // A polygon of n corners becomes n-2 triangles fanned from corner 0: a quad 0,1,2,3 gives
      // (0,1,2) and (0,2,3). Faces with fewer than three corners add nothing.
      for (size_t k = 1; k + 1 < face.size(); ++k) {
        const size_t corners[3] = {0, k, k + 1};
        // Without normals, every use of a position maps to one vertex, keyed with D3DX_UNUSED_FACE
        // as its normal index.
        for (size_t c : corners)
          m.indices.push_back(vertex(face[c], withNormals ? normalFaces[f][c] : D3DX_UNUSED_FACE));
        m.attributes.push_back(materialBase + material);
      }
    }
    return true;
  }

  std::vector<Token> t_;
  size_t at_ = 0;
  Model* model_ = nullptr;
  std::map<std::string, Material> named_;
  win::WorkStopCheck stop_{"x items"};  // vertices, faces and skipped tokens alike
};

// Far above any model a layer could draw; a larger file is refused before it is read.
constexpr size_t kMaxFileBytes = size_t(128) << 20;

// Succeeds only when the whole file is read within kMaxFileBytes.
bool ReadFile(const char* path, std::string* bytes) { return win::ReadWholeFile(path, bytes, kMaxFileBytes) == 0; }

// The compressed forms: after the header a DWORD with the size of the whole file once
// expanded, then blocks of [WORD expanded size, WORD stored size, "CK", raw deflate data];
// each block may refer back into the one before it (MSZIP).
// A deflate stream may expand a thousandfold; X files expand a few times. The size a compressed
// file states once expanded is held to this many times its own size (a small file may still
// expand to kInflateAllowance), so a little file cannot grow into gigabytes before it fails.
constexpr size_t kMaxInflateRatio = 64;
constexpr size_t kInflateAllowance = 1 << 20;

bool Inflate(const std::string& file, std::string* out, win::WorkStopCheck& stop) {
  // The DWORD after the 16-byte header gives the expanded size including that header, so the body
  // to expect is total - 16.
  ByteReader r(file, 16);
  DWORD total = 0;
  if (!r.Read(&total) || total < 16) return false;
  const size_t expected = total - 16;
  // Example: a 100 KiB file may expand to 6400 KiB, while a 4 KiB file may still expand to 1 MiB.
  if (expected > std::max(file.size() * kMaxInflateRatio, kInflateAllowance)) return false;
  out->clear();
  out->reserve(expected);
  z_stream z{};
  // -MAX_WBITS selects raw deflate data without a zlib header.
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
  std::string block;
  bool ok = true;
  while (ok && !r.AtEnd() && out->size() < expected) {
    if (stop.Next()) {
      ok = false;
      break;
    }
    WORD size = 0, stored = 0;
    std::string packed;
    // stored counts the two CK bytes plus the deflate data.
    ok = r.Read(&size) && r.Read(&stored) && stored >= 2 && r.ReadText(stored, &packed) && packed.compare(0, 2, "CK") == 0;
    if (!ok) break;
    const size_t previous = std::min<size_t>(out->size(), 32768);
    // Each block starts a fresh stream but gets the last 32 KiB of output as its dictionary, so
    // back references into the previous block resolve.
    ok = inflateReset(&z) == Z_OK &&
         (previous == 0 || inflateSetDictionary(&z, reinterpret_cast<const Bytef*>(out->data() + out->size() - previous),
                                                static_cast<uInt>(previous)) == Z_OK);
    if (!ok) break;
    block.assign(size, '\0');
    z.next_in = reinterpret_cast<Bytef*>(packed.data() + 2);
    z.avail_in = static_cast<uInt>(packed.size() - 2);
    z.next_out = reinterpret_cast<Bytef*>(block.data());
    z.avail_out = size;
    const int rc = inflate(&z, Z_FINISH);
    // A block must fill exactly its stated expanded size; Z_BUF_ERROR is accepted as long as the
    // output is full.
    ok = (rc == Z_STREAM_END || rc == Z_OK || rc == Z_BUF_ERROR) && z.avail_out == 0;
    // The running total may not pass the stated size.
    ok = ok && out->size() + block.size() <= expected;
    if (ok) out->append(block);
  }
  inflateEnd(&z);
  // The whole stated size must have been produced.
  return ok && out->size() == expected;
}

// Tokens of a file: every token of a plain file takes a byte or more of it; an expanded file
// may hold this many per byte of the compressed file (a real one holds well under one), and
// none takes more, whatever its braces.
constexpr size_t kMaxTokensPerByte = 4;

// E_ABORT when the thread's stop is asked for on the way.
HRESULT Tokenize(const std::string& file, std::vector<Token>* tokens) {
  // The 16-byte header starts with "xof "; bytes 8-11 name the format and bytes 12-15 the float
  // size.
  if (file.size() < 16 || file.compare(0, 4, "xof ") != 0) return D3DXERR_INVALIDDATA;
  const std::string format = file.substr(8, 4), floats = file.substr(12, 4);
  if (floats != "0032" && floats != "0064") return D3DXERR_INVALIDDATA;
  const bool doubles = floats == "0064";
  win::WorkStopCheck stop("x tokens");
  bool ok = false;
  if (format == "txt ") {
    ok = LexText(file, 16, tokens, stop);
  } else if (format == "bin ") {
    ok = LexBinary(file, 16, doubles, tokens, stop);
  } else if (format == "tzip" || format == "bzip") {
    std::string body;
    win::WorkStopCheck blocks("x inflate", 1);  // a block expands to at most 64 KiB
    // The stop check tells an asked-for stop from broken compressed data.
    if (!Inflate(file, &body, blocks)) return blocks.Stopped() ? E_ABORT : D3DXERR_INVALIDDATA;
    // A 1 MiB compressed file may thus yield at most 4 Mi tokens.
    ok = format == "tzip" ? LexText(body, 0, tokens, stop, file.size() * kMaxTokensPerByte)
                          : LexBinary(body, 0, doubles, tokens, stop, file.size() * kMaxTokensPerByte);
  } else {
    return D3DXERR_INVALIDDATA;
  }
  // A stop during lexing gives E_ABORT rather than invalid data.
  if (stop.Stopped()) return E_ABORT;
  return ok ? S_OK : D3DXERR_INVALIDDATA;
}

// One buffer holds all records followed by their NUL-terminated texture names, and the records
// point into it, so the names live as long as the buffer. Two materials, one textured "a.bmp",
// take 2*sizeof(D3DXMATERIAL)+6 bytes.
HRESULT MaterialBuffer(const std::vector<Material>& materials, LPD3DXBUFFER* out) {
  size_t size = materials.size() * sizeof(D3DXMATERIAL);
  for (const auto& m : materials)
    if (m.texture) size += m.texture->size() + 1;
  Ref<ID3DXBuffer> buffer;
  const HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(size), buffer.Out());
  if (FAILED(hr)) return hr;
  auto* records = static_cast<D3DXMATERIAL*>(buffer->GetBufferPointer());
  char* names = reinterpret_cast<char*>(records + materials.size());
  for (size_t i = 0; i < materials.size(); ++i) {
    records[i].MatD3D = materials[i].mat;
    // A material without a texture gets a null name.
    records[i].pTextureFilename = nullptr;
    if (const auto& tex = materials[i].texture) {
      std::memcpy(names, tex->c_str(), tex->size() + 1);
      records[i].pTextureFilename = names;
      names += tex->size() + 1;
    }
  }
  buffer.CopyTo(out);
  return S_OK;
}

}  // namespace

// Reads and tokenizes the file and parses it into a Model. It then creates the mesh with a normal
// and one texture set only where the model has them, and fills vertices, indices and attributes.
// Adjacency and materials are built before anything is handed out.
HRESULT D3DXLoadMeshFromX(LPCSTR pFilename, DWORD Options, IDirect3DDevice8* pDevice, LPD3DXBUFFER* ppAdjacency,
                          LPD3DXBUFFER* ppMaterials, DWORD* pNumMaterials, LPD3DXMESH* ppMesh) {
  if (!pFilename || !pDevice || !ppMesh) return D3DERR_INVALIDCALL;
  *ppMesh = nullptr;
  // Outputs are cleared first, so every failure leaves them null or 0.
  if (ppAdjacency) *ppAdjacency = nullptr;
  if (ppMaterials) *ppMaterials = nullptr;
  if (pNumMaterials) *pNumMaterials = 0;

  std::string file;
  if (!ReadFile(pFilename, &file)) return E_FAIL;
  Model model;
  // bad_alloc from lexing or parsing becomes E_OUTOFMEMORY.
  try {
    std::vector<Token> tokens;
    HRESULT hr = Tokenize(file, &tokens);
    if (FAILED(hr)) return hr;
    // The file bytes are dropped once tokenized, since only the tokens are needed from here on.
    file.clear();
    Parser parser(std::move(tokens));
    if (!parser.ParseFile(&model)) return parser.Stopped() ? E_ABORT : D3DXERR_INVALIDDATA;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // A file that yields no triangle is refused.
  if (model.attributes.empty()) return D3DXERR_LOADEDMESHHASNODATA;
  // The mesh and its adjacency are made only for a load that is still wanted.
  if (win::WorkStopped("x mesh")) return E_ABORT;

  const DWORD fvf = D3DFVF_XYZ | (model.hasNormals ? D3DFVF_NORMAL : 0) | (model.hasUvs ? D3DFVF_TEX1 : 0);
  Ref<ID3DXMesh> mesh;
  // One face per attribute entry; with 16-bit indices, Create refuses a model of more than 65535
  // vertices.
  HRESULT hr = D3DXCreateMeshFVF(static_cast<DWORD>(model.attributes.size()), static_cast<DWORD>(model.positions.size()),
                                 Options, fvf, pDevice, mesh.Out());
  if (FAILED(hr)) return hr;

  BYTE* vb = nullptr;
  if (FAILED(hr = mesh->LockVertexBuffer(0, &vb))) return hr;
  // Matches the fill below: 12 bytes of position, 12 of normal, 8 of texture coordinates.
  const UINT stride = D3DXGetFVFVertexSize(fvf);
  for (size_t v = 0; v < model.positions.size(); ++v) {
    BYTE* at = vb + v * stride;
    std::memcpy(at, &model.positions[v], 12);
    at += 12;
    if (model.hasNormals) {
      std::memcpy(at, &model.normals[v], 12);
      at += 12;
    }
    if (model.hasUvs) std::memcpy(at, &model.uvs[v], 8);
  }
  mesh->UnlockVertexBuffer();

  BYTE* ib = nullptr;
  if (FAILED(hr = mesh->LockIndexBuffer(0, &ib))) return hr;
  // Index width follows the caller's options, the same bit Create used.
  const bool index32 = (Options & D3DXMESH_32BIT) != 0;
  for (size_t i = 0; i < model.indices.size(); ++i) {
    if (index32)
      reinterpret_cast<DWORD*>(ib)[i] = model.indices[i];
    else
      reinterpret_cast<WORD*>(ib)[i] = static_cast<WORD>(model.indices[i]);
  }
  mesh->UnlockIndexBuffer();

  DWORD* attributes = nullptr;
  mesh->LockAttributeBuffer(0, &attributes);
  std::memcpy(attributes, model.attributes.data(), model.attributes.size() * 4);
  mesh->UnlockAttributeBuffer();

  Ref<ID3DXBuffer> adjacency, materials;
  if (ppAdjacency) {
    if (FAILED(hr = D3DXCreateBuffer(static_cast<DWORD>(model.attributes.size() * 12), adjacency.Out()))) return hr;
    // Epsilon 0 joins only corners at exactly equal positions.
    if (FAILED(hr = mesh->GenerateAdjacency(0.0f, static_cast<DWORD*>(adjacency->GetBufferPointer())))) return hr;
  }
  if (ppMaterials && FAILED(hr = MaterialBuffer(model.materials, materials.Out()))) return hr;

  // Results are handed out only once everything has succeeded; on an earlier return the Refs
  // release them.
  if (ppAdjacency) adjacency.CopyTo(ppAdjacency);
  if (ppMaterials) materials.CopyTo(ppMaterials);
  if (pNumMaterials) *pNumMaterials = static_cast<DWORD>(model.materials.size());
  mesh.CopyTo(ppMesh);
  return S_OK;
}
