// Graph -> stream, in BinaryFormatter's order. BinaryFormatter numbers objects as it meets them:
// the root is 1, every id request (new object, repeated object, new library, value type) takes
// the next number, value types get its negative and are written inline, reference types are
// queued and written breadth-first after the object that first mentions them. Matching that
// numbering is what makes our bytes equal to its bytes.
#include <bit>
#include <deque>
#include <limits>

#include "platform/nrbf/nrbf.h"
#include "platform/nrbf/wire.h"

namespace nrbf {
namespace {

class Writer {
 public:
  explicit Writer(const Graph& g) : g_(g) {}

  std::vector<uint8_t> Run() {
    const Object& root = Root(g_);
    bool is_new = false;
    int32_t top = IdFor(root.id, is_new);
    Byte(RecordType::SerializedStreamHeader);
    I32(top);
    I32(-1);  // no remoting headers
    I32(1);   // format version 1.0
    I32(0);
    queue_.push_back(&root);
    while (!queue_.empty()) {
      const Object* obj = queue_.front();
      queue_.pop_front();
      WriteQueued(*obj);
      Drain();
    }
    Byte(RecordType::MessageEnd);
    return std::move(out_);
  }

 private:
  // An object whose members or items are being written.
  struct Frame {
    const Object* obj;
    int64_t next = 0;   // next slot to write
    bool inline_value;  // a value type written inside its user
  };

  //------------------------------------------------------------------------------------------
  // Bytes
  //------------------------------------------------------------------------------------------
  void Byte(uint8_t b) { out_.push_back(b); }
  void Byte(RecordType r) { out_.push_back(static_cast<uint8_t>(r)); }
  void UInt(uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void I32(int32_t v) { UInt(static_cast<uint32_t>(v), 4); }
  void Text(std::string_view s) {
    if (s.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
      throw Error("string too long for the format");
    uint32_t n = static_cast<uint32_t>(s.size());
    do {
      uint8_t b = n & 0x7F;
      n >>= 7;
      Byte(n ? b | 0x80 : b);
    } while (n);
    out_.insert(out_.end(), s.begin(), s.end());
  }

  // Where a value sits, for messages: a member of a class object or an item of an array.
  struct Place {
    const Object* owner;
    int64_t index;
  };

  std::string Describe(Place at) const {
    if (at.owner->kind == ObjectKind::Class) {
      const ClassInfo& info = ClassOf(g_, *at.owner);
      return info.name + "." + info.member_names[at.index];
    }
    return "array " + std::to_string(at.owner->id) + " item " + std::to_string(at.index);
  }

  void Primitive(const Value& v, PrimitiveType declared, Place at) {
    if (v.kind != ValueKind::Primitive || v.type != declared)
      throw Error(Describe(at) + ": declared " + PrimitiveName(declared) + " but holds " +
                  (v.kind == ValueKind::Primitive ? PrimitiveName(v.type)
                   : v.kind == ValueKind::Null    ? "null"
                                                  : "a reference"));
    switch (v.type) {
      case PrimitiveType::Boolean:
        Byte(v.bits != 0 ? 1 : 0);
        break;
      case PrimitiveType::Byte:
      case PrimitiveType::SByte:
        UInt(v.bits, 1);
        break;
      case PrimitiveType::Int16:
      case PrimitiveType::UInt16:
        UInt(v.bits, 2);
        break;
      case PrimitiveType::Int32:
      case PrimitiveType::UInt32:
      case PrimitiveType::Single:
        UInt(v.bits, 4);
        break;
      case PrimitiveType::Int64:
      case PrimitiveType::UInt64:
      case PrimitiveType::Double:
      case PrimitiveType::TimeSpan:
      case PrimitiveType::DateTime:
        UInt(v.bits, 8);
        break;
      case PrimitiveType::Char:
        Char(v.bits, at);
        break;
      case PrimitiveType::Decimal:
        Text(ToDecimalText(g_, v));
        break;
      case PrimitiveType::None:
        throw Error(Describe(at) + ": not a primitive");
    }
  }

  void Char(uint64_t c, Place at) {
    if (c > 0xFFFF) throw Error(Describe(at) + ": Char outside the Basic Multilingual Plane");
    if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;  // .NET's encoder replaces a lone surrogate
    if (c < 0x80) {
      Byte(static_cast<uint8_t>(c));
    } else if (c < 0x800) {
      Byte(static_cast<uint8_t>(0xC0 | (c >> 6)));
      Byte(static_cast<uint8_t>(0x80 | (c & 0x3F)));
    } else {
      Byte(static_cast<uint8_t>(0xE0 | (c >> 12)));
      Byte(static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F)));
      Byte(static_cast<uint8_t>(0x80 | (c & 0x3F)));
    }
  }

