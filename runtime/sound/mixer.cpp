// The mixer: square waves like the PC speaker's, summed and clipped to 16 bits. Each tone's
// phase counts from its own first sample, so a note sounds the same wherever a block of
// samples begins.
#include <algorithm>
#include <cmath>

#include "runtime/sound/sound_internal.h"

void mixer_render(int16_t *out, int32_t count, int64_t first, const Tone *tones, int32_t n) {
  int32_t sum[512];
  for (int32_t done = 0; done < count;) {
    const int32_t block = std::min<int32_t>(count - done, 512);
    const int64_t block_first = first + done;
    std::fill(sum, sum + block, 0);
    for (int32_t t = 0; t < n; ++t) {
      const Tone &tone = tones[t];
      if (!(tone.frequency > 0 && tone.frequency <= HIGHEST_AUDIBLE_HZ)) continue;
      const int64_t from = std::max(tone.start, block_first);
      const int64_t to = std::min(tone.end, block_first + block);
      if (from >= to) continue;
      // Phase in periods (a half period high, a half period low), from the tone's first
      // sample each time, so that no error adds up and every block agrees.
      const double step = tone.frequency / SOUND_SAMPLE_RATE;
      for (int64_t s = from; s < to; ++s) {
        const double phase = double(s - tone.start) * step;
        sum[s - block_first] += phase - std::floor(phase) < 0.5 ? TONE_AMPLITUDE : -TONE_AMPLITUDE;
      }
    }
    for (int32_t i = 0; i < block; ++i) out[done + i] = int16_t(std::clamp(sum[i], -32767, 32767));
    done += block;
  }
}
