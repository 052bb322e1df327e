# Builds the contact_sheet target of BUILD and checks what it wrote: a sheet
# whose pixels are the ones PAKSHEET makes for PACK. The old sheet goes first,
# so that a target that writes nothing cannot pass on a stale file.
file(REMOVE "${BUILD}/contact-sheet.png")
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD}" --target contact_sheet RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "the contact_sheet target failed: ${built}")
endif()
if(NOT EXISTS "${BUILD}/contact-sheet.png")
  message(FATAL_ERROR "the contact_sheet target wrote no ${BUILD}/contact-sheet.png")
endif()
execute_process(COMMAND "${PAKSHEET}" --check "--reduce=${REDUCE}" "${BUILD}/contact-sheet.png" "${PACK}" RESULT_VARIABLE current)
if(NOT current EQUAL 0)
  message(FATAL_ERROR "${BUILD}/contact-sheet.png is not the pack's sheet")
endif()
