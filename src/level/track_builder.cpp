/*
 * Turns a Track into engine objects in three passes: pieces, then objects, then camera zones, each
 * under its own child of the root. A switch on the shape or kind picks what is drawn and what
 * collides, while small helpers create the child object, its renderer, its box and the component
 * that carries its track data. Materials come from a cache that lives for one build. The template
 * form keeps the track in shared ownership, so the build can run after the caller's own track is
 * gone.
 */
#include "level/track_builder.h"

#include <cmath>
#include <map>
#include <memory>
#include <tuple>
#include <utility>

#include "level/track_object_spec.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"

namespace {

constexpr int kCylinderSides = 16;  // enough for a pillar's hull to roll a car off smoothly

// Colours of the parts the track file does not colour itself.
constexpr Color kPostColor{0.85f, 0.85f, 0.88f, 1};
constexpr Color kCheckColor{0.1f, 0.8f, 1.0f, 0.6f};
constexpr Color kFinishColor{1, 1, 1, 1};
constexpr Color kStarColor{1, 0.85f, 0.1f, 1};
constexpr Color kCoinColor{1, 0.75f, 0.05f, 1};
constexpr Color kCrateColor{0.72f, 0.5f, 0.27f, 1};
constexpr Color kObstacleColor{0.85f, 0.12f, 0.1f, 1};
constexpr Color kFigureColor{0.15f, 0.25f, 0.75f, 1};
constexpr Color kHousingColor{0.12f, 0.12f, 0.12f, 1};
// Traffic lights start red; the TrafficLights component takes over from there.
constexpr Color kRedOn{1, 0, 0, 1};
constexpr Color kGreenOff{0, 0.3f, 0, 1};

// One shared material per colour in a build: a track has a few hundred pieces in a handful.
class Materials {
 public:
  // Looks the colour up by its exact four channels, so two colours that differ only in alpha get
  // two materials. The result is shared: a change made to it shows on every part that uses it.
  MaterialPtr For(Color c) {
    auto key = std::make_tuple(c.r, c.g, c.b, c.a);
    auto it = byColor_.find(key);
    if (it != byColor_.end()) return it->second;
    MaterialPtr m = MakeMaterial("Track", c);
    byColor_.emplace(key, m);
    return m;
  }

 private:
  std::map<std::tuple<float, float, float, float>, MaterialPtr> byColor_;
};

class Builder {
 public:
  Builder(GameObject& root) : engine_(root.engine()), root_(root) {}

  // The three group objects are made even when their list is empty, so the tree has the same top
  // level for every track.
  void Build(const Track& t) {
    GameObject* pieces = Child("Pieces", &root_);
    for (const TrackPiece& p : t.pieces) Piece(p, pieces);
    GameObject* objects = Child("Objects", &root_);
    for (const TrackObject& o : t.objects) Object(o, objects);
    GameObject* zones = Child("CameraZones", &root_);
    for (const TrackObject& o : t.cameraZones) Trigger(o, zones);
  }

 private:
  // Position and rotation (Euler degrees) are local to the parent, so a track can be built under a
  // root that stands anywhere.
  GameObject* Child(const std::string& name, GameObject* parent, Vector3 position = {},
                    Vector3 rotation = {}) {
    GameObject* g = engine_.CreateObject(name, parent);
    g->transform().SetLocalPosition(position);
    g->transform().SetLocalEulerAngles(rotation);
    return g;
  }

  // Adds only the drawing. Colliders are added separately, which lets a pickup or gate touch the
  // car over a different volume from the one it shows.
  MeshRenderer* Shape(GameObject* g, PrimitiveType type, Vector3 size, Color color,
                      Vector3 center = {}) {
    auto* r = g->AddComponent<MeshRenderer>();
    r->primitive = type;
    r->size = size;
    r->center = center;
    r->SetSharedMaterial(materials_.For(color));
    return r;
  }

  // A shape of its own (a light, a banner) placed inside its parent.
  GameObject* Part(const std::string& name, GameObject* parent, PrimitiveType type, Vector3 size,
                   Color color, Vector3 position, Vector3 rotation = {}) {
    GameObject* g = Child(name, parent, position, rotation);
    Shape(g, type, size, color);
    return g;
  }

