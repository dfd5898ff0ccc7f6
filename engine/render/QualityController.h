#pragma once
// Holds a frame-time budget by moving the 3D view's quality up and down a
// ladder of rungs (the scale of the window the 3D view is drawn at, and the
// scenery detail). Fed one frame time per frame, it looks at the 95th
// percentile of each window of frames: a slow window steps down (two rungs
// when far over), a run of fast windows steps back up. Frames just after a
// change are left out, as the change itself may cost one. A rung that proved
// too slow right after being tried is tried again only after twice the wait,
// so the quality does not flap between two rungs. Steps down that do not make
// the frame faster (a frame bound by the processor, or a rasteriser whose
// cost is not in the pixels) are taken back: the picture is not given up for
// nothing. Pure logic; main thread.
//
// Where the GPU draws after the frame's work has returned (the browser's
// WebGL), that work says nothing of the drawing: FeedShown takes instead the
// interval between the frames shown, which waits on the GPU and on the
// display's refresh. A display keeping up shows its refresh period (16.7 ms
// at 60 Hz, 8.3 at 120 Hz), so those intervals step down only past the
// budget and its jitter, and count as fast when they keep up and the frame's
// own work is fast too: from intervals alone a display at 60 Hz never shows
// the headroom a rung above would need, so stepping up is a trial the
// waits above keep rare.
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
    /// FeedShown: a window's p95 interval over this fraction of the budget steps down.
    double shownLowerAbove = 1.25;
    /// FeedShown: a p95 over shownLowerAbove x this steps down two rungs (one refresh
    /// missed at 60 Hz, twice the budget, steps one: a miss costs a whole refresh, however small).
    double shownFarOver = 2.0;
    /// FeedShown: a window's p95 interval under this fraction of the budget keeps up.
    double shownKeepsUpBelow = 1.1;
    /// FeedShown: longer intervals (a hidden or stopped page) are left out, ms.
    double shownLongestMs = 250;
    /// A descent (steps down from one rung) must lower the median frame time of two windows
    /// running by this fraction of the median of the window that began it, within
    /// descentRungs rungs or by the lowest rung; else it is taken back (the frame is bound by
    /// something the view's size and detail do not change).
    double leastGain = 0.1;
    int descentRungs = 4;
    /// After a descent was taken back, no step goes below its rung until a window's median
    /// there is this many times the one that began it (the load has changed: try again).
    double retryAbove = 1.25;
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
  /// One frame as shown: the interval in milliseconds since the frame before
  /// it was shown, and the frame's own work. A frame with either not finite or
  /// negative, or with an interval over shownLongestMs, is left out. Use
  /// either Feed or FeedShown on a controller. Returns true when the rung changed.
  bool FeedShown(double intervalMs, double workMs);

  int RungIndex() const { return rung_; }
  const Rung& Current() const { return settings_.rungs[static_cast<size_t>(rung_)]; }
  int RungCount() const { return static_cast<int>(settings_.rungs.size()); }
  const Settings& GetSettings() const { return settings_; }
  /// The p95 of the last full window's frame times (FeedShown: intervals), in milliseconds (0 before the first).
  double LastWindowP95() const { return lastP95_; }
  /// Fast windows now needed in a row before stepping up.
  int FastWindowsToRaise() const { return fastNeeded_; }

 private:
  void MoveTo(int rung);
  // A frame's time and work; `shown`: the time is an interval between frames shown.
  bool Take(double frameMs, double workMs, bool shown);
  bool Decide(double p95, double median, double workP95, bool shown);

  Settings settings_;
  int rung_ = 0;
  std::vector<double> window_;
  std::vector<double> work_;  // FeedShown: the window's own work
  int settle_ = 0;
  int fastWindows_ = 0;
  int fastNeeded_ = 2;
  bool onTrial_ = false;  // the current rung was reached by stepping up and has not yet held
  int windowsHeld_ = 0;   // windows since stepping up without stepping down
  double lastP95_ = 0;
  int descentFrom_ = -1;  // the rung the steps down under way began at (-1: none)
  double descentMedian_ = 0;  // the median of the window that began them
  int descentGains_ = 0;      // windows in a row faster than that at this rung
  int floor_ = -1;        // a rung whose descent was taken back (-1: none)
  double floorMedian_ = 0;  // the median of the window that began that descent
};

}  // namespace eng
