#pragma once
// A short note on the controls, shown over the heads-up display the first
// time a game is played on a data folder ("keyControlsHintShown" in the
// settings then says it was seen). It fades in, stays a few seconds and
// fades out on the unscaled clock, takes no touches, and hides with the HUD.
#include <string>

#include "platform/ui.h"

namespace app {

class ControlsHint : public holdout::Component<ControlsHint> {
 public:
  static constexpr const char* KEY_SHOWN = "keyControlsHintShown";
  /// Seconds of fade in, of full view and of fade out.
  static constexpr float kFadeIn = 0.4f, kHold = 6.0f, kFadeOut = 1.2f;
  /// Its width, and the heights of its bottom edge (canvas units): low between
  /// the radar and the scope button on a canvas at least kRoomBeside wide,
  /// else high, above them.
  static constexpr float kWidth = 600, kLow = 62, kHigh = 236, kRoomBeside = 212 + 20 + kWidth + 20 + 322;

  /// Builds the hint under `hud` (the HUD panel) with two lines of text and marks it seen, unless
  /// the settings say it was seen already; then returns null and builds nothing. Main thread.
  static ControlsHint* ShowOnce(holdout::Object& hud, const std::string& first, const std::string& second);

  /// The fade; the hint's object is destroyed once it has faded out. Engine only.
  void OnFrame() override;
  /// Real seconds since the hint was built (hidden seconds count too).
  double Age() const;

 private:
  double born_ = -1;  // the clock's real time when built
};

}  // namespace app
