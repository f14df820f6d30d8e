// The tarn command: translate a BASIC program, compile and link it against the runtime,
// and (without -c) run it.
//
//   tarn -c prog.bas            the executable beside the source (prog, or -o path)
//   tarn prog.bas [args]        the same, then runs it with the arguments
//   tarn --emit-cpp prog.bas    the C++ on standard output
//   tarn --console ...          a program with no window: PRINT to standard output,
//                               INPUT from standard input
//   tarn --windows prog.bas     prog.exe, a Windows program (cross-compiled, not run)
//
// The C++ compiler is the one the build used (else `c++` on PATH); the runtime's headers
// and library are found relative to tarn's own executable: first as the build tree lays
// them out, else as `cmake --install` does (bin/tarn, include/, lib/). The Windows runtime
// is the folder scripts/windows/build.sh fills (build/windows-runtime in the source tree,
// lib/basicrt/windows when installed) or the one --windows-runtime names: lib/ with the
// cross-built libbasicrt.a, freeglut and FreeType, and `compiler`, the path of the
// mingw-w64 C++ compiler that built them.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tarn/tarn.h"
#include "tarn/tarn_config.h"

namespace fs = std::filesystem;

namespace {

constexpr const char *VERSION = "tarn 0.1";

const char *const USAGE =
    "usage: tarn [options] prog.bas [arguments]\n"
    "  -c              translate, compile and link only; the executable goes beside the\n"
    "                  source (prog.bas -> prog)\n"
    "  -o PATH         the executable's path\n"
    "  --emit-cpp      print the translated C++ and stop\n"
    "  --console       a program with no window: PRINT writes to standard output, INPUT\n"
    "                  and LINE INPUT read standard input\n"
    "  --windows       build a 64-bit Windows program (prog.exe, one statically linked\n"
    "                  file) with mingw-w64; it is not run. Needs the Windows runtime\n"
    "                  that `bash scripts/windows/build.sh` builds\n"
    "  --windows-runtime DIR\n"
    "                  the Windows runtime's folder for --windows\n"
    "  -O0 | -O1 | -O2 the C++ optimisation level (default -O1)\n"
    "  --keep-cpp      keep the C++ file beside the executable (PATH.cpp)\n"
    "  --time          report the time of each step on standard error\n"
    "  --help          this text\n"
    "  --version       tarn's version\n"
    "Without -c or --emit-cpp the program runs after it is built, with the arguments\n"
    "that follow the source file.\n";

struct Options {
  bool compile_only = false;
  bool emit_cpp = false;
  bool console = false;
  bool windows = false;
  std::string windows_runtime;
  bool keep_cpp = false;
  bool timing = false;
  std::string optimise = "-O1";
  std::string output;
  std::string source;
  std::vector<std::string> program_args;
};

// Where this executable lies; the build's layout is found from there.
fs::path self_folder(const char *argv0) {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  if (ec) p = fs::absolute(argv0, ec);
  return p.parent_path();
}

// Where the runtime's headers, library and precompiled glue header lie.
struct Layout {
  fs::path include_dir;
  fs::path library;
  fs::path pch_dir;
  fs::path windows_runtime;  // the default folder for --windows
};

// Both the glue header and the library: an install into a folder of the source tree
// can put the source's headers where a build tree's tarn expects them.
bool complete(const Layout &layout) {
  std::error_code ec;
  return fs::exists(layout.include_dir / "tarn/support/program.h", ec) &&
         fs::exists(layout.library, ec);
}

// The build tree around tarn if there is one, else the installed prefix; false when
// neither holds the runtime.
bool find_layout(const fs::path &here, Layout *layout) {
  Layout build{(here / TARN_SOURCE_FROM_TARN).lexically_normal(),
               (here / TARN_LIBRARY_FROM_TARN).lexically_normal(),
               (here / "pch").lexically_normal(),
               (here / TARN_WINDOWS_FROM_TARN).lexically_normal()};
  if (complete(build)) {
    *layout = build;
    return true;
  }
  fs::path lib = (here / TARN_LIBDIR_FROM_BIN).lexically_normal();
  Layout installed{(here / TARN_INCLUDE_FROM_BIN).lexically_normal(), lib / TARN_LIBRARY_NAME,
                   lib / "basicrt/pch", lib / "basicrt/windows"};
  if (complete(installed)) {
    *layout = installed;
    return true;
  }
  return false;
}

bool read_file(const std::string &path, std::string *text, std::string *why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *why = "cannot read " + path;
    return false;
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  *text = buffer.str();
  return true;
}

std::string shell_quote(const std::string &s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

// Runs a command line through the shell; its exit status.
int run(const std::string &command) {
  int status = std::system(command.c_str());
  if (status == -1) return 127;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// The link of a Windows program: the libraries hallway.exe links, all static, in one file.
constexpr const char *WINDOWS_LINK =
    " -lfreeglut_static -lglu32 -lopengl32 -lwinmm -lgdi32 -luser32 -lws2_32 -lfreetype"
    " -static -static-libgcc -static-libstdc++ -s";
constexpr const char *WINDOWS_DEFINES =
    " -DFREEGLUT_STATIC -DNOMINMAX -DWIN32_LEAN_AND_MEAN -D_WIN32_WINNT=0x0601";

// The mingw-w64 compiler the Windows runtime was built with, named in its folder; else
// the POSIX-threads one on PATH.
std::string windows_compiler(const fs::path &runtime) {
  std::string text, why;
  if (read_file((runtime / "compiler").string(), &text, &why)) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (!text.empty()) return text;
  }
  return "x86_64-w64-mingw32-g++-posix";
}

std::string find_compiler() {
  std::error_code ec;
  if (fs::exists(TARN_CXX, ec)) return TARN_CXX;
  return "c++";
}

// The value after the option at argv[*i] (taken: *i moves on); false, with a message, when
// the option ends the command line.
bool option_value(int argc, char **argv, int *i, const char *what, std::string *to) {
  if (*i + 1 >= argc) {
    std::cerr << "tarn: error: " << argv[*i] << " needs " << what << "\n";
    return false;
  }
  *to = argv[++*i];
  return true;
}

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

int main(int argc, char **argv) {
  std::ios::sync_with_stdio(false);  // --emit-cpp streams megabytes through std::cout
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (!o.source.empty()) {
      o.program_args.push_back(a);
      continue;
    }
    if (a == "--help" || a == "-h") {
      std::cout << USAGE;
      return 0;
    }
    if (a == "--version") {
      std::cout << VERSION << '\n';
      return 0;
    }
    if (a == "-c") {
      o.compile_only = true;
    } else if (a == "--emit-cpp") {
      o.emit_cpp = true;
    } else if (a == "--console") {
      o.console = true;
    } else if (a == "--windows") {
      o.windows = true;
    } else if (a == "--windows-runtime") {
      if (!option_value(argc, argv, &i, "a folder", &o.windows_runtime)) return 2;
    } else if (a == "--keep-cpp") {
      o.keep_cpp = true;
    } else if (a == "--time") {
      o.timing = true;
    } else if (a == "-O0" || a == "-O1" || a == "-O2" || a == "-O3") {
      o.optimise = a;
    } else if (a == "-o") {
      if (!option_value(argc, argv, &i, "a path", &o.output)) return 2;
    } else if (!a.empty() && a[0] == '-') {
      std::cerr << "tarn: unknown option " << a << "\n" << USAGE;
      return 2;
    } else {
      o.source = a;
    }
  }
  if (o.source.empty()) {
    std::cerr << "tarn: no source file\n" << USAGE;
    return 2;
  }
  if (!o.windows_runtime.empty() && !o.windows) {
    std::cerr << "tarn: error: --windows-runtime is for --windows\n";
    return 2;
  }
  if (o.windows && !o.program_args.empty()) {
    std::cerr << "tarn: error: a --windows program is built, not run: it takes no arguments\n";
    return 2;
  }
  if (o.windows) o.compile_only = true;

  // The runtime, before any work: a missing one is the first thing to hear about.
  fs::path here = self_folder(argv[0]);
  Layout layout;
  if (!o.emit_cpp && !find_layout(here, &layout)) {
    std::cerr << "tarn: error: the runtime (its headers and " TARN_LIBRARY_NAME
                 ") is neither in a build tree nor in an installed prefix around "
              << here.string() << '\n';
    return 1;
  }
  fs::path windows_runtime =
      o.windows_runtime.empty() ? layout.windows_runtime : fs::path(o.windows_runtime);
  std::error_code ec;
  if (o.windows && !o.emit_cpp && !fs::exists(windows_runtime / "lib/libbasicrt.a", ec)) {
    std::cerr << "tarn: error: no Windows runtime in " << windows_runtime.string()
              << " (lib/libbasicrt.a is missing); build it with `bash scripts/windows/build.sh`"
                 " or name its folder with --windows-runtime DIR\n";
    return 1;
  }

  auto start = std::chrono::steady_clock::now();
  tarn::SourceFile file;
  file.name = o.source;
  std::string why;
  if (!read_file(o.source, &file.text, &why)) {
    std::cerr << "tarn: " << why << '\n';
    return 1;
  }
  tarn::source_index_lines(file);
  tarn::Diagnostics diagnostics;
  tarn::source_expand_includes(file, diagnostics);
  std::unique_ptr<tarn::Program> program;
  if (!diagnostics.any()) program = tarn::translate(file, diagnostics);
  diagnostics.file = &file;
  if (!program) {
    tarn::diagnostics_print(diagnostics, std::cerr);
    std::cerr << diagnostics.list.size() << (diagnostics.list.size() == 1 ? " error" : " errors")
              << " in " << o.source << '\n';
    return 1;
  }
  if (o.emit_cpp) {
    tarn::emit(*program, file, std::cout);
    return 0;
  }

  fs::path source_path(o.source);
  fs::path exe =
      o.output.empty() ? source_path.parent_path() / source_path.stem() : fs::path(o.output);
  if (o.windows && o.output.empty()) exe += ".exe";
  if (exe == source_path) {
    std::cerr << "tarn: the executable would overwrite the source " << o.source << '\n';
    return 1;
  }
  fs::path cpp = exe;
  cpp += ".tarn.cpp";
  {
    std::ofstream out(cpp, std::ios::binary);
    if (!out) {
      std::cerr << "tarn: cannot write " << cpp.string() << '\n';
      return 1;
    }
    tarn::emit(*program, file, out);
    if (!out.flush()) {
      std::cerr << "tarn: cannot write " << cpp.string() << '\n';
      return 1;
    }
  }
  double translate_time = seconds_since(start);

  std::string command;
  if (o.windows) {
    // The same compiler, definitions and static link as build/windows/hallway.exe; the
    // precompiled header is the host compiler's, so it is not used.
    fs::path lib = windows_runtime / "lib";
    command = shell_quote(windows_compiler(windows_runtime)) + " -std=c++20 " + o.optimise + " -w" +
              WINDOWS_DEFINES;
    if (o.console) command += " -DTARN_CONSOLE=1";
    command += " -I" + shell_quote(layout.include_dir.string()) + " " + shell_quote(cpp.string()) +
               " -o " + shell_quote(exe.string()) + " " +
               shell_quote((lib / "libbasicrt.a").string()) + " -L" + shell_quote(lib.string()) +
               WINDOWS_LINK;
  } else {
    command =
        shell_quote(find_compiler()) + " -std=c++20 " + o.optimise + " " + TARN_EXTRA_FLAGS + " -w";
    if (o.console) command += " -DTARN_CONSOLE=1";
    if (fs::exists(layout.pch_dir / "tarn/support/program.h.gch", ec) && o.optimise == "-O1")
      command += " -I" + shell_quote(layout.pch_dir.string());
    command += " -I" + shell_quote(layout.include_dir.string()) + " " + shell_quote(cpp.string()) +
               " -o " + shell_quote(exe.string()) + " " + shell_quote(layout.library.string()) +
               " " + TARN_LINK_LIBRARIES;
  }
  auto compile_start = std::chrono::steady_clock::now();
  int status = run(command);
  if (!o.keep_cpp) fs::remove(cpp, ec);
  if (status != 0) {
    std::cerr << "tarn: the C++ compiler failed on the translation of " << o.source << " (status "
              << status << "); this is a fault in tarn\n";
    return 1;
  }
  if (o.timing)
    std::cerr << "tarn: translated in " << translate_time << " s, compiled and linked in "
              << seconds_since(compile_start) << " s\n";
  if (o.compile_only) return 0;

  std::vector<char *> args;
  std::string exe_text = fs::absolute(exe, ec).string();
  args.push_back(exe_text.data());
  for (std::string &a : o.program_args) args.push_back(a.data());
  args.push_back(nullptr);
  execv(exe_text.c_str(), args.data());
  std::cerr << "tarn: cannot run " << exe_text << '\n';
  return 1;
}
