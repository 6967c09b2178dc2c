# Fails when a floor of the program includes a floor above it, or a neighbour
# on its own floor: includes point down only.
#   updater/, tools/        top
#   platform/toolkit/
#   platform/download/, platform/extractor/, platform/signature/
#   platform/base/          ground
# Run as: cmake -DROOT=<source tree> -P check_layers.cmake
if(NOT ROOT)
  message(FATAL_ERROR "ROOT is not set")
endif()

set(floor_updater 3)
set(floor_tools 3)
set(floor_toolkit 2)
set(floor_download 1)
set(floor_extractor 1)
set(floor_signature 1)
set(floor_base 0)

# The part a path belongs to: "toolkit" for platform/toolkit/..., "updater"
# for updater/...; empty for anything else.
function(part_of path out)
  if(path MATCHES "^platform/([a-z]+)/")
    set(part "${CMAKE_MATCH_1}")
  elseif(path MATCHES "^(updater|tools)/")
    set(part "${CMAKE_MATCH_1}")
  else()
    set(part "")
  endif()
  if(part AND NOT DEFINED floor_${part})
    message(FATAL_ERROR "${path}: the part '${part}' has no floor; give it one here")
  endif()
  set(${out} "${part}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE "${ROOT}"
  "${ROOT}/platform/*.h" "${ROOT}/platform/*.cpp"
  "${ROOT}/updater/*.h" "${ROOT}/updater/*.cpp" "${ROOT}/updater/*.h.in"
  "${ROOT}/tools/*.h" "${ROOT}/tools/*.cpp")
list(LENGTH sources count)
if(count LESS 20)
  message(FATAL_ERROR "only ${count} sources found under ${ROOT}: wrong ROOT?")
endif()

set(faults "")
set(checked 0)
foreach(source ${sources})
  part_of("${source}" from)
  file(STRINGS "${ROOT}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" target "${line}")
    part_of("${target}" to)
    if(NOT to OR to STREQUAL from)
      continue()
    endif()
    math(EXPR checked "${checked} + 1")
    if(NOT floor_${to} LESS floor_${from})
      list(APPEND faults "${source} (${from}, floor ${floor_${from}}) includes ${target} (${to}, floor ${floor_${to}})")
    endif()
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "no include between two parts was found: the scan reads nothing")
endif()
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "includes that point up or sideways:\n  ${text}")
endif()
message(STATUS "${count} sources, ${checked} includes between parts, all pointing down")
