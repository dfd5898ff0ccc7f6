#pragma once
// The consent gate: on first launch the panel asks the player to accept the
// privacy policy and the terms before any online service starts. Accepting
// stores the answer and starts the leaderboard service, the adverts and
// analytics at once; the only other way out is quitting. Later launches find
// the answer and the services start on their own checks.
#include <string>

#include "platform/engine.h"

namespace holdout {

class CoppaPanel : public Component<CoppaPanel> {
 public:
  /// The stored answer of a player who accepted ("key_coppa").
  static constexpr int ACCEPTED = 100;
  /// The two documents the panel links to (build settings).
  static inline std::string policyUrl = "https://holdout.example/privacy";
  static inline std::string termsUrl = "https://holdout.example/terms";

  /// The panel's visuals; shown while no answer is stored. Scene data.
  Ref<Object> container;

  /// Shows the container while "key_coppa" is absent (read as -1) or below 0;
  /// otherwise removes the panel's own object. Engine only.
  void OnCreate() override;

  // The panel's buttons. Main thread.
  /// Stores 100, starts the leaderboard service, the adverts and analytics, removes the panel.
  void Accept();
  /// Quits without storing anything: the panel comes back at the next launch.
  void ExitApp();
  void OpenPolicy();
  void OpenTerms();

  /// True while the panel is up, waiting for the player's answer.
  bool Showing() const;
};

}  // namespace holdout
