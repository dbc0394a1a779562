#pragma once
// Small OpenGL helpers shared by the renderers: shader programs with cached uniform locations,
// offscreen frame buffers, and a streaming vertex buffer. Everything needs a current context.

#include <epoxy/gl.h>

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/math.h"

// ==== Shader programs ============================================================================

class ShaderProgram {
 public:
  ShaderProgram() = default;
  ~ShaderProgram();
  ShaderProgram(const ShaderProgram&) = delete;
  ShaderProgram& operator=(const ShaderProgram&) = delete;

  bool Build(const char* name, const char* vertex, const char* fragment, std::string& error);
  void Use() const { glUseProgram(id_); }
  GLuint id() const { return id_; }

  GLint Loc(const char* uniform);  // -1 when the shader has no such uniform (compiled out)
  void Set(const char* u, int v) { glUniform1i(Loc(u), v); }
  void Set(const char* u, float v) { glUniform1f(Loc(u), v); }
  void Set(const char* u, Vector2 v) { glUniform2f(Loc(u), v.x, v.y); }
  void Set(const char* u, Vector3 v) { glUniform3f(Loc(u), v.x, v.y, v.z); }
  void Set(const char* u, Color c) { glUniform4f(Loc(u), c.r, c.g, c.b, c.a); }
  void SetRgb(const char* u, Color c) { glUniform3f(Loc(u), c.r, c.g, c.b); }
  void Set(const char* u, const Matrix4x4& m) { glUniformMatrix4fv(Loc(u), 1, GL_FALSE, m.m); }

 private:
  GLuint id_ = 0;
  std::unordered_map<std::string, GLint> locations_;
};

// ==== Frame buffers ==============================================================================

// A colour + depth target; multisampled when samples > 1 (then resolved by a blit).
class RenderTarget {
 public:
  ~RenderTarget();
  bool Resize(int width, int height, int samples, std::string& error);  // no-op when unchanged
  void Release();
  GLuint fbo() const { return fbo_; }
  int width() const { return width_; }
  int height() const { return height_; }
  int samples() const { return samples_; }

 private:
  GLuint fbo_ = 0, color_ = 0, depth_ = 0;
  int width_ = 0, height_ = 0, samples_ = 0;
};

// A depth texture to render shadows into and sample with comparison.
class ShadowTarget {
 public:
  ~ShadowTarget();
  bool Resize(int size, std::string& error);
  GLuint fbo() const { return fbo_; }
  GLuint texture() const { return texture_; }
  int size() const { return size_; }
  void Swap(ShadowTarget& other) {
    std::swap(fbo_, other.fbo_);
    std::swap(texture_, other.texture_);
    std::swap(size_, other.size_);
  }

 private:
  GLuint fbo_ = 0, texture_ = 0;
  int size_ = 0;
};

// ==== Streaming geometry =========================================================================

// One VAO + VBO whose contents are replaced every draw (UI quads, particles). The caller sets
// the attribute layout once with `Attribute`.
class StreamBuffer {
 public:
  ~StreamBuffer();
  void Init(GLsizei stride);
  void Attribute(GLuint index, GLint components, size_t offset);
  void Upload(const void* data, size_t bytes);  // binds the VAO, orphans and refills the VBO
  GLuint vao() const { return vao_; }

 private:
  GLuint vao_ = 0, vbo_ = 0;
  GLsizei stride_ = 0;
  size_t capacity_ = 0;
};

// ==== Matrices ===================================================================================

// The upper 3x3 of the inverse transpose (normals under non-uniform scale), column-major. Falls
// back to the plain 3x3 for a degenerate matrix.
void NormalMatrix(const Matrix4x4& m, float out[9]);
// Six frustum planes (a, b, c, d with ax + by + cz + d >= 0 inside) of a view-projection.
void FrustumPlanes(const Matrix4x4& viewProj, Vector4 out[6]);
bool BoxInFrustum(const Vector4 planes[6], Vector3 min, Vector3 max);
