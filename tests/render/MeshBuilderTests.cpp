// Mesh builders: valid arrays, unit normals, windings that agree with the
// normals, closed shapes of the right volume and size, poses and colours.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <tuple>

#include "engine/core/Log.h"
#include "engine/render/MeshBuilder.h"

using namespace eng;

namespace {

// Checks generated meshes by their geometry instead of by stored vertices: cross products against
// normals, signed volume against the solid's formula, bounds against the expected size. The
// parameterised tests rebuild their mesh from one table row each and apply the same rules to every
// shape. The separate tests after them cover poses, face masks, height functions, refused and
// clamped input, appending, colour noise, ids and validity, often by vertex index, which relies on
// shapes being appended in call order.
constexpr float kPi = 3.14159265f;
const Vec4 kRed(1, 0, 0, 1);

// Signed volume by the divergence theorem: right only for closed meshes wound to their outward normals.
float Volume(const Mesh& m) {
  // Summed in double because terms of opposite sign cancel.
  double v = 0;
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    Vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]], c = m.positions[m.indices[t + 2]];
    // The signed volume of the tetrahedron from the origin to this triangle: corners (1,0,0),
    // (0,1,0), (0,0,1) give 1/6. Triangles facing the origin subtract, so the mesh may lie
    // anywhere.
    v += glm::dot(a, glm::cross(b, c)) / 6.0;
  }
  return static_cast<float>(v);
}

Vec3 Extent(const Mesh& m) {
  Vec3 lo, hi;
  m.Bounds(lo, hi);
  return hi - lo;
}

struct ShapeCase {
  const char* name;
  std::function<void(MeshBuilder&)> build;
  bool closed;
  float volume;  // closed shapes; tessellation makes curved ones a little smaller
  // The fraction that may be missing: 0.03 on the sphere's 14.14 accepts anything down to about
  // 13.71.
  float volumeTolerance;
  Vec3 extent;
};

// A capsule's height includes its caps: radius 0.5 and height 3 leave a straight part of 2. A
// height below twice the radius gives a plain sphere, hence the extent of 1 for height 0.2. The
// height field is centred, so 0.1 * x * z runs from -2.5 to 2.5 and its extent is 5.
const ShapeCase kShapes[] = {
    {"box", [](MeshBuilder& b) { b.Box({1, 2, 3}, kRed); }, true, 6, 1e-4f, {1, 2, 3}},
    {"sphere", [](MeshBuilder& b) { b.Sphere(1.5f, kRed, {}, 32, 16); }, true, 4.0f / 3 * kPi * 3.375f, 0.03f, {3, 3, 3}},
    {"capsule", [](MeshBuilder& b) { b.Capsule(0.5f, 3, kRed, {}, 32, 8); }, true,
     kPi * 0.25f * 2 + 4.0f / 3 * kPi * 0.125f, 0.03f, {1, 3, 1}},
    {"capsuleAllCaps", [](MeshBuilder& b) { b.Capsule(0.5f, 0.2f, kRed, {}, 32, 8); }, true, 4.0f / 3 * kPi * 0.125f,
     0.03f, {1, 1, 1}},
    {"cylinder", [](MeshBuilder& b) { b.Cylinder(0.5f, 2, kRed, {}, 48); }, true, kPi * 0.25f * 2, 0.01f, {1, 2, 1}},
    {"cone", [](MeshBuilder& b) { b.Cone(1, 3, kRed, {}, 48); }, true, kPi * 3 / 3, 0.01f, {2, 3, 2}},
    {"planeGrid", [](MeshBuilder& b) { b.PlaneGrid({4, 6}, 4, 3, kRed); }, false, 0, 0, {4, 0, 6}},
    {"heightField", [](MeshBuilder& b) { b.HeightField({10, 10}, 20, 20, [](float x, float z) { return 0.1f * x * z; }, kRed); },
     false, 0, 0, {10, 5, 10}},
};

class Shapes : public testing::TestWithParam<ShapeCase> {
 protected:
  Mesh Make() {
    MeshBuilder b(GetParam().name);
    GetParam().build(b);
    // Copies the mesh out, so the result does not depend on the builder's lifetime.
    return *b.Build();
  }
};

