# Sourced by ./test and the scripts that run the sanitized test programs: the sanitizers' options
# of a test run, exported.
# A smaller quarantine and shorter allocation stacks than the defaults: a freed block is still
# checked for later use (the last 4 MB freed) while the run pays far less for fresh pages and stack
# walks, most in the many short processes of the two-workstation and kill tests. In the run of a
# whole program a report names only the two innermost calls where a block was allocated and freed
# (its own access's stack stays whole): at five, collecting these stacks took an eighth of the
# accounting tests' processor time, at ten more. scripts/executer-tests.sh runs each failed case
# again alone with the options KWE_ASAN_CAS_SEUL added to the entry's own (whole stacks, the
# default quarantine), and that report names them.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0:quarantine_size_mb=4:malloc_context_size=2
export KWE_ASAN_CAS_SEUL=malloc_context_size=30:quarantine_size_mb=256
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
