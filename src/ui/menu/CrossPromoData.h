#pragma once
// The cross-promotion record: whether a game of the publisher is promoted in
// the menu, which one, and the list to choose from. The remote configuration
// holds it as JSON text under a per-platform key; that text is outside input,
// so reading it checks its size, depth and every member's type.
#include <string>
#include <vector>

namespace holdout {

struct CrossPromoItem {
  std::string name;       ///< not shown anywhere
  std::string imagePath;  ///< picture below the resource folder "CrossPromoImages/"
  std::string storeLink;  ///< opened when the card is pressed; empty: the item cannot be shown
  bool operator==(const CrossPromoItem&) const = default;
};

struct CrossPromoData {
  bool enabled = false;
  int itemIndex = 0;
  std::vector<CrossPromoItem> crossPromoItems;
  bool operator==(const CrossPromoData&) const = default;

  /// The item `itemIndex` names, or null when it lies outside the list.
  const CrossPromoItem* Item() const;

  /// Longest remote text read (bytes), deepest nesting, most items and longest member text.
  static constexpr size_t kMaxTextBytes = 64 * 1024;
  static constexpr int kMaxDepth = 4;
  static constexpr size_t kMaxItems = 64;
  static constexpr size_t kMaxMemberBytes = 2048;

  /// The record as JSON, members in field order. Never fails.
  std::string ToJson() const;
  /// Reads `text` into `out`. Missing members keep their defaults; text that
  /// is too long, too deep, not JSON, not an object, or holds a member of the
  /// wrong type or size is refused: false, `error` says why, `out` unchanged.
  static bool FromJson(const std::string& text, CrossPromoData& out, std::string& error);
};

}  // namespace holdout
