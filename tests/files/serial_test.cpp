// Serial ports: the COM name parser, and ports opened for real on pseudo-terminals through
// the device seam (never the machine's own serial devices).
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "runtime/files/files_internal.h"
#include "runtime/platform/platform.h"
#include "tests/files/files_fixture.h"

namespace {

// ---- the name parser ------------------------------------------------------------------------

struct ComCase {
  const char *name;
  // stop_bits is in tenths of a bit: 10 means one, 15 means one and a half, 20 means two.
  int result;  // 0 ordinary file, 1 serial port, FILE_BAD_COM_NAME
  int32_t port, baud;
  char parity;
  int data, stop;
};

TEST(ComNames, PositionalFieldsAndDefaults) {
  const ComCase cases[] = {
      {"COM1:9600,N,8,1", 1, 1, 9600, 'N', 8, 10},
      {"com2:", 1, 2, 300, 'E', 7, 10},
      {"COM1:110,N,8", 1, 1, 110, 'N', 8, 20},
      {"COM1:110,N,5", 1, 1, 110, 'N', 5, 15},
      {"COM1:75", 1, 1, 75, 'E', 7, 20},
      {"COM1:9600,N,8,1.5", 1, 1, 9600, 'N', 8, 15},
      {"COM1:9600,N,8,2", 1, 1, 9600, 'N', 8, 20},
      {"COM1:,O,,", 1, 1, 300, 'O', 7, 10},
      {"COM3:1200,pe,6", 1, 3, 1200, 'P', 6, 10},
      {"COM255:65535,S,8", 1, 255, 65535, 'S', 8, 10},
      {"Com7:600,m", 1, 7, 600, 'M', 7, 10},
      {"COM0:", 0, 0, 0, 0, 0, 0},
      {"COM1", 0, 0, 0, 0, 0, 0},
      {"COM1.TXT", 0, 0, 0, 0, 0, 0},
      {"COMX:", 0, 0, 0, 0, 0, 0},
      {"CON1:", 0, 0, 0, 0, 0, 0},
      {"COM01:", 0, 0, 0, 0, 0, 0},
      {"COM256:", FILE_BAD_COM_NAME, 0, 0, 0, 0, 0},
      {"COM1234567:", FILE_BAD_COM_NAME, 0, 0, 0, 0, 0},
      {"COM1:9600,X", FILE_BAD_COM_NAME, 0, 0, 0, 0, 0},
      {"COM1:0", FILE_BAD_COM_NAME, 0, 0, 0, 0, 0},
      {"COM1:09600", FILE_BAD_COM_NAME, 0, 0, 0, 0, 0},
      {"COM1:115200", FILE_BAD_COM_NAME, 0, 0, 0, 0, 0},  // speeds stop at 65535
      {"COM1:9600,N,9", FILE_BAD_COM_NAME, 0, 0, 0, 0, 0},
      {"COM1:9600,N,8,3", FILE_BAD_COM_NAME, 0, 0, 0, 0, 0},
      {"COM1:9600,N,8,1.5.", FILE_BAD_COM_NAME, 0, 0, 0, 0, 0},
      {"COM1:9600 ,N", FILE_BAD_COM_NAME, 0, 0, 0, 0, 0},
      {"COM1:9600,N.,8", FILE_BAD_COM_NAME, 0, 0, 0, 0, 0},
  };
  for (const ComCase &c : cases) {
    ComSettings s{};
    int r = com_name_parse(reinterpret_cast<const uint8_t *>(c.name), std::strlen(c.name), &s);
    EXPECT_EQ(r, c.result) << c.name;
    // Settings are compared only when both the parser and the case agree the name is a port.
    if (r != 1 || c.result != 1) continue;
    EXPECT_EQ(s.port, c.port) << c.name;
    EXPECT_EQ(s.baud, c.baud) << c.name;
    EXPECT_EQ(s.parity, c.parity) << c.name;
    EXPECT_EQ(s.data_bits, c.data) << c.name;
    EXPECT_EQ(s.stop_bits, c.stop) << c.name;
  }
}

TEST(ComNames, Options) {
  struct {
    const char *name;
    bool ok;
    int cd, cs, ds, op;
    bool asc, lf, rs;
  } cases[] = {
      {"COM1:9600,N,8,1", true, 0, 1000, 1000, 10000, false, false, false},
      {"COM1:9600,N,8,1,CD500,DS20", true, 500, 1000, 20, 5000, false, false, false},
      {"COM1:9600,N,8,1,CD7000", true, 7000, 1000, 1000, 65535, false, false, false},
      {"COM1:9600,N,8,1,cs0,ds0,op0", true, 0, 0, 0, 0, false, false, false},
      {"COM1:9600,N,8,1,CD,CS,DS,OP", true, 0, 1000, 1000, 10000, false, false, false},
      {"COM1:9600,N,8,1,ASC,LF,RS,TB2048,RB4096", true, 0, 1000, 1000, 10000, true, true, true},
      {"COM1:9600,N,8,1,BIN", true, 0, 1000, 1000, 10000, false, false, false},
      {"COM1:9600,N,8,1,CD70000", false, 0, 0, 0, 0, false, false, false},
      {"COM1:9600,N,8,1,DS1,DS2", false, 0, 0, 0, 0, false, false, false},
      {"COM1:9600,N,8,1,ASC,ASC", false, 0, 0, 0, 0, false, false, false},
      {"COM1:9600,N,8,1,ABCDE", false, 0, 0, 0, 0, false, false, false},
      {"COM1:9600,N,8,1,XY", false, 0, 0, 0, 0, false, false, false},
      {"COM1:9600,N,8,1,DS1X", false, 0, 0, 0, 0, false, false, false},
      {"COM1:9600,N,8,1,DS01", false, 0, 0, 0, 0, false, false, false},
      {"COM1:9600,N,8,1,ASC5", false, 0, 0, 0, 0, false, false, false},
      {"COM1:9600,N,8,1,RS,", true, 0, 1000, 1000, 10000, false, false, true},
  };
  for (const auto &c : cases) {
    ComSettings s{};
    int r = com_name_parse(reinterpret_cast<const uint8_t *>(c.name), std::strlen(c.name), &s);
    EXPECT_EQ(r, c.ok ? 1 : FILE_BAD_COM_NAME) << c.name;
    if (r != 1) continue;
    EXPECT_EQ(s.cd_ms, c.cd) << c.name;
    EXPECT_EQ(s.cs_ms, c.cs) << c.name;
    EXPECT_EQ(s.ds_ms, c.ds) << c.name;
    EXPECT_EQ(s.op_ms, c.op) << c.name;
    EXPECT_EQ(bool(s.ascii_mode), c.asc) << c.name;
    EXPECT_EQ(bool(s.line_feed), c.lf) << c.name;
    EXPECT_EQ(bool(s.rts_off), c.rs) << c.name;
  }
}

// ---- ports on pseudo-terminals
// -------------------------------------------------------------------

std::string pty_path;
// Only ports 1 and 2 resolve to the pseudo-terminal; any other port gets an empty path, so COM3
// cannot be opened.
std::string port_path(int port) { return port == 1 || port == 2 ? pty_path : std::string(); }

class SerialTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    char name[128];
    // The slave's name becomes the path the runtime opens; the test keeps the master end to play
    // the other side of the line.
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    pty_path = name;
    platform_set_serial_path(port_path);
  }
  void TearDown() override {
    // The base teardown runs first. The path lookup is removed next, any echo child is killed and
    // reaped, and both pseudo-terminal ends are closed last.
    FilesTest::TearDown();
    platform_set_serial_path(nullptr);
    if (peer > 0) {
      kill(peer, SIGKILL);
      waitpid(peer, nullptr, 0);
    }
    ::close(master);
    ::close(slave);
  }
  int32_t open_com(const std::string &name, int32_t mode, int32_t n) {
    return open(name, mode, n, 0, 0, 0, 0, true);
  }
  // Reads until want bytes arrive, or until a poll times out or a read fails. A short result shows
  // missing output instead of hanging the test.
  std::string read_master(size_t want, int timeout_ms = 2000) {
    std::string got;
    while (got.size() < want) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, timeout_ms) <= 0) break;
      char buf[256];
      ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, size_t(n));
    }
    return got;
  }
  // A peer on the other end that sends back everything it receives.
  void start_echo_peer() {
    // The child inherits the master descriptor and echoes until a read fails; the parent returns
    // at once with the child's pid in peer.
    peer = fork();
    if (peer == 0) {
      char buf[256];
      for (;;) {
        ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) _exit(0);
        (void)!::write(master, buf, size_t(n));
      }
    }
  }
  // Reads the attributes from the slave, which is the terminal the runtime opened.
  termios settings() {
    termios t{};
    tcgetattr(slave, &t);
    return t;
  }
  int master = -1, slave = -1;
  pid_t peer = -1;
};

