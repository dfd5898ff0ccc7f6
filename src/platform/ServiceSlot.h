#pragma once
// Which implementation of an online-service interface the game talks to.
// One slot per kind (social.h, gameservices.h, analytics.h, ads.h,
// remoteconfig.h). The application installs the offline stand-ins of sdk/ at
// start-up; tests install scripted fakes. With nothing installed a slot
// hands out its kind's null service, which does nothing and reports failure,
// so game code never has to test for a missing service.
#include <memory>

namespace holdout {

template <class Service, class NullService>
class ServiceSlot {
 public:
  /// The installed service, else the null one. Main thread.
  static Service& Current() { return installed_ ? *installed_ : Null(); }
  /// Installs `service` (empty puts the null service back). Main thread.
  static void Install(std::shared_ptr<Service> service) { installed_ = std::move(service); }
  static const std::shared_ptr<Service>& Installed() { return installed_; }

 private:
  static Service& Null() {
    static NullService null;
    return null;
  }
  static inline std::shared_ptr<Service> installed_;
};

}  // namespace holdout
