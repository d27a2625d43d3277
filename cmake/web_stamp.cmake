# Stamps the page with its build: the project's version and a hash of the
# page's files, so that a browser which keeps the page for playing offline
# can tell one build from the next. Writes index.html, which asks for every
# file with the build in its address, and sw.js, the service worker, which
# keeps exactly these files.
#   cmake -DSITE=dir -DSOURCE=web-dir -DVERSION=x.y.z -DFILES=a|b|c -P web_stamp.cmake
# FILES: the page's files in SITE, index.html and sw.js aside.

string(REPLACE "|" ";" files "${FILES}")
set(digests "")
foreach(file ${files})
  file(SHA256 "${SITE}/${file}" digest)
  string(APPEND digests "${file} ${digest}\n")
endforeach()
file(READ "${SOURCE}/index.html" page)
file(READ "${SOURCE}/sw.js" worker)
# The page's own text is part of what it is, placeholders and all.
string(SHA256 page_digest "${page}")
string(SHA256 worker_digest "${worker}")
string(SHA256 hash "${digests}${page_digest}${worker_digest}")
string(SUBSTRING "${hash}" 0 12 hash)
set(build "${VERSION}-${hash}")

# The worker's list: the page itself, then every file as the page asks for it.
set(kept "\"./\"")
foreach(file ${files})
  string(APPEND kept ",\n  \"${file}?v=${build}\"")
endforeach()

string(REPLACE "@ORVANE_BUILD@" "${build}" page "${page}")
string(REPLACE "@ORVANE_BUILD@" "${build}" worker "${worker}")
string(REPLACE "@ORVANE_FILES@" "[\n  ${kept},\n]" worker "${worker}")
file(WRITE "${SITE}/index.html" "${page}")
file(WRITE "${SITE}/sw.js" "${worker}")
message(STATUS "The page's build: ${build}")