  // The centre is in the object's own space, so the box can be shifted while the object's origin
  // stays where the track file put it.
  BoxCollider* Box(GameObject* g, Vector3 size, bool trigger, Vector3 center = {}) {
    auto* c = g->AddComponent<BoxCollider>();
    c->size = size;
    c->center = center;
    c->isTrigger = trigger;
    return c;
  }

  void Piece(const TrackPiece& p, GameObject* parent) {
    GameObject* g =
        Child(p.name.empty() ? ShapeName(p.shape) : p.name, parent, p.position, p.rotation);
    // Each case must set this, as the friction line after the switch uses it directly; a new shape
    // needs a collider too.
    Collider* collider = nullptr;
    switch (p.shape) {
      case PieceShape::Box:
        Shape(g, PrimitiveType::Box, p.size, p.color);
        collider = Box(g, p.size, false);
        break;
      case PieceShape::Plane: {
        Shape(g, PrimitiveType::Plane, p.size, p.color);
        // The box hangs below the drawn surface. With a size.y of 0.5 its centre is at -0.25 and
        // it spans -0.5 to 0, so the car drives at the height of the plane itself.
        collider = Box(g, p.size, false, {0, -p.size.y / 2, 0});
        break;
      }
      case PieceShape::Wedge: {
        Shape(g, PrimitiveType::Wedge, p.size, p.color);
        auto* mesh = g->AddComponent<MeshCollider>();
        mesh->convex = true;
        // Bottom, front, slope and the two sides; the hull needs only the corners, the
        // triangles are for whoever draws or casts against the mesh.
        mesh->SetMesh(WedgeVertices(p.size),
                      {0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4, 0, 4, 5, 0, 5, 1, 0, 2, 4, 1, 5, 3});
        collider = mesh;
        break;
      }
      case PieceShape::Cylinder: {
        Shape(g, PrimitiveType::Cylinder, p.size, p.color);
        auto* mesh = g->AddComponent<MeshCollider>();
        mesh->convex = true;
        std::vector<Vector3> v;
        std::vector<uint32_t> idx;
        // The hull is round: size.x is its diameter and size.z is not read here.
        float r = p.size.x / 2, h = p.size.y / 2;
        for (int i = 0; i < kCylinderSides; ++i) {
          float a = 2 * Mathf::PI * static_cast<float>(i) / kCylinderSides;
          // Corners go in as pairs, bottom then top, so side i owns the indices 2i and 2i + 1 that
          // the next loop relies on.
          v.push_back({r * std::cos(a), -h, r * std::sin(a)});
          v.push_back({r * std::cos(a), h, r * std::sin(a)});
        }
        for (uint32_t i = 0; i < kCylinderSides; ++i) {
          // The modulo closes the ring: for i = 15, a is 30 and b is 0, joining the last side to
          // the first. Only the sides are listed, without end caps; the convex hull closes the
          // ends by itself.
          uint32_t a = 2 * i, b = 2 * ((i + 1) % kCylinderSides);
          idx.insert(idx.end(), {a, b, a + 1, b, b + 1, a + 1});
        }
        mesh->SetMesh(std::move(v), std::move(idx));
        collider = mesh;
        break;
      }
    }
    collider->material.friction = p.friction;
  }

  // Passes the whole object, so data this builder never reads, such as delayTime or timeSlow,
  // still reaches the component.
  void Spec(GameObject* g, const TrackObject& o) { g->AddComponent<TrackObjectSpec>(o); }

  // A gate's two posts and its top bar, `size` wide and high, standing on the parent's origin.
  void Posts(GameObject* gate, Vector3 size, Color bar) {
    // Parts are placed by their centre, so half the height brings a post's foot to the origin. For
    // a gate of 16 by 6 the posts stand at x -8 and 8 with centres at y 3, and the bar is centred
    // at y 6.
    Part("PostLeft", gate, PrimitiveType::Cylinder, {0.6f, size.y, 0.6f}, kPostColor,
         {-size.x / 2, size.y / 2, 0});
    Part("PostRight", gate, PrimitiveType::Cylinder, {0.6f, size.y, 0.6f}, kPostColor,
         {size.x / 2, size.y / 2, 0});
    Part("Banner", gate, PrimitiveType::Box, {size.x, 0.9f, 0.3f}, bar, {0, size.y, 0});
  }

