/*
 * Wraps the OpenGL objects a renderer needs, linked programs, offscreen colour and depth buffers,
 * a depth map sampled by comparison and a refillable vertex buffer, and adds the matrix work for
 * normals and culling. The GL wrappers hold object names where 0 means none yet, and their
 * destructors delete what they hold, so the context must still be current then. Build and the two
 * Resize functions report failure through a bool and an error text. A stream buffer goes through
 * Init, then Attribute, then an Upload for each refill.
 */
#include "frontend/gl_util.h"

#include <algorithm>
#include <cmath>

namespace {
// Returns a shader the caller must delete, or 0 with the driver's log in error; the failed shader
// is already deleted by then.
GLuint Compile(GLenum type, const char* src, const char* name, std::string& error) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    // Zeroed so that it reads as an empty string if the driver writes nothing; a longer log is cut
    // to 2047 characters.
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error = std::string(name) + (type == GL_VERTEX_SHADER ? " vertex" : " fragment") +
            " shader: " + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}
}  // namespace

// ---- ShaderProgram -----------------------------------------------------------------------------

ShaderProgram::~ShaderProgram() {
  if (id_) glDeleteProgram(id_);
}

// Works on local names until the link succeeds, so a failed rebuild leaves the previous program
// and its cached locations usable.
bool ShaderProgram::Build(const char* name, const char* vertex, const char* fragment,
                          std::string& error) {
  GLuint vs = Compile(GL_VERTEX_SHADER, vertex, name, error);
  if (!vs) return false;
  GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, name, error);
  if (!fs) {
    glDeleteShader(vs);
    return false;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // The attached shaders are only marked for deletion here and go away with the program, so
  // neither exit below has to free them.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    error = std::string(name) + " program: " + log;
    glDeleteProgram(p);
    return false;
  }
  if (id_) glDeleteProgram(id_);
  id_ = p;
  // Locations belong to one linked program; keeping the old ones could set the wrong uniforms in
  // the new one.
  locations_.clear();
  return true;
}

// Misses are cached too: -1 is stored like a real location, and glUniform calls ignore it, so
// setting a compiled-out uniform does nothing.
GLint ShaderProgram::Loc(const char* uniform) {
  auto it = locations_.find(uniform);
  if (it != locations_.end()) return it->second;
  GLint loc = glGetUniformLocation(id_, uniform);
  locations_.emplace(uniform, loc);
  return loc;
}

// ---- RenderTarget ------------------------------------------------------------------------------

RenderTarget::~RenderTarget() {
  Release();
}

// Zeroing the names makes a second call harmless and forces the next Resize to build afresh.
void RenderTarget::Release() {
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (color_) glDeleteRenderbuffers(1, &color_);
  if (depth_) glDeleteRenderbuffers(1, &depth_);
  fbo_ = color_ = depth_ = 0;
  width_ = height_ = samples_ = 0;
}

bool RenderTarget::Resize(int width, int height, int samples, std::string& error) {
  if (fbo_ && width == width_ && height == height_ && samples == samples_) return true;
  // The old buffers go first, so any failure below leaves the target empty, not at its former
  // size.
  Release();
  if (width <= 0 || height <= 0) {
    error = "empty frame buffer";
    return false;
  }
  glGenFramebuffers(1, &fbo_);
  glGenRenderbuffers(1, &color_);
  glGenRenderbuffers(1, &depth_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glBindRenderbuffer(GL_RENDERBUFFER, color_);
  // Colour and depth must get the same sample count, or the frame buffer is incomplete. Counts 0
  // and 1 both mean plain storage.
  if (samples > 1)
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
  else
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  if (samples > 1)
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
  else
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
  GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  // Leaves the window's frame buffer bound, so a caller drawing offscreen must bind its target
  // after Resize.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    error = "frame buffer incomplete (status " + std::to_string(status) + ")";
    Release();
    return false;
  }
  width_ = width;
  height_ = height;
  samples_ = samples;
  return true;
}

// ---- ShadowTarget ------------------------------------------------------------------------------

ShadowTarget::~ShadowTarget() {
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (texture_) glDeleteTextures(1, &texture_);
}

