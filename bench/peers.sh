#!/usr/bin/env bash
# bench/peers.sh [BUILD_DIR]: the game's title against two Debian
# shoot-'em-ups (rrootage, chromium-bsu), all under one Xvfb at 1280x720
# with Mesa's software GL, run in alternation.
#
# For each program it prints CPU per presented frame (every thread of the
# process), start to first frame, peak RSS, thread count, the frame-interval
# p50 / p95 / standard deviation, and where the game's CPU goes (main
# thread, the GL driver's threads, the game's other threads); then the
# game's ratios to each peer. Frames are timed by an LD_PRELOAD shim around
# the buffer swap (bench/swap_shim.c).
#
# Environment: ROUNDS (3), SECONDS_PER_RUN (10), WARMUP (4, seconds after
# the first frame before a peer is measured), KEEP=1 keeps the work folder.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$(cd "${1:-build}" && pwd)
rounds=${ROUNDS:-3}
secs=${SECONDS_PER_RUN:-10}
warmup=${WARMUP:-4}

need=()
for p in rrootage chromium-bsu xvfb xdotool python3; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}" >&2
  if [ "$(id -u)" -eq 0 ]; then
    apt-get install -y "${need[@]}" >/dev/null || { apt-get update >/dev/null && apt-get install -y "${need[@]}" >/dev/null; }
  else
    sudo apt-get install -y "${need[@]}" >/dev/null
  fi
fi
[ -x "$build/BrassWren" ] && [ -x "$build/tools/make_demo" ] || { echo "no game in $build (build it first)" >&2; exit 1; }

work=$(mktemp -d /tmp/bw-peers.XXXXXX)
xpid=""
cleanup() {
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
  [ "${KEEP:-0}" = 1 ] || rm -rf "$work"
}
trap cleanup EXIT

cc -O2 -shared -fPIC -o "$work/swapshim.so" "$root/bench/swap_shim.c" -ldl
mkdir -p "$work/game" "$work/home"
"$build/tools/make_demo" "$work/game" >/dev/null
# chromium-bsu keeps its window size in its settings file.
cat > "$work/home/.chromium-bsu" <<EOF
full_screen 0
screenWidth 1280
screenHeight 720
show_fps 0
EOF

# One X server for every run, on a display number nobody uses.
n=90
while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1280x720x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xpid=$!
export DISPLAY=":$n"
for _ in $(seq 100); do xdpyinfo > /dev/null 2>&1 && break; sleep 0.1; done
export HOME="$work/home" LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe
export SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null

now_ns() { python3 -c 'import time; print(time.monotonic_ns())'; }
press() { xdotool keydown "$1"; sleep 0.2; xdotool keyup "$1"; }

# Per-thread CPU ticks: "tid comm ticks" lines.
threads_cpu() {
  python3 - "$1" <<'EOF' 2>/dev/null || true
import os, sys
d = f'/proc/{sys.argv[1]}/task'
for tid in os.listdir(d):
    try:
        s = open(f'{d}/{tid}/stat').read()
    except OSError:
        continue
    comm = s[s.index('(') + 1:s.rindex(')')]  # may hold blanks
    f = s[s.rindex(')') + 2:].split()
    print(tid, comm.replace(' ', '_'), int(f[11]) + int(f[12]))
EOF
}

# run NAME: starts the program, brings it to its title, measures, stops it.
run() {
  local name=$1 log="$work/$1.$2.log" pid
  rm -f "$log"
  case $name in
    game)
      (cd "$work/game" && SWAP_LOG="$log" LD_PRELOAD="$work/swapshim.so" exec "$build/BrassWren") \
        > "$work/$name.out" 2>&1 &
      ;;
    rrootage)
      SWAP_LOG="$log" LD_PRELOAD="$work/swapshim.so" /usr/games/rrootage -window > "$work/$name.out" 2>&1 &
      ;;
    chromium-bsu)
      SWAP_LOG="$log" LD_PRELOAD="$work/swapshim.so" /usr/games/chromium-bsu -w > "$work/$name.out" 2>&1 &
      ;;
  esac
  pid=$!
  for _ in $(seq 300); do grep -q '^S' "$log" 2>/dev/null && break; sleep 0.05; done
  if [ "$name" = game ]; then
    # Past the logo and the opening with the decide key.
    local id=""
    for _ in $(seq 100); do id=$(xdotool search --name 'ver\.' 2>/dev/null | head -1) && [ -n "$id" ] && break; sleep 0.1; done
    xdotool windowfocus --sync "$id" 2>/dev/null || true
    sleep 1.5; press z; sleep 2.5; press z; sleep 3
  else
    sleep "$warmup"
  fi
  local w0 w1
  w0=$(now_ns)
  threads_cpu "$pid" > "$work/$name.$2.t0"
  sleep "$secs"
  threads_cpu "$pid" > "$work/$name.$2.t1"
  w1=$(now_ns)
  local hwm nthreads
  hwm=$(awk '/VmHWM/{print $2}' /proc/"$pid"/status)
  nthreads=$(awk '/Threads/{print $2}' /proc/"$pid"/status)
  import -window root "$work/$name.$2.png" 2>/dev/null || true
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "$name $2 $w0 $w1 $hwm $nthreads $pid" >> "$work/runs"
}

