#include "engine/render/Renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshClusters.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shaders.h"
#include "engine/render/SkyDome.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace eng {
namespace {

struct Vertex {
  float position[3];
  float normal[3];
  uint8_t color[4];
};

struct Instance {
  float model[16];
  float color[4];
};

// A vertex of the merged batch: in world space, with its instance's colour applied.
struct MergedVertex {
  float position[3];
  float normal[3];
  float color[4];
};

struct PictureVertex {
  float position[2];
  float uv[2];
  float color[4];
};

constexpr GLuint kInstanceAttrib = 3;  // model columns 3..6, colour 7
constexpr float kNearestMinArea = 64 * 64;  // pixels; see TexelForPixel
// Meshes of this many indices at most may join the merged batch (see
// Renderer::SetMergesSmallMeshes); larger ones stay instanced.
constexpr size_t kMergedMaxIndices = 3072;

GLuint Compile(GLenum type, const char* body, bool es, const char* what) {
  std::string source = std::string(es ? "#version 300 es\n" : "#version 330 core\n") + body;
  GLuint s = glCreateShader(type);
  const char* text = source.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    Log::Error(std::string("renderer: ") + what + " shader does not compile: " + log);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

GLuint Link(const char* vertex, const char* fragment, bool es, const char* what) {
  GLuint vs = Compile(GL_VERTEX_SHADER, vertex, es, what);
  GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, es, what);
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    Log::Error(std::string("renderer: ") + what + " program does not link: " + log);
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

Vec3 Sane(Vec3 v, Vec3 fallback) {
  if (!IsFinite(v)) return fallback;
  return glm::clamp(v, Vec3(0), Vec3(1));
}

// True when a picture quad lies texel for pixel: an upright rectangle on
// whole pixels showing as many texels as it covers pixels, from a whole texel
// on. Every pixel centre then falls on a texel centre, where nearest sampling
// reads what filtered sampling would, at a fraction of a software rasteriser's
// cost.
bool TexelForPixel(const std::array<Vec2, 4>& corners, const Rect& uv, int width, int height) {
  auto whole = [](float v) { return std::fabs(v - std::round(v)) < 1e-3f; };
  const Vec2 topLeft = corners[0], bottomRight = corners[2];
  if (corners[1] != Vec2(bottomRight.x, topLeft.y) || corners[3] != Vec2(topLeft.x, bottomRight.y)) return false;
  if (!whole(topLeft.x) || !whole(topLeft.y) || !whole(bottomRight.x) || !whole(bottomRight.y)) return false;
  const float texelsX = uv.width * static_cast<float>(width), texelsY = uv.height * static_cast<float>(height);
  return whole(uv.x * static_cast<float>(width)) && whole(uv.y * static_cast<float>(height)) &&
         std::fabs(texelsX - (bottomRight.x - topLeft.x)) < 1e-3f && std::fabs(texelsY - (bottomRight.y - topLeft.y)) < 1e-3f;
}

// Appends one instance of a small mesh to the merged batch: positions and
// normals in world space as the mesh program would make them, the instance's
// colour applied, and a mirroring instance's triangles turned round so that
// every one faces as the batch's winding expects.
void AppendMerged(const std::vector<Vertex>& vertices, const std::vector<uint32_t>& indices, const Mat4& model,
                  Vec4 color, bool mirrored, std::vector<MergedVertex>& outVertices, std::vector<uint32_t>& outIndices) {
  const uint32_t base = static_cast<uint32_t>(outVertices.size());
  const glm::mat3 m3(model);
  // Dividing by the squared axis scales turns the model matrix into its inverse transpose.
  const Vec3 s2 = glm::max(Vec3(glm::dot(m3[0], m3[0]), glm::dot(m3[1], m3[1]), glm::dot(m3[2], m3[2])), Vec3(1e-12f));
  for (const Vertex& v : vertices) {
    const Vec3 p = Vec3(model * Vec4(v.position[0], v.position[1], v.position[2], 1));
    const Vec3 n = SafeNormalize(m3 * (Vec3(v.normal[0], v.normal[1], v.normal[2]) / s2));
    MergedVertex& out = outVertices.emplace_back();
    for (int k = 0; k < 3; ++k) out.position[k] = p[k], out.normal[k] = n[k];
    for (int k = 0; k < 4; ++k) out.color[k] = static_cast<float>(v.color[k]) / 255.0f * color[k];
  }
  for (size_t t = 0; t + 2 < indices.size(); t += 3) {
    outIndices.push_back(base + indices[t]);
    outIndices.push_back(base + indices[t + (mirrored ? 2 : 1)]);
    outIndices.push_back(base + indices[t + (mirrored ? 1 : 2)]);
  }
}

bool FiniteMatrix(const Mat4& m) {
  float sum = 0;  // any NaN or inf poisons the sum
  for (int c = 0; c < 4; ++c) sum += m[c][0] + m[c][1] + m[c][2] + m[c][3];
  return std::isfinite(sum);
}

// True when `queue` would draw exactly what `still` drew on a screen of the same size.
bool SameStill(const std::vector<std::pair<PictureDraw, uint32_t>>& still, int width, int height,
               const std::vector<PictureDraw>& queue, const Screen& screen) {
  if (still.size() != queue.size() || width != screen.width || height != screen.height) return false;
  auto sameRect = [](const Rect& a, const Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
  };
  for (size_t i = 0; i < queue.size(); ++i) {
    const PictureDraw &a = still[i].first, &b = queue[i];
    if (a.picture != b.picture || (b.picture && b.picture->revision != still[i].second)) return false;
    if (!sameRect(a.rect, b.rect) || !sameRect(a.uv, b.uv) || a.color != b.color || a.hasCorners != b.hasCorners)
      return false;
    if (a.hasCorners && a.corners != b.corners) return false;
  }
  return true;
}

}  // namespace

struct Renderer::Gpu {
  bool es = false;
  bool software = false;  // a CPU rasteriser (Mesa's llvmpipe and the like)
  bool warmedUp = false;  // WarmUp has run on this context
  GLuint meshProgram = 0, skyProgram = 0, pictureProgram = 0, copyProgram = 0;
  GLuint skyVao = 0, skyVertices = 0, skyIndices = 0;
  GLsizei skyIndexCount = 0;
  std::vector<SkyDome::Band> skyBands;
  GLuint instanceBuffer = 0;
  // The merged batch: small meshes' instances written out in world space.
  bool mergeSmallMeshes = false;
  GLuint mergedVao = 0, mergedVertices = 0, mergedIndices = 0;
  size_t mergedVertexCapacity = 0, mergedIndexCapacity = 0;  // bytes allocated
  std::vector<MergedVertex> mergedVertexData;
  std::vector<uint32_t> mergedIndexData;
  GLuint pictureVao = 0, pictureBuffer = 0;
  GLuint whiteTexture = 0;
  GLuint nearestSampler = 0;  // for pictures drawn texel for pixel
  // The offscreen target of a 3D view drawn below the screen's resolution.
  GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;
  int sceneWidth = 0, sceneHeight = 0;
  bool sceneTargetFailed = false;  // incomplete here: the view is drawn at full size
  GLint maxTexture = 2048;
  struct {
    GLint viewProjection, cameraPosition, toLight, lightColor, ambientSky, ambientGround, rimColor, rimStrength,
        fogDensity, fogColor, sunColor, sunGlow;
  } mesh{};
  struct {
    GLint rotationProjection, zenith, horizon, ground, toLight, sunColor, sunGlow;
  } sky{};
  GLint pictureScreen = -1, pictureTexture = -1;
  GLint copyScreen = -1, copyTexture = -1;

