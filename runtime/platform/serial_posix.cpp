// Serial ports: the n-th serial device in raw mode, ignoring modem control lines, never
// the controlling terminal, non-blocking with poll-based waits.
#include "runtime/platform/platform.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

// Sets a speed that has no Bxxx constant (serial_speed_posix.cpp).
bool serial_set_other_speed(int fd, int baud);

namespace {

// Set by platform_set_serial_path and read once for each open. While it is null, port n opens
// /dev/ttyS(n-1), so port 1 is /dev/ttyS0.
std::atomic<PlatformSerialPath> serial_path_override{nullptr};

// Returns the Bxxx constant for a rate, or 0 when there is none. For example, 250000 gives 0, and
// configure then passes the rate to serial_set_other_speed.
speed_t standard_speed(int baud) {
  switch (baud) {
    case 50: return B50;
    case 75: return B75;
    case 110: return B110;
    case 134: return B134;
    case 150: return B150;
    case 200: return B200;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 1800: return B1800;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return 0;
  }
}

// Starts from the line's current attributes made raw, then applies size, parity, stop bits, speed
// and RTS. It returns false at the first system call that fails.
bool configure(int fd, const PlatformSerialSettings &s) {
  termios t;
  if (tcgetattr(fd, &t) != 0) return false;
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  switch (s.data_bits) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    // Any size other than 5, 6 or 7 falls back to eight data bits.
    default: t.c_cflag |= CS8; break;
  }
  t.c_iflag &= ~(INPCK | IXON | IXOFF | IXANY);
  switch (s.parity) {
    case 'E': t.c_cflag |= PARENB; break;
    case 'O': t.c_cflag |= PARENB | PARODD; break;
    case 'S': t.c_cflag |= PARENB | CMSPAR; break;
    case 'M': t.c_cflag |= PARENB | CMSPAR | PARODD; break;
    default: break;
  }
  // Input parity checking follows every setting except 'N'.
  if (s.parity != 'N') t.c_iflag |= INPCK;
  // Two stop bits, and one and a half (which the line produces for 5 data bits).
  if (s.stop_bits != 10) t.c_cflag |= CSTOPB;
  // With VMIN and VTIME both zero, read returns at once with whatever has arrived, possibly
  // nothing.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  speed_t speed = standard_speed(s.baud);
  if (speed != 0) {
    if (cfsetispeed(&t, speed) != 0 || cfsetospeed(&t, speed) != 0) return false;
  }
  if (tcsetattr(fd, TCSANOW, &t) != 0) return false;
  // The attributes are applied first, so the termios2 call starts from the configured line and
  // changes only its speed.
  if (speed == 0 && !serial_set_other_speed(fd, s.baud)) return false;
  if (s.rts_off) {
    int rts = TIOCM_RTS;
    // A line without modem control (a pseudo-terminal) has no RTS to drop.
    if (ioctl(fd, TIOCMBIC, &rts) != 0 && errno != ENOTTY && errno != EINVAL) return false;
  }
  return true;
}

}  // namespace

void platform_set_serial_path(PlatformSerialPath path_of_port) {
  serial_path_override = path_of_port;
}

int platform_serial_open(int port, const PlatformSerialSettings &settings, PlatformFile *out) {
  *out = PlatformFile{};
  std::string path;
  // A registered source chooses the path; an empty path from it means the port has no device.
  if (PlatformSerialPath source = serial_path_override.load())
    path = source(port);
  else
    path = "/dev/ttyS" + std::to_string(port - 1);
  if (path.empty()) return PLATFORM_DEVICE_FAILED;
  // O_NOCTTY keeps the device from becoming the controlling terminal, and O_NONBLOCK lets open
  // return without waiting for the line.
  int flags = O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  // When neither read nor write is requested, the port opens read-only.
  flags |= settings.read && settings.write ? O_RDWR : settings.write ? O_WRONLY : O_RDONLY;
  int fd = open(path.c_str(), flags);
  if (fd < 0) return PLATFORM_DEVICE_FAILED;
  // No sharing: a second open of the port, here or in another process, is refused.
  if (!isatty(fd) || flock(fd, LOCK_EX | LOCK_NB) != 0 || !configure(fd, settings)) {
    close(fd);
    return PLATFORM_DEVICE_FAILED;
  }
  ioctl(fd, TIOCEXCL);
  out->fd = fd;
  out->seekable = false;
  return 0;
}

bool platform_serial_wait(int fd, bool for_write, int timeout_ms) {
  pollfd p{fd, short(for_write ? POLLOUT : POLLIN), 0};
  // A negative timeout becomes a single check with no waiting, not an endless wait.
  int r = poll(&p, 1, timeout_ms < 0 ? 0 : timeout_ms);
  // Only the requested readiness counts, so an error or hang-up alone returns false.
  return r > 0 && (p.revents & (for_write ? POLLOUT : POLLIN)) != 0;
}

int platform_serial_read(int fd, void *buffer, int64_t count, int64_t *got) {
  *got = 0;
  ssize_t r = read(fd, buffer, size_t(count));
  if (r < 0) {
    // On this non-blocking descriptor, "no data yet" arrives as EAGAIN and is reported as success
    // with *got at 0; an interrupted call is treated the same way.
    if (errno == EAGAIN || errno == EINTR) return 0;
    return PLATFORM_IO_ERROR;
  }
  *got = r;
  return 0;
}

int platform_serial_write(int fd, const void *bytes, int64_t count, int64_t *written) {
  *written = 0;
  ssize_t r = write(fd, bytes, size_t(count));
  if (r < 0) {
    // A full output buffer reports zero bytes written, so the caller can wait and try again.
    if (errno == EAGAIN || errno == EINTR) return 0;
    return PLATFORM_IO_ERROR;
  }
  *written = r;
  return 0;
}

int64_t platform_serial_waiting(int fd) {
  int n = 0;
  // If the query fails, nothing is reported as waiting rather than an error.
  if (ioctl(fd, FIONREAD, &n) != 0) return 0;
  return n;
}