: > "$work/runs"
for r in $(seq "$rounds"); do
  for p in game rrootage chromium-bsu; do
    echo "round $r: $p" >&2
    run "$p" "$r"
  done
done

python3 - "$work" "$(getconf CLK_TCK)" <<'EOF'
import os, statistics, sys
work, tck = sys.argv[1], int(sys.argv[2])
runs = {}
for line in open(os.path.join(work, 'runs')):
    name, rnd, w0, w1, hwm, nthreads, pid = line.split()
    lines = [l.split() for l in open(os.path.join(work, f'{name}.{rnd}.log'))]
    loaded = min(int(l[1]) for l in lines if l[0] == 'L')
    swaps = [(int(l[1]), int(l[2])) for l in lines if l[0] == 'S']
    win = [s for s in swaps if int(w0) <= s[0] <= int(w1)]
    iv = [(b[0] - a[0]) / 1e6 for a, b in zip(win, win[1:])]
    iv.sort()
    groups = {'main': 0, 'driver': 0, 'own': 0}
    t0 = {l.split()[0]: l.split() for l in open(os.path.join(work, f'{name}.{rnd}.t0'))}
    for l in open(os.path.join(work, f'{name}.{rnd}.t1')):
        tid, comm, ticks = l.split()
        d = int(ticks) - int(t0[tid][2]) if tid in t0 else int(ticks)
        g = 'main' if tid == pid else ('driver' if comm.startswith('llvmpipe') or comm.startswith('gallium') else 'own')
        groups[g] += d
    span = (int(w1) - int(w0)) / 1e9
    r = dict(
        cpu_ms=(win[-1][1] - win[0][1]) / 1e6 / (len(win) - 1) if len(win) > 1 else float('nan'),
        fps=(len(win) - 1) / ((win[-1][0] - win[0][0]) / 1e9) if len(win) > 1 else 0,
        first_ms=(swaps[0][0] - loaded) / 1e6 if swaps else float('nan'),
        rss_mb=int(hwm) / 1024, threads=int(nthreads),
        p50=iv[len(iv) // 2] if iv else float('nan'),
        p95=iv[min(len(iv) - 1, int(len(iv) * 0.95))] if iv else float('nan'),
        sd=statistics.pstdev(iv) if len(iv) > 1 else float('nan'),
        main=groups['main'] / tck / span, driver=groups['driver'] / tck / span, own=groups['own'] / tck / span)
    runs.setdefault(name, []).append(r)

keys = ['cpu_ms', 'fps', 'first_ms', 'rss_mb', 'threads', 'p50', 'p95', 'sd', 'main', 'driver', 'own']
heads = ['CPU/frame ms', 'fps', 'start->1st ms', 'peak RSS MB', 'threads', 'p50 ms', 'p95 ms', 'SD ms',
         'main cores', 'GL thr cores', 'other cores']
med = {n: {k: statistics.median(r[k] for r in rs) for k in keys} for n, rs in runs.items()}
print(f"{len(next(iter(runs.values())))} alternating runs each, medians; 1280x720, Xvfb, llvmpipe")
print('%-13s' % '' + ''.join('%14s' % h for h in heads))
for n in ['game', 'rrootage', 'chromium-bsu']:
    if n in med:
        print('%-13s' % n + ''.join('%14.2f' % med[n][k] for k in keys))
for p in ['rrootage', 'chromium-bsu']:
    if 'game' in med and p in med:
        print('game / %-12s' % p + ''.join(
            '%14.2f' % (med['game'][k] / med[p][k]) if med[p][k] else '%14s' % '-' for k in keys[:8]))
EOF
