// Internal to the operating-system services: the helpers their statements share.
#pragma once
#include <string>

#include "runtime/values/values.h"

// The bytes of a BASIC string (null: empty).
std::string os_bytes(const BasicString *s);
// A new temporary BASIC string holding the bytes.
BasicString *os_text(const std::string &bytes);
// The host form of a name ("\" becomes "/"). False, with error 64, for a name holding a
// NUL byte.
bool os_host_name(const BasicString *name, std::string *host);
// COMMON across CHAIN (chain_common.cpp): the values put so far, as the state file carries
// them (empty when none), and the block a chained program received (null: none).
std::string chain_common_block();
void chain_common_receive(const uint8_t *block, size_t length);
void chain_common_clear_put();

// The folder part of a host name: up to and including its last '/' ("" when none).
std::string os_folder_part(const std::string &host);

#include <vector>

#include "runtime/platform/platform.h"
// The entries of a specification's folder (*folder: its folder part, "" or ending in '/')
// whose names match the specification's last part, sorted by name; a name without
// wildcards that exists exactly as written matches only itself. 0 or a PLATFORM_ result.
int os_folder_matches(const std::string &spec, std::string *folder,
                      std::vector<PlatformFolderEntry> *found);
