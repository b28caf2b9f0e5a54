# Writes the page (index.html) and its web app manifest (manifest.webmanifest)
# into OUT_DIR from their templates in PAGE_DIR, naming each file that they
# load with the build's version: a digest of those files, which lie in
# PAGE_DIR (the page's own), PROGRAM_DIR (the program and its loader) and
# ICONS. A browser may keep a file so named for good: another build names
# another. WINDOW_WIDTH and WINDOW_HEIGHT, the window's size in pixels, go on
# its box; PAGE_COLOUR, the page's own colour, is the app's.
#
#   cmake -DPAGE_DIR=... -DOUT_DIR=... -DPROGRAM_DIR=... -DICONS=...
#         -DWINDOW_WIDTH=... -DWINDOW_HEIGHT=... -DPAGE_COLOUR=... -P stamp.cmake
set(digests "")
foreach(file ${PAGE_DIR}/stop.css ${PAGE_DIR}/stop.js ${PAGE_DIR}/manifest.webmanifest.in
        ${PROGRAM_DIR}/stop-game.js ${PROGRAM_DIR}/stop-game.wasm ${PROGRAM_DIR}/qtloader.js ${ICONS})
    file(SHA256 ${file} digest)
    string(APPEND digests ${digest})
endforeach()
string(SHA256 digest "${digests}")
string(SUBSTRING ${digest} 0 12 VERSION)
configure_file(${PAGE_DIR}/index.html.in ${OUT_DIR}/index.html @ONLY)
configure_file(${PAGE_DIR}/manifest.webmanifest.in ${OUT_DIR}/manifest.webmanifest @ONLY)