TEST_F(SerialTest, OpensThePortWithTheNamedSettings) {
  const struct {
    const char *name;
    speed_t speed;
    tcflag_t size;
    tcflag_t parity;  // PARENB | PARODD | CMSPAR bits expected
    bool two_stop;
  } cases[] = {
      {"COM1:9600,N,8,1", B9600, CS8, 0, false},
      {"COM2:", B300, CS7, PARENB, false},
      {"COM1:1200,O,7,2", B1200, CS7, PARENB | PARODD, true},
      {"COM1:110,N,5", B110, CS5, 0, true},  // one and a half stop bits
      {"COM1:2400,S,8", B2400, CS8, PARENB | CMSPAR, false},
      {"COM1:2400,M,6", B2400, CS6, PARENB | CMSPAR | PARODD, false},
      {"COM1:4800,PE,8", B4800, CS8, PARENB, false},
  };
  for (const auto &c : cases) {
    ASSERT_EQ(open_com(c.name, OPEN_RANDOM, 1), 0) << c.name;
    termios t = settings();
    EXPECT_EQ(cfgetospeed(&t), c.speed) << c.name;
    // A pseudo-terminal keeps CS8 and no parity bit whatever it is asked (the kernel
    // forces them); every other setting shows as asked.
    tcflag_t size = t.c_cflag & CSIZE;
    // The size must be either the one asked for or CS8.
    EXPECT_TRUE(size == c.size || size == CS8) << c.name;
    EXPECT_EQ(t.c_cflag & (PARODD | CMSPAR), c.parity & (PARODD | CMSPAR)) << c.name;
    // INPCK must be set exactly when some parity was asked for.
    EXPECT_EQ((t.c_iflag & INPCK) != 0, c.parity != 0) << c.name << ": parity checked";
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.two_stop) << c.name;
    EXPECT_TRUE(t.c_cflag & CLOCAL) << c.name;
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO)) << c.name << ": raw mode";
    // Closing between cases frees port 1, since a second open of a held port is refused.
    close(1);
  }
  // A speed without a standard constant still opens.
  EXPECT_EQ(open_com("COM1:12345,N,8,1", OPEN_RANDOM, 1), 0);
}

