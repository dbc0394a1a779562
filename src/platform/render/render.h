#pragma once
// The render model: what there is to see, for the frontend to draw after each frame. Shapes are
// primitives with materials, so a headless run holds the same state a window shows.
//
// Sources: material.cpp, mesh_renderer.cpp, camera.cpp, particle_system.cpp, trail_renderer.cpp,
// render_settings.cpp.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/core/random.h"

class Scene;

// ==== Materials ==================================================================================

// Surface colours and a texture name. Shared by pointer: a renderer's `sharedMaterial` may be used
// by many renderers (a paint from the catalog); `material()` gives the renderer its own copy.
class Material {
 public:
  Material() = default;
  explicit Material(std::string name_, Color color_ = Color::white())
      : name(std::move(name_)), color(color_) {}

  std::string name;
  Color color = Color::white();  // the main colour, also reachable as "_Color"
  std::string texture;           // texture or decal pattern id; empty: none

  bool HasColor(std::string_view property) const;
  Color GetColor(std::string_view property) const;    // clear (0, 0, 0, 0) when never set
  void SetColor(std::string_view property, Color c);  // "_Color" sets `color`; others are named
  float GetFloat(std::string_view property) const;    // 0 when never set
  void SetFloat(std::string_view property, float v);

 private:
  std::vector<std::pair<std::string, Color>> colors_;  // named colours other than "_Color"
  std::vector<std::pair<std::string, float>> floats_;
};

using MaterialPtr = std::shared_ptr<Material>;
MaterialPtr MakeMaterial(std::string name, Color color = Color::white());

// ==== Meshes =====================================================================================

enum class PrimitiveType { Box, Cylinder, Sphere, Wedge, Plane, Capsule };

// A primitive shape drawn with materials, one per slot (a car body and its decal, say).
//
// Sizes are the shape's local extents: a box's edges; a cylinder or capsule of diameter size.x
// and height size.y along local y; a sphere of diameter size.x; a plane size.x by size.z facing
// +y; a wedge (a ramp) rising from its back edge at y = 0 to size.y at its front (+z) edge.
class MeshRenderer : public Component {
 public:
  PrimitiveType primitive = PrimitiveType::Box;
  Vector3 size = Vector3::one();
  Vector3 center;  // local offset of the shape
  bool castShadows = true;
  bool receiveShadows = true;

  // ---- materials -------------------------------------------------------------------------------
  int materialCount() const { return static_cast<int>(slots_.size()); }
  MaterialPtr sharedMaterial(int slot = 0) const;       // may be null
  void SetSharedMaterial(MaterialPtr m, int slot = 0);  // share it; grows the slots as needed
  void SetSharedMaterials(std::vector<MaterialPtr> materials);
  std::vector<MaterialPtr> sharedMaterials() const;
  Material& material(int slot = 0);      // this renderer's own copy, made on first use
  bool IsInstanced(int slot = 0) const;  // the slot holds a copy made for this renderer

  // ---- bounds ----------------------------------------------------------------------------------
  void GetWorldBounds(Vector3& min, Vector3& max) const;  // box around the shape in the world

 private:
  struct Slot {
    MaterialPtr material;
    bool instanced = false;
  };
  std::vector<Slot> slots_;
};

// ==== Cameras and lights =========================================================================

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

// Looks along its +z. Cameras draw in depth order, lower first.
class Camera : public Component {
 public:
  float fieldOfView = 60;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  CameraClearFlags clearFlags = CameraClearFlags::Skybox;
  Color backgroundColor{0.192f, 0.302f, 0.475f, 0};
  float depth = 0;       // draw order; higher draws later, on top
  int cullingMask = ~0;  // layers drawn: bit n for GameObject::layer n
  bool orthographic = false;
  float orthographicSize = 5;  // half the view height in world units
  Rect rect{0, 0, 1, 1};       // viewport, fractions of the screen

  float aspect() const;                   // width / height of its part of the screen; 1 when empty
  Rect pixelRect() const;                 // rect in screen pixels
  Matrix4x4 projectionMatrix() const;     // OpenGL clip space
  Matrix4x4 worldToCameraMatrix() const;  // OpenGL view: the camera looks down -z
  Vector3 WorldToViewportPoint(Vector3 world) const;  // x, y in [0, 1] on screen; z: distance ahead
  Vector3 WorldToScreenPoint(Vector3 world) const;    // x, y in pixels; z: distance ahead
  bool Culls(const GameObject& obj) const;            // the object's layer is not drawn

  static Camera* main(Engine& engine);  // first enabled camera tagged "MainCamera"
  static std::vector<Camera*> allCameras(Engine& engine);  // enabled cameras in depth order
};

enum class LightType { Directional, Point, Spot };
enum class LightShadows { None, Hard, Soft };

class Light : public Component {
 public:
  LightType type = LightType::Directional;  // directional lights shine along their +z
  Color color = Color::white();
  float intensity = 1;
  float range = 10;      // point and spot lights
  float spotAngle = 30;  // spot lights, full cone, degrees
  LightShadows shadows = LightShadows::None;
  float shadowStrength = 1;
};

// ==== Particles ==================================================================================