TEST_P(Shapes, ArraysAgreeAndNormalsAreUnit) {
  Mesh m = Make();
  ASSERT_TRUE(m.IsValid());
  EXPECT_GT(m.TriangleCount(), 0u);
  for (Vec3 n : m.normals) EXPECT_NEAR(glm::length(n), 1, 1e-4f);
  for (Vec4 c : m.colors) EXPECT_EQ(c, kRed);
}

TEST_P(Shapes, EveryTriangleWindsTowardsItsNormals) {
  Mesh m = Make();
  for (size_t t = 0; t < m.indices.size(); t += 3) {
    uint32_t a = m.indices[t], b = m.indices[t + 1], c = m.indices[t + 2];
    // Points to the side from which a, b, c run counter-clockwise; its length is twice the
    // triangle's area.
    Vec3 cross = glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
    // A zero cross product has no side to compare, so the test stops here and names the triangle.
    ASSERT_GT(glm::length(cross), 0) << "degenerate triangle " << t / 3;
    // On curved shapes the three corner normals differ, so their sum stands for the face; only the
    // sign matters.
    EXPECT_GT(glm::dot(cross, m.normals[a] + m.normals[b] + m.normals[c]), 0) << "triangle " << t / 3;
  }
}

TEST_P(Shapes, ClosedShapesPointOutwardAndHoldTheirVolume) {
  Mesh m = Make();
  EXPECT_LT(glm::length(Extent(m) - GetParam().extent), 1e-3f);
  // Volume means nothing for an open surface, so grids are checked for their facing and leave
  // early.
  if (!GetParam().closed) {
    for (Vec3 n : m.normals) EXPECT_GT(n.y, 0);  // grids face up
    return;
  }
  // Valid only because these shapes are convex with the origin inside. A new closed row that
  // breaks either condition would fail here even if built correctly.
  for (size_t i = 0; i < m.positions.size(); ++i) EXPECT_GT(glm::dot(m.normals[i], m.positions[i]), 0) << i;
  float v = Volume(m);
  // Flat facets cut inside the curved surface, so the volume may fall short but not exceed the
  // formula beyond rounding.
  EXPECT_LE(v, GetParam().volume * 1.0001f);
  EXPECT_GE(v, GetParam().volume * (1 - GetParam().volumeTolerance));
}

INSTANTIATE_TEST_SUITE_P(Builders, Shapes, testing::ValuesIn(kShapes),
                         [](const testing::TestParamInfo<ShapeCase>& i) { return std::string(i.param.name); });

TEST(MeshPose, ShapesAreMovedTurnedAndScaledIntoOneMesh) {
  auto m = MeshBuilder("figure")
               .Box({1, 1, 1}, kRed)
               .Box({1, 1, 1}, Vec4(0, 1, 0, 1), {.position = {0, 5, 0}, .rotation = AngleAxis(90, kUp), .scale = {2, 1, 1}})
               .Build();
  // A box has 24 vertices, four for each of six faces, so that each face keeps its own normal. The
  // second box therefore starts at index 24.
  ASSERT_EQ(m->VertexCount(), 48u);
  // The second box: 2 m along its own x, which now runs along world -z.
  Vec3 lo(1e9f), hi(-1e9f);
  for (size_t i = 24; i < 48; ++i) {
    lo = glm::min(lo, m->positions[i]);
    hi = glm::max(hi, m->positions[i]);
    EXPECT_EQ(m->colors[i], Vec4(0, 1, 0, 1));
  }
  // Shows that scale comes before rotation: turned first, the box would be 2 long along world x
  // instead of z.
  EXPECT_LT(glm::length(lo - Vec3(-0.5f, 4.5f, -1)), 1e-4f);
  EXPECT_LT(glm::length(hi - Vec3(0.5f, 5.5f, 1)), 1e-4f);
  EXPECT_NEAR(Volume(*m), 1 + 2, 1e-3f);
}

