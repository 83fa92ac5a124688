# A small network of namespaces for tracing paths over the kernel's own forwarding and ICMP.
# Sourced by the cases (tests/netns/path-case); usable by hand as well:
#   . tests/netns/pathnet.sh; pathnet_up demo /tmp/demo; ...; pathnet_down
#
#   user 192.168.7.2 -- 192.168.7.1 r1 198.51.100.1 -- 198.51.100.2 r2 198.51.100.5 --
#        198.51.100.6 r3 203.0.113.1 -- server 203.0.113.10 .. 203.0.113.16
#   and a second way from r1 to r3: r1 198.51.100.9 -- 198.51.100.10 r4 198.51.100.13 --
#        198.51.100.14 r3, taken once pathnet_switch_route is called.
#
# Seen from the user, hop 1 is r1 (192.168.7.1), hop 2 r2 (198.51.100.2) or r4 (198.51.100.10),
# hop 3 r3 (198.51.100.6 or 198.51.100.14), hop 4 the server. The namespaces are named after
# the case, so cases run side by side; everything is removed by pathnet_down.

PATHNET_SERVERS=(203.0.113.10 203.0.113.11 203.0.113.12 203.0.113.13 203.0.113.14 203.0.113.15
                 203.0.113.16)
PATHNET_HOSTS=(nordic-1 nordic-2 ceu-5 nordic-7 ceu-8 ceu-9 sem-10)

# pathnet_ns ROLE: the namespace of a role (user, r1..r4, server) in this case, named after the
# case and the shell running it, so that two runs of one case (two builds) never meet.
pathnet_ns() { echo "vq-$PATHNET_CASE-$PATHNET_PID-$1"; }
# pathnet_in ROLE CMD...: runs CMD in the role's namespace.
pathnet_in() { local role=$1; shift; ip netns exec "$(pathnet_ns "$role")" "$@"; }

# pathnet_link A IFA ADDRA B IFB ADDRB: a veth pair between two namespaces, addressed.
pathnet_link() {
  ip -n "$(pathnet_ns "$1")" link add "$2" type veth peer name "$5" netns "$(pathnet_ns "$4")"
  ip -n "$(pathnet_ns "$1")" addr add "$3" dev "$2"
  ip -n "$(pathnet_ns "$4")" addr add "$6" dev "$5"
  ip -n "$(pathnet_ns "$1")" link set "$2" up
  ip -n "$(pathnet_ns "$4")" link set "$5" up
}

# pathnet_up CASE WORKDIR: builds the network and starts the server's seven responders.
pathnet_up() {
  PATHNET_CASE=$1
  PATHNET_PID=$$
  PATHNET_WORK=$2
  mkdir -p "$PATHNET_WORK"
  local role
  for role in user r1 r2 r3 r4 server; do
    ip netns add "$(pathnet_ns "$role")"
    ip -n "$(pathnet_ns "$role")" link set lo up
  done
  # Forwarding on, and no limit on the routers' ICMP answers unless a case sets one: the kernel's
  # default (one a second per destination, six ahead) would otherwise decide what a case shows.
  for role in r1 r2 r3 r4; do
    pathnet_in "$role" sysctl -qw net.ipv4.ip_forward=1 net.ipv4.icmp_ratelimit=0
  done
  pathnet_link user u0 192.168.7.2/24 r1 r1u 192.168.7.1/24
  pathnet_link r1 r1n 198.51.100.1/30 r2 r2s 198.51.100.2/30
  pathnet_link r2 r2n 198.51.100.5/30 r3 r3s 198.51.100.6/30
  pathnet_link r1 r1a 198.51.100.9/30 r4 r4s 198.51.100.10/30
  pathnet_link r4 r4n 198.51.100.13/30 r3 r3a 198.51.100.14/30
  pathnet_link r3 r3n 203.0.113.1/24 server s0 203.0.113.10/24
  local address
  for address in "${PATHNET_SERVERS[@]:1}"; do
    ip -n "$(pathnet_ns server)" addr add "$address/24" dev s0
  done
  ip -n "$(pathnet_ns user)" route add default via 192.168.7.1
  ip -n "$(pathnet_ns r1)" route add default via 198.51.100.2
  ip -n "$(pathnet_ns r2)" route add 192.168.7.0/24 via 198.51.100.1
  ip -n "$(pathnet_ns r2)" route add default via 198.51.100.6
  ip -n "$(pathnet_ns r4)" route add 192.168.7.0/24 via 198.51.100.9
  ip -n "$(pathnet_ns r4)" route add default via 198.51.100.14
  ip -n "$(pathnet_ns r3)" route add default via 198.51.100.5
  ip -n "$(pathnet_ns server)" route add default via 203.0.113.1
  pathnet_start_responders
  # The hosts file the program sees in the user's namespace: every location on its own server.
  local i
  for i in "${!PATHNET_HOSTS[@]}"; do
    echo "${PATHNET_SERVERS[$i]} ${PATHNET_HOSTS[$i]}.iax.velquor.net"
  done > "$PATHNET_WORK/hosts"
}

# pathnet_start_responders [DELAY_MS]: the server's seven responders, answering after DELAY_MS.
pathnet_start_responders() {
  local address _
  PATHNET_RESPONDERS=()
  for address in "${PATHNET_SERVERS[@]}"; do
    rm -f "$PATHNET_WORK/responder-$address.out"
    # Not through pathnet_in: $! must be the responder itself, not a subshell around it.
    ip netns exec "$(pathnet_ns server)" "$PATHNET_BIN/vq_iax_responder" "$address" ${1:-} \
      > "$PATHNET_WORK/responder-$address.out" 2> "$PATHNET_WORK/responder-$address.log" &
    PATHNET_RESPONDERS+=($!)
  done
  for address in "${PATHNET_SERVERS[@]}"; do
    for _ in $(seq 100); do
      grep -q listening "$PATHNET_WORK/responder-$address.out" 2>/dev/null && break
      sleep 0.05
    done
  done
}