  // Runs of null items are held back and written as one record before the next record.
  void FlushNulls() {
    if (pending_nulls_ == 0) return;
    if (pending_nulls_ == 1) {
      Byte(RecordType::ObjectNull);
    } else if (pending_nulls_ < 256) {
      Byte(RecordType::ObjectNullMultiple256);
      Byte(static_cast<uint8_t>(pending_nulls_));
    } else {
      Byte(RecordType::ObjectNullMultiple);
      I32(static_cast<int32_t>(pending_nulls_));
    }
    pending_nulls_ = 0;
  }

  //------------------------------------------------------------------------------------------
  // Ids and libraries
  //------------------------------------------------------------------------------------------
  int32_t TakeId() {
    if (next_id_ >= std::numeric_limits<int32_t>::max()) throw Error("graph too large to number");
    return next_id_++;
  }

  // The id of a reference-type object (or string); is_new when this is its first mention.
  int32_t IdFor(int32_t graph_id, bool& is_new) {
    if (has_previous_ && previous_ == graph_id) {
      // BinaryFormatter answers a repeat of the very last request without taking a number.
      is_new = false;
      return previous_id_;
    }
    int32_t candidate = TakeId();
    auto [it, inserted] = ids_.emplace(graph_id, candidate);
    is_new = inserted;
    has_previous_ = true;
    previous_ = graph_id;
    previous_id_ = it->second;
    return it->second;
  }

  // Stream id of a library, writing its record the first time; 0 for mscorlib.
  int32_t LibraryId(int32_t graph_library) {
    if (graph_library == 0) return 0;
    const Library* lib = FindLibrary(g_, graph_library);
    if (!lib) throw Error("unknown library " + std::to_string(graph_library));
    if (lib->name == kMscorlib) return 0;
    auto it = library_ids_.find(lib->name);
    if (it != library_ids_.end()) return it->second;
    int32_t id = TakeId();
    has_previous_ = false;  // the request was for the library's name, not an object
    library_ids_.emplace(lib->name, id);
    FlushNulls();
    Byte(RecordType::BinaryLibrary);
    I32(id);
    Text(lib->name);
    return id;
  }

  int32_t LibraryOfType(const TypeInfo& t) {
    return t.kind == BinaryType::Class ? t.library_id : 0;
  }

  int32_t LibraryOfObject(const Object& obj) {
    switch (obj.kind) {
      case ObjectKind::Class:
        return ClassOf(g_, obj).library_id;
      case ObjectKind::Array:
        return LibraryOfType(obj.element);
      case ObjectKind::String:
        return 0;
    }
    return 0;
  }

  const Object& Target(const Value& v, Place at) {
    const Object* obj = Find(g_, v.ref);
    if (!obj) throw Error(Describe(at) + ": reference to missing object " + std::to_string(v.ref));
    return *obj;
  }

  //------------------------------------------------------------------------------------------
  // Records
  //------------------------------------------------------------------------------------------
  void TypeExtra(const TypeInfo& t) {
    switch (t.kind) {
      case BinaryType::Primitive:
      case BinaryType::PrimitiveArray:
        Byte(static_cast<uint8_t>(t.primitive));
        break;
      case BinaryType::SystemClass:
        Text(t.class_name);
        break;
      case BinaryType::Class:
        Text(t.class_name);
        I32(LibraryId(t.library_id));
        break;
      default:
        break;
    }
  }

  void WriteQueued(const Object& obj) {
    int32_t id = ids_.at(obj.id);
    switch (obj.kind) {
      case ObjectKind::String:
        FlushNulls();
        Byte(RecordType::BinaryObjectString);
        I32(id);
        Text(obj.text);
        return;
      case ObjectKind::Class:
        LibraryId(LibraryOfObject(obj));
        OpenClass(obj, id, false);
        return;
      case ObjectKind::Array:
        OpenArray(obj, id);
        return;
    }
  }

