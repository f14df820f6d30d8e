// Audio output on Windows: the waveOut interface of the multimedia library (winmm), the
// default output device through the wave mapper. Samples are copied into a ring of
// buffers that the device hands back one by one.
#include <windows.h>

#include <mmsystem.h>

#include <algorithm>
#include <cstring>

#include "runtime/platform/platform.h"

namespace {

constexpr int BUFFERS = 16;
constexpr int BUFFER_SAMPLES = 2048;
constexpr int WAIT_STEP_MS = 2;
constexpr int CLOSE_WAIT_MS = 2000;

HWAVEOUT device = nullptr;
WAVEHDR headers[BUFFERS];
int16_t buffers[BUFFERS][BUFFER_SAMPLES];
int next_buffer = 0;

bool in_use(const WAVEHDR &h) { return (h.dwFlags & WHDR_PREPARED) && !(h.dwFlags & WHDR_DONE); }

void release(WAVEHDR &h) {
  if (h.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(device, &h, sizeof h);
  h.dwFlags = 0;
}

}  // namespace

bool platform_audio_open(int rate) {
  if (device) return true;
  WAVEFORMATEX format = {};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 1;
  format.nSamplesPerSec = DWORD(rate);
  format.wBitsPerSample = 16;
  format.nBlockAlign = 2;
  format.nAvgBytesPerSec = DWORD(rate) * 2;
  if (waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
    device = nullptr;
    return false;
  }
  std::memset(headers, 0, sizeof headers);
  next_buffer = 0;
  return true;
}

bool platform_audio_write(const int16_t *samples, int count) {
  if (!device) return false;
  while (count > 0) {
    WAVEHDR &h = headers[next_buffer];
    while (in_use(h)) Sleep(WAIT_STEP_MS);  // the device has not played this one yet
    release(h);
    const int n = std::min(count, BUFFER_SAMPLES);
    std::memcpy(buffers[next_buffer], samples, size_t(n) * 2);
    h.lpData = reinterpret_cast<LPSTR>(buffers[next_buffer]);
    h.dwBufferLength = DWORD(n) * 2;
    if (waveOutPrepareHeader(device, &h, sizeof h) != MMSYSERR_NOERROR ||
        waveOutWrite(device, &h, sizeof h) != MMSYSERR_NOERROR) {
      platform_audio_close();
      return false;
    }
    next_buffer = (next_buffer + 1) % BUFFERS;
    samples += n;
    count -= n;
  }
  return true;
}

void platform_audio_close() {
  if (!device) return;
  for (int waited = 0; waited < CLOSE_WAIT_MS; waited += WAIT_STEP_MS) {
    if (std::none_of(headers, headers + BUFFERS, in_use)) break;
    Sleep(WAIT_STEP_MS);
  }
  waveOutReset(device);
  for (WAVEHDR &h : headers) release(h);
  waveOutClose(device);
  device = nullptr;
}
