#pragma once
// What a JSON value is, in words, for the "expected X, got Y" messages of the asset loaders.

#include <string>

#include <nlohmann/json.hpp>

enum class JsonNumbers { Apart, Together };  // "an integer" / "a fractional number", or "a number"

inline std::string JsonKindName(const nlohmann::json& v, JsonNumbers numbers = JsonNumbers::Apart) {
  using T = nlohmann::json::value_t;
  switch (v.type()) {
    case T::null:
      return "null";
    case T::boolean:
      return "true or false";
    case T::string:
      return "a string";
    case T::array:
      return "an array";
    case T::object:
      return "an object";
    case T::number_float:
      return numbers == JsonNumbers::Apart ? "a fractional number" : "a number";
    case T::number_integer:
    case T::number_unsigned:
      return numbers == JsonNumbers::Apart ? "an integer" : "a number";
    default:
      return "something else";
  }
}