  bool Compatible(const ClassInfo& a, const ClassInfo& b) const {
    if (a.member_names != b.member_names || a.member_types.size() != b.member_types.size())
      return false;
    for (size_t i = 0; i < a.member_types.size(); ++i) {
      const TypeInfo& x = a.member_types[i];
      const TypeInfo& y = b.member_types[i];
      if (x.kind != y.kind || x.primitive != y.primitive || x.class_name != y.class_name ||
          x.library_id != y.library_id)
        return false;
    }
    return true;
  }

  void OpenClass(const Object& obj, int32_t id, bool inline_value) {
    const ClassInfo& info = ClassOf(g_, obj);
    if (obj.values.size() != info.member_names.size() ||
        info.member_types.size() != info.member_names.size())
      throw Error("object " + std::to_string(obj.id) + " of class " + info.name +
                  " has the wrong number of values");
    // BinaryFormatter resolves the library of every non-primitive member's actual type before
    // it writes the class record, so new libraries come first.
    for (size_t i = 0; i < info.member_types.size(); ++i) {
      const TypeInfo& t = info.member_types[i];
      if (t.kind == BinaryType::Primitive || t.kind == BinaryType::String) continue;
      const Value& v = obj.values[i];
      if (v.kind == ValueKind::Reference)
        LibraryId(LibraryOfObject(Target(v, {&obj, static_cast<int64_t>(i)})));
      else if (v.kind == ValueKind::Null)
        LibraryId(LibraryOfType(t));
      LibraryId(LibraryOfType(t));  // the declared type's library, when it differs
    }
    int32_t library = LibraryId(info.library_id);

    FlushNulls();
    std::string key = info.name + '\n' + std::to_string(library);
    auto known = metadata_.find(key);
    if (known != metadata_.end() && Compatible(*known->second.info, info)) {
      Byte(RecordType::ClassWithId);
      I32(id);
      I32(known->second.object_id);
    } else {
      Byte(library == 0 ? RecordType::SystemClassWithMembersAndTypes
                        : RecordType::ClassWithMembersAndTypes);
      I32(id);
      Text(info.name);
      I32(static_cast<int32_t>(info.member_names.size()));
      for (const std::string& name : info.member_names) Text(name);
      for (const TypeInfo& t : info.member_types) Byte(static_cast<uint8_t>(t.kind));
      for (const TypeInfo& t : info.member_types) TypeExtra(t);
      if (library != 0) I32(library);
      metadata_.emplace(key, Metadata{id, &info});
    }
    if (!info.member_names.empty()) {
      frames_.push_back({&obj, 0, inline_value});
      if (inline_value) ++inline_[obj.id];
    }
  }

  void OpenArray(const Object& obj, int32_t id) {
    const TypeInfo& element = obj.element;
    int32_t rank = static_cast<int32_t>(obj.lengths.size());
    ArrayShape base = BaseShape(obj.shape);
    if (rank < 1 || rank > kMaxRank || obj.lower_bounds.size() != obj.lengths.size() ||
        (base != ArrayShape::Rectangular && rank != 1))
      throw Error("array " + std::to_string(obj.id) + " has inconsistent dimensions");
    int64_t total = 1;
    for (int32_t n : obj.lengths) {
      if (n < 0) throw Error("array " + std::to_string(obj.id) + " has a negative length");
      total *= n;
      if (total > std::numeric_limits<int32_t>::max())
        throw Error("array " + std::to_string(obj.id) + " is too large");
    }
    if (static_cast<int64_t>(obj.values.size()) > total)
      throw Error("array " + std::to_string(obj.id) + " holds more items than its lengths");
    bool offset = false;
    for (int32_t b : obj.lower_bounds) offset = offset || b != 0;

    LibraryId(LibraryOfType(element));
    FlushNulls();
    bool single = base == ArrayShape::Single && !offset;
    if (single && element.kind == BinaryType::Primitive) {
      Byte(RecordType::ArraySinglePrimitive);
      I32(id);
      I32(obj.lengths[0]);
      Byte(static_cast<uint8_t>(element.primitive));
    } else if (single && element.kind == BinaryType::String) {
      Byte(RecordType::ArraySingleString);
      I32(id);
      I32(obj.lengths[0]);
    } else if (single && element.kind == BinaryType::Object) {
      Byte(RecordType::ArraySingleObject);
      I32(id);
      I32(obj.lengths[0]);
    } else {
      ArrayShape shape = base;
      if (offset) {
        shape = base == ArrayShape::Single   ? ArrayShape::SingleOffset
                : base == ArrayShape::Jagged ? ArrayShape::JaggedOffset
                                             : ArrayShape::RectangularOffset;
      }
      Byte(RecordType::BinaryArray);
      I32(id);
      Byte(static_cast<uint8_t>(shape));
      I32(rank);
      for (int32_t n : obj.lengths) I32(n);
      if (offset)
        for (int32_t b : obj.lower_bounds) I32(b);
      Byte(static_cast<uint8_t>(element.kind));
      TypeExtra(element);
    }
    if (element.kind == BinaryType::Primitive) {
      if (static_cast<int64_t>(obj.values.size()) != total)
        throw Error("array " + std::to_string(obj.id) + " of primitives lacks items");
      for (size_t i = 0; i < obj.values.size(); ++i)
        Primitive(obj.values[i], element.primitive, {&obj, static_cast<int64_t>(i)});
      return;
    }
    frames_.push_back({&obj, 0, false});
  }

