# pedalzon_library(NAME [DEPS dep...])
# One static library per top folder, built from every source in it (subfolders
# included, except the ones given in EXCLUDE).
function(pedalzon_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(ex ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "/${ex}/")
  endforeach()
  if(NOT sources)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    if(NOT EXISTS ${stub})
      file(WRITE ${stub} "// no sources yet\n")
    endif()
    set(sources ${stub})
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# pedalzon_test(NAME DIR [MEDIA] DEPS dep...): one GoogleTest executable from DIR/*.cpp.
# MEDIA: its tests need the test media (fixture "media", folder in PDZ_MEDIA, silent sound).
function(pedalzon_test name dir)
  cmake_parse_arguments(ARG "MEDIA" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  set(environment "QT_QPA_PLATFORM=offscreen")
  set(media_properties)
  if(ARG_MEDIA)
    string(APPEND environment "\\;PDZ_MEDIA=${PEDALZON_TEST_MEDIA}\\;SDL_AUDIODRIVER=dummy")
    set(media_properties FIXTURES_REQUIRED media)
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "${environment}" ${media_properties}
    DISCOVERY_TIMEOUT 60)
endfunction()
