#!/usr/bin/env bash
# bench/peers.sh [BUILD_DIR]: the game against two Debian shoot-'em-ups
# (rrootage, chromium-bsu) and against the floor of this GL, at equal window
# sizes, under Xvfb with Mesa's software GL, in alternating rounds.
#
# Each round runs, one after the other:
#   game 1280x720 and game 640x360   its title, then stage 1 with the shot held
#   rrootage                         its title, in a 1280x720 window
#   chromium-bsu -v 1 / -v 4         its menu, 640x480 / 1280x960
#   floor swap / blit, both sizes    bench_floor: clear and swap; clear an
#                                    off-screen target, copy it to the window
#                                    and swap (as the game presents)
# and prints for each run its CPU per presented frame (every thread of the
# process), that per megapixel of its window, and the machine's load average
# when it started; then the medians over the rounds with start to first
# frame, peak RSS, threads, frame-interval p50 / p95 / SD and where the CPU
# goes (main thread, the GL driver's threads, the rest), and the game's
# ratios. Frames are timed by an LD_PRELOAD shim around the buffer swap
# (bench/swap_shim.c).
#
# Environment: ROUNDS (6), SECONDS_PER_RUN (10), WARMUP (4, seconds after
# the first frame before a peer is measured), ONLY (a space-separated list
# of the run names below, to run only those), KEEP=1 keeps the work folder,
# BASE=DIR another build (its BrassWren and tools/make_demo) run as
# "base-720" and "base-360" in the same rounds, for before and after,
# START_WAIT (15, seconds a program has for its first frame).
#
# A program that does not start (no frame in START_WAIT, no window, or gone
# before its measurement ends) loses that one measurement, said on stderr and
# under the medians; the rounds go on. Every process the script starts (the X
# servers, the program being measured) is ended on every way out, Ctrl-C and
# SIGTERM included.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$(cd "${1:-build}" && pwd)
rounds=${ROUNDS:-6}
secs=${SECONDS_PER_RUN:-10}
warmup=${WARMUP:-4}
base=${BASE:+$(cd "$BASE" && pwd)}
start_wait=${START_WAIT:-15}
runs_wanted=${ONLY:-"game-720 game-360 ${base:+base-720 base-360 }rrootage bsu-480 bsu-960 floor-swap-720 floor-blit-720 floor-blit-rgba-720 floor-swap-360 floor-blit-360"}

# Only the peers that are run need to be there.
need=()
peers=()
case " $runs_wanted " in *" rrootage "*) peers+=(rrootage) ;; esac
case " $runs_wanted " in *" bsu-"*) peers+=(chromium-bsu) ;; esac
for p in "${peers[@]}" xvfb xdotool x11-utils imagemagick python3; do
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
for f in BrassWren tools/make_demo bench/bench_floor; do
  [ -x "$build/$f" ] || { echo "no $f in $build (build it first)" >&2; exit 1; }
done

# Everything started in the background is a child of this shell, its pid
# kept here (never taken inside $(...), whose subshell would lose it).
xpids=()  # the X servers
prog=""   # the program being measured

alive() {
  local state
  state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1) || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}

# halt PID: SIGTERM, SIGKILL if it is still there after 3 s; then reaped,
# its exit status in $halted. It is forgotten before it is reaped (its pid
# cannot be taken by another process until then), so that nothing kills
# that pid again.
halted=0
halt() {
  local p=$1 q keep=()
  kill "$p" 2>/dev/null || true
  for _ in $(seq 30); do alive "$p" || break; nap 0.1; done
  if alive "$p"; then
    kill -KILL "$p" 2>/dev/null || true
    for _ in $(seq 30); do alive "$p" || break; nap 0.1; done
  fi
  [ "$prog" = "$p" ] && prog=""
  for q in "${xpids[@]}"; do [ "$q" = "$p" ] || keep+=("$q"); done
  xpids=("${keep[@]}")
  halted=0
  wait "$p" 2>/dev/null || halted=$?
}

cleanup() {
  set +e
  trap '' INT TERM HUP
  [ -n "$prog" ] && halt "$prog"
  for p in "${xpids[@]}"; do halt "$p"; done
  [ "${KEEP:-0}" = 1 ] || rm -rf "$work"
}

# Waits with no process of its own (a read from a pipe nobody writes), so
# that a signal is handled at once.
nap() { read -r -t "$1" -u 3 _ || true; }

work=$(mktemp -d /tmp/bw-peers.XXXXXX)
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
mkfifo "$work/nap"
exec 3<> "$work/nap"

