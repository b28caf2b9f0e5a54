# Writes the page (OUTPUT) from its template (TEMPLATE), naming each file that
# it loads with the build's version: a digest of those files, which lie in
# PAGE_DIR (the page's own) and PROGRAM_DIR (the program and its loader). A
# browser may keep a file so named for good: another build names another.
# WINDOW_WIDTH and WINDOW_HEIGHT, the window's size in pixels, go on its box.
#
#   cmake -DTEMPLATE=... -DOUTPUT=... -DPAGE_DIR=... -DPROGRAM_DIR=... -DICON=...
#         -DWINDOW_WIDTH=... -DWINDOW_HEIGHT=... -P stamp.cmake
set(digests "")
foreach(file ${PAGE_DIR}/stop.css ${PAGE_DIR}/stop.js ${PROGRAM_DIR}/stop-game.js
        ${PROGRAM_DIR}/stop-game.wasm ${PROGRAM_DIR}/qtloader.js ${ICON})
    file(SHA256 ${file} digest)
    string(APPEND digests ${digest})
endforeach()
string(SHA256 digest "${digests}")
string(SUBSTRING ${digest} 0 12 VERSION)
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
