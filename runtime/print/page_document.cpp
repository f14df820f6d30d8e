// The printed document: a page's picture scaled to the printer's pixels and written as a
// one-page PDF, the format every CUPS queue takes. The picture is compressed (PNG row
// predictors and a run-length deflate stream) so that a mostly white sheet at 300 dpi is a
// few hundred kilobytes instead of 26 megabytes; the rows are scaled and compressed one at a
// time, so the full-size picture never exists in memory.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "runtime/print/print_internal.h"

namespace {

// ---- geometry ----------------------------------------------------------------------------

constexpr double POINTS_PER_MM100 = 72.0 / 2540.0;

int32_t to_pixels(int32_t mm100, int32_t dpi) {
  auto n = static_cast<int32_t>(std::lround(static_cast<double>(mm100) * dpi / 2540.0));
  return n < 1 ? 1 : n;
}

// ---- deflate with fixed Huffman codes and run-length matches ------------------------------

struct BitWriter {
  std::vector<uint8_t> &out;
  uint64_t bits = 0;
  int count = 0;
  void put(uint32_t value, int n) {  // least significant bit first
    bits |= static_cast<uint64_t>(value) << count;
    count += n;
    while (count >= 8) {
      out.push_back(static_cast<uint8_t>(bits));
      bits >>= 8;
      count -= 8;
    }
  }
  void flush() {
    if (count > 0) out.push_back(static_cast<uint8_t>(bits));
    bits = 0;
    count = 0;
  }
};

uint32_t reverse_bits(uint32_t code, int length) {
  uint32_t r = 0;
  for (int i = 0; i < length; i++) r |= ((code >> i) & 1u) << (length - 1 - i);
  return r;
}

struct FixedCodes {
  uint16_t code[288];
  uint8_t length[288];
  FixedCodes() {
    for (uint32_t s = 0; s < 288; s++) {
      uint32_t c;
      int n;
      if (s < 144) {
        c = 0x30 + s, n = 8;
      } else if (s < 256) {
        c = 0x190 + (s - 144), n = 9;
      } else if (s < 280) {
        c = s - 256, n = 7;
      } else {
        c = 0xC0 + (s - 280), n = 8;
      }
      code[s] = static_cast<uint16_t>(reverse_bits(c, n));
      length[s] = static_cast<uint8_t>(n);
    }
  }
};
const FixedCodes fixed_codes;

constexpr uint16_t LENGTH_BASE[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                      15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                      67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t LENGTH_EXTRA[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};

// A zlib stream written in pieces: each piece is searched for runs repeating the byte 1 or
// 3 places back (a grey or a coloured pixel run), everything else is a literal.
struct Deflater {
  BitWriter writer;
  uint32_t adler_a = 1, adler_b = 0;
  explicit Deflater(std::vector<uint8_t> &out) : writer{out} {
    out.push_back(0x78);
    out.push_back(0x01);
    writer.put(1, 1);  // the final block
    writer.put(1, 2);  // fixed Huffman codes
  }
  void symbol(uint32_t s) { writer.put(fixed_codes.code[s], fixed_codes.length[s]); }
  void match(int32_t length, int32_t distance) {
    int i = 28;
    while (LENGTH_BASE[i] > length) i--;
    symbol(257 + i);
    if (LENGTH_EXTRA[i]) writer.put(length - LENGTH_BASE[i], LENGTH_EXTRA[i]);
    // Distance codes 0 (distance 1) and 2 (distance 3): five bits, no extra bits.
    writer.put(reverse_bits(distance == 1 ? 0 : 2, 5), 5);
  }
  void piece(const uint8_t *data, int32_t n) {
    for (int32_t i = 0; i < n; i++) {
      adler_a = (adler_a + data[i]) % 65521;
      adler_b = (adler_b + adler_a) % 65521;
    }
    int32_t i = 0;
    while (i < n) {
      int32_t best = 0, distance = 0;
      for (int32_t d : {1, 3}) {
        if (i < d) continue;
        int32_t run = 0;
        while (run < 258 && i + run < n && data[i + run] == data[i + run - d]) run++;
        if (run > best) best = run, distance = d;
      }
      if (best >= 3) {
        match(best, distance);
        i += best;
      } else {
        symbol(data[i++]);
      }
    }
  }
  // The same as piece() for the byte first followed by count zeros (a row that repeats
  // the one above, after the up filter), without looking at each byte.
  void repeated_row(uint8_t first, int32_t count) {
    adler_a = (adler_a + first) % 65521;
    adler_b = (adler_b + adler_a) % 65521;
    adler_b = static_cast<uint32_t>((adler_b + static_cast<uint64_t>(count) * adler_a) % 65521);
    symbol(first);
    if (count <= 0) return;
    symbol(0);
    int32_t rest = count - 1;
    for (; rest >= 3; rest -= rest < 258 ? rest : 258) match(rest < 258 ? rest : 258, 1);
    for (; rest > 0; rest--) symbol(0);
  }
  void finish() {
    symbol(256);
    writer.flush();
    uint32_t adler = (adler_b << 16) | adler_a;
    for (int shift = 24; shift >= 0; shift -= 8)
      writer.out.push_back(static_cast<uint8_t>(adler >> shift));
  }
};

// Source position of each of n target positions: the nearest-neighbour sampling of the
// scaled image copy (the whole source range stretched over the whole target).
std::vector<int32_t> sample_table(int32_t source, int32_t n) {
  std::vector<int32_t> table(static_cast<size_t>(n));
  double start = -0.499999, end = source - 1 + 0.499999;
  double step = n > 1 ? (end - start) / (n - 1) : 0.0;
  for (int32_t p = 0; p < n; p++) {
    auto s = static_cast<int32_t>(std::nearbyint(start + step * p));
    table[static_cast<size_t>(p)] = s < 0 ? 0 : s >= source ? source - 1 : s;
  }
  return table;
}

// The picture's compressed rows: each row is PNG filter 0 (none) followed by RGB bytes, or
// filter 2 (up: all zeros) when it repeats the row above, as scaling makes most rows do.
std::vector<uint8_t> compressed_picture(const uint32_t *pixels, int32_t width, int32_t height,
                                        int32_t out_x, int32_t out_y) {
  std::vector<int32_t> columns = sample_table(width, out_x), rows = sample_table(height, out_y);
  std::vector<uint8_t> out, row(static_cast<size_t>(out_x) * 3 + 1);
  Deflater deflater(out);
  int32_t previous = -1;
  for (int32_t y = 0; y < out_y; y++) {
    int32_t source_row = rows[static_cast<size_t>(y)];
    if (source_row == previous) {
      deflater.repeated_row(2, out_x * 3);
      continue;
    }
    previous = source_row;
    const uint32_t *line = pixels + static_cast<size_t>(source_row) * width;
    row[0] = 0;
    uint8_t *at = row.data() + 1;
    for (int32_t x = 0; x < out_x; x++) {
      uint32_t c = line[columns[static_cast<size_t>(x)]];
      *at++ = static_cast<uint8_t>(c >> 16);
      *at++ = static_cast<uint8_t>(c >> 8);
      *at++ = static_cast<uint8_t>(c);
    }
    deflater.piece(row.data(), static_cast<int32_t>(row.size()));
  }
  deflater.finish();
  return out;
}

void append(std::vector<uint8_t> &out, const char *text) {
  out.insert(out.end(), text, text + std::strlen(text));
}

}  // namespace

PageGeometry page_geometry(const PlatformPrinterMedia &media) {
  PlatformPrinterMedia m = media;
  bool usable = m.width > 0 && m.length > 0 && m.left >= 0 && m.right >= 0 && m.top >= 0 &&
                m.bottom >= 0 && m.left + m.right < m.width && m.top + m.bottom < m.length;
  if (!usable) m = PlatformPrinterMedia{21000, 29700, 0, 0, 0, 0, m.dpi};  // A4
  PageGeometry g{};
  g.dpi = m.dpi > 0 && m.dpi < PRINT_MAX_DPI ? m.dpi : PRINT_MAX_DPI;
  g.media_width = m.width * POINTS_PER_MM100;
  g.media_height = m.length * POINTS_PER_MM100;
  g.area_x = m.left * POINTS_PER_MM100;
  g.area_y = m.bottom * POINTS_PER_MM100;
  g.area_width = (m.width - m.left - m.right) * POINTS_PER_MM100;
  g.area_height = (m.length - m.top - m.bottom) * POINTS_PER_MM100;
  g.pixels_x = to_pixels(m.width - m.left - m.right, g.dpi);
  g.pixels_y = to_pixels(m.length - m.top - m.bottom, g.dpi);
  return g;
}

std::vector<uint8_t> page_document_pdf(const uint32_t *pixels, int32_t width, int32_t height,
                                       const PageGeometry &g) {
  std::vector<uint8_t> picture = compressed_picture(pixels, width, height, g.pixels_x, g.pixels_y);
  std::vector<uint8_t> out;
  std::vector<size_t> offsets;
  char text[512];
  append(out, "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
  auto object = [&](const char *body) {
    offsets.push_back(out.size());
    std::snprintf(text, sizeof text, "%zu 0 obj\n", offsets.size());
    append(out, text);
    append(out, body);
    append(out, "\nendobj\n");
  };
  object("<< /Type /Catalog /Pages 2 0 R >>");
  object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  char body[512];
  std::snprintf(body, sizeof body,
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %.3f %.3f] "
                "/Resources << /XObject << /Im0 5 0 R >> >> /Contents 4 0 R >>",
                g.media_width, g.media_height);
  object(body);
  char content[256];
  int content_length =
      std::snprintf(content, sizeof content, "q %.3f 0 0 %.3f %.3f %.3f cm /Im0 Do Q", g.area_width,
                    g.area_height, g.area_x, g.area_y);
  std::snprintf(body, sizeof body, "<< /Length %d >>\nstream\n%s\nendstream", content_length,
                content);
  object(body);
  offsets.push_back(out.size());
  std::snprintf(text, sizeof text,
                "5 0 obj\n<< /Type /XObject /Subtype /Image /Width %d /Height %d "
                "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode "
                "/DecodeParms << /Predictor 15 /Colors 3 /BitsPerComponent 8 /Columns %d >> "
                "/Length %zu >>\nstream\n",
                g.pixels_x, g.pixels_y, g.pixels_x, picture.size());
  append(out, text);
  out.insert(out.end(), picture.begin(), picture.end());
  append(out, "\nendstream\nendobj\n");
  size_t xref = out.size();
  std::snprintf(text, sizeof text, "xref\n0 %zu\n0000000000 65535 f \n", offsets.size() + 1);
  append(out, text);
  for (size_t at : offsets) {
    std::snprintf(text, sizeof text, "%010zu 00000 n \n", at);
    append(out, text);
  }
  std::snprintf(text, sizeof text,
                "trailer\n<< /Size %zu /Root 1 0 R >>\nstartxref\n%zu\n%%%%EOF\n",
                offsets.size() + 1, xref);
  append(out, text);
  return out;
}
