// Fuzz target: the serial port name parser. Any bytes give an ordinary name, a valid port
// with settings in range, or a malformed name; letter case after "COM" never matters.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/files/files_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  ComSettings s{};
  int r = com_name_parse(data, size, &s);
  if (r != 0 && r != 1 && r != FILE_BAD_COM_NAME) abort();
  if (r == 1) {
    if (s.port < 1 || s.port > 255) abort();
    if (s.baud < 1 || s.baud > 65535) abort();
    if (s.data_bits < 5 || s.data_bits > 8) abort();
    if (s.stop_bits != 10 && s.stop_bits != 15 && s.stop_bits != 20) abort();
    if (!std::strchr("NEOSMP", s.parity) || s.parity == 0) abort();
    for (int32_t t : {s.cd_ms, s.cs_ms, s.ds_ms, s.op_ms})
      if (t < 0 || t > 65535) abort();
  }
  std::string upper(reinterpret_cast<const char *>(data), size);
  for (char &c : upper)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  ComSettings u{};
  int ru = com_name_parse(reinterpret_cast<const uint8_t *>(upper.data()), upper.size(), &u);
  if (ru != r) abort();
  if (r == 1 && std::memcmp(&s, &u, sizeof s) != 0) abort();
  return 0;
}