bool ShadowTarget::Resize(int size, std::string& error) {
  if (fbo_ && size == size_) return true;
  // Existing names are reused; only the texture's storage is replaced when the size changes.
  if (!texture_) glGenTextures(1, &texture_);
  if (!fbo_) glGenFramebuffers(1, &fbo_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
               GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
  const float white[4] = {1, 1, 1, 1};  // outside the map: lit
  glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, white);
  // Sampling yields a comparison, not a depth: 1 where the reference is at or nearer than the
  // stored depth. With linear filtering the results of neighbouring texels can be blended,
  // softening the edge.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture_, 0);
  // There is no colour attachment, so colour drawing and reading are switched off for this frame
  // buffer.
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    error = "shadow map incomplete (status " + std::to_string(status) + ")";
    return false;
  }
  size_ = size;
  return true;
}

// ---- StreamBuffer ------------------------------------------------------------------------------

StreamBuffer::~StreamBuffer() {
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
}

void StreamBuffer::Init(GLsizei stride) {
  stride_ = stride;
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
}

// Needs Init first for the stride. The VAO remembers this VBO with the offset, which is in bytes,
// so later uploads need not repeat the layout.
void StreamBuffer::Attribute(GLuint index, GLint components, size_t offset) {
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glEnableVertexAttribArray(index);
  glVertexAttribPointer(index, components, GL_FLOAT, GL_FALSE, stride_,
                        reinterpret_cast<const void*>(offset));
}

void StreamBuffer::Upload(const void* data, size_t bytes) {
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // Grows at least twofold and never shrinks: from 100 bytes, a request for 120 gives 200 and one
  // for 500 gives 500.
  if (bytes > capacity_) capacity_ = std::max(bytes, capacity_ * 2);
  // Orphan: the driver hands a fresh block while the GPU may still read the old one.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
}

// ---- matrices ----------------------------------------------------------------------------------

void NormalMatrix(const Matrix4x4& m, float out[9]) {
  float a = m.at(0, 0), b = m.at(0, 1), c = m.at(0, 2);
  float d = m.at(1, 0), e = m.at(1, 1), f = m.at(1, 2);
  float g = m.at(2, 0), h = m.at(2, 1), i = m.at(2, 2);
  float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  float det = a * A + b * B + c * C;
  // The determinant shrinks with the cube of the scale: a uniform 0.00005 gives about 1.25e-13 and
  // lands here, where the plain copy still keeps directions right.
  if (std::fabs(det) < 1e-12f) {
    for (int col = 0; col < 3; ++col)
      for (int row = 0; row < 3; ++row) out[col * 3 + row] = m.at(row, col);
    return;
  }
  // The inverse transpose is the cofactor matrix over the determinant.
  float inv = 1.0f / det;
  float cof[3][3] = {{A, B, C},
                     {-(b * i - c * h), a * i - c * g, -(a * h - b * g)},
                     {b * f - c * e, -(a * f - c * d), a * e - b * d}};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) out[col * 3 + row] = cof[row][col] * inv;
}

// A point is inside when -w <= x <= w in clip space, and likewise for y and z. So w + x >= 0
// becomes row 3 plus row 0, and w - x >= 0 row 3 minus row 0. The planes are not normalised: their
// signs are usable, but not their values as distances.
void FrustumPlanes(const Matrix4x4& vp, Vector4 out[6]) {
  auto row = [&](int r) { return Vector4{vp.at(r, 0), vp.at(r, 1), vp.at(r, 2), vp.at(r, 3)}; };
  Vector4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  auto add = [](Vector4 a, Vector4 b, float s) {
    return Vector4{a.x + s * b.x, a.y + s * b.y, a.z + s * b.z, a.w + s * b.w};
  };
  out[0] = add(r3, r0, 1);
  out[1] = add(r3, r0, -1);
  out[2] = add(r3, r1, 1);
  out[3] = add(r3, r1, -1);
  out[4] = add(r3, r2, 1);
  out[5] = add(r3, r2, -1);
}

// May return true for a box that is outside near a frustum corner but not wholly behind any single
// plane; a false is certain, which suits culling.
bool BoxInFrustum(const Vector4 planes[6], Vector3 min, Vector3 max) {
  for (int i = 0; i < 6; ++i) {
    const Vector4& p = planes[i];
    // The box corner farthest along the plane normal: outside only if even that one is.
    Vector3 v{p.x >= 0 ? max.x : min.x, p.y >= 0 ? max.y : min.y, p.z >= 0 ? max.z : min.z};
    // With plane (1, 0, 0, 1) and max.x = -2 the sum is -1, so the box is out; touching the plane
    // gives 0 and counts as in.
    if (p.x * v.x + p.y * v.y + p.z * v.z + p.w < 0) return false;
  }
  return true;
}
