# Checks that no library of the program holds a function that the loader
# resolves at start-up (an indirect function, as function multi-versioning
# makes): such resolvers run before the sanitizer runtimes are ready and
# crash every ThreadSanitizer program. Run as a test:
#   cmake -DNM=<nm> -DLIBS="<lib1>;<lib2>..." -P CheckNoIfunc.cmake
set(problems "")
foreach(lib ${LIBS})
  if(NOT EXISTS ${lib})
    continue()
  endif()
  execute_process(COMMAND ${NM} -C ${lib} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${lib}")
  endif()
  string(REGEX MATCHALL "[^\n]* i [^\n]*" found "${symbols}")
  foreach(s ${found})
    string(APPEND problems "${lib}: ${s}\n")
  endforeach()
endforeach()
if(problems)
  message(FATAL_ERROR "Functions resolved by the loader:\n${problems}")
endif()
message(STATUS "No loader-resolved functions.")
