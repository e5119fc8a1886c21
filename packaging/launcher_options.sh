# The launchers' long options (the installed vorlanix script and scripts/run include this): the
# program itself only knows "-debug" on its command line and reads the viewer's choices from its
# environment, so each option becomes its variable. Every other argument, "-debug" among them,
# stays as it is. Needs vx_version (the version to print) and leaves the arguments in "$@".
vx_usage() {
  cat << 'USAGE'
usage: vorlanix [--mode WxH[xBITS]] [--fullscreen | --windowed] [--vsync | --no-vsync] [-debug]
Shows the vorlanix demo. Without --mode, --fullscreen or --windowed a setup dialog asks
for the video mode first.
      --mode WxH[xBITS]  one of the setup dialog's modes: 320x240, 400x300, 512x384,
                         640x480, 800x600 or 1024x768, 32 bit or, with x16, 16 bit
                         (VORLANIX_MODE)
      --fullscreen       full screen, the screen switched to the mode for the show
                         (VORLANIX_FULLSCREEN=1, the dialog's default)
      --windowed         in a window (VORLANIX_FULLSCREEN=0)
      --vsync            each frame waits for the screen's refresh: no tearing
                         (VORLANIX_VSYNC=1, the default)
      --no-vsync         frames as fast as the machine draws them, for the benchmark
                         (VORLANIX_VSYNC=0)
      -debug             loading lines on the console, and a status block on the space key
                         (the program's own switch, passed on as it is)
  -h, --help             print this help
      --version          print the version
Keys: Esc or closing the window quits.
USAGE
}
vx_left=$#
while [ "$vx_left" -gt 0 ]; do
  vx_arg=$1
  shift
  vx_left=$((vx_left - 1))
  case $vx_arg in
    --mode)
      if [ "$vx_left" -eq 0 ]; then
        echo "vorlanix: --mode needs a mode, for example --mode 800x600" >&2
        exit 2
      fi
      VORLANIX_MODE=$1
      export VORLANIX_MODE
      shift
      vx_left=$((vx_left - 1))
      ;;
    --mode=*) VORLANIX_MODE=${vx_arg#--mode=} && export VORLANIX_MODE ;;
    --fullscreen) VORLANIX_FULLSCREEN=1 && export VORLANIX_FULLSCREEN ;;
    --windowed) VORLANIX_FULLSCREEN=0 && export VORLANIX_FULLSCREEN ;;
    --vsync) VORLANIX_VSYNC=1 && export VORLANIX_VSYNC ;;
    --no-vsync) VORLANIX_VSYNC=0 && export VORLANIX_VSYNC ;;
    -h | --help)
      vx_usage
      exit 0
      ;;
    --version)
      echo "vorlanix $vx_version"
      exit 0
      ;;
    --*)
      echo "vorlanix: unknown option $vx_arg (vorlanix --help lists them)" >&2
      exit 2
      ;;
    *) set -- "$@" "$vx_arg" ;;
  esac
done
unset vx_left vx_arg
