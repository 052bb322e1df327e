# cmake -DEMCMAKE=... -DSOURCE=... -DBINARY=... -DPACK=... -DWERROR=...
#       -DNODE_MODULES=... -P build_page.cmake
# The browser build of SOURCE for PACK in BINARY, as a pack maker makes it.
set(ENV{NODE_PATH} "${NODE_MODULES}")
execute_process(
  COMMAND ${EMCMAKE} ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} "-DPAKSHOW_PACK=${PACK}"
          -DCMAKE_BUILD_TYPE=Release -DPAKSHOW_WERROR=${WERROR}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configuring the browser build failed (${rc})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} -j4 RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the browser build failed (${rc})")
endif()
