#pragma once
// Banner, interstitial and rewarded-video adverts.
#include "platform/engine.h"

namespace holdout {

class AdsController : public Component<AdsController> {};

}  // namespace holdout