cc -O2 -shared -fPIC -o "$work/swapshim.so" "$root/bench/swap_shim.c" -ldl
mkdir -p "$work/game"
"$build/tools/make_demo" "$work/game" >/dev/null
if [ -n "$base" ]; then
  mkdir -p "$work/base"
  "$base/tools/make_demo" "$work/base" >/dev/null
fi
# The game's picture size comes from its settings file (setting.dat: the
# magic, then the 512-byte record), one home for each size.
for size in 0:720 3:360; do
  home="$work/home-${size#*:}"
  mkdir -p "$home/Documents/ブラス・レン"
  python3 - "$home/Documents/ブラス・レン/setting.dat" "${size%%:*}" <<'EOF'
import struct, sys
words = [0, 1, 0, int(sys.argv[2]), 1] + [0] * 5 + [1 << i for i in range(6)] + [0] * 48
record = struct.pack('<64i', *words) + struct.pack('<3f', 0.92, 1.0, 1.0) + bytes(4 * 61)
assert len(record) == 512
open(sys.argv[1], 'wb').write(struct.pack('<H', 4) + b'BWI5' + record)
EOF
done
# chromium-bsu keeps its window size in its settings file; -v chooses it.
mkdir -p "$work/home-bsu"
cat > "$work/home-bsu/.chromium-bsu" <<EOF
full_screen 0
show_fps 0
EOF

