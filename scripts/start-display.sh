# Sourced by the scripts whose programs open windows: without a display, starts a private
# virtual one (Xvfb), exports DISPLAY and stops it again when the calling script exits.
if [ -z "${DISPLAY:-}" ]; then
    for number in $(seq 90 140); do
        if [ ! -e "/tmp/.X11-unix/X$number" ] && [ ! -e "/tmp/.X$number-lock" ]; then
            Xvfb ":$number" -screen 0 1600x1200x24 -nolisten tcp > /dev/null 2>&1 &
            xvfb_pid=$!
            trap 'kill "$xvfb_pid" 2> /dev/null || true' EXIT
            export DISPLAY=":$number"
            for _ in $(seq 1 50); do
                [ -e "/tmp/.X11-unix/X$number" ] && break
                sleep 0.1
            done
            break
        fi
    done
fi
