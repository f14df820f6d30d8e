// The tarn command: translate a BASIC program, compile and link it against the runtime,
// and (without -c) run it.
//
//   tarn -c prog.bas            the executable beside the source (prog, or -o path)
//   tarn prog.bas [args]        the same, then runs it with the arguments
//   tarn --emit-cpp prog.bas    the C++ on standard output
//   tarn --console ...          a program with no window: PRINT to standard output,
//                               INPUT from standard input
//
// The C++ compiler is the one the build used (else `c++` on PATH); the runtime's headers
// and library are found relative to tarn's own executable, as the build laid them out.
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

std::string find_compiler() {
  std::error_code ec;
  if (fs::exists(TARN_CXX, ec)) return TARN_CXX;
  return "c++";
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
    } else if (a == "--keep-cpp") {
      o.keep_cpp = true;
    } else if (a == "--time") {
      o.timing = true;
    } else if (a == "-O0" || a == "-O1" || a == "-O2" || a == "-O3") {
      o.optimise = a;
    } else if (a == "-o") {
      if (i + 1 >= argc) {
        std::cerr << "tarn: -o needs a path\n";
        return 2;
      }
      o.output = argv[++i];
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

  // The build's layout, relative to this executable.
  fs::path here = self_folder(argv[0]);
  fs::path include_dir = (here / TARN_SOURCE_FROM_TARN).lexically_normal();
  fs::path library = (here / TARN_LIBRARY_FROM_TARN).lexically_normal();
  fs::path pch_dir = (here / "pch").lexically_normal();
  std::string command =
      shell_quote(find_compiler()) + " -std=c++20 " + o.optimise + " " + TARN_EXTRA_FLAGS + " -w";
  if (o.console) command += " -DTARN_CONSOLE=1";
  std::error_code ec;
  if (fs::exists(pch_dir / "tarn/support/program.h.gch", ec) && o.optimise == "-O1")
    command += " -I" + shell_quote(pch_dir.string());
  command += " -I" + shell_quote(include_dir.string()) + " " + shell_quote(cpp.string()) + " -o " +
             shell_quote(exe.string()) + " " + shell_quote(library.string()) + " " +
             TARN_LINK_LIBRARIES;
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
