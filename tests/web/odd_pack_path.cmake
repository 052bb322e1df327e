# cmake -DEMCMAKE=... -DSOURCE=... -DBINARY=... -DPACK=... -DNODE_MODULES=...
#       -P odd_pack_path.cmake
# A pack in a folder whose path holds a blank, both quotes and ';' builds:
# the program for the terminal (and installs its art), and the page.
set(folder "${BINARY}/odd path/a b'c;d\"e")
file(REMOVE_RECURSE "${BINARY}")
file(MAKE_DIRECTORY "${folder}")
file(GLOB files "${PACK}/*")
foreach(f IN LISTS files)
  file(COPY "${f}" DESTINATION "${folder}")
endforeach()

execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY}/native "-DPAKSHOW_PACK=${folder}"
          -DPAKSHOW_TESTS=OFF -DPAKSHOW_BENCH=OFF -DPAKSHOW_PAKCAT=OFF -DPAKSHOW_WERROR=ON
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configuring the program for the odd folder failed (${rc})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY}/native -j4 --target pakshow RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "building the program for the odd folder failed (${rc})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BINARY}/native --prefix ${BINARY}/installed
                RESULT_VARIABLE rc OUTPUT_QUIET)
file(GLOB installed "${BINARY}/installed/share/pakshow/*")
list(LENGTH installed n)
if(NOT rc EQUAL 0 OR n EQUAL 0)
  message(FATAL_ERROR "installing the odd folder's art failed (${rc}, ${n} files)")
endif()

execute_process(
  COMMAND ${CMAKE_COMMAND} -DEMCMAKE=${EMCMAKE} -DSOURCE=${SOURCE} -DBINARY=${BINARY}/web
          "-DPACK=${folder}" -DWERROR=ON -DNODE_MODULES=${NODE_MODULES}
          -P ${CMAKE_CURRENT_LIST_DIR}/build_page.cmake
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT EXISTS "${BINARY}/web/page/pakshow.js")
  message(FATAL_ERROR "building the page for the odd folder failed (${rc})")
endif()
file(READ "${BINARY}/web/page/index.html" page)
if(NOT page MATCHES "<title>a b'c;d&quot;e</title>")
  message(FATAL_ERROR "the page's title before its script runs is not the folder's name")
endif()
