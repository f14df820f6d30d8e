// Serial ports through the file API: \\.\COMn opened exclusively, the line set up from the
// options through a DCB, and time-outs that make every read and write return what is
// possible at once; the waits poll the port's queues in short steps.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <string>

#include "runtime/platform/platform.h"
#include "runtime/platform/serial_ports_win32.h"

namespace {

std::atomic<PlatformSerialPath> serial_path_override{nullptr};

// The descriptor each port is open on here (-1: not open). Windows' own serial driver
// refuses a second open; wine shares the device, so the process keeps the rule itself.
constexpr int PORT_COUNT = 256;
std::atomic<int> port_fd[PORT_COUNT];
struct PortTableStart {
  PortTableStart() {
    for (std::atomic<int> &fd : port_fd) fd.store(-1);
  }
} port_table_start;

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

bool configure(HANDLE h, const PlatformSerialSettings &s) {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(h, &dcb)) return false;
  dcb.BaudRate = DWORD(s.baud);
  dcb.fBinary = TRUE;
  dcb.ByteSize = BYTE(s.data_bits);
  dcb.fParity = s.parity != 'N';
  switch (s.parity) {
    case 'E': dcb.Parity = EVENPARITY; break;
    case 'O': dcb.Parity = ODDPARITY; break;
    case 'S': dcb.Parity = SPACEPARITY; break;
    case 'M': dcb.Parity = MARKPARITY; break;
    default: dcb.Parity = NOPARITY; break;
  }
  // With five data bits the line's "two" stop bits are one and a half.
  if (s.stop_bits == 10)
    dcb.StopBits = ONESTOPBIT;
  else
    dcb.StopBits = s.data_bits == 5 ? ONE5STOPBITS : TWOSTOPBITS;
  // The modem lines are not obeyed: no hardware or software flow control.
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fRtsControl = s.rts_off ? RTS_CONTROL_DISABLE : RTS_CONTROL_ENABLE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fNull = FALSE;
  dcb.fAbortOnError = FALSE;
  if (!SetCommState(h, &dcb)) return false;
  // A read returns the bytes already received at once; a write gives up after a moment,
  // reporting what went out.
  COMMTIMEOUTS t{};
  t.ReadIntervalTimeout = MAXDWORD;
  t.ReadTotalTimeoutMultiplier = 0;
  t.ReadTotalTimeoutConstant = 0;
  t.WriteTotalTimeoutMultiplier = 0;
  t.WriteTotalTimeoutConstant = 1;
  return SetCommTimeouts(h, &t) != 0;
}

// The port's queues: false when the port cannot be asked.
bool queues(HANDLE h, DWORD *input, DWORD *output) {
  DWORD errors = 0;
  COMSTAT status{};
  if (!ClearCommError(h, &errors, &status)) return false;
  *input = status.cbInQue;
  *output = status.cbOutQue;
  return true;
}

// A write waits while this much is still queued for the line.
constexpr DWORD OUTPUT_QUEUE_FULL = 4096;
constexpr int WAIT_STEP_MS = 2;

}  // namespace

void platform_set_serial_path(PlatformSerialPath path_of_port) {
  serial_path_override = path_of_port;
}

int platform_serial_open(int port, const PlatformSerialSettings &settings, PlatformFile *out) {
  *out = PlatformFile{};
  std::string path;
  if (PlatformSerialPath source = serial_path_override.load())
    path = source(port);
  else
    path = "\\\\.\\COM" + std::to_string(port);
  if (path.empty() || port < 1 || port >= PORT_COUNT || port_fd[port].load() != -1)
    return PLATFORM_DEVICE_FAILED;
  // Both ways whatever the file mode (setting the line up needs reading); no sharing: a
  // second open of the port, here or in another process, is refused.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return PLATFORM_DEVICE_FAILED;
  if (GetFileType(h) != FILE_TYPE_CHAR || !configure(h, settings)) {
    CloseHandle(h);
    return PLATFORM_DEVICE_FAILED;
  }
  PurgeComm(h, PURGE_RXCLEAR | PURGE_TXCLEAR);
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY | _O_RDWR);
  if (fd < 0) {
    CloseHandle(h);
    return PLATFORM_DEVICE_FAILED;
  }
  port_fd[port].store(fd);
  out->fd = fd;
  out->seekable = false;
  return 0;
}

void serial_port_closing(int fd) {
  for (std::atomic<int> &open_fd : port_fd) {
    int expected = fd;
    open_fd.compare_exchange_strong(expected, -1);
  }
}

bool platform_serial_wait(int fd, bool for_write, int timeout_ms) {
  HANDLE h = handle_of(fd);
  const int64_t deadline = platform_elapsed_ms() + (timeout_ms < 0 ? 0 : timeout_ms);
  for (;;) {
    DWORD input = 0, output = 0;
    if (!queues(h, &input, &output)) return false;
    if (for_write ? output < OUTPUT_QUEUE_FULL : input > 0) return true;
    if (platform_elapsed_ms() >= deadline) return false;
    platform_sleep_ms(WAIT_STEP_MS);
  }
}

int platform_serial_read(int fd, void *buffer, int64_t count, int64_t *got) {
  *got = 0;
  if (count <= 0) return 0;
  DWORD want = count > 0x7FFFFFFF ? 0x7FFFFFFF : DWORD(count);
  DWORD done = 0;
  if (!ReadFile(handle_of(fd), buffer, want, &done, nullptr)) return PLATFORM_IO_ERROR;
  *got = done;
  return 0;
}

int platform_serial_write(int fd, const void *bytes, int64_t count, int64_t *written) {
  *written = 0;
  if (count <= 0) return 0;
  DWORD want = count > 0x7FFFFFFF ? 0x7FFFFFFF : DWORD(count);
  DWORD done = 0;
  if (!WriteFile(handle_of(fd), bytes, want, &done, nullptr)) {
    // A write time-out is not a failure: what went out is counted, the rest waits.
    if (GetLastError() != ERROR_TIMEOUT && GetLastError() != ERROR_SEM_TIMEOUT)
      return PLATFORM_IO_ERROR;
  }
  *written = done;
  return 0;
}

int64_t platform_serial_waiting(int fd) {
  DWORD input = 0, output = 0;
  if (!queues(handle_of(fd), &input, &output)) return 0;
  return input;
}
