# The picture algorithms (core/pictures/) stand below the project layer: no
# file of theirs includes a project header or the JSON library, so a change
# to projects never reaches them. Run with -DCORE=<the core folder>.
file(GLOB pictures "${CORE}/pictures/*.hpp" "${CORE}/pictures/*.cpp")
if(NOT pictures)
  message(FATAL_ERROR "no picture sources under ${CORE}/pictures")
endif()
foreach(source ${pictures})
  file(STRINGS "${source}" includes REGEX "^#include [\"<](formats/project/|formats/files/|nlohmann/)")
  if(includes)
    message(FATAL_ERROR "${source} reaches above the picture layer: ${includes}")
  endif()
endforeach()
