# Client code for the Wayland protocols the program speaks, generated with
# wayland-scanner from the descriptions Debian's packages install (never
# copied into the tree). WAYLAND_PROTOCOL_SOURCES lists the generated
# sources; their headers are in WAYLAND_PROTOCOL_DIR.
find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)
pkg_get_variable(WAYLAND_PROTOCOLS_DATA wayland-protocols pkgdatadir)
if(NOT WAYLAND_PROTOCOLS_DATA)
  message(FATAL_ERROR "wayland-protocols is missing (scripts/deps installs it)")
endif()
set(WAYLAND_PROTOCOL_DIR ${CMAKE_BINARY_DIR}/wayland-protocols)
file(MAKE_DIRECTORY ${WAYLAND_PROTOCOL_DIR})
set(WAYLAND_PROTOCOL_SOURCES "")

# wayland_protocol(NAME XML): NAME-client-protocol.h and NAME-protocol.c.
function(wayland_protocol name xml)
  if(NOT EXISTS ${xml})
    message(FATAL_ERROR "the protocol description ${xml} is missing (scripts/deps installs it)")
  endif()
  set(header ${WAYLAND_PROTOCOL_DIR}/${name}-client-protocol.h)
  set(code ${WAYLAND_PROTOCOL_DIR}/${name}-protocol.c)
  add_custom_command(OUTPUT ${header} ${code}
    COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${header}
    COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${code}
    DEPENDS ${xml} VERBATIM)
  set(WAYLAND_PROTOCOL_SOURCES ${WAYLAND_PROTOCOL_SOURCES} ${header} ${code} PARENT_SCOPE)
endfunction()

wayland_protocol(xdg-shell ${WAYLAND_PROTOCOLS_DATA}/stable/xdg-shell/xdg-shell.xml)
wayland_protocol(idle-inhibit-unstable-v1
  ${WAYLAND_PROTOCOLS_DATA}/unstable/idle-inhibit/idle-inhibit-unstable-v1.xml)
# find_wlr_protocol(VAR NAME): the description of wlroots' protocol NAME,
# which Debian ships with the Rust crate of the Wayland protocols.
function(find_wlr_protocol var name)
  file(GLOB found /usr/share/cargo/registry/wayland-protocols-*/wlr-protocols/unstable/${name}.xml)
  if(NOT found)
    message(FATAL_ERROR "the ${name} protocol description is missing "
      "(scripts/deps installs librust-wayland-protocols-dev, which ships it)")
  endif()
  list(GET found -1 found)
  set(${var} ${found} PARENT_SCOPE)
endfunction()

# wlroots' layer shell.
find_wlr_protocol(WLR_LAYER_SHELL_XML wlr-layer-shell-unstable-v1)
wayland_protocol(wlr-layer-shell-unstable-v1 ${WLR_LAYER_SHELL_XML})

# Protocols only the tests speak (wlroots' virtual pointer, which moves the
# test compositor's pointer): wayland_test_protocols() generates them into
# WAYLAND_TEST_PROTOCOL_SOURCES, for the test program and not the library.
# It is called in the test program's own directory, since a custom command's
# files are built only for targets of the directory that declares it.
find_wlr_protocol(WLR_VIRTUAL_POINTER_XML wlr-virtual-pointer-unstable-v1)
function(wayland_test_protocols)
  set(WAYLAND_PROTOCOL_SOURCES "")
  wayland_protocol(wlr-virtual-pointer-unstable-v1 ${WLR_VIRTUAL_POINTER_XML})
  set(WAYLAND_TEST_PROTOCOL_SOURCES ${WAYLAND_PROTOCOL_SOURCES} PARENT_SCOPE)
endfunction()
# Sharp pictures at fractional output scales, where the compositor offers them.
wayland_protocol(viewporter ${WAYLAND_PROTOCOLS_DATA}/stable/viewporter/viewporter.xml)
wayland_protocol(fractional-scale-v1
  ${WAYLAND_PROTOCOLS_DATA}/staging/fractional-scale/fractional-scale-v1.xml)