TEST_F(SerialTest, PortsThatCannotBeOpened) {
  // COM3 has no path, a malformed name is a bad file name, and port 1 cannot be opened twice.
  EXPECT_EQ(open_com("COM3:9600,N,8,1", OPEN_RANDOM, 1), ERR_DEVICE_UNAVAILABLE);
  EXPECT_EQ(open_com("COM1:9600,X", OPEN_RANDOM, 1), ERR_BAD_FILE_NAME);
  EXPECT_EQ(open_com("COM256:", OPEN_RANDOM, 1), ERR_BAD_FILE_NAME);
  ASSERT_EQ(open_com("COM1:9600,N,8,1", OPEN_RANDOM, 1), 0);
  EXPECT_EQ(open_com("COM1:9600,N,8,1", OPEN_RANDOM, 2), ERR_DEVICE_UNAVAILABLE)
      << "a port is never shared";
}

TEST_F(SerialTest, TextBothWays) {
  ASSERT_EQ(open_com("COM1:9600,N,8,1,DS2000", OPEN_OUTPUT, 1), 0);
  print(1, "hello");
  // PRINT appends CR LF, and the bytes reach the master without a CLOSE.
  EXPECT_EQ(read_master(7), "hello\r\n") << "serial output is never held back";
  close(1);

  ASSERT_EQ(open_com("COM1:9600,N,8,1,DS2000", OPEN_INPUT, 1), 0);
  ASSERT_EQ(::write(master, "first\r\nsecond\r\n", 15), 15);
  // This polls for up to a second until all 15 bytes are waiting at the port.
  for (int i = 0; i < 100 && rt_loc(1) < 15; i++) usleep(10000);
  EXPECT_EQ(rt_loc(1), 15) << "LOC: the bytes waiting";
  EXPECT_EQ(rt_eof(1), 0);
  std::string line;
  EXPECT_EQ(line_input(1, &line), 0);
  EXPECT_EQ(line, "first");
  // "first" plus CR LF took 7 of the 15 bytes, leaving 8 waiting.
  EXPECT_EQ(rt_loc(1), 8);
  EXPECT_EQ(line_input(1, &line), 0);
  EXPECT_EQ(line, "second");
  // With nothing waiting after the second line, EOF is true.
  EXPECT_EQ(rt_eof(1), -1);
}

TEST_F(SerialTest, ReadsWaitForTheDataTimeOut) {
  ASSERT_EQ(open_com("COM1:9600,N,8,1,DS100", OPEN_INPUT, 1), 0);
  auto start = std::chrono::steady_clock::now();
  std::string line;
  EXPECT_EQ(line_input(1, &line), ERR_INPUT_PAST_END) << "a silent peer";
  double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  // With DS100 and a silent peer, the read fails after about 100 ms. The bounds allow for
  // scheduling slack.
  EXPECT_GE(ms, 90);
  EXPECT_LT(ms, 2000);
  close(1);

  // DS0: only what is there already.
  ASSERT_EQ(open_com("COM1:9600,N,8,1,DS0", OPEN_BINARY, 1), 0);
  std::string s;
  // DS0 returns at once with whatever is waiting, here nothing, and no error.
  EXPECT_EQ(input_chars(4, 1, &s), 0);
  EXPECT_EQ(s, "");
}

TEST_F(SerialTest, RecordsThroughAnEchoingPeer) {
  start_echo_peer();
  ASSERT_EQ(open_com("COM1:9600,N,8,1,DS2000", OPEN_RANDOM, 1), 0);
  char out[6] = {'r', 'e', 'c', 'o', 'r', 'd'}, in[6] = {};
  // The record number 5 does not move anything; the six bytes go straight out to the echo peer.
  rt_put(1, 5, out, 6, 1);  // a record number on a line is only a count: no seek
  EXPECT_EQ(take_error(), 0);
  rt_get(1, 0, in, 6, 0);
  EXPECT_EQ(take_error(), 0);
  EXPECT_EQ(std::string(in, 6), "record");
  // COM2 resolves to the same pseudo-terminal that COM1 holds, and the open is refused.
  ASSERT_EQ(open_com("COM2:9600,N,8,1,DS2000", OPEN_BINARY, 2), ERR_DEVICE_UNAVAILABLE);
}

}  // namespace
