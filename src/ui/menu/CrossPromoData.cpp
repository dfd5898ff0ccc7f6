/*
 * Converts the promotion record to and from JSON and picks the chosen item out of its list.
 * FromJson works in stages: it limits the size and nesting of the raw text, parses it, then checks
 * each member it knows while filling a local record. That record replaces the caller's only after
 * the last check has passed. An index outside the list is accepted on reading and turned into null
 * later by Item.
 */
#include "ui/menu/CrossPromoData.h"

#include <limits>

#include "platform/json.h"

namespace holdout {
namespace {

// Deepest nesting of arrays and objects, counted outside strings, stopping
// early once past `limit` (the parser never sees a hostile depth).
int NestingDepth(const std::string& text, int limit) {
  // Brackets inside strings don't count. For {"a":[{"b":"["}]} the depth goes 1, 2, 3 and the
  // quoted bracket is skipped, giving 3.
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      // The character after a backslash is passed over, so an escaped quote doesn't end the string
      // and an escaped backslash doesn't escape what follows it.
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    else if (c == '{' || c == '[') {
      deepest = std::max(deepest, ++depth);
      if (deepest > limit) return deepest;
    } else if (c == '}' || c == ']') --depth;
  }
  return deepest;
}

// A member that is absent keeps `out`; present, it must be a short string.
bool ReadText(const Json& object, const char* member, std::string& out, std::string& error) {
  auto it = object.find(member);
  if (it == object.end()) return true;
  // The comma expression sets the error and then returns false. A JSON null is present but not a
  // string, so it is refused too.
  if (!it->is_string()) return error = std::string("'") + member + "' is not a string", false;
  const std::string& text = it->get_ref<const std::string&>();
  if (text.size() > CrossPromoData::kMaxMemberBytes)
    return error = std::string("'") + member + "' is longer than " + std::to_string(CrossPromoData::kMaxMemberBytes) +
                   " bytes", false;
  out = text;
  return true;
}

}  // namespace

const CrossPromoItem* CrossPromoData::Item() const {
  // The negative test comes first, so the cast to an unsigned type sees no negative index.
  if (itemIndex < 0 || static_cast<size_t>(itemIndex) >= crossPromoItems.size()) return nullptr;
  return &crossPromoItems[static_cast<size_t>(itemIndex)];
}

std::string CrossPromoData::ToJson() const {
  OrderedJson items = OrderedJson::array();
  for (const CrossPromoItem& item : crossPromoItems)
    items.push_back({{"name", item.name}, {"imagePath", item.imagePath}, {"storeLink", item.storeLink}});
  OrderedJson record = {{"enabled", enabled}, {"itemIndex", itemIndex}, {"crossPromoItems", items}};
  // Members in field order; bad UTF-8 from a scene's data becomes U+FFFD rather than an error.
  return record.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

bool CrossPromoData::FromJson(const std::string& text, CrossPromoData& out, std::string& error) {
  if (text.size() > kMaxTextBytes) return error = "the text is longer than " + std::to_string(kMaxTextBytes) + " bytes", false;
  // A full record needs three levels (the record, its list, an item), which leaves one spare under
  // the limit of 4.
  if (NestingDepth(text, kMaxDepth) > kMaxDepth)
    return error = "the text nests deeper than " + std::to_string(kMaxDepth) + " levels", false;
  JsonResult parsed = ParseJson(text);
  if (!parsed.value) return error = parsed.error, false;
  const Json& doc = *parsed.value;
  if (!doc.is_object()) return error = "the record is not a JSON object", false;
  // Starts from the defaults, so a member missing from the text gets its default and not what
  // `out` held before.
  CrossPromoData record;
  if (auto it = doc.find("enabled"); it != doc.end()) {
    if (!it->is_boolean()) return error = "'enabled' is not true or false", false;
    record.enabled = it->get<bool>();
  }
  if (auto it = doc.find("itemIndex"); it != doc.end()) {
    constexpr long long lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    // Unsigned values are compared as unsigned, so a huge one can't wrap to a negative number and
    // slip through. 3000000000 exceeds 2147483647 and is refused, -1 takes the signed branch and
    // passes, and 1.5 is no integer and fails.
    const bool fits = it->is_number_unsigned() ? it->get<unsigned long long>() <= static_cast<unsigned long long>(hi)
                                               : it->is_number_integer() && it->get<long long>() >= lo;
    if (!fits) return error = "'itemIndex' is not a whole number the size of an int", false;
    record.itemIndex = static_cast<int>(it->get<long long>());
  }
  if (auto it = doc.find("crossPromoItems"); it != doc.end()) {
    if (!it->is_array()) return error = "'crossPromoItems' is not an array", false;
    if (it->size() > kMaxItems) return error = "'crossPromoItems' holds more than " + std::to_string(kMaxItems) + " items", false;
    for (const Json& entry : *it) {
      if (!entry.is_object()) return error = "an item of 'crossPromoItems' is not an object", false;
      CrossPromoItem item;
      if (!ReadText(entry, "name", item.name, error) || !ReadText(entry, "imagePath", item.imagePath, error) ||
          !ReadText(entry, "storeLink", item.storeLink, error))
        return false;
      record.crossPromoItems.push_back(std::move(item));
    }
  }
  out = std::move(record);
  return true;
}

}  // namespace holdout
