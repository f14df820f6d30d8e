// The printer worker: pages handed over by the program thread (LPRINT's full page, printed
// images) and the main-loop thread (the idle page, the page at exit) are rendered and sent
// to the spooler on a thread of their own, so neither the program nor the frame ever waits
// for the printer. The hand-over is a lock-free stack: producers push with a CAS; the worker
// takes the whole stack at once and prints it oldest first.
#include <atomic>
#include <cstdlib>

#include "runtime/platform/platform.h"
#include "runtime/print/print_internal.h"

namespace {

std::atomic<PrintJob *> waiting_jobs{nullptr};
std::atomic<int64_t> jobs_submitted{0}, jobs_finished{0};
std::atomic<int> worker_started{0};

void print_one_job(PrintJob *job) {
  PlatformPrinterMedia media{};
  PlatformPrinter *printer = platform_printer_open(&media);
  if (printer) {
    PageGeometry geometry = page_geometry(media);
    std::vector<uint8_t> document =
        page_document_pdf(job->pixels, job->width, job->height, geometry);
    // A refused job is dropped quietly: a printer that cannot print reports nothing.
    platform_printer_send(printer, "Document", "application/pdf", document.data(), document.size());
    platform_printer_close(printer);
  }
  std::free(job->pixels);
  std::free(job);
}

void worker_main() {
  platform_thread_set_name("printer");
  for (;;) {
    PrintJob *taken = waiting_jobs.exchange(nullptr);
    if (!taken) {
      platform_sleep_ms(64);
      continue;
    }
    PrintJob *oldest_first = nullptr;  // the stack holds the newest first
    while (taken) {
      PrintJob *next = taken->next;
      taken->next = oldest_first;
      oldest_first = taken;
      taken = next;
    }
    while (oldest_first) {
      PrintJob *next = oldest_first->next;
      print_one_job(oldest_first);
      jobs_finished.fetch_add(1);
      oldest_first = next;
    }
  }
}

}  // namespace

void printer_job_submit(PrintJob *job) {
  jobs_submitted.fetch_add(1);
  job->next = waiting_jobs.load();
  while (!waiting_jobs.compare_exchange_weak(job->next, job)) {
  }
  if (worker_started.exchange(1) == 0 && !platform_thread_start(worker_main)) {
    // No thread to print on: the pages are dropped, as for a printer that is not there.
    worker_started = 0;
    PrintJob *taken = waiting_jobs.exchange(nullptr);
    while (taken) {
      PrintJob *next = taken->next;
      std::free(taken->pixels);
      std::free(taken);
      jobs_finished.fetch_add(1);
      taken = next;
    }
  }
}

bool printer_jobs_wait(int timeout_ms) {
  // Counted in sleeps rather than read from the clock: a test's stopped clock must not
  // turn the bounded wait into an endless one.
  int64_t target = jobs_submitted.load();
  for (int waited = 0; jobs_finished.load() < target; waited += 9) {
    if (waited >= timeout_ms) return false;
    platform_sleep_ms(9);
  }
  return true;
}
