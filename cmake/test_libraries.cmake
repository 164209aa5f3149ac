# The libraries that only the tests and the benchmarks need, looked for before their directories
# are added: a missing one stops configure with the Debian package that provides it and the option
# that builds without it, instead of cmake's own text about config files. The programs need
# neither (scripts/run builds them with both options off).
if(BUILD_TESTING AND NOT WIN32)
  find_package(GTest QUIET)
  if(NOT GTest_FOUND)
    message(FATAL_ERROR "GoogleTest is not installed; the tests need it. Install Debian's package \
libgtest-dev (sudo apt-get install libgtest-dev), or configure with -DBUILD_TESTING=OFF to build \
the programs without the tests.")
  endif()
endif()
if(DL_BENCH)
  find_package(benchmark QUIET)
  if(NOT benchmark_FOUND)
    message(FATAL_ERROR "Google Benchmark is not installed; the benchmarks need it. Install \
Debian's package libbenchmark-dev (sudo apt-get install libbenchmark-dev), or configure with \
-DDL_BENCH=OFF to build without the benchmarks.")
  endif()
endif()
