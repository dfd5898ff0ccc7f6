#pragma once
// The OpenGL renderer, a frame module. In step 8 it draws every enabled
// camera on an active object, lowest depth first: the objects whose layer is
// in the camera's culling mask, lit by one directional light with sky and
// ground ambient and a soft rim, faded by squared-exponential fog into the
// horizon colour, over a dusk sky gradient. Mesh renderers that share a mesh
// are drawn as one instanced call. After the frame (EndFrame) it draws the
// picture pass queue over everything and presents.
//
// The renderer uses the GL context current on the calling thread: an
// OpenGL 3.3 core or OpenGL ES 3.0 context. Only the thread that owns that
// context may call it.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>

#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/render/Mesh.h"
#include "engine/render/QualityController.h"
#include "engine/ui/Pictures.h"

namespace eng {

/// Light, sky and fog. Colours are RGB in [0, 1]; out-of-range or
/// non-finite values are clamped or replaced by the defaults when drawn.
struct RenderSettings {
  /// The direction the sunlight travels (world); need not be unit length.
  Vec3 lightDirection{-0.45f, -0.30f, 0.84f};
  Vec3 lightColor{1.00f, 0.70f, 0.48f};  ///< sunlight on surfaces facing it
  /// Ambient light from above and from below, blended by the surface's facing.
  Vec3 ambientSky{0.30f, 0.27f, 0.45f};     ///< on surfaces facing up
  Vec3 ambientGround{0.20f, 0.13f, 0.12f};  ///< on surfaces facing down
  /// Rim light on edges facing away from the camera (strength 0 turns it off).
  Vec3 rimColor{1.00f, 0.45f, 0.25f};  ///< rim light colour
  float rimStrength = 0.25f;           ///< 0 to 4
  /// Sky gradient: zenith, horizon and below the horizon.
  Vec3 skyZenith{0.09f, 0.07f, 0.28f};   ///< straight up: deep blue-violet
  Vec3 skyHorizon{0.93f, 0.40f, 0.20f};  ///< at the horizon: orange-red
  Vec3 skyGround{0.24f, 0.12f, 0.12f};   ///< 15 degrees and more below the horizon
  /// How far below the horizon (degrees, 0 to 90) the sky is drawn; lower
  /// down the camera's clear colour (the fog colour) shows. A scene whose
  /// ground hides everything below some angle sets it there, sparing the
  /// pixels the ground covers anyway.
  float skyDepthDegrees = 90;
  /// Glow around the sun (seen opposite the light direction); 0 turns it off.
  Vec3 sunColor{1.00f, 0.80f, 0.50f};  ///< glow colour, in the sky and in the fog towards the sun
  float sunGlow = 0.6f;                ///< 0 to 4
  /// Squared-exponential fog: visibility = exp(-(density x distance)^2), per metre.
  float fogDensity = 0.006f;
  /// When true the fog takes the horizon colour; else fogColor.
  bool fogMatchesHorizon = true;
  Vec3 fogColor{0.93f, 0.40f, 0.20f};  ///< used when fogMatchesHorizon is false
};

/// What the 3D view is drawn with. The interface (the picture pass) is
/// always drawn at the window's full resolution.
struct SceneQuality {
  /// Fraction of the screen's size the 3D view is drawn at, in [0.25, 1]
  /// (out of range or non-finite values are clamped, or read as 1). Below 1
  /// the cameras draw into an offscreen target that is then scaled up to
  /// the screen, filtered.
  float scale = 1;
  /// 0 draws every mesh as given; 1 and 2 draw each mesh's `sparser`
  /// version one or two links down (scenery thinned out), and hand over to
  /// the cheaper stand-ins (Mesh::lod) at 1/1.5 and 1/2.5 of their
  /// distances; clamped to 0..2.
  int sceneryDetail = 0;
};

class Renderer : public FrameModule {
 public:
  /// Shows the drawn frame (the backend swaps buffers).
  using PresentFunction = std::function<void()>;
  /// Called after the picture pass with the finished frame in the back buffer
  /// (ReadPixels reads it), before it is sent to be shown.
  using FrameFunction = std::function<void()>;

