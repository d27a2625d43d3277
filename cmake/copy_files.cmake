# Copies the named files (paths relative to FROM, |-separated) into TO,
# keeping their folders.
#   cmake -DFROM=dir -DTO=dir -DFILES=a|b/c -P copy_files.cmake
string(REPLACE "|" ";" files "${FILES}")
foreach(file ${files})
  get_filename_component(folder "${TO}/${file}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(COPY_FILE "${FROM}/${file}" "${TO}/${file}")
endforeach()