  // One burst of 60 particles on an object that is left inactive, so it stays unseen until someone
  // activates it by name.
  GameObject* Effect(const std::string& name, GameObject* parent, Color color) {
    GameObject* g = Child(name, parent);
    auto* ps = g->AddComponent<ParticleSystem>();
    ps->loop = false;
    ps->duration = 1.5f;
    ps->startLifetime = 1.2f;
    ps->startSpeed = 6;
    ps->startSize = 0.3f;
    ps->startColor = color;
    ps->gravityModifier = 0.5f;
    ps->rateOverTime = 0;
    ps->bursts = {{0, 60}};
    ps->shapeAngle = 40;
    g->transform().SetLocalEulerAngles({-90, 0, 0});  // particles leave along +z: upwards
    g->SetActive(false);
    return g;
  }

  void Object(const TrackObject& o, GameObject* parent) {
    const char* name = KindName(o.kind);
    switch (o.kind) {
      case TrackObjectKind::StartPoint: {
        GameObject* g = Child(name, parent, o.position, o.rotation);
        g->tag = "StartPoint";
        Spec(g, o);
        break;
      }
      case TrackObjectKind::CheckPoint: {
        // The gate takes the position and rotation from the file, and the CheckPoint child stays
        // at its origin, so both share one place and heading.
        GameObject* gate = Child("CheckPointGate", parent, o.position, o.rotation);
        Posts(gate, o.size, kCheckColor);
        Part("normalParticle", gate, PrimitiveType::Box, {o.size.x, 0.05f, 0.8f}, kCheckColor,
             {0, 0.03f, 0});
        Effect("activeParticle", gate, kCheckColor);
        Part("roundCheck", gate, PrimitiveType::Box, {o.size.x, o.size.y, 0.05f},
             {kCheckColor.r, kCheckColor.g, kCheckColor.b, 0.2f}, {0, o.size.y / 2, 0});
        GameObject* g = Child(name, gate);
        // Lifted by half its height, so the trigger reaches from the ground to the bar: 0 to 6 for
        // a height of 6.
        Box(g, o.size, true, {0, o.size.y / 2, 0});
        Spec(g, o);
        break;
      }
      case TrackObjectKind::FinishPoint: {
        GameObject* g = Child(name, parent, o.position, o.rotation);
        Box(g, o.size, true, {0, o.size.y / 2, 0});
        Spec(g, o);
        Posts(g, o.size, kFinishColor);
        // Posts has to run first, since it makes the Banner child that is looked up and used here.
        g->transform()
            .Find("Banner")
            ->gameObject()
            .GetComponent<MeshRenderer>()
            ->material()
            .texture = "checker";
        Effect("animFinish", g, kStarColor);
        break;
      }
      case TrackObjectKind::FailPoint: {
        GameObject* g = Child(name, parent, o.position, o.rotation);
        // Centred on its position, unlike the gate and finish boxes, which stand on theirs.
        Box(g, o.size, true);
        Spec(g, o);
        break;
      }
      case TrackObjectKind::Star:
      case TrackObjectKind::Coin: {
        // Stars and coins differ only in their look: the star's disc is 1.4 wide and 0.21 thick,
        // the coin's 1 and 0.15. The size from the file sets the trigger alone.
        bool star = o.kind == TrackObjectKind::Star;
        GameObject* g = Child(name, parent, o.position, o.rotation);
        Box(g, o.size, true);
        Spec(g, o);
        // The model stands upright inside the trigger, so a spinning animator may turn it.
        Part("Model", g, PrimitiveType::Cylinder, Vector3{1, 0.15f, 1} * (star ? 1.4f : 1.0f),
             star ? kStarColor : kCoinColor, {}, {90, 0, 0});
        break;
      }
      case TrackObjectKind::BoxDestructible: {
        GameObject* g = Child(name, parent, o.position, o.rotation);
        Shape(g, PrimitiveType::Box, o.size, kCrateColor);
        Box(g, o.size, true);
        Spec(g, o);
        break;
      }
      case TrackObjectKind::Obstacle: {
        GameObject* g = Child(name, parent, o.position, o.rotation);
        Shape(g, PrimitiveType::Box, o.size, kObstacleColor);
        Box(g, o.size, false);
        Spec(g, o);
        break;
      }
      case TrackObjectKind::SpiderMan: {
        GameObject* g = Child(name, parent, o.position, o.rotation);
        // The narrower side sets the width, so the figure stays round and within its given
        // footprint: a size of 1, 2, 1 gives a radius of 0.5 and a height of 2.
        float diameter = std::min(o.size.x, o.size.z);
        Shape(g, PrimitiveType::Capsule, {diameter, o.size.y, diameter}, kFigureColor);
        auto* c = g->AddComponent<CapsuleCollider>();
        c->radius = diameter / 2;
        // A capsule cannot be shorter than its two round ends together, so the diameter is the
        // least height.
        c->height = std::max(o.size.y, diameter);
        Spec(g, o);
        break;
      }
      case TrackObjectKind::TrafficLights: {
        GameObject* g = Child(name, parent, o.position, o.rotation);
        Shape(g, PrimitiveType::Box, {0.8f, 2.4f, 0.5f}, kHousingColor);
        Spec(g, o);
        // Each light has its own material: the component recolours them one by one.
        const std::pair<const char*, float> lights[] = {
            {"redLight1", 0.75f}, {"redLight2", 0.0f}, {"greenLight", -0.75f}};
        for (auto& [light, y] : lights) {
          // The housing is 0.5 deep with its front at 0.25, so 0.26 makes the lights stand out of
          // it.
          GameObject* l = Child(light, g, {0, y, 0.26f});
          auto* r = l->AddComponent<MeshRenderer>();
          r->primitive = PrimitiveType::Sphere;
          r->size = {0.55f, 0.55f, 0.55f};
          // Only the green light has a negative y, so the test gives it the dark colour while both
          // red ones start lit.
          r->SetSharedMaterial(MakeMaterial(light, y < 0 ? kGreenOff : kRedOn));
        }
        break;
      }
      case TrackObjectKind::TriggerChangeCamera:
      case TrackObjectKind::FixCamera:
        // The parser keeps zones out of the objects list; a Track filled in by other code still
        // gets the same trigger here.
        Trigger(o, parent);
        break;
    }
  }

