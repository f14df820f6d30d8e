// Private to the printing layer: the page hand-over to the printer worker and the printed
// document.
#pragma once
#include <cstdint>
#include <vector>

#include "runtime/platform/platform.h"

// One sheet to print: a picture of width x height pixels (0x..RRGGBB, alpha ignored),
// spread over the whole printable area.
struct PrintJob {
  PrintJob *next;
  int32_t width, height;
  uint32_t *pixels;  // malloc'd; freed with the job
};

// Hands a page to the printer worker (any thread; the worker owns the job from now on and
// starts on first use). Returns at once.
void printer_job_submit(PrintJob *job);
// Waits at most timeout_ms until the worker has dealt with every page handed over; true
// when it has.
bool printer_jobs_wait(int timeout_ms);

// The sheet as printed: media and printable area in points (1/72 inch, from the bottom
// left), and the picture's size in printer pixels.
struct PageGeometry {
  double media_width, media_height;
  double area_x, area_y, area_width, area_height;
  int32_t pixels_x, pixels_y;
  int32_t dpi;
};
// The highest resolution a page is rendered at; the printer scales the rest.
constexpr int32_t PRINT_MAX_DPI = 300;
// Geometry for the printer's media: its printable area at the printer's resolution, at most
// PRINT_MAX_DPI (300 dpi when unknown). Media the printer did not report is taken as A4.
PageGeometry page_geometry(const PlatformPrinterMedia &media);
// A one-page PDF document: the picture scaled (nearest neighbour, each axis on its own) to
// geometry.pixels_x x pixels_y and placed over the printable area.
std::vector<uint8_t> page_document_pdf(const uint32_t *pixels, int32_t width, int32_t height,
                                       const PageGeometry &geometry);

// Hands a picture (malloc'd 0x..RRGGBB pixels, taken over) to the page observer and then to
// the printer worker. Any thread.
void printer_hand_over(int32_t width, int32_t height, uint32_t *pixels);