  struct GpuMesh {
    std::weak_ptr<const Mesh> source;
    GLuint vao = 0, vertices = 0, indices = 0;
    GLsizei indexCount = 0;
    Vec3 centre{0};
    float radius = 0;
    bool usable = false;
    GpuMesh* lod = nullptr;  // the cheaper stand-in, if the mesh names a usable one
    float lodDistance = 0;   // metres at a 60-degree field of view
    bool twoSided = false;
    // Large meshes (the ground, scattered scenery) keep their triangles in
    // spatial clusters, contiguous in the index buffer, so a camera draws only
    // the clusters in its view. Empty for small meshes.
    std::vector<MeshCluster> clusters;
    // Small meshes keep their vertices and triangles here too, for the merged batch.
    std::vector<Vertex> cpuVertices;
    std::vector<uint32_t> cpuIndices;
  };
  std::unordered_map<uint64_t, GpuMesh> meshes;
  struct Texture {
    std::weak_ptr<const Picture> source;
    GLuint id = 0;
    uint32_t revision = 0;  // the picture's revision when uploaded
  };
  std::unordered_map<const Picture*, Texture> textures;
  uint64_t frames = 0;

  // Per-frame scratch, kept to avoid reallocating.
  struct Item {
    Mat4 model;
    Vec4 color;
    GpuMesh* mesh;  // the detailed mesh; a camera may draw mesh->lod instead
    uint32_t layerBit;
    Vec3 centre;
    float radius;
    bool mirrored;
    bool transparent;
  };
  std::vector<Item> items;
  struct Visible {
    uint64_t key;
    float distance;
    const Item* item;
    GpuMesh* mesh;  // what this camera draws for the item
  };
  std::vector<Visible> visible;
  std::vector<Instance> instances;
  std::vector<PictureVertex> pictureVertices;
  struct PictureQuad {
    PictureVertex corners[4];
    uint32_t run;  // the draw call it joins
  };
  std::vector<PictureQuad> pictureQuads;
  std::unordered_set<std::string> warned;

  void WarnOnce(const std::string& text) {
    if (warned.insert(text).second) Log::Warning("renderer: " + text);
  }

  GpuMesh* Upload(const std::shared_ptr<const Mesh>& mesh);
  void UploadSkyDome();
  GLuint TextureFor(const std::shared_ptr<const Picture>& picture);
  /// Binds an offscreen target of `width` x `height` (made or resized as
  /// needed); false, with nothing bound, where the context cannot make one.
  bool BindSceneTarget(int width, int height);
  void Sweep();
  void Release();
};

Renderer::Gpu::GpuMesh* Renderer::Gpu::Upload(const std::shared_ptr<const Mesh>& mesh) {
  auto it = meshes.find(mesh->id.Value());
  if (it != meshes.end()) return it->second.usable ? &it->second : nullptr;
  GpuMesh& g = meshes[mesh->id.Value()];
  g.source = mesh;
  if (!mesh->IsValid() || mesh->indices.empty()) {
    WarnOnce("mesh '" + mesh->name + "' has mismatched arrays or no triangles; not drawn");
    return nullptr;
  }
  std::vector<Vertex> vs(mesh->positions.size());
  bool finite = true;
  for (size_t i = 0; i < vs.size(); ++i) {
    Vec3 p = mesh->positions[i], n = mesh->normals[i];
    Vec4 c = mesh->colors[i];
    finite = finite && IsFinite(p);
    if (!IsFinite(n)) n = Vec3(0, 1, 0);
    for (int k = 0; k < 3; ++k) vs[i].position[k] = p[k], vs[i].normal[k] = n[k];
    for (int k = 0; k < 4; ++k)
      vs[i].color[k] = static_cast<uint8_t>(std::lround(std::clamp(std::isfinite(c[k]) ? c[k] : 1.0f, 0.0f, 1.0f) * 255));
  }
  if (!finite) {
    WarnOnce("mesh '" + mesh->name + "' has non-finite positions; not drawn");
    return nullptr;
  }
  Vec3 lo, hi;
  mesh->Bounds(lo, hi);
  g.centre = (lo + hi) * 0.5f;
  g.radius = glm::length(hi - lo) * 0.5f;

  glGenVertexArrays(1, &g.vao);
  glBindVertexArray(g.vao);
  glGenBuffers(1, &g.vertices);
  glBindBuffer(GL_ARRAY_BUFFER, g.vertices);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vs.size() * sizeof(Vertex)), vs.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, color)));
  for (GLuint a = kInstanceAttrib; a < kInstanceAttrib + 5; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribDivisor(a, 1);
  }
  std::vector<uint32_t> indices = ClusterTriangles(*mesh, g.clusters);
  glGenBuffers(1, &g.indices);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.indices);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
               GL_STATIC_DRAW);
  glBindVertexArray(0);
  g.indexCount = static_cast<GLsizei>(mesh->indices.size());
  g.twoSided = mesh->twoSided;
  if (g.clusters.empty() && !g.twoSided && indices.size() <= kMergedMaxIndices) {
    g.cpuVertices = std::move(vs);
    g.cpuIndices = std::move(indices);
  }
  g.usable = true;
  // The stand-in is uploaded now too; `g` stays put, as unordered_map nodes do not move.
  // A chain that leads back to this mesh ends here (its entry already exists).
  if (mesh->lod && mesh->lod.get() != mesh.get() && std::isfinite(mesh->lodDistance) && mesh->lodDistance > 0) {
    g.lod = Upload(mesh->lod);
    g.lodDistance = mesh->lodDistance;
  }
  return &g;
}

void Renderer::Gpu::UploadSkyDome() {
  const SkyDome dome = BuildSkyDome();
  skyBands = dome.bands;
  const std::vector<Vec3>& directions = dome.directions;
  const std::vector<uint32_t>& indices = dome.indices;
  glGenVertexArrays(1, &skyVao);
  glBindVertexArray(skyVao);
  glGenBuffers(1, &skyVertices);
  glBindBuffer(GL_ARRAY_BUFFER, skyVertices);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(directions.size() * sizeof(Vec3)), directions.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vec3), nullptr);
  glGenBuffers(1, &skyIndices);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, skyIndices);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
               GL_STATIC_DRAW);
  glBindVertexArray(0);
  skyIndexCount = static_cast<GLsizei>(indices.size());
}

GLuint Renderer::Gpu::TextureFor(const std::shared_ptr<const Picture>& picture) {
  if (!picture) return whiteTexture;
  auto it = textures.find(picture.get());
  // A dead entry at a reused address belongs to a picture that is gone.
  if (it != textures.end() && it->second.source.lock() == picture) {
    Texture& t = it->second;
    if (t.revision != picture->revision) {
      // Its pixels changed in place (an atlas page): same size, new contents,
      // often in a few rows only.
      const Picture& p = *picture;
      int top = 0, bottom = p.height;
      if (t.revision == p.changedSince && p.changedTop < p.changedBottom) {
        top = std::clamp(p.changedTop, 0, p.height);
        bottom = std::clamp(p.changedBottom, top, p.height);
      }
      glBindTexture(GL_TEXTURE_2D, t.id);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, top, p.width, bottom - top, GL_RGBA, GL_UNSIGNED_BYTE,
                      p.rgba.data() + static_cast<size_t>(top) * static_cast<size_t>(p.width) * 4);
      t.revision = p.revision;
    }
    return t.id;
  }
  if (it != textures.end()) {
    glDeleteTextures(1, &it->second.id);
    textures.erase(it);
  }
  const Picture& p = *picture;
  if (p.width <= 0 || p.height <= 0) return 0;
  if (p.width > maxTexture || p.height > maxTexture ||
      p.rgba.size() < static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * 4) {
    WarnOnce("picture '" + p.name + "' has a bad size or too few pixels; not drawn");
    return 0;
  }
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, p.width, p.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  textures[picture.get()] = {picture, id, p.revision};
  return id;
}

