// Mouse and input devices: the window layer's mouse callbacks (buttons, wheel, motion,
// passive motion) and its raw relative motion, all on the window thread.
#pragma once

void on_glut_mouse(int button, int state, int x, int y);
void on_glut_motion(int x, int y);
void on_glut_passive_motion(int x, int y);
void on_glut_wheel(int wheel, int direction, int x, int y);
void mouse_raw_motion(int dx, int dy);  // window layer: raw relative motion