TEST(MeshBoxFaces, OnlyTheChosenFacesAreBuiltEachFacingOut) {
  struct Case {
    uint8_t faces;
    Vec3 normal;  // the one face's outward normal, or zero for several
    size_t triangles;
  };
  // Two triangles for each chosen face; an empty mask still builds a mesh, with no triangles.
  for (Case c : {Case{kBoxTop, {0, 1, 0}, 2}, Case{kBoxBack, {0, 0, -1}, 2}, Case{kBoxLeft, {-1, 0, 0}, 2},
                 Case{kBoxFront | kBoxBack, {0, 0, 0}, 4}, Case{kBoxAllFaces, {0, 0, 0}, 12}, Case{0, {0, 0, 0}, 0}}) {
    auto m = MeshBuilder().Box({2, 2, 2}, kRed, {}, c.faces).Build();
    ASSERT_EQ(m->TriangleCount(), c.triangles) << int(c.faces);
    if (c.normal == Vec3(0)) continue;
    for (size_t i = 0; i < m->positions.size(); ++i) {
      EXPECT_EQ(m->normals[i], c.normal);
      // A box of size 2 has its faces exactly 1 from the centre.
      EXPECT_NEAR(glm::dot(m->positions[i], c.normal), 1, 1e-5f);  // on that side of the box
    }
  }
}

TEST(MeshPose, MirroringScaleKeepsFacesOutward) {
  // A negative scale on one axis reverses each triangle's winding, so the index order must be
  // reversed too or the volume comes out negative.
  auto m = MeshBuilder().Sphere(1, kRed, {.scale = {-1, 1, 2}}).Build();
  EXPECT_GT(Volume(*m), 0);
  // Volume reads no normals, so they need this check of their own.
  for (size_t i = 0; i < m->positions.size(); ++i) EXPECT_GT(glm::dot(m->normals[i], m->positions[i]), 0);
}

TEST(MeshHeightField, VerticesFollowTheFunctionAndNormalsTheSlope) {
  auto slope = [](float x, float) { return 0.5f * x; };
  auto m = MeshBuilder().HeightField({8, 4}, 8, 4, slope, kRed).Build();
  // 8 x 4 cells have 9 x 5 corners.
  EXPECT_EQ(m->VertexCount(), 9u * 5u);
  // The normal of y = f(x, z) is (-df/dx, 1, -df/dz) normalised. Border vertices are held to it as
  // well.
  Vec3 want = glm::normalize(Vec3(-0.5f, 1, 0));
  for (size_t i = 0; i < m->VertexCount(); ++i) {
    EXPECT_NEAR(m->positions[i].y, slope(m->positions[i].x, 0), 1e-5f);
    EXPECT_LT(glm::length(m->normals[i] - want), 1e-4f);
  }
}

TEST(MeshHeightField, NonFiniteHeightsCountAsZero) {
  auto m = MeshBuilder().HeightField({2, 2}, 2, 2, [](float, float) { return NAN; }, kRed).Build();
  for (Vec3 p : m->positions) EXPECT_EQ(p.y, 0);
  for (Vec3 n : m->normals) EXPECT_EQ(n, Vec3(0, 1, 0));
}

TEST(MeshBuilderInput, UnusableSizesAndPosesAppendNothingAndWarn) {
  const std::function<void(MeshBuilder&)> bad[] = {
      [](MeshBuilder& b) { b.Box({-1, 1, 1}, kRed); },
      [](MeshBuilder& b) { b.Box({1, NAN, 1}, kRed); },
      [](MeshBuilder& b) { b.Sphere(0, kRed); },
      [](MeshBuilder& b) { b.Capsule(INFINITY, 1, kRed); },
      [](MeshBuilder& b) { b.Cylinder(1, -2, kRed); },
      [](MeshBuilder& b) { b.Cone(1, 1, kRed, {.position = {NAN, 0, 0}}); },
      [](MeshBuilder& b) { b.PlaneGrid({0, 1}, 2, 2, kRed); },
      [](MeshBuilder& b) { b.Box({1, 1, 1}, kRed, {.scale = {1, 0, 1}}); },
  };
  for (const auto& build : bad) {
    // A fresh capture for each case, so an earlier warning cannot satisfy a later one.
    LogCapture log;
    MeshBuilder b("bad");
    build(b);
    EXPECT_EQ(b.Current().VertexCount(), 0u);
    // The text searched for is the builder's own name, so the warning has to say which mesh was
    // refused.
    EXPECT_TRUE(log.Contains("bad", LogLevel::Warning));
  }
}

