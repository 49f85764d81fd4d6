# Helpers shared by every module's CMakeLists.

# The seconds the slowest tests took in a run of the test preset
# (cmake/test-costs.txt, "<seconds> <test>" a line, as tools/slowest-tests.py
# --costs prints them). CTest starts tests in descending cost, and a build
# that never ran its tests knows no other costs: without these, a long case
# declared late starts last and the run waits for it alone.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/test-costs.txt)
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/test-costs.txt tarsel_test_costs REGEX "^[0-9]")
foreach(line IN LISTS tarsel_test_costs)
  if(NOT line MATCHES "^([0-9.]+) +([^ ]+)$")
    message(FATAL_ERROR "cmake/test-costs.txt: \"${line}\" is not \"<seconds> <test>\"")
  endif()
  set("TARSEL_TEST_COST_${CMAKE_MATCH_2}" ${CMAKE_MATCH_1})
endforeach()

# tarsel_library(<name> <SHARED|MODULE> SOURCES ... [LIBS ...] [PRIVATE_LIBS ...])
# Builds the sources once as an OBJECT library <name>_obj (which the module's
# tests link directly, so they reach internals without exporting them) and the
# deliverable <name> from those objects. The export header <name>_export.h
# lands in the module's build folder and is on both targets' include paths.
function(tarsel_library name kind)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name}_obj OBJECT ${ARG_SOURCES})
  target_include_directories(${name}_obj PUBLIC ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR})
  target_link_libraries(${name}_obj PUBLIC ${ARG_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  add_library(${name} ${kind} $<TARGET_OBJECTS:${name}_obj>)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  generate_export_header(${name}_obj BASE_NAME ${name} EXPORT_FILE_NAME ${name}_export.h)
endfunction()

# tarsel_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [OWN_MAIN]
#             [ONE_PROCESS_SUITES <Suite> ...] [TYPED_SUITES <Suite>:<Type>,<Type>... ...])
# One GoogleTest executable; each of its cases is a CTest test of its own,
# named <name>.<Suite>.<Case>, so that ctest -j spreads them over the cores
# (ctest -R <name> still picks the whole program). OWN_MAIN when the sources
# bring their own main (GUI tests that create the application first). Every
# case runs with its own home, XDG folders and registry hives below the build
# tree (each process in a folder of its own below the test's: two runs of one
# build at once share none either), so cases running at once share no files,
# and no test reads or writes the files of the user who runs it.
# ONE_PROCESS_SUITES names suites of quick cases that neither read nor write
# the home: see tarsel_test_cases.
function(tarsel_test name)
  cmake_parse_arguments(ARG "OWN_MAIN" "" "SOURCES;LIBS;LABELS;ONE_PROCESS_SUITES;TYPED_SUITES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} tarsel_testsupport tarsel_own_test_home GTest::gtest GTest::gmock
                                        Threads::Threads)
  if(NOT ARG_OWN_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  tarsel_test_cases(${name} SOURCES ${ARG_SOURCES} LABELS ${ARG_LABELS} ONE_PROCESS_SUITES ${ARG_ONE_PROCESS_SUITES}
                    TYPED_SUITES ${ARG_TYPED_SUITES})
endfunction()

# tarsel_test_cases(<program> SOURCES ... [LABELS ...] [ONE_PROCESS_SUITES <Suite> ...]
#                   [TYPED_SUITES <Suite>:<Type>,<Type>... ...])
# Registers every case written in the sources as a CTest test that runs
# <program> for that case alone. The sources are read when CMake configures
# (and again whenever one changes); a line starting one of GoogleTest's case
# macros (TEST, TEST_F, TEST_P, TYPED_TEST, TYPED_TEST_P) or instantiations
# whose names cannot be read stops the configuration, so no case goes
# unregistered (tools/run-whole-programs.py checks the result against the
# cases each program lists). The cases of a suite named in ONE_PROCESS_SUITES
# instead run one after the other in one run of <program>, the CTest test
# <program>.<Suite>, with one home: for suites whose cases cost less than the
# program's start-up and share nothing through the home. A case such a run
# skips fails it (the skip would otherwise hide the other cases' results).
# A TYPED_TEST(Suite, Case) runs once for each type of its suite: TYPED_SUITES
# names them as GoogleTest does (Suite:CameraLink,ActiveX gives the cases
# Suite/CameraLink.Case and Suite/ActiveX.Case), each a CTest test of its own;
# a typed suite not listed there stops the configuration. A TEST_P(Suite, Case)
# is one CTest test <program>.<Prefix>/<Suite>.<Case> for each
# INSTANTIATE_TEST_SUITE_P(Prefix, Suite, ...), running all its parameters; a
# TYPED_TEST_P(Suite, Case) likewise for each
# INSTANTIATE_TYPED_TEST_SUITE_P(Prefix, Suite, ...), running all its types;
# a skip in such a run fails it, as in a one-process suite.
function(tarsel_test_cases program)
  cmake_parse_arguments(ARG "" "" "SOURCES;LABELS;ONE_PROCESS_SUITES;TYPED_SUITES" ${ARGN})
  set(space "[ \t\r\n]*")
  set(name "([A-Za-z_0-9]+)")
  set(names "${space}\\(${space}${name}${space},${space}${name}${space}\\)")
  set(prefixed "${space}\\(${space}([A-Za-z_0-9]*)${space},${space}${name}${space},")
  set(count 0)
  set(param_macros TEST_P TYPED_TEST_P)
  set(param_instantiations INSTANTIATE_TEST_SUITE_P INSTANTIATE_TYPED_TEST_SUITE_P)
  set(param_cases "")
  set(param_instances "")
  foreach(source IN LISTS ARG_SOURCES)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE file)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    file(READ ${file} text)
    tarsel_names_written(${file} "${text}" TYPED_TEST "${names}" typed_cases)
    foreach(use IN LISTS typed_cases)
      string(REPLACE ":" ";" use "${use}")
      list(GET use 0 suite)
      list(GET use 1 case)
      set(types "")
      foreach(entry IN LISTS ARG_TYPED_SUITES)
        if(entry MATCHES "^${suite}:(.+)$")
          string(REPLACE "," ";" types "${CMAKE_MATCH_1}")
        endif()
      endforeach()
      if(NOT types)
        message(FATAL_ERROR "${file}: the typed suite ${suite} is not named in TYPED_SUITES")
      endif()
      foreach(type IN LISTS types)
        math(EXPR count "${count} + 1")
        tarsel_test_case(${program} "${suite}/${type}.${case}" "${suite}/${type}.${case}" "${suite}.${type}.${case}"
                         "${ARG_LABELS}")
      endforeach()
    endforeach()
    # Parameterised cases (<macro>:<Suite>:<Case>) and their instantiations
    # (<macro>:<Prefix>:<Suite>) may sit in different sources.
    foreach(macro instantiate IN ZIP_LISTS param_macros param_instantiations)
      tarsel_names_written(${file} "${text}" ${macro} "${names}" uses)
      list(TRANSFORM uses PREPEND "${macro}:")
      list(APPEND param_cases ${uses})
      tarsel_names_written(${file} "${text}" ${instantiate} "${prefixed}" uses)
      list(TRANSFORM uses PREPEND "${macro}:")
      list(APPEND param_instances ${uses})
    endforeach()
    tarsel_names_written(${file} "${text}" "TEST(_F)?" "${names}" cases)
    foreach(use IN LISTS cases)
      string(REPLACE ":" ";" use "${use}")
      list(GET use 0 suite)
      string(REPLACE ";" "." case "${use}")
      math(EXPR count "${count} + 1")
      if(suite IN_LIST ARG_ONE_PROCESS_SUITES)
        list(APPEND suites_found ${suite})
        continue()
      endif()
      tarsel_test_case(${program} "${case}" "${case}" "${case}" "${ARG_LABELS}")
    endforeach()
  endforeach()
  foreach(entry IN LISTS param_cases)
    string(REPLACE ":" ";" entry "${entry}")
    list(GET entry 0 macro)
    list(GET entry 1 suite)
    list(GET entry 2 case)
    set(instantiated FALSE)
    foreach(instance IN LISTS param_instances)
      if(NOT instance MATCHES "^${macro}:([A-Za-z_0-9]*):${suite}$")
        continue()
      endif()
      set(instantiated TRUE)
      set(prefix "${CMAKE_MATCH_1}/")
      if(prefix STREQUAL "/")
        set(prefix "")
      endif()
      math(EXPR count "${count} + 1")
      if(macro STREQUAL "TEST_P")
        set(filter "${prefix}${suite}.${case}/*")
      else()
        set(filter "${prefix}${suite}/*.${case}")
      endif()
      string(REPLACE "/" "." home "${prefix}${suite}.${case}")
      tarsel_test_case(${program} "${prefix}${suite}.${case}" "${filter}" "${home}" "${ARG_LABELS}")
      # Several cases in one run: a skip fails it, as in a one-process suite.
      set_tests_properties(${program}.${prefix}${suite}.${case} PROPERTIES SKIP_REGULAR_EXPRESSION ""
                           FAIL_REGULAR_EXPRESSION "Running 0 tests from;\\[  SKIPPED \\]")
    endforeach()
    if(NOT instantiated)
      message(FATAL_ERROR "${program}: ${macro}(${suite}, ${case}) is never instantiated for its suite")
    endif()
  endforeach()
  foreach(suite IN LISTS ARG_ONE_PROCESS_SUITES)
    if(NOT suite IN_LIST suites_found)
      message(FATAL_ERROR "${program}: no case of the suite ${suite} found in its sources")
    endif()
    add_test(NAME ${program}.${suite} COMMAND ${program} --gtest_filter=${suite}.*)
    tarsel_test_properties(${program}.${suite} HOME ${CMAKE_BINARY_DIR}/testhome/${program}/${suite} LABELS ${ARG_LABELS})
    set_tests_properties(${program}.${suite} PROPERTIES FAIL_REGULAR_EXPRESSION "Running 0 tests from;\\[  SKIPPED \\]")
  endforeach()
  if(count EQUAL 0)
    message(FATAL_ERROR "${program}: no GoogleTest case found in its sources")
  endif()
endfunction()

# tarsel_names_written(<file> <text> <macro regex> <arguments regex> <out>)
# The two names (<first>:<second>, the first two groups of <arguments regex>)
# of each use of the macro in the source's text. A line starting with the
# macro, with or without spaces before its parenthesis, that does not read so
# stops the configuration, so no case goes unregistered.
function(tarsel_names_written file text macro arguments out)
  string(REGEX MATCHALL "(^|\n)[ \t]*${macro}${arguments}" matches "${text}")
  file(STRINGS ${file} starts REGEX "^[ \t]*${macro}[ \t]*\\(")
  list(LENGTH matches found)
  list(LENGTH starts written)
  if(NOT found EQUAL written)
    message(FATAL_ERROR "${file}: ${written} ${macro} lines but ${found} readable as ${macro}(...)")
  endif()
  set(names "")
  foreach(match IN LISTS matches)
    string(REGEX MATCH "${arguments}" match "${match}")
    list(APPEND names "${CMAKE_MATCH_1}:${CMAKE_MATCH_2}")
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# tarsel_test_case(<program> <test> <filter> <home name> <labels>)
# The CTest test <program>.<test> that runs <program> for the GoogleTest
# cases <filter> selects, with the home testhome/<program>/<home name>.
function(tarsel_test_case program test filter home labels)
  add_test(NAME ${program}.${test} COMMAND ${program} --gtest_filter=${filter})
  tarsel_test_properties(${program}.${test} HOME ${CMAKE_BINARY_DIR}/testhome/${program}/${home} LABELS ${labels})
  # A case the program does not hold (built out, renamed) runs nothing: that is a failure, not a pass.
  set_tests_properties(${program}.${test} PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]"
                                                     FAIL_REGULAR_EXPRESSION "Running 0 tests from")
  if(test MATCHES "(^|[./])DISABLED_")
    set_tests_properties(${program}.${test} PROPERTIES DISABLED TRUE)
  endif()
endfunction()

# tarsel_test_properties(<test> [HOME <folder>] [LABELS ...])
# Its cost, when cmake/test-costs.txt lists it, and the environment every
# test runs in: its own home (default: below the build tree, named after the
# test; a test program makes a folder of its own process below it, see
# platform/testsupport/OwnTestHome.h), XDG folders, registry hives and the
# rescue folder's second place in it, the test's source folder
# (TARSEL_TEST_DATA) and the folder of the built programs (TARSEL_BIN_DIR),
# Qt's offscreen platform, and the python interpreter itself (TARSEL_PYTHON)
# first on the PATH (no launcher in front of it).
function(tarsel_test_properties name)
  cmake_parse_arguments(ARG "" "HOME" "LABELS" ${ARGN})
  set(home ${CMAKE_BINARY_DIR}/testhome/${name})
  if(ARG_HOME)
    set(home ${ARG_HOME})
  endif()
  if(DEFINED "TARSEL_TEST_COST_${name}")
    set_tests_properties(${name} PROPERTIES COST ${TARSEL_TEST_COST_${name}})
  endif()
  set_tests_properties(${name} PROPERTIES
    LABELS "${ARG_LABELS}"
    TIMEOUT 300
    ENVIRONMENT "HOME=${home};XDG_CONFIG_HOME=${home}/.config;XDG_DATA_HOME=${home}/.local/share;TARSEL_REGISTRY_DIR=${home}/registry;TARSEL_MACHINE_REGISTRY=${home}/machine/machine.reg;TARSEL_RESCUE_SECOND_PLACE=${home}/rescue-second-place;TARSEL_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR};TARSEL_BIN_DIR=${TARSEL_BIN_DIR};QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;PYTHONDONTWRITEBYTECODE=1")
  if(TARSEL_TEST_PATH)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT_MODIFICATION
                          "PATH=path_list_prepend:${TARSEL_TEST_PATH};TARSEL_PYTHON=set:${TARSEL_PYTHON}")
  endif()
