#pragma once
// Holds a frame-time budget by moving the 3D view's quality up and down a
// ladder of rungs (the scale of the window the 3D view is drawn at, and the
// scenery detail). Fed one frame time per frame, it looks at the 95th
// percentile of each window of frames: a slow window steps down (two rungs
// when far over), a run of fast windows steps back up. Frames just after a
// change are left out, as the change itself may cost one. A rung that proved
// too slow right after being tried is tried again only after twice the wait,
// so the quality does not flap between two rungs. Pure logic; main thread.
#include <cstddef>
#include <vector>

namespace eng {

class QualityController {
 public:
  /// One step of the ladder: what the 3D view is drawn with.
  struct Rung {
    float scale = 1;        ///< of the window's size, in (0, 1]
    int sceneryDetail = 0;  ///< 0 all the scenery, 1 reduced, 2 sparse (see Mesh::sparser)
  };

  struct Settings {
    double budgetMs = 16.6;         ///< the frame time to hold
    double lowerAbove = 0.85;       ///< a window's p95 over this fraction of the budget steps down
    double raiseBelow = 0.6;        ///< a window's p95 under this fraction of the budget counts as fast
    double farOver = 1.5;           ///< a p95 over lowerAbove x this steps down two rungs
    int windowFrames = 60;          ///< frames in each window looked at
    int settleFrames = 15;          ///< frames left out after a change
    int fastWindowsToRaise = 2;     ///< fast windows in a row before stepping up, at first
    int maxFastWindowsToRaise = 32; ///< the most that wait grows to
    int windowsToTrust = 8;         ///< windows a raised rung must hold before the wait shrinks again
    /// Best first. Empty: the default ladder.
    std::vector<Rung> rungs;
  };

  /// The default ladder: 1.0, 0.875, 0.75 of the window with all the
  /// scenery, 0.75 and 0.625 with reduced scenery, 0.5 with sparse scenery.
  static std::vector<Rung> DefaultRungs();

  /// The default settings and ladder, at the top rung.
  QualityController();
  explicit QualityController(Settings settings);

  /// Starts over at `rung` (clamped to the ladder), forgetting every window.
  void Reset(int rung = 0);
  /// One frame's time in milliseconds (non-finite or negative ones are
  /// ignored). Returns true when the rung changed.
  bool Feed(double frameMs);

  int RungIndex() const { return rung_; }
  const Rung& Current() const { return settings_.rungs[static_cast<size_t>(rung_)]; }
  int RungCount() const { return static_cast<int>(settings_.rungs.size()); }
  const Settings& GetSettings() const { return settings_; }
  /// The p95 of the last full window, in milliseconds (0 before the first).
  double LastWindowP95() const { return lastP95_; }
  /// Fast windows now needed in a row before stepping up.
  int FastWindowsToRaise() const { return fastNeeded_; }

 private:
  void MoveTo(int rung);

  Settings settings_;
  int rung_ = 0;
  std::vector<double> window_;
  int settle_ = 0;
  int fastWindows_ = 0;
  int fastNeeded_ = 2;
  bool onTrial_ = false;  // the current rung was reached by stepping up and has not yet held
  int windowsHeld_ = 0;   // windows since stepping up without stepping down
  double lastP95_ = 0;
};

}  // namespace eng
