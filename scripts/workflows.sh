# Runs CMake workflows (CMakePresets.json), each with its output in
# build/logs/<workflow>.log, shown once it ends. Sourced by test.sh and
# package.sh: `run_workflows "A B" C` runs A then B, and beside them C; it
# fails if any one fails and says which.
run_workflows() {
  local -A chain_of
  local chain name pid status took failed=()
  mkdir -p build/logs
  for chain in "$@"; do
    (
      for name in $chain; do
        started=$SECONDS
        status=0
        cmake --workflow --preset "$name" >"build/logs/$name.log" 2>&1 || status=$?
        echo "$status $((SECONDS - started))" >"build/logs/$name.status"
      done
    ) &
    chain_of[$!]=$chain
  done
  for _ in "$@"; do
    wait -n -p pid || true
    for name in ${chain_of[$pid]}; do
      read -r status took <"build/logs/$name.status"
      echo "=== $name"
      cat "build/logs/$name.log"
      if [ "$status" -eq 0 ]; then
        echo "=== $name: passed in $took s"
      else
        echo "=== $name: FAILED (status $status) after $took s"
        failed+=("$name")
      fi
    done
  done
  if [ ${#failed[@]} -gt 0 ]; then
    echo "FAILED workflows: ${failed[*]} (logs in build/logs)" >&2
    return 1
  fi
  echo "all workflows passed: $*"
}
