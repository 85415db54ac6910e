# The front door: `make test` and `make demo` set up what they need, build and run.

TEST_PACKAGES := cmake ninja-build g++ googletest g++-powerpc-linux-gnu qemu-user clang \
                 clang-format libpng-dev pkg-config binutils sox espeak-ng \
                 libclang-rt-14-dev
DEMO_PACKAGES := cmake ninja-build g++ libpng-dev pkg-config
BENCH_PACKAGES := cmake ninja-build g++ libbenchmark-dev libpixman-1-dev libswresample-dev libavutil-dev \
                  pkg-config g++-powerpc-linux-gnu qemu-user binutils
TEST_CONFIGURATIONS := host asan ppc tsan clang fuzz
# The sources clang-format checks, with the root .clang-format.
FORMATTED := $(shell find include src support platform tests examples bench tools fuzz \
               \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) 2>/dev/null | sort)

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: test demo bench format-check test-deps demo-deps bench-deps clean

# Installs the Debian packages of a list that are missing; nothing else is downloaded.
define install_missing
	@missing=""; \
	for p in $(1); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing Debian packages:$$missing"; \
	  $(SUDO) apt-get update -qq >/dev/null && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing >/dev/null; \
	fi
endef

test-deps:
	$(call install_missing,$(TEST_PACKAGES))

demo-deps:
	$(call install_missing,$(DEMO_PACKAGES))

bench-deps:
	$(call install_missing,$(BENCH_PACKAGES))

format-check:
	@clang-format --dry-run --Werror $(FORMATTED)

# Every configuration runs even when an earlier one fails; the target fails if any did.
test: test-deps
	@failed=""; \
	echo "==== format: clang-format --dry-run"; \
	$(MAKE) --no-print-directory format-check || failed="$$failed format"; \
	for c in $(TEST_CONFIGURATIONS); do \
	  echo "==== $$c: configure and build"; \
	  if cmake --preset $$c >/dev/null && cmake --build --preset $$c; then \
	    echo "==== $$c: test"; \
	    ctest --preset $$c -j2 || failed="$$failed $$c"; \
	    if [ $$c = ppc ]; then \
	      echo "==== ppc-altivec: test"; \
	      ctest --preset ppc-altivec -j2 || failed="$$failed ppc-altivec"; \
	    fi; \
	  else \
	    failed="$$failed $$c"; \
	  fi; \
	done; \
	if [ -n "$$failed" ]; then echo "==== failed configurations:$$failed"; exit 1; fi

demo: demo-deps
	cmake --preset demo >/dev/null
	cmake --build --preset demo
	build/demo/examples/zept_tour --out demo-output

# Output that reads cleanly in a file: the build's log only when it fails, no colour codes.
# Every benchmark runs; the target fails if any did.
bench: bench-deps
	@cmake --preset bench >/dev/null
	@cmake --build --preset bench >build/bench/build.log 2>&1 || { cat build/bench/build.log; exit 1; }
	@failed=""; \
	for b in build/bench/bench/zept_bench_*; do \
	  echo "==== $$(basename $$b)"; \
	  $$b --benchmark_color=false || failed="$$failed $$(basename $$b)"; \
	done; \
	echo "==== PowerPC instruction counts"; \
	{ cmake --preset bench-ppc >/dev/null && \
	  cmake --build --preset bench-ppc >build/bench-ppc.log 2>&1 && \
	  bench/ppc/run build/bench-ppc; } || { cat build/bench-ppc.log 2>/dev/null; failed="$$failed ppc"; }; \
	if [ -n "$$failed" ]; then echo "==== failed benchmarks:$$failed"; exit 1; fi

clean:
	rm -rf build demo-output