# Two X servers on display numbers nobody uses: rrootage takes the screen's
# size, so 1280x720 for it and everything else, 1280x960 for chromium-bsu's
# largest window. -noreset: without it the server resets when the last
# client leaves, and the next program started in that moment cannot
# connect.
# start_x N SIZE: the first free display from N; sets $disp.
start_x() {
  local n=$1 size=$2 x
  for _ in $(seq 20); do
    while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 "${size}x24" -nolisten tcp -noreset > "$work/xvfb.$n.log" 2>&1 &
    x=$!
    xpids+=("$x")
    for _ in $(seq 100); do
      alive "$x" || break
      if DISPLAY=":$n" xdpyinfo > /dev/null 2>&1; then
        disp=":$n"
        return 0
      fi
      nap 0.1
    done
    # Taken by another server started in the meantime, or hung: the next one.
    halt "$x"
    n=$((n + 1))
  done
  echo "no X server would start (see $work/xvfb.*.log)" >&2
  KEEP=1
  exit 1
}
start_x 90 1280x720
disp720=$disp
start_x $((${disp720#:} + 1)) 1280x960
disp960=$disp
export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe
export SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null

now_ns() { python3 -c 'import time; print(time.monotonic_ns())'; }
press() { xdotool keydown "$1" || true; nap 0.2; xdotool keyup "$1" || true; }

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

# lost NAME ROUND WHY: one measurement that could not be made.
lost() {
  echo "round $2: $1 lost: $3" >&2
  echo "$1 $2 $3" >> "$work/lost"
}

# why OUT: what became of the program, which is not running as it should,
# in $because (not echoed: its exit status is only known to this shell).
because=""
why() {
  local last
  last=$(tail -n 1 "$1" 2>/dev/null | cut -c1-160) || true
  if alive "$prog"; then
    because="still running"
  else
    halt "$prog"
    because="ended (status $halted)"
  fi
  because+="${last:+; its last line: $last}"
}

# measure NAME ROUND PID LOG W H LOAD: SECONDS_PER_RUN of the running
# program; fails (nothing kept) when it is gone before the end.
measure() {
  local name=$1 rnd=$2 pid=$3 log=$4 w=$5 h=$6 load=$7 w0 w1
  alive "$pid" || return 1
  w0=$(now_ns)
  threads_cpu "$pid" > "$work/$name.$rnd.t0"
  nap "$secs"
  threads_cpu "$pid" > "$work/$name.$rnd.t1"
  w1=$(now_ns)
  local hwm="" nthreads=""
  hwm=$(awk '/VmHWM/{print $2}' "/proc/$pid/status" 2>/dev/null) || true
  nthreads=$(awk '/Threads/{print $2}' "/proc/$pid/status" 2>/dev/null) || true
  alive "$pid" && [ -n "$hwm" ] && [ -n "$nthreads" ] || return 1
  import -window root "$work/$name.$rnd.png" 2>/dev/null || true
  echo "$name $rnd $w0 $w1 $hwm $nthreads $pid $log $w $h $load" >> "$work/runs"
}

# run NAME ROUND: starts the program, brings it where it is measured,
# measures, stops it.
run() {
  local name=$1 rnd=$2 log="$work/$1.$2.log" pid w h load
  rm -f "$log"
  load=$(cut -d' ' -f1 /proc/loadavg)
  export DISPLAY=$disp720
  case $name in
    game-720 | game-360 | base-720 | base-360)
      h=${name#*-}
      w=$((h * 16 / 9))
      local which=${name%-*} bin=$build
      [ "$which" = base ] && bin=$base
      (cd "$work/$which" && HOME="$work/home-$h" SWAP_LOG="$log" LD_PRELOAD="$work/swapshim.so" \
        exec "$bin/BrassWren") > "$work/$name.out" 2>&1 &
      ;;
    rrootage)
      w=1280 h=720
      HOME="$work/home-720" SWAP_LOG="$log" LD_PRELOAD="$work/swapshim.so" /usr/games/rrootage -window \
        > "$work/$name.out" 2>&1 &
      ;;
    bsu-480 | bsu-960)
      h=${name#bsu-}
      w=$((h * 4 / 3))
      [ "$h" = 960 ] && export DISPLAY=$disp960
      HOME="$work/home-bsu" SWAP_LOG="$log" LD_PRELOAD="$work/swapshim.so" \
        /usr/games/chromium-bsu -w -v "$([ "$h" = 480 ] && echo 1 || echo 4)" > "$work/$name.out" 2>&1 &
      ;;
    floor-*)
      h=${name##*-}
      w=$((h * 16 / 9))
      local how=${name#floor-}
      SWAP_LOG="$log" LD_PRELOAD="$work/swapshim.so" \
        "$build/bench/bench_floor" "$w" "$h" "${how%-*}" $((secs + warmup + 10)) > "$work/$name.out" 2>&1 &
      ;;
  esac
  pid=$!
  prog=$pid
  local out="$work/$name.out" started=0 t0
  t0=$(date +%s)
  while alive "$pid"; do
    [ $(($(date +%s) - t0)) -lt "$start_wait" ] || break
    if grep -q '^S' "$log" 2>/dev/null; then started=1; break; fi
    nap 0.05
  done
  if [ "$started" = 0 ]; then
    case $name in
      game-* | base-*) why "$out"; lost "$name-title" "$rnd" "did not start: no frame, $because"; lost "$name-stage" "$rnd" "did not start" ;;
      *) why "$out"; lost "$name" "$rnd" "did not start: no frame, $because" ;;
    esac
    [ -z "$prog" ] || halt "$prog"
    return 0
  fi
  case $name in
    game-* | base-*)
      # Past the logo and the opening with the decide key, to the title;
      # then START and stage 1, the shot held.
      local id=""
      for _ in $(seq 100); do
        id=$(xdotool search --name 'ver\.' 2>/dev/null | head -1) || true
        [ -n "$id" ] && break
        alive "$pid" || break
        nap 0.1
      done
      if [ -z "$id" ]; then
        why "$out"
        lost "$name-title" "$rnd" "did not start: no window, $because"
        lost "$name-stage" "$rnd" "did not start"
      else
        xdotool windowfocus --sync "$id" 2>/dev/null || true
        nap 1.5; press z; nap 2.5; press z; nap 3
        measure "$name-title" "$rnd" "$pid" "$log" "$w" "$h" "$load" ||
          { why "$out"; lost "$name-title" "$rnd" "gone during it, $because"; }
        if [ -n "$prog" ] && alive "$prog"; then
          press z; nap 7
          xdotool keydown z || true
          measure "$name-stage" "$rnd" "$pid" "$log" "$w" "$h" "$(cut -d' ' -f1 /proc/loadavg)" ||
            { why "$out"; lost "$name-stage" "$rnd" "gone during it, $because"; }
          xdotool keyup z || true
        else
          lost "$name-stage" "$rnd" "gone before it"
        fi
      fi
      ;;
    *)
      nap "$warmup"
      measure "$name" "$rnd" "$pid" "$log" "$w" "$h" "$load" ||
        { why "$out"; lost "$name" "$rnd" "gone before the end, $because"; }
      ;;
  esac
  [ -z "$prog" ] || halt "$prog"
}

: > "$work/runs"
: > "$work/lost"
for r in $(seq "$rounds"); do
  for p in $runs_wanted; do
    echo "round $r: $p (load $(cut -d' ' -f1-3 /proc/loadavg))" >&2
    run "$p" "$r"
  done
done

