// Audio output on Linux: ALSA's default device, which on a desktop is the sound server
// (PipeWire or PulseAudio) through its ALSA plug-in. alsa-lib's own messages are silenced:
// a machine without sound hardware is an ordinary case, not something to print about.
#include <alsa/asoundlib.h>

#include <cerrno>

#include "runtime/platform/platform.h"

namespace {

snd_pcm_t *pcm = nullptr;
constexpr unsigned LATENCY_US = 80000;

void quiet_alsa_errors(const char *, int, const char *, int, const char *, ...) {}

}  // namespace

bool platform_audio_open(int rate) {
  if (pcm) return true;
  snd_lib_error_set_handler(quiet_alsa_errors);
  if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
    pcm = nullptr;
    return false;
  }
  bool ok = snd_pcm_nonblock(pcm, 0) == 0 &&
            snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                               unsigned(rate), 1, LATENCY_US) == 0;
  // Start with the first period, not once the whole buffer is full: the runtime writes
  // only a little ahead of its clock.
  snd_pcm_uframes_t buffer = 0, period = 0;
  snd_pcm_sw_params_t *sw = nullptr;
  if (ok) ok = snd_pcm_get_params(pcm, &buffer, &period) == 0 && snd_pcm_sw_params_malloc(&sw) == 0;
  if (ok) {
    ok = snd_pcm_sw_params_current(pcm, sw) == 0 &&
         snd_pcm_sw_params_set_start_threshold(pcm, sw, period ? period : 1) == 0 &&
         snd_pcm_sw_params(pcm, sw) == 0;
    snd_pcm_sw_params_free(sw);
  }
  if (!ok) {
    snd_pcm_close(pcm);
    pcm = nullptr;
  }
  return ok;
}

bool platform_audio_write(const int16_t *samples, int count) {
  if (!pcm) return false;
  while (count > 0) {
    snd_pcm_sframes_t written = snd_pcm_writei(pcm, samples, snd_pcm_uframes_t(count));
    if (written == -EAGAIN) continue;
    if (written < 0) written = snd_pcm_recover(pcm, int(written), 1);  // an underrun: go on
    if (written < 0) {
      snd_pcm_close(pcm);
      pcm = nullptr;
      return false;
    }
    samples += written;
    count -= int(written);
  }
  return true;
}

void platform_audio_close() {
  if (!pcm) return;
  snd_pcm_drain(pcm);
  snd_pcm_close(pcm);
  pcm = nullptr;
}
