#pragma once
// GLSL bodies of the renderer's programs (internal to the renderer). Each is
// compiled with a "#version 330 core" or "#version 300 es" line in front, so
// they use only what both dialects share and keep their precision lines.
namespace eng::shaders {

// Lighting and fog are per vertex, and the fragment stage only passes on
// one interpolated colour: software rasterisers pay per varying per pixel.
inline constexpr const char* kMeshVertex = R"(
precision highp float;
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec4 iColor;
uniform mat4 uViewProjection;
uniform vec3 uCameraPosition;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uRimColor;
uniform float uRimStrength;
uniform float uFogDensity;
uniform vec3 uFogColor;
uniform vec3 uSunColor;
uniform float uSunGlow;
out vec4 vColor;
void main() {
  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  // Dividing by the squared axis scales turns the model matrix into its inverse transpose for scale-rotate-move matrices.
  vec3 s2 = vec3(dot(model[0].xyz, model[0].xyz), dot(model[1].xyz, model[1].xyz), dot(model[2].xyz, model[2].xyz));
  vec3 n = normalize(mat3(model) * (aNormal / max(s2, vec3(1e-12))));
  vec3 toEye = uCameraPosition - world.xyz;
  float dist = length(toEye);
  vec3 v = toEye / max(dist, 1e-4);
  float diffuse = max(dot(n, uToLight), 0.0);
  vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
  float rim = 1.0 - max(dot(n, v), 0.0);
  rim = rim * rim * rim * uRimStrength;
  vec4 albedo = aColor * iColor;
  vec3 lit = albedo.rgb * (ambient + uLightColor * diffuse + uRimColor * rim);
  float f = uFogDensity * dist;
  float sun = max(dot(-v, uToLight), 0.0);
  float sun2 = sun * sun;
  vec3 fog = uFogColor + uSunColor * (sun2 * sun2 * sun2 * sun2 * 0.35 * uSunGlow);
  vColor = vec4(mix(fog, lit, exp(-f * f)), albedo.a);
  gl_Position = uViewProjection * world;
}
)";

// Shared by the mesh and sky programs.
inline constexpr const char* kVertexColorFragment = R"(
precision mediump float;
in vec4 vColor;
out vec4 fragColor;
void main() {
  fragColor = vColor;
}
)";

// The sky: a dome of unit directions around the eye, coloured per vertex
// (dense rings near the horizon keep the gradient's sharp knee there) and
// drawn at the far plane before the opaque geometry, without a depth test:
// skipping the depth buffer over the open sky saves a software rasteriser
// more than the few pixels drawn twice cost. Per-pixel sky maths cost it
// several milliseconds a frame; this costs one varying.
// Keep the colour in step with Renderer::SkyColor, which tests compare against.
inline constexpr const char* kSkyVertex = R"(
precision highp float;
layout(location = 0) in vec3 aDirection;
uniform mat4 uRotationProjection;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uToLight;
uniform vec3 uSunColor;
uniform float uSunGlow;
out vec4 vColor;
void main() {
  vec3 d = aDirection;
  // Above the horizon only the zenith term is non-zero, below it only the ground term.
  vec3 c = uHorizon + (uZenith - uHorizon) * sqrt(max(d.y, 0.0)) + (uGround - uHorizon) * clamp(-d.y * 4.0, 0.0, 1.0);
  float sun = max(dot(d, uToLight), 0.0);
  float s2 = sun * sun;
  float s8 = s2 * s2 * s2 * s2;
  c += uSunColor * (s8 * 0.35 + s8 * s8 * s8 * s8 * 0.65) * uSunGlow;
  vColor = vec4(min(c, vec3(1.0)), 1.0);
  vec4 p = uRotationProjection * vec4(d, 1.0);
  // Just inside the far plane, whatever the camera's clip distances.
  gl_Position = vec4(p.xy, p.w * 0.999999, p.w);
}
)";

// Picture pass: pixel positions with the origin top-left.
inline constexpr const char* kPictureVertex = R"(
precision highp float;
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPosition.x / uScreen.x * 2.0 - 1.0, 1.0 - aPosition.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// The 3D view's offscreen target stretched over the screen: the texture
// alone, with no colour to multiply, which a software rasteriser can run as
// a plain scaled copy.
inline constexpr const char* kCopyFragment = R"(
precision mediump float;
in vec2 vUv;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
  fragColor = texture(uTexture, vUv);
}
)";

inline constexpr const char* kPictureFragment = R"(
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
  fragColor = texture(uTexture, vUv) * vColor;
}
)";

}  // namespace eng::shaders
