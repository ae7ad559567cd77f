#!/usr/bin/env bash
# Records the traces of replay_cli_test.cpp from the simulated meter, with the output of
# each live run beside its trace. Run after a deliberate change to what the program sends:
#   tests/data/replay/record.sh build/cli/voltarc-cli
set -euo pipefail
cli=$(realpath "${1:?usage: record.sh PATH/TO/voltarc-cli}")
cd "$(dirname "$0")"
key=0123456789abcdef

record() {  # NAME SIMULATE-LIST ARGS...
  local name=$1 sim=$2
  shift 2
  rm -f "$name.trace"
  "$cli" "--simulate=$sim" --trace-wire "$name.trace" "$@" > "$name.out"
}

record pd_request pd=charger pd request 3
record groups_read v=5 groups read 2
# Longer than the replay of it, so every block the replay asks for is in the trace.
record record_1000sps v=5,i=1.5,ripple=0.2 record --rate 1000 --seconds 0.4
# The first erase is refused and retried; the small image is fw.bin (see replay_cli_test.cpp).
state=$(mktemp)
rm -f "$state"
record flash_erase_retried "state=$state,boot-refuse-erase=1" firmware flash fw.bin --yes --key "$key"
rm -f "$state"
