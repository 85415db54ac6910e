# The front door: `make test` and `make demo` set up what they need, build and run.

TEST_PACKAGES := cmake ninja-build g++ googletest g++-powerpc-linux-gnu qemu-user clang libclang-rt-14-dev
DEMO_PACKAGES := cmake ninja-build g++ libpng-dev pkg-config
BENCH_PACKAGES := cmake ninja-build g++ libbenchmark-dev libpixman-1-dev libswresample-dev libavutil-dev pkg-config
TEST_CONFIGURATIONS := host asan ppc tsan fuzz

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: test demo bench test-deps demo-deps bench-deps clean

# Installs the Debian packages of a list that are missing; nothing else is downloaded.
define install_missing
	@missing=""; \
	for p in $(1); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing Debian packages:$$missing"; \
	  $(SUDO) apt-get update -q && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -q --no-install-recommends $$missing; \
	fi
endef

test-deps:
	$(call install_missing,$(TEST_PACKAGES))

demo-deps:
	$(call install_missing,$(DEMO_PACKAGES))

bench-deps:
	$(call install_missing,$(BENCH_PACKAGES))

# Every configuration runs even when an earlier one fails; the target fails if any did.
test: test-deps
	@failed=""; \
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
	mkdir -p demo-output
	cd demo-output && ../build/demo/examples/zept_tour

bench: bench-deps
	cmake --preset bench >/dev/null
	cmake --build --preset bench
	for b in build/bench/bench/zept_bench_*; do $$b; done

clean:
	rm -rf build demo-output
