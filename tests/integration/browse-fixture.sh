#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Daemons for the browsing tests, each in a folder of its own:
#   browse-fixture.sh bus DIR             a private message bus and the DNS-SD daemon
#                                         on loopback (run inside a private network)
#   browse-fixture.sh cupsd DIR MODE      a private cupsd; MODE plain (loopback only),
#                                         auth (every request needs Basic credentials,
#                                         for a throwaway account) or dnssd (shares its
#                                         queues over the bus's DNS-SD daemon)
#   browse-fixture.sh stop DIR            ends what DIR started and removes DIR
# DIR/port, DIR/user and DIR/password tell the test what it needs; DIR/*.log
# say why when something does not come up. PRESSLET_OWNER_PID names the test
# process: when it is gone, a watcher ends the daemons and cleans up.
# PRESSLET_FIXTURE_PORT gives cupsd its port (else python3 finds a free one).
set -eu
owner=${PRESSLET_OWNER_PID:-$PPID}
cmd=$1; dir=$2
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
# Ends what DIR started once the owner has gone (a test killed by a timeout).
guard() {
  nohup sh -c "while kill -0 $owner 2>/dev/null && [ -d '$dir' ]; do sleep 1; done
               [ -d '$dir' ] && sh '$0' stop '$dir'" >/dev/null 2>&1 &
}
wait_for() { # seconds command...
  n=$(( $1 * 10 )); shift
  while [ "$n" -gt 0 ]; do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; n=$((n - 1)); done
  return 1
}

case "$cmd" in
bus)
  mkdir -p "$dir"; chmod 755 "$dir"
  cat > "$dir/bus.conf" <<EOC
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$dir/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
  </policy>
</busconfig>
EOC
  dbus-daemon --config-file="$dir/bus.conf" --nofork --nopidfile >"$dir/bus.log" 2>&1 &
  echo $! > "$dir/bus.pid"
  wait_for 5 test -S "$dir/system_bus_socket" || { echo "no message bus" >&2; exit 1; }
  cat > "$dir/avahi-daemon.conf" <<EOC
[server]
use-ipv4=yes
use-ipv6=no
allow-interfaces=lo
enable-dbus=yes
ratelimit-interval-usec=1000000
ratelimit-burst=1000
[wide-area]
enable-wide-area=no
[publish]
publish-hinfo=no
publish-workstation=no
EOC
  DBUS_SYSTEM_BUS_ADDRESS="unix:path=$dir/system_bus_socket" \
    avahi-daemon -f "$dir/avahi-daemon.conf" --no-drop-root --no-chroot --no-rlimits \
    >"$dir/avahi.log" 2>&1 &
  echo $! > "$dir/avahi.pid"
  wait_for 10 grep -q 'Server startup complete' "$dir/avahi.log" || { cat "$dir/avahi.log" >&2; exit 1; }
  guard
  ;;
cupsd)
  mode=$3
  mkdir -p "$dir"; chmod 755 "$dir"
  port=${PRESSLET_FIXTURE_PORT:-}
  [ -n "$port" ] || port=$(free_port)
  echo "$port" > "$dir/port"
  c=$dir/cups
  mkdir -p "$c/conf/ssl" "$c/spool" "$c/cache" "$c/state" "$c/tmp" "$c/log"
  chmod -R a+rwx "$c"; chmod 700 "$c/conf/ssl"
  listen="Listen 127.0.0.1:$port"
  browsing="Browsing No"
  auth=""
  case "$mode" in
  dnssd) listen="Port $port"; browsing="Browsing On
BrowseLocalProtocols dnssd
DefaultShared Yes" ;;
  auth)
    user="prslbrw$owner"; userdel "$user" 2>/dev/null || true; pw="Pw-$(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')"
    useradd -M -N -s /usr/sbin/nologin "$user"
    echo "$user:$pw" | chpasswd
    echo "$user" > "$dir/user"; echo "$pw" > "$dir/password"
    auth="  AuthType Basic
  Require valid-user" ;;
  esac
  cat > "$c/conf/cupsd.conf" <<EOC
$listen
Listen $c/cups.sock
LogLevel info
$browsing
WebInterface No
<Location />
$auth
  Order allow,deny
  Allow 127.0.0.1
  Allow ::1
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOC
  cat > "$c/conf/cups-files.conf" <<EOC
ServerRoot $c/conf
RequestRoot $c/spool
CacheDir $c/cache
StateDir $c/state
TempDir $c/tmp
AccessLog $c/log/access_log
ErrorLog $c/log/error_log
PageLog $c/log/page_log
Printcap $c/printcap
ServerBin /usr/lib/cups
DataDir /usr/share/cups
FileDevice Yes
User lp
Group lp
SystemGroup root
EOC
  cupsd -f -c "$c/conf/cupsd.conf" -s "$c/conf/cups-files.conf" >"$c/log/stdout" 2>&1 &
  echo $! > "$dir/cupsd.pid"
  # lpstat says "is running" only once the scheduler answers.
  up() { lpstat -h "$c/cups.sock" -r 2>/dev/null | grep -q "is running"; }
  wait_for 15 up || { cat "$c/log/error_log" >&2 2>/dev/null; exit 1; }
  guard
  ;;
stop)
  for f in cupsd avahi bus; do
    [ -f "$dir/$f.pid" ] || continue
    p=$(cat "$dir/$f.pid")
    kill "$p" 2>/dev/null || true
    wait_for 10 sh -c "! kill -0 $p" || kill -9 "$p" 2>/dev/null || true
  done
  [ -f "$dir/user" ] && userdel "$(cat "$dir/user")" 2>/dev/null || true
  rm -rf "$dir"
  ;;
*) echo "usage: $0 bus|cupsd|stop DIR [MODE]" >&2; exit 2 ;;
esac
