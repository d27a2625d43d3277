# Compresses a file as Debian wants its manual pages and changelogs:
# gzip -9n, with no name and no time in the header, so the same file
# always gives the same bytes.
#   cmake -DGZIP=gzip -DINPUT=file -DOUTPUT=file.gz -P gzip_file.cmake
execute_process(COMMAND "${GZIP}" -9n -c INPUT_FILE "${INPUT}" OUTPUT_FILE "${OUTPUT}"
                RESULT_VARIABLE failed)
if(failed)
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "gzip_file: ${INPUT}: ${failed}")
endif()
