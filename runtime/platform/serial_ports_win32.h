// Private to the platform folder: the serial ports this process has open, so that a port
// is never opened twice here even where the system would share it (under wine).
#pragma once

// Called by platform_file_close before a descriptor closes: frees its port, if it is one.
void serial_port_closing(int fd);
