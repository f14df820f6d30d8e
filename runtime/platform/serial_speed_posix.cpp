// Serial speeds without a Bxxx constant go through the kernel's termios2 (kept apart
// because its header clashes with <termios.h>).
#include <asm/termbits.h>
#include <sys/ioctl.h>

bool serial_set_other_speed(int fd, int baud) {
  struct termios2 t;
  if (ioctl(fd, TCGETS2, &t) != 0) return false;
  t.c_cflag &= ~CBAUD;
  t.c_cflag |= BOTHER;
  t.c_ispeed = unsigned(baud);
  t.c_ospeed = unsigned(baud);
  return ioctl(fd, TCSETS2, &t) == 0;
}
