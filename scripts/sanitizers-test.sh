# Sourced by ./test and the scripts that run the sanitized test programs: the sanitizers' options
# of a test run, exported.
# A smaller quarantine and shorter allocation stacks than the defaults: a freed block is still
# checked for later use (the last 4 MB freed) while the run pays far less for fresh pages and stack
# walks, most in the many short processes of the two-workstation and kill tests. A report names the
# five innermost calls where a block was allocated and freed (its own access's stack stays whole):
# at ten, collecting these stacks took a tenth of the tests' processor time.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0:quarantine_size_mb=4:malloc_context_size=5
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
