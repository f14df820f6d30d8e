// The private CUPS daemon for the printing tests (see private_cups.h).
#include "tests/print/private_cups.h"

#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/support.h"

namespace fs = std::filesystem;

namespace {

// Replaces any existing file; a write that fails is not reported.
void write_file(const std::string &path, const std::string &text) { std::ofstream(path) << text; }

// Filters run as user lp: the spool folders must be theirs to reach.
void make_folder(const std::string &path, mode_t mode, bool for_lp) {
  // The result of mkdir is ignored, so a folder that already exists is reused. The chmod at the
  // end sets the full mode, including bits the umask strips from mkdir, such as the sticky bit.
  mkdir(path.c_str(), mode);
  if (for_lp) {
    if (const group *lp = getgrnam("lp")) {
      // A failed chown is printed and otherwise ignored; when there is no group lp the folder
      // keeps its owner.
      if (chown(path.c_str(), 0, lp->gr_gid) != 0) std::perror("chown");
    }
  }
  chmod(path.c_str(), mode);
}

// Success means a normal exit with status 0 within 20 seconds; otherwise *why gets the program's
// path and its stderr.
bool run_ok(const std::string &exe, const std::vector<std::string> &args,
            const std::vector<std::string> &env, std::string *why) {
  ProcessOptions options;
  options.args = args;
  options.env_set = env;
  options.timeout_ms = 20000;
  ProcessResult r = run_process(exe, options);
  if (r.exited && r.exit_code == 0) return true;
  *why = exe + " failed: " + r.err;
  return false;
}

int job_number(const std::string &name) {  // the backend names files "job_<n>"
  size_t at = name.find("job_");
  // atoi stops at the extension, so ".../job_12.pdf" gives 12; a name without "job_" counts as 0
  // and sorts first.
  return at == std::string::npos ? 0 : std::atoi(name.c_str() + at + 4);
}

}  // namespace

bool private_cups_start(PrivateCups *cups, const std::string &resolution, std::string *why) {
  char pattern[] = "/tmp/basic-cups.XXXXXX";
  // mkdtemp rewrites the six X's in the array in place, which is why the pattern is a writable
  // char array and not a literal.
  if (!mkdtemp(pattern)) {
    *why = "no temporary folder";
    return false;
  }
  const std::string d = pattern;
  cups->folder = d;
  cups->socket = d + "/cups.sock";
  cups->out = d + "/out";
  // mkdtemp creates the folder 0700; 0755 lets processes running as other users, such as the
  // filters, reach the folders below.
  chmod(d.c_str(), 0755);
  make_folder(d + "/etc", 0755, true);
  make_folder(d + "/spool", 0710, true);
  make_folder(d + "/spool/tmp", 01770, true);
  make_folder(d + "/cache", 0770, true);
  make_folder(d + "/state", 0755, true);
  make_folder(d + "/log", 0755, false);
  // 01777: anyone may create files here, and the sticky bit keeps them from removing each other's.
  make_folder(cups->out, 01777, false);
  write_file(d + "/etc/cupsd.conf", "Listen " + cups->socket +
                                        "\nBrowsing No\nWebInterface No\nLogLevel warn\n"
                                        "<Location />\n  Order allow,deny\n  Allow all\n"
                                        "</Location>\n<Policy default>\n  <Limit All>\n"
                                        "    Order deny,allow\n  </Limit>\n</Policy>\n");
  // ServerBin points the daemon at the private bin folder, which is how the "save" backend below
  // is found next to the system's programs.
  write_file(d + "/etc/cups-files.conf",
             "ServerRoot " + d + "/etc\nRequestRoot " + d + "/spool\nTempDir " + d +
                 "/spool/tmp\nCacheDir " + d + "/cache\nStateDir " + d + "/state\nAccessLog " + d +
                 "/log/access_log\nErrorLog " + d + "/log/error_log\nPageLog " + d +
                 "/log/page_log\nServerBin " + d + "/bin\nFileDevice No\n");
  // The daemon's programs are the system's, but for the backend: "save" writes each job's
  // output into the folder its device URI names.
  make_folder(d + "/bin", 0755, false);
  // These overloads of create_directory_symlink throw std::filesystem::filesystem_error when the
  // link cannot be made.
  for (const char *part : {"filter", "daemon", "cgi-bin", "driver", "monitor", "notifier"})
    fs::create_directory_symlink(std::string("/usr/lib/cups/") + part, d + "/bin/" + part);
  make_folder(d + "/bin/backend", 0755, false);
  // Called without arguments the script prints its device line. Otherwise $1 is the job number and
  // $6 the file, read from stdin when absent. Output goes to a ".part" file and is renamed to
  // ".out" only when complete, and pdfs_in reads ".out" files only, so a half-written job is never
  // read.
  write_file(d + "/bin/backend/save",
             "#!/bin/sh\n"
             "[ $# -eq 0 ] && { echo 'direct save \"Unknown\" \"Save to a folder\"'; exit 0; }\n"
             "out=\"${DEVICE_URI#save:}/job_$1\"\n"
             "if [ -n \"$6\" ]; then cat \"$6\"; else cat; fi > \"$out.part\" || exit 1\n"
             "mv \"$out.part\" \"$out.out\"\n");
  // The ofstream created the script without execute permission.
  chmod((d + "/bin/backend/save").c_str(), 0755);
  Child daemon;
  ProcessOptions options;
  // -f keeps cupsd in the foreground, so the pid kept below is the daemon itself and
  // private_cups_stop can signal and reap it.
  options.args = {"-f", "-c", d + "/etc/cupsd.conf", "-s", d + "/etc/cups-files.conf"};
  if (!child_start(&daemon, "/usr/sbin/cupsd", options)) {
    *why = "cupsd cannot be started (is the cups package installed?)";
    return false;
  }
  cups->pid = daemon.pid;
  struct stat st;
  // Polls every 10 ms until the socket file exists. It gives up after about 10 seconds or when the
  // daemon has exited; cups->pid is already set, so private_cups_stop still ends a daemon that is
  // running.
  for (int waited = 0; stat(cups->socket.c_str(), &st) != 0; waited += 10) {
    if (waited > 10000 || !child_running(&daemon)) {
      child_poll(&daemon);
      *why = "cupsd did not start: " + daemon.err;
      return false;
    }
    usleep(10000);
  }
  std::vector<std::string> env = {"CUPS_SERVER=" + cups->socket};
  // The first call creates the queue enabled (-E) with device URI "save:" plus the output folder,
  // and the second makes it the default. && skips the second when the first fails, leaving the
  // first failure in *why.
  return run_ok("/usr/sbin/lpadmin",
                {"-p", "BasicPDF", "-E", "-v", "save:" + cups->out, "-P",
                 "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd", "-o",
                 "Resolution=" + resolution, "-o", "PageSize=A4"},
                env, why) &&
         run_ok("/usr/sbin/lpadmin", {"-d", "BasicPDF"}, env, why);
}

