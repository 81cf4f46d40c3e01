# Helpers shared by the benchmark scripts; sourced, not run. Gives them $work, a scratch folder that
# nginx workers may read, and the pids array; both are cleaned up on exit.

work=$(mktemp -d)
chmod 755 "$work"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

wait_port() {  # port, [address]
  for _ in $(seq 200); do (exec 3<>"/dev/tcp/${2:-127.0.0.1}/$1") 2>/dev/null && return; sleep 0.05; done
}

# Starts an nginx of our own on 127.0.0.1:PORT with the given location blocks; its files live in
# $work/nginx. With "log", it writes its access log there, as zorv writes its request log.
start_nginx() {  # port, locations, [worker processes], [log]
  mkdir -p "$work/nginx"
  cat >"$work/nginx/nginx.conf" <<CONF
worker_processes ${3:-auto};
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
daemon off;
events { worker_connections 1024; }
http {
  access_log $([[ ${4:-} == log ]] && echo "$work/nginx/access.log" || echo off);
  sendfile on;
  client_body_temp_path $work/nginx;
  proxy_temp_path $work/nginx;
  fastcgi_temp_path $work/nginx;
  uwsgi_temp_path $work/nginx;
  scgi_temp_path $work/nginx;
  server {
    listen 127.0.0.1:$1;
    $2
  }
}
CONF
  nginx -c "$work/nginx/nginx.conf" -p "$work/nginx" &
  pids+=("$!")
  wait_port "$1"
}

# A folder tree of 100 000 empty files named like PNG images (1 000 folders of 100), for registering.
make_image_tree() {  # folder
  python3 - "$1" <<'PY'
import os, sys
root = sys.argv[1]
for d in range(1000):
    folder = os.path.join(root, f"folder{d:04}")
    os.makedirs(folder)
    for f in range(100):
        open(os.path.join(folder, f"image{f:03}.png"), "wb").close()
PY
}

# Writes the script that runs, in place, the chain zorv runs for a compression in place to an image's own
# format: `SCRIPT TOOLS IMAGE`.
write_inplace_chain() {  # script path
  cat >"$1" <<'SH'
#!/usr/bin/env bash
tools=$1 image=$2
case $image in
  *.png)
    profile=$(head -c 4096 "$image" | grep -caE 'sRGB|gAMA|iCCP')
    "$tools/pngquant-mod" "$image" "--output=$image" --quality=10-98 -f 2>/dev/null
    if ((profile)); then "$tools/advdef" -z -3 "$image"; else "$tools/advpng" -z -3 "$image"; fi >/dev/null ;;
  *.jpg) "$tools/cjpeg-mod" -optimize -quality 67 -sample 1x1 -quant-table 3 "$image" >"$image.jpg" && mv "$image.jpg" "$image" ;;
  *.gif) "$tools/gifsicle" -O5 --lossy=30 -o "$image" "$image" 2>/dev/null ;;
esac
true
SH
  chmod +x "$1"
}

# The thumbnail inputs, made once into FOLDER: a 6000x4000 photo-like picture as JPEG and as PNG, and a
# 30-frame 1200x800 GIF. Smooth fractal structure with grain on top, so no codec sees flat colour.
make_thumbnail_inputs() {  # folder
  local data=$1
  if [[ ! -f $data/photo.jpg || ! -f $data/photo.png ]]; then
    convert -seed 1 -size 1500x1000 plasma:fractal -resize 6000x4000! -attenuate 0.4 +noise Gaussian \
      -blur 0x0.6 -depth 8 "$work/photo.ppm"
    convert "$work/photo.ppm" -quality 90 "$data/photo.jpg"
    convert "$work/photo.ppm" "$data/photo.png"
  fi
  if [[ ! -f $data/anim.gif ]]; then
    convert -seed 2 -size 1200x800 plasma:fractal -blur 0x1 "$work/frame.png"
    local frames=()
    for i in $(seq 1 29); do
      frames+=("(" -clone 0 -roll "+$((i * 37))+$((i * 11))" ")")
    done
    convert "$work/frame.png" "${frames[@]}" -loop 0 -delay 5 "$data/anim.gif"
  fi
}

rps() { wrk -t2 -c64 -d5s "$1" | awk '/^Requests\/sec:/ { print $2 }'; }
download() { curl -s -o /dev/null -w '%{speed_download}' "$1"; }
# The best of three measurements on each of two URLs, taken in turns, so that a busy moment of the
# machine counts against neither: "best-of-first best-of-second".
best_of_three() {  # measure, first URL, second URL
  local a b best_a=0 best_b=0
  for _ in 1 2 3; do
    a=$("$1" "$2")
    b=$("$1" "$3")
    best_a=$(awk -v x="$a" -v y="$best_a" 'BEGIN { print (x > y ? x : y) }')
    best_b=$(awk -v x="$b" -v y="$best_b" 'BEGIN { print (x > y ? x : y) }')
  done
  echo "$best_a $best_b"
}
