#pragma once
// JSON reading and writing of plain records (nlohmann/json underneath):
// ParseJson and ReadRecord never throw, so outside text only ever produces an
// error message; WriteJson never throws either.
#include "engine/storage/Json.h"

namespace holdout {

using eng::JsonResult;
using eng::ParseJson;
using eng::ReadRecord;
using eng::WriteJson;
using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

}  // namespace holdout
