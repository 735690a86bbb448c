#!/usr/bin/env bash
# Starts or stops one Wine server for $WINEPREFIX that stays up between programs, making the
# prefix first if there is none:
# scripts/wine-server.sh start|stop [WINE]
# Wine's server ends a few seconds after its last program, and a program that starts as it
# ends dies at once ("wine client error:0: recvmsg: Connection reset by peer"). Tests that
# start program after program keep one server for the whole run instead.
set -uo pipefail
wine=${2:-/usr/lib/wine/wine64}
server=$(dirname "$wine")/wineserver
case ${1:-} in
  start)
    # A new prefix is made first, which takes several seconds; its server ends when done.
    if [ ! -f "${WINEPREFIX:-$HOME/.wine}/system.reg" ]; then
      "$wine" wineboot --init </dev/null >/dev/null 2>&1
      "$server" -w
    fi
    # Until stopped; 2: one runs already. Then one program, for the server's own processes
    # (services.exe...) to start. Both away from our output: those processes keep the error
    # output of the program that started them, and a test runner reads a program's output
    # until every process that holds it has closed it.
    "$server" -p </dev/null >/dev/null 2>&1
    status=$?
    [ "$status" -eq 0 ] || [ "$status" -eq 2 ] || exit 1
    "$wine" cmd /c exit </dev/null >/dev/null 2>&1
    ;;
  stop)
    "$server" -k 2>/dev/null # 1: none runs
    "$server" -w
    ;;
  *)
    echo "usage: $0 start|stop [WINE]" >&2
    exit 2
    ;;
esac
