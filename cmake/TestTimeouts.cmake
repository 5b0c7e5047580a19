# Every test runs under a time limit, so that a hang fails within minutes instead of holding the
# run for CTest's own default of 25 minutes.
#
#   RECMORPH_TEST_TIMEOUT             the default limit of one test, in seconds (tripled under a
#                                     sanitizer, which slows every program down)
#   recmorph_plain_test_timeouts()    call at the end of a CMakeLists.txt that uses add_test(): its
#                                     tests without a TIMEOUT of their own get the default
#   recmorph_gtest_timeouts(DIR)      call once, after DIR and its subdirectories were added: every
#                                     test of every gtest_discover_tests() program below DIR gets
#                                     the program's limit, which is the target property
#                                     RECMORPH_TEST_TIMEOUT when set, else the default
#
# Discovered tests exist only when CTest reads the test files, so their limit is set there: a small
# CTest script runs right after the program's own list of tests and sets TIMEOUT on that list.
set(RECMORPH_TEST_TIMEOUT 120)
if(NOT RECMORPH_SANITIZE STREQUAL "")
  math(EXPR RECMORPH_TEST_TIMEOUT "${RECMORPH_TEST_TIMEOUT} * 3")
endif()

# The limit for a program's tests, scaled like the default when the program asks for its own.
function(recmorph_test_timeout_of target out)
  get_target_property(seconds ${target} RECMORPH_TEST_TIMEOUT)
  if(NOT seconds)
    set(seconds ${RECMORPH_TEST_TIMEOUT})
  elseif(NOT RECMORPH_SANITIZE STREQUAL "")
    math(EXPR seconds "${seconds} * 3")
  endif()
  set(${out} ${seconds} PARENT_SCOPE)
endfunction()

function(recmorph_plain_test_timeouts)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    get_test_property(${test} TIMEOUT seconds)
    if(NOT seconds)
      set_tests_properties(${test} PROPERTIES TIMEOUT ${RECMORPH_TEST_TIMEOUT})
    endif()
  endforeach()
endfunction()

function(recmorph_gtest_timeouts dir)
  get_property(includes DIRECTORY ${dir} PROPERTY TEST_INCLUDE_FILES)
  set(added "")
  foreach(include IN LISTS includes)
    # gtest_discover_tests() names its file <binary dir>/<target>[<n>]_include.cmake, and the list
    # of the tests it defines <target>_TESTS.
    if(NOT include MATCHES "/([^/]+)\\[[0-9]+\\]_include\\.cmake$")
      continue()
    endif()
    set(target ${CMAKE_MATCH_1})
    if(NOT TARGET ${target} OR target IN_LIST added)
      continue()
    endif()
    list(APPEND added ${target})
    recmorph_test_timeout_of(${target} seconds)
    get_property(binary DIRECTORY ${dir} PROPERTY BINARY_DIR)
    set(script ${binary}/${target}_timeout.cmake)
    file(WRITE ${script}
         "if(${target}_TESTS)\n"
         "  set_tests_properties(\${${target}_TESTS} PROPERTIES TIMEOUT ${seconds})\n"
         "endif()\n")
    set_property(DIRECTORY ${dir} APPEND PROPERTY TEST_INCLUDE_FILES ${script})
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    recmorph_gtest_timeouts(${subdir})
  endforeach()
endfunction()
