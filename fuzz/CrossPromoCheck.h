#pragma once
// The checks on one cross-promotion record's text, shared by the harness of
// the record and the one of the remote configuration that carries it.
#include <string>

#include "FuzzSupport.h"
#include "ui/menu/CrossPromoData.h"

namespace fuzz {

/// Reads `text` as the menu's remote configuration manager does and checks
/// the outcome: a refusal says why and leaves the record in force alone; an
/// accepted record keeps the limits and, written back as JSON, reads again
/// into the same record (when that text is within the size limit: a record
/// of long items may grow past it by the members ToJson adds).
inline void CheckCrossPromoText(const std::string& text) {
  using holdout::CrossPromoData;
  CrossPromoData inForce;
  inForce.enabled = true;
  inForce.itemIndex = 3;
  inForce.crossPromoItems.push_back({"kept", "kept.png", "https://example.org/kept"});
  const CrossPromoData before = inForce;
  std::string error;
  if (!CrossPromoData::FromJson(text, inForce, error)) {
    Check(!error.empty(), "a refused record says why");
    Check(inForce == before, "a refused record leaves the one in force as it was");
    return;
  }
  Check(text.size() <= CrossPromoData::kMaxTextBytes, "an accepted record is within the size limit");
  Check(inForce.crossPromoItems.size() <= CrossPromoData::kMaxItems, "an accepted record has at most kMaxItems items");
  for (const holdout::CrossPromoItem& item : inForce.crossPromoItems) {
    Check(item.name.size() <= CrossPromoData::kMaxMemberBytes, "an item's name is within the member limit");
    Check(item.imagePath.size() <= CrossPromoData::kMaxMemberBytes, "an item's image path is within the member limit");
    Check(item.storeLink.size() <= CrossPromoData::kMaxMemberBytes, "an item's store link is within the member limit");
  }
  const holdout::CrossPromoItem* item = inForce.Item();
  Check(item == nullptr || (inForce.itemIndex >= 0 &&
                            static_cast<size_t>(inForce.itemIndex) < inForce.crossPromoItems.size()),
        "Item() names an item of the list or none");
  const std::string written = inForce.ToJson();
  if (written.size() > CrossPromoData::kMaxTextBytes) return;
  CrossPromoData reread;
  std::string reread_error;
  if (!CrossPromoData::FromJson(written, reread, reread_error))
    std::fprintf(stderr, "ToJson wrote %s\nwhich is refused: %s\n", written.c_str(), reread_error.c_str());
  Check(reread_error.empty(), "ToJson's text is accepted");
  Check(reread == inForce, "ToJson's text reads into the same record");
}

}  // namespace fuzz
