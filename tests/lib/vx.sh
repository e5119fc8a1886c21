# The test scripts' shell library: source this one file.
#   x.sh         private X servers (Xvfb, Xorg with display modes), each reporting its own display
#   weston.sh    a private weston nested in such an Xorg, with Xwayland; windows in its scene graph
#   pulse.sh     a private PulseAudio with a null sink
#   pipewire.sh  a private PipeWire with WirePlumber, its PulseAudio server and a null sink
#   run.sh       the program under test: start, console bytes, exit code, windows, dialog clicks
vx_lib_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$vx_lib_dir/x.sh"
source "$vx_lib_dir/weston.sh"
source "$vx_lib_dir/pulse.sh"
source "$vx_lib_dir/pipewire.sh"
source "$vx_lib_dir/run.sh"
