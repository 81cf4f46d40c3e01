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

wait_port() { for _ in $(seq 200); do (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return; sleep 0.05; done; }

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
