// Drawing a composed frame with OpenGL 1.1: unscaled with glDrawPixels, or scaled as one
// textured quad, with black bars when full screen keeps square pixels.
#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include <cstddef>

#include "runtime/console/window_backend/window_backend.h"

// Windows' own OpenGL header stops at 1.1; its drivers (and wine's) take these 1.2 / EXT_bgra
// enums all the same.
#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif
#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif

namespace {
constexpr GLuint FRAME_TEXTURE = 0xFFFFFFFFu;
}  // namespace

void backend_begin_rows() {
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_COLOR_MATERIAL);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
}

void backend_begin_frame() {
  backend_begin_rows();
  glClear(GL_COLOR_BUFFER_BIT);
  glClear(GL_DEPTH_BUFFER_BIT);
}

namespace {
void unscaled_matrices(int32_t window_width, int32_t window_height) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glViewport(0, 0, window_width, window_height);
  glOrtho(0, window_width, window_height, 0, -1, 1);
}
}  // namespace

void backend_draw_unscaled(const uint32_t *pixels, int32_t w, int32_t h, int32_t window_width,
                           int32_t window_height) {
  unscaled_matrices(window_width, window_height);
  glRasterPos2f(0, 0);
  glPixelZoom(1, -1);
  glDrawPixels(w, h, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
}

void backend_draw_unscaled_rows(const uint32_t *pixels, int32_t w, int32_t top, int32_t rows,
                                int32_t window_width, int32_t window_height) {
  unscaled_matrices(window_width, window_height);
  glRasterPos2f(0, static_cast<GLfloat>(top));
  glPixelZoom(1, -1);
  glDrawPixels(w, rows, GL_BGRA, GL_UNSIGNED_BYTE, pixels + static_cast<size_t>(top) * w);
}

namespace {
// Matrices and texture state for drawing the bound frame texture into the area.
void scaled_state(const ScaledDraw &draw) {
  const int32_t W = draw.area_width, H = draw.area_height;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluOrtho2D(0, W, 0, H);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glScalef(1, -1, 1);
  glTranslatef(0, static_cast<GLfloat>(-H), 0);
  if (draw.set_viewport) glViewport(0, 0, W, H);
  glEnable(GL_TEXTURE_2D);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, draw.smooth ? GL_LINEAR : GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void scaled_quad(const ScaledDraw &draw) {
  const GLfloat l = static_cast<GLfloat>(draw.x0), t = static_cast<GLfloat>(draw.y0);
  const GLfloat r = static_cast<GLfloat>(draw.x0 + draw.dw);
  const GLfloat b = static_cast<GLfloat>(draw.y0 + draw.dh);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(l, t);
  glTexCoord2f(1, 0);
  glVertex2f(r, t);
  glTexCoord2f(1, 1);
  glVertex2f(r, b);
  glTexCoord2f(0, 1);
  glVertex2f(l, b);
  glEnd();
}
}  // namespace

void backend_draw_scaled(const uint32_t *pixels, int32_t w, int32_t h, const ScaledDraw &draw) {
  const int32_t W = draw.area_width, H = draw.area_height;
  glBindTexture(GL_TEXTURE_2D, FRAME_TEXTURE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
  scaled_state(draw);
  scaled_quad(draw);
  if (draw.bars) {  // black modulates the bound texture to black
    const GLfloat l = static_cast<GLfloat>(draw.x0), t = static_cast<GLfloat>(draw.y0);
    const GLfloat r = static_cast<GLfloat>(draw.x0 + draw.dw);
    const GLfloat b = static_cast<GLfloat>(draw.y0 + draw.dh);
    glBegin(GL_QUADS);
    glColor3f(0, 0, 0);
    const GLfloat right_edge = static_cast<GLfloat>(W), bottom = static_cast<GLfloat>(H);
    if (draw.x0 > 0) {
      glVertex2f(0, 0);
      glVertex2f(l, 0);
      glVertex2f(l, bottom);
      glVertex2f(0, bottom);
      glVertex2f(r, 0);
      glVertex2f(right_edge, 0);
      glVertex2f(right_edge, bottom);
      glVertex2f(r, bottom);
    } else {
      glVertex2f(0, 0);
      glVertex2f(right_edge, 0);
      glVertex2f(right_edge, t);
      glVertex2f(0, t);
      glVertex2f(0, b);
      glVertex2f(right_edge, b);
      glVertex2f(right_edge, bottom);
      glVertex2f(0, bottom);
    }
    glEnd();
    glColor3f(1, 1, 1);
  }
}

void backend_draw_scaled_rows(const uint32_t *pixels, int32_t w, int32_t top, int32_t rows,
                              const ScaledDraw &draw, int32_t area_top, int32_t area_rows) {
  // The texture still holds the frame drawn last: only the changed rows are uploaded, and
  // only the band of the area they reach is drawn again (the scissor keeps every other
  // pixel as it was, and those drawn come out as a whole drawing would make them).
  glBindTexture(GL_TEXTURE_2D, FRAME_TEXTURE);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, top, w, rows, GL_BGRA, GL_UNSIGNED_BYTE,
                  pixels + static_cast<size_t>(top) * w);
  scaled_state(draw);
  glEnable(GL_SCISSOR_TEST);
  glScissor(draw.x0, draw.area_height - area_top - area_rows, draw.dw, area_rows);
  scaled_quad(draw);
  glDisable(GL_SCISSOR_TEST);
}

void backend_swap_buffers() { glutSwapBuffers(); }
