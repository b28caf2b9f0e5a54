# Writes the page (index.html), its web app manifest (manifest.webmanifest)
# and its service worker (service-worker.js) into OUT_DIR from their templates
# in PAGE_DIR, naming each file that they load with the build's version: a
# digest of those files, which are the page's script (in PAGE_DIR) and style
# sheet (STYLE), the program and its loader (in PROGRAM_DIR), the page's icon
# (TAB_ICON, served as stop-game.png), the home screen's (APP_ICONS) and the
# still picture of the window (STILL), which the page carries inline, written
# with BASE64. The page counts the program in as it downloads against its
# size, which the script writes on it. A browser may keep a file so named for
# good: another build names another. The service worker stores the build's
# files, each checked against its own digest. WINDOW_WIDTH and WINDOW_HEIGHT,
# the window's size in pixels, go on its box; PAGE_COLOUR, the page's own
# colour, is the app's.
#
#   cmake -DPAGE_DIR=... -DOUT_DIR=... -DSTYLE=... -DPROGRAM_DIR=... -DTAB_ICON=... -DAPP_ICONS=...
#         -DSTILL=... -DBASE64=... -DWINDOW_WIDTH=... -DWINDOW_HEIGHT=... -DPAGE_COLOUR=...
#         -P stamp.cmake

# The files that the page and its manifest load, by the names they are
# served under.
set(served_names stop.css stop.js stop-game.js stop-game.wasm qtloader.js stop-game.png)
set(served_paths ${STYLE} ${PAGE_DIR}/stop.js
    ${PROGRAM_DIR}/stop-game.js ${PROGRAM_DIR}/stop-game.wasm ${PROGRAM_DIR}/qtloader.js ${TAB_ICON})
foreach(icon ${APP_ICONS})
    cmake_path(GET icon FILENAME name)
    list(APPEND served_names ${name})
    list(APPEND served_paths ${icon})
endforeach()

set(digests "")
foreach(file ${served_paths} ${STILL} ${PAGE_DIR}/index.html.in ${PAGE_DIR}/manifest.webmanifest.in
        ${PAGE_DIR}/service-worker.js.in)
    file(SHA256 ${file} digest)
    string(APPEND digests ${digest})
endforeach()
string(SHA256 digest "${digests}")
string(SUBSTRING ${digest} 0 12 VERSION)
file(SIZE ${PROGRAM_DIR}/stop-game.wasm PROGRAM_BYTES)
execute_process(COMMAND ${BASE64} -w 0 ${STILL} OUTPUT_VARIABLE STILL_BASE64 COMMAND_ERROR_IS_FATAL ANY)
configure_file(${PAGE_DIR}/index.html.in ${OUT_DIR}/index.html @ONLY)
configure_file(${PAGE_DIR}/manifest.webmanifest.in ${OUT_DIR}/manifest.webmanifest @ONLY)

# The service worker's table: the page, its manifest and every file above.
file(SHA256 ${OUT_DIR}/index.html digest)
set(FILES "    './': '${digest}',\n")
file(SHA256 ${OUT_DIR}/manifest.webmanifest digest)
string(APPEND FILES "    'manifest.webmanifest?v=${VERSION}': '${digest}',\n")
foreach(name path IN ZIP_LISTS served_names served_paths)
    file(SHA256 ${path} digest)
    string(APPEND FILES "    '${name}?v=${VERSION}': '${digest}',\n")
endforeach()
configure_file(${PAGE_DIR}/service-worker.js.in ${OUT_DIR}/service-worker.js @ONLY)
