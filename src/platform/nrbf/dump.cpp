// Graph -> JSON, for people who want to read or mod their saves. Flat like the graph itself:
// one entry per object, references as {"ref": id}.
#include <bit>
#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/nrbf/nrbf.h"
#include "platform/nrbf/wire.h"

namespace nrbf {
namespace {

using nlohmann::json;

const char* KindName(DateTimeKind kind) {
  switch (kind) {
    case DateTimeKind::Unspecified:
      return "Unspecified";
    case DateTimeKind::Utc:
      return "Utc";
    case DateTimeKind::Local:
      return "Local";
    case DateTimeKind::LocalAmbiguous:
      return "LocalAmbiguous";
  }
  return "Unspecified";
}

json Number(double d) {
  // JSON has no literal for these values, so they become strings; a reader of a Double or Single
  // member must accept either a number or one of three texts.
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
  return d;
}

// Encodes one value in one to three bytes, enough for a 16-bit Char up to 0xFFFF. For example
// 0x20AC gives 0xE2 0x82 0xAC: the top 4 bits, then two groups of 6.
std::string Utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

json PrimitiveJson(const Graph& g, const Value& v) {
  switch (v.type) {
    case PrimitiveType::Boolean:
      return v.bits != 0;
    case PrimitiveType::Byte:
    case PrimitiveType::UInt16:
    case PrimitiveType::UInt32:
    case PrimitiveType::UInt64:
      return v.bits;
    case PrimitiveType::SByte:
    case PrimitiveType::Int16:
    case PrimitiveType::Int32:
    case PrimitiveType::Int64:
      // Narrow signed values are stored zero-extended, so v.bits alone would print an SByte of -2
      // as 254; ToInt64 extends the sign.
      return ToInt64(v);
    case PrimitiveType::Single: {
      // The shortest text that reads back as the same float, not the double it widens to.
      float f = std::bit_cast<float>(static_cast<uint32_t>(v.bits));
      if (!std::isfinite(f)) return Number(f);
      char buf[32];
      auto end = std::to_chars(buf, buf + sizeof buf, f).ptr;
      // The float nearest 0.1 is written as "0.1" and parsed into the double 0.1, where plain
      // widening would print 0.10000000149011612.
      return std::stod(std::string(buf, end));
    }
    case PrimitiveType::Double:
      return Number(std::bit_cast<double>(v.bits));
    case PrimitiveType::Char:
      return Utf8(static_cast<char32_t>(v.bits));
    case PrimitiveType::Decimal:
      // The value's bits are only an index into the graph's decimal texts, which is why this
      // function needs the graph.
      return ToDecimalText(g, v);
    case PrimitiveType::DateTime: {
      Timestamp t = ToDateTime(v);
      return {{"ticks", t.ticks}, {"kind", KindName(t.kind)}};
    }
    case PrimitiveType::TimeSpan:
      return {{"ticks", static_cast<int64_t>(v.bits)}};
    case PrimitiveType::None:
      break;
  }
  return nullptr;
}

// Inside a slot declared primitive the type is known from the declaration.
json ValueJson(const Graph& g, const Value& v, bool declared_primitive) {
  switch (v.kind) {
    case ValueKind::Null:
      return nullptr;
    case ValueKind::Reference:
      return {{"ref", v.ref}};
    case ValueKind::Primitive:
      // An Int32 of 5 in an Int32 slot is just 5. In a slot declared as Object, the type is
      // written beside the value, since nothing else in the entry tells it.
      if (declared_primitive) return PrimitiveJson(g, v);
      return {{"type", PrimitiveName(v.type)}, {"value", PrimitiveJson(g, v)}};
  }
  return nullptr;
}

json TypeJson(const TypeInfo& t) {
  switch (t.kind) {
    case BinaryType::Primitive:
      return PrimitiveName(t.primitive);
    case BinaryType::PrimitiveArray:
      return std::string(PrimitiveName(t.primitive)) + "[]";
    case BinaryType::SystemClass:
      return {{"systemClass", t.class_name}};
    case BinaryType::Class:
      return {{"class", t.class_name}, {"library", t.library_id}};
    default:
      // The kinds left here carry neither a class name nor a primitive type, so the kind's own
      // name says it all.
      return BinaryTypeName(t.kind);
  }
}

json ObjectJson(const Graph& g, const Object& obj) {
  json j = {{"id", obj.id}, {"record", RecordName(obj.record)}};
  switch (obj.kind) {
    case ObjectKind::String:
      j["kind"] = "string";
      j["value"] = obj.text;
      break;
    case ObjectKind::Class: {
      const ClassInfo& info = ClassOf(g, obj);
      j["kind"] = "class";
      j["class"] = info.name;
      j["library"] = info.library_id == 0 ? json(nullptr) : json(info.library_id);
      if (obj.nested) j["nested"] = true;
      json members = json::array();
      // Stops at the shorter of names and values, so an object with fewer values than its class
      // has members is dumped as far as it goes. member_types is indexed even when the class is
      // untyped, so it must be as long as member_names.
      for (size_t i = 0; i < info.member_names.size() && i < obj.values.size(); ++i) {
        const TypeInfo& t = info.member_types[i];
        members.push_back(
            {{"name", info.member_names[i]},
             {"type", info.typed ? TypeJson(t) : json(nullptr)},
             {"value", ValueJson(g, obj.values[i], t.kind == BinaryType::Primitive)}});
      }
      j["members"] = std::move(members);
      break;
    }
    case ObjectKind::Array: {
      j["kind"] = "array";
      j["shape"] = ShapeName(obj.shape);
      j["element"] = TypeJson(obj.element);
      j["lengths"] = obj.lengths;
      // Bounds are written only when at least one differs from zero, which keeps ordinary arrays
      // short.
      bool offset = false;
      for (int32_t b : obj.lower_bounds) offset = offset || b != 0;
      if (offset) j["lowerBounds"] = obj.lower_bounds;
      json items = json::array();
      bool primitive = obj.element.kind == BinaryType::Primitive;
      for (const Value& v : obj.values) items.push_back(ValueJson(g, v, primitive));
      j["items"] = std::move(items);
      // An array may store fewer values than its lengths hold, the rest being null. With a length
      // of 8 and 3 stored values, items has 3 entries and trailingNulls is 5.
      int64_t trailing = ArrayLength(obj) - static_cast<int64_t>(obj.values.size());
      if (trailing > 0) j["trailingNulls"] = trailing;
      break;
    }
  }
  return j;
}

}  // namespace

// Objects are listed in the order the graph stores them, not in the order references reach them,
// and objects the root does not lead to are listed too.
json DumpJson(const Graph& g) {
  json libraries = json::array();
  for (const Library& lib : g.libraries) libraries.push_back({{"id", lib.id}, {"name", lib.name}});
  json objects = json::array();
  for (const Object& obj : g.objects) objects.push_back(ObjectJson(g, obj));
  return {
      {"rootId", g.root_id}, {"libraries", std::move(libraries)}, {"objects", std::move(objects)}};
}

}  // namespace nrbf
