/*
 * Converts between world space, screen pixels and the matrices used for drawing, all from the
 * owner's pose and the current screen size. ScreenToWorld and WorldToScreen undo each other for
 * points off the camera's plane while the screen has a size.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Object.h"
#include "engine/core/World.h"

namespace eng {

float Camera::Aspect() const {
  const Screen& s = Owner().GetWorld().GetScreen();
  // A screen without a size counts as square, which avoids a division by zero.
  return s.width > 0 && s.height > 0 ? static_cast<float>(s.width) / static_cast<float>(s.height) : 1.0f;
}

Vec3 Camera::ScreenToWorld(Vec3 screen) const {
  const Screen& s = Owner().GetWorld().GetScreen();
  float w = s.width > 0 ? static_cast<float>(s.width) : 1.0f;
  float h = s.height > 0 ? static_cast<float>(s.height) : 1.0f;
  float ndcX = screen.x / w * 2.0f - 1.0f;
  float ndcY = screen.y / h * 2.0f - 1.0f;
  float halfH = std::tan(glm::radians(fieldOfView) * 0.5f);
  // halfH is half the view's height at distance 1: at 90 degrees it is 1, so the top edge at
  // distance 10 lies 10 units up.
  Vec3 local(ndcX * halfH * Aspect() * screen.z, ndcY * halfH * screen.z, screen.z);
  return Owner().Position() + Owner().Rotation() * local;
}

Vec3 Camera::WorldToScreen(Vec3 world) const {
  const Screen& s = Owner().GetWorld().GetScreen();
  Vec3 local = glm::inverse(Owner().Rotation()) * (world - Owner().Position());
  float halfH = std::tan(glm::radians(fieldOfView) * 0.5f);
  // A point in the camera's own plane has no projection; dividing by its z would blow up.
  if (std::fabs(local.z) < 1e-6f) return {0, 0, local.z};
  float ndcX = local.x / (local.z * halfH * Aspect());
  float ndcY = local.y / (local.z * halfH);
  return {(ndcX + 1) * 0.5f * static_cast<float>(s.width), (ndcY + 1) * 0.5f * static_cast<float>(s.height), local.z};
}

Mat4 Camera::Projection() const {
  // Our axes are x right, y up, z forward (left-handed); GL looks down -z.
  // Unusable clip settings are pulled back into range so the matrix stays finite.
  float fov = std::isfinite(fieldOfView) ? std::clamp(fieldOfView, 1.0f, 179.0f) : 60.0f;
  float nearZ = std::isfinite(nearClip) && nearClip > 1e-4f ? nearClip : 1e-4f;
  // Near 0.3 with far 0.1 gives a far plane of 300.
  float farZ = std::isfinite(farClip) && farClip > nearZ * 1.001f ? farClip : nearZ * 1000.0f;
  return glm::perspective(glm::radians(fov), Aspect(), nearZ, farZ);
}

Mat4 Camera::View() const {
  Mat4 flip = glm::scale(Mat4(1.0f), Vec3(1, 1, -1));
  // The inverse pose is applied first, then z is negated.
  return flip * glm::inverse(glm::translate(Mat4(1.0f), Owner().Position()) * glm::mat4_cast(Owner().Rotation()));
}

}  // namespace eng
