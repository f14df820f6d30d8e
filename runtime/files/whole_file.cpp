// Reading a whole file by its BASIC name in one go (font files), with a size bound so that
// an absurd file is refused instead of allocated.
#include <cstdlib>

#include "runtime/files/files_internal.h"
#include "runtime/platform/platform.h"

int32_t file_read_whole(const BasicString *name, int64_t limit, uint8_t **data, int64_t *size) {
  *data = nullptr;
  *size = 0;
  std::string host;
  if (file_host_name(name, &host) != 0) return -1;
  // A serial port name would open a device that never ends.
  ComSettings com{};
  if (com_name_parse(reinterpret_cast<const uint8_t *>(host.data()), host.size(), &com) != 0)
    return -1;
  PlatformOpen how{};
  how.read = true;
  how.kind = PLATFORM_OPEN_EXISTING;
  PlatformFile file;
  if (platform_file_open(host, how, &file) != 0) return -1;
  int64_t length = file.seekable ? platform_file_size(file.fd) : -1;
  uint8_t *buffer = nullptr;
  bool ok = length >= 0 && length <= limit;
  if (ok) {
    buffer = static_cast<uint8_t *>(std::malloc(size_t(length > 0 ? length : 1)));
    ok = buffer != nullptr;
  }
  int64_t done = 0;
  while (ok && done < length) {
    int64_t got = 0;
    if (platform_file_read(file.fd, done, buffer + done, length - done, &got) != 0 || got <= 0)
      ok = false;
    done += got;
  }
  platform_file_close(file.fd);
  if (!ok) {
    std::free(buffer);
    return -1;
  }
  *data = buffer;
  *size = length;
  return 0;
}
