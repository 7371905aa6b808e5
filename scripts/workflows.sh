# Runs CMake workflows (CMakePresets.json) at the same time, each with its
# output in build/logs/<workflow>.log, shown once it ends. Sourced by
# test.sh and package.sh: run_workflows NAME... fails if any one fails and
# says which.
run_workflows() {
  local -A name_of started_at
  local name pid status failed=()
  mkdir -p build/logs
  for name in "$@"; do
    cmake --workflow --preset "$name" >"build/logs/$name.log" 2>&1 &
    name_of[$!]=$name
    started_at[$name]=$SECONDS
  done
  for _ in "$@"; do
    status=0
    wait -n -p pid || status=$?
    name=${name_of[$pid]}
    echo "=== $name"
    cat "build/logs/$name.log"
    if [ "$status" -eq 0 ]; then
      echo "=== $name: passed in $((SECONDS - started_at[$name])) s"
    else
      echo "=== $name: FAILED (status $status) after $((SECONDS - started_at[$name])) s"
      failed+=("$name")
    fi
  done
  if [ ${#failed[@]} -gt 0 ]; then
    echo "FAILED workflows: ${failed[*]} (logs in build/logs)" >&2
    return 1
  fi
  echo "all workflows passed: $*"
}
