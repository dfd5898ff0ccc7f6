#pragma once
// Loading-scene component: touches the Manager singleton on its first frame,
// so the manager is found (or created) and logged.
#include "app/Manager.h"

namespace holdout {

class InicializaManager : public Component<InicializaManager> {
 public:
  void OnBegin() override {
    if (Manager* m = Manager::Instance()) (void)m->ToString();
  }
};

}  // namespace holdout
