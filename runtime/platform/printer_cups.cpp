// The default printer through CUPS: the default destination, its default media and
// resolution, and one job per document. Every call runs on one connection of our own whose
// waits are bounded, so a spooler that stops answering costs a bounded time, never a hang.
#include <cups/cups.h>

#include <cstring>

#include "runtime/platform/platform.h"

struct PlatformPrinter {
  http_t *http;
  cups_dest_t *dest;
  cups_dinfo_t *info;
};

namespace {

// Called by libcups when a wait on the connection has lasted the time-out: give up.
int give_up(http_t *, void *) { return 0; }

int32_t resolution_dpi(http_t *http, cups_dest_t *dest, cups_dinfo_t *info) {
  ipp_attribute_t *attr = cupsFindDestDefault(http, dest, info, "printer-resolution");
  if (!attr || ippGetValueTag(attr) != IPP_TAG_RESOLUTION) return 0;
  int yres = 0;
  ipp_res_t units = IPP_RES_PER_INCH;
  int xres = ippGetResolution(attr, 0, &yres, &units);
  int dpi = xres < yres ? xres : yres;
  if (units == IPP_RES_PER_CM) dpi = static_cast<int>(dpi * 2.54 + 0.5);
  return dpi > 0 ? dpi : 0;
}

}  // namespace

PlatformPrinter *platform_printer_open(PlatformPrinterMedia *media) {
  std::memset(media, 0, sizeof *media);
  // Forget what an earlier job learnt about the server: the settings are read anew.
  cupsSetServer(nullptr);
  http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                              PLATFORM_PRINTER_TIMEOUT_MS, nullptr);
  if (!http) return nullptr;
  httpSetTimeout(http, PLATFORM_PRINTER_TIMEOUT_MS / 1000.0, give_up, nullptr);
  cups_dest_t *dest = cupsGetNamedDest(http, nullptr, nullptr);
  if (!dest) {
    httpClose(http);
    return nullptr;
  }
  cups_dinfo_t *info = cupsCopyDestInfo(http, dest);
  if (!info) {
    cupsFreeDests(1, dest);
    httpClose(http);
    return nullptr;
  }
  // The default media by its name: cupsGetDestMediaDefault answers with the queue's first
  // size instead when its default was changed after it was set up.
  cups_size_t size{};
  ipp_attribute_t *media_default = cupsFindDestDefault(http, dest, info, "media");
  const char *media_name = media_default ? ippGetString(media_default, 0, nullptr) : nullptr;
  if ((media_name && cupsGetDestMediaByName(http, dest, info, media_name, 0, &size)) ||
      cupsGetDestMediaDefault(http, dest, info, 0, &size)) {
    media->width = size.width;
    media->length = size.length;
    media->left = size.left;
    media->right = size.right;
    media->top = size.top;
    media->bottom = size.bottom;
  }
  media->dpi = resolution_dpi(http, dest, info);
  return new PlatformPrinter{http, dest, info};
}

bool platform_printer_send(PlatformPrinter *printer, const char *title, const char *format,
                           const uint8_t *bytes, size_t count) {
  if (!printer) return false;
  int job = 0;
  if (cupsCreateDestJob(printer->http, printer->dest, printer->info, &job, title, 0, nullptr) !=
          IPP_STATUS_OK ||
      job <= 0)
    return false;
  bool ok = cupsStartDestDocument(printer->http, printer->dest, printer->info, job, title, format,
                                  0, nullptr, 1) == HTTP_STATUS_CONTINUE;
  constexpr size_t CHUNK = 65536;
  for (size_t at = 0; ok && at < count; at += CHUNK) {
    size_t n = count - at < CHUNK ? count - at : CHUNK;
    ok = cupsWriteRequestData(printer->http, reinterpret_cast<const char *>(bytes + at), n) ==
         HTTP_STATUS_CONTINUE;
  }
  // The document must be finished even after a failed write, so the connection is clean.
  bool finished =
      cupsFinishDestDocument(printer->http, printer->dest, printer->info) == IPP_STATUS_OK;
  if (ok && finished) return true;
  cupsCancelDestJob(printer->http, printer->dest, job);
  return false;
}

void platform_printer_close(PlatformPrinter *printer) {
  if (!printer) return;
  cupsFreeDestInfo(printer->info);
  cupsFreeDests(1, printer->dest);
  httpClose(printer->http);
  delete printer;
}