void Renderer::Gpu::Sweep() {
  for (auto& [id, g] : meshes)
    if (g.lod && g.lod->source.expired()) g.lod = nullptr;  // its entry goes below
  for (auto it = meshes.begin(); it != meshes.end();) {
    if (!it->second.source.expired()) {
      ++it;
      continue;
    }
    GpuMesh& g = it->second;
    if (g.vao) glDeleteVertexArrays(1, &g.vao);
    if (g.vertices) glDeleteBuffers(1, &g.vertices);
    if (g.indices) glDeleteBuffers(1, &g.indices);
    it = meshes.erase(it);
  }
  for (auto it = textures.begin(); it != textures.end();) {
    if (!it->second.source.expired()) {
      ++it;
      continue;
    }
    glDeleteTextures(1, &it->second.id);
    it = textures.erase(it);
  }
}

void Renderer::Gpu::Release() {
  for (auto& [id, g] : meshes) {
    if (g.vao) glDeleteVertexArrays(1, &g.vao);
    if (g.vertices) glDeleteBuffers(1, &g.vertices);
    if (g.indices) glDeleteBuffers(1, &g.indices);
  }
  meshes.clear();
  for (auto& [p, t] : textures) glDeleteTextures(1, &t.id);
  textures.clear();
  for (GLuint p : {meshProgram, skyProgram, pictureProgram, copyProgram})
    if (p) glDeleteProgram(p);
  for (GLuint v : {skyVao, pictureVao, mergedVao})
    if (v) glDeleteVertexArrays(1, &v);
  for (GLuint b : {instanceBuffer, pictureBuffer, skyVertices, skyIndices, mergedVertices, mergedIndices})
    if (b) glDeleteBuffers(1, &b);
  if (whiteTexture) glDeleteTextures(1, &whiteTexture);
  if (nearestSampler) glDeleteSamplers(1, &nearestSampler);
  if (sceneFbo) glDeleteFramebuffers(1, &sceneFbo);
  if (sceneColor) glDeleteTextures(1, &sceneColor);
  if (sceneDepth) glDeleteRenderbuffers(1, &sceneDepth);
}

bool Renderer::Gpu::BindSceneTarget(int width, int height) {
  if (sceneTargetFailed) return false;
  if (!sceneFbo) {
    glGenFramebuffers(1, &sceneFbo);
    glGenTextures(1, &sceneColor);
    glGenRenderbuffers(1, &sceneDepth);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
  if (width == sceneWidth && height == sceneHeight) return true;
  glBindTexture(GL_TEXTURE_2D, sceneColor);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
  sceneWidth = width, sceneHeight = height;
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    WarnOnce("the offscreen target of the 3D view is incomplete here; drawing it at full size");
    sceneTargetFailed = true;
    return false;
  }
  return true;
}

Renderer::Renderer() = default;
// Without a current context GL objects cannot be freed here; ReleaseGpu does that.
Renderer::~Renderer() = default;

Renderer* Renderer::Install(World& world, PresentFunction present, FrameFunction frameDrawn) {
  Renderer* r = world.GetModule<Renderer>();
  // A failed attach leaves the module in place, drawing nothing: the world
  // has no way to remove a module, and its frame list must never dangle.
  if (!r) r = &world.AddModule(std::make_unique<Renderer>());
  return r->Attach(std::move(present), std::move(frameDrawn)) ? r : nullptr;
}

