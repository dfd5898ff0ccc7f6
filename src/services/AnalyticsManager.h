#pragma once
// Design-event analytics.
#include "platform/engine.h"

namespace holdout {

class AnalyticsManager : public Component<AnalyticsManager> {};

}  // namespace holdout
