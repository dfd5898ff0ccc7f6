#include "gameplay/Enemy.h"

#include <glm/gtx/norm.hpp>

namespace holdout {

void Enemy::OnBegin() {
  zombieAnimator = Owner().GetInDescendants<Animator>();
  if (Animator* a = zombieAnimator.Get()) a->SetFloat("RunSpeed", Speed > 1.0f ? Speed * 0.75f : Speed);
  if (menuMode) {
    StartRoutine(Wander());
    return;
  }
  counterLookingFor = Rng().Range(2.0f, 4.0f);
}

void Enemy::OnFrame() {
  if (menuMode) return;
  float dt = DeltaTime();
  Object& self = Owner();
  if (counterLookingFor > 0) {
    counterLookingFor -= dt;
    if (!isLookingForPlayer) {
      self.TranslateLocal(Vec3(0, 0, Speed * dt));
      return;
    }
  } else {
    isLookingForPlayer = true;
  }
  self.LookAt(targetPlayer, eng::kUp);
  self.SetPosition(eng::MoveTowards(self.Position(), targetPlayer, Speed * dt));
}

Routine Enemy::Wander() {
  for (;;) {
    targetPosition = Vec3(static_cast<float>(Rng().Range(-820, -800)), 0.0f, static_cast<float>(Rng().Range(100, 120)));
    while (glm::distance2(Owner().Position(), targetPosition) > 0.1f) {
      Owner().SetPosition(eng::MoveTowards(Owner().Position(), targetPosition, Speed * DeltaTime()));
      Owner().LookAt(targetPosition, eng::kUp);
      co_await NextFrame();
    }
    if (Animator* a = zombieAnimator.Get()) a->SetTrigger("GoIdle");
    co_await WaitSeconds(Rng().Range(2.0f, 3.0f));
    if (Animator* a = zombieAnimator.Get()) a->SetTrigger("GoRun");
  }
}

}  // namespace holdout
