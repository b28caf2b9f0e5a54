#!/usr/bin/env bash
# The web game as a player who uses a screen reader hears it in the browser:
# Orca reading Firefox ESR, in a session of its own on a virtual X server,
# its debug file the record of every line that it speaks. The player finds
# the page's button that turns the game's accessibility on, then the STOP
# buttons, by Orca's own keys, and presses STOP 3: the verdict, a live region
# of the page, is spoken, in the label's words. (Orca speaks a live region's
# text only when it differs from what it last spoke there: the same verdict
# twice over is spoken once in a browser, where the desktop game has it
# spoken again.)
#
#   orca.sh FOLDER   the web game's folder (build-web/STOP)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
folder=$(cd "$1" && pwd)
. "$here/../sessions.sh"
. "$here/../../reference/design.sh"
# Orca may take long to start (sessions.sh).
session_limit=300
session_begin "$@"
start_x11 || exit 1
start_session_bus || exit 1
start_a11y_bus || exit 1
unset QT_LINUX_ACCESSIBILITY_ALWAYS_ON
again=$(design_line verdict again)

check "Orca starts" start_orca

# The folder, served on this machine's loopback address, where a browser
# runs WebAssembly as on any secure page.
port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
/usr/bin/python3 -m http.server --bind 127.0.0.1 --directory "$folder" "$port" >/dev/null 2>&1 &
kill_on_exit+=("$!")
wait_for /usr/bin/python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/')"

# Firefox with a profile of its own, asking nothing of the network.
profile=$XDG_RUNTIME_DIR/firefox
mkdir -p "$profile"
cat >"$profile/user.js" <<'PREFERENCES'
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("app.update.disabledForTesting", true);
user_pref("app.normandy.enabled", false);
user_pref("browser.safebrowsing.malware.enabled", false);
user_pref("browser.safebrowsing.phishing.enabled", false);
user_pref("extensions.update.enabled", false);
user_pref("network.connectivity-service.enabled", false);
user_pref("network.captive-portal-service.enabled", false);
user_pref("services.settings.server", "http://127.0.0.1:9/");
PREFERENCES
firefox-esr --no-remote --profile "$profile" "http://127.0.0.1:$port/" >"$XDG_RUNTIME_DIR/firefox.log" 2>&1 &
kill_on_exit+=("$!")
check "Orca reads the page" wait_for says 0 "Finished loading STOP"
# The game's window takes the keyboard as the page opens. Orca says so
# either way it may: it names the window's entry as the focus reaches it,
# or, where the focus came while it was still reading the page, says only
# that it has gone over to focus mode, which a focused entry alone brings.
check_heard "...with the game's window in focus" 0 $'entry\nFocus mode'
window=$(xdotool search --onlyvisible --class firefox | head -n 1)
xdotool windowactivate --sync "$window" 2>/dev/null || true

# Orca's browse mode (Orca key + A), then B for the next button, until one is.
# Keys go to the focused window, as typed: Firefox ignores those sent to it.
press() { xdotool key "$@"; }
next_button() { # name: moves on by buttons until Orca names NAME
    local before _
    for _ in 1 2 3 4 5 6 7 8; do
        before=$(spoken | wc -l)
        press b
        wait_for says "$before" "button" && says "$before" "$1" && return 0
    done
    return 1
}
before=$(spoken | wc -l)
press Insert+a
check_heard "Orca's browse mode" "$before" "Browse mode"
check "the page's button that turns the game's accessibility on" next_button "Enable Screen Reader"
press Return
check "then the game's STOP 3, by name" next_button "STOP 3"
before=$(spoken | wc -l)
press Return
check_heard "STOP 3 pressed: Orca speaks the verdict, \"$again\"" "$before" "$again"

end_orca
finish