  /// Adds a renderer to `world` using the current GL context, or re-attaches
  /// the world's existing one to it. Returns null (and logs why) when no
  /// usable context is current or the shaders do not compile. Call from the
  /// context's thread after creating the context.
  ///
  /// On a GPU `present` runs at the end of each frame. On a software
  /// rasteriser it runs as the next frame starts drawing, so the CPU updates
  /// the game while the rasteriser's threads finish the frame; call
  /// PresentPending to show a last frame before stopping.
  static Renderer* Install(World& world, PresentFunction present = {}, FrameFunction frameDrawn = {});

  /// An unattached renderer; use Install instead.
  Renderer();
  /// Frees no GL objects (the context may be gone): call ReleaseGpu first.
  ~Renderer() override;

  /// Frees every GL object while the context is still current. Until the next
  /// Install, frames draw nothing. Backends call it before deleting the context.
  void ReleaseGpu();
  /// True while attached to a context.
  bool HasGpu() const { return gpu_ != nullptr; }

  /// Step 8: draws every camera's view. Nothing without a GPU.
  void Render(World& world) override;
  /// After the frame: draws Pictures::Queue() over the scene, then presents.
  void EndFrame(World& world) override;

  /// Draws the 3D view with `quality` from the next frame on, and stops the
  /// automatic control. Main thread.
  void SetSceneQuality(SceneQuality quality);
  /// Lets `controller` choose the quality from the frame times (each
  /// frame's work, see FrameMsForQuality), starting at its current rung;
  /// SetSceneQuality stops it. Main thread.
  void SetAutoQuality(const QualityController& controller);
  bool AutoQuality() const { return auto_; }
  /// The automatic control (meaningful while AutoQuality()).
  const QualityController& AutoController() const { return controller_; }
  /// For a backend whose present returns before the GPU has drawn (the
  /// browser's): the interval in milliseconds between the last two frames
  /// shown, given once a frame before it is drawn; not finite leaves the frame
  /// out (the first, the first after a hidden page). From the first call on,
  /// the automatic quality counts these intervals beside the frame's own work
  /// (QualityController::FeedShown). Main thread.
  void FrameShownAfter(double intervalMs);
  /// The quality the next frame is drawn with.
  SceneQuality CurrentSceneQuality() const;
  /// Pixels of the target the last frame's 3D view was drawn into (the
  /// screen's size at scale 1); 0 x 0 before the first.
  int SceneTargetWidth() const { return sceneTargetWidth_; }
  int SceneTargetHeight() const { return sceneTargetHeight_; }

  /// Light, sky and fog; the game may change them at any time.
  RenderSettings& Settings() { return settings_; }
  const RenderSettings& Settings() const { return settings_; }
  /// Makes the GPU copy of `mesh` (and of its far version) now, as its first
  /// draw would: a scene built ahead uploads its meshes while the one before
  /// it waits. Nothing without a GPU or a mesh. Main thread.
  void Preload(const std::shared_ptr<const Mesh>& mesh);
  /// Makes the GPU copy of `picture` now, as its first draw would.
  void Preload(const std::shared_ptr<const Picture>& picture);
  /// Sends one tiny draw in each state a frame draws in (opaque and
  /// see-through meshes, the sky, pictures filtered and texel for pixel), so
  /// the driver builds the code it makes per state on first use now, not
  /// during a scene's first frame (a software rasteriser compiles it). What
  /// they cover is cleared by the next Render. Once per context; main thread.
  void WarmUp();
  /// A frame without a camera whose pictures are exactly the last drawn
  /// frame's (a title or loading screen that stands still) is not drawn or
  /// presented again: the display keeps showing it. Redraw makes the next
  /// frame draw anyway (the window was exposed or resized, a screenshot is
  /// due). DrewLastFrame tells whether the last frame was drawn.
  void Redraw() { redraw_ = true; }
  bool DrewLastFrame() const { return drewLastFrame_; }
  /// Shows a drawn frame whose present is still due (software rasterisers
  /// only; see Install). Nothing when none is due.
  void PresentPending();
  /// True when the context draws on the CPU (Mesa's llvmpipe and the like).
  bool IsSoftware() const;
  /// When on, the opaque instances of small meshes (up to a few thousand
  /// indices, not two-sided, not clustered) are written out in world space on
  /// the CPU each frame and drawn as one call, instead of one instanced call
  /// per mesh. On by itself where the device is SwiftShader (the browser's
  /// software WebGL), whose instanced draws cost it a draw per instance.
  /// Until the next Install; nothing without a GPU.
  void SetMergesSmallMeshes(bool on);
  bool MergesSmallMeshes() const;

