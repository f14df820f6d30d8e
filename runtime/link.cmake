# Libraries the runtime's platform layer links besides the window system's.
find_package(Cups REQUIRED)
target_link_libraries(basicrt PUBLIC Cups::Cups)