bool Renderer::Attach(PresentFunction present, FrameFunction frameDrawn) {
  ReleaseGpu();
  present_ = std::move(present);
  frameDrawn_ = std::move(frameDrawn);
  int version = epoxy_gl_version();
  bool es = !epoxy_is_desktop_gl();
  if (version < 30 || (!es && version < 33)) {
    present_ = {};
    frameDrawn_ = {};
    Log::Error("renderer: needs an OpenGL 3.3 or OpenGL ES 3.0 context; found version " + std::to_string(version));
    return false;
  }
  auto g = std::make_unique<Gpu>();
  g->es = es;
  g->meshProgram = Link(shaders::kMeshVertex, shaders::kVertexColorFragment, es, "mesh");
  g->skyProgram = Link(shaders::kSkyVertex, shaders::kVertexColorFragment, es, "sky");
  g->pictureProgram = Link(shaders::kPictureVertex, shaders::kPictureFragment, es, "picture");
  g->copyProgram = Link(shaders::kPictureVertex, shaders::kCopyFragment, es, "copy");
  if (!g->meshProgram || !g->skyProgram || !g->pictureProgram || !g->copyProgram) {
    g->Release();
    present_ = {};
    frameDrawn_ = {};
    return false;
  }
  auto loc = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
  GLuint m = g->meshProgram;
  g->mesh = {loc(m, "uViewProjection"), loc(m, "uCameraPosition"), loc(m, "uToLight"),     loc(m, "uLightColor"),
             loc(m, "uAmbientSky"),     loc(m, "uAmbientGround"),  loc(m, "uRimColor"),    loc(m, "uRimStrength"),
             loc(m, "uFogDensity"),     loc(m, "uFogColor"),       loc(m, "uSunColor"),    loc(m, "uSunGlow")};
  GLuint s = g->skyProgram;
  g->sky = {loc(s, "uRotationProjection"), loc(s, "uZenith"),   loc(s, "uHorizon"), loc(s, "uGround"),
            loc(s, "uToLight"),           loc(s, "uSunColor"), loc(s, "uSunGlow")};
  g->pictureScreen = loc(g->pictureProgram, "uScreen");
  g->pictureTexture = loc(g->pictureProgram, "uTexture");
  g->copyScreen = loc(g->copyProgram, "uScreen");
  g->copyTexture = loc(g->copyProgram, "uTexture");

  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &g->maxTexture);
  g->UploadSkyDome();
  glGenBuffers(1, &g->instanceBuffer);

  // The merged batch's vertices carry no instance data: the instance
  // attributes read constants (an identity matrix, white) while it draws.
  glGenVertexArrays(1, &g->mergedVao);
  glBindVertexArray(g->mergedVao);
  glGenBuffers(1, &g->mergedVertices);
  glBindBuffer(GL_ARRAY_BUFFER, g->mergedVertices);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MergedVertex), reinterpret_cast<void*>(offsetof(MergedVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MergedVertex), reinterpret_cast<void*>(offsetof(MergedVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(MergedVertex), reinterpret_cast<void*>(offsetof(MergedVertex, color)));
  glGenBuffers(1, &g->mergedIndices);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g->mergedIndices);
  glBindVertexArray(0);

  glGenVertexArrays(1, &g->pictureVao);
  glBindVertexArray(g->pictureVao);
  glGenBuffers(1, &g->pictureBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, g->pictureBuffer);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(PictureVertex), reinterpret_cast<void*>(offsetof(PictureVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(PictureVertex), reinterpret_cast<void*>(offsetof(PictureVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(PictureVertex), reinterpret_cast<void*>(offsetof(PictureVertex, color)));
  glBindVertexArray(0);

  const uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &g->whiteTexture);
  glBindTexture(GL_TEXTURE_2D, g->whiteTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glGenSamplers(1, &g->nearestSampler);
  glSamplerParameteri(g->nearestSampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glSamplerParameteri(g->nearestSampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glSamplerParameteri(g->nearestSampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(g->nearestSampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

  const std::string name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  std::string shown = name;
#ifdef __EMSCRIPTEN__
  // WebGL names itself only; the browser tells the device underneath apart.
  char device[256] = {};
  EM_ASM({
    const info = GLctx.getExtension("WEBGL_debug_renderer_info");
    const name = info ? GLctx.getParameter(info.UNMASKED_RENDERER_WEBGL) : "";
    if (name) stringToUTF8(String(name), $0, $1);
  }, device, static_cast<int>(sizeof device));
  if (device[0]) shown = name + " on " + device;
#endif
  for (const char* soft : {"llvmpipe", "softpipe", "SwiftShader", "Software"})
    if (name.find(soft) != std::string::npos) g->software = true;
  // SwiftShader sets each instance of an instanced draw up as a draw of its
  // own: a crowd of small meshes costs it far more drawn that way than as
  // one batch written out on the CPU.
  g->mergeSmallMeshes = shown.find("SwiftShader") != std::string::npos;
  Log::Info("renderer: " + shown + ", GL " + reinterpret_cast<const char*>(glGetString(GL_VERSION)) +
            (g->software ? " (software rasteriser)" : "") + (g->mergeSmallMeshes ? ", small meshes merged" : ""));
  gpu_ = std::move(g);
  return true;
}

void Renderer::ReleaseGpu() {
  present_ = {};  // both usually refer to the window being closed
  frameDrawn_ = {};
  presentPending_ = false;
  if (!gpu_) return;
  gpu_->Release();
  gpu_.reset();
}

bool Renderer::IsEs() const { return gpu_ && gpu_->es; }

bool Renderer::IsSoftware() const { return gpu_ && gpu_->software; }

void Renderer::SetMergesSmallMeshes(bool on) {
  if (gpu_) gpu_->mergeSmallMeshes = on;
}

bool Renderer::MergesSmallMeshes() const { return gpu_ && gpu_->mergeSmallMeshes; }

void Renderer::Preload(const std::shared_ptr<const Mesh>& mesh) {
  if (!gpu_) return;
  // The thinner versions too, so lowering the detail later uploads nothing mid-game.
  const std::shared_ptr<const Mesh>* m = &mesh;
  for (int step = 0; step < 3 && *m; ++step, m = &(*m)->sparser)
    if (!(*m)->indices.empty()) gpu_->Upload(*m);
}

void Renderer::Preload(const std::shared_ptr<const Picture>& picture) {
  if (gpu_ && picture) gpu_->TextureFor(picture);
}

void Renderer::WarmUp() {
  if (!gpu_ || gpu_->warmedUp) return;
  Gpu& g = *gpu_;
  g.warmedUp = true;
  // A triangle of a few pixels in the bottom-left corner, in clip space.
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "warm-up";
  mesh->positions = {Vec3(-1, -1, 0.5f), Vec3(-0.99f, -1, 0.5f), Vec3(-1, -0.99f, 0.5f)};
  mesh->normals.assign(3, Vec3(0, 1, 0));
  mesh->colors.assign(3, Vec4(1));
  mesh->indices = {0, 2, 1};
  Gpu::GpuMesh* gm = g.Upload(mesh);
  const Mat4 identity(1);
  if (gm) {
    Instance one{};
    std::memcpy(one.model, &identity[0][0], sizeof one.model);
    for (float& c : one.color) c = 0.5f;
    glBindBuffer(GL_ARRAY_BUFFER, g.instanceBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof one, &one, GL_STREAM_DRAW);
    glUseProgram(g.meshProgram);
    glUniformMatrix4fv(g.mesh.viewProjection, 1, GL_FALSE, &identity[0][0]);
    glBindVertexArray(gm->vao);
    for (GLuint c = 0; c < 4; ++c)
      glVertexAttribPointer(kInstanceAttrib + c, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                            reinterpret_cast<void*>(c * sizeof(float) * 4));
    glVertexAttribPointer(kInstanceAttrib + 4, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          reinterpret_cast<void*>(offsetof(Instance, color)));
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_CULL_FACE);
    for (bool seeThrough : {false, true}) {
      if (seeThrough) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      } else {
        glDisable(GL_BLEND);
      }
      glDepthMask(seeThrough ? GL_FALSE : GL_TRUE);
      glDrawElementsInstanced(GL_TRIANGLES, 3, GL_UNSIGNED_INT, nullptr, 1);
    }
    glDisable(GL_BLEND);
    // The sky: no depth test or write.
    glUseProgram(g.skyProgram);
    glUniformMatrix4fv(g.sky.rotationProjection, 1, GL_FALSE, &identity[0][0]);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glBindVertexArray(g.skyVao);
    glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, nullptr);
  }
  // Pictures, blended: a linearly filtered picture and a texel-for-pixel one.
  auto picture = std::make_shared<Picture>();
  picture->width = picture->height = 1;
  picture->rgba.assign(4, 255);
  if (GLuint texture = g.TextureFor(picture)) {
    const PictureVertex corner[3] = {{{0, 0}, {0, 0}, {1, 1, 1, 0.5f}}, {{2, 0}, {1, 0}, {1, 1, 1, 0.5f}},
                                     {{0, 2}, {0, 1}, {1, 1, 1, 0.5f}}};
    glUseProgram(g.pictureProgram);
    glUniform2f(g.pictureScreen, 1280, 720);  // any size: the triangle lands in a corner
    glUniform1i(g.pictureTexture, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(g.pictureVao);
    glBindBuffer(GL_ARRAY_BUFFER, g.pictureBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof corner, corner, GL_STREAM_DRAW);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindTexture(GL_TEXTURE_2D, texture);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindTexture(GL_TEXTURE_2D, g.whiteTexture);
    glBindSampler(0, g.nearestSampler);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindSampler(0, 0);
  }
  glBindVertexArray(0);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
}

void Renderer::PresentPending() {
  if (!presentPending_) return;
  presentPending_ = false;
  Present();
}

void Renderer::Present() {
  if (!present_) return;
  const auto start = std::chrono::steady_clock::now();
  present_();
  presentMicros_ = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

void Renderer::SetSceneQuality(SceneQuality quality) {
  fixedQuality_ = quality;
  auto_ = false;
}

void Renderer::SetAutoQuality(const QualityController& controller) {
  controller_ = controller;
  auto_ = true;
}

void Renderer::FrameShownAfter(double intervalMs) {
  shownIntervals_ = true;
  shownMs_ = intervalMs;
}

SceneQuality Renderer::CurrentSceneQuality() const {
  SceneQuality q = fixedQuality_;
  if (auto_) q = {controller_.Current().scale, controller_.Current().sceneryDetail};
  q.scale = std::isfinite(q.scale) ? std::clamp(q.scale, 0.25f, 1.0f) : 1.0f;
  q.sceneryDetail = std::clamp(q.sceneryDetail, 0, 2);
  return q;
}

double Renderer::FrameMsForQuality(const World& world) const {
  double micros = world.LastFrameMicros();
  if (gpu_ && !gpu_->software) micros -= presentMicros_;
  return std::max(micros, 0.0) / 1000.0;
}

Vec3 Renderer::FogColor() const {
  const RenderSettings d;
  return settings_.fogMatchesHorizon ? Sane(settings_.skyHorizon, d.skyHorizon) : Sane(settings_.fogColor, d.fogColor);
}

Vec3 Renderer::SkyColor(Vec3 direction) const {
  const RenderSettings def;
  const RenderSettings& s = settings_;
  Vec3 d = SafeNormalize(direction);
  if (d == Vec3(0)) return FogColor();
  Vec3 zenith = Sane(s.skyZenith, def.skyZenith), horizon = Sane(s.skyHorizon, def.skyHorizon);
  Vec3 ground = Sane(s.skyGround, def.skyGround);
  Vec3 c = d.y >= 0 ? glm::mix(horizon, zenith, std::sqrt(d.y)) : glm::mix(horizon, ground, std::min(-d.y * 4, 1.0f));
  Vec3 toLight = -SafeNormalize(s.lightDirection);
  float sun = std::max(glm::dot(d, toLight), 0.0f);
  float s8 = std::pow(sun, 8.0f);
  float glow = std::isfinite(s.sunGlow) ? std::clamp(s.sunGlow, 0.0f, 4.0f) : def.sunGlow;
  c += Sane(s.sunColor, def.sunColor) * (s8 * 0.35f + std::pow(s8, 4.0f) * 0.65f) * glow;
  return glm::min(c, Vec3(1));
}

void Renderer::Render(World& world) {
  if (!gpu_) return;
  // The automatic quality hears the last frame's time once per frame, before
  // this frame's present starts (the present a GPU made last frame is known by now).
  if (auto_ && world.GetClock().frameCount != frameSeen_) {
    frameSeen_ = world.GetClock().frameCount;
    const double shown = std::exchange(shownMs_, std::numeric_limits<double>::quiet_NaN());
    const bool changed = world.GetClock().frameCount > 1 &&
                         (shownIntervals_ ? controller_.FeedShown(shown, FrameMsForQuality(world))
                                          : controller_.Feed(FrameMsForQuality(world)));
    if (changed) {
      char line[128];
      std::snprintf(line, sizeof line, "renderer: 3D view at %d%% of the screen, scenery detail %d (frame p95 %.1f ms)",
                    static_cast<int>(std::lround(controller_.Current().scale * 100)), controller_.Current().sceneryDetail,
                    controller_.LastWindowP95());
      Log::Info(line);
    }
  }
  PresentPending();
  Gpu& g = *gpu_;
  const Screen& screen = world.GetScreen();
  const int screenWidth = std::max(screen.width, 1), screenHeight = std::max(screen.height, 1);
  // The game's screen may be a band of the window: black around it, and every
  // camera's clear and draw kept inside it.
  int ox = screen.left, oy = screen.bottom;
  bool banded = screen.Banded() || ox != 0 || oy != 0;
  if (banded) {
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);

  std::vector<Camera*> cameras;
  for (Camera* c : world.FindAll<Camera>())
    if (c->IsActiveAndEnabled()) cameras.push_back(c);
  std::stable_sort(cameras.begin(), cameras.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  if (cameras.empty()) {
    noCamera_ = true;  // EndFrame clears, unless the frame stands still
    return;
  }

  // Below full resolution the cameras draw into the offscreen target, at the
  // scale of the screen, which is then stretched over the screen's band.
  const SceneQuality quality = CurrentSceneQuality();
  int w = screenWidth, h = screenHeight;
  GLint screenFramebuffer = 0;
  bool offscreen = false;
  if (quality.scale < 1) {
    const int tw = std::max(1, static_cast<int>(std::lround(static_cast<float>(screenWidth) * quality.scale)));
    const int th = std::max(1, static_cast<int>(std::lround(static_cast<float>(screenHeight) * quality.scale)));
    if (tw < screenWidth || th < screenHeight) {
      glGetIntegerv(GL_FRAMEBUFFER_BINDING, &screenFramebuffer);
      glDisable(GL_SCISSOR_TEST);
      offscreen = g.BindSceneTarget(tw, th);
      if (offscreen) w = tw, h = th, ox = oy = 0, banded = false;
      else glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(screenFramebuffer));
    }
  }
  sceneTargetWidth_ = w, sceneTargetHeight_ = h;
  // A camera's visible area is given in screen pixels.
  const float areaScaleX = static_cast<float>(w) / static_cast<float>(screenWidth);
  const float areaScaleY = static_cast<float>(h) / static_cast<float>(screenHeight);
  glViewport(ox, oy, w, h);

  // Gather what could be drawn once; each camera then culls its own view.
  g.items.clear();
  for (MeshRenderer* r : world.FindAll<MeshRenderer>()) {
    if (!r->IsActiveAndEnabled() || !r->visible || !r->mesh) continue;
    // Lowered detail draws the scenery's thinner versions; an empty one nothing.
    const std::shared_ptr<const Mesh>* shown = &r->mesh;
    for (int step = 0; step < quality.sceneryDetail && (*shown)->sparser; ++step) shown = &(*shown)->sparser;
    if ((*shown)->indices.empty() && shown != &r->mesh) continue;
    Gpu::GpuMesh* gm = g.Upload(*shown);
    if (!gm) continue;
    Mat4 model = r->Owner().WorldMatrix();
    if (!FiniteMatrix(model)) {
      g.WarnOnce("object '" + r->Owner().Name() + "' has a non-finite pose; not drawn");
      continue;
    }
    Vec4 color = r->color;
    for (int k = 0; k < 4; ++k) color[k] = std::isfinite(color[k]) ? std::max(color[k], 0.0f) : 1.0f;
    color.a = std::min(color.a, 1.0f);
    if (color.a <= 0) continue;
    glm::mat3 m3(model);
    float scale = std::sqrt(std::max({glm::dot(m3[0], m3[0]), glm::dot(m3[1], m3[1]), glm::dot(m3[2], m3[2])}));
    g.items.push_back({model, color, gm, 1u << r->Owner().Layer(), Vec3(model * Vec4(gm->centre, 1)),
                       gm->radius * scale, glm::determinant(m3) < 0, color.a < 0.999f});
  }

  const RenderSettings def;
  const RenderSettings& st = settings_;
  Vec3 toLight = -SafeNormalize(st.lightDirection);
  if (toLight == Vec3(0)) toLight = -glm::normalize(def.lightDirection);
  Vec3 fog = FogColor();
  float fogDensity = std::isfinite(st.fogDensity) ? std::clamp(st.fogDensity, 0.0f, 10.0f) : def.fogDensity;
  float rim = std::isfinite(st.rimStrength) ? std::clamp(st.rimStrength, 0.0f, 4.0f) : def.rimStrength;
  float glow = std::isfinite(st.sunGlow) ? std::clamp(st.sunGlow, 0.0f, 4.0f) : def.sunGlow;

  for (Camera* cam : cameras) {
    Object& eye = cam->Owner();
    Vec3 eyePos = eye.Position();
    Quat eyeRot = eye.Rotation();
    Mat4 vp = cam->Projection() * cam->View();
    if (!IsFinite(eyePos) || !IsFinite(eyeRot) || !FiniteMatrix(vp)) {
      g.WarnOnce("camera on '" + eye.Name() + "' has a non-finite pose or projection; skipped");
      continue;
    }
    // Only the visible area, when the camera names one: its pixels alone are
    // cleared and filled, and only what lies in its part of the view is sent.
    float ndcX0 = -1, ndcX1 = 1, ndcY0 = -1, ndcY1 = 1;
    Rect area = cam->visibleArea;
    area.x *= areaScaleX, area.width *= areaScaleX, area.y *= areaScaleY, area.height *= areaScaleY;
    const bool clipped = area.width > 0 && area.height > 0 && std::isfinite(area.x + area.y + area.width + area.height);
    if (clipped) {
      const int x0 = std::clamp(static_cast<int>(std::floor(area.x)), 0, w), x1 = std::clamp(static_cast<int>(std::ceil(area.XMax())), 0, w);
      const int y0 = std::clamp(static_cast<int>(std::floor(area.y)), 0, h), y1 = std::clamp(static_cast<int>(std::ceil(area.YMax())), 0, h);
      if (x1 <= x0 || y1 <= y0) continue;  // nothing of it shows
      glEnable(GL_SCISSOR_TEST);
      glScissor(ox + x0, oy + h - y1, x1 - x0, y1 - y0);  // GL counts rows from the bottom
      ndcX0 = 2.0f * static_cast<float>(x0) / static_cast<float>(w) - 1, ndcX1 = 2.0f * static_cast<float>(x1) / static_cast<float>(w) - 1;
      ndcY0 = 1 - 2.0f * static_cast<float>(y1) / static_cast<float>(h), ndcY1 = 1 - 2.0f * static_cast<float>(y0) / static_cast<float>(h);
    } else if (banded) {
      glEnable(GL_SCISSOR_TEST);
      glScissor(ox, oy, w, h);
    }
    if (cam->clear == CameraClear::SkyAndDepth) {
      glClearColor(fog.r, fog.g, fog.b, 1);
      glDepthMask(GL_TRUE);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (cam->clear == CameraClear::DepthOnly) {
      glDepthMask(GL_TRUE);
      glClear(GL_DEPTH_BUFFER_BIT);
    }

    // Frustum planes (Gribb-Hartmann) from the rows of the view-projection,
    // the sides narrowed to the visible area: lo <= x / w <= hi for each axis.
    Vec4 planes[6];
    Vec4 row[4];
    for (int i = 0; i < 4; ++i) row[i] = Vec4(vp[0][i], vp[1][i], vp[2][i], vp[3][i]);
    const float lo[3] = {ndcX0, ndcY0, -1}, hi[3] = {ndcX1, ndcY1, 1};
    for (int i = 0; i < 3; ++i) {
      planes[i * 2] = row[i] - lo[i] * row[3];
      planes[i * 2 + 1] = hi[i] * row[3] - row[i];
    }
    for (Vec4& p : planes) p /= std::max(glm::length(Vec3(p)), 1e-12f);
    // Level of detail goes by size on screen: a narrow (zoomed) view keeps detail farther out.
    // Lowered scenery detail also hands over to the cheaper stand-ins nearer.
    constexpr float kStandInsNearer[3] = {1.0f, 1.5f, 2.5f};
    const float lodScale = std::tan(glm::radians(std::clamp(cam->fieldOfView, 1.0f, 179.0f)) * 0.5f) /
                           std::tan(glm::radians(30.0f)) * kStandInsNearer[quality.sceneryDetail];

    g.visible.clear();
    auto inView = [&planes](Vec3 centre, float radius) {
      for (const Vec4& p : planes)
        if (glm::dot(Vec3(p), centre) + p.w < -radius) return false;
      return true;
    };
    // A box (world centre, world half extents along the axes) against the planes.
    auto boxInView = [&planes](Vec3 centre, Vec3 halfExtent) {
      for (const Vec4& p : planes)
        if (glm::dot(Vec3(p), centre) + p.w < -glm::dot(glm::abs(Vec3(p)), halfExtent)) return false;
      return true;
    };
    for (const Gpu::Item& it : g.items) {
      if (!(cam->cullingMask & it.layerBit)) continue;
      if (!inView(it.centre, it.radius)) continue;
      float dist = glm::length(it.centre - eyePos);
      Gpu::GpuMesh* mesh = it.mesh;
      // A few steps at most, so stand-ins that name each other cannot loop.
      for (int step = 0; step < 4 && mesh->lod && dist * lodScale > mesh->lodDistance; ++step) mesh = mesh->lod;
      // Opaque instances group by mesh and facing; see-through ones sort alone, far to near.
      uint64_t key = it.transparent ? ~0ull : (reinterpret_cast<uintptr_t>(mesh) << 1) | (it.mirrored ? 1 : 0);
      g.visible.push_back({key, dist, &it, mesh});
    }
    std::sort(g.visible.begin(), g.visible.end(), [](const Gpu::Visible& a, const Gpu::Visible& b) {
      if (a.key != b.key) return a.key < b.key;
      return a.key == ~0ull ? a.distance > b.distance : a.distance < b.distance;
    });

    struct Group {
      size_t first, count;
      float nearest;
      const Gpu::Item* item;
      Gpu::GpuMesh* mesh;
    };
    std::vector<Group> opaque, transparent;
    g.instances.resize(g.visible.size());
    for (size_t i = 0; i < g.visible.size(); ++i) {
      const Gpu::Item& it = *g.visible[i].item;
      std::memcpy(g.instances[i].model, &it.model[0][0], sizeof(float) * 16);
      std::memcpy(g.instances[i].color, &it.color[0], sizeof(float) * 4);
      if (it.transparent) {
        transparent.push_back({i, 1, g.visible[i].distance, &it, g.visible[i].mesh});
      } else if (opaque.empty() || g.visible[opaque.back().first].key != g.visible[i].key) {
        opaque.push_back({i, 1, g.visible[i].distance, &it, g.visible[i].mesh});
      } else {
        ++opaque.back().count;
      }
    }
    // Near groups first, so the depth test rejects what they hide. Large
    // clustered meshes (the ground, scattered scenery) go after the rest,
    // the widest last, whatever their centres' distance: the things standing
    // on them hide parts of them far more often than the other way round.
    std::sort(opaque.begin(), opaque.end(), [](const Group& a, const Group& b) {
      const bool largeA = !a.mesh->clusters.empty(), largeB = !b.mesh->clusters.empty();
      if (largeA != largeB) return largeB;
      return largeA ? a.item->radius < b.item->radius : a.nearest < b.nearest;
    });

    glUseProgram(g.meshProgram);
    glUniformMatrix4fv(g.mesh.viewProjection, 1, GL_FALSE, &vp[0][0]);
    glUniform3fv(g.mesh.cameraPosition, 1, &eyePos[0]);
    glUniform3fv(g.mesh.toLight, 1, &toLight[0]);
    Vec3 lightColor = Sane(st.lightColor, def.lightColor), ambSky = Sane(st.ambientSky, def.ambientSky);
    Vec3 ambGround = Sane(st.ambientGround, def.ambientGround), rimColor = Sane(st.rimColor, def.rimColor);
    Vec3 sunColor = Sane(st.sunColor, def.sunColor);
    glUniform3fv(g.mesh.lightColor, 1, &lightColor[0]);
    glUniform3fv(g.mesh.ambientSky, 1, &ambSky[0]);
    glUniform3fv(g.mesh.ambientGround, 1, &ambGround[0]);
    glUniform3fv(g.mesh.rimColor, 1, &rimColor[0]);
    glUniform1f(g.mesh.rimStrength, rim);
    glUniform1f(g.mesh.fogDensity, fogDensity);
    glUniform3fv(g.mesh.fogColor, 1, &fog[0]);
    glUniform3fv(g.mesh.sunColor, 1, &sunColor[0]);
    glUniform1f(g.mesh.sunGlow, glow);

    glBindBuffer(GL_ARRAY_BUFFER, g.instanceBuffer);
    // Orphaning the buffer lets the driver hand out fresh memory instead of waiting on the last frame.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(std::max<size_t>(g.instances.size(), 1) * sizeof(Instance)),
                 nullptr, GL_STREAM_DRAW);
    if (!g.instances.empty())
      glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(g.instances.size() * sizeof(Instance)),
                      g.instances.data());

    // One instance of a clustered mesh: runs of clusters in view, one call each.
    auto drawClusters = [&](const Gpu::Item& it, const Gpu::GpuMesh& mesh) {
      const glm::mat3 m3(it.model);
      glm::mat3 absolute;  // turns local half extents into world ones
      for (int c = 0; c < 3; ++c) absolute[c] = glm::abs(m3[c]);
      auto drawRun = [&](uint32_t first, uint32_t count) {
        glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                                reinterpret_cast<void*>(static_cast<uintptr_t>(first) * sizeof(uint32_t)), 1);
        ++drawCalls_;
        triangles_ += count / 3;
      };
      uint32_t runFirst = 0, runCount = 0;
      for (const MeshCluster& c : mesh.clusters) {
        if (boxInView(Vec3(it.model * Vec4(c.centre, 1)), absolute * c.halfExtent)) {
          if (runCount > 0 && runFirst + runCount == c.firstIndex) {
            runCount += c.indexCount;
            continue;
          }
          if (runCount > 0) drawRun(runFirst, runCount);
          runFirst = c.firstIndex, runCount = c.indexCount;
        }
      }
      if (runCount > 0) drawRun(runFirst, runCount);
    };
    auto draw = [&](const Group& grp) {
      glBindVertexArray(grp.mesh->vao);
      size_t base = grp.first * sizeof(Instance);
      for (GLuint c = 0; c < 4; ++c)
        glVertexAttribPointer(kInstanceAttrib + c, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(base + c * sizeof(float) * 4));
      glVertexAttribPointer(kInstanceAttrib + 4, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                            reinterpret_cast<void*>(base + offsetof(Instance, color)));
      // Our world is left-handed and the view flips z, so outward faces wind clockwise on screen;
      // a mirroring model matrix turns that round once more.
      glFrontFace(grp.item->mirrored ? GL_CCW : GL_CW);
      if (grp.mesh->twoSided) glDisable(GL_CULL_FACE);
      instances_ += static_cast<int>(grp.count);
      if (grp.mesh->clusters.empty() || grp.count != 1) {
        glDrawElementsInstanced(GL_TRIANGLES, grp.mesh->indexCount, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(grp.count));
        ++drawCalls_;
        triangles_ += static_cast<long long>(grp.mesh->indexCount / 3) * static_cast<long long>(grp.count);
      } else {
        drawClusters(*grp.item, *grp.mesh);
      }
      if (grp.mesh->twoSided) glEnable(GL_CULL_FACE);
    };

    if (cam->clear == CameraClear::SkyAndDepth) {
      glUseProgram(g.skyProgram);
      // The view without its translation: the dome stays centred on the eye.
      Mat4 view = cam->View();
      view[3] = Vec4(0, 0, 0, 1);
      Mat4 rotationProjection = cam->Projection() * view;
      Vec3 zenith = Sane(st.skyZenith, def.skyZenith), ground = Sane(st.skyGround, def.skyGround);
      glUniformMatrix4fv(g.sky.rotationProjection, 1, GL_FALSE, &rotationProjection[0][0]);
      glUniform3fv(g.sky.zenith, 1, &zenith[0]);
      glUniform3fv(g.sky.horizon, 1, &fog[0]);
      glUniform3fv(g.sky.ground, 1, &ground[0]);
      glUniform3fv(g.sky.toLight, 1, &toLight[0]);
      glUniform3fv(g.sky.sunColor, 1, &sunColor[0]);
      glUniform1f(g.sky.sunGlow, glow);
      // Under everything, so no depth test: what is drawn next covers it, and a
      // software rasteriser fills the open sky without reading the depth buffer.
      glDisable(GL_DEPTH_TEST);
      glDepthMask(GL_FALSE);
      glDisable(GL_CULL_FACE);
      // From the lowest band that reaches down to the sky's depth below the horizon.
      float depth = std::isfinite(st.skyDepthDegrees) ? std::clamp(st.skyDepthDegrees, 0.0f, 90.0f) : def.skyDepthDegrees;
      GLsizei first = 0;
      for (const SkyDome::Band& band : g.skyBands)
        if (band.elevation <= -depth) first = static_cast<GLsizei>(band.firstIndex);
      glBindVertexArray(g.skyVao);
      glDrawElements(GL_TRIANGLES, g.skyIndexCount - first, GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(static_cast<uintptr_t>(first) * sizeof(uint32_t)));
      ++drawCalls_;
      triangles_ += (g.skyIndexCount - first) / 3;
      glEnable(GL_CULL_FACE);
      glDepthMask(GL_TRUE);
      glEnable(GL_DEPTH_TEST);
      glUseProgram(g.meshProgram);
      if (g.software) glFlush();
    }

    // The merged batch first: small meshes, which the clustered ones go after anyway.
    if (g.mergeSmallMeshes) {
      g.mergedVertexData.clear();
      g.mergedIndexData.clear();
      const size_t kept = static_cast<size_t>(std::stable_partition(opaque.begin(), opaque.end(), [&](const Group& grp) {
                                                return grp.mesh->cpuIndices.empty();
                                              }) - opaque.begin());
      for (size_t k = kept; k < opaque.size(); ++k) {
        const Group& grp = opaque[k];
        const Gpu::GpuMesh& mesh = *grp.mesh;
        for (size_t i = grp.first; i < grp.first + grp.count; ++i) {
          const Gpu::Item& it = *g.visible[i].item;
          AppendMerged(mesh.cpuVertices, mesh.cpuIndices, it.model, it.color, it.mirrored, g.mergedVertexData,
                       g.mergedIndexData);
        }
        instances_ += static_cast<int>(grp.count);
      }
      opaque.resize(kept);
      if (!g.mergedIndexData.empty()) {
        glBindVertexArray(g.mergedVao);
        // Sub-data into a buffer kept at its largest size: no new storage each frame.
        auto upload = [](GLenum target, size_t bytes, const void* data, size_t& capacity) {
          if (bytes > capacity) {
            capacity = bytes + bytes / 2;
            glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_DYNAMIC_DRAW);
          }
          glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
        };
        glBindBuffer(GL_ARRAY_BUFFER, g.mergedVertices);
        upload(GL_ARRAY_BUFFER, g.mergedVertexData.size() * sizeof(MergedVertex), g.mergedVertexData.data(),
               g.mergedVertexCapacity);
        upload(GL_ELEMENT_ARRAY_BUFFER, g.mergedIndexData.size() * sizeof(uint32_t), g.mergedIndexData.data(),
               g.mergedIndexCapacity);
        // The instance attributes are off in this vertex array: they read these constants.
        glVertexAttrib4f(kInstanceAttrib + 0, 1, 0, 0, 0);
        glVertexAttrib4f(kInstanceAttrib + 1, 0, 1, 0, 0);
        glVertexAttrib4f(kInstanceAttrib + 2, 0, 0, 1, 0);
        glVertexAttrib4f(kInstanceAttrib + 3, 0, 0, 0, 1);
        glVertexAttrib4f(kInstanceAttrib + 4, 1, 1, 1, 1);
        glFrontFace(GL_CW);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(g.mergedIndexData.size()), GL_UNSIGNED_INT, nullptr);
        ++drawCalls_;
        triangles_ += static_cast<long long>(g.mergedIndexData.size() / 3);
        // The other groups' instance attributes are pointed into the instance buffer as they draw.
        glBindBuffer(GL_ARRAY_BUFFER, g.instanceBuffer);
        if (g.software) glFlush();
      }
    }

    for (const Group& grp : opaque) {
      draw(grp);
      // A software rasteriser starts on what it has been sent only at a flush:
      // flushing as we go lets its threads fill pixels while we send the rest.
      if (g.software) glFlush();
    }

    if (!transparent.empty()) {
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
      for (const Group& grp : transparent) draw(grp);
      glDepthMask(GL_TRUE);
      glDisable(GL_BLEND);
    }
    if (clipped || banded) glDisable(GL_SCISSOR_TEST);
  }
  if (offscreen) {
    // The view stretched over the screen's band, filtered, under the interface.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(screenFramebuffer));
    glViewport(screen.left, screen.bottom, screenWidth, screenHeight);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    const float sw = static_cast<float>(screenWidth), sh = static_cast<float>(screenHeight);
    // Pictures count rows from the top; the target's texture from the bottom.
    const PictureVertex quad[6] = {{{0, 0}, {0, 1}, {1, 1, 1, 1}},   {{sw, 0}, {1, 1}, {1, 1, 1, 1}},
                                   {{sw, sh}, {1, 0}, {1, 1, 1, 1}}, {{0, 0}, {0, 1}, {1, 1, 1, 1}},
                                   {{sw, sh}, {1, 0}, {1, 1, 1, 1}}, {{0, sh}, {0, 0}, {1, 1, 1, 1}}};
    glUseProgram(g.copyProgram);
    glUniform2f(g.copyScreen, sw, sh);
    glUniform1i(g.copyTexture, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, g.sceneColor);
    glBindSampler(0, 0);
    glBindVertexArray(g.pictureVao);
    glBindBuffer(GL_ARRAY_BUFFER, g.pictureBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    ++drawCalls_;
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    if (g.software) glFlush();
  }
  glBindVertexArray(0);
}

void Renderer::DrawPictures(World& world) {
  Gpu& g = *gpu_;
  const auto& queue = Pictures::Queue();
  if (queue.empty()) return;
  const Screen& screen = world.GetScreen();
  float w = static_cast<float>(std::max(screen.width, 1)), h = static_cast<float>(std::max(screen.height, 1));
  glViewport(screen.left, screen.bottom, static_cast<int>(w), static_cast<int>(h));
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

  // Each run is one draw call: quads of one texture and filter. A quad joins
  // the latest run of its texture and filter unless something queued after
  // that run's quads may cover its pixels (checked against the bounds of the
  // runs in between). Quads that share no pixel blend to the same colours in
  // either order, so the frame is as if drawn in queue order, in fewer calls.
  struct Run {
    GLuint texture;
    bool nearest;
    Rect bounds;       // around every quad in the run
    size_t quads = 0;
    size_t first = 0;  // its first vertex, once laid out
  };
  auto overlaps = [](const Rect& a, const Rect& b) {
    return a.x < b.XMax() && b.x < a.XMax() && a.y < b.YMax() && b.y < a.YMax();
  };
  constexpr size_t kRunsLookedBack = 32;  // bounds the work for interfaces of many textures
  std::vector<Run> runs;
  g.pictureQuads.clear();
  for (const PictureDraw& d : queue) {
    Rect r = d.rect;
    Vec4 c = d.color;
    if (!std::isfinite(r.x + r.y + r.width + r.height) || !std::isfinite(c.r + c.g + c.b + c.a)) continue;
    if (r.width == 0 || r.height == 0 || c.a <= 0) continue;
    GLuint tex = g.TextureFor(d.picture);
    if (!tex) continue;
    c = glm::clamp(c, Vec4(0), Vec4(1));
    std::array<Vec2, 4> p = d.corners;
    if (!d.hasCorners) p = {Vec2(r.x, r.y), Vec2(r.XMax(), r.y), Vec2(r.XMax(), r.YMax()), Vec2(r.x, r.YMax())};
    const Rect& t = d.uv;
    float u0 = t.x, v0 = t.y, u1 = t.XMax(), v1 = t.YMax();
    Gpu::PictureQuad quad{{{{p[0].x, p[0].y}, {u0, v0}, {c.r, c.g, c.b, c.a}},
                           {{p[1].x, p[1].y}, {u1, v0}, {c.r, c.g, c.b, c.a}},
                           {{p[2].x, p[2].y}, {u1, v1}, {c.r, c.g, c.b, c.a}},
                           {{p[3].x, p[3].y}, {u0, v1}, {c.r, c.g, c.b, c.a}}},
                          0};
    Vec2 low = glm::min(glm::min(p[0], p[1]), glm::min(p[2], p[3]));
    Vec2 high = glm::max(glm::max(p[0], p[1]), glm::max(p[2], p[3]));
    const Rect bounds{low.x, low.y, high.x - low.x, high.y - low.y};
    // Only large quads switch filters: each switch costs a draw call, and small ones save little.
    const bool nearest = !d.picture || (std::fabs(r.width * r.height) >= kNearestMinArea &&
                                        TexelForPixel(p, t, d.picture->width, d.picture->height));
    size_t join = runs.size();
    for (size_t k = runs.size(); k-- > 0 && runs.size() - k <= kRunsLookedBack;) {
      if (runs[k].texture == tex && runs[k].nearest == nearest) {
        join = k;
        break;
      }
      if (overlaps(runs[k].bounds, bounds)) break;
    }
    if (join == runs.size()) {
      runs.push_back({tex, nearest, bounds});
    } else {
      Rect& b = runs[join].bounds;
      Vec2 lo = glm::min(Vec2(b.x, b.y), low), hi = glm::max(Vec2(b.XMax(), b.YMax()), high);
      b = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    }
    ++runs[join].quads;
    quad.run = static_cast<uint32_t>(join);
    g.pictureQuads.push_back(quad);
  }
  // Lay the quads out run by run, each run's in queue order.
  size_t vertices = 0;
  for (Run& run : runs) run.first = vertices, vertices += run.quads * 6;
  g.pictureVertices.resize(vertices);
  {
    std::vector<size_t> next(runs.size());
    for (size_t k = 0; k < runs.size(); ++k) next[k] = runs[k].first;
    for (const Gpu::PictureQuad& quad : g.pictureQuads)
      for (int i : {0, 1, 2, 0, 2, 3}) g.pictureVertices[next[quad.run]++] = quad.corners[i];
  }
  if (!runs.empty()) {
    glUseProgram(g.pictureProgram);
    glUniform2f(g.pictureScreen, w, h);
    glUniform1i(g.pictureTexture, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(g.pictureVao);
    glBindBuffer(GL_ARRAY_BUFFER, g.pictureBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.pictureVertices.size() * sizeof(PictureVertex)),
                 g.pictureVertices.data(), GL_STREAM_DRAW);
    for (const Run& run : runs) {
      glBindTexture(GL_TEXTURE_2D, run.texture);
      glBindSampler(0, run.nearest ? g.nearestSampler : 0);
      glDrawArrays(GL_TRIANGLES, static_cast<GLint>(run.first), static_cast<GLsizei>(run.quads * 6));
      ++drawCalls_;
    }
    glBindSampler(0, 0);
    glBindVertexArray(0);
  }
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
}

void Renderer::EndFrame(World& world) {
  if (!gpu_) return;
  if (noCamera_) {
    noCamera_ = false;
    const Screen& screen = world.GetScreen();
    const auto& queue = Pictures::Queue();
    if (!redraw_ && SameStill(still_, stillWidth_, stillHeight_, queue, screen)) {
      drewLastFrame_ = false;
      drawCallsLastFrame_ = pictureDrawCallsLastFrame_ = instancesLastFrame_ = 0;
      trianglesLastFrame_ = 0;
      return;
    }
    still_.clear();
    for (const PictureDraw& d : queue) still_.emplace_back(d, d.picture ? d.picture->revision : 0);
    stillWidth_ = screen.width, stillHeight_ = screen.height;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else {
    still_.clear();
  }
  redraw_ = false;
  drewLastFrame_ = true;
  const int sceneDrawCalls = drawCalls_;
  DrawPictures(world);
  pictureDrawCallsLastFrame_ = drawCalls_ - sceneDrawCalls;
  if (frameDrawn_) frameDrawn_();
  if (gpu_->software) {
    // Showing the frame waits until every pixel is filled. A software
    // rasteriser fills them on its own threads, so the frame is sent now and
    // shown as the next one starts drawing, and the game's next update runs
    // meanwhile. (A GPU works on its own anyway; there it is shown at once.)
    glFlush();
    presentPending_ = true;
  } else {
    Present();
  }
  drawCallsLastFrame_ = drawCalls_;
  instancesLastFrame_ = instances_;
  trianglesLastFrame_ = triangles_;
  drawCalls_ = 0;
  instances_ = 0;
  triangles_ = 0;
  // GPU copies of meshes and pictures nobody holds any more go now and then, not every frame.
  if (++gpu_->frames % 300 == 0) gpu_->Sweep();
  // In the browser an error check waits for the GPU process to finish the
  // frame's drawing, which takes most of a frame, so it is made now and then.
#ifdef __EMSCRIPTEN__
  constexpr unsigned kFramesPerErrorCheck = 300;
#else
  constexpr unsigned kFramesPerErrorCheck = 1;
#endif
  if (gpu_->frames % kFramesPerErrorCheck == 0) {
    if (GLenum e = glGetError(); e != GL_NO_ERROR) gpu_->WarnOnce("GL error " + std::to_string(e) + " in the frames before");
  }
}

Picture Renderer::ReadPixels(int width, int height) const {
  Picture p;
  p.name = "framebuffer";
  if (!gpu_ || width <= 0 || height <= 0) return p;
  p.width = width;
  p.height = height;
  p.rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
  // GL rows run bottom to top; pictures run top to bottom.
  size_t stride = static_cast<size_t>(width) * 4;
  std::vector<unsigned char> row(stride);
  for (int y = 0; y < height / 2; ++y) {
    unsigned char* a = p.rgba.data() + static_cast<size_t>(y) * stride;
    unsigned char* b = p.rgba.data() + static_cast<size_t>(height - 1 - y) * stride;
    std::memcpy(row.data(), a, stride);
    std::memcpy(a, b, stride);
    std::memcpy(b, row.data(), stride);
  }
  return p;
}

}  // namespace eng
