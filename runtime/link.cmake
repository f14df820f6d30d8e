# Libraries the runtime links beyond the window's own.
# Operating-system services: XTest for synthetic clicks and typing.
target_link_libraries(basicrt PUBLIC ${X11_XTest_LIB})
