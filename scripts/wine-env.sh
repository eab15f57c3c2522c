# Wine set-up shared by the scripts here and the tools that start the recorder; sourced, not run.

# A prefix of the build tree's own (ctest's emulator uses the same path).
prepare_wine() {
  export WINEPREFIX="$(realpath -m "$1")/wineprefix"
  export WINEDEBUG=-all
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "wine: creating prefix $WINEPREFIX"
    wineboot -i </dev/null >/dev/null 2>&1
    wineserver -w
  fi
  # Wine's own fonts draw the caption glyphs correctly, and its bitmap "MS Sans
  # Serif" gives dialogs their real metrics (the default stand-in is wider and
  # clips labels).
  local fonts="$WINEPREFIX/drive_c/windows/Fonts"
  if [ ! -f "$fonts/sserife.fon" ]; then
    cp /usr/share/wine/fonts/*.ttf /usr/share/wine/fonts/sserif*.fon "$fonts/" 2>/dev/null || true
  fi
}

# A persistent server with detached output: without it every test waits for
# Wine's helper processes to let go of ctest's output pipe.
start_wineserver() {
  wineserver -w
  wineserver -p </dev/null >/dev/null 2>&1
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

# A private desktop for the tools that photograph or time the recorder: an
# Xvfb display of SIZE with a plain blue root window, openbox and a
# persistent wineserver. The exit trap set for the display leaves the
# wineserver running, so a script calls stop_desktop from an exit trap of its
# own.
start_desktop() {
  start_openbox_display "$1"
  start_wineserver
}

stop_desktop() {
  wineserver -k 2>/dev/null || true
  stop_openbox_display
}