# pathnet_stop_responder: the first server's responder ends; its host stays up and refuses the
# port.
pathnet_stop_responder() {
  kill "${PATHNET_RESPONDERS[0]}"
  wait "${PATHNET_RESPONDERS[0]}" 2>/dev/null || true
}

# pathnet_ecmp: r1 shares the way to the servers between r2 and r4 per flow (addresses and
# ports), as the Internet's routers do.
pathnet_ecmp() {
  pathnet_in r1 sysctl -qw net.ipv4.fib_multipath_hash_policy=1
  ip -n "$(pathnet_ns r1)" route replace default nexthop via 198.51.100.2 nexthop via 198.51.100.10
}

# pathnet_count_time_exceeded ROUTER / pathnet_time_exceeded_sent ROUTER: counts the "time
# exceeded" errors ROUTER sends, as its own namespace sees them.
pathnet_count_time_exceeded() {
  pathnet_in "$1" nft -f - <<NFT
table ip vqcount {
  chain output { type filter hook output priority 0; icmp type time-exceeded counter; }
}
NFT
}
pathnet_time_exceeded_sent() {
  pathnet_in "$1" nft list table ip vqcount | awk '/counter packets/ { print $(NF-2) }'
}

# pathnet_refuse ROUTER: ROUTER refuses to forward anything, with "administratively prohibited".
pathnet_refuse() {
  pathnet_in "$1" nft -f - <<NFT
table ip vqrefuse {
  chain forward { type filter hook forward priority 0; reject with icmp type admin-prohibited; }
}
NFT
}

# pathnet_quiet_r1: the first router sends no "time exceeded" of its own.
pathnet_quiet_r1() {
  pathnet_in r1 nft -f - <<NFT
table ip vqquiet {
  chain output { type filter hook output priority 0; ip saddr 192.168.7.1 icmp type time-exceeded drop; }
}
NFT
}

# pathnet_down_responders: stops the responders; each says in responder-ADDRESS.log how many
# datagrams it answered.
pathnet_down_responders() {
  local pid
  for pid in "${PATHNET_RESPONDERS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${PATHNET_RESPONDERS[@]}"; do wait "$pid" 2>/dev/null || true; done
  PATHNET_RESPONDERS=()
}

pathnet_down() {
  local role
  pathnet_down_responders
  for role in user r1 r2 r3 r4 server; do
    ip netns del "$(pathnet_ns "$role")" 2>/dev/null || true
  done
}

# pathnet_loss ROUTER PERCENT [IFACE]: drops PERCENT % of what ROUTER forwards (100: all of it),
# or of what it forwards that came in on IFACE.
pathnet_loss() {
  local rule="drop"
  [ "$2" -lt 100 ] && rule="numgen random mod 100 < $2 drop"
  [ -n "${3:-}" ] && rule="iifname \"$3\" $rule"
  pathnet_in "$1" nft -f - <<NFT
table inet vqloss {
  chain forward { type filter hook forward priority 0; $rule; }
}
NFT
}

# pathnet_cut_server ADDRESS: the last router forwards nothing to ADDRESS any more.
pathnet_cut_server() {
  pathnet_in r3 nft -f - <<NFT
table inet vqcut {
  chain forward { type filter hook forward priority 0; ip daddr $1 drop; }
}
NFT
}

# pathnet_cut_user: the user's router takes nothing from the user's side any more, neither to
# forward nor to answer (a probe whose TTL runs out there is answered before the forward hook):
# the user's own link is down.
pathnet_cut_user() {
  pathnet_in r1 nft -f - <<NFT
table inet vqlink {
  chain prerouting { type filter hook prerouting priority -300; iifname "r1u" drop; }
}
NFT
}
pathnet_restore_user() { pathnet_in r1 nft delete table inet vqlink; }
pathnet_no_loss() { pathnet_in "$1" nft delete table inet vqloss; }

# pathnet_rate_limit_r1: the first router answers at most one ICMP message per destination every
# 3 s, with no loss of what it forwards. The credit it holds from before is spent first.
pathnet_rate_limit_r1() {
  pathnet_in r1 sysctl -qw net.ipv4.icmp_msgs_per_sec=1 net.ipv4.icmp_msgs_burst=1 \
    net.ipv4.icmp_ratelimit=3000
  pathnet_in user ping -q -n -c 10 -i 0.01 -t 1 -W 1 203.0.113.10 >/dev/null 2>&1 || true
}

# pathnet_switch_route: r1 sends towards the servers through r4 instead of r2, and r3 answers
# back the same way.
pathnet_switch_route() {
  ip -n "$(pathnet_ns r1)" route replace default via 198.51.100.10
  ip -n "$(pathnet_ns r3)" route replace default via 198.51.100.13
}

# pathnet_as_user CMD...: runs CMD in the user's namespace as an ordinary user (nobody), with a
# private mount namespace in which /etc/hosts names the seven servers.
pathnet_as_user() {
  chmod 0777 "$PATHNET_WORK"
  pathnet_in user unshare --mount sh -c \
    'mount --bind "$1" /etc/hosts && shift && exec setpriv --reuid=65534 --regid=65534 --clear-groups "$@"' \
    sh "$PATHNET_WORK/hosts" "$@"
}

# pathnet_probe HOST OUT: the real prober, unprivileged, from the user's side; appends its trace.
pathnet_probe() {
  pathnet_as_user "$PATHNET_BIN/vq_path_probe" "$1" >> "$2"
}
