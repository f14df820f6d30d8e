// Private to the platform folder: the host calls behind the portable name lookup
// (name_lookup.cpp). Each host's socket file defines them.
#pragma once
#include <cstdint>
#include <string>

// A dotted IPv4 address in network byte order; false when text is not one.
bool host_parse_ipv4(const std::string &text, uint32_t *address);
// The system resolver's first IPv4 address for host; false when it has none. May block.
bool host_system_lookup(const std::string &host, uint32_t *address);