  /// Draw calls issued by the last complete frame (scene, sky and pictures).
  int DrawCallsLastFrame() const { return drawCallsLastFrame_; }
  /// Of those, the draw calls of the picture pass (the interface and the overlays drawn over the scene).
  int PictureDrawCallsLastFrame() const { return pictureDrawCallsLastFrame_; }
  /// Triangles sent by the last complete frame's scene draws (before the
  /// rasteriser drops back faces and off-screen ones).
  long long TrianglesLastFrame() const { return trianglesLastFrame_; }
  /// Mesh instances drawn by the last complete frame, over all cameras.
  int InstancesLastFrame() const { return instancesLastFrame_; }

  /// The sky colour seen along world `direction`, as the sky pass draws it
  /// (fog colour for a zero direction).
  Vec3 SkyColor(Vec3 direction) const;
  /// The colour fog fades towards.
  Vec3 FogColor() const;
  /// The pixels of the framebuffer being drawn (rows top to bottom, RGBA8),
  /// `width` x `height` from the bottom-left corner. The frame function
  /// reads the finished frame with it. An empty picture without a GPU.
  Picture ReadPixels(int width, int height) const;
  /// True on an OpenGL ES context (its shaders use the "#version 300 es" prefix).
  bool IsEs() const;

 private:
  struct Gpu;
  bool Attach(PresentFunction present, FrameFunction frameDrawn);
  void DrawPictures(World& world);

  void Present();
  // The frame's work in milliseconds as the automatic quality counts it: the
  // whole World::Frame, less the time the buffer swap waited on a GPU (there
  // it may wait for the display's refresh, which no lower quality shortens).
  double FrameMsForQuality(const World& world) const;

  std::unique_ptr<Gpu> gpu_;
  PresentFunction present_;
  SceneQuality fixedQuality_;
  bool auto_ = false;
  QualityController controller_;
  int sceneTargetWidth_ = 0, sceneTargetHeight_ = 0;
  double presentMicros_ = 0;  // time spent in the last present
  uint64_t frameSeen_ = ~0ull;  // the world frame whose time was last fed
  bool shownIntervals_ = false;   // FrameShownAfter gives the frames' intervals
  double shownMs_ = std::numeric_limits<double>::quiet_NaN();  // this frame's, once given
  FrameFunction frameDrawn_;
  bool presentPending_ = false;
  bool noCamera_ = false;  // this frame's Render found no camera to draw
  bool redraw_ = true;
  bool drewLastFrame_ = false;
  // The pictures of the last drawn frame without a camera, with each picture's revision then.
  std::vector<std::pair<PictureDraw, uint32_t>> still_;
  int stillWidth_ = 0, stillHeight_ = 0;
  RenderSettings settings_;
  int drawCalls_ = 0;
  int instances_ = 0;
  int drawCallsLastFrame_ = 0;
  int pictureDrawCallsLastFrame_ = 0;
  long long triangles_ = 0;
  long long trianglesLastFrame_ = 0;
  int instancesLastFrame_ = 0;
};

}  // namespace eng