void private_cups_stop(PrivateCups *cups) {
  if (cups->pid > 0) {
    // SIGTERM first, then a check every 10 ms; after about 5 seconds SIGKILL and a blocking wait,
    // so the child is always reaped.
    kill(cups->pid, SIGTERM);
    int status;
    for (int waited = 0; waitpid(cups->pid, &status, WNOHANG) == 0; waited += 10) {
      if (waited > 5000) {
        kill(cups->pid, SIGKILL);
        waitpid(cups->pid, &status, 0);
        break;
      }
      usleep(10000);
    }
    // With the pid reset, a second call sends no signal.
    cups->pid = -1;
  }
  if (!cups->folder.empty()) {
    std::error_code ignored;
    // Errors are ignored, so a folder already removed or partly unremovable does not stop the
    // caller.
    fs::remove_all(cups->folder, ignored);
  }
}

std::vector<std::string> cups_environment(const PrivateCups &cups) {
  return {"CUPS_SERVER=" + cups.socket};
}

void cups_use_in_this_process(const PrivateCups &cups) {
  // libcups takes the default destination from PRINTER or LPDEST when they are set, so both are
  // removed and the default comes from the server.
  setenv("CUPS_SERVER", cups.socket.c_str(), 1);
  unsetenv("PRINTER");
  unsetenv("LPDEST");
}

void cups_use_nothing_in_this_process(const std::string &folder) {
  // The socket path lies in the given folder, where nothing is started, so every connection
  // attempt fails.
  setenv("CUPS_SERVER", (folder + "/no-cups-here.sock").c_str(), 1);
  unsetenv("PRINTER");
  unsetenv("LPDEST");
}

// The sheets written so far, in job order: each job's output with the printer language
// around the PDF taken away.
static std::vector<std::string> pdfs_in(const std::string &folder) {
  std::vector<std::string> found;
  std::error_code ignored;
  // With the error_code overload, a missing folder yields no entries instead of an exception.
  // Directory order is unspecified, hence the sort below.
  for (const auto &entry : fs::directory_iterator(folder, ignored)) {
    if (entry.path().extension() != ".out") continue;
    std::string pdf = fs::path(entry.path()).replace_extension(".pdf").string();
    // Each ".out" is converted once: the ".pdf" beside it is cut from the first "%PDF-" to the end
    // of the last "%%EOF" (hence + 5) and later calls reuse it. An output without both markers in
    // that order is skipped now and retried on the next call.
    if (!fs::exists(pdf)) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      size_t start = bytes.find("%PDF-"), end = bytes.rfind("%%EOF");
      if (start == std::string::npos || end == std::string::npos || end < start) continue;
      std::ofstream(pdf, std::ios::binary) << bytes.substr(start, end + 5 - start) << "\n";
    }
    found.push_back(pdf);
  }
  // Numeric order puts job_10 after job_9, where string order would put it before.
  std::sort(found.begin(), found.end(), [](const std::string &a, const std::string &b) {
    return job_number(a) < job_number(b);
  });
  return found;
}

