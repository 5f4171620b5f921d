# Stands in the test run for a test program the build could not make for
# want of a tool: fails, naming the tool and the program.
#   cmake -DPROGRAM=<test> -DTOOL=<tool> -DHOW=<how to get it> -P missing_tool.cmake
# The line unwrapped, so that it can be found as written.
message(NOTICE "${PROGRAM} was not built: ${TOOL} is missing (${HOW})")
message(FATAL_ERROR "${TOOL} is missing")