python3 - "$work" "$(getconf CLK_TCK)" <<'EOF'
import os, statistics, sys
work, tck = sys.argv[1], int(sys.argv[2])
runs, order = {}, []
lost = [l.rstrip('\n') for l in open(os.path.join(work, 'lost'))]
for line in open(os.path.join(work, 'runs')):
    name, rnd, w0, w1, hwm, nthreads, pid, log, w, h, load = line.split()
    lines = [l.split() for l in open(log)]
    loads = [int(l[1]) for l in lines if len(l) == 2 and l[0] == 'L']
    swaps = [(int(l[1]), int(l[2])) for l in lines if len(l) == 3 and l[0] == 'S']
    win = [s for s in swaps if int(w0) <= s[0] <= int(w1)]
    if len(win) < 2:
        lost.append(f'{name} {rnd} fewer than two frames while measured')
        continue
    loaded = min(loads) if loads else swaps[0][0]
    iv = sorted((b[0] - a[0]) / 1e6 for a, b in zip(win, win[1:]))
    groups = {'main': 0, 'driver': 0, 'own': 0}
    t0 = {l.split()[0]: l.split() for l in open(os.path.join(work, f'{name}.{rnd}.t0'))}
    for l in open(os.path.join(work, f'{name}.{rnd}.t1')):
        tid, comm, ticks = l.split()
        d = int(ticks) - int(t0[tid][2]) if tid in t0 else int(ticks)
        g = 'main' if tid == pid else ('driver' if comm.startswith('llvmpipe') or comm.startswith('gallium') else 'own')
        groups[g] += d
    span = (int(w1) - int(w0)) / 1e9
    mp = int(w) * int(h) / 1e6
    cpu = (win[-1][1] - win[0][1]) / 1e6 / (len(win) - 1)
    r = dict(
        cpu_ms=cpu, ms_mp=cpu / mp,
        fps=(len(win) - 1) / ((win[-1][0] - win[0][0]) / 1e9),
        first_ms=(swaps[0][0] - loaded) / 1e6,
        rss_mb=int(hwm) / 1024, threads=int(nthreads),
        p50=iv[len(iv) // 2] if iv else float('nan'),
        p95=iv[min(len(iv) - 1, int(len(iv) * 0.95))] if iv else float('nan'),
        sd=statistics.pstdev(iv) if len(iv) > 1 else float('nan'),
        main=groups['main'] / tck / span, driver=groups['driver'] / tck / span, own=groups['own'] / tck / span,
        load=float(load), size=f'{w}x{h}', round=int(rnd))
    if name not in runs:
        order.append(name)
    runs.setdefault(name, []).append(r)

if not runs:
    print('nothing measured')
print('each run: CPU per frame ms (load average at its start)')
last = max((r['round'] for rs in runs.values() for r in rs), default=0)
for n in order:
    by = {r['round']: r for r in runs[n]}
    print('%-20s' % n + ''.join('%8.2f (%5.1f)' % (by[i]['cpu_ms'], by[i]['load']) if i in by else '%16s' % 'lost'
                                for i in range(1, last + 1)))
keys = ['cpu_ms', 'ms_mp', 'fps', 'first_ms', 'rss_mb', 'threads', 'p50', 'p95', 'sd', 'main', 'driver', 'own', 'load']
heads = ['CPU/frm ms', 'ms/Mpx', 'fps', 'start->1st', 'RSS MB', 'threads', 'p50 ms', 'p95 ms', 'SD ms',
         'main cores', 'GL cores', 'other', 'load']
med = {n: {k: statistics.median(r[k] for r in rs) for k in keys} for n, rs in runs.items()}
print()
print(f"medians of {max((len(r) for r in runs.values()), default=0)} alternating rounds; Xvfb, llvmpipe, {os.cpu_count()} cores")
print('%-20s%10s' % ('', 'window') + ''.join('%11s' % h for h in heads))
for n in order:
    print('%-20s%10s' % (n, runs[n][0]['size']) + ''.join('%11.2f' % med[n][k] for k in keys))
print()
ratios = [('game-720-title', 'base-720-title'), ('game-720-stage', 'base-720-stage'),
          ('game-360-title', 'base-360-title'), ('game-360-stage', 'base-360-stage'),
          ('base-720-title', 'rrootage'), ('base-720-stage', 'rrootage'),
          ('base-360-title', 'base-720-title'), ('base-360-stage', 'base-720-stage'),
          ('game-720-title', 'rrootage'), ('game-720-stage', 'rrootage'), ('game-720-title', 'bsu-960'),
          ('game-360-title', 'bsu-480'), ('game-360-title', 'game-720-title'), ('game-360-stage', 'game-720-stage'),
          ('game-720-title', 'floor-swap-720'), ('game-360-title', 'floor-swap-360')]
for a, b in ratios:
    if a in med and b in med:
        print('CPU per frame %-16s / %-16s %6.2f   per megapixel %6.2f' % (
            a, b, med[a]['cpu_ms'] / med[b]['cpu_ms'], med[a]['ms_mp'] / med[b]['ms_mp']))
if lost:
    print()
    print(f'{len(lost)} measurements lost (round: why):')
    for l in lost:
        name, rnd, why = l.split(' ', 2)
        print(f'  {name} {rnd}: {why}')
EOF
