// COMMON across CHAIN: the values the chaining program puts travel in the state file as one
// block of items (kind, size, bytes; 32-bit little-endian numbers), and the chained
// program takes them back in order. A block from a file is only ever read within its
// bounds: a short or odd one simply has no more values.
#include <cstring>
#include <string>

#include "runtime/os/os.h"
#include "runtime/os/os_internal.h"
#include "runtime/values/values.h"

namespace {

constexpr int32_t KIND_STRING = -1;  // a string's bytes, whatever its translator type code

std::string put_block;       // what this program will hand on
std::string received_block;  // what the program that chained to this one handed on
size_t taken = 0;            // how far received_block has been taken
bool taking_stopped = false;

void put32(uint32_t v) {
  for (int i = 0; i < 4; i++) put_block.push_back(char((v >> (8 * i)) & 0xFF));
}

void put_item(int32_t kind, const void *bytes, size_t size) {
  put32(uint32_t(kind));
  put32(uint32_t(size));
  if (size) put_block.append(static_cast<const char *>(bytes), size);
}

int32_t get32(size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; i++) v |= uint32_t(uint8_t(received_block[at + size_t(i)])) << (8 * i);
  return int32_t(v);
}

// The next received item when it has this kind (and, for size >= 0, this size): its bytes
// and size; null otherwise, and nothing is taken after that.
const char *take_item(int32_t kind, int32_t size, size_t *got) {
  if (taking_stopped || received_block.size() - taken < 8) {
    taking_stopped = true;
    return nullptr;
  }
  const int32_t item_kind = get32(taken), item_size = get32(taken + 4);
  if (item_kind != kind || item_size < 0 || (size >= 0 && item_size != size) ||
      size_t(item_size) > received_block.size() - taken - 8) {
    taking_stopped = true;
    return nullptr;
  }
  const char *bytes = received_block.data() + taken + 8;
  taken += 8 + size_t(item_size);
  *got = size_t(item_size);
  return bytes;
}

}  // namespace

void rt_common_put(int32_t kind, const void *bytes, int32_t size) {
  if (size >= 0) put_item(kind, bytes, size_t(size));
}

void rt_common_put_string(const BasicString *value) {
  put_item(KIND_STRING, value ? value->data : nullptr, value ? size_t(value->length) : 0);
}

bool rt_common_take(int32_t kind, void *bytes, int32_t size) {
  size_t got = 0;
  const char *item = take_item(kind, size, &got);
  if (item == nullptr) return false;
  std::memcpy(bytes, item, got);
  return true;
}

bool rt_common_take_string(BasicString *target) {
  size_t got = 0;
  const char *item = take_item(KIND_STRING, -1, &got);
  if (item == nullptr || target == nullptr) return false;
  BasicString *value = bstr_new(uint32_t(got), 1);
  if (value == nullptr) return false;
  if (got) std::memcpy(value->data, item, got);
  bstr_set(target, value);
  return true;
}

std::string chain_common_block() { return put_block; }

void chain_common_clear_put() { put_block.clear(); }

void chain_common_receive(const uint8_t *block, size_t length) {
  if (block)
    received_block.assign(reinterpret_cast<const char *>(block), length);
  else
    received_block.clear();
  taken = 0;
  taking_stopped = false;
}
