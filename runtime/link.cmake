# Libraries the runtime's platform layer links besides the window system's.
# Linux only: the Windows build's printing, desktop capture and synthetic input are not
# built on these (runtime/platform/*_win32.cpp).
if(NOT WIN32)
  # Printing: the system's print spooler (CUPS).
  find_package(Cups REQUIRED)
  target_link_libraries(basicrt PUBLIC Cups::Cups)
  # Operating-system services: XTest for synthetic clicks and typing.
  target_link_libraries(basicrt PUBLIC X11::Xtst)
endif()
# Sound: ALSA on Linux (runtime/platform/audio_posix.cpp); Windows uses winmm, linked above.
if(NOT WIN32)
  find_package(ALSA REQUIRED)
  target_link_libraries(basicrt PUBLIC ALSA::ALSA)
endif()
