#pragma once
// The interface canvas as the game sees it: canvases with their reference
// resolution, layout boxes, labels, images, buttons, sliders, text fields and groups
// (see engine/ui/UiSystem.h for how they are laid out, drawn and touched).
#include "engine/ui/UiButton.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiGroup.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiLabel.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSlider.h"
#include "engine/ui/UiTextField.h"
#include "platform/engine.h"

namespace holdout {

using eng::UiButton;
using eng::UiCanvas;
using eng::UiGroup;
using eng::UiImage;
using eng::UiLabel;
using eng::UiRect;
using eng::UiSlider;
using eng::UiTextField;

}  // namespace holdout
