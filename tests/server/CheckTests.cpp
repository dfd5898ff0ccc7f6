// The field checks on their own: what a display name and a time may be.
#include <gtest/gtest.h>

#include "Checks.h"

namespace server_tests {
namespace {

struct CheckCase {
  const char* what;
  std::string text;
  bool accepted;
};

TEST(Checks, DisplayNames) {
  const CheckCase cases[] = {
      {"a plain name", "Ann", true},
      {"accents", "Zo\u00eb", true},
      {"a name of 32 characters", std::string(32, 'x'), true},
      {"right-to-left letters", "\u05d3\u05e0\u05d9", true},
      {"an emoji joined by a zero-width joiner", "\U0001F469\u200D\U0001F680", true},
      {"a no-break space between words", "Ann\u00a0Lee", true},
      {"a right-to-left override", "Ann\u202e", false},
      {"a left-to-right embedding", "\u202aAnn", false},
      {"a pop directional isolate", "Ann\u2069", false},
      {"an arabic letter mark", "Ann\u061c", false},
      {"only zero-width spaces", "\u200b\u200b", false},
      {"only a byte-order mark", "\ufeff", false},
      {"only no-break spaces", "\u00a0\u00a0", false},
      {"only ideographic spaces", "\u3000", false},
      {"a line separator", "Ann\u2028", false},
      {"a paragraph separator", "\u2029Ann", false},
      {"a C1 control character", "Ann\u0085", false},
      {"malformed UTF-8", "Ann\xff", false},
      {"a cut sequence", "Ann\xe2\x80", false},
      {"an overlong slash", "\xc0\xaf", false},
      {"an encoded surrogate", "\xed\xa0\x80", false},
  };
  for (const CheckCase& c : cases) EXPECT_EQ(server::IsDisplayName(c.text), c.accepted) << c.what;
}

TEST(Checks, Times) {
  const CheckCase cases[] = {
      {"a plain time", "2026-12-23T10:00:00Z", true},
      {"a fraction", "2026-12-23T10:00:00.250Z", true},
      {"the 29th of February of a leap year", "2028-02-29T00:00:00Z", true},
      {"the 29th of February of 2000", "2000-02-29T00:00:00Z", true},
      {"the 31st of January", "2026-01-31T23:59:59Z", true},
      {"the 31st of February", "2026-02-31T10:00:00Z", false},
      {"the 29th of February of a common year", "2026-02-29T10:00:00Z", false},
      {"the 29th of February of 2100", "2100-02-29T10:00:00Z", false},
      {"the 31st of June", "2026-06-31T10:00:00Z", false},
      {"the 31st of November", "2026-11-31T10:00:00Z", false},
      {"the 32nd of December", "2026-12-32T10:00:00Z", false},
  };
  for (const CheckCase& c : cases) EXPECT_EQ(server::IsUtcTime(c.text), c.accepted) << c.what;
}

}  // namespace
}  // namespace server_tests