endfunction()

# tarsel_unittest_properties(<test>)
# For a CTest test that runs python's unittest: a run that found no test
# fails (unittest then ends with 0), and a run whose tests all passed but one
# or more skipped is a skip, as a GoogleTest case's skip is, so that
# tools/check-skips.py fails CI on it unless tools/expected-skips.txt lists
# the test. A run with a failure beside its skips still fails (unittest then
# ends with "FAILED (..., skipped=N)").
function(tarsel_unittest_properties name)
  set_tests_properties(${name} PROPERTIES FAIL_REGULAR_EXPRESSION "Ran 0 tests"
                                          SKIP_REGULAR_EXPRESSION "\nOK \\([^)]*skipped=")
endfunction()

# tarsel_fuzzer(<name> SOURCES ... CORPUS <folder> [LIBS ...] [OPTIONS ...])
# A fuzz target: one of its sources defines LLVMFuzzerTestOneInput over a parser of
# outside input; <folder> holds its seed corpus, a few small files; OPTIONS
# are libFuzzer options its runs take (such as -max_len=N). In a
# fuzzing build (TARSEL_FUZZ, clang) it becomes a libFuzzer program in
# <build>/fuzz, listed in <build>/fuzz/fuzzers.txt with its corpus and options, and the
# whole tree, the libraries under test included, carries the fuzzer's
# coverage instrumentation (see the root CMakeLists). In other builds a small
# driver feeds it every seed once, as the test <name>.corpus.
function(tarsel_fuzzer name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;LIBS;OPTIONS" ${ARGN})
  cmake_path(ABSOLUTE_PATH ARG_CORPUS BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE corpus)
  if(NOT IS_DIRECTORY ${corpus})
    message(FATAL_ERROR "${name}: its corpus folder ${corpus} is missing")
  endif()
  if(TARSEL_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    add_dependencies(tarsel_fuzzers ${name})
    list(JOIN ARG_OPTIONS " " options)
    file(APPEND ${CMAKE_BINARY_DIR}/fuzz/fuzzers.txt "${name} ${corpus} ${options}\n")
  elseif(BUILD_TESTING)
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} tarsel_fuzz_corpus_main)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    add_test(NAME ${name}.corpus COMMAND ${name} ${corpus})
    tarsel_test_properties(${name}.corpus)
    # Scratch files (see FuzzScratch.h) go below the test's own home.
    set_property(TEST ${name}.corpus APPEND PROPERTY ENVIRONMENT "TMPDIR=${CMAKE_BINARY_DIR}/testhome/${name}.corpus/tmp")
  endif()
endfunction()
