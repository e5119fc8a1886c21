# Wine for the Windows build's tests. Source this file, then:
#
#   vx_wine_setup   exports WINEPREFIX and the quiet settings, and makes the prefix if it is
#                   not there yet (once, under a lock, so parallel tests can share it)
#
# The prefix is VX_WINEPREFIX when set (scripts/test makes one per run and removes it at the
# end); otherwise one kept in the user's cache folder, made on first use.

vx_wine_setup() {
  export WINEPREFIX=${VX_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/vorlanix/wineprefix}
  export WINEDEBUG=${WINEDEBUG:--all}
  # No Mono or Gecko installer prompts: the tests need neither.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  [ -f "$WINEPREFIX/system.reg" ] && return 0
  mkdir -p "$(dirname "$WINEPREFIX")" || return 1
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      # Without a display: wineboot then shows nothing and needs no X server.
      env -u DISPLAY wineboot -i > /dev/null 2>&1 && wineserver -w
    fi
  ) 9> "$WINEPREFIX.lock"
  [ -f "$WINEPREFIX/system.reg" ] || { echo "could not make the Wine prefix $WINEPREFIX" >&2; return 1; }
}

# A Wine session kept up for a series of runs: a persistent server with the system's own
# processes (services, device drivers) already started, their output away from the caller's
# pipes (a test runner waits for its pipes to close, and they would hold them open), so each
# program starts in about a second. vx_wine_stop ends it and everything running in it.
vx_wine_start() {
  vx_wine_setup || return 1
  wineserver -p > /dev/null 2>&1 < /dev/null
  # On the caller's display: a session whose desktop started without one gives the first
  # program that opens a dialog no window ("Failed: CreateDialog()").
  wine cmd /c exit > /dev/null 2>&1 < /dev/null
  return 0
}

vx_wine_stop() {
  [ -n "${WINEPREFIX:-}" ] || return 0
  wineserver -k > /dev/null 2>&1
  wineserver -w > /dev/null 2>&1
  return 0
}