  void Trigger(const TrackObject& o, GameObject* parent) {
    GameObject* g = Child(KindName(o.kind), parent, o.position, o.rotation);
    Box(g, o.size, true);
    Spec(g, o);
  }

  Engine& engine_;
  GameObject& root_;
  Materials materials_;
};

}  // namespace

// Corners 0 and 1 are the low edge at -z, 2 and 3 the bottom edge at +z, 4 and 5 the top edge
// above those, so the slope climbs towards +z. The triangle list in Piece counts on this order.
std::vector<Vector3> WedgeVertices(Vector3 size) {
  Vector3 h = size * 0.5f;
  return {{-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {-h.x, -h.y, h.z},
          {h.x, -h.y, h.z},   {-h.x, h.y, h.z},  {h.x, h.y, h.z}};
}

// The slope rises size.y over a run of size.z: 5 high and 10 long gives about 26.6 degrees. With
// atan2 a run of 0 gives 90 degrees instead of a division by zero.
float WedgeSlopeDegrees(Vector3 size) {
  return std::atan2(size.y, size.z) * Mathf::Rad2Deg;
}

void BuildTrack(const Track& track, GameObject& root) {
  Builder(root).Build(track);
}

Template BuildTrackTemplate(Track track, std::string rootName) {
  // Copies of the callback share this one track instead of each holding its own pieces and
  // objects.
  auto shared = std::make_shared<const Track>(std::move(track));
  return {std::move(rootName), [shared](GameObject& root) { BuildTrack(*shared, root); }};
}