  // One non-primitive slot: a null, a boxed primitive, a string, an inline value type, or a
  // reference to a queued object.
  void Slot(const Value& v, bool declared_object, bool array_item, Place at) {
    switch (v.kind) {
      case ValueKind::Null:
        if (array_item) {
          ++pending_nulls_;
        } else {
          FlushNulls();
          Byte(RecordType::ObjectNull);
        }
        return;
      case ValueKind::Primitive:
        FlushNulls();
        Byte(RecordType::MemberPrimitiveTyped);
        Byte(static_cast<uint8_t>(v.type));
        Primitive(v, v.type, at);
        return;
      case ValueKind::Reference:
        break;
    }
    const Object& target = Target(v, at);
    bool is_new = false;
    if (target.kind == ObjectKind::String) {
      int32_t id = IdFor(target.id, is_new);
      FlushNulls();
      if (is_new) {
        Byte(RecordType::BinaryObjectString);
        I32(id);
        Text(target.text);
      } else {
        Byte(RecordType::MemberReference);
        I32(id);
      }
      return;
    }
    // A value type is boxed (and so shared by id) only where the declared type is Object; a
    // value type already being written further up is a cycle and must go by id as well.
    if (target.kind == ObjectKind::Class && target.nested && !declared_object &&
        inline_.count(target.id) == 0) {
      OpenClass(target, -TakeId(), true);
      return;
    }
    int32_t id = IdFor(target.id, is_new);
    if (is_new) queue_.push_back(&target);
    FlushNulls();
    Byte(RecordType::MemberReference);
    I32(id);
  }

  void Drain() {
    while (!frames_.empty()) {
      Frame& f = frames_.back();
      const Object& obj = *f.obj;
      if (f.next >= static_cast<int64_t>(obj.values.size())) {
        if (obj.kind == ObjectKind::Array) {
          pending_nulls_ += ArrayLength(obj) - static_cast<int64_t>(obj.values.size());
          FlushNulls();
        }
        if (f.inline_value && --inline_[obj.id] == 0) inline_.erase(obj.id);
        frames_.pop_back();
        continue;
      }
      int64_t i = f.next++;
      const Value& v = obj.values[i];
      if (obj.kind == ObjectKind::Array) {
        Slot(v, obj.element.kind == BinaryType::Object, true, {&obj, i});
        continue;
      }
      const TypeInfo& t = ClassOf(g_, obj).member_types[i];
      if (t.kind == BinaryType::Primitive)
        Primitive(v, t.primitive, {&obj, i});
      else
        Slot(v, t.kind == BinaryType::Object, false, {&obj, i});
    }
  }

  struct Metadata {
    int32_t object_id;      // stream id of the first object written with this class
    const ClassInfo* info;  // its layout, to check that a later object matches it
  };

  const Graph& g_;
  std::vector<uint8_t> out_;
  int32_t next_id_ = 1;
  std::unordered_map<int32_t, int32_t> ids_;  // graph id -> stream id, reference objects
  bool has_previous_ = false;
  int32_t previous_ = 0;                                  // graph id of the last id request
  int32_t previous_id_ = 0;                               // and its answer
  std::unordered_map<std::string, int32_t> library_ids_;  // library name -> stream id
  std::unordered_map<std::string, Metadata> metadata_;    // class name + library -> first use
  std::deque<const Object*> queue_;
  std::vector<Frame> frames_;
  std::unordered_map<int32_t, int> inline_;  // value types being written inline right now
  int64_t pending_nulls_ = 0;
};

}  // namespace

std::vector<uint8_t> Write(const Graph& graph) {
  return Writer(graph).Run();
}

}  // namespace nrbf