// Counting also converts any new ".out" files to PDF.
size_t cups_pdf_count(const PrivateCups &cups) { return pdfs_in(cups.out).size(); }

std::vector<std::string> cups_wait_for_pdfs(const PrivateCups &cups, size_t count, int timeout_ms) {
  std::vector<std::string> found;
  // Scans every 20 ms. waited counts only the sleeps, so the real wait can exceed timeout_ms; on
  // timeout the shorter list found last is returned.
  for (int waited = 0; waited <= timeout_ms; waited += 20) {
    found = pdfs_in(cups.out);
    if (found.size() >= count) break;
    usleep(20000);
  }
  return found;
}

static bool read_pnm(const std::string &path, bool grey, GreyPicture *out) {
  std::FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  int w = 0, h = 0, max = 0;
  // Reads the header's magic, width, height and maximum value; the fgetc consumes the single
  // whitespace byte that separates the header from the binary samples. One byte per sample is
  // read, three per pixel for P6.
  bool ok = std::fscanf(f, grey ? "P5 %d %d %d" : "P6 %d %d %d", &w, &h, &max) == 3 &&
            std::fgetc(f) != EOF;
  if (ok) {
    out->width = w;
    out->height = h;
    out->grey.resize(static_cast<size_t>(w) * h * (grey ? 1 : 3));
    ok = std::fread(out->grey.data(), 1, out->grey.size(), f) == out->grey.size();
  }
  std::fclose(f);
  // The file is removed whether or not it was read.
  std::remove(path.c_str());
  return ok;
}

bool pdf_render_grey(const std::string &pdf, int dpi, GreyPicture *out) {
  std::string base = pdf + ".render";
  ProcessOptions options;
  // Only page 1 is rendered, and -singlefile makes the output exactly base + ".pgm" with no page
  // number in the name.
  options.args = {"-gray", "-r", std::to_string(dpi), "-f", "1",
                  "-l",    "1",  "-singlefile",       pdf,  base};
  ProcessResult r = run_process("/usr/bin/pdftoppm", options);
  return r.exited && r.exit_code == 0 && read_pnm(base + ".pgm", true, out);
}

bool pdf_first_image_rgb(const std::string &pdf, GreyPicture *out) {
  std::string base = pdf + ".image";
  ProcessOptions options;
  options.args = {"-f", "1", "-l", "1", pdf, base};
  ProcessResult r = run_process("/usr/bin/pdfimages", options);
  // The first image is expected as base + "-000.ppm"; when no such file is written, read_pnm fails
  // and this returns false.
  return r.exited && r.exit_code == 0 && read_pnm(base + "-000.ppm", false, out);
}

bool pdf_info(const std::string &pdf, int *pages, double *width_pt, double *height_pt) {
  ProcessOptions options;
  options.args = {pdf};
  ProcessResult r = run_process("/usr/bin/pdfinfo", options);
  if (!r.exited || r.exit_code != 0) return false;
  // The count follows "Pages:" (6 characters) and the size follows "Page size:" (10 characters) as
  // "W x H"; both labels must be present.
  size_t p = r.out.find("Pages:"), s = r.out.find("Page size:");
  if (p == std::string::npos || s == std::string::npos) return false;
  *pages = std::atoi(r.out.c_str() + p + 6);
  return std::sscanf(r.out.c_str() + s + 10, " %lf x %lf", width_pt, height_pt) == 2;
}

uint8_t area_grey_at(const GreyPicture &sheet, double fx, double fy) {
  // Fraction of the area, then points on the sheet, then pixels. At 300 dpi an A4 sheet is about
  // 2480 pixels wide, so fx = 0 gives 18 / 595 * 2480, about 75.03, read as pixel 75.
  double x = (AREA_LEFT + fx * AREA_WIDTH) / SHEET_WIDTH * sheet.width;
  double y = (AREA_TOP + fy * AREA_HEIGHT) / SHEET_HEIGHT * sheet.height;
  auto ix = static_cast<int32_t>(x), iy = static_cast<int32_t>(y);
  // Points that fall off the picture are clamped to its edge pixels.
  ix = ix < 0 ? 0 : ix >= sheet.width ? sheet.width - 1 : ix;
  iy = iy < 0 ? 0 : iy >= sheet.height ? sheet.height - 1 : iy;
  return sheet.grey[static_cast<size_t>(iy) * sheet.width + ix];
}
