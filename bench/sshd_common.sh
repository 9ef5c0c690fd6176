# Sourced by the servers benchmarks: start_sshd WORK makes keys, runs a private sshd on a free
# loopback port and puts an ssh wrapper first on PATH whose config never touches ~/.ssh.
# Sets sshd_pid, port, user, key and dest; the caller kills sshd_pid when done.
start_sshd() {
  local work="$1"
  for k in host client; do ssh-keygen -q -t ed25519 -N "" -f "$work/$k" -C bench; done
  cp "$work/client.pub" "$work/authorized_keys"
  port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
  if [ "$(id -u)" -eq 0 ] && [ ! -d /run/sshd ]; then mkdir -p /run/sshd; fi
  cat > "$work/sshd_config" <<EOF
ListenAddress 127.0.0.1
HostKey $work/host
PidFile $work/sshd.pid
AuthorizedKeysFile $work/authorized_keys
UsePAM no
StrictModes no
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
Subsystem sftp internal-sftp
EOF
  /usr/sbin/sshd -D -e -f "$work/sshd_config" -p "$port" 2>"$work/sshd.log" &
  sshd_pid=$!
  for _ in $(seq 100); do grep -q "Server listening" "$work/sshd.log" && break; sleep 0.05; done
  grep -q "Server listening" "$work/sshd.log" || { cat "$work/sshd.log" >&2; exit 1; }

  echo "[127.0.0.1]:$port $(cat "$work/host.pub")" > "$work/known_hosts"
  cat > "$work/ssh_config" <<EOF
Host *
  UserKnownHostsFile $work/known_hosts
  GlobalKnownHostsFile /dev/null
  StrictHostKeyChecking yes
  IdentitiesOnly yes
  IdentityAgent none
EOF
  mkdir -p "$work/bin"
  local real_ssh
  real_ssh="$(command -v ssh)"
  printf '#!/bin/sh\nexec %s -F %s "$@"\n' "$real_ssh" "$work/ssh_config" > "$work/bin/ssh"
  chmod +x "$work/bin/ssh"
  export PATH="$work/bin:$PATH"
  user="$(id -un)"
  key="$work/client"
  dest="$user@127.0.0.1"
}