enum class ParticleStopBehavior { StopEmitting, StopEmittingAndClear };

struct Particle {
  Vector3 position;  // world space when the system simulates in world space, else local
  Vector3 velocity;  // units per second, same space
  Color color;
  float size = 1;
  float remaining = 0;  // seconds left to live
  float lifetime = 0;   // seconds it was born with
};

struct ParticleBurst {
  float time = 0;  // seconds into each cycle
  int count = 0;
};

// A cheap particle simulation the frontend draws as billboards. Particles leave the origin along
// local +z inside a cone. States: stopped, playing, paused; a stopped system still lets its live
// particles run out, and a non-looping one stops by itself when the last one dies.
class ParticleSystem : public Component {
 public:
  // ---- main settings ---------------------------------------------------------------------------
  float duration = 5;  // seconds of one emission cycle
  bool loop = true;
  bool playOnAwake = true;  // plays each time it is enabled
  float startDelay = 0;
  float startLifetime = 5;
  float startSpeed = 5;
  float startSize = 1;
  Color startColor = Color::white();
  float gravityModifier = 0;  // multiples of 9.81 downwards
  int maxParticles = 1000;
  bool worldSpace = false;  // particles stay where they were born when the system moves
  bool useUnscaledTime = false;
  // ---- emission and shape ----------------------------------------------------------------------
  float rateOverTime = 10;  // particles per second while emitting
  std::vector<ParticleBurst> bursts;
  float shapeAngle = 25;  // cone half angle, degrees
  float shapeRadius = 0;  // emitted from a disc of this radius

  // ---- control ---------------------------------------------------------------------------------
  void Play(bool withChildren = true);  // from the start, or on from a pause
  void Pause(bool withChildren = true);
  void Stop(bool withChildren = true,
            ParticleStopBehavior behavior = ParticleStopBehavior::StopEmitting);
  void Clear(bool withChildren = true);  // removes the live particles
  void Emit(int count);                  // now, whatever the state

  // ---- state -----------------------------------------------------------------------------------
  bool isPlaying() const { return state_ == State::Playing; }
  bool isPaused() const { return state_ == State::Paused; }
  bool isStopped() const { return state_ == State::Stopped; }
  bool isEmitting() const { return state_ == State::Playing && emitting_; }
  bool IsAlive() const { return isPlaying() || !particles_.empty(); }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  float time() const { return time_; }  // seconds into the current cycle
  const std::vector<Particle>& particles() const { return particles_; }
  Vector3 WorldPosition(const Particle& p) const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  enum class State { Stopped, Playing, Paused };
  template <class F>
  void ForTree(bool withChildren, F&& f);
  void Simulate(float dt);
  void Spawn();

  State state_ = State::Stopped;
  bool emitting_ = false;
  float time_ = 0;
  float delayLeft_ = 0;
  float emitDebt_ = 0;  // fractional particles owed by the rate
  std::vector<Particle> particles_;
  Random random_;
};

// ==== Trails =====================================================================================

struct TrailPoint {
  Vector3 position;  // world
  double born = 0;   // scaled time it was laid
};

// A ribbon behind a moving object (skid marks, boost streaks): points laid while emitting, each
// fading out `time` seconds after it was laid.
class TrailRenderer : public Component {
 public:
  float time = 1;                  // seconds a point lives
  float minVertexDistance = 0.1f;  // distance moved before a new point
  float startWidth = 1, endWidth = 0;
  Color startColor = Color::white(), endColor = Color::clear();
  bool emitting = true;

  const std::vector<TrailPoint>& points() const { return points_; }
  void Clear() { points_.clear(); }
  void LateUpdate() override;
  void OnDisable() override { points_.clear(); }

 private:
  std::vector<TrailPoint> points_;
};

// ==== Scene look =================================================================================

enum class FogMode { Linear, Exponential, ExponentialSquared };

// Fog, ambient light and sky of one scene; the active scene's apply.
struct RenderSettings {
  bool fog = false;
  Color fogColor{0.5f, 0.5f, 0.5f, 1};
  FogMode fogMode = FogMode::ExponentialSquared;
  float fogDensity = 0.01f;
  float fogStartDistance = 0;  // linear fog
  float fogEndDistance = 300;
  Color ambientLight{0.212f, 0.227f, 0.259f, 1};
  Color skyTopColor{0.30f, 0.50f, 0.85f, 1};  // gradient sky drawn behind Skybox cameras
  Color skyHorizonColor{0.75f, 0.85f, 0.95f, 1};
  Color skyBottomColor{0.35f, 0.35f, 0.35f, 1};
};

// Holds the settings per loaded scene. Get it with Render(engine).
class RenderSystem : public EngineSystem {
 public:
  explicit RenderSystem(Engine& engine) : engine_(engine) {}
  RenderSettings& SettingsFor(const Scene& scene);  // made with defaults on first use
  RenderSettings active();                          // the active scene's, defaults without one

 private:
  void Prune();  // forget unloaded scenes
  Engine& engine_;
  // scene handle -> settings; boxed so a reference handed out survives later additions
  std::vector<std::pair<int, std::unique_ptr<RenderSettings>>> byScene_;
};

RenderSystem& Render(Engine& engine);  // added on first use
