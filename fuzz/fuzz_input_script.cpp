// Feeds the bytes to InputScript::Parse as a script's text.
// Checks that parsing never crashes, and that a script that parses survives
// a round trip: its Format() parses too, into the same actions in the same
// order (kinds, touch ids, keys), with numbers equal as Format writes them
// (formatting the second script gives the same text).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "engine/input/InputScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  std::optional<eng::InputScript> script = eng::InputScript::Parse(text, error);
  if (!script) {
    fuzz::Check(!error.empty(), "a refused script says why");
    return 0;
  }
  const std::string formatted = script->Format();
  std::string again_error;
  std::optional<eng::InputScript> again = eng::InputScript::Parse(formatted, again_error);
  if (!again) std::fprintf(stderr, "Format wrote:\n%s\nwhich does not parse: %s\n", formatted.c_str(), again_error.c_str());
  fuzz::Check(again.has_value(), "the formatted script parses");
  fuzz::Check(again->actions.size() == script->actions.size(), "the formatted script has as many actions");
  for (size_t i = 0; i < script->actions.size(); ++i) {
    const eng::ScriptedInput& a = script->actions[i];
    const eng::ScriptedInput& b = again->actions[i];
    fuzz::Check(a.kind == b.kind, "each action keeps its kind");
    fuzz::Check(a.id == b.id, "each action keeps its touch id");
    fuzz::Check(a.key == b.key, "each action keeps its key");
  }
  fuzz::Check(again->Format() == formatted, "the numbers read back are the ones Format wrote");
  return 0;
}
