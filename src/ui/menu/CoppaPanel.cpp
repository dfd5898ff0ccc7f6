#include "ui/menu/CoppaPanel.h"

#include "app/Manager.h"
#include "services/AdsController.h"
#include "services/AnalyticsManager.h"
#include "services/ManagerServices.h"

namespace holdout {

void CoppaPanel::OnCreate() {
  // An absent key reads as -1 and shows the panel; the stored 100 is not below 0, so the panel's
  // object is destroyed.
  if (Store().GetInt(Manager::COPPA_ALREADY_SHOWED, -1) < 0) {
    if (Object* panel = container.Get()) panel->SetActive(true);
    return;
  }
  Engine().Destroy(&Owner());
}

void CoppaPanel::Accept() {
  Store().SetInt(Manager::COPPA_ALREADY_SHOWED, ACCEPTED);
  Store().Commit();  // the answer must outlive a crash right after it
  // Each service is looked up separately, so a missing one doesn't keep the others from starting.
  if (Manager* manager = Manager::Instance()) {
    if (ManagerServices* services = manager->managerServices.Get()) services->Init();
    if (AdsController* ads = manager->ads.Get()) ads->Init();
    if (AnalyticsManager* analytics = manager->analyticsManager.Get()) analytics->Init();
  }
  Engine().Destroy(&Owner());
}

bool CoppaPanel::Showing() const {
  const Object* panel = container.Get();
  return panel && panel->ActiveInHierarchy();
}

void CoppaPanel::ExitApp() { QuitApplication(); }

void CoppaPanel::OpenPolicy() { OpenLink(policyUrl); }

void CoppaPanel::OpenTerms() { OpenLink(termsUrl); }

}  // namespace holdout
