/*
 * Manages a renderer's material slots and computes its world box. A slot either points at a
 * material shared with others or at a private copy, and its instanced flag says which; material()
 * makes the copy, and assigning a shared material drops it.
 */
#include <algorithm>
#include <cmath>

#include "platform/render/render.h"

MaterialPtr MeshRenderer::sharedMaterial(int slot) const {
  if (slot < 0 || slot >= materialCount()) return nullptr;
  return slots_[static_cast<size_t>(slot)].material;
}

void MeshRenderer::SetSharedMaterial(MaterialPtr m, int slot) {
  if (slot < 0) return;
  // Slots skipped by the growth hold null: setting slot 2 on an empty renderer leaves 0 and 1
  // without a material.
  if (slot >= materialCount()) slots_.resize(static_cast<size_t>(slot) + 1);
  // Clearing the flag makes the next material() call copy again instead of editing the newly
  // shared material.
  slots_[static_cast<size_t>(slot)] = {std::move(m), false};
}

void MeshRenderer::SetSharedMaterials(std::vector<MaterialPtr> materials) {
  slots_.clear();
  for (auto& m : materials) slots_.push_back({std::move(m), false});
}

std::vector<MaterialPtr> MeshRenderer::sharedMaterials() const {
  std::vector<MaterialPtr> out;
  for (auto& s : slots_) out.push_back(s.material);
  return out;
}

Material& MeshRenderer::material(int slot) {
  slot = std::max(slot, 0);
  if (slot >= materialCount()) slots_.resize(static_cast<size_t>(slot) + 1);
  Slot& s = slots_[static_cast<size_t>(slot)];
  if (!s.instanced) {
    // Copy on first touch, so changing this renderer's colour leaves every other user of the
    // shared material alone.
    auto copy = s.material ? std::make_shared<Material>(*s.material)
                           : std::make_shared<Material>("Default");
    copy->name += " (Instance)";
    s.material = std::move(copy);
    s.instanced = true;
  }
  // The Material lives behind the pointer, so growing the slots does not move it, but replacing
  // this slot's material can end its life.
  return *s.material;
}

bool MeshRenderer::IsInstanced(int slot) const {
  return slot >= 0 && slot < materialCount() && slots_[static_cast<size_t>(slot)].instanced;
}

void MeshRenderer::GetWorldBounds(Vector3& min, Vector3& max) const {
  Vector3 half = size * 0.5f;
  // Every primitive fits the box of its size (a sphere's y and z are its diameter too).
  if (primitive == PrimitiveType::Sphere) half = Vector3{size.x, size.x, size.x} * 0.5f;
  if (primitive == PrimitiveType::Plane) half.y = 0;
  // Only size.x is the diameter: a cylinder of size (2, 3, 9) gets half extents (1, 1.5, 1).
  if (primitive == PrimitiveType::Cylinder || primitive == PrimitiveType::Capsule) half.z = half.x;
  Vector3 lo = center - half;
  Matrix4x4 m = transform().localToWorldMatrix();
  // Starts inside out so that the first corner sets both ends.
  min = {INFINITY, INFINITY, INFINITY};
  max = {-INFINITY, -INFINITY, -INFINITY};
  for (int i = 0; i < 8; ++i) {
    // The bits of i pick the high or low side per axis: i = 5 takes high x, low y, high z. All
    // eight are needed because a rotation can make any corner the extreme one.
    Vector3 corner{i & 1 ? center.x + half.x : lo.x, i & 2 ? center.y + half.y : lo.y,
                   i & 4 ? center.z + half.z : lo.z};
    Vector3 w = m.MultiplyPoint(corner);
    min = {std::min(min.x, w.x), std::min(min.y, w.y), std::min(min.z, w.z)};
    max = {std::max(max.x, w.x), std::max(max.y, w.y), std::max(max.z, w.z)};
  }
}
