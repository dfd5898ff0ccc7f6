// Feeds the bytes to CrossPromoData::FromJson as the cross-promotion record's
// JSON text, the record the menu's promotion card is made from.
// Checks that reading never crashes or throws; that a refused text says why
// and leaves the record in force alone; that an accepted record keeps the
// size limits and reads again unchanged from its own ToJson().
#include <cstddef>
#include <cstdint>
#include <string>

#include "CrossPromoCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::CheckCrossPromoText(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
