// Drawing statements and the scaled image copy: LINE of about 20 pixels in random
// directions and CIRCLE of radius 5 to 49 (figures per second) on SCREEN 12 and on a
// 640 x 480 32-bit page; PAINT of the whole screen and of a maze against writing every
// pixel of the screen once; many tiny fills; a huge clipped circle; DRAW; GET and PUT of
// sprites; and the image copy 640 x 480 -> 1280 x 960 against a plain copy of the
// destination's bytes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "bench/support/bench_screen.h"
#include "runtime/errors/errors.h"
#include "runtime/screen/screen.h"
#include "runtime/values/values.h"

namespace {

struct Segment {
  float x1, y1, x2, y2;
};

// 4096 lines of 20 pixels in random directions, starting anywhere on the screen (some
// are clipped at the edges, as in a program).
std::vector<Segment> random_lines() {
  std::mt19937 random(1);
  std::uniform_real_distribution<float> x(0, 639), y(0, 479), angle(0, 6.2831853f);
  std::vector<Segment> lines;
  for (int i = 0; i < 4096; i++) {
    float a = angle(random), sx = x(random), sy = y(random);
    lines.push_back({sx, sy, sx + 20 * std::cos(a), sy + 20 * std::sin(a)});
  }
  return lines;
}

void run_lines(benchmark::State &state, uint32_t colour) {
  std::vector<Segment> lines = random_lines();
  size_t i = 0;
  for (auto _ : state) {
    const Segment &s = lines[i++ & 4095];
    rt_line(s.x1, s.y1, s.x2, s.y2, colour, 0, 0, 1 | 8);
  }
  benchmark::DoNotOptimize(dest_image->pixels);
  state.SetItemsProcessed(state.iterations());
}

void BM_LinePalette(benchmark::State &state) {
  bench_use_palette_page();
  run_lines(state, 14);
}
BENCHMARK(BM_LinePalette);

void BM_Line32Opaque(benchmark::State &state) {
  bench_use_32bit_page();
  run_lines(state, 0xFFFF8000);
}
BENCHMARK(BM_Line32Opaque);

void BM_Line32Blended(benchmark::State &state) {
  bench_use_32bit_page();
  run_lines(state, 0x40FF8000);
}
BENCHMARK(BM_Line32Blended);

void BM_LineStyled(benchmark::State &state) {
  bench_use_palette_page();
  std::vector<Segment> lines = random_lines();
  size_t i = 0;
  for (auto _ : state) {
    const Segment &s = lines[i++ & 4095];
    rt_line(s.x1, s.y1, s.x2, s.y2, 14, 0, 0xF0F0, 1 | 8 | 16);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LineStyled);

void run_circles(benchmark::State &state, uint32_t colour) {
  std::mt19937 random(2);
  std::uniform_real_distribution<double> x(0, 639), y(0, 479);
  std::uniform_int_distribution<int> r(5, 49);
  struct Circle {
    double x, y, r;
  };
  std::vector<Circle> circles;
  for (int i = 0; i < 4096; i++)
    circles.push_back({x(random), y(random), static_cast<double>(r(random))});
  size_t i = 0;
  for (auto _ : state) {
    const Circle &c = circles[i++ & 4095];
    rt_circle(c.x, c.y, c.r, colour, 0, 0, 0, 2);
  }
  benchmark::DoNotOptimize(dest_image->pixels);
  state.SetItemsProcessed(state.iterations());
}

void BM_CirclePalette(benchmark::State &state) {
  bench_use_palette_page();
  run_circles(state, 11);
}
BENCHMARK(BM_CirclePalette);

void BM_Circle32Opaque(benchmark::State &state) {
  bench_use_32bit_page();
  run_circles(state, 0xFF80FF00);
}
BENCHMARK(BM_Circle32Opaque);

// A circle of radius 1e9 whose edge crosses the screen: the work is bounded by the part
// that reaches the viewport (milliseconds per call, not minutes).
void BM_CircleHugeRadius(benchmark::State &state) {
  bench_use_palette_page();
  for (auto _ : state) rt_circle(320, 240 + 1e9, 1e9, 11, 0, 0, 0, 2);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CircleHugeRadius)->Unit(benchmark::kMicrosecond);

// Baselines for PAINT: every pixel of the screen written once, as a row fill (memset) and
// pixel by pixel (a store per pixel through the raw pixel write).
void BM_WriteEveryPixelOneByOne(benchmark::State &state) {
  bench_use_palette_page();
  uint32_t colour = 1;
  for (auto _ : state) {
    for (int32_t y = 0; y < 480; y++)
      for (int32_t x = 0; x < 640; x++) pixel_put_raw(x, y, colour);
    colour ^= 3;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_WriteEveryPixelOneByOne)->Unit(benchmark::kMicrosecond);

void BM_WriteEveryPixelPalette(benchmark::State &state) {
  bench_use_palette_page();
  uint32_t colour = 1;
  for (auto _ : state) {
    rect_fill(0, 0, 639, 479, colour);
    colour ^= 3;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_WriteEveryPixelPalette)->Unit(benchmark::kMicrosecond);

void BM_PaintWholeScreenPalette(benchmark::State &state) {
  bench_use_palette_page();
  uint32_t colour = 1;
  for (auto _ : state) {
    rt_paint(320, 240, colour, 15, 0, 2 | 4);
    colour ^= 3;
  }
  if (pending_error) state.SkipWithError("error");
  state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_PaintWholeScreenPalette)->Unit(benchmark::kMicrosecond);

void BM_WriteEveryPixel32(benchmark::State &state) {
  bench_use_32bit_page();
  uint32_t colour = 0xFF000001;
  for (auto _ : state) {
    rect_fill(0, 0, 639, 479, colour);
    colour ^= 3;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_WriteEveryPixel32)->Unit(benchmark::kMicrosecond);

void BM_PaintWholeScreen32(benchmark::State &state) {
  bench_use_32bit_page();
  uint32_t colour = 0xFF000001;
  for (auto _ : state) {
    rt_paint(320, 240, colour, 0xFFFFFFFF, 0, 2 | 4);
    colour ^= 3;
  }
  state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_PaintWholeScreen32)->Unit(benchmark::kMicrosecond);

// A perfect maze of one-pixel corridors and walls over the whole screen (colour 15): one
// winding region of about 153,000 pixels.
void draw_maze() {
  auto *p = static_cast<uint8_t *>(dest_image->pixels);
  std::memset(p, 15, 640 * 480);
  const int cw = 319, ch = 239;  // cells at odd pixel positions
  std::vector<uint8_t> seen(cw * ch, 0);
  std::vector<std::pair<int, int>> stack{{0, 0}};
  seen[0] = 1;
  p[1 * 640 + 1] = 0;
  std::mt19937 random(3);
  while (!stack.empty()) {
    auto [cx, cy] = stack.back();
    std::pair<int, int> options[4];
    int n = 0;
    const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
    for (int i = 0; i < 4; i++) {
      int nx = cx + dx[i], ny = cy + dy[i];
      if (nx >= 0 && ny >= 0 && nx < cw && ny < ch && !seen[ny * cw + nx]) options[n++] = {nx, ny};
    }
    if (!n) {
      stack.pop_back();
      continue;
    }
    auto [nx, ny] = options[random() % n];
    seen[ny * cw + nx] = 1;
    p[(cy + ny + 1) * 640 + (cx + nx + 1)] = 0;  // the wall between
    p[(2 * ny + 1) * 640 + (2 * nx + 1)] = 0;
    stack.push_back({nx, ny});
  }
}

void BM_PaintMazePalette(benchmark::State &state) {
  bench_use_palette_page();
  draw_maze();
  uint32_t colour = 1;
  for (auto _ : state) {
    rt_paint(1, 1, colour, 15, 0, 2 | 4);
    colour ^= 3;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PaintMazePalette)->Unit(benchmark::kMicrosecond);

// Fills of 3 x 3 boxes: what a fill costs when it touches only a few pixels (the work
// areas are not cleared over the whole screen).
void BM_PaintTiny(benchmark::State &state) {
  bench_use_palette_page();
  for (int y = 0; y < 480; y += 4)
    rt_line(0, static_cast<float>(y), 639, static_cast<float>(y), 15, 0, 0, 1 | 8);
  for (int x = 0; x < 640; x += 4)
    rt_line(static_cast<float>(x), 0, static_cast<float>(x), 479, 15, 0, 0, 1 | 8);
  int32_t i = 0;
  for (auto _ : state) {
    int32_t cell = i++ % (160 * 120);
    rt_paint(static_cast<float>((cell % 160) * 4 + 2), static_cast<float>((cell / 160) * 4 + 2),
             static_cast<uint32_t>(1 + (i & 1)), 15, 0, 2 | 4);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PaintTiny);

void BM_PaintTile(benchmark::State &state) {
  bench_use_palette_page();
  // Two tiles in turn, so that the start pixel never shows its tile colour already.
  BasicString *tiles[2] = {bstr_from_text("\xFF\x0F\x00\x00\x0F\xF0\x00\x00", 8),
                           bstr_from_text("\x00\xF0\xFF\x00\xF0\x0F\xFF\x00", 8)};
  int32_t i = 0;
  for (auto _ : state) rt_paint_tile(320, 240, tiles[i++ & 1], 15, nullptr, 2 | 4);
  if (pending_error) state.SkipWithError("error");
  state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_PaintTile)->Unit(benchmark::kMicrosecond);

void BM_Draw(benchmark::State &state) {
  bench_use_palette_page();
  std::string commands = "C14 ";
  for (int i = 0; i < 25; i++) commands += "U10 R10 D10 L10 E5 F5 G5 H5 ";  // 200 moves
  BasicString *s = bstr_from_text(commands.data(), static_cast<int32_t>(commands.size()));
  for (auto _ : state) {
    rt_pset(320, 240, 0, 0);
    rt_draw(s);
  }
  state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_Draw);

void BM_PutSprite(benchmark::State &state) {
  bench_use_palette_page();
  int32_t size = static_cast<int32_t>(state.range(0));
  for (int y = 0; y < size; y++)
    for (int x = 0; x < size; x++)
      image_pixel_put(dest_image, x, y, static_cast<uint32_t>((x ^ y) & 15));
  ArrayDescriptor *a = rt_dim(0, 4 * size * size, 2, 0, 0);
  rt_get_image(0, 0, static_cast<float>(size - 1), static_cast<float>(size - 1), a, 0, 0, 0);
  int32_t i = 0;
  for (auto _ : state) {
    i = (i + 37) % (640 - size);
    rt_put_image(static_cast<float>(i), static_cast<float>(i % (480 - size)), a, 0,
                 static_cast<int32_t>(state.range(1)), 0, 0);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PutSprite)->Args({16, 1})->Args({16, 0})->Args({32, 1});

// The image copy 640 x 480 -> 1280 x 960, against a plain copy of the destination bytes.
void BM_PlainCopyOfTheDestinationBytes(benchmark::State &state) {
  std::vector<uint32_t> from(1280 * 960, 0x12345678), to(1280 * 960);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), to.size() * 4);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 1280 * 960 * 4);
}
BENCHMARK(BM_PlainCopyOfTheDestinationBytes)->Unit(benchmark::kMicrosecond);

void copy_bench(benchmark::State &state, int32_t source_mode, int32_t destination_mode,
                bool blending) {
  bench_start_screen(0);
  int32_t source = image_create(640, 480, source_mode);
  int32_t destination = image_create(1280, 960, destination_mode);
  for (int y = 0; y < 480; y++)
    for (int x = 0; x < 640; x++)
      image_pixel_put(&image_table[source], x, y,
                      source_mode == 32 ? 0x80000000u | static_cast<uint32_t>(x * y)
                                        : static_cast<uint32_t>((x + y) & 255));
  image_table[destination].blend_off = blending ? 0 : 1;
  for (auto _ : state) {
    rt_image_copy_rect(0, 0, 0, 0, -source, -destination, 0, 0, 0, 0, 8 | 32);
    benchmark::ClobberMemory();
  }
  if (pending_error) state.SkipWithError("error");
  state.SetBytesProcessed(state.iterations() * 1280 * 960 * image_table[destination].pixel_bytes);
}

void BM_ScaledCopyPaletteTo32(benchmark::State &state) { copy_bench(state, 256, 32, false); }
BENCHMARK(BM_ScaledCopyPaletteTo32)->Unit(benchmark::kMicrosecond);
void BM_ScaledCopy32To32(benchmark::State &state) { copy_bench(state, 32, 32, false); }
BENCHMARK(BM_ScaledCopy32To32)->Unit(benchmark::kMicrosecond);
void BM_ScaledCopyPaletteToPalette(benchmark::State &state) { copy_bench(state, 256, 256, false); }
BENCHMARK(BM_ScaledCopyPaletteToPalette)->Unit(benchmark::kMicrosecond);
void BM_ScaledCopy32Blended(benchmark::State &state) { copy_bench(state, 32, 32, true); }
BENCHMARK(BM_ScaledCopy32Blended)->Unit(benchmark::kMicrosecond);

}  // namespace