TEST(MeshBuilderInput, ColoursAreClampedAndCountsLimited) {
  auto m = MeshBuilder().Sphere(1, Vec4(2, -1, NAN, 0.5f), {}, 1, 1).Build();
  // Above 1 becomes 1, below 0 becomes 0, and NaN becomes 1.
  EXPECT_EQ(m->colors[0], Vec4(1, 0, 1, 0.5f));
  EXPECT_EQ(m->VertexCount(), 4u * 3u);  // 3 segments (+ seam) x 2 rings (+ 1)
}

TEST(MeshBuilderAppend, CopiesAnotherMeshWithATint) {
  auto part = MeshBuilder().Box({1, 1, 1}, Vec4(1, 0.5f, 1, 1)).Build();
  auto m = MeshBuilder().Append(*part, {.position = {3, 0, 0}}, Vec4(0.5f, 1, 0, 1)).Build();
  ASSERT_EQ(m->VertexCount(), part->VertexCount());
  // The tint multiplies channel by channel: (1, 0.5, 1) by (0.5, 1, 0) gives (0.5, 0.5, 0).
  EXPECT_EQ(m->colors[0], Vec4(0.5f, 0.5f, 0, 1));
  EXPECT_EQ(m->positions[0], part->positions[0] + Vec3(3, 0, 0));
  EXPECT_NE(m->id.Value(), part->id.Value());
}

TEST(MeshColorNoise, IsDeterministicBoundedAndSeamless) {
  auto make = [](uint64_t seed) { return MeshBuilder().Box({1, 1, 1}, Vec4(0.5f, 0.5f, 0.5f, 0.7f)).ColorNoise(0.3f, seed).Build(); };
  auto a = make(1), again = make(1), other = make(2);
  EXPECT_EQ(a->colors, again->colors);
  EXPECT_NE(a->colors, other->colors);
  std::map<std::tuple<float, float, float>, Vec4> atCorner;
  bool varied = false;
  for (size_t i = 0; i < a->VertexCount(); ++i) {
    Vec4 c = a->colors[i];
    EXPECT_EQ(c.a, 0.7f);
    // An amount of 0.3 is relative to the colour: 0.5 may move by 0.15, to between 0.35 and 0.65.
    EXPECT_NEAR(c.r, 0.5f, 0.5f * 0.3f + 1e-5f);
    EXPECT_EQ(c.r, c.g);  // brightness only, no hue shift
    // Without this, noise that did nothing would pass the bounds and seam checks.
    varied = varied || std::fabs(c.r - 0.5f) > 1e-3f;
    Vec3 p = a->positions[i];
    // Three faces meet at each corner with separate vertices. The first colour seen is kept and
    // the later ones compared with it; exact float keys work because the faces use identical
    // coordinates.
    auto [it, fresh] = atCorner.emplace(std::make_tuple(p.x, p.y, p.z), c);
    if (!fresh) {
      EXPECT_EQ(it->second, c) << "a seam at a shared corner";
    }
  }
  EXPECT_TRUE(varied);
}

TEST(MeshIdentity, CopiesGetTheirOwnId) {
  Mesh a;
  Mesh b = a;
  Mesh c;
  // Assignment is a separate path from copy construction, and both must avoid copying the id.
  c = a;
  EXPECT_NE(a.id.Value(), b.id.Value());
  EXPECT_NE(a.id.Value(), c.id.Value());
}

TEST(MeshValidity, MismatchedArraysAndStrayIndicesAreInvalid) {
  // Taken by value, so each broken copy below differs from a valid mesh in one respect.
  Mesh m = *MakeBox({1, 1, 1});
  EXPECT_TRUE(m.IsValid());
  Mesh shortNormals = m;
  shortNormals.normals.pop_back();
  Mesh stray = m;
  stray.indices[0] = 9999;
  Mesh partial = m;
  // Leaves 35 indices, which is no whole number of triangles.
  partial.indices.pop_back();
  for (const Mesh* bad : {&shortNormals, &stray, &partial}) EXPECT_FALSE(bad->IsValid());
}

}  // namespace
