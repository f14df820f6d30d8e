// A CUPS daemon private to one test: its own configuration, spool and backends in a
// temporary folder, listening only on a socket there, with one queue made its default: the
// "Generic PDF Printer" of cups-filters (A4 with margins, 600 dpi unless asked otherwise),
// whose device writes each job's output into the folder. Nothing of the system's own CUPS is
// used or changed (cups-pdf is not used: it reads its settings from /etc/cups only).
// Programs reach the daemon through CUPS_SERVER, which libcups reads: cups_environment()
// gives the entry for a child, cups_use_in_this_process() sets it in the test process.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct PrivateCups {
  std::string folder;  // everything lives here
  std::string socket;  // the daemon's socket: CUPS_SERVER
  std::string out;     // where cups-pdf writes one PDF per job
  int pid = -1;
};

// The queue's A4 sheet and its printable area, in points from the top left.
constexpr double SHEET_WIDTH = 595, SHEET_HEIGHT = 842;
constexpr double AREA_LEFT = 18, AREA_TOP = 36, AREA_WIDTH = 559, AREA_HEIGHT = 770;

// Starts the daemon with the queue at the given resolution ("300dpi", "600dpi", "1200dpi")
// and A4 paper, made the default. False (with *why) when it cannot.
bool private_cups_start(PrivateCups *cups, const std::string &resolution, std::string *why);
// Stops the daemon and removes the folder.
void private_cups_stop(PrivateCups *cups);
// The environment that points libcups at the daemon (and at no other default printer).
std::vector<std::string> cups_environment(const PrivateCups &cups);
void cups_use_in_this_process(const PrivateCups &cups);
// Points libcups of this process at a socket where no server listens.
void cups_use_nothing_in_this_process(const std::string &folder);
// Waits until the queue has written count sheets (or more); returns them as PDF files in
// job order. Fewer when timeout_ms passes first.
std::vector<std::string> cups_wait_for_pdfs(const PrivateCups &cups, size_t count, int timeout_ms);
// The number of sheets written so far.
size_t cups_pdf_count(const PrivateCups &cups);

// A page of a PDF rendered with pdftoppm as grey levels at dpi (page 1 of the file).
struct GreyPicture {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> grey;  // rows from the top
};
bool pdf_render_grey(const std::string &pdf, int dpi, GreyPicture *out);
// The first picture inside a PDF as stored, decoded by pdfimages: 3 bytes (R, G, B) per
// pixel.
bool pdf_first_image_rgb(const std::string &pdf, GreyPicture *out);
// The grey level at a point of the queue's printable area given in fractions of it.
uint8_t area_grey_at(const GreyPicture &sheet, double fx, double fy);
// Page count and the size of the first page in points (pdfinfo).
bool pdf_info(const std::string &pdf, int *pages, double *width_pt, double *height_pt);
